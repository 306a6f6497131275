#include <mixer/app/SoftwareUpdate.h>

#include <mixer/GuardedJson.h>
#include <mixer/WebTransfer.h>
#include <mixer/app/WebPages.h>
#include <mixer/windows/GenericDialogueWindow.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <utility>

namespace
{
/** The parts of a dotted version number; empty when the text is not one. */
juce::Array<juce::int64> versionParts (const juce::String& text)
{
    juce::Array<juce::int64> parts;
    const auto tokens = juce::StringArray::fromTokens (text.trim(), ".", {});
    if (tokens.isEmpty() || tokens.size() > 8)
        return {};
    for (const auto& t : tokens)
    {
        if (t.isEmpty() || t.length() > 9 || ! t.containsOnly ("0123456789"))
            return {};
        parts.add (t.getLargeIntValue());
    }
    return parts;
}
} // namespace

SoftwareUpdate::SoftwareUpdate (const juce::URL& feedToRead, const juce::String& version, int readMsInAll)
    : feed (feedToRead), currentVersion (version), readMs (readMsInAll)
{
}

/** What a check's thread shares with its SoftwareUpdate, which may go before the thread ends. */
struct SoftwareUpdate::Check
{
    bool presentToUser = false;
    /** Where the check (or the one it continues) started, in the sequence of starts and
        notices. Message thread. */
    std::uint64_t startedAt = 0;
    TransferCancellation cancellation;
    /** Held while the answer is posted, and by a cancel: once cancelled, nothing is posted. */
    std::mutex posting;
    std::atomic<bool> finished { false };

    void cancel()
    {
        const std::lock_guard<std::mutex> guard (posting);
        cancellation.cancel();
    }
};

SoftwareUpdate::~SoftwareUpdate()
{
    self.reset();
    const std::lock_guard<std::mutex> guard (checksLock);
    // A server that never answers, or a name lookup that takes its time, must not hold the end
    // of the program: the reads are abandoned, and each ends on its own thread.
    for (auto& c : checks)
        c->cancel();
}

void SoftwareUpdate::forgetFinishedChecks()
{
    checks.erase (std::remove_if (checks.begin(), checks.end(), [] (const auto& c) { return c->finished.load(); }),
                  checks.end());
}

void SoftwareUpdate::cancelInformationChecks()
{
    const std::lock_guard<std::mutex> guard (checksLock);
    for (auto& c : checks)
        if (! c->presentToUser)
            c->cancel();
}

bool SoftwareUpdate::isChecking()
{
    const std::lock_guard<std::mutex> guard (checksLock);
    return std::any_of (checks.begin(), checks.end(),
                        [] (const auto& c) { return ! c->finished && ! c->cancellation.isCancelled(); });
}

size_t SoftwareUpdate::getNumWorkerThreads()
{
    const std::lock_guard<std::mutex> guard (checksLock);
    return checks.size();
}

