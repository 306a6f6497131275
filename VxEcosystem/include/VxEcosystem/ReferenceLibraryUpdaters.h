#pragma once

#include <VxEcosystem/ReferenceLibraries.h>

#include <VxCommon/Scramblers.h>

#include <functional>
#include <optional>

namespace ecosystem
{
class VelaruneWebService;

/** Keeps a reference library in step with its local copy (scrambled, in the "Cabinets"
    folder) and with the list the web service offers. Entries are only ever added: an id the
    library holds is never changed by a later list.

    Unless others are set, the remote address comes from the web service of the
    "ecosystem::VelaruneWebServiceProvider" service, and the list is loaded through the
    common URI loader as an address from outside (https, or http to this computer). */
class ReferenceLibraryUpdater
{
public:
    /** Loads a remote address synchronously; opened tells whether it could be opened. */
    using RemoteLoader = std::function<juce::MemoryBlock (const juce::String& uri, bool& opened)>;
    /** The remote address, or nothing when no web service is available. */
    using RemoteAddressSource = std::function<std::optional<juce::String>()>;

    /** The loader used when none is set. */
    static juce::MemoryBlock loadExternalAddress (const juce::String& uri, bool& opened);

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
    /** The address of this library's list at the web service. */
    virtual juce::String getListAddress (VelaruneWebService& service) = 0;

    /** Merges the downloaded form of the list. */
    virtual bool updateWithDownloadedData (const juce::MemoryBlock& data) = 0;
    /** Writes the library as its local copy unless the copy already holds it. */
    virtual bool save() = 0;

    /** Scrambles xml's default text and writes it over the local copy unless the copy
        already holds these bytes; true when the copy is up to date. */
    bool writeLocalCopy (const juce::XmlElement& xml, const juce::String& updatedMessage);

    /** The list's address from the registered web-service provider; nothing, with a warning,
        when none is registered. */
    std::optional<juce::String> addressFromWebService();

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
    juce::String getListAddress (VelaruneWebService& service) override;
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
    juce::String getListAddress (VelaruneWebService& service) override;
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
