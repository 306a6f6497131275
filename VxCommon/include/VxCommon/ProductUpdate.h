#pragma once

#include <VxCommon/Future.h>
#include <VxCommon/URIInfo.h>
#include <VxCommon/VersionNumber.h>

#include <JuceHeader.h>

#include <memory>
#include <optional>
#include <vector>

namespace common
{
/** One release of one product, from the maker's update document. */
struct ProductUpdate
{
    static constexpr int firmwareKind = 0;
    static constexpr int softwareKind = 1;

    struct Download
    {
        juce::String platform;
        URIInfo url;          // https only (http only to this computer)
        juce::String md5;     // the digest the downloaded file must have
        juce::String filename; // empty when the document names none
    };

    juce::String product;
    VersionNumber version;
    juce::String changeLog;
    int kind = softwareKind;
    std::vector<Download> downloads;
};

/** Turns a text into an XML element tree, keeping the reason of the last failure. */
class XmlParser
{
public:
    /** The root element, or none: for empty text (lastError_ unchanged) or text that is not
        an XML document or that the guarded reader refuses (lastError_ is the reason). */
    std::unique_ptr<juce::XmlElement> createDocument (const juce::String& text);

    const juce::String& getLastError() const noexcept { return lastError_; }

private:
    juce::String lastError_;
};

/** Reads the "update" and "download" elements of the update document. */
class ProductUpdateXMLReader
{
public:
    struct Header
    {
        bool valid = false;
        juce::String product;
        VersionNumber version;
        juce::String changeLog;
    };

    /** The product, version and change log of an "update" element. */
    Header parseHeader (const juce::XmlElement* update);

    /** The downloads of first and its following "download" siblings; empty, with the error
        set, as soon as one of them is incomplete or has an address that is not https. */
    std::vector<ProductUpdate::Download> parseDownloads (const juce::XmlElement* first);

    const juce::String& getLastError() const noexcept { return lastError_; }
    void setLastError (const juce::String& error) { lastError_ = error; }

private:
    juce::String lastError_;
};

/** Loads the maker's update document ("velarune-updates") in the background and keeps its
    software and firmware updates. The document is taken all or nothing: one bad entry gives
    an empty list (and an error in the log). */
class ProductUpdateChecker
{
public:
    ProductUpdateChecker() = default;

    /** Waits for a check still running. */
    ~ProductUpdateChecker() = default;

    /** Starts loading the document at uri and returns at once. */
    void check (const URIInfo& uri);

    /** Waits for the running check, if any, and keeps its result; then the list of the last
        collected check: software updates, then firmware updates, each in document order.
        A check that could not load or read the document keeps the list it found before. */
    const std::vector<ProductUpdate>& getLastProductUpdates() const;

    /** The whole check, on the caller's thread; empty when it fails. */
    static std::vector<ProductUpdate> loadProductUpdates (const URIInfo& uri);

    /** The same, with no list at all when the document could not be loaded or read. */
    static std::optional<std::vector<ProductUpdate>> tryLoadProductUpdates (const URIInfo& uri);

    /** Reads a document's text into updates; false, with updates empty and the reason in
        error (which can be empty, as for empty text), when the document is not usable. */
    static bool parseProductUpdates (const juce::String& text, std::vector<ProductUpdate>& updates, juce::String& error);

private:
    mutable vx::future<std::optional<std::vector<ProductUpdate>>> future_;
    mutable std::vector<ProductUpdate> lastProductUpdates_;
};
} // namespace common
