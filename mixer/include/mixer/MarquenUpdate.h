#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

class TransferCancellation;

/** Reads the maker's firmware feed (JSON), finds the latest release of one firmware component
    of one product, and downloads, verifies and stores its image.

    Addresses: the feed must be https, or a "file:" address, or http on the loopback host
    (127.0.0.1, localhost, ::1). An image must be https; http and "file:" images are taken
    only when the feed itself is local or on the loopback host. Redirects are followed (up to
    five) only to addresses that the same rules accept. A read gives up when the server does not
    answer or stalls for connectionTimeoutMs, or when the feed takes feedReadMs (an image
    imageReadMs) in all. Called on the message thread, the transfer runs on a thread of its own
    while the message loop goes on (as in a modal loop): the caller waits, the program does not,
    and the program's quit ends the wait at once, abandoning the read. Elsewhere everything
    runs on the calling thread. */
class MarquenUpdate
{
public:
    static constexpr int connectionTimeoutMs = 10000;
    static constexpr int feedReadMs = 30000;
    static constexpr int imageReadMs = 300000;

    /** What a read of the feed gave. */
    struct FeedReply
    {
        /** Whether the server (or the file) answered at all, usable or not. */
        bool answered = false;
        /** What it answered; empty when it did not, or when its answer was cut short or too
            large to take. */
        juce::String text;
        /** The status of an answer that was a failure (404, 500, ...); 0 for none. */
        int status = 0;
    };

    /** What a read of the feed came to, for the user. */
    enum class FeedState
    {
        /** No answer: no connection, or none within the time-outs. */
        notReached,
        /** An answer that is no feed: a failure status, not JSON, cut short, too large, or no
            object with a "products" list. */
        unusable,
        /** A feed, which may list nothing for the product. */
        read
    };

    /** While one exists, the feed is read once: every lookup reuses what the first one read
        (nothing, when it failed), so that one firmware check asks the server once. Message
        thread only; a snapshot made inside another leaves the outer one in force. */
    class FeedSnapshot
    {
    public:
        FeedSnapshot();
        /** A snapshot of a feed already read. */
        explicit FeedSnapshot (const FeedReply& reply);
        ~FeedSnapshot();
        FeedSnapshot (const FeedSnapshot&) = delete;
        FeedSnapshot& operator= (const FeedSnapshot&) = delete;

        struct State;

    private:
        std::unique_ptr<State> state;
    };

    /** Reads the feed on a thread of its own, so that nothing waits for the server: started
        on the message thread, it hands what the feed gave to `done` there, unless it was
        cancelled or destroyed first. Neither cancelling nor the destructor waits for the read:
        it ends on its own thread, abandoned, whatever holds it (a server that says nothing, a
        name lookup that takes its time). Message thread only. */
    class FeedRead
    {
    public:
        using Done = std::function<void (const FeedReply& reply)>;

        explicit FeedRead (Done done);
        ~FeedRead();
        FeedRead (const FeedRead&) = delete;
        FeedRead& operator= (const FeedRead&) = delete;

        /** Abandons the read: `done` is not called. */
        void cancel();

        struct Shared;

    private:
        std::shared_ptr<Shared> shared;
    };

    /** The release object of the first matching component, or a void var. The product name
        matches whatever its letter case; the component name argument is compared with the
        lower-cased feed name as it stands. */
    static juce::var findLatestRelease (const juce::String& productName, const juce::String& componentName);

    /** The release's "version" as text; empty without a release. */
    static juce::String getLatestVersionString (const juce::String& productName, const juce::String& componentName);
    /** The same, telling in `state` what the read of the feed came to, and in `failedStatus`
        (when given) the status of a failure answer, else 0. */
    static juce::String getLatestVersionString (const juce::String& productName, const juce::String& componentName,
                                                FeedState& state, int* failedStatus = nullptr);

    /** What of a failed download the user is told. */
    struct DownloadFailure
    {
        /** The status the image's server answered with, when that was a failure (404...);
            else 0. */
        int status = 0;
        /** Failed when the image came but could not be stored: "<path>: <reason>". */
        juce::Result notStored = juce::Result::ok();
        /** The server the image was asked of (the feed's, before the image's address was
            known): the one that answered, or did not. */
        juce::String host;
    };

    /** Downloads the latest release's image, checks it against the release's MD5 checksum and
        stores it in `folder` (an absolute path; empty for the default download folder) under
        the last segment of its address. Gives the stored file's full path, or empty on any
        failure, with `failure` (when given) telling a failure status or an image not stored.
        Cancelling `cancellation` (any thread) abandons the download: the call then returns at
        once with nothing, while the read ends on its own thread; so does the program's quit. */
    static juce::String downloadLatestVersion (const juce::String& productName, const juce::String& componentName,
                                               const juce::String& folder,
                                               const std::shared_ptr<TransferCancellation>& cancellation = {},
                                               DownloadFailure* failure = nullptr);

    /** Reads a firmware image for flashing. An image that downloadLatestVersion stored is
        checked against its checksum again, so a file changed since is refused. False, with
        the image emptied, when the file cannot be read, is empty, is too large or fails the
        check. */
    static bool loadImageForFlashing (const juce::File& file, juce::MemoryBlock& image);

    //==============================================================================
    /** The feed address setting; the maker's feed until changed. */
    static void setUpdateServerURL (const juce::String& address);
    static juce::String getUpdateServerURL();
    static const char* const defaultUpdateServerURL;

    /** "<XDG cache>/Marquen/Zo/Update", private to the user. */
    static juce::File getDefaultDownloadFolder();

    /** Whether `address` may be read for a feed at `feed` (the feed's own address is checked
        with itself). */
    static bool isAddressAllowed (const juce::URL& address, const juce::URL& feed, bool isImage);

    /** Size limits of what is read; larger answers are refused. */
    static void setSizeLimits (juce::int64 feedBytes, juce::int64 imageBytes);
    static constexpr juce::int64 defaultMaxFeedBytes = 4 * 1024 * 1024;
    static constexpr juce::int64 defaultMaxImageBytes = 16 * 1024 * 1024;

private:
    MarquenUpdate() = delete;
};
