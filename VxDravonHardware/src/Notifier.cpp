/*
 * Carries the unit's events to its subjects on the JUCE message thread. A notify call wraps its
 * data in a small queued object; the first one to enter an empty queue schedules an asynchronous
 * call, which takes the objects out in order and sends them one by one with the mutex released.
 * Observers can therefore queue further events while they are being told. A shared anchor tells a
 * scheduled call whether the notifier still exists.
 */
#include <VxDravonHardware/Notifier.h>

namespace dravon::async
{
namespace
{
class ReconnectedMessage : public MessageManagerNotifier::Message
{
public:
    void send (MessageManagerNotifier& notifier) override
    {
        auto& dravon = notifier.getDravon();
        dravon.getReconnectedSubject().notifyLocked (Dravon::ReconnectedEvent { dravon });
    }
};

class OutgoingMessageSentMessage : public MessageManagerNotifier::Message
{
public:
    explicit OutgoingMessageSentMessage (std::unique_ptr<protocol::OutgoingMessage> m) : message_ (std::move (m)) {}

    void send (MessageManagerNotifier& notifier) override
    {
        auto& dravon = notifier.getDravon();
        // The raw pointer has to be taken before the move, because message_ is null afterwards.
        // For the same reason this object can be sent only once.
        auto* message = message_.get();
        // The event owns the message: it is deleted once both subjects were told.
        const Dravon::SentMessageEvent event (std::move (message_), dravon);
        message->notifyObservers (event);
        dravon.getSentMessageSubject().notifyLocked (event);
    }

private:
    std::unique_ptr<protocol::OutgoingMessage> message_;
};

class IncomingMessageReceivedMessage : public MessageManagerNotifier::Message
{
public:
    explicit IncomingMessageReceivedMessage (std::unique_ptr<protocol::IncomingMessage> m) : message_ (std::move (m)) {}

    void send (MessageManagerNotifier& notifier) override
    {
        auto& dravon = notifier.getDravon();
        dravon.getIncomingMessageSubject().notifyLocked (Dravon::IncomingMessageEvent (std::move (message_), dravon));
    }

private:
    std::unique_ptr<protocol::IncomingMessage> message_;
};

class StatusInfoMessage : public MessageManagerNotifier::Message
{
public:
    // The status is copied, because the caller's reference may no longer be valid when the queued
    // call runs.
    explicit StatusInfoMessage (const DravonStatusInfo& info) : info_ (info) {}

    void send (MessageManagerNotifier& notifier) override
    {
        auto& dravon = notifier.getDravon();
        dravon.getStatusSubject().notifyLocked (Dravon::StatusEvent (std::make_unique<DravonStatusInfo> (info_), dravon));
    }

private:
    DravonStatusInfo info_;
};
} // namespace

MessageManagerNotifier::MessageManagerNotifier (Dravon& dravon) : dravon_ (dravon) {}

MessageManagerNotifier::~MessageManagerNotifier()
{
    // Declared outside the locked block so that the queue's contents are destroyed after mutex_ is
    // released, not while it is held.
    std::deque<std::unique_ptr<Message>> unsent;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        // The anchor is still null if no event was ever queued.
        if (anchor_ != nullptr)
            *anchor_ = nullptr;  // scheduled calls find the notifier gone
        unsent.swap (queue_);
    }
    // The unsent events delete the messages they own as they go.
}

void MessageManagerNotifier::notifyStatusInfo (const DravonStatusInfo& info)
{
    addPendingMessage (std::make_unique<StatusInfoMessage> (info));
}

void MessageManagerNotifier::sendIncomingMessageReceivedNotification (std::unique_ptr<protocol::IncomingMessage> message)
{
    if (message != nullptr)
        addPendingMessage (std::make_unique<IncomingMessageReceivedMessage> (std::move (message)));
}

void MessageManagerNotifier::notifySentMessage (std::unique_ptr<protocol::OutgoingMessage> message)
{
    // send() calls notifyObservers on the message itself, so a null one must not reach the queue.
    if (message != nullptr)
        addPendingMessage (std::make_unique<OutgoingMessageSentMessage> (std::move (message)));
}

void MessageManagerNotifier::notifyReconnected()
{
    addPendingMessage (std::make_unique<ReconnectedMessage>());
}

void MessageManagerNotifier::addPendingMessage (std::unique_ptr<Message> message)
{
    const std::lock_guard<std::mutex> lock (mutex_);
    // This must be read before the push. If A enters an empty queue, a call is scheduled; if B
    // follows before that call runs, the queue holds A and nothing more is scheduled.
    const bool wasEmpty = queue_.empty();
    queue_.push_back (std::move (message));
    if (! wasEmpty)
        return;  // the call already scheduled sends this one too

    if (anchor_ == nullptr)
        anchor_ = std::make_shared<MessageManagerNotifier*> (this);

    // The anchor is only read and cleared on the message thread or under the mutex, and the
    // notifier is destroyed on the message thread, so a call that finds it set may use it.
    std::weak_ptr<MessageManagerNotifier*> weak = anchor_;
    // The call holds a weak reference, so it does not keep the anchor alive by itself. Both the
    // lock and the pointer inside are tested, since either can show that the notifier has gone.
    juce::MessageManager::callAsync ([weak]
                                     {
                                         if (auto anchor = weak.lock())
                                             if (auto* notifier = *anchor)
                                                 notifier->notifyPendingMessages();
                                     });
}

void MessageManagerNotifier::notifyPendingMessages()
{
    std::unique_ptr<Message> current;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        // An empty queue is normal here: the loop below also takes events that arrive while it is
        // sending, and the call scheduled for those then has nothing left to do.
        if (queue_.empty())
            return;
        current = std::move (queue_.front());
        queue_.pop_front();
    }

    while (current != nullptr)
    {
        std::unique_ptr<Message> next;
        current->send (*this);  // an exception still deletes the event on the way out
        {
            // The lock covers only the removal, never send(). An observer that queues an event
            // from inside send() would otherwise lock mutex_ a second time on the same thread.
            const std::lock_guard<std::mutex> lock (mutex_);
            if (! queue_.empty())
            {
                next = std::move (queue_.front());
                queue_.pop_front();
            }
        }
        current = std::move (next);
    }
}

std::unique_ptr<Notifier> MessageManagerNotifierBuilder::buildNotifier (Dravon& dravon) const
{
    return std::make_unique<MessageManagerNotifier> (dravon);
}
} // namespace dravon::async
