/*
 * Indexes a folder of impulse response files on a background worker and hands out the result as a
 * folder tree and a flat list. browseFolder() starts a scan, and the first getIRs() or getFolder()
 * after it waits for the result and stores it in data_. mutex_ guards the path, the running scan
 * and the index, while abort_ tells the worker to stop early. Callers receive shared pointers that
 * keep a whole index alive, so a new scan does not pull it from under them.
 */
#include <VxEcosystem/UserIRLibrary.h>

#include <algorithm>
#include <filesystem>

namespace ecosystem
{
namespace
{
/** The entries of one kind directly in folder, hidden ones included, sorted by name in
    code-point order; the listing stops early when abort is raised. */
juce::Array<juce::File> listSorted (const juce::File& folder, int whatToFind, const std::atomic<bool>& abort)
{
    juce::Array<juce::File> entries;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", whatToFind, juce::File::FollowSymlinks::yes))
    {
        if (abort.load())
            break;
        entries.add (entry.getFile());
    }
    // Directory iteration promises no order, so sorting makes the index repeatable. Case counts:
    // "B.wav" comes before "a.wav".
    std::sort (entries.begin(), entries.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compare (b.getFileName()) < 0;
    });
    return entries;
}

/** The folder's real path, symbolic links resolved, to recognise a folder seen before. */
std::string realPath (const juce::File& folder)
{
    // The error-code form does not throw. If the path cannot be resolved, the unresolved path
    // serves as the key.
    std::error_code error;
    const auto path = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? folder.getFullPathName().toStdString() : path.string();
}

// Goes depth first, so the flat list holds the files of subfolders before those of the folder
// itself. The tree owns the entries and the list only points at them, so both must live and die
// together.
void walk (const juce::File& folder, UserIRLibrary::Folder& node, UserIRLibrary::IRList& all,
           const std::set<juce::String>& extensions, const std::atomic<bool>& abort, std::set<std::string>& visited)
{
    // A link back up the tree would otherwise be walked for ever.
    if (! visited.insert (realPath (folder)).second)
        return;

    for (const auto& sub : listSorted (folder, juce::File::findDirectories, abort))
    {
        // Creates an empty entry for a new name, filled just below. This happens before the
        // visited check, so a link to a folder already seen appears in the tree as a folder
        // without content.
        auto& child = node.subFolders[sub.getFileName()];
        if (child == nullptr)
        {
            child = std::make_unique<UserIRLibrary::Folder>();
            child->name = sub.getFileName();
        }
        walk (sub, *child, all, extensions, abort, visited);
    }

    for (const auto& file : listSorted (folder, juce::File::findFiles, abort))
    {
        // The extension is compared with its dot, and case counts.
        if (extensions.count (file.getFileExtension()) == 0)
            continue;
        node.irs.push_back (std::make_unique<UserIR> (file));
        all.push_back (node.irs.back().get());
    }
}

// The root is set even without a scan result, so that getFolder() has a folder to point to.
std::shared_ptr<const DefaultUserIRLibrary::Data> emptyData()
{
    auto data = std::make_shared<DefaultUserIRLibrary::Data>();
    data->root = std::make_unique<UserIRLibrary::Folder>();
    return data;
}
} // namespace

std::set<juce::String> DefaultUserIRLibrary::defaultExtensions()
{
    // The formats the program decodes on this platform (JUCE's basic formats), then KUV.
    return { ".wav", ".bwf", ".aiff", ".aif", ".flac", ".ogg", ".kuv" };
}

DefaultUserIRLibrary::DefaultUserIRLibrary()
    : extensions_ (defaultExtensions())
{
    auto& environment = common::RuntimeEnvironment::instance();
    rootPath_ = environment.getImpulsesDirectory().getFullPathName();
    environmentChanged_ = std::make_unique<common::ObserverFunction<common::RuntimeEnvironment::ChangedEvent>> (
        environment.getChangedSubject(), [this] (const common::RuntimeEnvironment::ChangedEvent& event) {
            // Path first, then the new scan, then the notice, so an observer asking for data gets
            // the new folder. Both calls lock mutex_ themselves and must not be made with it held.
            setRootPath (event.environment.getImpulsesDirectory().getFullPathName());
            browseFolder();
            updatedSubject_.notifyObservers ({ *this });
        });
    browseFolder();
}

