#include <VxDravonHardware/ASyncDravon.h>

#include <VxCommon/Logger.h>

namespace dravon
{
ASyncDravon::ASyncDravon (std::unique_ptr<common::CommunicationChannel>&& channel, const async::NotifierBuilder& builder)
    : Dravon (std::move (channel))
{
    notifier_ = builder.buildNotifier (*this);
    described_ = updateHardwareDescription (true, constructionBudgetMs);
    if (! described_)
        return;

    {
        const std::lock_guard<std::mutex> lock (mutex_);
        loopRunning_ = true;
    }
    thread_ = std::thread ([this] { communicationLoop(); });
    for (int i = 0; i < 10 && status_ != 1; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    notificationsBlocked_ = status_ != 1;
}

ASyncDravon::~ASyncDravon()
{
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        notificationsBlocked_ = true;
        stopRequested_ = true;
    }
    // A message waiting for its reply sees this within one read slice and fails.
    beginClosing();
    workCondition_.notify_all();

    if (thread_.joinable())
    {
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock (mutex_);
            ended = sentCondition_.wait_for (lock, std::chrono::milliseconds (stopPollMs * stopPollCount), [this] { return ! loopRunning_; });
        }
        if (! ended)
            common::Logger::instance().log (common::Logger::Error, logPrefix ("~ASyncDravon", __LINE__) + "Fail to stop communication loop");
        // Joined, not abandoned: the thread uses the channel, the queue and the notifier.
        thread_.join();
    }

    destroyChannel();
    notifier_.reset();
    queue_.clear();
}

void ASyncDravon::processStatusInfo (const DravonStatusInfo& info)
{
    notifier_->notifyStatusInfo (info);
}

void ASyncDravon::processPendingEvents()
{
    notifier_->notifyPendingMessages();
}

void ASyncDravon::sendIncomingMessageReceivedNotification (std::unique_ptr<protocol::IncomingMessage> message)
{
    if (! notificationsBlocked_ && message != nullptr)
        notifier_->sendIncomingMessageReceivedNotification (std::move (message));
}

void ASyncDravon::setDisconnectionCanOccur (bool canOccur, int timeoutMs)
{
    disconnectionCanOccur_ = canOccur;
    if (canOccur)
        return;
    updateHardwareDescription (false, timeoutMs);
    notifier_->notifyReconnected();
}

void ASyncDravon::post (int timeoutMs, protocol::OutgoingMessage* message)
{
    std::unique_ptr<protocol::OutgoingMessage> owned (message);
    if (owned == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        if (loopRunning_)
        {
            queue_.push_back ({ std::move (owned), timeoutMs });
            workCondition_.notify_all();
            return;
        }
    }
    // No loop to process it: it ends at once, and its observers still hear of it.
    owned->fail ("Not connected");
    notifier_->notifySentMessage (std::move (owned));
}

void ASyncDravon::send (protocol::OutgoingMessage* message, int timeoutMs)
{
    if (message == nullptr)
        return;
    if (std::this_thread::get_id() == thread_.get_id())
    {
        processToCompletion (*this, *message, timeoutMs);  // the loop cannot wait for itself
        return;
    }

    std::unique_lock<std::mutex> lock (mutex_);
    // One synchronous slot: a second sender waits until the first one has taken its outcome.
    sentCondition_.wait (lock, [this] { return (syncMessage_ == nullptr && ! syncDone_) || ! loopRunning_; });
    if (! loopRunning_)
    {
        lock.unlock();
        message->fail ("Not connected");
        return;
    }
    syncMessage_ = message;
    syncTimeoutMs_ = timeoutMs;
    syncDone_ = false;
    workCondition_.notify_all();
    sentCondition_.wait (lock, [this] { return syncDone_; });
    syncDone_ = false;
    sentCondition_.notify_all();  // the slot is free for the next sender
}

