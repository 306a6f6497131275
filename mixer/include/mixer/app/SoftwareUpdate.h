#pragma once

#include <mixer/ZoTypes.h>

#include <JuceHeader.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class GenericDialogueWindow;
class TransferCancellation;

/** Asks the maker's feed whether a newer version of the program exists.

    The feed is a small JSON object, {"version": "4.1.3", "notes": "https://..."}, read on a
    worker thread (https only, plain http only from this computer; at most 64 KiB; no
    redirects; at most feedReadMs in all). Its "version" is compared with the program's own as dotted numbers, and the
    answer reaches the listeners on the message thread: onUpdateFound when the feed's version
    is newer, onNoUpdateFound otherwise and on every failure. A background check that finds an
    update also tells the user, with a notice naming the version (one of the program's boxes,
    with LATER beside OK) whose OK opens the feed's "notes" page in the browser. Nothing is
    ever downloaded or run. */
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
    /** The longest a read of the feed takes in all, however steadily its server sends. */
    static constexpr int feedReadMs = 30000;

    /** Why a check found out nothing. */
    enum class Failure
    {
        none,
        /** No answer: the address refused, no connection, or no status within the
            time-outs. */
        notReached,
        /** An answer that cannot be used: a status other than 200, not JSON, cut short, too
            large, or no version in it. */
        unusableAnswer,
        /** An answer that did not all come within the time-outs: it stalled, or was still
            coming after the read's time in all. */
        tooSlow
    };

    /** `readMs`: the longest a read of the feed takes in all. */
    SoftwareUpdate (const juce::URL& feed, const juce::String& currentVersion, int readMs = feedReadMs);
    /** Abandons the checks still reading, without waiting for them: each ends on its own
        thread, and its answer is dropped. */
    ~SoftwareUpdate();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    void clearListeners() { listeners.clear(); }

    /** A check whose found update is shown to the user. One notice per version found: a
        check that finds the version whose notice came while it was reading shows none. A check
        started while the listeners hear of another one's found update continues that one:
        what came while that one was reading counts for it too. */
    void checkInBackground() { startCheck (true); }
    /** A check that only answers the listeners. */
    void checkForInformation() { startCheck (false); }

    /** Abandons the information checks still reading (what a user's "Check for Updates"
        starts): their answers never come. Checks in the background go on. Returns at once. */
    void cancelInformationChecks();
    /** Whether a check is still reading that was not abandoned. */
    bool isChecking();

    /** The style the notice is drawn in, asked when it comes (the program's boxes' style of
        the moment); classic without it, as the program's boxes before an interface gives
        them another. */
    using NoticeStyle = std::function<ZoTypes::GUI_STYLE()>;
    void setNoticeStyle (NoticeStyle style) { noticeStyle = std::move (style); }

    /** Told, on the message thread, that the notice's OK could not open the notes page (no
        xdg-open, or one that failed); without it, only a line on the standard error stream
        says so. */
    using WhenNotesNotOpened = std::function<void (const juce::URL& page)>;
    void setWhenNotesNotOpened (WhenNotesNotOpened handler) { whenNotesNotOpened = std::move (handler); }

    /** The feed's address, as given. */
    const juce::URL& getFeed() const noexcept { return feed; }

    /** What the last answered check read; empty before. */
    juce::String getLatestVersion() const { return latestVersion; }
    juce::URL getNotesPage() const { return notesPage; }
    /** Whether the last answered check could not read the feed (no answer, refused, too
        large, or no version in it), as opposed to finding no newer version. */
    bool didLastCheckFail() const noexcept { return lastFailure != Failure::none; }
    /** Why the last answered check failed; none when it did not. */
    Failure getLastFailure() const noexcept { return lastFailure; }
    /** The status of the last answered check's answer when it was not 200; else 0. */
    int getLastFailureStatus() const noexcept { return lastFailureStatus; }

    /** Compares dotted version numbers ("4.1.10" > "4.1.9"); missing parts count as 0.
        Gives -1, 0 or 1; false in `valid` when either is not a dotted number. */
    static int compareVersions (const juce::String& a, const juce::String& b, bool& valid);

    /** Reads a feed's text; false when it is no JSON object with a "version" string. */
    static bool parseFeed (const juce::String& text, juce::String& version, juce::URL& notes);

    /** The checks not seen to end yet: those still reading (abandoned ones included), and at
        most the one whose answer is on its way. */
    size_t getNumWorkerThreads();

private:
    struct Answer
    {
        bool updateFound = false;
        Failure failure = Failure::notReached;
        /** The answer's status when it was not 200; else 0. */
        int failedStatus = 0;
        juce::String version;
        juce::URL notes;
    };

    /** One check: what its thread and this object share. */
    struct Check;

    void startCheck (bool presentToUser);
    static Answer readFeed (const juce::URL& feed, const juce::String& currentVersion, int readMs,
                            const TransferCancellation& cancellation);
    void answer (const Answer& result, const Check& check);
    void presentUpdate (const juce::String& version, const juce::URL& notes);

    const juce::URL feed;
    const juce::String currentVersion;
    const int readMs;
    juce::ListenerList<Listener> listeners;
    juce::String latestVersion;
    juce::URL notesPage;
    Failure lastFailure = Failure::none;
    int lastFailureStatus = 0;

    /** Forgets the checks that have done their work. Call with checksLock held. */
    void forgetFinishedChecks();

    WhenNotesNotOpened whenNotesNotOpened;
    NoticeStyle noticeStyle;
    /** The notices shown; each closes with this object. */
    std::vector<std::unique_ptr<GenericDialogueWindow>> notices;

    /** Counts the checks started and the notices shown, in one sequence (message thread): a
        check whose start comes before the notice of its version came while it was reading. */
    std::uint64_t sequence = 0;
    /** Where in that sequence each version's notice came. */
    std::map<juce::String, std::uint64_t> noticeShownAt;
    /** The check whose answer the listeners are being told, while they are. */
    const Check* answering = nullptr;

    std::mutex checksLock;
    std::vector<std::shared_ptr<Check>> checks;
    std::shared_ptr<SoftwareUpdate*> self = std::make_shared<SoftwareUpdate*> (this);

    JUCE_DECLARE_NON_COPYABLE (SoftwareUpdate)
};
