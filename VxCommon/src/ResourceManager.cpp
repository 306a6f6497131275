/*
 * Serves resources by relative path, either from folders on disk or from one ciphered pack file.
 * ResourceManager holds a single handler and forwards every lookup to it; with no handler the
 * answers are empty. Its initialize chooses the handler by what the path names: a folder, or a
 * file ending in ".dat". A pack's index is read once, when its handler is initialized, and each
 * resource is read and deciphered on demand from one shared stream. The folder handler asks its
 * folders in the order they were added.
 */
#include <VxCommon/ResourceManager.h>

#include <VxCommon/Package.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace common
{
//==============================================================================
bool ResourceHandler::isSafeResourcePath (const juce::String& path)
{
    if (path.isEmpty() || path.startsWithChar ('/') || path.containsChar ('\\') || path.containsChar ('\0'))
        return false;

    // Empty parts are kept by the split, so "a//b" is refused as well as "a/../b".
    for (auto& part : juce::StringArray::fromTokens (path, "/", {}))
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    return true;
}

//==============================================================================
constexpr std::uint8_t CipheredResourceHandler::signature[5];

// Takes over the stream but reads nothing; until initialize succeeds the index is empty and no
// resource is found.
CipheredResourceHandler::CipheredResourceHandler (std::unique_ptr<juce::FileInputStream> stream)
    : stream_ (std::move (stream)), key_ (XorCiphering::getDefaultKey())
{
}

// Reads the pack from its start: 5 signature bytes, 8 bytes of index length in little-endian
// order, the ciphered JSON index, then the resource data. index_ is read without the lock
// elsewhere, so this must have finished before other threads look anything up.
bool CipheredResourceHandler::initialize()
{
    std::lock_guard<std::mutex> g (streamLock_);

    if (stream_ == nullptr || stream_->failedToOpen() || ! stream_->setPosition (0))
        return false;

    std::uint8_t sig[5] {};
    if (stream_->read (sig, 5) != 5 || std::memcmp (sig, signature, 5) != 0)
        return false;

    std::uint8_t lengthBytes[8] {};
    if (stream_->read (lengthBytes, 8) != 8)
        return false;

    const auto indexLength = juce::ByteOrder::littleEndianInt64 (lengthBytes);
    const auto fileSize = stream_->getTotalLength();

    // Checked before anything is allocated: a damaged length must not ask for gigabytes.
    if (indexLength > (juce::uint64) (fileSize - headerSize))
        return false;

    // Offsets in the index count from here, not from the start of the file.
    dataStart_ = (juce::int64) indexLength + headerSize;

    juce::MemoryBlock scrambled ((size_t) indexLength);
    if (indexLength > 0 && stream_->read (scrambled.getData(), (int) indexLength) != (int) indexLength)
        return false;

    // The index and each resource are ciphered separately from the start of the key. That is why
    // one resource can be deciphered without reading those before it.
    const auto clear = XorCiphering (key_, XorCiphering::fromKeyStart).decipher (scrambled);
    juce::var json;
    if (juce::JSON::parse (clear.toString(), json).failed())
        return false;

    // The pointer stays valid after the temporary var is gone, because json still holds the same
    // reference-counted array.
    const auto* resources = json.getProperty ("resources", {}).getArray();
    if (resources == nullptr)
        return false;

    const auto dataSize = fileSize - dataStart_;
    // Built aside, so index_ is replaced only once every entry has passed the checks.
    std::map<juce::String, IndexEntry> index;

    for (auto& item : *resources)
    {
        const auto& path = item.getProperty ("path", {});
        const auto& size = item.getProperty ("size", {});
        const auto& offset = item.getProperty ("offset", {});

        // A JSON number may arrive as either integer type depending on its size, so both are
        // accepted; a number written as a string is not.
        if (! path.isString() || ! (size.isInt() || size.isInt64()) || ! (offset.isInt() || offset.isInt64()))
            return false;

        // The range test below subtracts instead of adding offset and size, whose sum could
        // overflow. With 100 data bytes, offset 90 and size 20 are refused because 20 is more than
        // the 10 left.
        IndexEntry entry { path.toString(), (juce::int64) offset, (juce::int64) size };

        // An entry must lie wholly inside the file and name a path inside the pack.
        if (! isSafeResourcePath (entry.path) || entry.offset < 0 || entry.size < 0
            || entry.offset > dataSize || entry.size > dataSize - entry.offset)
            return false;

        index.emplace (entry.path, entry); // a repeated path keeps its first entry
    }

    index_ = std::move (index);
    return true;
}

// Empty for an unknown path, for a resource of size 0 and for a failed read; resourceExists tells
// the first two apart.
juce::MemoryBlock CipheredResourceHandler::getResource (const juce::String& path) const
{
    const auto found = index_.find (path);
    if (found == index_.end() || found->second.size == 0)
        return {};

    const auto& entry = found->second;
    juce::MemoryBlock data;
    {
        // Seek and read must stay under one lock, or another thread could move the shared stream
        // between them. Deciphering works on the local block and needs no lock.
        std::lock_guard<std::mutex> g (streamLock_);
        if (stream_ == nullptr || ! stream_->setPosition (dataStart_ + entry.offset))
            return {};

        // Read in pieces: the 32-bit read count must not limit an entry's size.
        data.setSize ((size_t) entry.size);
        auto* dest = static_cast<char*> (data.getData());
        juce::int64 done = 0;
        while (done < entry.size)
        {
            // At most 16777216 bytes at a time: an entry of 40000000 bytes takes two full pieces
            // and a last one of 6445568.
            const auto chunk = (int) std::min<juce::int64> (entry.size - done, 1 << 24);
            const auto got = stream_->read (dest + done, chunk);
            // The file ended early or failed to read; a partly filled block is never returned.
            if (got <= 0)
                return {};
            done += got;
        }
    }
    return XorCiphering (key_, XorCiphering::fromKeyStart).decipher (data);
}

bool CipheredResourceHandler::resourceExists (const juce::String& path) const
{
    return index_.find (path) != index_.end();
}

// The digest covers the pack as stored, header and ciphered bytes included. It is computed by
// opening the file afresh, so the shared stream keeps its position and no lock is taken.
juce::MD5 CipheredResourceHandler::getResourcesMD5() const
{
    if (stream_ == nullptr)
        return {};
    return juce::MD5 (stream_->getFile());
}

juce::String CipheredResourceHandler::wildcardToRegex (const juce::String& pattern)
{
    return pattern.replace (".", "\\.").replace ("*", "[^/]+");
}

// The whole path has to match, and results come in the sorted order of the index. A pattern
// without a star can still match one exact path.
std::list<juce::String> CipheredResourceHandler::listResources (juce::StringRef pattern) const
{
    std::list<juce::String> result;
    std::regex expression;
    try
    {
        expression = std::regex (wildcardToRegex (pattern).toStdString(), std::regex::ECMAScript);
    }
    catch (const std::regex_error&)
    {
        return result; // a pattern with other regex syntax in it matches nothing
    }

    for (auto& entry : index_)
        if (std::regex_match (entry.first.toStdString(), expression))
            result.push_back (entry.first);

    return result;
}

//==============================================================================
FolderResourceHandler::FolderResourceHandler (const juce::File& firstFolder)
{
    addFolder (firstFolder);
}

// The order of adding is the order of search, so an earlier folder hides same-named files of a
// later one in getResource.
void FolderResourceHandler::addFolder (const juce::File& folder)
{
    folders_.push_back (folder);
}

// A refused path gives an empty File, which does not exist as a file, so the lookups pass over it
// without a check of their own.
juce::File FolderResourceHandler::fileIn (const juce::File& folder, const juce::String& path)
{
    if (! isSafeResourcePath (path))
        return {};
    return folder.getChildFile (path);
}

// The first folder that has the file ends the search, even when the file is empty.
juce::MemoryBlock FolderResourceHandler::getResource (const juce::String& path) const
{
    for (auto& folder : folders_)
    {
        const auto file = fileIn (folder, path);
        if (file.existsAsFile())
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            return data;
        }
    }
    return {};
}

