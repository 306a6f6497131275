#include <VxCommon/LogRedaction.h>

#include <regex>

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

juce::String LogRedaction::redact (const juce::String& text)
{
    if (text.isEmpty())
        return text;

    auto s = text.toStdString();

    // User information of an address: scheme://user:password@host
    static const std::regex userInfo (R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/@\s?#]*@)");
    s = std::regex_replace (s, userInfo, "$1***@");

    // name=value pairs of queries and forms; a value ends at "&", ";", white space, a quote or "#".
    static const std::regex pair (R"(([?&;\s"'(,{]|^)([^=&;?\s"'#/]+)=([^&;\s"'#]*))");
    std::string out;
    auto begin = s.cbegin();
    for (std::sregex_iterator it (s.cbegin(), s.cend(), pair), end; it != end; ++it)
    {
        const auto& m = *it;
        out.append (begin, m[0].first);
        out.append (m[1].str());
        out.append (m[2].str());
        out.append ("=");
        const auto name = juce::URL::removeEscapeChars (juce::String::fromUTF8 (m[2].str().c_str()));
        out.append (isSensitiveParameter (name) && m[3].length() > 0 ? std::string (mask) : m[3].str());
        begin = m[0].second;
    }
    out.append (begin, s.cend());
    return juce::String::fromUTF8 (out.c_str());
}
} // namespace common
