/*
 * Checks how a notifier queues a unit's events on one thread and hands them to observers later.
 * Observers on the unit and on the messages append lines to one shared log, and a queued message
 * adds its own line when destroyed, so a single list comparison covers both delivery order and
 * object lifetime. Delivery comes from the running message loop or from a direct
 * notifyPendingMessages call.
 */
#include "ProtocolFixtures.h"

#include <VxDravonHardware/Notifier.h>

#include <testsupport/MessageLoop.h>

#include <thread>

using namespace dravon;
using namespace dravon::protocol;
using dravontest::MemoryChannel;

namespace
{
// Writes to the log from its destructor, so the log it refers to must outlive the message.
struct Tracked : Command<14>
{
    explicit Tracked (std::vector<juce::String>& log, juce::String name) : log_ (log), name_ (std::move (name)) {}
    ~Tracked() override { log_.push_back ("deleted " + name_); }
    std::vector<juce::String>& log_;
    juce::String name_;
};

struct Incoming : TypedIncomingMessage<200>
{
    void processMessage (Dravon&, const Report&) override {}
};

struct NotifierTest : ::testing::Test
{
    NotifierTest()
    {
        unit.getSentMessageSubject().registerObserver (&sentObserver);
        unit.getIncomingMessageSubject().registerObserver (&incomingObserver);
        unit.getStatusSubject().registerObserver (&statusObserver);
        unit.getReconnectedSubject().registerObserver (&reconnectedObserver);
    }

    // Registers an observer on the message itself, next to the unit-wide one, which is why a sent
    // message logs both an "own" and a "sent" line. The observer stays in the fixture because the
    // message is given away to the notifier and is sent later.
    std::unique_ptr<Tracked> makeMessage (const juce::String& name)
    {
        auto message = std::make_unique<Tracked> (log, name);
        ownObservers.push_back (std::make_unique<common::ObserverFunction<Dravon::SentMessageEvent>> (
            *message, [this, name] (const Dravon::SentMessageEvent& e) {
                EXPECT_EQ (&e.getDravon(), &unit);
                log.push_back ("own " + name);
            }));
        return message;
    }

    MemoryChannel channel;
    DirectDravon unit { channel };
    std::vector<juce::String> log;
    std::vector<std::unique_ptr<common::ObserverFunction<Dravon::SentMessageEvent>>> ownObservers;
    common::ObserverFunction<Dravon::SentMessageEvent> sentObserver { [this] (const Dravon::SentMessageEvent& e) {
        // The cast to a reference throws for any other payload type, so tests on this fixture must
        // send Tracked messages.
        log.push_back ("sent " + dynamic_cast<Tracked&> (e.getPayload()).name_);
    } };
    common::ObserverFunction<Dravon::IncomingMessageEvent> incomingObserver { [this] (const Dravon::IncomingMessageEvent&) { log.push_back ("incoming"); } };
    common::ObserverFunction<Dravon::StatusEvent> statusObserver { [this] (const Dravon::StatusEvent& e) {
        // Logs level before code: { 5, 3, 2 } becomes "status 2.5", and the middle value does not
        // show.
        log.push_back ("status " + juce::String (e.getPayload().level) + "." + juce::String (e.getPayload().code));
    } };
    common::ObserverFunction<Dravon::ReconnectedEvent> reconnectedObserver { [this] (const Dravon::ReconnectedEvent&) { log.push_back ("reconnected"); } };
};
} // namespace

TEST_F (NotifierTest, EventsQueuedOnAnotherThreadArriveInOrderOnTheMessageThread)
{
    auto notifier = async::MessageManagerNotifierBuilder().buildNotifier (unit);
    auto first = makeMessage ("first");
    std::thread producer ([&] {
        notifier->sendIncomingMessageReceivedNotification (std::make_unique<Incoming>());
        notifier->notifySentMessage (std::move (first));
        notifier->notifyStatusInfo ({ 5, 3, 2 });
        notifier->notifyReconnected();
    });
    // The log has no lock; joining first makes it valid to read here.
    producer.join();
    EXPECT_TRUE (log.empty()) << "nothing is sent on the producing thread";

    // Four queued events give six lines, since the sent message alone accounts for "own", "sent"
    // and "deleted".
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return log.size() >= 6; }, 5000));
    EXPECT_EQ (log, (std::vector<juce::String> { "incoming", "own first", "sent first", "deleted first", "status 2.5", "reconnected" }));
}

TEST_F (NotifierTest, ADirectRunSendsEverythingAndTheScheduledCallFindsNothing)
{
    auto notifier = async::MessageManagerNotifierBuilder().buildNotifier (unit);
    notifier->notifySentMessage (makeMessage ("a"));
    notifier->notifySentMessage (makeMessage ("b"));
    notifier->notifyPendingMessages();
    EXPECT_EQ (log, (std::vector<juce::String> { "own a", "sent a", "deleted a", "own b", "sent b", "deleted b" }));

    // Lets the call posted by the earlier notifications run; the log must stay at six lines.
    testsupport::drainMessageQueue();
    EXPECT_EQ (log.size(), 6u);
}

TEST_F (NotifierTest, DestroyingTheNotifierDeletesQueuedMessagesUnsent)
{
    auto notifier = async::MessageManagerNotifierBuilder().buildNotifier (unit);
    notifier->notifySentMessage (makeMessage ("queued"));
    notifier->notifyStatusInfo ({ 1, 1, 1 });
    // The queued message is destroyed with the notifier, while the status leaves no line at all.
    notifier.reset();
    EXPECT_EQ (log, std::vector<juce::String> { "deleted queued" });

    testsupport::drainMessageQueue();  // the call posted before is dropped
    EXPECT_EQ (log, std::vector<juce::String> { "deleted queued" });
}

TEST_F (NotifierTest, AnObserverMayQueueMoreWhileBeingNotified)
{
    auto notifier = async::MessageManagerNotifierBuilder().buildNotifier (unit);
    // Runs during delivery, when the log holds at most one line, so the condition lets the status
    // through.
    common::ObserverFunction<Dravon::ReconnectedEvent> requeue (unit.getReconnectedSubject(), [&] (const Dravon::ReconnectedEvent&) {
        if (log.size() < 2)
            notifier->notifyStatusInfo ({ 7, 0, 3 });
    });
    notifier->notifyReconnected();
    notifier->notifyPendingMessages();
    EXPECT_EQ (log, (std::vector<juce::String> { "reconnected", "status 3.7" })) << "sent in the same run";
}
