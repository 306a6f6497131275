#include <mixer/MarquenUpdate.h>
#include <uaclib/Diagnostics.h>

#include <mixer/GuardedJson.h>
#include <mixer/WebTransfer.h>

#include <atomic>
#include <iostream>
#include <map>
#include <thread>

#include <sys/stat.h>

/** The feed text a snapshot keeps. */
struct MarquenUpdate::FeedSnapshot::State
{
    bool read = false;
    juce::String text;
};

namespace
{
constexpr int maxRedirects = 5;
constexpr int writeBufferBytes = 16384;

juce::CriticalSection& settingsLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::String& serverUrlSetting()
{
    static juce::String url (MarquenUpdate::defaultUpdateServerURL);
    return url;
}

juce::int64 maxFeedBytes = MarquenUpdate::defaultMaxFeedBytes;
juce::int64 maxImageBytes = MarquenUpdate::defaultMaxImageBytes;

/** The checksum of every image stored in this run, by full path, for the check before
    flashing. */
std::map<juce::String, juce::String>& storedChecksums()
{
    static std::map<juce::String, juce::String> checksums;
    return checksums;
}

bool isLoopbackHost (const juce::URL& url)
{
    auto host = url.getDomain().toLowerCase();
    if (host.startsWithChar ('['))
        host = host.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

bool isLocalOrLoopback (const juce::URL& feed)
{
    const auto scheme = feed.getScheme().toLowerCase();
    return scheme == "file" || (scheme == "http" && isLoopbackHost (feed)) || (scheme == "https" && isLoopbackHost (feed));
}

/** Reads at most `limit` bytes of a stream; false when it holds more, or when it is still
    not read at the deadline (a millisecond counter value; 0 for none). */
bool readLimited (juce::InputStream& in, juce::int64 limit, juce::MemoryBlock& out, juce::uint32 deadline = 0)
{
    const auto announced = in.getTotalLength();
    if (announced > limit)
        return false;

    juce::MemoryOutputStream collected (out, false);
    juce::HeapBlock<char> buffer (65536);
    for (;;)
    {
        if (deadline != 0 && juce::Time::getMillisecondCounter() > deadline)
            return false;
        const auto got = in.read (buffer.get(), 65536);
        if (got <= 0)
            break;
        if (collected.getDataSize() + (size_t) got > (size_t) limit)
            return false;
        collected.write (buffer.get(), (size_t) got);
    }
    collected.flush();
    out.setSize (collected.getDataSize());
    return true;
}

/** An address as a log line shows it: servers choose redirect targets, so it is cut short. */
juce::String shownAddress (const juce::URL& address)
{
    constexpr int shown = 200;
    const auto text = address.toString (false);
    return text.length() > shown ? text.substring (0, shown) + "..." : text;
}

bool failLoad (const juce::URL& address, const juce::String& reason)
{
    std::cerr << "Firmware update: " << shownAddress (address) << ": " << reason << std::endl;
    return false;
}

/** Fetches an address that the rules accept, following redirects by hand so that each hop is
    checked against the same rules. A server that does not answer, stalls or takes longer than
    `totalMs` in all gives up the read. */
bool fetch (juce::URL address, const juce::URL& feed, bool isImage, juce::int64 limit, juce::MemoryBlock& out, int totalMs,
            const std::shared_ptr<TransferCancellation>& cancellation = std::make_shared<TransferCancellation>())
{
    out.reset();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) totalMs;
    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        // A server never sends the program to a local file.
        const bool redirectedToFile = hop > 0 && address.isLocalFile();
        if (redirectedToFile || ! MarquenUpdate::isAddressAllowed (address, feed, isImage))
        {
            std::cerr << "Firmware update: address refused: " << shownAddress (address) << std::endl;
            return false;
        }

        if (address.isLocalFile())
        {
            const auto file = address.getLocalFile();
            if (! file.existsAsFile())
                return failLoad (address, "no such file");
            auto in = file.createInputStream();
            if (in == nullptr)
                return failLoad (address, "cannot be read");
            return readLimited (*in, limit, out) || failLoad (address, "larger than " + juce::String (limit) + " bytes");
        }

        TransferCancellation::Stream web (cancellation, address);
        if (! web.connect (MarquenUpdate::connectionTimeoutMs))
            return failLoad (address, cancellation->isCancelled() ? "abandoned" : "no connection");
        const int status = web.getStatusCode();
        const auto headers = web.getResponseHeaders();
        auto* in = &web.getStream();

        if (status >= 300 && status < 400)
        {
            auto location = headers.getValue ("Location", {}).trim();
            if (location.isEmpty())
                return failLoad (address, "redirect without a location");
            if (location.startsWithChar ('/'))
            {
                auto base = address.toString (false);
                const auto afterScheme = base.indexOf ("://");
                const auto pathStart = afterScheme >= 0 ? base.indexOfChar (afterScheme + 3, '/') : -1;
                location = (pathStart >= 0 ? base.substring (0, pathStart) : base) + location;
            }
            address = juce::URL (location);
            continue;
        }

        if (status != 0 && (status < 200 || status >= 300))
            return failLoad (address, "status " + juce::String (status));
        const bool read = readLimited (*in, limit, out, deadline);
        // A cancelled stream ends like a complete one: what it gave is not the answer.
        if (cancellation->isCancelled())
            return failLoad (address, "abandoned");
        if (! read)
            return failLoad (address, juce::Time::getMillisecondCounter() > deadline
                                          ? "not read within " + juce::String (totalMs / 1000) + " s"
                                          : "larger than " + juce::String (limit) + " bytes");
        return true;
    }
    return failLoad (address, "too many redirects");
}

