/*
 * Holds lists of instruments, cabinet sizes and microphones in memory and turns the last two from
 * XML and back. Each library owns its entries through unique_ptr and hands out raw pointers to
 * them; the size and microphone libraries also keep maps of such pointers for lookup. A reader
 * empties its target, parses, then adds entry by entry, so pointers taken from those two libraries
 * end with the next read, clear or destruction. The writers go through the libraries' getters and
 * produce a tree that the matching reader accepts.
 */
#include <VxEcosystem/ReferenceLibraries.h>

#include "XmlChildren.h"

#include <VxEcosystem/CatalogueFiles.h>

#include <VxCommon/Converter.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>

#include <cstdlib>

namespace ecosystem
{
DefaultInstrumentLibrary::DefaultInstrumentLibrary()
{
    instruments_.push_back (std::make_unique<Instrument> (EntryId (0), "Guitar"));
    instruments_.push_back (std::make_unique<Instrument> (EntryId (1), "Bass"));
    // The first object built becomes the shared instance, even one made outside getInstance().
    // getInstance() relies on this, as it does not keep the pointer that new returns.
    if (instance_ == nullptr)
        instance_ = this;
}

DefaultInstrumentLibrary::~DefaultInstrumentLibrary()
{
    // Only the shared instance resets the pointer; a second library that goes away leaves it
    // alone. After a reset the next getInstance() builds a new one.
    if (instance_ == this)
        instance_ = nullptr;
}

DefaultInstrumentLibrary& DefaultInstrumentLibrary::getInstance()
{
    if (instance_ == nullptr)
        new DefaultInstrumentLibrary(); // kept in instance_ until the process ends
    return *instance_;
}

std::vector<const Instrument*> DefaultInstrumentLibrary::getInstruments() const
{
    std::vector<const Instrument*> result;
    for (const auto& instrument : instruments_)
        result.push_back (instrument.get());
    return result;
}

// The result is never null: an unknown id, such as 2 with the two built-in entries, yields the
// placeholder owned by the library. The size and microphone lookups return null instead.
const Instrument* DefaultInstrumentLibrary::getInstrumentById (EntryId id) const
{
    for (const auto& instrument : instruments_)
        if (instrument->id.get() == id)
            return instrument.get();
    return &placeholder_;
}

const Instrument* DefaultInstrumentLibrary::getInstrumentByName (const juce::String& name) const
{
    for (const auto& instrument : instruments_)
        if (instrument->name.get() == name)
            return instrument.get();
    return &placeholder_;
}

//==============================================================================
std::vector<const CabinetSize*> DefaultCabinetSizeLibrary::getCabinetSizes() const
{
    std::vector<const CabinetSize*> result;
    for (const auto& size : sizes_)
        result.push_back (size.get());
    return result;
}

const CabinetSize* DefaultCabinetSizeLibrary::getCabinetSizeWithId (EntryId id) const
{
    const auto found = byId_.find (id);
    return found != byId_.end() ? found->second : nullptr;
}

void DefaultCabinetSizeLibrary::addCabinetSize (EntryId id, const juce::String& name)
{
    sizes_.push_back (std::make_unique<CabinetSize> (id, name));
    // The map points at the heap object, not into the vector, so growth of sizes_ does not disturb
    // it. emplace leaves an id already present untouched, though the new size still joins the
    // list.
    byId_.emplace (id, sizes_.back().get());
}

void DefaultCabinetSizeLibrary::clear()
{
    // The map goes first, as it holds bare pointers to what sizes_ owns.
    byId_.clear();
    sizes_.clear();
}

//==============================================================================
DefaultMicrophoneLibrary::~DefaultMicrophoneLibrary()
{
    clear();
}

std::vector<const Microphone*> DefaultMicrophoneLibrary::getMicrophones() const
{
    std::vector<const Microphone*> result;
    for (const auto& microphone : microphones_)
        result.push_back (microphone.get());
    return result;
}

const Microphone* DefaultMicrophoneLibrary::getMicrophoneWithId (EntryId id) const
{
    const auto found = byId_.find (id);
    return found != byId_.end() ? found->second : nullptr;
}

const Microphone* DefaultMicrophoneLibrary::getMicrophoneWithAlias (const juce::String& alias) const
{
    const auto found = byAlias_.find (alias);
    return found != byAlias_.end() ? found->second : nullptr;
}

// Keeps one slot per alias in the order given; an unknown alias puts a null in its slot, so
// callers must check the elements.
std::vector<const Microphone*> DefaultMicrophoneLibrary::getMicrophonesWithAliases (const juce::StringArray& aliases) const
{
    std::vector<const Microphone*> result;
    for (const auto& alias : aliases)
        result.push_back (getMicrophoneWithAlias (alias));
    return result;
}

// Tests alias, name and extra aliases against a wildcard pattern, ignoring case: "dyn*" finds a
// microphone named "Dynamic One". It walks aliasLists_, which covers microphones without extra
// aliases too because addMicrophone() stores even an empty list. The set keeps no order.
std::unordered_set<const Microphone*> DefaultMicrophoneLibrary::getMicrophonesWithMatchingAliases (const juce::String& pattern) const
{
    std::unordered_set<const Microphone*> result;
    for (const auto& [microphone, aliases] : aliasLists_)
    {
        bool matches = microphone->alias.get().matchesWildcard (pattern, true)
                       || microphone->name.get().matchesWildcard (pattern, true);
        for (const auto& alias : aliases)
            matches = matches || alias.matchesWildcard (pattern, true);
        if (matches)
            result.insert (microphone);
    }
    return result;
}

// The main alias and the extra ones share byAlias_. An id or alias that is taken keeps its entry,
// since emplace does not overwrite, but the new microphone is still owned, listed and found by
// pattern.
void DefaultMicrophoneLibrary::addMicrophone (EntryId id, const juce::String& name, const juce::String& alias,
                                              Microphone::Type type, const juce::StringArray& aliases)
{
    microphones_.push_back (std::make_unique<Microphone> (id, name, alias, type));
    auto* microphone = microphones_.back().get();
    byId_.emplace (id, microphone);
    byAlias_.emplace (alias, microphone);
    for (const auto& other : aliases)
        byAlias_.emplace (other, microphone);
    aliasLists_[microphone] = aliases;
}

juce::StringArray DefaultMicrophoneLibrary::getAliases (const Microphone* microphone) const
{
    const auto found = aliasLists_.find (microphone);
    return found != aliasLists_.end() ? found->second : juce::StringArray();
}

void DefaultMicrophoneLibrary::clear()
{
    aliasLists_.clear();
    byAlias_.clear();
    byId_.clear();
    microphones_.clear();
}

//==============================================================================
namespace
{
// Returns -1 for a missing attribute and for text the converter rejects, so such entries all carry
// id -1; the updaters then take at most the first of them into their library.
int intAttribute (const juce::XmlElement& element, const juce::String& name)
{
    if (! element.hasAttribute (name))
        return -1;
    bool ok = false;
    const auto value = vx::Converter::stringToInt (element.getStringAttribute (name), ok);
    return ok ? value : -1;
}
} // namespace

// Empties the library before parsing, so after a failure it holds nothing. A well-formed document
// with another root tag counts as a failure too.
bool CabinetSizeLibraryXmlReader::read (DefaultCabinetSizeLibrary& library, const juce::MemoryBlock& data)
{
    library.clear();

    juce::String parseError;
    const auto document = common::GuardedXml::parse (catalogue_files::textFromBytes (data),
                                                     common::GuardedXml::Options ("cabinet size library").withoutLog(), &parseError);
    if (document == nullptr || document->getTagName() != "cabinet-sizes")
    {
        common::Logger::instance().log (common::Logger::Error,
                                        "read@" + juce::String (__LINE__) + ": Failed to parse cabinet size library: "
                                            + catalogue_files::cutForLog (parseError));
        return false;
    }

    for (auto* child : document->getChildWithTagNameIterator ("cabinet-size"))
        library.addCabinetSize (EntryId (intAttribute (*child, "id")), child->getStringAttribute ("name"));
    return true;
}

std::unique_ptr<juce::XmlElement> CabinetSizeLibraryXmlReader::write (const CabinetSizeLibrary& library)
{
    auto root = std::make_unique<juce::XmlElement> ("cabinet-sizes");
    for (const auto* size : library.getCabinetSizes())
    {
        auto* child = root->createNewChildElement ("cabinet-size");
        child->setAttribute ("id", size->id.get().getValue());
        child->setAttribute ("name", size->name.get());
    }
    return root;
}

// Empties the library first, as the cabinet size reader does, but accepts any root tag; a root
// without mic elements gives an empty library and true.
bool MicrophoneLibraryXmlReader::read (DefaultMicrophoneLibrary& library, const juce::String& text)
{
    library.clear();

    juce::String parseError;
    const auto document = common::GuardedXml::parse (text, common::GuardedXml::Options ("microphone library").withoutLog(), &parseError);
    if (document == nullptr)
    {
        common::Logger::instance().log (common::Logger::Error,
                                        "read@" + juce::String (__LINE__) + ": Failed to parse microphone library: "
                                            + catalogue_files::cutForLog (parseError));
        return false;
    }

    for (auto* mic : document->getChildIterator())
    {
        if (mic->isTextElement() || ! mic->getTagName().equalsIgnoreCase ("mic"))
            continue;

        const int id = intAttribute (*mic, "Id");
        // atoi gives 0 for a missing or non-numeric Type, which becomes the type numbered 0, not
        // Other; 7 becomes Other.
        const int type = std::atoi (mic->getStringAttribute ("Type").toRawUTF8());
        juce::StringArray aliases;
        if (auto* list = firstChildIgnoringCase (*mic, "aliases"))
            for (auto* alias : list->getChildIterator())
                if (! alias->isTextElement() && alias->getTagName().equalsIgnoreCase ("alias"))
                    aliases.add (alias->getAllSubText());

        library.addMicrophone (EntryId (id), mic->getStringAttribute ("Name"), mic->getStringAttribute ("Alias"),
                               microphoneTypeFromNumber (type), aliases);
    }
    return true;
}

std::unique_ptr<juce::XmlElement> MicrophoneLibraryXmlReader::write (const DefaultMicrophoneLibrary& library)
{
    auto root = std::make_unique<juce::XmlElement> ("micList");
    for (const auto* microphone : library.getMicrophones())
    {
        auto* mic = root->createNewChildElement ("mic");
        mic->setAttribute ("Id", microphone->id.get().getValue());
        mic->setAttribute ("Name", microphone->name.get());
        mic->setAttribute ("Alias", microphone->alias.get());
        mic->setAttribute ("Type", (int) microphone->type.get());
        const auto aliases = library.getAliases (microphone);
        // Left out when empty; the reader takes a missing list as no extra aliases.
        if (! aliases.isEmpty())
        {
            auto* list = mic->createNewChildElement ("aliases");
            for (const auto& alias : aliases)
                list->createNewChildElement ("alias")->addTextElement (alias);
        }
    }
    return root;
}
} // namespace ecosystem
