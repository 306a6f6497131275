#pragma once

#include <JuceHeader.h>

namespace common
{
/** An address the program reads: its text, optional POST data and whether the text was
    accepted as a URI.

    Text given to the constructor is normalised: blank text gives the empty address; text
    starting with "file" (any case) is written as the URL class writes it; otherwise spaces,
    backslashes and colons of the path become "%20", "/" and "%3A".

    An address taken from a server reply or a file is marked external: loaders read it only
    over https, or over http to this computer, never as a file or a resource. */
class URIInfo
{
public:
    URIInfo();
    URIInfo (const juce::String& text); // implicit on purpose: addresses are written as text
    URIInfo (const char* text);
    URIInfo (const URIInfo& other);
    URIInfo& operator= (const URIInfo& other);

    /** An address that came from outside the program (a server reply, a file). */
    static URIInfo external (const juce::String& text);

    const juce::String& getURI() const noexcept { return uri_; }
    bool isURIDefined() const noexcept { return uriDefined_; }
    bool isValid() const noexcept { return valid_; }

    /** A request is a POST exactly when post data is defined, even when it is empty. */
    bool hasPostData() const noexcept { return postDataDefined_; }
    const juce::String& getPostData() const noexcept { return postData_; }
    void setPostData (const juce::String& data);
    void clearPostData();

    bool isExternal() const noexcept { return external_; }
    void setExternal (bool isExternal) noexcept { external_ = isExternal; }

    /** The scheme as the URL class reports it ("" when "://" does not follow it). */
    juce::String getScheme() const;

    /** The text after the scheme and its "://"; for a resource address, the resource path. */
    juce::String getWithoutScheme() const;

    /** The child address: one "/" between this address and the relative path. Post data is
        not carried over; the external mark is. */
    URIInfo combine (const juce::String& relativePath) const;

    juce::URL toURL() const { return juce::URL (uri_); }

private:
    void parse (const juce::String& text);

    juce::String uri_;
    bool uriDefined_ = true;
    juce::String postData_;
    bool postDataDefined_ = false;
    bool valid_ = false;
    bool external_ = false;
};
} // namespace common
