/*
 * Loads an XML list of software and firmware updates and turns it into ProductUpdate entries.
 * check() hands the load to a future, and getLastProductUpdates() collects its result;
 * loadProductUpdates() does the same work directly. Both go through tryLoadProductUpdates(), which
 * fetches the text, and parseProductUpdates(), which reads one section after the other with a
 * single reader. That reader keeps the last error text, and a failure in either section discards
 * the whole list.
 */
#include <VxCommon/ProductUpdate.h>

#include <VxCommon/Converter.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/URILoader.h>

namespace common
{
namespace
{
const juce::XmlElement* firstChildIgnoringCase (const juce::XmlElement& parent, const char* name)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// -1 marks a part that is not a number, so a part that reads as -1 is refused in the same way.
int versionPart (const juce::String& text)
{
    bool ok = false;
    const auto value = vx::Converter::stringToInt (text, ok);
    return ok ? value : -1;
}

/** Reads every "update" of a section; false, with the error set, when one is bad. */
bool readSection (const juce::XmlElement& section, int kind, bool acceptNoDownloads, ProductUpdateXMLReader& reader,
                  std::vector<ProductUpdate>& updates)
{
    for (const auto* update : section.getChildIterator())
    {
        if (! update->getTagName().equalsIgnoreCase ("update"))
            continue;

        // On failure the reader already holds the error text, which parseProductUpdates() fetches
        // from it.
        const auto header = reader.parseHeader (update);
        if (! header.valid)
            return false;

        const auto* downloads = firstChildIgnoringCase (*update, "downloads");
        if (downloads == nullptr)
        {
            reader.setLastError ("downloads tag not found in sofware update");
            return false;
        }

        ProductUpdate entry;
        entry.product = header.product;
        entry.version = header.version;
        entry.changeLog = header.changeLog;
        entry.kind = kind;
        entry.downloads = reader.parseDownloads (downloads->getFirstChildElement());
        // parseDownloads() returns an empty list both for a section without downloads and for a
        // bad download; acceptNoDownloads decides whether that ends the reading.
        if (entry.downloads.empty() && ! acceptNoDownloads)
            return false;
        updates.push_back (std::move (entry));
    }
    return true;
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> XmlParser::createDocument (const juce::String& text)
{
    // Returns before lastError_ is touched, so for a new parser the error stays empty.
    if (text.isEmpty())
        return nullptr;

    juce::String error;
    auto root = GuardedXml::parse (text, GuardedXml::Options ("downloaded document").withoutLog(), &error);
    lastError_ = error;
    return root;
}

//==============================================================================
ProductUpdateXMLReader::Header ProductUpdateXMLReader::parseHeader (const juce::XmlElement* update)
{
    // The header becomes valid only at the very end. An early return may hand back some filled
    // fields, so callers have to test valid first.
    Header header;
    if (update == nullptr)
        return header;

    header.product = update->getStringAttribute ("product").trim();
    const auto version = update->getStringAttribute ("version").trim();
    if (header.product.isEmpty() || version.isEmpty())
    {
        lastError_ = "Software update should contain product and version attribute";
        return header;
    }

    // Every "." separates: "1..2" has an empty part, which is not a number.
    const auto parts = juce::StringArray::fromTokens (version, ".", "");
    if (parts.size() < 2)
    {
        lastError_ = "Invalid version number:" + version;
        return header;
    }

    const auto major = versionPart (parts[0]);
    const auto minor = versionPart (parts[1]);
    const auto release = parts.size() > 2 ? versionPart (parts[2]) : 0;
    if (major == -1 || minor == -1 || release == -1)
    {
        lastError_ = "Invalid version number value:" + version;
        return header;
    }
    header.version = VersionNumber (major, minor, release);

    // The tag has to be there, but its text may be empty.
    const auto* changeLog = firstChildIgnoringCase (*update, "change-log");
    if (changeLog == nullptr)
    {
        lastError_ = "change-log tag not found";
        return header;
    }
    header.changeLog = changeLog->getAllSubText();
    header.valid = true;
    return header;
}

// Walks from the given element through its later siblings, so the caller passes the first child of
// the section; null gives an empty list. One bad download discards the good ones before it.
std::vector<ProductUpdate::Download> ProductUpdateXMLReader::parseDownloads (const juce::XmlElement* first)
{
    std::vector<ProductUpdate::Download> downloads;
    for (const auto* element = first; element != nullptr; element = element->getNextElement())
    {
        if (! element->getTagName().equalsIgnoreCase ("download"))
            continue;

        const auto platform = element->getStringAttribute ("platform").trim();
        const auto* url = firstChildIgnoringCase (*element, "url");
        const auto* md5 = firstChildIgnoringCase (*element, "md5");
        const auto* filename = firstChildIgnoringCase (*element, "filename");
        if (url == nullptr || md5 == nullptr || platform.isEmpty())
        {
            lastError_ = "download tag should contain a platform attribute & url and md5 tag";
            return {};
        }

        // The document comes from the network: its downloads must come over https too.
        auto address = URIInfo::external (url->getAllSubText().trim());
        if (! URILoader::isAllowedExternalAddress (address))
        {
            lastError_ = "download url should be an https address: " + address.getURI();
            return {};
        }

        ProductUpdate::Download download;
        download.platform = platform;
        download.url = address;
        download.md5 = md5->getAllSubText().trim();
        // The file name is optional: without the tag it is an empty string, not an error.
        download.filename = filename != nullptr ? filename->getAllSubText().trim() : juce::String();
        downloads.push_back (std::move (download));
    }
    return downloads;
}

//==============================================================================
void ProductUpdateChecker::check (const URIInfo& uri)
{
    // The lambda holds its own copy of the address, so the load does not depend on the caller's
    // object staying alive.
    future_ = vx::future<std::optional<std::vector<ProductUpdate>>> ([uri] { return tryLoadProductUpdates (uri); });
}

const std::vector<ProductUpdate>& ProductUpdateChecker::getLastProductUpdates() const
{
    // A failed load yields no value and leaves the earlier list in place; a successful one
    // replaces it, even with an empty list. The returned reference is to the member, so its
    // content can change with a later call.
    if (future_.isPending())
        if (auto updates = future_.get())
            lastProductUpdates_ = std::move (*updates);
    return lastProductUpdates_;
}

// A failed load and a list without updates look the same to the caller here.
std::vector<ProductUpdate> ProductUpdateChecker::loadProductUpdates (const URIInfo& uri)
{
    return tryLoadProductUpdates (uri).value_or (std::vector<ProductUpdate>());
}

std::optional<std::vector<ProductUpdate>> ProductUpdateChecker::tryLoadProductUpdates (const URIInfo& uri)
{
    URILoader loader (uri);
    // A cached copy could hide an update published since it was stored.
    loader.setUseCache (false);
    loader.setLogErrors (true);
    if (! loader.open())
        return std::nullopt;

    const auto& data = loader.loadAll();
    const auto text = juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize()));

