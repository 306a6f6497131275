/*
 * Runs the exchange with a unit over its channel: it reads reports, turns them into messages for
 * observers, identifies the unit and drives outgoing messages to their end. processToCompletion
 * repeats a message's process until it stops returning Pending, loses the connection or runs out
 * of time, and DirectDravon uses it to carry out post and send on the calling thread. The channel
 * may be owned, borrowed or absent; a null channel_ is treated as not connected.
 */
#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/Identification.h>
#include <VxDravonHardware/PresetManager.h>

#include <VxCommon/Logger.h>

#include <chrono>

namespace dravon
{
juce::String logPrefix (const char* function, int line)
{
    return juce::String (function) + "@" + juce::String (line) + ": ";
}

// channel_ takes its pointer from ownedChannel_, so ownedChannel_ has to be declared before it in
// the class: members are initialised in the order of declaration.
Dravon::Dravon (std::unique_ptr<common::CommunicationChannel> channel)
    : ownedChannel_ (std::move (channel)), channel_ (ownedChannel_.get())
{
    attachChannel();
}

Dravon::Dravon (common::CommunicationChannel& channel) : channel_ (&channel)
{
    attachChannel();
}

Dravon::~Dravon()
{
    destroyChannel();
}

void Dravon::attachChannel()
{
    presetManager_ = std::make_unique<PresetManager> (*this);
    incomingMessageSubject_.registerLocked (presetManager_.get());
    cabinetBankManager_ = std::make_unique<CabinetBankManager> (*this);
    userIRBankManager_ = std::make_unique<UserIRBankManager> (*this);

    channelErrorObserver_.setFunction ([this] (const common::communication_channel::ChannelErrorEvent&)
                                       { disconnectedSubject_.notifyLocked (DisconnectedEvent { *this }); });
    if (channel_ != nullptr)
        channel_->getErrorSubject().registerObserver (&channelErrorObserver_);
}

void Dravon::destroyChannel()
{
    // The observer has to leave the channel's subject before an owned channel is deleted. channel_
    // is cleared as well, so a second call does nothing.
    if (channel_ != nullptr)
        channel_->getErrorSubject().unregisterObserver (&channelErrorObserver_);
    channel_ = nullptr;
    ownedChannel_.reset();
}

int Dravon::readReport (Report& report, int timeoutMs)
{
    report.fill (0);
    // Reports that were put back are served first, oldest first, and without touching the channel,
    // even when there is none.
    if (! putBack_.empty())
    {
        report = putBack_.front();
        putBack_.pop_front();
        return (int) report.size();
    }
    if (channel_ == nullptr)
        return -1;

    // Short slices keep a long wait (a 20 s query) from holding up the unit's closing.
    constexpr int sliceMs = 50;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    int count = 0;
    for (;;)
    {
        const auto sliceStart = Clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - sliceStart).count();
        // A timeout of 120 ms is read in slices of about 50, 50 and 20 ms. The lower limit of 1
        // keeps a slice from falling to 0 or below close to the deadline. A timeout of 0 or less
        // makes a single read with a slice of 0.
        const int slice = timeoutMs <= 0 ? 0 : (int) juce::jlimit<juce::int64> (1, sliceMs, left);
        count = channel_->readData (report.data(), report.size(), slice);
        // A negative count ends the wait just as data does. closing_ is looked at between slices,
        // which is why the slices must stay short.
        if (count != 0 || timeoutMs <= 0 || closing_ || Clock::now() >= deadline)
            break;
        // A channel that answers "nothing" well before the slice is over does not wait at all:
        // asking again would only spin.
        if (Clock::now() - sliceStart < std::chrono::milliseconds (slice / 2))
            break;
    }
    // Called for empty and failed reads too. Reports from putBack_ return earlier and do not get
    // here.
    channel_->reportRead (report.data(), count);
    return count;
}

void Dravon::putBackReport (const Report& report)
{
    putBack_.push_back (report);
}

void Dravon::processIncomingMessage (const Report& report)
{
    const Report copy = report;  // the lookup key refers to it
    std::unique_ptr<protocol::IncomingMessage> message (
        protocol::IncomingMessageFactory::instance().create (protocol::IncomingMessageIdentifier::forReport (copy)));
    if (message == nullptr)
        return;

    message->process (copy, *this);
    if (message->isFailed())
    {
        // A report naming a parameter, setup item or instance the unit does not have.
        common::Logger::instance().log (common::Logger::Warning, logPrefix ("processIncomingMessage", __LINE__)
                                                                     + "Report dropped: " + message->getErrorMessage());
        return;
    }
    if (identificationInProgress_)
        return;  // parsed, acknowledged, and not delivered while the unit is being identified
    sendIncomingMessageReceivedNotification (std::move (message));
}

