#pragma once

#include <VxCommon/PropertySet.h>

#include <JuceHeader.h>

namespace common
{
/** An address the program reads: its text, optional POST data and whether the text was
    accepted as a URI. It is a property set of two text properties, "uri" and "postData"
    (type name "vx::String"), saved and read like any other set.

    Text given to the constructor is normalised: blank text gives the empty address; text
    starting with "file" (any case) is written as the URL class writes it; otherwise spaces,
    backslashes and colons of the path become "%20", "/" and "%3A".

    An address taken from a server reply or a file is marked external: loaders read it only
    over https, or over http to this computer, never as a file or a resource. */
class URIInfo : public PropertySet
{
public:
    URIInfo();
    URIInfo (const juce::String& text); // implicit on purpose: addresses are written as text
    URIInfo (const char* text);
    URIInfo (const URIInfo& other);
    URIInfo& operator= (const URIInfo& other);

    /** An address that came from outside the program (a server reply, a file). */
    static URIInfo external (const juce::String& text);

    const juce::String& getURI() const noexcept { return uri.get(); }
    bool isURIDefined() const noexcept { return uri.isDefined(); }
    bool isValid() const noexcept { return valid_; }

    /** Gives the address a new text, normalised and judged as by the constructor, and tells
        the observers of the set that "uri" changed. Post data and the external mark stay. */
    void setURI (const juce::String& text);

    /** A request is a POST exactly when post data is defined, even when it is empty. */
    bool hasPostData() const noexcept { return postData.isDefined(); }
    const juce::String& getPostData() const noexcept { return postData.get(); }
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

    juce::URL toURL() const { return juce::URL (getURI()); }

    PropertyImpl<juce::String> uri;
    PropertyImpl<juce::String> postData;

private:
    void initializeProperties();
    void parse (const juce::String& text);
    void copyFrom (const URIInfo& other);

    bool valid_ = false;
    bool external_ = false;
};

/** A URI property: its text form is the address's text; reading it sets the address through
    setURI(). */
template <>
struct PropertyStringifier<URIInfo>
{
    static juce::String toString (const URIInfo& value) { return value.getURI(); }
    static bool fromString (const juce::String& text, URIInfo& value)
    {
        value.setURI (text);
        return true;
    }
};
} // namespace common
