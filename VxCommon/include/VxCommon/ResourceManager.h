#pragma once

#include <VxCommon/Interface.h>
#include <VxCommon/Scramblers.h>

#include <JuceHeader.h>

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace common
{
/** Source of the program's resources: files addressed by relative paths such as
    "config/usermessages.xml", with "/" between the parts. */
class ResourceHandler : public Interface
{
public:
    virtual juce::MemoryBlock getResource (const juce::String& path) const = 0;
    virtual bool resourceExists (const juce::String& path) const = 0;
    virtual juce::MD5 getResourcesMD5() const = 0;
    virtual bool initialize() = 0;

    // Paths matching a pattern made of a folder path, "/" and a file-name wildcard with one
    // star, such as "ui/component_templates/" followed by "*.vxct".
    virtual std::list<juce::String> listResources (juce::StringRef pattern) const = 0;

    /** A resource path is accepted only when it stays inside its folder: not empty, not
        absolute, no backslash, no "." or ".." part, no empty part. */
    static bool isSafeResourcePath (const juce::String& path);
};

/** A handler that can hold several copies of one resource (one per resource folder). */
class MultipartResourceHandler : public Interface
{
public:
    /** Every copy of the resource, in folder order. */
    virtual std::vector<juce::MemoryBlock> getResources (const juce::String& path) const = 0;
};

/** Resources read from one scrambled pack file:

        offset 0   5 bytes   signature 0x1D 0xEF 0x27 0xBF 0x01
        offset 5   8 bytes   index length N, unsigned little-endian
        offset 13  N bytes   the scrambled index: JSON {"resources":[{"path","size","offset"}...]}
        13 + N     ...       entry data; an entry occupies size bytes at 13 + N + offset

    The index and each entry are scrambled with the XOR scrambler under the default key,
    each starting afresh at the key's first byte. */
class CipheredResourceHandler : public ResourceHandler
{
public:
    struct IndexEntry
    {
        juce::String path;
        juce::int64 offset = 0;
        juce::int64 size = 0;
    };

    static constexpr std::uint8_t signature[5] { 0x1D, 0xEF, 0x27, 0xBF, 0x01 };
    static constexpr int headerSize = 13;

    /** Takes the stream over; null gives a handler that fails to initialise. */
    explicit CipheredResourceHandler (std::unique_ptr<juce::FileInputStream> stream);

    juce::MemoryBlock getResource (const juce::String& path) const override;
    bool resourceExists (const juce::String& path) const override;
    juce::MD5 getResourcesMD5() const override;

    /** Reads the signature and the index. Returns false for a file that is not a pack, an
        index that is cut short or is not the expected JSON, or an entry that does not lie
        wholly inside the file or names an unsafe path. */
    bool initialize() override;

    std::list<juce::String> listResources (juce::StringRef pattern) const override;

    const std::map<juce::String, IndexEntry>& getIndex() const noexcept { return index_; }

    /** The pattern as an ECMAScript expression: "." becomes "\.", then "*" becomes "[^/]+". */
    static juce::String wildcardToRegex (const juce::String& pattern);

private:
    std::unique_ptr<juce::FileInputStream> stream_;
    juce::int64 dataStart_ = 0;
    XorCiphering::Key key_;
    std::map<juce::String, IndexEntry> index_;
    mutable std::mutex streamLock_; // one stream, read by the message thread and loader workers
};

/** Resources read from a list of folders; earlier folders take precedence. Every call reads
    the disk, so edits in a development tree are seen at once. */
class FolderResourceHandler : public ResourceHandler, public MultipartResourceHandler
{
public:
    FolderResourceHandler() = default;
    explicit FolderResourceHandler (const juce::File& firstFolder);

    void addFolder (const juce::File& folder);
    const std::vector<juce::File>& getFolders() const noexcept { return folders_; }

    juce::MemoryBlock getResource (const juce::String& path) const override;
    bool resourceExists (const juce::String& path) const override;
    juce::MD5 getResourcesMD5() const override;
    bool initialize() override { return true; }
    std::list<juce::String> listResources (juce::StringRef pattern) const override;

    std::vector<juce::MemoryBlock> getResources (const juce::String& path) const override;

private:
    /** The file at path in folder, or an invalid file when the path is unsafe. */
    static juce::File fileIn (const juce::File& folder, const juce::String& path);

    std::vector<juce::File> folders_;
};

/** The process-wide access to resources; delegates to the installed handler. Without a
    handler every resource is missing. */
class ResourceManager
{
public:
    static ResourceManager& instance();

    /** An existing folder: a folder handler with that folder, followed, when the folder lies
        inside a development tree, by the existing "Src/Libs/<package>/Resources" folders of
        the packages registered with the runtime environment.
        An existing ".dat" file: a pack handler.
        Anything else, or a handler that fails to initialise: false, and the handler that was
        installed stays. */
    bool initialize (const juce::String& path);

    /** As above, with the library package names given instead of taken from the runtime
        environment. */
    bool initialize (const juce::String& path, const juce::StringArray& packageNames);

    juce::MemoryBlock getResource (const juce::String& path) const;

    /** The path itself when the resource exists, else the empty string. */
    juce::String getResourceRealPath (const juce::String& path) const;

    std::list<juce::String> listResources (juce::StringRef pattern) const;

    /** Every copy of a resource: all folders' copies with a multi-folder handler, else the
        one resource (none when it is missing or empty). */
    std::vector<juce::MemoryBlock> getAllCopies (const juce::String& path) const;

    const ResourceHandler* getHandler() const noexcept { return handler_.get(); }

    /** Installs a handler directly (tests and tools). */
    void setHandler (std::unique_ptr<ResourceHandler> handler);

    /** Where the program finds its pack "<appName>.dat": beside the executable, then in the
        installation's "share/<appName in lower case>" folder, then, for a program run from a
        build folder, at the top of that build folder (findBuildTree). An invalid file when none
        exists. Nothing else above the program is looked at. */
    static juce::File locatePackFile (const juce::String& appName, const juce::File& executable);

    /** The file a build writes at the top of its build folder, beside the pack it makes:
        "<appName>.buildtree", holding that folder's full path. */
    static juce::String buildTreeMarkerName (const juce::String& appName);

    /** How many folders above the executable's own a build folder's top is looked for. */
    static constexpr int buildTreeSearchDepth = 6;

    /** The top of the build folder the executable lies in: the nearest of the few folders
        above it holding a build-tree marker that names that very folder. An invalid file
        when there is none. */
    static juce::File findBuildTree (const juce::String& appName, const juce::File& executable);

    ResourceManager (const ResourceManager&) = delete;
    ResourceManager& operator= (const ResourceManager&) = delete;

private:
    ResourceManager() = default;
    ~ResourceManager() = default; // lives until the process ends

    static juce::StringArray registeredPackageNames();

    std::unique_ptr<ResourceHandler> handler_;
};

class ResourceManagerInitializer
{
public:
    /** True for a folder holding the three folders "DevTools", "UnitTestFiles" and
        "ContinuousIntegration": the root of a development tree. */
    static bool isVelaruneSuiteFolder (const juce::File& folder);
};
} // namespace common
