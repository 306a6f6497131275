/*
 * Sends new firmware to a unit and waits for it to restart. UpdateFirmwareCommand passes its
 * process calls to a strategy, which is a state machine: a call does one step, moves state_ on
 * when the step is over and returns Pending until the restart is seen or something fails. A part
 * goes out as a header, data reports with up to 60 bytes of it, paced by the unit's go, and an end
 * report. makeUpdateCommands checks the package and picks the strategy by the type of the unit.
 */
#include <VxDravonHardware/FirmwareMessages.h>

#include <VxDravonHardware/IncomingMessages.h>

#include <VxCommon/Logger.h>

#include <mutex>

namespace dravon::protocol
{
namespace firmware
{
namespace
{
constexpr juce::uint8 headerMode = 110;
constexpr juce::uint8 dataMode = 111;
constexpr juce::uint8 endMode = 112;
constexpr juce::uint8 orvelStartCommand = 100;
constexpr juce::uint8 goCommand = 112;
constexpr juce::uint8 updateOkCommand = 5;
constexpr juce::uint8 unifiedFirmwareKind = 4;
constexpr juce::uint8 orvelNoticeMode = 127;
constexpr int payloadBytes = 60;
constexpr int programmingSteps = 16;

std::vector<juce::uint8> toBytes (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return { data, data + block.getSize() };
}

// The most significant byte goes first: 74565, which is 0x00012345, is appended as 00 01 23 45.
void appendBigEndian32 (std::vector<juce::uint8>& frame, juce::uint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back ((juce::uint8) (value >> shift));
}

/** [111] and the next bytes of the part from @p offset, zero-padded to 60: 61 bytes. */
std::vector<juce::uint8> dataReport (const std::vector<juce::uint8>& part, juce::int64 offset, int& count)
{
    // offset must not lie beyond the end of the part. A part of 130 bytes gives counts of 60, 60
    // and 10, and the last report ends in 50 zeros; count tells the caller how far to advance.
    count = (int) juce::jmin ((juce::int64) payloadBytes, (juce::int64) part.size() - offset);
    std::vector<juce::uint8> frame (1 + payloadBytes, 0);
    frame[0] = dataMode;
    std::copy (part.begin() + (long) offset, part.begin() + (long) (offset + count), frame.begin() + 1);
    return frame;
}

std::vector<juce::uint8> endReport()
{
    std::vector<juce::uint8> frame (1 + payloadBytes, 0);
    frame[0] = endMode;
    return frame;
}

bool isGo (const Report& reply) noexcept
{
    return reply[0] == mode::command && reply[1] == goCommand;
}

/** Clears the idle mark however the wait for the restart ends. */
struct IdleScope
{
    explicit IdleScope (Dravon& d) : dravon (d) { dravon.setIdleState (true); }
    ~IdleScope() { dravon.setIdleState (false); }
    Dravon& dravon;
};
} // namespace

//======================================================================================
bool UpdateStrategy::write (Dravon& dravon, const std::vector<juce::uint8>& frame)
{
    auto* channel = dravon.getChannel();
    // A missing channel counts as a failed write.
    return channel != nullptr && writeFrame (*channel, frame);
}

// The wait for the restart is shared by the strategies and handled here, so reconnectionState_
// must be a number that processState does not use: 5 for one strategy, 4 for the other. The
// caller's time-out is ignored; the steps take theirs from timeouts_.
int UpdateStrategy::process (Dravon& dravon, int)
{
    const UnitScope scope (*this, dravon);
    status_ = state_ == reconnectionState_ ? waitForReconnection (dravon) : processState (dravon);
    return status_;
}

// Returns -1 without a channel, otherwise the answer of waitDownUpConnection. The unit is marked
// idle for the length of that wait.
int lookForRestart (Dravon& dravon, int stepMs)
{
    auto* channel = dravon.getChannel();
    if (channel == nullptr)
        return -1;
    const IdleScope idle (dravon);
    return channel->waitDownUpConnection (stepMs);
}

int UpdateStrategy::waitForReconnection (Dravon& dravon)
{
    // Set first, so that later calls of process come straight back here. A strategy can therefore
    // end its own sequence by returning the result of this method.
    state_ = reconnectionState_;
    if (dravon.getChannel() == nullptr)
    {
        fail ("Device not connected");
        return Failed;
    }
    // 2 is "not back yet"; any other answer than 1 is no better, and the command's own
    // time-out ends a unit that never returns.
    return lookForRestart (dravon, timeouts_.reconnectionStepMs) == 1 ? Done : Pending;
}

// Leaves state_ to the caller, which moves it on only once the header has been written.
int UpdateStrategy::sendHeaderFrame (Dravon& dravon, const std::vector<juce::uint8>& frame, size_t partSize)
{
    if (progress_ != nullptr)
        progress_->reset (0, (int) (partSize / payloadBytes));
    if (write (dravon, frame))
        return Pending;
    fail ("Fail to send firmware header");
    return Failed;
}

int UpdateStrategy::sendDataReport (Dravon& dravon, const std::vector<juce::uint8>& part, juce::int64& offset)
{
    int count = 0;
    if (! write (dravon, dataReport (part, offset, count)))
    {
        fail ({});
        return Failed;
    }
    if (progress_ != nullptr)
        progress_->tick();
    // Advanced only after a successful write, so offset remains the number of bytes of the part
    // already sent.
    offset += count;
    return Pending;
}

bool UpdateStrategy::sendEndReport (Dravon& dravon)
{
    if (write (dravon, endReport()))
        return true;
    fail ({});
    return false;
}

// Returns Reply only for a go. Another expected report gives Pending, so the caller stays in its
// state and waits again on the next call; a failure is passed on.
int UpdateStrategy::waitForGoAmong (Dravon& dravon, const std::vector<IncomingMessageIdentifier>& replies, int timeoutMs)
{
    Report reply {};
    const int result = waitForResponse (dravon, replies, reply, timeoutMs);
    if (result != Reply)
        return pauseIfGone (dravon, result);
    return isGo (reply) ? (int) Reply : (int) Pending;
}

int UpdateStrategy::unknownState()
{
    fail ("Invalid firmware update state");
    return Failed;
}

int UpdateStrategy::pauseIfGone (Dravon& dravon, int result)
{
    // A wait returns at once while the unit is off the bus; without a pause the I/O thread
    // would spin until the unit is back or the command times out.
    auto* channel = dravon.getChannel();
    // Other results, Failed among them, pass through without the pause, and so does Pending while
    // the channel works.
    if (result == Pending && (channel == nullptr || channel->isOnError()))
        juce::Thread::sleep (timeouts_.reconnectionStepMs);
    return result;
}

//======================================================================================
OrvelFirmwareUpdateStrategy::OrvelFirmwareUpdateStrategy (common::ProgressBar* progress, const juce::MemoryBlock& part1,
                                                          const juce::MemoryBlock& part2, Timeouts timeouts)
    : UpdateStrategy (progress, timeouts, 5), part1_ (toBytes (part1)), part2_ (toBytes (part2))
{
}

// The states do not run in numerical order: 0, 2, 1 for the first part, 3 and 4 between the parts,
// 2 and 1 for the second, then 5 for the restart. State 1 is repeated until the part is sent.
int OrvelFirmwareUpdateStrategy::processState (Dravon& dravon)
{
    switch (state_)
    {
        case 0:
            // Not checked: a start the unit missed shows as a missing go.
            write (dravon, { (juce::uint8) mode::command, orvelStartCommand });
            partNumber_ = 1;
            offset_ = 0;
            return sendHeader (dravon);
        case 1:
            return sendData (dravon);
        case 2:
            return waitForGo (dravon, 1);
        case 3:
            return waitForGo (dravon, 4);
        case 4:
            // offset_ still holds the size of the first part. Left like that, sendData would wait
            // for a go to a data report that it had not sent yet.
            offset_ = 0;
            partNumber_ = 2;
            return sendHeader (dravon);
        default:
            return unknownState();
    }
}

int OrvelFirmwareUpdateStrategy::sendHeader (Dravon& dravon)
{
    const auto& part = currentPart();
    // The header has eight bytes: mode, part number, the size in four bytes and two zeros.
    std::vector<juce::uint8> frame { headerMode, (juce::uint8) partNumber_ };
    appendBigEndian32 (frame, (juce::uint32) part.size());
    frame.push_back (0);
    frame.push_back (0);
    if (sendHeaderFrame (dravon, frame, part.size()) == Failed)
        return Failed;
    state_ = 2;
    return Pending;
}

int OrvelFirmwareUpdateStrategy::waitForGo (Dravon& dravon, int nextState)
{
    Report reply {};
    const int result = waitForResponse (dravon, repliesB_, reply, timeouts_.headerMs);
    // Any expected reply outside mode 127 lets the sequence go on, without the isGo test that
    // waitForGoAmong makes. The pause comes before the state changes, and so before the next
    // write.
    if (result == Reply && reply[0] != orvelNoticeMode)
    {
        juce::Thread::sleep (timeouts_.settleMs);
        state_ = nextState;
        return Pending;
    }
    if (result == Failed)
        clearFailure();  // the next call waits again, until the command's own time-out
    return pauseIfGone (dravon, Pending);
}

int OrvelFirmwareUpdateStrategy::sendData (Dravon& dravon)
{
    // The first data report of a part follows the header's go without a further wait.
    if (offset_ != 0)
    {
        // A go is read after each data report, the last one included. A part of 130 bytes runs as:
        // send 60, go, send 60, go, send 10, go, end.
        const int go = waitForGoAmong (dravon, repliesA_, timeouts_.acknowledgementMs);
        if (go != Reply)
            return go;
    }

    const auto& part = currentPart();
    // offset_ lands exactly on the size because the last count is cut to what is left. An empty
    // part meets this test at once and gets its end report with no data.
    if (offset_ == (juce::int64) part.size())
    {
        if (! sendEndReport (dravon))
            return Failed;
        if (progress_ != nullptr)
        {
            if (progress_->getMode() != common::ProgressBar::indeterminate)
                progress_->setMode (common::ProgressBar::indeterminate);
            progress_->putMessage ("Programming");
        }
        // The first part is followed by one more wait for a reply, in state 3. After the second,
        // the wait for the restart begins within this same call.
        if (partNumber_ == 1)
        {
            state_ = 3;
            return Pending;
        }
        return waitForReconnection (dravon);
    }

    return sendDataReport (dravon, part, offset_);
}

//======================================================================================
UnifiedFirmwareUpdateStrategy::UnifiedFirmwareUpdateStrategy (common::ProgressBar* progress, const juce::MemoryBlock& part,
                                                              Timeouts timeouts)
    : UpdateStrategy (progress, timeouts, 4), part_ (toBytes (part))
{
    progressObserver_.setFunction ([this] (const Dravon::IncomingMessageEvent& event) { onIncomingMessage (event); });
}

UnifiedFirmwareUpdateStrategy::~UnifiedFirmwareUpdateStrategy()
{
    // The observer's function holds this, so it must be taken off before the object goes.
    // observedSubject_ is null if the end report was not reached; otherwise the subject must still
    // exist here.
    if (observedSubject_ != nullptr)
        observedSubject_->unregisterLocked (&progressObserver_);
}

int UnifiedFirmwareUpdateStrategy::processState (Dravon& dravon)
{
    switch (state_)
    {
        case 0:
            return sendHeader (dravon);
        case 1:
        {
            const int go = waitForGoAmong (dravon, repliesA_, timeouts_.headerMs);
            // The go to the header starts the payload in the same call, with state_ still 1;
            // sendPayload tells the first data report from the later ones by that.
            return go == Reply ? sendPayload (dravon) : go;
        }
        case 2:
            return sendPayload (dravon);
        case 3:
            return waitForUpdateOk (dravon);
        default:
            return unknownState();
    }
}

int UnifiedFirmwareUpdateStrategy::sendHeader (Dravon& dravon)
{
    // The header carries the part's first bytes; a shorter part would have it read past the end.
    if (part_.size() < (size_t) headerPartBytes)
    {
        fail ("Invalid firmware part size");
        return Failed;
    }
    // Nine bytes come before the part's own: mode, 0, kind, the size in four bytes and two zeros.
    // The size is that of the whole part, including the bytes carried in this header.
    std::vector<juce::uint8> frame { headerMode, 0, unifiedFirmwareKind };
    appendBigEndian32 (frame, (juce::uint32) part_.size());
    frame.push_back (0);
    frame.push_back (0);
    frame.insert (frame.end(), part_.begin(), part_.begin() + headerPartBytes);
    if (sendHeaderFrame (dravon, frame, part_.size()) == Failed)
        return Failed;
    // These bytes went out with the header, so the data reports begin behind them.
    offset_ = headerPartBytes;
    state_ = 1;
    return Pending;
}

int UnifiedFirmwareUpdateStrategy::sendPayload (Dravon& dravon)
{
    // This test stands ahead of the wait for a go, so the end report follows the last data report
    // directly. With 130 bytes left after the header the order is: send 60, go, send 60, go, send
    // 10, end.
    if (offset_ == (juce::int64) part_.size())
    {
        if (! sendEndReport (dravon))
            return Failed;
        // The bar starts again with 16 steps before the observer is registered, so the ticks from
        // onIncomingMessage count towards the new range.
        if (progress_ != nullptr)
            progress_->reset (0, programmingSteps);
        if (observedSubject_ == nullptr)
        {
            auto& subject = dravon.getIncomingMessageSubject();
            // registerObserver is called here with the subject's mutex held. The null test above
            // keeps the observer from being registered twice.
            const std::lock_guard<common::RecursiveMutex> lock (subject.getMutex());
            subject.registerObserver (&progressObserver_);
            observedSubject_ = &subject;
        }
        if (progress_ != nullptr)
            progress_->putMessage ("Programming");
        state_ = 3;
        return Pending;
    }

    if (state_ == 2)
    {
        const int go = waitForGoAmong (dravon, repliesA_, timeouts_.acknowledgementMs);
        if (go != Reply)
            return go;
    }
    else
    {
        state_ = 2;  // the header's go came already
    }

    return sendDataReport (dravon, part_, offset_);
}

int UnifiedFirmwareUpdateStrategy::waitForUpdateOk (Dravon& dravon)
{
    Report reply {};
    const int result = waitForResponse (dravon, repliesB_, reply, timeouts_.updateOkMs);
    // With the channel still working, this is a wait that ran out without a reply: state_ stays at
    // 3 and the next call waits again.
    if (result == Pending)
    {
        auto* channel = dravon.getChannel();
        if (channel != nullptr && ! channel->isOnError())
            return Pending;
        // The unit restarted before it said so; a disconnection is expected here.
        common::Logger::instance().log (common::Logger::Warning, logPrefix ("process", __LINE__) + "Fail to receive update ok");
        return waitForReconnection (dravon);
    }
    // Among the expected replies, one whose second byte is not 5 is passed over, and the wait goes
    // on with the next call.
    if (result == Reply)
        return reply[1] == updateOkCommand ? waitForReconnection (dravon) : (int) Pending;
    return Failed;
}

void UnifiedFirmwareUpdateStrategy::onIncomingMessage (const Dravon::IncomingMessageEvent& event)
{
    // The event can carry other kinds of message; for those the cast gives null and nothing is
    // ticked.
    const auto* status = dynamic_cast<const StatusMessage*> (event.get());
    if (status == nullptr || status->getResult() == nullptr || progress_ == nullptr)
        return;
    const auto& values = *status->getResult();
    // Level 1 with code 5 ticks the bar. Subcodes above 16 are left out, matching the 16 steps
    // that sendPayload set.
    if (values.level == 1 && values.code == 5 && values.subCode <= programmingSteps)
        progress_->tick();
}

//======================================================================================
juce::Result makeUpdateCommands (const FirmwarePackage& package, Dravon::Type type, common::ProgressBar* progress,
                                 std::vector<std::unique_ptr<UpdateFirmwareCommand>>& commands, Timeouts timeouts)
{
    // Emptied first, so a failure does not leave the caller with commands from an earlier package.
    // The commands share progress, which may be null and otherwise must outlive them.
    commands.clear();
    if (! package.isValid())
        return juce::Result::fail ("Invalid firmware package");

    const auto& parts = package.getParts();
    if (type == Dravon::Orvel.type)
    {
        // One command carries both parts, as its strategy sends them in one sequence. Parts after
        // the second are not used.
        if (parts.size() < 2)
            return juce::Result::fail ("Invalid firmware package: two parts expected");
        commands.push_back (std::make_unique<UpdateFirmwareCommand> (
            std::make_unique<OrvelFirmwareUpdateStrategy> (progress, parts[0].data, parts[1].data, timeouts)));
        return juce::Result::ok();
    }

    if (parts.empty())
        return juce::Result::fail ("Invalid firmware package: no part");
    for (size_t i = 0; i < parts.size(); ++i)
    {
        // The same limit as in sendHeader, tested for the whole package before anything is sent.
        // If the third part is too short, the two commands already made are dropped, and the
        // message names part 3.
        if (parts[i].data.getSize() < (size_t) UnifiedFirmwareUpdateStrategy::headerPartBytes)
        {
            commands.clear();
            return juce::Result::fail ("Invalid firmware part size: part " + juce::String ((int) i + 1));
        }
        commands.push_back (std::make_unique<UpdateFirmwareCommand> (
            std::make_unique<UnifiedFirmwareUpdateStrategy> (progress, parts[i].data, timeouts)));
    }
    return juce::Result::ok();
}
} // namespace firmware

//======================================================================================
UpdateFirmwareCommand::UpdateFirmwareCommand (std::unique_ptr<firmware::UpdateStrategy> strategy) : strategy_ (std::move (strategy))
{
    jassert (strategy_ != nullptr);
}

int UpdateFirmwareCommand::process (Dravon& dravon, int timeoutMs)
{
    if (strategy_ == nullptr)
    {
        fail ("No firmware to send");
        status_ = Failed;
        return status_;
    }
    status_ = strategy_->process (dravon, timeoutMs);
    // The strategy keeps its own error message, so it has to be copied for the user of the command
    // to see it.
    if (status_ == Failed)
        fail (strategy_->getErrorMessage());
    return status_;
}
} // namespace dravon::protocol