// In direct mode the query is processed right here; otherwise it goes through send. The budget is
// checked after a try, so at least one try is made and the last one may run past budgetMs. The
// return value is true only if the description was initialised, not merely because the unit
// answered.
bool Dravon::updateHardwareDescription (bool direct, int budgetMs)
{
    // The former value is put back at the end instead of false, so a nested call does not reopen
    // delivery while an outer identification is still running.
    const bool wasInProgress = identificationInProgress_.exchange (true);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [&start]
    {
        return (juce::int64) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    };

    std::unique_ptr<protocol::IdentificationQuery> query;
    bool identified = false;
    for (;;)
    {
        // A fresh query for each try keeps an error left by the previous one from being taken for
        // the new outcome.
        query = std::make_unique<protocol::IdentificationQuery>();
        if (direct)
        {
            const int result = channel_ != nullptr ? query->process (*this, identificationTryMs) : (int) protocol::Failed;
            if (result == protocol::Done && ! query->isFailed() && query->getResult() != nullptr)
            {
                identified = true;
                break;
            }
            if (result == protocol::Done || result == protocol::Failed || elapsedMs() >= budgetMs)
                break;
        }
        else
        {
            send (query.get(), identificationTryMs);
            if (! query->isFailed())
            {
                // An answer without a result ends the tries as well, with identified left false.
                identified = query->getResult() != nullptr;
                break;
            }
            if (elapsedMs() >= budgetMs || isClosing())
                break;
        }
    }

    bool described = false;
    if (identified)
    {
        common::Logger::instance().log (common::Logger::Information,
                                        logPrefix ("updateHardwareDescription", __LINE__) + "Identification received in "
                                            + juce::String (elapsedMs()) + "ms");
        const auto identifier = (channel_ != nullptr && channel_->allowLargeTransfers()) ? channel_->getIdentifier()
                                                                                         : query->getResult()->serial;
        described = HardwareDescriptionInitializer::initializeDescription (identifier, *query->getResult(), description_);
    }
    else
    {
        common::Logger::instance().log (common::Logger::Warning,
                                        logPrefix ("updateHardwareDescription", __LINE__) + "Fail to query identification: "
                                            + query->getErrorMessage());
    }

    identificationInProgress_ = wasInProgress;
    return described;
}

//======================================================================================
void processToCompletion (Dravon& dravon, protocol::OutgoingMessage& message, int timeoutMs)
{
    // Its destructor runs on every way out, so the message hears that processing ended whether it
    // was done, failed or timed out.
    struct EndOfProcessing
    {
        ~EndOfProcessing() { message.processingEnded (dravon); }
        Dravon& dravon;
        protocol::OutgoingMessage& message;
    } end { dravon, message };

    auto* channel = dravon.getChannel();
    const int multiplier = channel != nullptr ? std::max (1, channel->getTimeoutMultiplier()) : 1;
    // With timeoutMs 1000 and a multiplier of 3, t is 3000 ms; a multiplier below 1 counts as 1.
    // Each step is given the full t, so the total can go past the deadline.
    const int t = timeoutMs * multiplier;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (t);

    for (;;)
    {
        if (dravon.isClosing())
        {
            message.fail ("Not connected");
            return;
        }
        // A missing or failing channel ends the message unless the unit is allowed to disconnect
        // or the message says that it manages a disconnection.
        if ((channel == nullptr || channel->isOnError()) && ! dravon.disconnectionCanOccur() && ! message.manageDisconnection())
        {
            message.fail ("Not connected");
            return;
        }
        const int result = message.process (dravon, t);
        if (result != protocol::Pending)
            return;
        // Tested after a step that returned Pending, so a message that finishes late is not turned
        // into a timeout.
        if (std::chrono::steady_clock::now() >= deadline)
        {
            message.fail ("Timeout");
            return;
        }
    }
}

DirectDravon::DirectDravon (std::unique_ptr<common::CommunicationChannel> channel) : Dravon (std::move (channel)) {}
DirectDravon::DirectDravon (common::CommunicationChannel& channel) : Dravon (channel) {}
DirectDravon::~DirectDravon() = default;

void DirectDravon::processStatusInfo (const DravonStatusInfo& info)
{
    getStatusSubject().notifyLocked (StatusEvent (std::make_unique<DravonStatusInfo> (info), *this));
}

void DirectDravon::setDisconnectionCanOccur (bool canOccur, int timeoutMs)
{
    disconnectionCanOccur_ = canOccur;
    if (! canOccur)
    {
        // The identification runs before the event, so observers of the reconnection find its
        // outcome in place. The event is sent whether or not the identification worked.
        updateHardwareDescription (true, timeoutMs);
        getReconnectedSubject().notifyLocked (ReconnectedEvent { *this });
    }
}

// Takes ownership of message, while send leaves it with the caller, who may pass the address of a
// local query.
void DirectDravon::post (int timeoutMs, protocol::OutgoingMessage* message)
{
    if (message == nullptr)
        return;
    processToCompletion (*this, *message, timeoutMs);
    // The event owns the message from here on; the raw pointer stays usable below because the
    // event lives until the method returns.
    const SentMessageEvent event (std::unique_ptr<protocol::OutgoingMessage> (message), *this);
    message->notifyObservers (event);
    getSentMessageSubject().notifyLocked (event);
}

void DirectDravon::send (protocol::OutgoingMessage* message, int timeoutMs)
{
    if (message != nullptr)
        processToCompletion (*this, *message, timeoutMs);
}

void DirectDravon::sendIncomingMessageReceivedNotification (std::unique_ptr<protocol::IncomingMessage> message)
{
    if (message != nullptr)
        getIncomingMessageSubject().notifyLocked (IncomingMessageEvent (std::move (message), *this));
}
} // namespace dravon
