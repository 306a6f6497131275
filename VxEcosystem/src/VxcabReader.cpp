/*
 * Turns zlib-compressed cabinet XML into a filled Cabinet and a set of named binary blocks. The
 * full path is setCompressedData(), createXmlDocument(), then readCabinet(), each working on what
 * the one before left in data_ and document_; a failed parse leaves document_ null, which
 * readCabinet() reports as an error. extractZel() runs a shorter path of its own over the same
 * members and needs no target cabinet. Both paths collect the binary blocks in embedded_, where
 * getEmbeddedData() finds them.
 */
#include <VxEcosystem/VxcabReader.h>

#include "LogLine.h"
#include "XmlChildren.h"

#include <VxEcosystem/CatalogueFiles.h>
#include <VxEcosystem/ReferenceLibraries.h>

#include <VxCommon/Converter.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

namespace ecosystem
{
namespace
{
// Returns true only if the attribute exists and parses. Otherwise value keeps what the caller put
// in it, which lets callers preset a default.
bool intAttribute (const juce::XmlElement& element, const char* name, int& value)
{
    if (! element.hasAttribute (name))
        return false;
    bool ok = false;
    const auto parsed = vx::Converter::stringToInt (element.getStringAttribute (name), ok);
    if (ok)
        value = parsed;
    return ok;
}

int intAttributeOr (const juce::XmlElement& element, const char* name, int fallback)
{
    int value = fallback;
    return intAttribute (element, name, value) ? value : fallback;
}

float floatAttributeOr (const juce::XmlElement& element, const char* name, float fallback)
{
    if (! element.hasAttribute (name))
        return fallback;
    bool ok = false;
    const auto value = vx::Converter::stringToFloat (element.getStringAttribute (name), ok);
    return ok ? value : fallback;
}

// A missing attribute is read as empty text, for which JUCE gives a default Time rather than an
// error.
juce::Time dateAttribute (const juce::XmlElement& element, const char* name)
{
    return juce::Time::fromISO8601 (element.getStringAttribute (name));
}
} // namespace

const juce::String VxcabReader::makerShortName = "Velarune";
const juce::String VxcabReader::makerCompanyName = "VELARUNE Audio";

VxcabReader::VxcabReader() = default;

const juce::StringArray& VxcabReader::getEmbeddedNames()
{
    static const juce::StringArray names { "Image", "Image_b", "Image_t", "Image_c", "Zel" };
    return names;
}

// Blocks of an earlier file are dropped first, so a failed inflate leaves none of them behind.
bool VxcabReader::setCompressedData (const juce::MemoryBlock& compressed)
{
    embedded_.clear();
    return catalogue_files::inflateZlib (compressed, data_);
}

// Null when the block was absent or had no data. The pointer leads into embedded_, so it must not
// be kept across the next setCompressedData() or extractZel(), which clear it.
const juce::MemoryBlock* VxcabReader::getEmbeddedData (const juce::String& name) const
{
    const auto found = embedded_.find (name);
    return found != embedded_.end() ? &found->second : nullptr;
}

void VxcabReader::createXmlDocument()
{
    const auto text = catalogue_files::textFromBytes (data_);
    document_ = common::GuardedXml::parse (text, { "cabinet data" });
    if (document_ == nullptr)
    {
        logError ("createXmlDocument", __LINE__, "Fail to parse cabinet data:" + catalogue_files::cutForLog (text));
        return;
    }
    if (document_->getTagName() != "DravonCab")
    {
        logError ("createXmlDocument", __LINE__,
                  "Fail to parse cabinet data, invalid tag name:" + catalogue_files::cutForLog (document_->getTagName()));
        // A document of another kind is dropped, so after this method a non-null document_ has the
        // expected root tag.
        document_.reset();
    }
}

// Trims the text, puts the maker's short name into the company's capitals, and expands it if
// nothing else remains: " Velarune " becomes "VELARUNE Audio", while "Velarune Custom" becomes
// "VELARUNE Custom".
juce::String VxcabReader::normaliseStudio (const juce::String& studio)
{
    auto text = studio.trim();
    const auto companyCase = makerCompanyName.substring (0, makerShortName.length());
    text = text.replace (makerShortName, companyCase);
    if (text == companyCase)
        return makerCompanyName;
    return text;
}

// The document, version and target checks all come before the first write, so a false return
// leaves the target cabinet as it was.
bool VxcabReader::readCabinet()
{
    if (document_ == nullptr)
    {
        logError ("readCabinet", __LINE__, "Invalid vxcab format");
        return false;
    }
    // A missing or unreadable Version enters the comparison as -1.
    const auto version = intAttributeOr (*document_, "Version", -1);
    if (version < minimumVersion)
    {
        logError ("readCabinet", __LINE__, "Unsupported vxcab version:" + juce::String (version));
        return false;
    }
    if (target_ == nullptr)
        return false;

    auto& root = *document_;
    auto& cabinet = *target_;
    cabinet.heightInCm.set (intAttributeOr (root, "HauteurCm", -1));
    cabinet.heightInPx.set (intAttributeOr (root, "Hauteur", -1));
    cabinet.yOffset.set (intAttributeOr (root, "OffsetY", -1));
    cabinet.micPosition.set ({ floatAttributeOr (root, "CrdMicX", -1.0f), floatAttributeOr (root, "CrdMicY", -1.0f) });
    cabinet.micBackPosition.set ({ floatAttributeOr (root, "CrdMicX_b", -1.0f), floatAttributeOr (root, "CrdMicY_b", -1.0f) });

    // 1 is open; 0, -1 and a missing attribute are closed. Text that isn't a number falls back to
    // -1 and so is closed too, while another number such as 2 gives Unknown.
    const auto open = intAttributeOr (root, "Open", -1);
    cabinet.backType.set (open == 1 ? Cabinet::BackType::Open
                          : (open == 0 || open == -1 || ! root.hasAttribute ("Open")) ? Cabinet::BackType::Closed
                                                                                          : Cabinet::BackType::Unknown);
    cabinet.studio.set (normaliseStudio (root.getStringAttribute ("Studio")));

    // An absent or unreadable onSale means on sale; a readable one must be 1.
    int onSale = 1;
    cabinet.onSale.set (! intAttribute (root, "onSale", onSale) || onSale == 1);
    cabinet.date.set (dateAttribute (root, "Date"));
    // Without InfDate the cabinet keeps the lastUpdate it already had.
    if (root.hasAttribute ("InfDate"))
        cabinet.lastUpdate.set (dateAttribute (root, "InfDate"));

    int instrumentId = -1;
    if (intAttribute (root, "Instrument", instrumentId) && instrumentId != -1)
    {
        // This lookup has a default library to fall back on. The microphone and size lookups below
        // have none and give null when no library is registered.
        auto* instruments = common::ServiceLocator::instance().getServiceInstance<InstrumentLibrary> ("ecosystem::InstrumentLibrary");
        if (instruments == nullptr)
            instruments = &DefaultInstrumentLibrary::getInstance();
        cabinet.instrument.set (instruments->getInstrumentById (EntryId (instrumentId)));
    }

    MicrophoneListProperty::List microphones;
    auto* microphoneLibrary = common::ServiceLocator::instance().getServiceInstance<MicrophoneLibrary> ("ecosystem::MicrophoneLibrary");
    // Each mic element adds an entry even with no library registered, so three of them then give a
    // list of three nulls.
    if (auto* mics = firstChildIgnoringCase (root, "mics"))
        for (auto* mic : mics->getChildIterator())
            if (! mic->isTextElement() && mic->getTagName().equalsIgnoreCase ("mic"))
                microphones.push_back (microphoneLibrary != nullptr
                                           ? microphoneLibrary->getMicrophoneWithAlias (mic->getStringAttribute ("name"))
                                           : nullptr);
    cabinet.microphones.set (microphones);

    auto* sizes = common::ServiceLocator::instance().getServiceInstance<CabinetSizeLibrary> ("ecosystem::CabinetSizeLibrary");
    cabinet.size.set (sizes != nullptr ? sizes->getCabinetSizeWithId (EntryId (intAttributeOr (root, "Size", -1))) : nullptr);

    // Must run before the loop below, which deletes the same elements from document_ together with
    // their hex text.
    readBinaryData (root);
    for (const auto& name : getEmbeddedNames())
        if (auto* child = firstChildIgnoringCase (root, name))
            root.removeChildElement (const_cast<juce::XmlElement*> (child), true);

    const auto* description = firstChildIgnoringCase (root, "CabDsc");
    cabinet.description.set (description != nullptr ? description->getAllSubText() : juce::String());
    return true;
}

// Blocks are stored under the spelling used in getEmbeddedNames(), whatever the case of the tag.
// An element that is missing or has an empty Data attribute leaves an existing entry untouched.
void VxcabReader::readBinaryData (const juce::XmlElement& element)
{
    for (const auto& name : getEmbeddedNames())
    {
        const auto* child = firstChildIgnoringCase (element, name);
        if (child == nullptr)
            continue;
        const auto hex = child->getStringAttribute ("Data");
        if (hex.isEmpty())
            continue;
        juce::MemoryBlock bytes;
        bytes.loadFromHexString (hex);
        embedded_[name] = std::move (bytes);
    }
}

// Returns a copy of the Zel block, or an empty block on failure. The Version attribute isn't
// checked on this path, and document_ keeps its binary elements afterwards.
juce::MemoryBlock VxcabReader::extractZel (const juce::MemoryBlock& compressed)
{
    embedded_.clear();
    data_.reset();
    if (! catalogue_files::inflateZlib (compressed, data_))
    {
        logError ("extractZel", __LINE__, "Failed to unzip Zel data");
        return {};
    }
    createXmlDocument();
    if (document_ == nullptr)
        return {};
    readBinaryData (*document_);
    if (const auto* zel = getEmbeddedData ("Zel"))
        return *zel;
    logError ("extractZel", __LINE__, "File doesn't contain Zel data");
    return {};
}
} // namespace ecosystem