void ASyncDravon::communicationLoop()
{
    lastTraffic_ = std::chrono::steady_clock::now();
    const int saved = status_.exchange (1);
    {
        // A loop that starts after the constructor stopped waiting for it still opens the
        // notifications; only a destruction already under way keeps them closed.
        const std::lock_guard<std::mutex> lock (mutex_);
        if (! stopRequested_)
            notificationsBlocked_ = false;
    }
    try
    {
        while (! stopRequested_)
            passOnce();
    }
    catch (const std::exception& e)
    {
        common::Logger::instance().log (common::Logger::Error,
                                        logPrefix ("communicationLoop", __LINE__) + "Unexpected exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        common::Logger::instance().log (common::Logger::Error, logPrefix ("communicationLoop", __LINE__) + "Unexpected unknown exception");
    }
    status_ = saved;
    failEverything();
}

void ASyncDravon::passOnce()
{
    if (idle_)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (periodMs));
        return;
    }

    using Clock = std::chrono::steady_clock;
    auto* channel = getChannel();
    const bool readable = channel != nullptr && ! channel->isOnError();
    const auto hasWork = [this] { return syncMessage_ != nullptr || ! queue_.empty() || stopRequested_; };

    protocol::OutgoingMessage* message = nullptr;
    bool synchronous = false;
    int timeoutMs = 0;
    {
        std::unique_lock<std::mutex> lock (mutex_);
        // A unit that can be read is waited on by the read below; otherwise the pass waits for work.
        if (! hasWork() && ! readable)
            workCondition_.wait_for (lock, std::chrono::milliseconds (periodMs), hasWork);
        if (syncMessage_ != nullptr)
        {
            message = syncMessage_;
            timeoutMs = syncTimeoutMs_;
            synchronous = true;
        }
        else if (! queue_.empty())
        {
            message = queue_.front().message.get();
            timeoutMs = queue_.front().timeoutMs;
        }
    }

    if (message != nullptr)
    {
        processToCompletion (*this, *message, timeoutMs);

        std::unique_ptr<protocol::OutgoingMessage> finished;
        {
            const std::lock_guard<std::mutex> lock (mutex_);
            if (synchronous)
            {
                syncMessage_ = nullptr;
                syncDone_ = true;
                sentCondition_.notify_all();
            }
            else
            {
                finished = std::move (queue_.front().message);
                queue_.pop_front();
            }
        }
        if (finished != nullptr)
            notifier_->notifySentMessage (std::move (finished));
        lastTraffic_ = Clock::now();
    }

    bool moreWork = false;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        if (syncMessage_ != nullptr)
            return;  // a sender waits: no read this pass
        moreWork = ! queue_.empty();
    }
    // The message just processed may have put the unit to rest (a restart under way): from
    // then on the channel is left alone.
    if (idle_)
        return;
    if (channel == nullptr || channel->isOnError())
        return;

    // Waiting in the read rather than waking every period keeps a quiet unit's thread asleep.
    const bool quiet = ! moreWork && Clock::now() - lastTraffic_ >= std::chrono::milliseconds (quietAfterMs);
    const int readMs = quiet ? quietReadMs : periodMs;
    const auto readStart = Clock::now();
    Report report {};
    if (readReport (report, readMs) > 0)
    {
        processIncomingMessage (report);
        lastTraffic_ = Clock::now();
        return;
    }

    // A channel that answers "nothing" at once does not wait: the pass waits for work instead.
    const auto waited = Clock::now() - readStart;
    if (waited < std::chrono::milliseconds (readMs / 2))
    {
        std::unique_lock<std::mutex> lock (mutex_);
        workCondition_.wait_for (lock, std::chrono::milliseconds (readMs) - waited, hasWork);
    }
}

void ASyncDravon::failEverything()
{
    std::deque<Pending> orphans;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        loopRunning_ = false;
        if (syncMessage_ != nullptr)
        {
            syncMessage_->fail ("Not connected");
            syncMessage_ = nullptr;
            syncDone_ = true;
        }
        orphans.swap (queue_);
        sentCondition_.notify_all();
    }
    for (auto& pending : orphans)
    {
        if (! pending.message->isFailed())
            pending.message->fail ("Not connected");
        notifier_->notifySentMessage (std::move (pending.message));
    }
}
} // namespace dravon