/** Runs a read on a thread of its own. Called on the message thread, the message loop keeps
    running meanwhile, so that the program stays usable while a server takes its time; the
    read's own time-outs bound the wait. */
bool fetchAway (const juce::URL& address, const juce::URL& feed, bool isImage, juce::int64 limit, juce::MemoryBlock& out,
                int totalMs)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || ! messages->isThisTheMessageThread())
        return fetch (address, feed, isImage, limit, out, totalMs);

    std::atomic<bool> done { false };
    bool fetched = false;
    std::thread reader ([&] {
        fetched = fetch (address, feed, isImage, limit, out, totalMs);
        done = true;
    });
    while (! done)
        if (! messages->runDispatchLoopUntil (10))
            break; // the program is quitting: the read ends by itself within its bounds
    reader.join();
    return fetched;
}

/** The snapshot in force, when there is one. */
MarquenUpdate::FeedSnapshot::State* currentSnapshot = nullptr;

juce::String readFeedText()
{
    if (currentSnapshot != nullptr && currentSnapshot->read)
        return currentSnapshot->text;

    const juce::URL feed (MarquenUpdate::getUpdateServerURL());
    juce::MemoryBlock data;
    juce::int64 limit;
    {
        const juce::ScopedLock sl (settingsLock());
        limit = maxFeedBytes;
    }
    juce::String text;
    if (! feed.isEmpty() && fetchAway (feed, feed, false, limit, data, MarquenUpdate::feedReadMs))
        text = data.toString();

    if (currentSnapshot != nullptr)
    {
        currentSnapshot->read = true;
        currentSnapshot->text = text;
    }
    return text;
}

void makePrivate (const juce::File& folder)
{
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
}
} // namespace

const char* const MarquenUpdate::defaultUpdateServerURL = "https://update.marquen.com/products.json";

MarquenUpdate::FeedSnapshot::FeedSnapshot()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (currentSnapshot == nullptr)
    {
        state = std::make_unique<State>();
        currentSnapshot = state.get();
    }
}

MarquenUpdate::FeedSnapshot::FeedSnapshot (const juce::String& feedText)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (currentSnapshot == nullptr)
    {
        state = std::make_unique<State>();
        state->read = true;
        state->text = feedText;
        currentSnapshot = state.get();
    }
}

MarquenUpdate::FeedSnapshot::~FeedSnapshot()
{
    if (state != nullptr && currentSnapshot == state.get())
        currentSnapshot = nullptr;
}

