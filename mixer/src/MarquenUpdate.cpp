#include <mixer/MarquenUpdate.h>
#include <uaclib/Diagnostics.h>

#include <mixer/CheckedFiles.h>
#include <mixer/GuardedJson.h>
#include <mixer/WebTransfer.h>

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>

#include <sys/stat.h>

/** The feed text a snapshot keeps. */
struct MarquenUpdate::FeedSnapshot::State
{
    bool read = false;
    MarquenUpdate::FeedReply reply;
};

namespace
{
constexpr int maxRedirects = 5;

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
    `totalMs` in all gives up the read, and so does a cancel. On a failure, `unusable` tells
    whether the server did answer, with something that cannot be used (a failure status, cut
    short, or too large), rather than not at all; `failedStatus` gets that failure status. */
bool fetch (juce::URL address, const juce::URL& feed, bool isImage, juce::int64 limit, juce::MemoryBlock& out, int totalMs,
            const TransferCancellation& cancellation, bool* unusable = nullptr, int* failedStatus = nullptr)
{
    out.reset();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) totalMs;
    const auto answeredUnusably = [unusable] {
        if (unusable != nullptr)
            *unusable = true;
    };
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
            // Never waits on a pipe or a device named there.
            const auto reading = CheckedFiles::readFile (address.getLocalFile(), limit, out);
            using Outcome = CheckedFiles::Reading::Outcome;
            switch (reading.outcome)
            {
                case Outcome::read: return true;
                case Outcome::nothingThere: return failLoad (address, "no such file");
                case Outcome::tooLarge: answeredUnusably(); return failLoad (address, reading.reason);
                case Outcome::notAFile: return failLoad (address, reading.reason);
                case Outcome::unreadable: return failLoad (address, "cannot be read");
            }
            return false;
        }

        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return failLoad (address, "not read within " + juce::String (totalMs / 1000) + " s");
        WebTransfer::Limits limits;
        limits.connectionTimeoutMs = MarquenUpdate::connectionTimeoutMs;
        limits.totalMs = (int) (deadline - now);
        limits.maximumBytes = limit;
        auto reply = WebTransfer::get (address, limits, cancellation);
        if (reply.ending == WebTransfer::Ending::cancelled)
            return failLoad (address, "abandoned");
        if (reply.ending == WebTransfer::Ending::noConnection)
            return failLoad (address, "no connection");
        if (reply.ending == WebTransfer::Ending::notStarted)
            return failLoad (address, "not read: the web library cannot limit it to http and https");

        const int status = reply.status;
        if (status >= 300 && status < 400)
        {
            auto location = reply.location;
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

        if (status < 200 || status >= 300)
        {
            // The server answered, with something that is no feed or image.
            answeredUnusably();
            if (failedStatus != nullptr)
                *failedStatus = status;
            return failLoad (address, "status " + juce::String (status));
        }
        switch (reply.ending)
        {
            case WebTransfer::Ending::complete: out = std::move (reply.body); return true;
            case WebTransfer::Ending::tooLarge:
                answeredUnusably();
                return failLoad (address, "larger than " + juce::String (limit) + " bytes");
            case WebTransfer::Ending::cutShort: answeredUnusably(); return failLoad (address, "the answer was cut short");
            case WebTransfer::Ending::tooSlow:
                return failLoad (address, juce::Time::getMillisecondCounter() >= deadline
                                              ? "not read within " + juce::String (totalMs / 1000) + " s"
                                              : juce::String ("the answer stalled"));
            case WebTransfer::Ending::noConnection:
            case WebTransfer::Ending::cancelled:
            case WebTransfer::Ending::notStarted: break;
        }
        return failLoad (address, "no connection");
    }
    return failLoad (address, "too many redirects");
}

/** Runs a read on a thread of its own. Called on the message thread, the message loop keeps
    running meanwhile, so that the program stays usable while a server takes its time; the
    read's own time-outs bound the wait, and a cancel or the program's quit ends it at once:
    the read is then abandoned and ends on its own thread, unwaited. */
