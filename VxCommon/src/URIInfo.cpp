#include <VxCommon/URIInfo.h>

#include <regex>

namespace common
{
URIInfo::URIInfo() = default;

URIInfo::URIInfo (const juce::String& text)
{
    parse (text);
}

URIInfo::URIInfo (const char* text)
{
    parse (juce::String::fromUTF8 (text != nullptr ? text : ""));
}

URIInfo::URIInfo (const URIInfo& other)
    : uri_ (other.uri_),
      uriDefined_ (true),
      postData_ (other.postDataDefined_ ? other.postData_ : juce::String()),
      postDataDefined_ (other.postDataDefined_),
      valid_ (other.valid_),
      external_ (other.external_)
{
}

URIInfo& URIInfo::operator= (const URIInfo& other)
{
    if (this != &other)
    {
        uri_ = other.uri_;
        uriDefined_ = true;
        postData_ = other.postDataDefined_ ? other.postData_ : juce::String();
        postDataDefined_ = other.postDataDefined_;
        valid_ = other.valid_;
        external_ = other.external_;
    }
    return *this;
}

URIInfo URIInfo::external (const juce::String& text)
{
    URIInfo info (text);
    info.external_ = true;
    return info;
}

void URIInfo::parse (const juce::String& text)
{
    valid_ = false;
    uri_ = {};
    uriDefined_ = true;

    const auto s = text.trim();
    if (s.isEmpty())
        return;

    if (text.toLowerCase().startsWith ("file"))
    {
        const juce::URL url (text);
        uri_ = url.toString (true);
        valid_ = uri_.isNotEmpty() && url.getScheme().isNotEmpty();
        return;
    }

    const auto colon = s.indexOfChar (':');
    const auto scheme = colon < 0 ? juce::String() : s.substring (0, colon + 1);
    const auto rest = colon < 0 ? juce::String() : s.substring (colon + 1);
    if (scheme.isEmpty() || rest.isEmpty())
    {
        uriDefined_ = false;
        return;
    }

    const auto stripped = rest.trimCharactersAtStart ("/");
    const auto slash = stripped.indexOfChar ('/');
    const auto path = slash < 0 ? juce::String() : stripped.substring (slash + 1);
    const auto escaped = path.replace (" ", "%20").replace ("\\", "/").replace (":", "%3A");

    uri_ = scheme + rest.dropLastCharacters (path.length()) + escaped;

    static const std::regex schemeSyntax ("[A-Za-z][A-Za-z0-9+.-]*:", std::regex::ECMAScript);
    valid_ = std::regex_match (scheme.toStdString(), schemeSyntax);
}

void URIInfo::setPostData (const juce::String& data)
{
    postData_ = data;
    postDataDefined_ = true;
}

void URIInfo::clearPostData()
{
    postData_ = {};
    postDataDefined_ = false;
}

juce::String URIInfo::getScheme() const
{
    return juce::URL (uri_).getScheme();
}

juce::String URIInfo::getWithoutScheme() const
{
    return uri_.substring (getScheme().length() + 3);
}

URIInfo URIInfo::combine (const juce::String& relativePath) const
{
    URIInfo child (juce::URL (uri_).getChildURL (relativePath).toString (true));
    child.external_ = external_;
    return child;
}
} // namespace common