//==============================================================================
/** What a feed read's thread and its owner share; `done` is only touched on the message
    thread. */
struct MarquenUpdate::FeedRead::Shared
{
    std::shared_ptr<TransferCancellation> cancellation = std::make_shared<TransferCancellation>();
    Done done;
};

MarquenUpdate::FeedRead::FeedRead (Done doneToCall) : shared (std::make_shared<Shared>())
{
    JUCE_ASSERT_MESSAGE_THREAD
    shared->done = std::move (doneToCall);
    const juce::URL feed (getUpdateServerURL());
    juce::int64 limit;
    {
        const juce::ScopedLock sl (settingsLock());
        limit = maxFeedBytes;
    }
    thread = std::thread ([feed, limit, cancellation = shared->cancellation, owner = std::weak_ptr<Shared> (shared)]
    {
        juce::MemoryBlock data;
        juce::String text;
        if (! feed.isEmpty() && fetch (feed, feed, false, limit, data, feedReadMs, cancellation))
            text = data.toString();
        if (cancellation->isCancelled())
            return;
        juce::MessageManager::callAsync ([owner, text]
        {
            // Held while `done` runs: it may destroy the read that called it.
            if (auto alive = owner.lock())
                if (! alive->cancellation->isCancelled() && alive->done != nullptr)
                {
                    const auto done = alive->done;
                    done (text);
                }
        });
    });
}

MarquenUpdate::FeedRead::~FeedRead()
{
    cancel();
    if (thread.joinable())
        thread.join();
}

void MarquenUpdate::FeedRead::cancel()
{
    shared->cancellation->cancel();
}

void MarquenUpdate::setUpdateServerURL (const juce::String& address)
{
    const juce::ScopedLock sl (settingsLock());
    serverUrlSetting() = address;
}

juce::String MarquenUpdate::getUpdateServerURL()
{
    const juce::ScopedLock sl (settingsLock());
    return serverUrlSetting();
}

void MarquenUpdate::setSizeLimits (juce::int64 feedBytes, juce::int64 imageBytes)
{
    const juce::ScopedLock sl (settingsLock());
    maxFeedBytes = feedBytes;
    maxImageBytes = imageBytes;
}

bool MarquenUpdate::isAddressAllowed (const juce::URL& address, const juce::URL& feed, bool isImage)
{
    const auto scheme = address.getScheme().toLowerCase();
    if (scheme == "https")
        return true;

    if (! isImage)
        return scheme == "file" || (scheme == "http" && isLoopbackHost (address));

    return (scheme == "http" || scheme == "file") && isLocalOrLoopback (feed);
}

juce::File MarquenUpdate::getDefaultDownloadFolder()
{
    auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto root = juce::File::isAbsolutePath (cache)
                          ? juce::File (cache)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return root.getChildFile ("Marquen").getChildFile ("Zo").getChildFile ("Update");
}

namespace
{
juce::var findRelease (const juce::String& text, const juce::String& productName, const juce::String& componentName);
}

juce::var MarquenUpdate::findLatestRelease (const juce::String& productName, const juce::String& componentName)
{
    return findRelease (readFeedText(), productName, componentName);
}

juce::String MarquenUpdate::getLatestVersionString (const juce::String& productName, const juce::String& componentName,
                                                    bool& feedRead)
{
    const auto text = readFeedText();
    feedRead = text.isNotEmpty();
    const auto release = findRelease (text, productName, componentName);
    if (release.isVoid())
        return {};
    return release.getProperty ("version", {}).toString();
}

namespace
{
juce::var findRelease (const juce::String& text, const juce::String& productName, const juce::String& componentName)
{
    if (text.isEmpty())
        return {};

    juce::var root;
    if (GuardedJson::parse (text, "firmware feed", root).failed() || ! root.isObject())
        return {};

    const auto products = root.getProperty ("products", {});
    if (! products.isArray())
        return {};

    const auto wantedProduct = productName.toLowerCase();
    for (const auto& product : *products.getArray())
    {
        if (product.getProperty ("name", "not present").toString().toLowerCase() != wantedProduct)
            continue;

        // A product without a component list has nothing to offer; the next one may.
        const auto components = product.getProperty ("components", {});
        if (! components.isArray())
            continue;

        for (const auto& component : *components.getArray())
        {
            if (component.getProperty ("name", "not present").toString().toLowerCase() != componentName)
                continue;
            const auto release = component.getProperty ("latest_release", {});
            if (release.isObject())
                return release;
        }
    }
    return {};
}
} // namespace

