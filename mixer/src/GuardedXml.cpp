/*
 * Screens XML text before juce::XmlDocument reads it. A scan moves a single pointer through the
 * text, counts open elements, and gives back an empty string or the reason for a refusal. Parsing
 * checks the size first, then runs the scan, and only then builds the element tree, so JUCE sees
 * only text that passed both. A refusal goes to standard error and reaches the caller as a null
 * pointer. Reading from a file adds the outcome of the read, which one overload hands to the
 * caller and the other logs.
 */
#include <mixer/GuardedXml.h>

#include <cstring>
#include <iostream>

namespace
{
/** The characters JUCE's parser takes for names of elements and attributes. */
bool isNameChar (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    // Code points 0x80 to 0x9F are control characters, so they never reach the letter test below.
    if (c < 160)
        return false;
    return juce::CharacterFunctions::isLetterOrDigit (c);
}

bool isHexDigit (juce::juce_wchar c) noexcept { return juce::CharacterFunctions::getHexDigitValue (c) >= 0; }

/** Walks a document the way JUCE's XmlDocument reads it, without recursion, and stops at the
    first thing that would make JUCE crash, hang, accept a broken document or read a DTD. Where
    JUCE would merely report an error and carry on, the scan refuses too: what JUCE then reads
    is not what a scan can follow. */
class Scanner
{
public:
    // Keeps a pointer into the string's own storage rather than a copy, so the text must outlive
    // the scanner.
    Scanner (const juce::String& text, int maximumDepth_) : p (text.getCharPointer()), maximumDepth (maximumDepth_) {}

    // Returns the first reason for refusal, or an empty string. For an element a that holds a
    // self-closing b, depth becomes 1 at a, stays 1 at b and drops to 0 at a's end tag, where the
    // scan stops. Whatever follows the root element is not looked at.
    juce::String run()
    {
        bool sawInstruction = false;
        if (! skipMisc (sawInstruction))
            return problem;
        if (p.isEmpty())
            return "no root element";
        if (*p != '<')
            return "text before the root element";
        if (! startTag())
            return problem;

        // A self-closing root leaves depth at 0, and the loop is then skipped.
        while (depth > 0)
        {
            // White space can be the start of a text element, but skipMisc() swallows it. The
            // position is kept so that text() can begin from here.
            const auto beforeSpace = p;
            // skipMisc() only ever sets the flag. Without this reset, an instruction met on an
            // earlier pass would count against later text.
            sawInstruction = false;
            if (! skipMisc (sawInstruction))
                return problem;
            if (p.isEmpty())
                return "the document ends with elements left open";

            if (*p != '<')
            {
                // JUCE steps back over the instruction to read the text, stops at it again and
                // never advances.
                if (sawInstruction)
                    return "a processing instruction followed by text inside an element";
                // Comments passed over on the way are read again by text(), which skips them as
                // well. The loop still advances, because a character that is not '<' lies ahead
                // and text() consumes it.
                p = beforeSpace;
                if (! text())
                    return problem;
                continue;
            }

            if (p[1] == '/')
            {
                // The index counts from p. An end tag with a one-letter name gives 3, and the
                // pointer then moves on by 4.
                const auto close = p.indexOf ((juce::juce_wchar) '>');
                if (close < 0)
                    return "the document ends inside an end tag";
                p += close + 1;
                --depth;
            }
            else if (startsWith ("<![CDATA["))
            {
                // This branch has to come before startTag(), which refuses whatever starts with
                // '<' and an exclamation mark. The content is skipped unread, so ampersands and
                // tags in it are not checked.
                p += 9;
                const auto end = p.indexOf (juce::CharPointer_ASCII ("]]>"));
                if (end < 0)
                    return "the document ends inside a CDATA section";
                p += end + 3;
            }
            else if (! startTag())
            {
                return problem;
            }
        }
        return {};
    }

private:
    // Always returns false, so that a method can record its reason and give up in one return
    // statement; run() passes the reason out.
    bool fail (const char* reason)
    {
        problem = reason;
        return false;
    }

    // Works on a copy, so p stays where it is. Text shorter than the pattern ends in a null
    // character, which matches nothing in the pattern and stops the loop in time.
    bool startsWith (const char* ascii) const
    {
        auto q = p;
        for (auto* c = ascii; *c != 0; ++c, ++q)
            if (*q != (juce::juce_wchar) *c)
                return false;
        return true;
    }

