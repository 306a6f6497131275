#pragma once

#include <VxDravonHardware/Protocol.h>

#include <deque>
#include <memory>
#include <mutex>

namespace dravon::async
{
/** The one road from a unit's I/O thread to the message thread. Producers may call from any
    thread; notifyPendingMessages() runs on the message thread. */
class Notifier
{
public:
    virtual ~Notifier() = default;

    virtual void notifyStatusInfo (const DravonStatusInfo& info) = 0;
    virtual void sendIncomingMessageReceivedNotification (std::unique_ptr<protocol::IncomingMessage> message) = 0;
    virtual void notifySentMessage (std::unique_ptr<protocol::OutgoingMessage> message) = 0;
    virtual void notifyReconnected() = 0;
    virtual void notifyPendingMessages() = 0;
};

class NotifierBuilder
{
public:
    virtual ~NotifierBuilder() = default;
    virtual std::unique_ptr<Notifier> buildNotifier (Dravon& dravon) const = 0;
};

/** Queues events and sends them, in order, on the JUCE message thread: one asynchronous call
    per burst (queue going from empty to not empty). Events still queued when it is destroyed
    are deleted unsent, and calls already scheduled do nothing. */
class MessageManagerNotifier : public Notifier
{
public:
    explicit MessageManagerNotifier (Dravon& dravon);
    ~MessageManagerNotifier() override;

    void notifyStatusInfo (const DravonStatusInfo& info) override;
    void sendIncomingMessageReceivedNotification (std::unique_ptr<protocol::IncomingMessage> message) override;
    void notifySentMessage (std::unique_ptr<protocol::OutgoingMessage> message) override;
    void notifyReconnected() override;
    void notifyPendingMessages() override;

    /** A queued event, sent on the message thread. */
    class Message
    {
    public:
        virtual ~Message() = default;
        virtual void send (MessageManagerNotifier& notifier) = 0;
    };

    Dravon& getDravon() const noexcept { return dravon_; }

private:
    void addPendingMessage (std::unique_ptr<Message> message);

    Dravon& dravon_;
    std::mutex mutex_;
    std::deque<std::unique_ptr<Message>> queue_;
    std::shared_ptr<MessageManagerNotifier*> anchor_;  // cleared first on destruction

    JUCE_DECLARE_NON_COPYABLE (MessageManagerNotifier)
};

class MessageManagerNotifierBuilder : public NotifierBuilder
{
public:
    std::unique_ptr<Notifier> buildNotifier (Dravon& dravon) const override;
};
} // namespace dravon::async