bool FolderResourceHandler::resourceExists (const juce::String& path) const
{
    for (auto& folder : folders_)
        if (fileIn (folder, path).existsAsFile())
            return true;
    return false;
}

// Collects the file from every folder that has it, in search order, where getResource stops at the
// first.
std::vector<juce::MemoryBlock> FolderResourceHandler::getResources (const juce::String& path) const
{
    std::vector<juce::MemoryBlock> copies;
    for (auto& folder : folders_)
    {
        const auto file = fileIn (folder, path);
        if (file.existsAsFile())
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            copies.push_back (std::move (data));
        }
    }
    return copies;
}

juce::MD5 FolderResourceHandler::getResourcesMD5() const
{
    return {}; // all zero: a folder tree has no single digest
}

std::list<juce::String> FolderResourceHandler::listResources (juce::StringRef patternRef) const
{
    std::list<juce::String> result;
    const juce::String pattern (patternRef);
    const auto star = pattern.lastIndexOfChar ('*');
    if (star < 0)
        return result;

    // The folder part ends at the last slash before the star; the rest is the file wildcard.
    const auto slash = pattern.substring (0, star).lastIndexOfChar ('/');
    const auto folderPath = slash < 0 ? juce::String() : pattern.substring (0, slash);
    const auto wildcard = pattern.substring (slash + 1);

    if (folderPath.isNotEmpty() && ! isSafeResourcePath (folderPath))
        return result;
    if (wildcard.containsChar ('/'))
        return result;

    // Results are grouped by folder, and a relative path present in two folders is listed twice.
    for (auto& folder : folders_)
    {
        const auto dir = folderPath.isEmpty() ? folder : folder.getChildFile (folderPath);
        if (! dir.isDirectory())
            continue;

        auto files = dir.findChildFiles (juce::File::findFiles, false, wildcard);
        files.sort(); // a steady order, whatever the file system's
        for (auto& f : files)
            result.push_back (f.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
    }
    return result;
}

//==============================================================================
juce::StringArray ResourceManager::registeredPackageNames()
{
    juce::StringArray names;
    // Asking for the names must not create the environment; without one the list is empty.
    if (auto* environment = RuntimeEnvironment::getInstanceWithoutCreating())
        for (auto* package : environment->getPackages())
            names.add (package->getName());
    return names;
}

ResourceManager& ResourceManager::instance()
{
    // Never deleted, so the manager can still be used while static objects are being destroyed.
    static ResourceManager* const instance_ = new ResourceManager();
    return *instance_;
}

bool ResourceManager::initialize (const juce::String& path)
{
    return initialize (path, registeredPackageNames());
}

// A blank path, a missing file or a file with another extension gives false and leaves the current
// handler in place. A folder's handler is installed whatever its own initialize answers.
bool ResourceManager::initialize (const juce::String& path, const juce::StringArray& packageNames)
{
    if (path.trim().isEmpty())
        return false;

    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path)
                                                        : juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (file.isDirectory())
    {
        auto handler = std::make_unique<FolderResourceHandler> (file);

        // Climbs from the folder itself towards the root, which is its own parent and ends the
        // loop. Only the nearest suite folder counts.
        for (auto dir = file; dir != dir.getParentDirectory(); dir = dir.getParentDirectory())
        {
            if (! ResourceManagerInitializer::isVelaruneSuiteFolder (dir))
                continue;

            // Library folders come after the folder asked for, so its files win over a library's,
            // and libraries rank in the order of packageNames.
            for (auto& name : packageNames)
            {
                const auto libraryResources = dir.getChildFile ("Src").getChildFile ("Libs").getChildFile (name).getChildFile ("Resources");
                if (libraryResources.isDirectory())
                    handler->addFolder (libraryResources);
            }
            break;
        }

        const bool ok = handler->initialize();
        handler_ = std::move (handler);
        return ok;
    }

    // The comparison is case-sensitive: ".DAT" is not taken for a pack.
    if (file.existsAsFile() && file.getFileExtension() == ".dat")
    {
        auto handler = std::make_unique<CipheredResourceHandler> (std::make_unique<juce::FileInputStream> (file));
        // A pack that cannot be read would leave the program with no resources at all; the
        // installed handler stays instead.
        if (! handler->initialize())
            return false;
        handler_ = std::move (handler);
        return true;
    }

    return false;
}

