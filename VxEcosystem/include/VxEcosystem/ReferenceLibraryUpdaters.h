#pragma once

#include <VxEcosystem/ReferenceLibraries.h>

#include <VxCommon/Scramblers.h>

#include <functional>
#include <optional>

namespace ecosystem
{
/** Keeps a reference library in step with its local copy (scrambled, in the "Cabinets"
    folder) and with the list the web service offers. Entries are only ever added: an id the
    library holds is never changed by a later list. */
class ReferenceLibraryUpdater
{
public:
    /** Loads a remote address synchronously; opened tells whether it could be opened. */
    using RemoteLoader = std::function<juce::MemoryBlock (const juce::String& uri, bool& opened)>;
    /** The remote address, or nothing when no web service is available. */
    using RemoteAddressSource = std::function<std::optional<juce::String>()>;

    virtual ~ReferenceLibraryUpdater() = default;

    void setLocalFile (const juce::File& file) { localFile_ = file; }
    const juce::File& getLocalFile() const noexcept { return localFile_; }
    void setRemoteAddressSource (RemoteAddressSource source) { remoteAddressSource_ = std::move (source); }
    void setRemoteLoader (RemoteLoader loader) { remoteLoader_ = std::move (loader); }
    const juce::String& getRemoteAddress() const noexcept { return remoteAddress_; }
    bool hasRemoteAddress() const noexcept { return remoteAddressSet_; }

    /** Merges the local copy and then the remote list into the library and saves the result
        as the local copy when it changed. */
    void start();
    bool tryReadLocalFile();
    void loadRemoteFile();

    /** Merges a list in the plain list format. */
    virtual bool updateWithData (const juce::MemoryBlock& data) = 0;

protected:
    /** Merges the downloaded form of the list. */
    virtual bool updateWithDownloadedData (const juce::MemoryBlock& data) = 0;
    /** Writes the library as its local copy unless the copy already holds it. */
    virtual bool save() = 0;

    /** Scrambles xml's default text and writes it over the local copy unless the copy
        already holds these bytes; true when the copy is up to date. */
    bool writeLocalCopy (const juce::XmlElement& xml, const juce::String& updatedMessage);

    juce::File localFile_;
    juce::String remoteAddress_;
    bool remoteAddressSet_ = false;
    RemoteAddressSource remoteAddressSource_;
    RemoteLoader remoteLoader_;
};

class DefaultCabinetSizeLibraryUpdater : public ReferenceLibraryUpdater
{
public:
    explicit DefaultCabinetSizeLibraryUpdater (DefaultCabinetSizeLibrary& library) : library_ (library) {}

    bool updateWithData (const juce::MemoryBlock& data) override;
    bool saveLibary();

protected:
    bool updateWithDownloadedData (const juce::MemoryBlock& data) override { return updateWithData (data); }
    bool save() override { return saveLibary(); }

private:
    DefaultCabinetSizeLibrary& library_;
};

class DefaultMicrophoneLibraryUpdater : public ReferenceLibraryUpdater
{
public:
    explicit DefaultMicrophoneLibraryUpdater (DefaultMicrophoneLibrary& library) : library_ (library) {}

    bool updateWithData (const juce::MemoryBlock& data) override;
    /** Downloaded lists come scrambled (plain shift). */
    bool updateWithRemoteData (const juce::MemoryBlock& data);
    bool saveLibrary();

protected:
    bool updateWithDownloadedData (const juce::MemoryBlock& data) override { return updateWithRemoteData (data); }
    bool save() override { return saveLibrary(); }

private:
    DefaultMicrophoneLibrary& library_;
};

/** The start-up filling of both reference libraries: the built-in list, then the local copy,
    then the web service's list; microphones first. */
struct ReferenceLibrariesStartup
{
    /** The application's resource of that path, empty when missing. */
    std::function<juce::MemoryBlock (const juce::String& path)> loadResource;
    /** Where older versions kept the local copies. */
    juce::File applicationDataFolder;
    /** The "Cabinets" folder of the maker's data folder. */
    juce::File cabinetsFolder;

    /** Returns whether the built-in list could be read. */
    bool initializeMicrophonesLibrary (DefaultMicrophoneLibrary& library, DefaultMicrophoneLibraryUpdater& updater) const;
    bool initializeCabinetSizesLibrary (DefaultCabinetSizeLibrary& library, DefaultCabinetSizeLibraryUpdater& updater) const;

private:
    void migrate (const juce::String& fileName, const juce::String& migratedMessage, const juce::String& failedMessage) const;
};
} // namespace ecosystem
