#pragma once

#include <VxEcosystem/ReferenceEntries.h>

#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace ecosystem
{
/** The instruments cabinets are made for. Look-ups never give null: an unknown id or name
    gives the placeholder, whose id is not defined and whose name is empty. */
class InstrumentLibrary
{
public:
    virtual ~InstrumentLibrary() = default;
    virtual std::vector<const Instrument*> getInstruments() const = 0;
    virtual const Instrument* getInstrumentById (EntryId id) const = 0;
    virtual const Instrument* getInstrumentByName (const juce::String& name) const = 0;
};

class DefaultInstrumentLibrary : public InstrumentLibrary
{
public:
    /** Guitar (0) and Bass (1). */
    DefaultInstrumentLibrary();
    ~DefaultInstrumentLibrary() override;

    std::vector<const Instrument*> getInstruments() const override;
    const Instrument* getInstrumentById (EntryId id) const override;
    const Instrument* getInstrumentByName (const juce::String& name) const override;

    /** The process's library, created on first call when nobody made one. */
    static DefaultInstrumentLibrary& getInstance();
    static inline DefaultInstrumentLibrary* instance_ = nullptr;

private:
    std::vector<std::unique_ptr<Instrument>> instruments_;
    Instrument placeholder_;
};

//==============================================================================
class CabinetSizeLibrary
{
public:
    virtual ~CabinetSizeLibrary() = default;
    /** In the order they were added. */
    virtual std::vector<const CabinetSize*> getCabinetSizes() const = 0;
    virtual const CabinetSize* getCabinetSizeWithId (EntryId id) const = 0;
};

class DefaultCabinetSizeLibrary : public CabinetSizeLibrary
{
public:
    std::vector<const CabinetSize*> getCabinetSizes() const override;
    const CabinetSize* getCabinetSizeWithId (EntryId id) const override;

    /** Appends a size; the id index keeps the first size of an id. */
    void addCabinetSize (EntryId id, const juce::String& name);

    /** Deletes every size. */
    void clear();

private:
    std::vector<std::unique_ptr<CabinetSize>> sizes_;
    std::map<EntryId, CabinetSize*> byId_;
};

//==============================================================================
class MicrophoneLibrary
{
public:
    virtual ~MicrophoneLibrary() = default;
    virtual std::vector<const Microphone*> getMicrophones() const = 0;
    virtual const Microphone* getMicrophoneWithId (EntryId id) const = 0;
    /** Exact, case-sensitive alias. */
    virtual const Microphone* getMicrophoneWithAlias (const juce::String& alias) const = 0;
    /** One entry per alias, null for an unknown one. */
    virtual std::vector<const Microphone*> getMicrophonesWithAliases (const juce::StringArray& aliases) const = 0;
    /** Microphones with an alias, their own alias or their name matching the wildcard
        pattern ("*", "?"), ignoring letter case. */
    virtual std::unordered_set<const Microphone*> getMicrophonesWithMatchingAliases (const juce::String& pattern) const = 0;
};

class DefaultMicrophoneLibrary : public MicrophoneLibrary
{
public:
    ~DefaultMicrophoneLibrary() override;

    std::vector<const Microphone*> getMicrophones() const override;
    const Microphone* getMicrophoneWithId (EntryId id) const override;
    const Microphone* getMicrophoneWithAlias (const juce::String& alias) const override;
    std::vector<const Microphone*> getMicrophonesWithAliases (const juce::StringArray& aliases) const override;
    std::unordered_set<const Microphone*> getMicrophonesWithMatchingAliases (const juce::String& pattern) const override;

    /** Appends a microphone, indexed by id when the id is new and by its alias and each
        listed alias where the alias is new. */
    void addMicrophone (EntryId id, const juce::String& name, const juce::String& alias,
                        Microphone::Type type, const juce::StringArray& aliases);

    /** The aliases given when the microphone was added. */
    juce::StringArray getAliases (const Microphone* microphone) const;

    void clear();

private:
    std::vector<std::unique_ptr<Microphone>> microphones_;
    std::map<EntryId, Microphone*> byId_;
    std::map<juce::String, Microphone*> byAlias_;
    std::map<const Microphone*, juce::StringArray> aliasLists_;
};

//==============================================================================
/** Readers of the list formats: "cabinet-sizes" with "cabinet-size" children, and the
    microphone list with "mic" children. Both replace the library's content. */
class CabinetSizeLibraryXmlReader
{
public:
    static bool read (DefaultCabinetSizeLibrary& library, const juce::MemoryBlock& data);
    static std::unique_ptr<juce::XmlElement> write (const CabinetSizeLibrary& library);
};

class MicrophoneLibraryXmlReader
{
public:
    static bool read (DefaultMicrophoneLibrary& library, const juce::String& text);
    static std::unique_ptr<juce::XmlElement> write (const DefaultMicrophoneLibrary& library);
};
} // namespace ecosystem
