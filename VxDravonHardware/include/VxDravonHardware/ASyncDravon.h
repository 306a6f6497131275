#pragma once

#include <VxDravonHardware/Notifier.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace dravon
{
/** The device object: identifies the unit over its channel at construction, then runs the
    unit's communication thread, which processes posted and sent messages one at a time and
    reads the unit's own reports between them. Events reach the message thread through the
    notifier; the disconnected event is notified on the communication thread. */
class ASyncDravon : public Dravon
{
public:
    static constexpr int periodMs = 5;
    /** A unit without traffic (nothing sent, nothing received) for quietAfterMs is read with
        quietReadMs instead of periodMs: a report still comes the moment the unit sends it,
        and a message posted meanwhile waits for at most that one read. */
    static constexpr int quietAfterMs = 250;
    static constexpr int quietReadMs = 50;
    static constexpr int constructionBudgetMs = 6000;
    /** How long destruction waits for the loop to end before it logs that it would not. */
    static constexpr int stopPollMs = 100;
    static constexpr int stopPollCount = 10;

    ASyncDravon (std::unique_ptr<common::CommunicationChannel>&& channel, const async::NotifierBuilder& builder);
    /** Stops the loop: the message being processed and the queued ones fail with "Not
        connected" (a wait for a reply ends within one read slice), events not yet delivered
        are dropped and no observer hears from the unit afterwards. */
    ~ASyncDravon() override;

    bool isConnected() const override { return status_ == 1; }
    void processStatusInfo (const DravonStatusInfo& info) override;
    bool disconnectionCanOccur() const override { return disconnectionCanOccur_; }
    bool isIdle() const override { return idle_; }
    void processPendingEvents() override;
    bool changeChannel (std::unique_ptr<common::CommunicationChannel>&&) override { return false; }
    void setDisconnectionCanOccur (bool canOccur, int timeoutMs) override;
    void setIdleState (bool idle) override { idle_ = idle; }
    void post (int timeoutMs, protocol::OutgoingMessage* message) override;
    void send (protocol::OutgoingMessage* message, int timeoutMs) override;
    void sendIncomingMessageReceivedNotification (std::unique_ptr<protocol::IncomingMessage> message) override;

    /** Whether the identification at construction succeeded. */
    bool isDescribed() const noexcept { return described_; }

private:
    struct Pending
    {
        std::unique_ptr<protocol::OutgoingMessage> message;
        int timeoutMs = 0;
    };

    void communicationLoop();
    void passOnce();
    /** Fails the message being sent and every queued one with "Not connected". */
    void failEverything();

    std::atomic<int> status_ { 0 };
    std::atomic<bool> stopRequested_ { false };
    std::atomic<bool> notificationsBlocked_ { true };
    std::atomic<bool> idle_ { false };
    std::atomic<bool> disconnectionCanOccur_ { false };
    bool described_ = false;

    std::mutex mutex_;
    std::condition_variable workCondition_;
    std::condition_variable sentCondition_;
    std::deque<Pending> queue_;
    protocol::OutgoingMessage* syncMessage_ = nullptr;
    int syncTimeoutMs_ = 0;
    bool syncDone_ = false;
    bool loopRunning_ = false;

    std::unique_ptr<async::Notifier> notifier_;
    std::thread thread_;
    std::chrono::steady_clock::time_point lastTraffic_;  // communication thread only
};
} // namespace dravon
