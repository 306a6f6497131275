/*
 * Fills the microphone and cabinet size libraries at startup and keeps a scrambled copy of each on
 * disk. Startup reads the built-in XML into the library, moves an older data file into place, then
 * starts the updater, which merges the local file and after that the downloaded list. Merging only
 * adds ids the library lacks, so built-in entries win over the local file, and those over the
 * download. The base class does the loading and writing, while the derived classes supply the
 * format, the address and the library.
 */
#include <VxEcosystem/ReferenceLibraryUpdaters.h>

#include "LogLine.h"

#include <VxEcosystem/CatalogueFiles.h>
#include <VxEcosystem/VelaruneWebService.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/URILoader.h>

namespace ecosystem
{
namespace cf = catalogue_files;

// Settles the address, merges the local copy, then downloads. A local copy that cannot be read,
// used or first written ends the start before the download, while a missing address only skips the
// download.
void ReferenceLibraryUpdater::start()
{
    remoteAddress_ = {};
    remoteAddressSet_ = false;
    if (const auto address = remoteAddressSource_ ? remoteAddressSource_() : addressFromWebService())
    {
        remoteAddress_ = *address;
        remoteAddressSet_ = address->isNotEmpty();
    }

    if (! tryReadLocalFile())
        return;
    loadRemoteFile();
}

// No value means there was no service to ask; an empty string means the service had no valid
// address. start() downloads in neither case.
std::optional<juce::String> ReferenceLibraryUpdater::addressFromWebService()
{
    auto* provider = common::ServiceLocator::instance().getServiceInstance<VelaruneWebServiceProvider> (
        VelaruneWebServiceProvider::serviceKey);
    const auto service = provider != nullptr ? provider->getWebService() : nullptr;
    if (service == nullptr)
    {
        logLine (common::Logger::Warning, "start", __LINE__, "WebServiceProvider not initialized");
        return std::nullopt;
    }
    return getListAddress (*service);
}

// opened tells a failed connection from an empty reply, since both give an empty block:
// loadRemoteFile() passes over the first in silence and logs the second.
juce::MemoryBlock ReferenceLibraryUpdater::loadExternalAddress (const juce::String& uri, bool& opened)
{
    // The address comes from the service list, a server's reply.
    common::URILoader loader (common::URIInfo::external (uri));
    opened = loader.open();
    return opened ? loader.loadAll() : juce::MemoryBlock();
}

// With no plain file there yet, writes one from the library as it stands and returns whether that
// worked; otherwise merges the file's entries.
bool ReferenceLibraryUpdater::tryReadLocalFile()
{
    // A named pipe there is never opened, as a folder there is not: the start would wait on it.
    if (! common::isPlainFile (localFile_))
        return save();

    juce::MemoryBlock scrambled;
    if (! localFile_.loadFileAsData (scrambled))
    {
        logLine (common::Logger::Error, "tryReadLocalFile", __LINE__, "Fail to read local file" + localFile_.getFullPathName());
        return false;
    }
    // The mode must match the one writeLocalCopy() scrambles with, or the text will not parse.
    const auto plain = common::BitShiftingCiphering (common::BitShiftingCiphering::shiftWithLeadByte).decipher (scrambled);
    if (! updateWithData (plain))
    {
        logLine (common::Logger::Error, "tryReadLocalFile", __LINE__, "Fail to use local file" + localFile_.getFullPathName());
        return false;
    }
    return true;
}

void ReferenceLibraryUpdater::loadRemoteFile()
{
    if (! remoteAddressSet_)
        return;

    bool opened = false;
    const auto data = remoteLoader_ ? remoteLoader_ (remoteAddress_, opened) : loadExternalAddress (remoteAddress_, opened);
    if (! opened)
        return;
    if (data.isEmpty())
    {
        logLine (common::Logger::Error, "loadRemoteFile", __LINE__, "Fail to read all remote data" + cf::cutForLog (common::LogRedaction::redact (common::LogRedaction::withoutQueries (remoteAddress_))));
        return;
    }
    // Saves only after the data was accepted, so a refused download leaves the local copy as it
    // was.
    if (updateWithDownloadedData (data) && ! save())
        logLine (common::Logger::Error, "start", __LINE__, "Fail to save local file" + localFile_.getFullPathName());
}

// Returns true both for a fresh write and for a file that already holds the same scrambled bytes;
// only the write logs updatedMessage. Comparing first spares a rewrite when nothing is new.
bool ReferenceLibraryUpdater::writeLocalCopy (const juce::XmlElement& xml, const juce::String& updatedMessage)
{
    const auto plain = cf::bytesWithTerminator (cf::toDefaultXmlText (xml));
    const auto scrambled = common::BitShiftingCiphering (common::BitShiftingCiphering::shiftWithLeadByte).cipher (plain);

    juce::MemoryBlock current;
    if (common::isPlainFile (localFile_) && localFile_.loadFileAsData (current) && current == scrambled)
        return true;

    if (! cf::replaceFileContent (localFile_, scrambled))
        return false;
    logLine (common::Logger::Information, "save", __LINE__, updatedMessage);
    return true;
}

//==============================================================================
bool DefaultCabinetSizeLibraryUpdater::updateWithData (const juce::MemoryBlock& data)
{
    // A separate library takes the parse because read() clears its target; reading straight into
    // library_ would lose what it holds. With ids 0 and 1 held and 1 and 2 incoming, only 2 is
    // added, and 1 keeps its old name.
    DefaultCabinetSizeLibrary incoming;
    if (! CabinetSizeLibraryXmlReader::read (incoming, data))
        return false;
    for (const auto* size : incoming.getCabinetSizes())
        if (library_.getCabinetSizeWithId (size->id.get()) == nullptr)
            library_.addCabinetSize (size->id.get(), size->name.get());
    return true;
}

juce::String DefaultCabinetSizeLibraryUpdater::getListAddress (VelaruneWebService& service)
{
    const auto uri = service.getCabinetSizesURI();
    return uri.isValid() ? uri.getURI() : juce::String();
}

bool DefaultCabinetSizeLibraryUpdater::saveLibary()
{
    const auto xml = CabinetSizeLibraryXmlReader::write (library_);
    return writeLocalCopy (*xml, "Local cabinet size library updated (" + juce::String ((int) library_.getCabinetSizes().size())
                                     + " sizes)");
}

bool DefaultMicrophoneLibraryUpdater::updateWithData (const juce::MemoryBlock& data)
{
    DefaultMicrophoneLibrary incoming;
    if (! MicrophoneLibraryXmlReader::read (incoming, cf::textFromBytes (data)))
        return false;
    // The extra aliases are kept by the incoming library, not by the Microphone, so they are
    // fetched from it and passed along.
    for (const auto* microphone : incoming.getMicrophones())
        if (library_.getMicrophoneWithId (microphone->id.get()) == nullptr)
            library_.addMicrophone (microphone->id.get(), microphone->name.get(), microphone->alias.get(),
                                    microphone->type.get(), incoming.getAliases (microphone));
    return true;
}

// Downloaded lists use the plain shift, unlike the local file, so the bytes are unscrambled here
// before the common merge.
bool DefaultMicrophoneLibraryUpdater::updateWithRemoteData (const juce::MemoryBlock& data)
{
    const auto plain = common::BitShiftingCiphering (common::BitShiftingCiphering::plainShift).decipher (data);
    if (updateWithData (plain))
        return true;
    logLine (common::Logger::Error, "updateWithRemoteData", __LINE__, "Fail to update with remote data" + cf::cutForLog (common::LogRedaction::redact (common::LogRedaction::withoutQueries (remoteAddress_))));
    return false;
}

juce::String DefaultMicrophoneLibraryUpdater::getListAddress (VelaruneWebService& service)
{
    const auto uri = service.getMicrophonesURI();
    return uri.isValid() ? uri.getURI() : juce::String();
}

bool DefaultMicrophoneLibraryUpdater::saveLibrary()
{
    const auto xml = MicrophoneLibraryXmlReader::write (library_);
    return writeLocalCopy (*xml, "Local microphones library updated (" + juce::String ((int) library_.getMicrophones().size())
                                     + " microphones)");
}

//==============================================================================
void ReferenceLibrariesStartup::migrate (const juce::String& fileName, const juce::String& migratedMessage,
                                         const juce::String& failedMessage) const
{
    // There is nothing to move when no old folder is set or an earlier run moved the file.
    // moveFileTo replaces a file already in cabinetsFolder.
    const auto old = applicationDataFolder.getChildFile (fileName);
    if (applicationDataFolder == juce::File() || ! old.existsAsFile())
        return;
    if (old.moveFileTo (cabinetsFolder.getChildFile (fileName)))
        logLine (common::Logger::Information, "getFile", __LINE__, migratedMessage);
    else
        logLine (common::Logger::Error, "getFile", __LINE__, failedMessage);
}

// False means the built-in list could not be loaded, and then neither migration nor update runs;
// how the update went does not show in the result. The updater must work on this same library, or
// its saved file would miss the built-in entries.
bool ReferenceLibrariesStartup::initializeMicrophonesLibrary (DefaultMicrophoneLibrary& library,
                                                              DefaultMicrophoneLibraryUpdater& updater) const
{
    const auto builtIn = loadResource ? loadResource ("config/microphones.xml") : juce::MemoryBlock();
    if (builtIn.isEmpty() || ! MicrophoneLibraryXmlReader::read (library, cf::textFromBytes (builtIn)))
    {
        logLine (common::Logger::Error, "initializeMicrophonesLibrary", __LINE__, "Cannot initialize microphones resource");
        return false;
    }
    migrate ("microphones.dat", "Microphones file migrated.", "Failed to migrate microphones file");
    updater.setLocalFile (cabinetsFolder.getChildFile ("microphones.dat"));
    updater.start();
    return true;
}

bool ReferenceLibrariesStartup::initializeCabinetSizesLibrary (DefaultCabinetSizeLibrary& library,
                                                               DefaultCabinetSizeLibraryUpdater& updater) const
{
    const auto builtIn = loadResource ? loadResource ("config/cabinet_sizes.xml") : juce::MemoryBlock();
    if (builtIn.isEmpty() || ! CabinetSizeLibraryXmlReader::read (library, builtIn))
    {
        logLine (common::Logger::Error, "initializeCabinetSizesLibrary", __LINE__, "Cannot initialize cabinet sizes resource");
        return false;
    }
    // Must come before start(): with no file in cabinetsFolder, the updater would write a new one
    // and the old entries would not be merged.
    migrate ("cabinet_sizes.dat", "Cabinet sizes file migrated.", "Failed to migrate cabinet sizes file");
    updater.setLocalFile (cabinetsFolder.getChildFile ("cabinet_sizes.dat"));
    updater.start();
    return true;
}
} // namespace ecosystem