    // Only the document's characters are lowered, so the pattern itself must be written in lower
    // case.
    bool startsWithIgnoreCase (const char* ascii) const
    {
        auto q = p;
        for (auto* c = ascii; *c != 0; ++c, ++q)
            if (juce::CharacterFunctions::toLowerCase (*q) != (juce::juce_wchar) *c)
                return false;
        return true;
    }

    /** White space, comments and processing instructions, as JUCE skips them between tokens. */
    bool skipMisc (bool& sawInstruction)
    {
        // Fails only on a comment or instruction that has no end. Running out of text counts as
        // success with p on the terminator, so callers must test for that themselves.
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (p.isEmpty() || *p != '<')
                return true;

            if (startsWith ("<!--"))
            {
                // Stepping over the opener first keeps its own hyphens from being taken for part
                // of the closer.
                p += 4;
                const auto end = p.indexOf (juce::CharPointer_ASCII ("-->"));
                if (end < 0)
                    return fail ("the document ends inside a comment");
                p += end + 3;
            }
            else if (p[1] == '?')
            {
                p += 2;
                const auto end = p.indexOf (juce::CharPointer_ASCII ("?>"));
                if (end < 0)
                    return fail ("the document ends inside a processing instruction");
                p += end + 2;
                sawInstruction = true;
            }
            else
            {
                return true;
            }
        }
    }

    // For use inside a tag, where it does not matter whether an instruction was skipped.
    bool skipMisc()
    {
        bool ignored = false;
        return skipMisc (ignored);
    }

    void skipName()
    {
        while (isNameChar (*p))
            ++p;
    }

    /** A start tag at '<', up to and including its '>' or '/>'. */
    bool startTag()
    {
        if (p[1] == '!')
            return fail (startsWith ("<!DOCTYPE") || startsWith ("<!ENTITY") ? "a DOCTYPE or entity declaration"
                                                                              : "a markup declaration");
        ++p;
        if (! isNameChar (*p))
        {
            if (! skipMisc())
                return false;
            if (! isNameChar (*p))
                return fail (p.isEmpty() ? "the document ends inside a start tag" : "a tag without a name");
        }
        skipName();

        // Each pass reads one attribute or the end of the tag. White space between attributes is
        // not required.
        for (;;)
        {
            if (! skipMisc())
                return false;
            if (p.isEmpty())
                return fail ("the document ends inside a start tag");

            // A slash without '>' after it matches neither ending and is refused below as a stray
            // character.
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                // Only tags that stay open are counted. With a limit of 2, a third nested open tag
                // is refused, while a self-closing one at that level passes.
                if (++depth > maximumDepth)
                    return fail ("elements nested too deeply");
                return true;
            }
            if (! isNameChar (*p))
                return fail ("a character that does not belong in a tag");

            skipName();
            if (! skipMisc())
                return false;
            if (*p != '=')
                return fail (p.isEmpty() ? "the document ends inside a start tag" : "an attribute without a value");
            ++p;
            if (! skipMisc())
                return false;
            if (! quotedValue())
                return false;
        }
    }

    // The value ends at the same kind of quote that opened it, so an apostrophe between double
    // quotes is ordinary text.
    bool quotedValue()
    {
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return fail (p.isEmpty() ? "the document ends inside a start tag" : "an attribute value without quotes");
        ++p;
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return fail ("the document ends inside an attribute value");
            if (c == quote)
            {
                ++p;
                return true;
            }
            if (c == '&')
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    /** Character data up to the next tag, as JUCE reads a text element. */
    bool text()
    {
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return fail ("the document ends with elements left open");
            if (c == '<')
            {
                // Any other '<' ends the text with p still on it, and run() decides what it opens.
                if (! startsWith ("<!--"))
                    return true;
                p += 4;
                const auto end = p.indexOf (juce::CharPointer_ASCII ("-->"));
                if (end < 0)
                    return fail ("the document ends inside a comment");
                p += end + 3;
            }
            else if (c == '&')
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    /** Only the predefined entities and well-formed character references: any other name
        would be looked up in a DTD, and JUCE parses an unknown name that begins with '<' as
        markup of its own. */
    bool entity()
    {
        ++p;
        // The names include their semicolon, so a longer name such as "ampere;" does not match
        // "amp;". Case is ignored, so "AMP;" passes.
        for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoreCase (name))
            {
                p += (int) std::strlen (name);
                return true;
            }
        }

        if (*p != '#')
            return fail ("an entity other than the predefined ones");
        ++p;

        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;
        // Decimal 65 is built as 6 * 10 + 5, and hexadecimal 41 as 4 * 16 + 1, which is also 65.
        // The digit limits below keep the sum within 64 bits: at most 999999999999 or 0xFFFFFFFF.
        juce::int64 code = 0;
        int digits = 0;
        for (; *p != ';'; ++p)
        {
            // At the end of the text this is the null character. It is no digit, so an unfinished
            // reference fails here and the pointer never passes the terminator.
            const auto c = *p;
            const bool digit = hex ? isHexDigit (c) : (c >= '0' && c <= '9');
            if (! digit || ++digits > (hex ? 8 : 12))
                return fail ("a malformed character reference");
            code = code * (hex ? 16 : 10) + juce::CharacterFunctions::getHexDigitValue (c);
        }
        ++p;
        // Refuses a reference without digits, the null character, and values above the last
        // Unicode code point.
        if (digits == 0 || code == 0 || code > 0x10FFFF)
            return fail ("a malformed character reference");
        return true;
    }

    // The next character to read. It moves forward except where run() rewinds it to read text.
    juce::String::CharPointerType p;
    const int maximumDepth;
    int depth = 0;
    juce::String problem;
};
} // namespace