juce::String MarquenUpdate::getLatestVersionString (const juce::String& productName, const juce::String& componentName)
{
    const auto release = findLatestRelease (productName, componentName);
    if (release.isVoid())
        return {};
    return release.getProperty ("version", {}).toString();
}

juce::String MarquenUpdate::downloadLatestVersion (const juce::String& productName, const juce::String& componentName,
                                                   const juce::String& folderText)
{
    const auto release = findLatestRelease (productName, componentName);
    if (release.isVoid())
        return {};

    const bool defaultFolder = folderText.isEmpty();
    if (! defaultFolder && ! juce::File::isAbsolutePath (folderText))
        return {};
    const auto folder = defaultFolder ? getDefaultDownloadFolder() : juce::File (folderText);

    const auto checksum = release.getProperty ("checksum", {}).toString();
    const auto binary = release.getProperty ("binary", {});
    const auto addressValue = binary.getProperty ("url", {});

    UacLib::debugLine (juce::JSON::toString (release, false, 15));
    UacLib::debugLine (addressValue.toString());

    if (! release.isObject() || ! addressValue.isString())
        return {};

    const juce::URL address (addressValue.toString().replace (" ", "%20"));
    if (address.isEmpty())
        return {};

    juce::int64 limit;
    {
        const juce::ScopedLock sl (settingsLock());
        limit = maxImageBytes;
    }
    juce::MemoryBlock image;
    if (! fetchAway (address, juce::URL (getUpdateServerURL()), true, limit, image, imageReadMs))
        return {};

    if (juce::MD5 (image).toHexString() != checksum)
        return {};

    // The stored name is the address's last path segment, decoded, made a legal file name
    // that stays inside the folder.
    // A plus sign in a path is itself, not an encoded space.
    auto name = juce::URL::removeEscapeChars (address.getSubPath (false).replace ("+", "%2B"))
                    .fromLastOccurrenceOf ("/", false, false);
    name = juce::File::createLegalFileName (name);
    if (name.isEmpty() || name.containsOnly ("."))
        name = "firmware.bin";
    const auto target = folder.getChildFile (name);
    if (target.getParentDirectory() != folder)
        return {};

    if (! folder.createDirectory())
        return {};
    if (defaultFolder)
    {
        // Marquen, Zo and Update: only the user reaches the images.
        makePrivate (folder.getParentDirectory().getParentDirectory());
        makePrivate (folder.getParentDirectory());
        makePrivate (folder);
    }

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile(), writeBufferBytes);
        if (! out.openedOk() || ! out.write (image.getData(), image.getSize()))
            return {};
        out.flush();
        if (out.getStatus().failed())
            return {};
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return {};

    {
        const juce::ScopedLock sl (settingsLock());
        storedChecksums()[target.getFullPathName()] = checksum;
    }
    return target.getFullPathName();
}

bool MarquenUpdate::loadImageForFlashing (const juce::File& file, juce::MemoryBlock& image)
{
    image.reset();
    juce::int64 limit;
    juce::String expected;
    {
        const juce::ScopedLock sl (settingsLock());
        limit = maxImageBytes;
        const auto known = storedChecksums().find (file.getFullPathName());
        if (known != storedChecksums().end())
            expected = known->second;
    }

    auto in = file.existsAsFile() ? file.createInputStream() : nullptr;
    if (in == nullptr || ! readLimited (*in, limit, image) || image.isEmpty())
    {
        image.reset();
        return false;
    }

    if (expected.isNotEmpty() && juce::MD5 (image).toHexString() != expected)
    {
        std::cerr << "Firmware image changed since it was downloaded: " << file.getFullPathName() << std::endl;
        image.reset();
        return false;
    }
    return true;
}