// Takes ownership and destroys the previous handler. No lock guards the swap, so no other thread
// may be using the manager meanwhile. Null is allowed and makes lookups answer empty.
void ResourceManager::setHandler (std::unique_ptr<ResourceHandler> handler)
{
    handler_ = std::move (handler);
}

juce::MemoryBlock ResourceManager::getResource (const juce::String& path) const
{
    return handler_ != nullptr ? handler_->getResource (path) : juce::MemoryBlock();
}

// Returns the resource path unchanged when the resource exists, not a location on disk, and an
// empty string otherwise.
juce::String ResourceManager::getResourceRealPath (const juce::String& path) const
{
    return handler_ != nullptr && handler_->resourceExists (path) ? path : juce::String();
}

std::list<juce::String> ResourceManager::listResources (juce::StringRef pattern) const
{
    return handler_ != nullptr ? handler_->listResources (pattern) : std::list<juce::String>();
}

std::vector<juce::MemoryBlock> ResourceManager::getAllCopies (const juce::String& path) const
{
    if (handler_ == nullptr)
        return {};
    // Only a handler able to hold several copies is asked for all of them; any other yields at
    // most one, and an empty resource then counts as none.
    if (auto* multipart = dynamic_cast<const MultipartResourceHandler*> (handler_.get()))
        return multipart->getResources (path);

    auto data = handler_->getResource (path);
    if (data.isEmpty())
        return {};
    return { data };
}

