#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TransferCancellation;

/** Asks the maker's feed whether a newer version of the program exists.

    The feed is a small JSON object, {"version": "4.1.3", "notes": "https://..."}, read on a
    worker thread (https only, plain http only from this computer; at most 64 KiB; no
    redirects). Its "version" is compared with the program's own as dotted numbers, and the
    answer reaches the listeners on the message thread: onUpdateFound when the feed's version
    is newer, onNoUpdateFound otherwise and on every failure. A background check that finds an
    update also tells the user, with a notice naming the version whose OK opens the feed's
    "notes" page in the browser. Nothing is ever downloaded or run. */
class SoftwareUpdate
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onUpdateFound() = 0;
        virtual void onNoUpdateFound() = 0;
    };

    static constexpr int maximumFeedBytes = 64 * 1024;
    static constexpr int connectionTimeoutMs = 10000;

    SoftwareUpdate (const juce::URL& feed, const juce::String& currentVersion);
    /** Abandons the checks still reading and waits for their threads, which that ends at
        once; their answers are dropped. */
    ~SoftwareUpdate();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    void clearListeners() { listeners.clear(); }

    /** A check whose found update is shown to the user. */
    void checkInBackground() { startCheck (true); }
    /** A check that only answers the listeners. */
    void checkForInformation() { startCheck (false); }

    /** Abandons the checks still reading: their answers never come. */
    void cancelChecks();

    /** What the last answered check read; empty before. */
    juce::String getLatestVersion() const { return latestVersion; }
    juce::URL getNotesPage() const { return notesPage; }
    /** Whether the last answered check could not read the feed (no answer, refused, too
        large, or no version in it), as opposed to finding no newer version. */
    bool didLastCheckFail() const noexcept { return lastCheckFailed; }

    /** Compares dotted version numbers ("4.1.10" > "4.1.9"); missing parts count as 0.
        Gives -1, 0 or 1; false in `valid` when either is not a dotted number. */
    static int compareVersions (const juce::String& a, const juce::String& b, bool& valid);

    /** Reads a feed's text; false when it is no JSON object with a "version" string. */
    static bool parseFeed (const juce::String& text, juce::String& version, juce::URL& notes);

    /** The check threads not joined yet: those still reading, and at most the one whose
        answer is on its way. */
    size_t getNumWorkerThreads();

private:
    struct Answer
    {
        bool updateFound = false;
        bool failed = true;
        juce::String version;
        juce::URL notes;
    };

    void startCheck (bool presentToUser);
    Answer readFeed (const std::shared_ptr<TransferCancellation>& cancellation) const;
    void answer (const Answer& result, bool presentToUser);
    void presentUpdate (const juce::String& version, const juce::URL& notes);

    const juce::URL feed;
    const juce::String currentVersion;
    juce::ListenerList<Listener> listeners;
    juce::String latestVersion;
    juce::URL notesPage;
    bool lastCheckFailed = false;

    /** A check's thread, and whether it has done its work (it only ends then). */
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
        std::shared_ptr<TransferCancellation> cancellation;
    };

    /** Joins the threads of checks that have done their work. Call with workersLock held. */
    void joinFinishedWorkers();

    std::mutex workersLock;
    std::vector<Worker> workers;
    std::shared_ptr<SoftwareUpdate*> self = std::make_shared<SoftwareUpdate*> (this);

    JUCE_DECLARE_NON_COPYABLE (SoftwareUpdate)
};
