/*
 * Builds a list of cabinets from the .cabmeta files of a folder, the names a device reports and
 * the store's catalogue, and downloads the files that are missing. initialize loads the folder;
 * addOrUpdateCabinetsFromHardware and synchronizeWithStore then set locations and start downloads,
 * whose answers arrive through observe and downloadFinished, where files are written and the
 * status is settled. byId_ owns the cabinets, while cabinets_, byName_ and the pending-download
 * maps hold plain pointers to them. Pictures the views report as undecodable sit in one shared
 * set, which makes synchronizeWithStore fetch them again.
 */
#include <VxEcosystem/CabinetLibrary.h>

#include "LogLine.h"

#include <VxEcosystem/CatalogueFiles.h>
#include <VxEcosystem/Store.h>
#include <VxEcosystem/UserSession.h>
#include <VxEcosystem/VxcabReader.h>

#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/URIInfo.h>

#include <algorithm>
#include <set>

namespace ecosystem
{
namespace cf = catalogue_files;

namespace
{
juce::String fileUri (const juce::File& file)
{
    return "file://" + file.getFullPathName();
}

struct PictureFile
{
    const char* embeddedName;
    const char* extension;
};

// Image has to stay first: saveCabinetImages uses it in place of any other picture the document
// lacks, and relies on having already returned if Image itself is absent.
constexpr PictureFile pictureFiles[] = {
    { "Image", ".fim" }, { "Image_b", ".bim" }, { "Image_t", ".tim" }, { "Image_c", ".cim" }
};

/** The pictures the views could not show, by address as a view's loader writes it (the library
    and the views may write one file's address differently). */
std::set<juce::String>& picturesNotDecoding()
{
    // One set serves every library in the process and outlives each of them; clear leaves it
    // alone, and forgetPicture is what takes an address out.
    static std::set<juce::String> addresses;
    return addresses;
}

/** Whether a view found a picture of the cabinet in the folder that it could not show. The
    update decodes nothing: it runs each time a unit's window opens, over every cabinet the
    store offers. */
bool aPictureDidNotDecode (const juce::File& folder, const Cabinet& cabinet)
{
    if (picturesNotDecoding().empty())
        return false;
    for (const auto& picture : pictureFiles)
        if (DefaultCabinetURIProvider::isPictureKnownNotToDecode (fileUri (cf::getChildForName (folder, cabinet.name.get(), picture.extension))))
            return true;
    return false;
}
} // namespace

//==============================================================================
juce::String DefaultCabinetURIProvider::getCabinetImageURI (const Cabinet& cabinet, Cabinet::Image kind) const
{
    // Only a Ready cabinet is shown with its own pictures. While it is Pending or Unavailable its
    // files may be missing or partly replaced, so the built-in picture is used.
    if (cabinet.status.get() == Cabinet::Status::Ready)
    {
        const char* extension = kind == Cabinet::Front       ? ".fim"
                                : kind == Cabinet::Back      ? ".bim"
                                : kind == Cabinet::Thumbnail ? ".tim"
                                                             : "";
        const auto file = cf::getChildForName (folder_, cabinet.name.get(), extension);
        if (file != juce::File())
            return fileUri (file);
    }
    return getDefaultImageURI (kind);
}

juce::String DefaultCabinetURIProvider::getDefaultImageURI (Cabinet::Image kind)
{
    const char* picture = kind == Cabinet::Front       ? "default_front.png"
                          : kind == Cabinet::Back      ? "default_back.png"
                          : kind == Cabinet::Thumbnail ? "default_thumbnail.png"
                                                       : "";
    return juce::String ("resource://cabinets/") + picture;
}

void DefaultCabinetURIProvider::pictureDidNotDecode (const juce::String& address)
{
    // URIInfo brings the address to one form, and the lookup and the removal below do the same; an
    // address stored as given could miss its match.
    picturesNotDecoding().insert (common::URIInfo (address).getURI());
}

bool DefaultCabinetURIProvider::isPictureKnownNotToDecode (const juce::String& address)
{
    auto& addresses = picturesNotDecoding();
    return ! addresses.empty() && addresses.count (common::URIInfo (address).getURI()) != 0;
}

void DefaultCabinetURIProvider::forgetPicture (const juce::String& address)
{
    auto& addresses = picturesNotDecoding();
    if (! addresses.empty())
        addresses.erase (common::URIInfo (address).getURI());
}

//==============================================================================
DefaultCabinetLibrary::DefaultCabinetLibrary()
{
    comparator_.buildInstrumentMap();
    comparator_.buildCabinetSizeMap();
}

DefaultCabinetLibrary::~DefaultCabinetLibrary()
{
    // No notification here: observers would be handed a reference to a library that is being
    // destroyed.
    clear (false);
}

Cabinet* DefaultCabinetLibrary::getCabinet (EntryId id) const
{
    const auto found = byId_.find (id);
    return found != byId_.end() ? found->second.get() : nullptr;
}

Cabinet* DefaultCabinetLibrary::getCabinet (const juce::String& name) const
{
    const auto found = byName_.find (name);
    return found != byName_.end() ? found->second : nullptr;
}

juce::String DefaultCabinetLibrary::getCabinetImageURI (const Cabinet& cabinet, Cabinet::Image kind) const
{
    return DefaultCabinetURIProvider (libraryFolder_).getCabinetImageURI (cabinet, kind);
}

// A lasting state: synchronizeWithStore and downloadFinished pass over an Unavailable cabinet, so
// it gets no further requests or data until the folder is loaded anew.
void DefaultCabinetLibrary::setUnavailable (Cabinet& cabinet, const juce::String& reason)
{
    cabinet.status.set (Cabinet::Status::Unavailable);
    logLine (common::Logger::Error, "checkName", __LINE__,
             "Cabinet " + cf::cutForLog (cabinet.name.get().quoted()) + " is unavailable: " + reason);
}

// Names turn into file names, so a cabinet has to pass this before its files are written. On false
// it is already Unavailable, and the caller only has to stop.
bool DefaultCabinetLibrary::checkName (Cabinet& cabinet)
{
    const auto reason = cf::getUnsafeNameReason (cabinet.name.get());
    if (reason.isEmpty())
        return true;
    setUnavailable (cabinet, reason);
    return false;
}

void DefaultCabinetLibrary::sort()
{
    comparator_.clearMaps();
    comparator_.buildInstrumentMap();
    comparator_.buildCabinetSizeMap();
    std::stable_sort (cabinets_.begin(), cabinets_.end(),
                      [this] (const Cabinet* a, const Cabinet* b) { return comparator_.compare (*a, *b); });
}

void DefaultCabinetLibrary::notifyUpdated()
{
    notifyObservers (LibraryUpdatedEvent { *this });
}

// Takes ownership and enters the cabinet in all three containers. A cabinet without an id, or with
// one already in use, gets the next free number; a new id of its own pushes nextId_ past it: with
// nextId_ at 5, an incoming id 9 is kept and nextId_ becomes 10.
Cabinet* DefaultCabinetLibrary::addCabinet (std::unique_ptr<Cabinet> cabinet)
{
    if (cabinet == nullptr)
        return nullptr;
    // Ids are only ever handed out once, so two cabinets never share one.
    if (! cabinet->id.isDefined() || ! cabinet->id.get().isDefined() || byId_.count (cabinet->id.get()) != 0)
        cabinet->id.set (EntryId (nextId_++));
    else
        nextId_ = std::max (nextId_, cabinet->id.get().getValue() + 1);

    auto* added = cabinet.get();
    cabinets_.push_back (added);
    if (! sortDeferred_)
        sort();
    // The id has to be new at this point: emplace on a taken key would leave cabinets_ holding a
    // pointer to a cabinet nobody owns.
    byId_.emplace (added->id.get(), std::move (cabinet));
    byName_.emplace (added->name.get(), added);
    return added;
}

// Serves names known only from the device or the store. The result is never null: an unsafe name
// is still listed, but as Unavailable.
Cabinet* DefaultCabinetLibrary::createEmptyCabinet (const juce::String& name)
{
    auto cabinet = std::make_unique<Cabinet>();
    cabinet->id.set (EntryId (nextId_++));
    cabinet->name.set (name);
    cabinet->status.set (Cabinet::Status::Pending);
    cabinet->heightInCm.set (75);
    cabinet->heightInPx.set (188);
    cabinet->yOffset.set (257);
    cabinet->micPosition.set ({ 172.0f, 134.0f });
    cabinet->micBackPosition.set ({ 168.0f, 134.0f });
    cabinet->studio.set ({});
    cabinet->onSale.set (true);
    cabinet->description.set ({});
    // Must follow the Pending status above, which would otherwise overwrite the Unavailable that
    // an unsafe name receives.
    checkName (*cabinet);
    return addCabinet (std::move (cabinet));
}

// Returns null for a file that can't be read or parsed, so one damaged document doesn't stop
// initialize from loading the rest. Id and name are set after the document is read and so win over
// anything it says of them.
Cabinet* DefaultCabinetLibrary::tryToCreateCabinetFromFile (const juce::File& file)
{
    // What is no plain file among the library's (a named pipe) is passed over as a folder is.
    if (! common::isPlainFile (file))
        return nullptr;

    juce::MemoryBlock compressed;
    if (! file.loadFileAsData (compressed))
        return nullptr;

    auto cabinet = std::make_unique<Cabinet>();
    VxcabReader reader;
    reader.setTarget (cabinet.get());
    try
    {
        if (! reader.setCompressedData (compressed))
            return nullptr;
        reader.createXmlDocument();
        if (! reader.readCabinet())
            return nullptr;
    }
    catch (...)
    {
        return nullptr;
    }

    cabinet->id.set (EntryId (nextId_++));
    // The file name decides the cabinet's name, since the other files are looked up by it: "Old
    // Box 2x12.cabmeta" gives "Old Box 2x12", whose front picture is "Old Box 2x12.fim".
    const auto stem = file.getFileName().replace (".cabmeta", "");
    cabinet->name.set (juce::File::createFileWithoutCheckingPath ("/" + stem).getFileNameWithoutExtension());
    // The .zel isn't asked for, as the location isn't settled yet. Turning a complete cabinet
    // Ready is left to synchronizeWithStore.
    if (checkName (*cabinet) && ! validateCabinetFiles (*cabinet, true))
        cabinet->status.set (Cabinet::Status::Pending);
    return addCabinet (std::move (cabinet));
}

bool DefaultCabinetLibrary::validateCabinetFiles (const Cabinet& cabinet, bool skipZel) const
{
    const auto& name = cabinet.name.get();
    if (! cf::isSafeNameComponent (name))
        return false;

    // The .zel is demanded just of Hardware and Computer cabinets. With nobody logged in
    // getZelFileName returns an empty File, so those fail here, while a Store or Undef cabinet
    // passes without one; synchronizeWithStore therefore tests the .zel itself before it makes an
    // Undef cabinet the computer's.
    const auto location = cabinet.location.get();
    if (! skipZel && (location == Cabinet::Location::Hardware || location == Cabinet::Location::Computer))
        if (! getZelFileName (cabinet, {}).existsAsFile())
            return false;

    for (const auto* extension : { ".cabmeta", ".bim", ".cim", ".fim", ".tim" })
        if (! cf::getChildForName (libraryFolder_, name, extension).existsAsFile())
            return false;
    return true;
}

CatalogueUser DefaultCabinetLibrary::getSessionUser()
{
    const auto* session = common::ServiceLocator::instance().getServiceInstance<UserSession> (UserSession::serviceKey);
    if (session == nullptr)
        return {};
    return { session->getUserStatus(), session->getLogin() };
}

// Chooses the folder for .zel files: a subfolder of the library named by a digest of the login,
// which keeps the logins apart. Statuses other than 1 and 4 leave zelFolder_ empty, so
// getZelFileName without a subfolder returns an empty File and saveCabinetZel fails.
// libraryFolder_ must be set before the call.
void DefaultCabinetLibrary::initializeUserSession()
{
    zelFolder_ = juce::File();
    const auto user = userSource_ ? userSource_() : getSessionUser();
    if (user.status != 1 && user.status != 4)
        return;

    zelFolder_ = libraryFolder_.getChildFile (cf::loginDigest (user.login));
    if (! zelFolder_.isDirectory())
    {
        const auto result = zelFolder_.createDirectory();
        if (result.failed())
        {
            cipherLogLine (common::Logger::Error, "initializeUserSession", __LINE__, "Failed to create zel folder ",
                           zelFolder_.getFullPathName() + " :" + result.getErrorMessage());
            return;
        }
    }

    // Loose .zel files in the library's root go to whoever is logged in now. The search isn't
    // recursive, so files in other logins' folders stay put; one that can't be moved is logged and
    // the loop goes on.
    bool first = true;
    for (const auto& entry : juce::RangedDirectoryIterator (libraryFolder_, false, "*.zel", juce::File::findFiles))
    {
        if (first)
        {
            logLine (common::Logger::Information, "initializeUserSession", __LINE__, "Migrating zel files");
            first = false;
        }
        const auto source = entry.getFile();
        const auto destination = zelFolder_.getChildFile (source.getFileName());
        if (! source.moveFileTo (destination))
            cipherLogLine (common::Logger::Error, "initializeUserSession", __LINE__, "Failed to move zel file ",
                           source.getFullPathName() + " to " + destination.getFullPathName());
    }
}

// Loads a folder from scratch. Observers hear of the emptied library through clear, but not of the
// loaded one; they learn of that from a later hardware or store update. If the folder is missing,
// the library stays empty and has no folder.
bool DefaultCabinetLibrary::initialize (const juce::File& folder)
{
    clear (true);
    if (! folder.isDirectory())
    {
        logLine (common::Logger::Error, "initialize", __LINE__, folder.getFullPathName() + " doesn't exist");
        return false;
    }
    libraryFolder_ = folder;
    initializeUserSession();

    // One sort once every cabinet is in, not one per cabinet: the order is the same (the
    // sort is stable and the cabinets come in the same order), a large library loads in
    // proportion to its size.
    sortDeferred_ = true;
    for (const auto& entry : juce::RangedDirectoryIterator (libraryFolder_, false, "*.cabmeta", juce::File::findFiles))
        tryToCreateCabinetFromFile (entry.getFile());
    sortDeferred_ = false;
    sort();
    return true;
}

// The report is taken as the full state of the device: cabinets on it before are first moved to
// Computer, then those it names are moved back. With A and B on the device and a report naming
// only B, A ends as Computer and B as Hardware. An empty report ends after the first step, without
// a notification.
void DefaultCabinetLibrary::addOrUpdateCabinetsFromHardware (const HardwareReport& report)
{
    for (auto* cabinet : cabinets_)
        if (cabinet->location.get() == Cabinet::Location::Hardware)
            cabinet->location.set (Cabinet::Location::Computer);
    if (report.empty())
        return;

    for (const auto& [name, microphones] : report)
    {
        auto* cabinet = getCabinet (name);
        if (cabinet == nullptr)
        {
            if (libraryFolder_ != juce::File())
            {
                const auto file = cf::getChildForName (libraryFolder_, name, ".cabmeta");
                if (file != juce::File())
                    cabinet = tryToCreateCabinetFromFile (file);
            }
            if (cabinet == nullptr)
                cabinet = createEmptyCabinet (name);
        }
        cabinet->microphones.set (microphones);
        cabinet->location.set (Cabinet::Location::Hardware);
        notifyUpdated();
    }
}

// For each offer the location is settled first, because it decides whether validate demands the
// .zel; then the cabinet is either found Ready or its missing files are requested. Those arrive
// later through downloadFinished, so a return from here doesn't mean the library is complete.
void DefaultCabinetLibrary::synchronizeWithStore (Store& store, const UserSession*)
{
    // A cabinet whose files are all here is Ready, whether or not the views could show its
    // pictures: one they could not show is fetched again while the cabinet stays usable.
    const auto validate = [this] (Cabinet& cabinet)
    {
        const auto status = cabinet.status.get();
        // While a download is under way the files may be incomplete, and downloadFinished will
        // settle the status.
        if (status == Cabinet::Status::Unavailable || getPendingDownloadCount (cabinet) > 0)
            return false;
        if (validateCabinetFiles (cabinet, false))
        {
            if (status != Cabinet::Status::Ready)
                cabinet.status.set (Cabinet::Status::Ready);
            return true;
        }
        return false;
    };

    // Reading the library folder gives a cabinet no location, and without one no view lists,
    // previews or uploads it. One whose files and IR data are all here is the computer's own,
    // whatever the catalogue says of it; the others keep what the catalogue gives them.
    for (auto* cabinet : cabinets_)
        if (cabinet->location.get() == Cabinet::Location::Undef && validateCabinetFiles (*cabinet, true)
            && getZelFileName (*cabinet, {}).existsAsFile())
            cabinet->location.set (Cabinet::Location::Computer);

    const auto& catalogue = store.getCabinets();
    if (catalogue.empty())
    {
        logLine (common::Logger::Information, "synchronizeWithStore", __LINE__, "No cabinets found in Store");
        for (auto* cabinet : cabinets_)
            validate (*cabinet);
        sort();
        notifyUpdated();
        return;
    }

    auto* loader = common::ServiceLocator::instance().getServiceInstance<common::AsyncURILoader> (common::AsyncURILoader::serviceKey);
    for (const auto& offered : catalogue)
    {
        auto* cabinet = getCabinet (offered.name);
        if (cabinet == nullptr)
            cabinet = createEmptyCabinet (offered.name);
        if (cabinet == nullptr)
            continue;
        // A cabinet the user bought is the user's own: it comes into the user's folder
        // whole, and then lives on this computer like any other of the library.
        const auto location = cabinet->location.get();
        // Hardware wins over the catalogue, and Computer isn't taken back: an unbought cabinet
        // already on the computer stays there, an unbought Undef one becomes Store, and a bought
        // Store one becomes Computer and from then on needs its .zel.
        if (offered.bought && location != Cabinet::Location::Hardware)
            cabinet->location.set (Cabinet::Location::Computer);
        else if (location != Cabinet::Location::Hardware && location != Cabinet::Location::Computer)
            cabinet->location.set (Cabinet::Location::Store);
        if (offered.description.isNotEmpty())
            cabinet->description.set (offered.description);

        if (validate (*cabinet))
        {
            // Only its pictures are fetched again: the cabinet stays as it is, the views showing
            // the built-in picture in place of a damaged one, and a fetch that fails leaves the
            // picture reported, to be asked for again at a later update.
            const auto info = store.getInfoURI (cabinet);
            if (loader != nullptr && info.getURI().isNotEmpty() && aPictureDidNotDecode (libraryFolder_, *cabinet))
            {
                addPendingDownload (info.getURI(), *cabinet);
                // addPendingDownload ignores an address that is already registered. If it belongs
                // to another cabinet, nothing is requested here and that download runs on
                // undisturbed.
                const auto found = pendingDownloads_.find (info.getURI());
                if (found != pendingDownloads_.end() && found->second == cabinet)
                {
                    picturesFetchedAgain_.insert (found->first);
                    loader->request (info, this);
                }
            }
            continue;
        }
        // validate also says no to these two: an Unavailable cabinet stays so, and one with
        // downloads under way must not request them twice.
        if (cabinet->status.get() == Cabinet::Status::Unavailable || getPendingDownloadCount (*cabinet) > 0)
            continue;
        cabinet->status.set (Cabinet::Status::Pending);
        if (loader == nullptr)
            continue;
        // This document brings the .cabmeta and the pictures; it is skipped when all five library
        // files are here and no picture was reported as undecodable.
        const auto info = store.getInfoURI (cabinet);
        if (info.getURI().isNotEmpty() && ! (validateCabinetFiles (*cabinet, true) && ! aPictureDidNotDecode (libraryFolder_, *cabinet)))
            addPendingDownload (info.getURI(), *cabinet);
        const auto& whole = offered.fileURI;
        // Empty when nobody is logged in, and then the bought file isn't fetched, as there would
        // be nowhere to store it. A bought cabinet that has its five library files but no .zel
        // requests just this one.
        const auto zel = getZelFileName (*cabinet, {});
        if (offered.bought && whole.getURI().isNotEmpty() && zel != juce::File() && ! zel.existsAsFile())
            addPendingDownload (whole.getURI(), *cabinet);
        // Every download is counted before the first one can finish.
        for (const auto& address : { info, whole })
            if (pendingDownloads_.count (address.getURI()) != 0 && pendingDownloads_.at (address.getURI()) == cabinet)
                loader->request (address, this);
    }
    sort();
    notifyUpdated();
}

void DefaultCabinetLibrary::clear (bool notify)
{
    // byId_ owns the cabinets and is emptied after the containers that point to them. With
    // pendingDownloads_ empty, downloadFinished ignores answers that still arrive for the old
    // folder. nextId_ isn't reset, so numbering goes on where it was.
    cabinets_.clear();
    byName_.clear();
    libraryFolder_ = juce::File();
    pendingDownloads_.clear();
    pendingCounts_.clear();
    picturesFetchedAgain_.clear();
    zelFolder_ = juce::File();
    byId_.clear();
    if (notify)
        notifyUpdated();
}

bool DefaultCabinetLibrary::saveCabinetImages (const Cabinet& cabinet, const VxcabReader& reader)
{
    const auto& name = cabinet.name.get();
    const auto* front = reader.getEmbeddedData ("Image");
    for (const auto& picture : pictureFiles)
    {
        const auto* data = reader.getEmbeddedData (picture.embeddedName);
        if (data == nullptr)
        {
            if (juce::String (picture.embeddedName) == "Image")
            {
                logLine (common::Logger::Error, "saveCabinetImages", __LINE__,
                         "Failed to find cabinet image data Image for " + name);
                return false;
            }
            logLine (common::Logger::Warning, "saveCabinetImages", __LINE__,
                     "Failed to find cabinet image data " + juce::String (picture.embeddedName) + " for " + name
                         + ". Using Image instead");
            data = front;
        }
        const auto file = cf::getChildForName (libraryFolder_, name, picture.extension);
        if (! cf::replaceFileContent (file, *data))
        {
            cipherLogLine (common::Logger::Error, "saveCabinetImages", __LINE__, "Failed to write cabinet image",
                           file.getFullPathName());
            return false;
        }
        // With new content on disk the old report no longer holds; left in, it would have the
        // picture fetched again at later updates.
        DefaultCabinetURIProvider::forgetPicture (fileUri (file));
    }
    return true;
}

// Differs from writeCabinetData in what a failure means: here the cabinet turns Unavailable,
// whereas the pictures-only refresh calls writeCabinetData directly and keeps the cabinet usable.
bool DefaultCabinetLibrary::saveCabinetData (Cabinet& cabinet, const juce::MemoryBlock& compressedDocument)
{
    if (! checkName (cabinet))
        return false;
    if (writeCabinetData (cabinet, compressedDocument))
        return true;
    cabinet.status.set (Cabinet::Status::Unavailable);
    return false;
}

// Reads into the live cabinet, then writes the .cabmeta, then the pictures. Steps completed before
// a failure aren't undone.
bool DefaultCabinetLibrary::writeCabinetData (Cabinet& cabinet, const juce::MemoryBlock& compressedDocument)
{
    VxcabReader reader;
    reader.setTarget (&cabinet);
    bool read = false;
    try
    {
        if (reader.setCompressedData (compressedDocument))
        {
            reader.createXmlDocument();
            read = reader.readCabinet();
        }
    }
    catch (...)
    {
        read = false;
    }
    if (! read)
    {
        logLine (common::Logger::Error, "saveCabinetData", __LINE__, "Failed to update cabinet " + cabinet.name.get());
        return false;
    }

    const auto metaFile = cf::getChildForName (libraryFolder_, cabinet.name.get(), ".cabmeta");
    // What gets stored is the parsed document written out anew and deflated, not the bytes that
    // came in; tryToCreateCabinetFromFile reads it back through the same reader.
    const auto text = cf::toDefaultXmlText (*reader.getDocument());
    if (! cf::replaceFileContent (metaFile, cf::deflateZlib (cf::bytesWithTerminator (text))))
    {
        logLine (common::Logger::Error, "saveCabinetData", __LINE__, "Failed to write " + metaFile.getFullPathName());
        return false;
    }

    if (! saveCabinetImages (cabinet, reader))
    {
        logLine (common::Logger::Error, "saveCabinetData", __LINE__, "Failed to save cabinet images for " + cabinet.name.get());
        return false;
    }
    return true;
}

// Without a subfolder the path lies in the logged-in user's folder, or is an empty File if there
// is none. A named subfolder is created under the library when needed, so asking for a path can
// change the disk; if that fails, the path is still returned and the later write reports the
// error.
juce::File DefaultCabinetLibrary::getZelFileName (const Cabinet& cabinet, const juce::String& subFolder) const
{
    if (subFolder.isEmpty())
        return zelFolder_ == juce::File() ? juce::File() : cf::getChildForName (zelFolder_, cabinet.name.get(), ".zel");

    const auto folder = cf::getChildForName (libraryFolder_, subFolder, {});
    if (folder == juce::File())
        return {};
    if (! folder.isDirectory() && folder.createDirectory().failed())
        cipherLogLine (common::Logger::Error, "getZelFileName", __LINE__, "Failed to create folder for " + subFolder,
                       folder.getFullPathName());
    return cf::getChildForName (folder, cabinet.name.get(), ".zel");
}

bool DefaultCabinetLibrary::saveCabinetZel (Cabinet& cabinet, const juce::MemoryBlock& compressedDocument,
                                            const juce::String& subFolder)
{
    if (! checkName (cabinet))
        return false;

    VxcabReader reader;
    const auto zel = reader.extractZel (compressedDocument);
    const auto path = getZelFileName (cabinet, subFolder);
    if (zel.isEmpty())
    {
        logLine (common::Logger::Error, "saveCabinetZel", __LINE__, "Error while extracting Zel data for'" + cabinet.name.get());
        cabinet.status.set (Cabinet::Status::Unavailable);
        return false;
    }
    if (path == juce::File() || ! cf::replaceFileContent (path, zel))
    {
        logLine (common::Logger::Error, "saveCabinetZel", __LINE__,
                 "Error while writing Zel data in "
                     + (path == juce::File() ? juce::String ("no folder (nobody is logged in)") : path.getFullPathName()));
        cabinet.status.set (Cabinet::Status::Unavailable);
        return false;
    }
    cabinet.zelUri.set (fileUri (path));
    return true;
}

void DefaultCabinetLibrary::addPendingDownload (const juce::String& uri, Cabinet& cabinet)
{
    // Kept in the form the loader reports it in, so the finished download finds its entry.
    const auto key = common::URIInfo (uri).getURI();
    // An address keeps the cabinet it was first registered for, and the count isn't raised again,
    // so pendingCounts_ stays equal to the number of entries a cabinet has in pendingDownloads_.
    if (pendingDownloads_.count (key) != 0)
        return;
    pendingDownloads_[key] = &cabinet;
    ++pendingCounts_[&cabinet];
}

int DefaultCabinetLibrary::getPendingDownloadCount (const Cabinet& cabinet) const
{
    const auto found = pendingCounts_.find (&cabinet);
    return found != pendingCounts_.end() ? found->second : 0;
}

common::observer::ObserveResult DefaultCabinetLibrary::observe (const common::URILoadedEvent& event)
{
    downloadFinished (event.uri.getURI(), event.data, event.success);
    return {};
}

// Of a cabinet's two downloads, the first takes the count from 2 to 1 and only stores its data;
// the second removes the count, turns a still Pending cabinet Ready and notifies. If the first
// fails, the cabinet becomes Unavailable, the second's data is dropped, and observers are told
// once, at the end.
void DefaultCabinetLibrary::downloadFinished (const juce::String& uri, const juce::MemoryBlock& data, bool succeeded)
{
    const auto found = pendingDownloads_.find (common::URIInfo (uri).getURI());
    if (found == pendingDownloads_.end())
        return;
    auto* cabinet = found->second;
    // Has to precede the erase below, which destroys the key that found->first refers to.
    const bool picturesOnly = picturesFetchedAgain_.erase (found->first) != 0;
    pendingDownloads_.erase (found);

    bool last = true;
    const auto count = pendingCounts_.find (cabinet);
    if (count != pendingCounts_.end() && --count->second > 0)
        last = false;
    else if (count != pendingCounts_.end())
        pendingCounts_.erase (count);

    if (picturesOnly)
    {
        // The cabinet was usable before its pictures were fetched again and stays so, whatever
        // the fetch brought: pictures that could not be written leave the damaged one reported.
        if (succeeded && cabinet->status.get() != Cabinet::Status::Unavailable)
            writeCabinetData (*cabinet, data);
        if (last)
        {
            sort();
            notifyUpdated();
        }
        return;
    }
    if (cabinet->status.get() != Cabinet::Status::Unavailable)
    {
        if (! succeeded)
            cabinet->status.set (Cabinet::Status::Unavailable);
        else
        {
            // The address tells the two kinds apart: an .infocab holds the document and pictures,
            // anything else is taken as the file to extract the .zel from.
            if (uri.contains (".infocab"))
                saveCabinetData (*cabinet, data);
            else
                saveCabinetZel (*cabinet, data, {});
            if (last)
            {
                // A save that failed has already set Unavailable, which must not be turned into
                // Ready.
                if (cabinet->status.get() == Cabinet::Status::Pending)
                    cabinet->status.set (Cabinet::Status::Ready);
                sort();
                notifyUpdated();
            }
            return;
        }
    }
    if (last)
        notifyUpdated();
}
} // namespace ecosystem
