#pragma once

#include <VxEcosystem/Cabinet.h>
#include <VxEcosystem/CabinetOrderComparator.h>

#include <VxCommon/AsyncURILoader.h>
#include <VxCommon/Subject.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace ecosystem
{
class Store;
class UserSession;

/** The cabinet catalogue as the views, the device session and the transfers see it. */
class CabinetLibrary
{
public:
    struct LibraryUpdatedEvent
    {
        CabinetLibrary& library;
    };

    virtual ~CabinetLibrary() = default;

    /** Every cabinet, in display order. */
    virtual const std::vector<Cabinet*>& getCabinets() const = 0;
    virtual Cabinet* getCabinet (EntryId id) const = 0;
    /** Exact, case-sensitive name. */
    virtual Cabinet* getCabinet (const juce::String& name) const = 0;
    virtual common::Subject<LibraryUpdatedEvent>& getLibraryUpdatedEventSubject() = 0;
};

/** Gives the address of a cabinet's pictures. */
class CabinetURIProvider
{
public:
    virtual ~CabinetURIProvider() = default;
    /** The URI text of the picture of the given kind. */
    virtual juce::String getCabinetImageURI (const Cabinet& cabinet, Cabinet::Image kind) const = 0;
};

/** Serves a Ready cabinet's pictures from the library folder and the built-in default
    pictures ("resource://cabinets/...") for every other cabinet. */
class DefaultCabinetURIProvider : public CabinetURIProvider
{
public:
    explicit DefaultCabinetURIProvider (const juce::File& folder) : folder_ (folder) {}
    juce::String getCabinetImageURI (const Cabinet& cabinet, Cabinet::Image kind) const override;

    /** The built-in picture of the kind, "resource://cabinets/default_front.png" (back,
        thumbnail): it stands for a cabinet's own picture until there is one, and for one
        that cannot be read. */
    static juce::String getDefaultImageURI (Cabinet::Image kind);

    /** The record of the pictures a view read but could not show (no bytes, or bytes that do
        not decode), by address, for the process: the library fetches such a picture of its
        own again at its next update with the store, and forgets it once the file is written
        again. Message thread only. */
    static void pictureDidNotDecode (const juce::String& address);
    static bool isPictureKnownNotToDecode (const juce::String& address);
    static void forgetPicture (const juce::String& address);

private:
    juce::File folder_;
};

/** Who is logged in, as far as the library's per-user IR data folder is concerned. */
struct CatalogueUser
{
    /** The session's user status: 1 logged in and 4 offline give a per-user folder. */
    int status = 0;
    juce::String login;
};

/** The cabinet catalogue of the computer, kept in one folder:
        <name>.cabmeta                 the cabinet document without its embedded data, zlib
        <name>.fim .bim .tim .cim      front, back, thumbnail and fourth picture
        <md5 of lower-cased login>/<name>.zel   the cabinet's IR data, per user
    A cabinet name becomes a file name only when it is one safe path component; any other
    cabinet is kept as Unavailable and nothing is written for it. Every file is written
    through a temporary file and a rename. Message thread only.

    Downloads of cabinet data started on the library's behalf name the library as their
    observer: the URI-loaded event of each one is a finished download.

    A picture that arrived damaged keeps its file and its time, and the library decodes none of
    its pictures: a view that cannot show one shows the built-in picture, logs "Invalid image:"
    and reports it (DefaultCabinetURIProvider::pictureDidNotDecode), and the picture is fetched
    again at the next update with the store, at the next opening of a unit window. The report
    lasts for the process: after a new start the picture is fetched once it was shown again.
    A cabinet whose files are all here stays Ready while its pictures are fetched again and
    after a fetch that failed, which a later update starts again. */
class DefaultCabinetLibrary : public CabinetLibrary,
                              public CabinetURIProvider,
                              public common::Subject<CabinetLibrary::LibraryUpdatedEvent>,
                              public common::Observer<common::URILoadedEvent>
{
public:
    using UserSource = std::function<CatalogueUser()>;
    using HardwareReport = std::vector<std::pair<juce::String, MicrophoneListProperty::List>>;

    DefaultCabinetLibrary();
    ~DefaultCabinetLibrary() override;

    /** Where the library learns who is logged in. Without one it asks the user session
        registered as "ecosystem::UserSession"; without that either, nobody is. */
    void setUserSource (UserSource source) { userSource_ = std::move (source); }

    /** The user of the session registered as "ecosystem::UserSession"; status 0 without one. */
    static CatalogueUser getSessionUser();

    // CabinetLibrary
    const std::vector<Cabinet*>& getCabinets() const override { return cabinets_; }
    Cabinet* getCabinet (EntryId id) const override;
    Cabinet* getCabinet (const juce::String& name) const override;
    common::Subject<LibraryUpdatedEvent>& getLibraryUpdatedEventSubject() override { return *this; }

    // CabinetURIProvider
    juce::String getCabinetImageURI (const Cabinet& cabinet, Cabinet::Image kind) const override;

    // A finished download: downloadFinished with the event's address text.
    common::observer::ObserveResult observe (const common::URILoadedEvent& event) override;

    /** Clears the library, then loads every "*.cabmeta" of folder, after choosing the
        per-user IR data folder and moving older IR data files into it. False when folder
        does not exist. */
    bool initialize (const juce::File& folder);

    /** Reads one cabinet document file into a new cabinet, adds it and returns it; null when
        nothing was added. */
    Cabinet* tryToCreateCabinetFromFile (const juce::File& file);

    /** Whether the cabinet's files are all present (the IR data file too, unless skipZel or
        the cabinet is neither on the unit nor on the computer). */
    bool validateCabinetFiles (const Cabinet& cabinet, bool skipZel) const;

    /** Takes the cabinets a unit reports: Hardware cabinets become Computer, then each
        reported one is found, read from the folder or created empty, gets its microphones
        and the location Hardware, and one event is sent per reported cabinet. */
    void addOrUpdateCabinetsFromHardware (const HardwareReport& report);

    /** Brings the library in step with the store's catalogue: each offered cabinet, in
        catalogue order, is found by name or created empty; one that is neither on the unit
        nor on the computer takes the store location; each takes the store's description and
        has its files checked: Ready when all are there, else Pending with its information
        file requested (common::AsyncURILoader, if registered). A picture a view could not
        show is fetched again with the information file, the cabinet keeping its status. No
        picture is read. Sorted again afterwards. An empty catalogue logs "No cabinets found
        in Store" and only checks its own files. */
    void synchronizeWithStore (Store& store, const UserSession* session);

    /** A new Pending cabinet with default geometry, added and returned. */
    Cabinet* createEmptyCabinet (const juce::String& name);

    /** Takes ownership, gives the cabinet a fresh id when it has none, re-sorts the list and
        indexes the cabinet. */
    Cabinet* addCabinet (std::unique_ptr<Cabinet> cabinet);

    /** Deletes every cabinet and forgets the folders and pending downloads. */
    void clear (bool notify);

    /** Updates the cabinet from a compressed cabinet document and writes its ".cabmeta" and
        picture files. On failure the cabinet becomes Unavailable and false is returned. */
    bool saveCabinetData (Cabinet& cabinet, const juce::MemoryBlock& compressedDocument);

    /** Writes the IR data of compressed cabinet data as the cabinet's ".zel" file (in
        subFolder of the library folder when given, else in the user's folder) and points
        "zelUri" at it. On failure the cabinet becomes Unavailable and false is returned. */
    bool saveCabinetZel (Cabinet& cabinet, const juce::MemoryBlock& compressedDocument, const juce::String& subFolder);

    /** The cabinet's ".zel" file; a null File when there is no user folder, or the name or
        sub-folder is not a safe name. */
    juce::File getZelFileName (const Cabinet& cabinet, const juce::String& subFolder) const;

    /** Records a download of the cabinet's data started on the library's behalf. */
    void addPendingDownload (const juce::String& uri, Cabinet& cabinet);

    /** Handles a finished download: stores what it brought and, after the cabinet's last
        one, makes it Ready (when it was Pending), re-sorts and notifies. A failed one makes
        the cabinet Unavailable, unless it fetched the pictures of a Ready cabinet again: that
        cabinet keeps its status whatever the download brought. A URI that is not pending
        changes nothing. */
    void downloadFinished (const juce::String& uri, const juce::MemoryBlock& data, bool succeeded);

    const juce::File& getLibraryFolder() const noexcept { return libraryFolder_; }
    const juce::File& getZelFolder() const noexcept { return zelFolder_; }
    int getPendingDownloadCount (const Cabinet& cabinet) const;

private:
    void setUnavailable (Cabinet& cabinet, const juce::String& reason);
    bool checkName (Cabinet& cabinet);
    void initializeUserSession();
    bool saveCabinetImages (const Cabinet& cabinet, const class VxcabReader& reader);
    /** saveCabinetData without a status: false, logged, on any failure. */
    bool writeCabinetData (Cabinet& cabinet, const juce::MemoryBlock& compressedDocument);
    void sort();
    void notifyUpdated();

    std::vector<Cabinet*> cabinets_;
    std::map<juce::String, Cabinet*> byName_;
    std::map<EntryId, std::unique_ptr<Cabinet>> byId_;
    juce::File libraryFolder_;
    juce::File zelFolder_;
    std::map<juce::String, Cabinet*> pendingDownloads_;
    std::map<const Cabinet*, int> pendingCounts_;
    /** The pending downloads that fetch the pictures of a Ready cabinet again. */
    std::set<juce::String> picturesFetchedAgain_;
    CabinetOrderComparator comparator_;
    UserSource userSource_;
    int nextId_ = 0;
    bool sortDeferred_ = false; // while initialize() loads the folder
};
} // namespace ecosystem
