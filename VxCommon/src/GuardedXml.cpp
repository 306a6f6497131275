/*
 * Reads XML from text, bytes or a file, but hands it to the framework's parser only after its size
 * and structure have been checked. The byte and file versions of parse test the size, decode to
 * text and end in the text version, which measures again, runs check and then builds the tree.
 * check makes one forward pass with Scanner, which keeps a stack of open elements instead of
 * recursing. Failures travel as strings, where an empty string means success, and refuse turns
 * them into a log entry, an error text and a null result.
 */
#include <VxCommon/GuardedXml.h>

#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>

#include <cstring>
#include <vector>

namespace common
{
namespace
{
    using Text = juce::String::CharPointerType;

    /** The framework parser's own test for characters of tag and attribute names: the scan
        must end a name exactly where the parser does. */
    bool isNameChar (juce::juce_wchar c) noexcept
    {
        // One bit per character: c >> 5 picks the word and c & 31 the bit, so character 65 is
        // looked up in word 2, bit 1. Five words cover characters 0 to 159, and larger ones take
        // the test below.
        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
        // A negative character would index in front of the table.
        if (c < 0)
            return false;
        if (c < (juce::juce_wchar) (juce::numElementsInArray (legalChars) * 32))
            return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    /** One pass over a document, reading it the way the framework's parser will, so that a
        document it accepts is one the parser reads to its end without recursing deeper than
        the limit or looping. Everything the parser would read differently is refused. */
    class Scanner
    {
    public:
        // Only pointers into the text are kept, here and in open_, so the string must outlive the
        // scanner.
        Scanner (const juce::String& text, int maxDepth) : start_ (text.getCharPointer()), p_ (start_), maxDepth_ (maxDepth) {}

        // Returns an empty string if the document is accepted, otherwise the reason. A
        // self-closing root leaves open_ empty, so the loop below doesn't run at all.
        juce::String run()
        {
            if (auto failure = prolog(); failure.isNotEmpty())
                return failure;
            if (auto failure = startTag(); failure.isNotEmpty())
                return failure;

            while (! open_.empty())
            {
                const auto c = *p_;
                juce::String failure;

                // Tested before anything advances p_, since a step beyond the terminating zero
                // would leave the text. The longer openings further down come before the plain
                // "<!", which would otherwise catch comments and CDATA sections as well.
                if (c == 0)
                    return fail ("the document ends with " + juce::String ((int) open_.size()) + " element(s) left open");
                if (c == '&')
                    failure = reference();
                else if (c != '<')
                    ++p_;
                else if (startsWith ("<!--"))
                    failure = skipPast (4, "-->", "unterminated comment");
                else if (startsWith ("<![CDATA["))
                    failure = skipPast (9, "]]>", "unterminated CDATA section");
                else if (startsWith ("<!"))
                    failure = declaration();
                else if (startsWith ("<?"))
                    failure = fail ("processing instruction inside an element");
                else if (startsWith ("</"))
                    failure = endTag();
                else
                    failure = startTag();

                if (failure.isNotEmpty())
                    return failure;
            }
            // What follows the root element is never read by the parser.
            return {};
        }

    private:
        struct OpenElement
        {
            Text name;
            int length;
        };

        // The position is where the scan stands when the failure is noticed, in bytes rather than
        // characters, so letters outside ASCII count more than once.
        juce::String fail (const juce::String& reason) const
        {
            return reason + " (at byte " + juce::String ((juce::int64) (p_.getAddress() - start_.getAddress())) + ")";
        }

        // The text ends in a zero, at which strncmp stops, so this may be asked near the end of
        // the document.
        bool startsWith (const char* ascii) const noexcept
        {
            return std::strncmp (p_.getAddress(), ascii, std::strlen (ascii)) == 0;
        }

        void skipWhitespace() noexcept
        {
            while (p_.isWhitespace())
                ++p_;
        }

        // The caller has already matched the opening. It is skipped before the search so that its
        // own characters can't serve as part of the terminator: "<!-->" is still unterminated. For
        // "<!-- a -->" the search starts after 4 characters, finds "-->" at index 3 and moves on
        // by 3 + 3.
        juce::String skipPast (int opening, const char* terminator, const char* failure)
        {
            p_ += opening;
            const auto index = p_.indexOf (juce::CharPointer_ASCII (terminator));
            if (index < 0)
                return fail (failure);
            p_ += index + (int) std::strlen (terminator);
            return {};
        }

        // Refuses in every case and only chooses the wording. With no declarations accepted, a
        // document can't define entities of its own.
        juce::String declaration() const
        {
            if (startsWith ("<!DOCTYPE") || startsWith ("<!doctype"))
                return fail ("document type declaration");
            if (startsWith ("<!ENTITY") || startsWith ("<!entity"))
                return fail ("entity declaration");
            return fail ("markup declaration");
        }

        // On success p_ stands on the '<' of the root element, which is where startTag expects it.
        juce::String prolog()
        {
            for (;;)
            {
                skipWhitespace();
                if (p_.isEmpty())
                    return "no root element";
                if (*p_ != '<')
                    return fail ("text before the root element");

                juce::String failure;
                if (startsWith ("<?"))
                    failure = skipPast (2, "?>", "unterminated processing instruction");
                else if (startsWith ("<!--"))
                    failure = skipPast (4, "-->", "unterminated comment");
                else if (startsWith ("<!"))
                    failure = declaration();
                else
                    return {};

                if (failure.isNotEmpty())
                    return failure;
            }
        }

        // Expects p_ on '<' and leaves it after the closing '>'. An element is pushed onto open_
        // only when its tag isn't self-closing, so that each entry waits for exactly one end tag.
        juce::String startTag()
        {
            ++p_; // '<'
            const auto name = p_;
            int length = 0;
            while (isNameChar (*p_))
            {
                ++p_;
                ++length;
            }
            if (length == 0)
                return fail (p_.isEmpty() ? "the document ends inside a tag" : "start tag without a name");

            for (;;)
            {
                skipWhitespace();
                const auto c = *p_;

                if (c == '/' && p_[1] == '>')
                {
                    p_ += 2;
                    return {};
                }
                if (c == '>')
                {
                    ++p_;
                    // Compared before the push, so open_ never holds more than maxDepth_ entries.
                    // With a limit of 2, "<a><b>" passes and a further "<c>" is refused.
                    if ((int) open_.size() >= maxDepth_)
                        return fail ("nesting deeper than " + juce::String (maxDepth_) + " levels");
                    open_.push_back ({ name, length });
                    return {};
                }
                if (c == 0)
                    return fail ("the document ends inside a start tag");
                // attribute() relies on this test: it starts on a name character, so the attribute
                // name can't be empty and the loop moves forward on each round.
                if (! isNameChar (c))
                    return fail ("malformed start tag");

                if (auto failure = attribute(); failure.isNotEmpty())
                    return failure;
            }
        }

        juce::String attribute()
        {
            while (isNameChar (*p_))
                ++p_;
            skipWhitespace();
            if (*p_ != '=')
                return fail (p_.isEmpty() ? "the document ends inside a start tag" : "attribute without a value");
            ++p_;
            skipWhitespace();

            // The value ends at the same kind of quote that opened it; the other kind is ordinary
            // text inside it.
            const auto quote = *p_;
            if (quote != '"' && quote != '\'')
                return fail (p_.isEmpty() ? "the document ends inside a start tag" : "attribute value without quotes");
            ++p_;

            for (;;)
            {
                const auto c = *p_;
                if (c == 0)
                    return fail ("the document ends inside an attribute value");
                if (c == quote)
                {
                    ++p_;
                    return {};
                }
                // References in values follow the same rules as those in element text. reference()
                // moves p_ past the ';' itself, so there is no further step here.
                if (c == '&')
                {
                    if (auto failure = reference(); failure.isNotEmpty())
                        return failure;
                }
                else
                {
                    ++p_;
                }
            }
        }

        // Compares character by character with the name recorded by startTag, so elements must
        // close in the reverse order of opening.
        juce::String endTag()
        {
            if (open_.empty())
                return fail ("end tag without a start tag");

            p_ += 2; // "</"
            auto expected = open_.back().name;
            for (int i = 0; i < open_.back().length; ++i)
            {
                // Checked before each step: a step never goes past the end of the text.
                if (p_.isEmpty())
                    return fail ("the document ends inside a tag");
                if (p_.getAndAdvance() != expected.getAndAdvance())
                    return fail ("end tag does not match its start tag");
            }
            // The loop has only shown that the tag begins with the expected name. Without this
            // test "</ab>" would close "<a>".
            if (isNameChar (*p_))
                return fail ("end tag does not match its start tag");

            skipWhitespace();
            if (*p_ != '>')
                return fail (p_.isEmpty() ? "the document ends inside a tag" : "malformed end tag");
            ++p_;
            open_.pop_back();
            return {};
        }

        /** "&name;", "&#digits;" or "&#xhex;" naming a character. */
        juce::String reference()
        {
            ++p_; // '&'
            if (*p_ == '#')
            {
                ++p_;
                const bool hex = *p_ == 'x' || *p_ == 'X';
                if (hex)
                    ++p_;

                // Eight hexadecimal or twelve decimal digits fit in 64 bits, so code can't
                // overflow before its range is tested. "&#x41;" gives 4 * 16 + 1 = 65.
                juce::uint64 code = 0;
                int digits = 0;
                for (;; ++p_, ++digits)
                {
                    const int value = hex ? juce::CharacterFunctions::getHexDigitValue (*p_)
                                          : (*p_ >= '0' && *p_ <= '9' ? (int) (*p_ - '0') : -1);
                    // getHexDigitValue gives -1 for anything that isn't a digit, the terminating
                    // zero included, so the loop also stops at the end of the text.
                    if (value < 0)
                        break;
                    // The parser reads at most 8 hexadecimal or 12 decimal digits.
                    if (digits >= (hex ? 8 : 12))
                        return fail ("malformed character reference");
                    code = code * (hex ? 16u : 10u) + (juce::uint64) value;
                }
                if (digits == 0 || *p_ != ';')
                    return fail (p_.isEmpty() ? "the document ends inside a reference" : "malformed character reference");
                // Zero would end the string early, 0x10ffff is the last Unicode code point, and
                // 0xd800 to 0xdfff are surrogates, which are not characters by themselves.
                if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                    return fail ("reference to an invalid character");
                ++p_;
                return {};
            }

            int length = 0;
            while (isNameChar (*p_))
            {
                ++p_;
                ++length;
            }
            // A bare ampersand, as in "a & b", has length 0 here and is refused; it has to be
            // written as a reference.
            if (length == 0 || *p_ != ';')
                return fail (p_.isEmpty() ? "the document ends inside a reference" : "malformed entity reference");
            ++p_;
            return {};
        }

        // Declared before p_, which is initialised from it: members are initialised in the order
        // of their declaration.
        const Text start_;
        Text p_;
        const int maxDepth_;
        std::vector<OpenElement> open_;
    };

    // The mark is a single character once decoded, so one character is removed. Left in place, it
    // would reach prolog() as text before the root element.
    juce::String withoutByteOrderMark (const juce::String& text)
    {
        return text[0] == 0xfeff ? text.substring (1) : text;
    }

    juce::String tooLarge (juce::int64 maxBytes)
    {
        return "larger than " + juce::String (maxBytes) + " bytes";
    }

    // Returning nullptr_t lets each parse function end with "return refuse (...)". The error
    // pointer may be null, and the log entry depends on options.logFailures.
    std::nullptr_t refuse (const GuardedXml::Options& options, const juce::String& failure, juce::String* error)
    {
        if (options.logFailures)
            Logger::instance().log (Logger::Error, "parse@" + juce::String (__LINE__) + ": Cannot read "
                                                       + (options.source.isNotEmpty() ? options.source : juce::String ("XML document"))
                                                       + " as XML: " + failure);
        if (error != nullptr)
            *error = failure;
        return nullptr;
    }
} // namespace

// Trimming serves only this test. The scanner gets the text untrimmed, so reported positions fit
// what the caller passed.
juce::String GuardedXml::check (const juce::String& text, int maxDepth)
{
    if (text.trim().isEmpty())
        return "empty document";
    return Scanner (text, maxDepth).run();
}

// createStringFromData recognises UTF-16 by its byte order mark, so such documents arrive here as
// ordinary text too.
juce::String GuardedXml::decode (const juce::MemoryBlock& bytes)
{
    return withoutByteOrderMark (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

std::unique_ptr<juce::XmlElement> GuardedXml::parse (const juce::String& text, const Options& options, juce::String* error)
{
    // The limit applies to the UTF-8 form, which can be larger than the bytes it was decoded from:
    // 500 characters taking 1000 bytes in UTF-16 need 1500 if each takes three in UTF-8. A size
    // equal to the limit is accepted.
    if ((juce::int64) text.getNumBytesAsUTF8() > options.maxBytes)
        return refuse (options, tooLarge (options.maxBytes), error);

    const auto body = withoutByteOrderMark (text);
    // Must come before the parser runs, because the parser recurses into nested elements and the
    // depth limit has to hold by then.
    if (const auto failure = check (body, options.maxDepth); failure.isNotEmpty())
        return refuse (options, failure, error);

    juce::XmlDocument document (body);
    auto root = document.getDocumentElement();
    if (root == nullptr)
        return refuse (options, "malformed: " + (document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                                                          : juce::String ("no root element")),
                       error);

    // Clears what an earlier failure may have left in the caller's string.
    if (error != nullptr)
        error->clear();
    return root;
}

std::unique_ptr<juce::XmlElement> GuardedXml::parse (const juce::MemoryBlock& bytes, const Options& options, juce::String* error)
{
    if ((juce::int64) bytes.getSize() > options.maxBytes)
        return refuse (options, tooLarge (options.maxBytes), error);
    return parse (decode (bytes), options, error);
}

std::unique_ptr<juce::XmlElement> GuardedXml::parse (const juce::File& file, const Options& options, juce::String* error)
{
    // A copy, so that the path can stand in as the source in log entries without changing the
    // caller's options.
    auto named = options;
    if (named.source.isEmpty())
        named.source = file.getFullPathName();

    juce::MemoryBlock bytes;
    if (const auto why = whyNeitherFileNorFolder (file); why.isNotEmpty())
        return refuse (named, why, error);
    if (! file.existsAsFile())
        return refuse (named, "no such file", error);
    // Asked before loading, so a file over the limit isn't read into memory.
    if (file.getSize() > options.maxBytes)
        return refuse (named, tooLarge (options.maxBytes), error);
    if (! file.loadFileAsData (bytes))
        return refuse (named, "the file cannot be read", error);
    return parse (decode (bytes), named, error);
}
} // namespace common
