#include <VxCommon/LogRedaction.h>

#include <string>
#include <vector>

namespace common
{
bool LogRedaction::isSensitiveParameter (const juce::String& rawName)
{
    const auto name = rawName.trim().toLowerCase();
    if (name.isEmpty())
        return false;

    static const char* const exact[] { "pass", "pwd", "pw", "login", "user", "username", "name", "mail",
                                       "key", "auth", "sid", "code", "firstname", "lastname", "phone" };
    for (auto* e : exact)
        if (name == e)
            return true;

    static const char* const parts[] { "pass", "pwd", "secret", "token", "session", "cookie", "auth",
                                       "mail", "login", "user", "name", "apikey", "api_key", "credential",
                                       "phone", "address", "licen" };
    for (auto* p : parts)
        if (name.contains (p))
            return true;

    return false;
}

bool LogRedaction::isSensitiveHeader (const juce::String& rawName)
{
    const auto name = rawName.trim().toLowerCase();
    return name.contains ("cookie") || name.contains ("authorization") || name.contains ("authenticate")
        || name.contains ("token") || name == "x-api-key";
}

namespace
{
    // The scanners work on the UTF-8 bytes: every delimiter is ASCII, and the bytes of other
    // characters never are. They are linear: outside text of any length goes through them.
    bool isSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
    bool isLetter (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isSchemeChar (char c) noexcept { return isLetter (c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-'; }

    /** Whether a scheme stands right before the "://" at `at`, after what was copied: a
        letter, then letters, digits, "+", "." or "-". Looks back only as far as `copied`, so
        that a pass over the text stays linear. */
    bool hasSchemeBefore (const std::string& s, size_t at, size_t copied) noexcept
    {
        bool hasLetter = false;
        for (size_t i = at; i > copied && isSchemeChar (s[i - 1]); --i)
            hasLetter = hasLetter || isLetter (s[i - 1]);
        return hasLetter;
    }

    /** Masks the user information of every "scheme://user:password@": the text from "://" up
        to the first "/", "@", white space, "?" or "#" when that is an "@". */
    std::string maskUserInformation (const std::string& s)
    {
        std::string out;
        out.reserve (s.size());
        size_t copied = 0;
        for (size_t at = s.find ("://"); at != std::string::npos; at = s.find ("://", at + 3))
        {
            if (! hasSchemeBefore (s, at, copied))
                continue;

            size_t end = at + 3;
            while (end < s.size() && s[end] != '/' && s[end] != '@' && s[end] != '?' && s[end] != '#' && ! isSpace (s[end]))
                ++end;
            if (end == s.size() || s[end] != '@')
                continue;

            out.append (s, copied, at + 3 - copied);
            out.append (LogRedaction::mask);
            copied = end; // the "@" stays
            at = end - 2;  // the next search starts after the "@"
        }
        out.append (s, copied, std::string::npos);
        return out;
    }

    bool opensPair (char c) noexcept
    {
        return c == '?' || c == '&' || c == ';' || c == '"' || c == '\'' || c == '(' || c == ',' || c == '{' || isSpace (c);
    }
    bool isNameChar (char c) noexcept
    {
        return c != '=' && c != '&' && c != ';' && c != '?' && c != '"' && c != '\'' && c != '#' && c != '/' && ! isSpace (c);
    }
    bool isValueChar (char c) noexcept
    {
        return c != '&' && c != ';' && c != '"' && c != '\'' && c != '#' && ! isSpace (c);
    }

    /** Masks the value of every sensitive "name=value" pair. A pair starts the text or follows
        one of ? & ; white space " ' ( , { ; its name runs to the "=", its value to the next
        & ; white space quote or #. Pairs are taken from left to right, never overlapping. */
    std::string maskPairs (const std::string& s)
    {
        // nameEnd[i]: where a name starting at i ends; one backward pass keeps the scan linear.
        std::vector<size_t> nameEnd (s.size() + 1, s.size());
        for (size_t i = s.size(); i-- > 0;)
            nameEnd[i] = isNameChar (s[i]) ? nameEnd[i + 1] : i;
        auto pairNameEnd = [&] (size_t start) -> size_t
        {
            const auto end = nameEnd[start];
            return end > start && end < s.size() && s[end] == '=' ? end : std::string::npos;
        };

        std::string out;
        out.reserve (s.size());
        size_t copied = 0;
        for (size_t i = 0; i < s.size();)
        {
            size_t nameStart = std::string::npos, equals = std::string::npos;
            if (opensPair (s[i]) && (equals = pairNameEnd (i + 1)) != std::string::npos)
                nameStart = i + 1;
            else if (i == 0 && (equals = pairNameEnd (0)) != std::string::npos)
                nameStart = 0;

            if (nameStart == std::string::npos)
            {
                ++i;
                continue;
            }

            size_t valueEnd = equals + 1;
            while (valueEnd < s.size() && isValueChar (s[valueEnd]))
                ++valueEnd;

            const auto rawName = s.substr (nameStart, equals - nameStart);
            const auto name = juce::URL::removeEscapeChars (juce::String::fromUTF8 (rawName.data(), (int) rawName.size()));
            if (valueEnd > equals + 1 && LogRedaction::isSensitiveParameter (name))
            {
                out.append (s, copied, equals + 1 - copied);
                out.append (LogRedaction::mask);
                copied = valueEnd;
            }
            i = valueEnd;
        }
        out.append (s, copied, std::string::npos);
        return out;
    }
} // namespace

namespace
{
    bool endsAddress (char c) noexcept { return isSpace (c) || c == '"' || c == '\'' || c == '<' || c == '>'; }

    /** Cuts every "scheme://..." of the text before its first "?" or "#". */
    std::string cutQueries (const std::string& s)
    {
        std::string out;
        out.reserve (s.size());
        size_t copied = 0;
        for (size_t at = s.find ("://"); at != std::string::npos; at = s.find ("://", at + 3))
        {
            if (! hasSchemeBefore (s, at, copied))
                continue;

            size_t end = at + 3;
            size_t cut = std::string::npos;
            for (; end < s.size() && ! endsAddress (s[end]); ++end)
                if (cut == std::string::npos && (s[end] == '?' || s[end] == '#'))
                    cut = end;
            if (cut != std::string::npos)
            {
                out.append (s, copied, cut - copied);
                copied = end;
            }
            at = end - 2; // the next search starts after this address
        }
        out.append (s, copied, std::string::npos);
        return out;
    }
} // namespace

juce::String LogRedaction::withoutQueries (const juce::String& text)
{
    if (! text.contains ("://"))
        return text;
    const auto s = cutQueries (text.toStdString());
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

juce::String LogRedaction::redact (const juce::String& text)
{
    if (text.isEmpty())
        return text;

    const auto s = maskPairs (maskUserInformation (text.toStdString()));
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

juce::String LogRedaction::escapeOutsideText (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '\\': out << "\\\\"; continue;
            case '\n': out << "\\n"; continue;
            case '\r': out << "\\r"; continue;
            case '\t': out << "\\t"; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7f)
            out << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else if ((c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029)
            out << "\\u{" << juce::String::toHexString ((int) c).paddedLeft ('0', 4) << "}";
        else
            out << juce::String::charToString (c);
    }
    return out;
}
} // namespace common
