/*
 * Holds an address with optional post data as registered properties and tidies the address text on
 * its way in. New text goes through parse, which also decides whether the address is valid; copies
 * take over the finished text and that verdict without parsing again. The mark for addresses from
 * outside passes to copies and to addresses combined from this one.
 */
#include <VxCommon/URIInfo.h>

namespace common
{
URIInfo::URIInfo()
{
    initializeProperties();
    uri.fromString ({});
}

URIInfo::URIInfo (const juce::String& text)
{
    initializeProperties();
    parse (text);
}

URIInfo::URIInfo (const char* text)
{
    initializeProperties();
    parse (juce::String::fromUTF8 (text != nullptr ? text : ""));
}

URIInfo::URIInfo (const URIInfo& other)
    : PropertySet (other)
{
    // The properties are members of this very object, so the copy registers its own before it
    // takes the values.
    initializeProperties();
    copyFrom (other);
}

URIInfo& URIInfo::operator= (const URIInfo& other)
{
    if (this != &other)
        copyFrom (other);
    return *this;
}

void URIInfo::initializeProperties()
{
    registerProperty ("uri", uri, "vx::String");
    registerProperty ("postData", postData, "vx::String");
}

void URIInfo::copyFrom (const URIInfo& other)
{
    // The copy's text is always defined; its post data only when the other's is.
    uri.fromString (other.getURI());
    postData.fromString (other.hasPostData() ? other.getPostData() : juce::String());
    postData.setDefined (other.hasPostData());
    valid_ = other.valid_;
    external_ = other.external_;
}

URIInfo URIInfo::external (const juce::String& text)
{
    URIInfo info (text);
    info.external_ = true;
    return info;
}

void URIInfo::setURI (const juce::String& text)
{
    parse (text);
    // Parsing passes through several assignments and exits, so the notice is given once here, when
    // text and validity are final.
    uri.notifyChange();
}

namespace
{
    /** A scheme with its colon: a letter, then letters, digits, "+", "." or "-". Checked by
        hand, in one pass, since the scheme comes from outside text of any length. */
    bool isLetter (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    bool isSchemeWithColon (const juce::String& scheme)
    {
        const std::string s = scheme.toStdString();
        if (s.size() < 2 || s.back() != ':' || ! isLetter (s.front()))
            return false;
        // Starts after the letter already tested and stops before the colon, so "a:" passes with
        // no turn of the loop.
        for (size_t i = 1; i + 1 < s.size(); ++i)
            if (! isLetter (s[i]) && ! (s[i] >= '0' && s[i] <= '9') && s[i] != '+' && s[i] != '.' && s[i] != '-')
                return false;
        return true;
    }
} // namespace

// Blank text leaves the address empty but defined; text without a colon, or with nothing before or
// after it, leaves it undefined. Both are invalid.
void URIInfo::parse (const juce::String& text)
{
    valid_ = false;
    uri.fromString ({});

    const auto s = text.trim();
    if (s.isEmpty())
        return;

    if (text.toLowerCase().startsWith ("file"))
    {
        const juce::URL url (text);
        uri.fromString (url.toString (true));
        valid_ = getURI().isNotEmpty() && url.getScheme().isNotEmpty();
        return;
    }

    const auto colon = s.indexOfChar (':');
    const auto scheme = colon < 0 ? juce::String() : s.substring (0, colon + 1);
    const auto rest = colon < 0 ? juce::String() : s.substring (colon + 1);
    if (scheme.isEmpty() || rest.isEmpty())
    {
        uri.setDefined (false);
        return;
    }

    const auto stripped = rest.trimCharactersAtStart ("/");
    const auto slash = stripped.indexOfChar ('/');
    const auto path = slash < 0 ? juce::String() : stripped.substring (slash + 1);
    const auto escaped = path.replace (" ", "%20").replace ("\\", "/").replace (":", "%3A");

    uri.fromString (scheme + rest.dropLastCharacters (path.length()) + escaped);
    // An address with a malformed scheme keeps its text and is merely marked invalid.
    valid_ = isSchemeWithColon (scheme);
}

void URIInfo::setPostData (const juce::String& data)
{
    postData.set (data);
}

void URIInfo::clearPostData()
{
    postData.fromString ({});
    postData.setDefined (false);
}

juce::String URIInfo::getScheme() const
{
    return juce::URL (getURI()).getScheme();
}

juce::String URIInfo::getWithoutScheme() const
{
    return getURI().substring (getScheme().length() + 3);
}

URIInfo URIInfo::combine (const juce::String& relativePath) const
{
    // The joined text is parsed anew and so gets its own validity; the post data stays behind.
    URIInfo child (juce::URL (getURI()).getChildURL (relativePath).toString (true));
    child.external_ = external_;
    return child;
}
} // namespace common