juce::String GuardedXml::findProblem (const juce::String& text, int maximumDepth)
{
    return Scanner (text, maximumDepth).run();
}

void GuardedXml::logRefusal (const juce::String& source, const juce::String& reason)
{
    std::cerr << "XML refused (" << source << "): " << reason << std::endl;
}

// Returns null for each kind of refusal, after logging the reason with the source. The size test
// comes first, so that oversized text is never scanned.
std::unique_ptr<juce::XmlElement> GuardedXml::parse (const juce::String& text, const juce::String& source,
                                                     juce::int64 maximumBytes, int maximumDepth)
{
    if ((juce::int64) text.getNumBytesAsUTF8() > maximumBytes)
    {
        logRefusal (source, "larger than " + juce::String (maximumBytes) + " bytes");
        return nullptr;
    }

    if (const auto problem = findProblem (text, maximumDepth); problem.isNotEmpty())
    {
        logRefusal (source, problem);
        return nullptr;
    }

    // JUCE can still report an error the scan does not look for, so the root may be null here too.
    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr)
        logRefusal (source, "not well-formed: " + document.getLastParseError());
    return root;
}

// Logs the read failures that the other overload only reports. A file that is too large and a
// refusal by parse() have been logged by then, so they are left out below.
std::unique_ptr<juce::XmlElement> GuardedXml::parseFile (const juce::File& file, juce::int64 maximumBytes,
                                                         int maximumDepth)
{
    CheckedFiles::Reading reading;
    auto root = parseFile (file, maximumBytes, reading, maximumDepth);
    if (reading.outcome == CheckedFiles::Reading::Outcome::notAFile)
        logRefusal (file.getFullPathName(), reading.reason);
    else if (reading.outcome == CheckedFiles::Reading::Outcome::nothingThere
             || reading.outcome == CheckedFiles::Reading::Outcome::unreadable)
        logRefusal (file.getFullPathName(), "cannot be read");
    return root;
}

// A null result with reading.wasRead() true means the content was refused; with it false, the file
// never got as far as parsing.
std::unique_ptr<juce::XmlElement> GuardedXml::parseFile (const juce::File& file, juce::int64 maximumBytes,
                                                         CheckedFiles::Reading& reading, int maximumDepth)
{
    juce::MemoryBlock data;
    reading = CheckedFiles::readFile (file, maximumBytes, data);
    const auto source = file.getFullPathName();
    if (reading.outcome == CheckedFiles::Reading::Outcome::tooLarge)
        logRefusal (source, reading.reason);
    if (! reading.wasRead())
        return nullptr;
    // JUCE detects UTF-16 by its byte order mark here. The limit is applied again after
    // conversion, because a character of two bytes in UTF-16 can take three in UTF-8, so a file
    // within the limit can still be refused.
    return parse (juce::String::createStringFromData (data.getData(), (int) data.getSize()), source, maximumBytes,
                  maximumDepth);
}
