#include <mixer/app/SoftwareUpdate.h>

#include <mixer/GuardedJson.h>
#include <mixer/WebTransfer.h>
#include <mixer/app/WebPages.h>

#include <iostream>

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

SoftwareUpdate::SoftwareUpdate (const juce::URL& feedToRead, const juce::String& version)
    : feed (feedToRead), currentVersion (version)
{
}

SoftwareUpdate::~SoftwareUpdate()
{
    self.reset();
    const std::lock_guard<std::mutex> guard (workersLock);
    // A server that never answers must not hold the end of the program: the reads are
    // abandoned, which ends their threads at once.
    for (auto& w : workers)
        w.cancellation->cancel();
    for (auto& w : workers)
        if (w.thread.joinable())
            w.thread.join();
}

void SoftwareUpdate::joinFinishedWorkers()
{
    // A long session checks again and again: every finished thread is joined here rather
    // than kept until the end.
    for (auto it = workers.begin(); it != workers.end();)
    {
        if (it->finished->load())
        {
            if (it->thread.joinable())
                it->thread.join();
            it = workers.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void SoftwareUpdate::cancelChecks()
{
    const std::lock_guard<std::mutex> guard (workersLock);
    for (auto& w : workers)
        w.cancellation->cancel();
}

size_t SoftwareUpdate::getNumWorkerThreads()
{
    const std::lock_guard<std::mutex> guard (workersLock);
    return workers.size();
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
    const std::lock_guard<std::mutex> guard (workersLock);
    joinFinishedWorkers();
    auto finished = std::make_shared<std::atomic<bool>> (false);
    auto cancellation = std::make_shared<TransferCancellation>();
    std::thread thread ([this, owner, presentToUser, finished, cancellation]
                        {
                            const auto result = readFeed (cancellation);
                            // Marked before the answer is posted, so that the answer finds
                            // this thread done and joins it (posting never waits).
                            finished->store (true);
                            if (cancellation->isCancelled())
                                return;
                            juce::MessageManager::callAsync ([owner, result, presentToUser, cancellation]
                                                             {
                                                                 if (auto alive = owner.lock())
                                                                     if (! cancellation->isCancelled())
                                                                         (*alive)->answer (result, presentToUser);
                                                             });
                        });
    workers.push_back ({ std::move (thread), std::move (finished), std::move (cancellation) });
}

SoftwareUpdate::Answer SoftwareUpdate::readFeed (const std::shared_ptr<TransferCancellation>& cancellation) const
{
    Answer result;
    if (! marquen::isWebAddressAllowed (feed))
    {
        std::cerr << "Software update: feed address refused: " << feed.toString (false) << std::endl;
        return result;
    }

    TransferCancellation::Stream in (cancellation, feed);
    const bool connected = in.connect (connectionTimeoutMs);
    const int status = connected ? in.getStatusCode() : 0;
    if (cancellation->isCancelled())
        return result;
    if (! connected || status != 200)
    {
        std::cerr << "Software update: the feed did not answer (status " << status << ")" << std::endl;
        return result;
    }

    juce::MemoryBlock body;
    const auto got = in.getStream().readIntoMemoryBlock (body, maximumFeedBytes + 1);
    if (cancellation->isCancelled())
        return result;
    if (got > (size_t) maximumFeedBytes)
    {
        std::cerr << "Software update: the feed is larger than " << maximumFeedBytes << " bytes" << std::endl;
        return result;
    }

    bool valid = false;
    const bool newer = parseFeed (body.toString(), result.version, result.notes)
                       && compareVersions (result.version, currentVersion, valid) > 0;
    if (! valid)
    {
        std::cerr << "Software update: the feed names no version" << std::endl;
        return result;
    }
    result.failed = false;
    result.updateFound = newer;
    return result;
}

void SoftwareUpdate::answer (const Answer& result, bool presentToUser)
{
    {
        const std::lock_guard<std::mutex> guard (workersLock);
        joinFinishedWorkers();
    }
    latestVersion = result.version;
    notesPage = result.notes;
    lastCheckFailed = result.failed;
    if (result.updateFound && presentToUser)
        presentUpdate (result.version, result.notes);

    if (result.updateFound)
        listeners.call ([] (Listener& l) { l.onUpdateFound(); });
    else
        listeners.call ([] (Listener& l) { l.onNoUpdateFound(); });
}

void SoftwareUpdate::presentUpdate (const juce::String& version, const juce::URL& notes)
{
    const auto appName = juce::JUCEApplicationBase::getInstance() != nullptr
                             ? juce::JUCEApplicationBase::getInstance()->getApplicationName()
                             : juce::String ("Lyrel");
    const bool hasNotes = marquen::isWebAddressAllowed (notes);
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                       .withTitle ("Software update")
                       .withMessage (appName + " " + version + " is available (this is " + currentVersion + ")."
                                     + (hasNotes ? "\nClick OK to see what is new and where to get it." : ""))
                       .withButton ("OK");
    if (hasNotes)
        options = options.withButton ("Later");

    juce::AlertWindow::showAsync (options, [hasNotes, notes] (int result)
                                  {
                                      if (hasNotes && result == 1)
                                          marquen::openWebPage (notes);
                                  });
}
