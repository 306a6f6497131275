#pragma once

#include <VxCommon/Future.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/Subject.h>

#include <JuceHeader.h>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace ecosystem
{
/** One impulse-response file of the user's folder. */
class UserIR
{
public:
    explicit UserIR (const juce::File& file) : file_ (file) {}

    const juce::File& getFile() const noexcept { return file_; }

private:
    juce::File file_;
};

/** The index of the user's impulse-response folder: the tree of its sub-folders, each with
    the impulse-response files found directly in it, and a flat list of all those files.
    Registered as the service "ecosystem::UserIRLibrary".

    The accessors hand out shared ownership of one complete index: what a caller holds stays
    valid, unchanged, after later scans; a new call gives the newest index. */
class UserIRLibrary
{
public:
    /** Tells observers that the library is being refreshed: a read now waits for the new scan. */
    struct LibraryUpdatedEvent
    {
        UserIRLibrary& library;
    };

    /** One folder of the tree; it owns its files and sub-folders. */
    struct Folder
    {
        juce::String name;                                             // last path component
        std::list<std::unique_ptr<UserIR>> irs;                        // in name order
        std::map<juce::String, std::unique_ptr<Folder>> subFolders;    // by name
    };

    using IRList = std::vector<const UserIR*>;

    virtual ~UserIRLibrary() = default;

    /** Every impulse response of the tree, depth first: the contents of a folder's
        sub-folders, in name order, before its own files. Waits for a running scan. */
    virtual std::shared_ptr<const IRList> getIRs() const = 0;

    /** The root folder of the index. Waits for a running scan. */
    virtual std::shared_ptr<const Folder> getFolder() const = 0;

    virtual common::Subject<LibraryUpdatedEvent>& getLibraryUpdatedEventSubject() = 0;
};

/** The user impulse-response library: scans the folder tree on a worker thread and keeps the
    last complete result; follows the runtime environment's impulse folder when built without
    a folder of its own. Scans, the change event and its notification run on the message
    thread; the accessors may also be called from other threads. */
class DefaultUserIRLibrary : public UserIRLibrary
{
public:
    /** One index: the root folder and the flat list, whose pointers point into the tree. */
    struct Data
    {
        std::unique_ptr<Folder> root;
        IRList irs;
    };

    /** Follows the runtime environment's impulse folder: scans it now, and again (with a
        LibraryUpdatedEvent) whenever the environment reports a folder change. */
    DefaultUserIRLibrary();

    /** Scans the given folder, now and on every browseFolder(); an empty path gives an empty
        library. */
    explicit DefaultUserIRLibrary (const juce::String& folderPath);

    /** Stops following the environment, asks a running scan to stop and waits for it. */
    ~DefaultUserIRLibrary() override;

    DefaultUserIRLibrary (const DefaultUserIRLibrary&) = delete;
    DefaultUserIRLibrary& operator= (const DefaultUserIRLibrary&) = delete;

    std::shared_ptr<const IRList> getIRs() const override;
    std::shared_ptr<const Folder> getFolder() const override;
    common::Subject<LibraryUpdatedEvent>& getLibraryUpdatedEventSubject() override { return updatedSubject_; }

    /** Starts a new scan of the root folder; a running one is stopped and dropped first. */
    void browseFolder();

    juce::String getRootPath() const;

    /** Extensions that count as impulse responses, leading dot included, compared as written:
        those of the audio formats the program reads, then ".kuv". */
    const std::set<juce::String>& getExtensions() const noexcept { return extensions_; }

    static std::set<juce::String> defaultExtensions();

private:
    void start();
    void setRootPath (const juce::String& path);
    std::shared_ptr<const Data> ensureDataReady() const;
    void stopRunningScan();

    static std::unique_ptr<Data> scan (const juce::String& rootPath, const std::set<juce::String>& extensions,
                                       const std::atomic<bool>& abort);

    mutable std::mutex mutex_; // guards the scan slot, the data and the root path
    mutable vx::future<std::unique_ptr<Data>> scan_;
    mutable std::shared_ptr<const Data> data_;
    juce::String rootPath_;
    std::set<juce::String> extensions_;
    std::atomic<bool> abort_ { false };
    std::unique_ptr<common::ObserverFunction<common::RuntimeEnvironment::ChangedEvent>> environmentChanged_;
    common::Subject<LibraryUpdatedEvent> updatedSubject_;
};
} // namespace ecosystem