bool fetchAway (const juce::URL& address, const juce::URL& feed, bool isImage, juce::int64 limit, juce::MemoryBlock& out,
                int totalMs, std::shared_ptr<TransferCancellation> cancellation = {}, bool* unusable = nullptr,
                int* failedStatus = nullptr)
{
    if (cancellation == nullptr)
        cancellation = std::make_shared<TransferCancellation>();
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || ! messages->isThisTheMessageThread())
        return fetch (address, feed, isImage, limit, out, totalMs, *cancellation, unusable, failedStatus);

    // Shared with the reading thread, which may go on alone for a while once abandoned.
    struct Read
    {
        std::atomic<bool> done { false };
        bool fetched = false, unusable = false;
        int failedStatus = 0;
        juce::MemoryBlock data;
    };
    auto read = std::make_shared<Read>();
    WebTransfer::startDetached ([read, address, feed, isImage, limit, totalMs, cancellation] {
        read->fetched = fetch (address, feed, isImage, limit, read->data, totalMs, *cancellation, &read->unusable,
                               &read->failedStatus);
        read->done = true;
    });
    while (! read->done && ! cancellation->isCancelled())
        if (! messages->runDispatchLoopUntil (10))
            break; // the program is quitting

    if (! read->done)
    {
        cancellation->cancel();
        return false;
    }
    if (unusable != nullptr)
        *unusable = read->unusable;
    if (failedStatus != nullptr)
        *failedStatus = read->failedStatus;
    out = std::move (read->data);
    return read->fetched;
}

/** The snapshot in force, when there is one. */
MarquenUpdate::FeedSnapshot::State* currentSnapshot = nullptr;