    std::vector<ProductUpdate> updates;
    juce::String error;
    if (! parseProductUpdates (text, updates, error))
    {
        // The address and the error text, which may quote a download address, lose their queries
        // first and then go in as the secret part of the record.
        Logger::instance().cipherLog (Logger::Error, "loadProductUpdates@30: Fail to parse file from:",
                                      LogRedaction::withoutQueries (uri.getURI() + ": " + error + ")"));
        return std::nullopt;
    }
    return updates;
}

bool ProductUpdateChecker::parseProductUpdates (const juce::String& text, std::vector<ProductUpdate>& updates, juce::String& error)
{
    // Both outputs are reset first, so nothing from an earlier call is left in them.
    updates.clear();
    error = {};

    XmlParser parser;
    const auto root = parser.createDocument (text);
    if (root == nullptr)
    {
        error = parser.getLastError(); // empty for empty content
        return false;
    }
    // The root name has to match in case too, unlike the names of the sections and their elements.
    if (root->getTagName() != "velarune-updates")
    {
        error = "Invalid XML format";
        return false;
    }

    ProductUpdateXMLReader reader;
    bool ok = true;
    // Either section may be missing; with neither, the result is true and an empty list. A
    // software update needs at least one download, a firmware update may have none.
    if (const auto* software = firstChildIgnoringCase (*root, "software-updates"))
        ok = readSection (*software, ProductUpdate::softwareKind, false, reader, updates);
    if (ok)
        if (const auto* firmware = firstChildIgnoringCase (*root, "firmware-updates"))
            ok = readSection (*firmware, ProductUpdate::firmwareKind, true, reader, updates);

    if (! ok)
    {
        // Updates read before the failure are dropped as well, so the caller gets the full list or
        // none.
        error = reader.getLastError();
        updates.clear();
    }
    return ok;
}
} // namespace common
