#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <functional>

/** Lets one thread abandon the web transfer another thread runs. A cancel only marks the
    transfer: the thread that reads it ends it at its next step and cleans it up itself, so
    whoever cancels (a Cancel, the end of the program) never waits for the network, not even
    for a name lookup that takes its time. Shared by the reading thread and whoever may cancel
    it. */
class TransferCancellation
{
public:
    /** Abandons the transfer in progress and refuses every later one; returns at once. Any
        thread. */
    void cancel() noexcept { cancelled = true; }
    bool isCancelled() const noexcept { return cancelled; }

private:
    std::atomic<bool> cancelled { false };
};

/** One GET over http or https, read whole into memory on the calling thread. Redirects are
    not followed: the caller sees the status and the Location header. */
class WebTransfer
{
public:
    struct Limits
    {
        /** For the connection, and the longest the answer may stall. */
        int connectionTimeoutMs = 10000;
        /** For the whole transfer; 0 for none. */
        int totalMs = 0;
        /** The largest answer taken. */
        juce::int64 maximumBytes = 1024 * 1024;
    };

    enum class Ending
    {
        complete,
        /** No answer: no connection, or no status within the time-outs. */
        noConnection,
        /** The connection ended, or failed, inside the answer. */
        cutShort,
        tooLarge,
        /** An answer came, but not all of it within the time-outs. */
        tooSlow,
        cancelled,
        /** Not started: libcurl could not limit the transfer to http and https. */
        notStarted
    };

    struct Result
    {
        Ending ending = Ending::noConnection;
        /** The answer's HTTP status; 0 when none came. */
        int status = 0;
        /** The answer's Location header, as sent. */
        juce::String location;
        juce::MemoryBlock body;
    };

    static Result get (const juce::URL& address, const Limits& limits, const TransferCancellation& cancellation);

    /** Runs `read` on a thread of its own that nobody waits for: what it needs, it owns
        (through what `read` holds). A read that is abandoned then ends by itself while nothing
        waits for it; endAll lets the end of the program see it through. */
    static void startDetached (std::function<void()> read);

    /** For the end of the program: abandons every transfer under way and waits at most
        maxWaitMs for the reads of startDetached to end, their threads with them, so that none
        is still inside libcurl or OpenSSL while the program's statics go. Transfers started
        after it returns run as usual. True when every read ended. Message thread. */
    static bool endAll (int maxWaitMs);

    /** The reads started by startDetached that have not ended yet. */
    static int getNumReadsInProgress() noexcept;

    /** For tests: called on the thread of every read of startDetached started from now on,
        between its being marked done and its no longer counting as under way. Null (the
        default) for none. */
    static void setReaderEndingHook (std::function<void()> hook);

    /** The libcurl options whose refusal (by a libcurl too old to know them) is not let pass
        silently: without the protocol limit nothing is read; without the quick exit the read
        goes on, and a warning says so. */
    enum class Option
    {
        protocolLimit,
        quickExit
    };

    /** For tests: makes libcurl's answer to `option` a refusal, as an older libcurl's is. */
    static void setOptionRefused (Option option, bool refused);

    /** Called on the reading thread of every transfer while its connection is being set up,
        with the transfer's address: a hook that does not return holds the transfer there, as
        a name server that never answers would. Null (the default) for none. */
    static void setConnectionSetUpHook (std::function<void (const juce::URL&)> hook);
};