MarquenUpdate::FeedReply readFeed()
{
    if (currentSnapshot != nullptr && currentSnapshot->read)
        return currentSnapshot->reply;

    const juce::URL feed (MarquenUpdate::getUpdateServerURL());
    juce::MemoryBlock data;
    juce::int64 limit;
    {
        const juce::ScopedLock sl (settingsLock());
        limit = maxFeedBytes;
    }
    MarquenUpdate::FeedReply reply;
    bool unusable = false;
    if (! feed.isEmpty()
        && fetchAway (feed, feed, false, limit, data, MarquenUpdate::feedReadMs, {}, &unusable, &reply.status))
    {
        reply.answered = true;
        reply.text = data.toString();
    }
    else
    {
        reply.answered = unusable;
    }

    if (currentSnapshot != nullptr)
    {
        currentSnapshot->read = true;
        currentSnapshot->reply = reply;
    }
    return reply;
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

MarquenUpdate::FeedSnapshot::FeedSnapshot (const FeedReply& reply)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (currentSnapshot == nullptr)
    {
        state = std::make_unique<State>();
        state->read = true;
        state->reply = reply;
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
    /** What the reading thread holds: it may go on after the read was abandoned, and must
        not be the one to let go of `done` and what that holds. */
    struct Reading
    {
        TransferCancellation cancellation;
        /** Held while the answer is posted, and by a cancel: once cancelled, nothing is
            posted. */
        std::mutex posting;
    };

    std::shared_ptr<Reading> reading = std::make_shared<Reading>();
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
    WebTransfer::startDetached ([feed, limit, reading = shared->reading, owner = std::weak_ptr<Shared> (shared)]
    {
        juce::MemoryBlock data;
        FeedReply reply;
        bool unusable = false;
        if (! feed.isEmpty()
            && fetch (feed, feed, false, limit, data, feedReadMs, reading->cancellation, &unusable, &reply.status))
        {
            reply.answered = true;
            reply.text = data.toString();
        }
        else
        {
            reply.answered = unusable;
        }

        const std::lock_guard<std::mutex> guard (reading->posting);
        if (reading->cancellation.isCancelled())
            return;
        juce::MessageManager::callAsync ([owner, reply]
        {
            // Held while `done` runs: it may destroy the read that called it.
            if (auto alive = owner.lock())
                if (! alive->reading->cancellation.isCancelled() && alive->done != nullptr)
                {
                    const auto done = alive->done;
                    done (reply);
                }
        });
    });
}

MarquenUpdate::FeedRead::~FeedRead()
{
    cancel();
}

void MarquenUpdate::FeedRead::cancel()
{
    const std::lock_guard<std::mutex> guard (shared->reading->posting);
    shared->reading->cancellation.cancel();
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
    return CheckedFiles::userBaseFolder ("XDG_CACHE_HOME", ".cache").getChildFile ("Marquen").getChildFile ("Zo").getChildFile ("Update");
}

namespace
{
juce::var findRelease (const MarquenUpdate::FeedReply& reply, const juce::String& productName,
                       const juce::String& componentName, MarquenUpdate::FeedState* state = nullptr);
}

juce::var MarquenUpdate::findLatestRelease (const juce::String& productName, const juce::String& componentName)
{
    return findRelease (readFeed(), productName, componentName);
}

juce::String MarquenUpdate::getLatestVersionString (const juce::String& productName, const juce::String& componentName,
                                                    FeedState& state, int* failedStatus)
{
    const auto reply = readFeed();
    if (failedStatus != nullptr)
        *failedStatus = reply.status;
    const auto release = findRelease (reply, productName, componentName, &state);
    if (release.isVoid())
        return {};
    return release.getProperty ("version", {}).toString();
}

namespace
{
juce::var findRelease (const MarquenUpdate::FeedReply& reply, const juce::String& productName,
                       const juce::String& componentName, MarquenUpdate::FeedState* state)
{
    using FeedState = MarquenUpdate::FeedState;
    const auto tell = [state] (FeedState s) {
        if (state != nullptr)
            *state = s;
    };
    tell (reply.answered ? FeedState::unusable : FeedState::notReached);
    if (reply.text.isEmpty())
        return {};

    juce::var root;
    if (GuardedJson::parse (reply.text, "firmware feed", root).failed() || ! root.isObject())
        return {};

    const auto products = root.getProperty ("products", {});
    if (! products.isArray())
        return {};
    tell (FeedState::read);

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
                                                   const juce::String& folderText,
                                                   const std::shared_ptr<TransferCancellation>& cancellation,
                                                   DownloadFailure* failure)
{
    DownloadFailure ignored;
    auto& why = failure != nullptr ? *failure : ignored;
    why = {};
    why.host = juce::URL (getUpdateServerURL()).getDomain();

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
    if (const auto imageHost = address.getDomain(); imageHost.isNotEmpty())
        why.host = imageHost;

    juce::int64 limit;
    {
        const juce::ScopedLock sl (settingsLock());
        limit = maxImageBytes;
    }
    juce::MemoryBlock image;
    bool unusable = false;
    if (! fetchAway (address, juce::URL (getUpdateServerURL()), true, limit, image, imageReadMs, cancellation, &unusable,
                     &why.status))
        return {};

    const auto received = juce::MD5 (image).toHexString();
    if (received != checksum)
    {
        // The announced value is the server's text: shown only when it is what an MD5 looks like.
        const auto announced = checksum.isEmpty() ? juce::String ("none")
                               : checksum.length() == received.length() && checksum.containsOnly ("0123456789abcdef")
                                   ? checksum
                                   : juce::String ("not a lower-case MD5");
        failLoad (address, "checksum mismatch, image refused (announced: " + announced + ", image: " + received + ")");
        return {};
    }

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

    if (why.notStored = CheckedFiles::makeFolder (folder); why.notStored.failed())
    {
        std::cerr << "Firmware update: image not stored: " << why.notStored.getErrorMessage() << std::endl;
        return {};
    }
    if (defaultFolder)
    {
        // Marquen, Zo and Update: only the user reaches the images.
        makePrivate (folder.getParentDirectory().getParentDirectory());
        makePrivate (folder.getParentDirectory());
        makePrivate (folder);
    }

    if (why.notStored = CheckedFiles::replaceWithData (target, image.getData(), image.getSize()); why.notStored.failed())
    {
        std::cerr << "Firmware update: image not stored: " << why.notStored.getErrorMessage() << std::endl;
        return {};
    }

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

    // A pipe or a device named as the image is refused without waiting on it.
    if (const auto reading = CheckedFiles::readFile (file, limit, image); ! reading.wasRead() || image.isEmpty())
    {
        if (reading.outcome == CheckedFiles::Reading::Outcome::notAFile)
            std::cerr << "Firmware update: " << CheckedFiles::failure (file, reading.reason).getErrorMessage() << std::endl;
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