int SoftwareUpdate::compareVersions (const juce::String& a, const juce::String& b, bool& valid)
{
    const auto left = versionParts (a), right = versionParts (b);
    valid = ! left.isEmpty() && ! right.isEmpty();
    if (! valid)
        return 0;
    for (int i = 0; i < juce::jmax (left.size(), right.size()); ++i)
    {
        const auto l = left[i], r = right[i]; // out of range reads 0
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

bool SoftwareUpdate::parseFeed (const juce::String& text, juce::String& version, juce::URL& notes)
{
    juce::var root;
    if (GuardedJson::parse (text, "software update feed", root).failed() || ! root.isObject())
        return false;
    const auto& v = root["version"];
    if (! v.isString())
        return false;
    version = v.toString().trim();
    const auto& n = root["notes"];
    notes = n.isString() ? juce::URL (n.toString().trim()) : juce::URL();
    return true;
}

void SoftwareUpdate::startCheck (bool presentToUser)
{
    std::weak_ptr<SoftwareUpdate*> owner = self;
    auto check = std::make_shared<Check>();
    check->presentToUser = presentToUser;
    check->startedAt = answering != nullptr ? answering->startedAt : ++sequence;
    {
        const std::lock_guard<std::mutex> guard (checksLock);
        forgetFinishedChecks();
        checks.push_back (check);
    }
    // The thread holds only its own things: an abandoned check may outlive this object.
    WebTransfer::startDetached ([owner, check, feedToRead = feed, version = currentVersion, readMsInAll = readMs]
                                {
                                    const auto result = readFeed (feedToRead, version, readMsInAll, check->cancellation);
                                    const std::lock_guard<std::mutex> guard (check->posting);
                                    // Marked before the answer is posted, so that the answer
                                    // finds this check done.
                                    check->finished = true;
                                    if (check->cancellation.isCancelled())
                                        return;
                                    juce::MessageManager::callAsync ([owner, result, check]
                                                                     {
                                                                         if (auto alive = owner.lock())
                                                                             if (! check->cancellation.isCancelled())
                                                                                 (*alive)->answer (result, *check);
                                                                     });
                                });
}

SoftwareUpdate::Answer SoftwareUpdate::readFeed (const juce::URL& feed, const juce::String& currentVersion, int readMs,
                                                 const TransferCancellation& cancellation)
{
    Answer result;
    if (! marquen::isWebAddressAllowed (feed))
    {
        std::cerr << "Software update: feed address refused: " << feed.toString (false) << std::endl;
        return result;
    }

    WebTransfer::Limits limits;
    limits.connectionTimeoutMs = connectionTimeoutMs;
    limits.maximumBytes = maximumFeedBytes;
    // A server that sends steadily but slowly is not let hold the check for longer.
    limits.totalMs = readMs;
    const auto reply = WebTransfer::get (feed, limits, cancellation);
    using Ending = WebTransfer::Ending;
    if (reply.ending == Ending::cancelled)
        return result;
    if (reply.ending == Ending::noConnection || reply.ending == Ending::notStarted || reply.status == 0)
    {
        std::cerr << "Software update: the feed did not answer" << std::endl;
        return result;
    }
    if (reply.ending == Ending::tooSlow)
    {
        std::cerr << "Software update: the feed's answer did not all come within the time-outs (at most "
                  << readMs / 1000.0 << " s in all)" << std::endl;
        result.failure = Failure::tooSlow;
        return result;
    }

    // The server answered: whatever goes wrong now is its answer's fault.
    result.failure = Failure::unusableAnswer;
    if (reply.status != 200)
    {
        std::cerr << "Software update: the feed answered with status " << reply.status << std::endl;
        result.failedStatus = reply.status;
        return result;
    }
    if (reply.ending == Ending::tooLarge)
    {
        std::cerr << "Software update: the feed is larger than " << maximumFeedBytes << " bytes" << std::endl;
        return result;
    }
    if (reply.ending == Ending::cutShort)
    {
        std::cerr << "Software update: the feed was cut short" << std::endl;
        return result;
    }

    bool valid = false;
    const bool newer = parseFeed (reply.body.toString(), result.version, result.notes)
                       && compareVersions (result.version, currentVersion, valid) > 0;
    if (! valid)
    {
        std::cerr << "Software update: the feed names no version" << std::endl;
        return result;
    }
    result.failure = Failure::none;
    result.updateFound = newer;
    return result;
}

void SoftwareUpdate::answer (const Answer& result, const Check& check)
{
    {
        const std::lock_guard<std::mutex> guard (checksLock);
        forgetFinishedChecks();
    }
    latestVersion = result.version;
    notesPage = result.notes;
    lastFailure = result.failure;
    lastFailureStatus = result.failedStatus;
    if (result.updateFound && check.presentToUser)
    {
        // Checks that overlap (the one started at launch and the user's) found the same
        // version: its notice comes once.
        const auto shown = noticeShownAt.find (result.version);
        if (shown == noticeShownAt.end() || shown->second < check.startedAt)
        {
            noticeShownAt[result.version] = ++sequence;
            presentUpdate (result.version, result.notes);
        }
    }

    if (result.updateFound)
    {
        // A check that a listener starts to show what this one found continues this one.
        const auto* outer = std::exchange (answering, &check);
        listeners.call ([] (Listener& l) { l.onUpdateFound(); });
        answering = outer;
    }
    else
    {
        listeners.call ([] (Listener& l) { l.onNoUpdateFound(); });
    }
}

void SoftwareUpdate::presentUpdate (const juce::String& version, const juce::URL& notes)
{
    const auto appName = juce::JUCEApplicationBase::getInstance() != nullptr
                             ? juce::JUCEApplicationBase::getInstance()->getApplicationName()
                             : juce::String ("Lyrel");
    const bool hasNotes = marquen::isWebAddressAllowed (notes);
    const juce::String message = appName + " " + version + " is available (this is " + currentVersion + ")."
                                 + (hasNotes ? "\nClick OK to see what is new and where to get it." : "");

    // One of the program's own boxes, framed by the window manager as they are, in the style
    // of the moment; notices the user has closed are let go when the next comes.
    notices.erase (std::remove_if (notices.begin(), notices.end(),
                                   [] (const auto& notice) { return notice->getDialogWindow() == nullptr; }),
                   notices.end());
    const auto style = noticeStyle != nullptr ? noticeStyle() : ZoTypes::GUI_STYLE::Classic;
    auto notice = std::make_unique<GenericDialogueWindow> ("Software update", message, style, GenericDialogueWindow::informationSign);
    notice->showCancelButton = hasNotes;
    notice->cancelReadsLater = true;
    notice->showDialogue();
    auto* window = notice->getDialogWindow();
    notices.push_back (std::move (notice));
    if (window == nullptr)
        return;

    const auto answered = [hasNotes, notes, owner = std::weak_ptr<SoftwareUpdate*> (self)] (int result)
    {
        if (! hasNotes || result != 1)
            return;
        // An OK that opens no page says so, where the program can.
        marquen::openWebPage (notes, [owner, notes] {
            if (auto alive = owner.lock())
                if ((*alive)->whenNotesNotOpened != nullptr)
                    (*alive)->whenNotesNotOpened (notes);
        });
    };
    juce::ModalComponentManager::getInstance()->attachCallback (window, juce::ModalCallbackFunction::create (answered));
}