// Stays with the given path, since it does not subscribe to changes of the environment.
DefaultUserIRLibrary::DefaultUserIRLibrary (const juce::String& folderPath)
    : rootPath_ (folderPath), extensions_ (defaultExtensions())
{
    browseFolder();
}

DefaultUserIRLibrary::~DefaultUserIRLibrary()
{
    // Released before the lock is taken, because its callback uses this object and locks the same
    // mutex. The scan is stopped afterwards, since the worker reads extensions_ and abort_ through
    // pointers.
    environmentChanged_.reset();
    std::lock_guard<std::mutex> lock (mutex_);
    stopRunningScan();
}

juce::String DefaultUserIRLibrary::getRootPath() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    return rootPath_;
}

// Only stores the path; the index follows it after the next browseFolder().
void DefaultUserIRLibrary::setRootPath (const juce::String& path)
{
    std::lock_guard<std::mutex> lock (mutex_);
    rootPath_ = path;
}

// Call with mutex_ held. The flag is lowered only after the worker has ended: lowered sooner, the
// old scan could miss it and run to its end, and left raised, it would cut short the next one.
void DefaultUserIRLibrary::stopRunningScan()
{
    if (auto* thread = scan_.getThread())
    {
        abort_.store (true);
        thread->waitUntilFinished();
    }
    // Dropping the future drops its result (and logs an exception nobody will collect).
    scan_ = {};
    abort_.store (false);
}

void DefaultUserIRLibrary::browseFolder()
{
    std::lock_guard<std::mutex> lock (mutex_);
    stopRunningScan();
    data_.reset(); // holders of the previous index keep it
    // The worker gets its own copy of the path, so a later setRootPath() cannot change it during
    // the scan.
    const auto root = rootPath_;
    const auto* extensions = &extensions_;
    const auto* abort = &abort_;
    scan_ = vx::future<std::unique_ptr<Data>> ([root, extensions, abort] { return scan (root, *extensions, *abort); });
}

std::unique_ptr<DefaultUserIRLibrary::Data> DefaultUserIRLibrary::scan (const juce::String& rootPath,
                                                                       const std::set<juce::String>& extensions,
                                                                       const std::atomic<bool>& abort)
{
    auto data = std::make_unique<Data>();
    data->root = std::make_unique<Folder>();
    // An empty path is not scanned and gives an empty tree.
    if (rootPath.isEmpty())
        return data;

    const juce::File root (rootPath);
    data->root->name = root.getFileName();
    std::set<std::string> visited;
    walk (root, *data->root, data->irs, extensions, abort, visited);
    return data;
}

// The lock is held while waiting, so other callers and browseFolder() wait as well. Once stored,
// the index is returned without waiting for a scan.
std::shared_ptr<const DefaultUserIRLibrary::Data> DefaultUserIRLibrary::ensureDataReady() const
{
    std::lock_guard<std::mutex> lock (mutex_);
    if (scan_.isPending())
    {
        // get() waits for the worker and throws again what ended it; the scan is taken
        // either way.
        std::shared_ptr<Data> result (scan_.get());
        data_ = std::move (result);
    }
    // Reached without an index when an earlier call threw on a failed scan; later calls then get
    // an empty index instead of the same exception.
    if (data_ == nullptr)
        data_ = emptyData();
    return data_;
}

std::shared_ptr<const UserIRLibrary::IRList> DefaultUserIRLibrary::getIRs() const
{
    auto data = ensureDataReady();
    // The result points at the list but shares ownership of the whole index, which also keeps
    // alive the tree that owns the listed entries.
    return std::shared_ptr<const IRList> (data, &data->irs);
}

std::shared_ptr<const UserIRLibrary::Folder> DefaultUserIRLibrary::getFolder() const
{
    auto data = ensureDataReady();
    return std::shared_ptr<const Folder> (data, data->root.get());
}
} // namespace ecosystem