// The first existing candidate wins. For "Demo" run as /opt/x/bin/Demo these are
// /opt/x/bin/Demo.dat, then /opt/x/share/demo/Demo.dat, then the pack of a marked build folder.
juce::File ResourceManager::locatePackFile (const juce::String& appName, const juce::File& executable)
{
    const auto packName = appName + ".dat";
    const auto exeFolder = executable.getParentDirectory();

    juce::Array<juce::File> candidates;
    candidates.add (exeFolder.getChildFile (packName));
    candidates.add (exeFolder.getParentDirectory().getChildFile ("share").getChildFile (appName.toLowerCase()).getChildFile (packName));

    // A development build: the pack is produced at the top of the build folder. Only a folder
    // the build marked counts, so that no pack left in a folder above an installed program
    // (a home folder, "/tmp") is ever taken.
    const auto buildTree = findBuildTree (appName, executable);
    if (buildTree != juce::File())
        candidates.add (buildTree.getChildFile (packName));

    for (auto& f : candidates)
        if (f.existsAsFile())
            return f;
    return {};
}

juce::String ResourceManager::buildTreeMarkerName (const juce::String& appName)
{
    return appName + ".buildtree";
}

juce::File ResourceManager::findBuildTree (const juce::String& appName, const juce::File& executable)
{
    // The search starts one level above the executable's folder, climbs at most
    // buildTreeSearchDepth levels and stops before the root.
    auto folder = executable.getParentDirectory().getParentDirectory();
    for (int level = 0; level < buildTreeSearchDepth && folder != folder.getParentDirectory(); ++level, folder = folder.getParentDirectory())
    {
        const auto marker = folder.getChildFile (buildTreeMarkerName (appName));
        if (! marker.existsAsFile())
            continue;
        // A marker copied elsewhere names another folder.
        const auto named = marker.loadFileAsString().trim();
        // With an error code, a named folder that no longer exists compares as different instead
        // of throwing. Comparing the folders themselves also accepts another spelling, such as a
        // path through a symbolic link.
        std::error_code error;
        const bool same = juce::File::isAbsolutePath (named)
                          && std::filesystem::equivalent (named.toStdString(), folder.getFullPathName().toStdString(), error);
        // The nearest marker decides: if it names another folder, the search ends with nothing
        // instead of climbing on.
        return same ? folder : juce::File();
    }
    return {};
}

//==============================================================================
bool ResourceManagerInitializer::isVelaruneSuiteFolder (const juce::File& folder)
{
    // All three subfolders must be there, so a folder that merely shares one of the names is not
    // taken.
    return folder.isDirectory()
        && folder.getChildFile ("DevTools").isDirectory()
        && folder.getChildFile ("UnitTestFiles").isDirectory()
        && folder.getChildFile ("ContinuousIntegration").isDirectory();
}
} // namespace common
