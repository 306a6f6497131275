#pragma once

#include <VxDravonHardware/FirmwarePackage.h>
#include <VxDravonHardware/Protocol.h>

#include <VxCommon/ProgressBar.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace dravon
{
namespace protocol
{
namespace firmware
{
/** How long the firmware transfers wait for the unit. The defaults are the unit's own pace;
    tests shorten them. */
struct Timeouts
{
    /** Unified: the go after the header; Orvel: the go after a header or after part 1. */
    int headerMs = 5000;
    /** The go after a data report. */
    int acknowledgementMs = 1000;
    /** Unified: "update ok" once the part is being programmed. */
    int updateOkMs = 5000;
    /** One look for the unit going away and coming back; the call is repeated until the
        command's own time-out ends it. */
    int reconnectionStepMs = 100;
    /** Orvel: the pause after a header's go before the first data report. */
    int settleMs = 100;
};

/** Base of the firmware transfer strategies: the transfer's progress bar (may be none). */
class UpdateStrategy : public OutgoingMessage
{
public:
    /** One step of the transfer: the step of the current state, or a look for the unit's
        restart once it is awaited. */
    int process (Dravon& dravon, int timeoutMs) final;

    /** Moves to the reconnection state and looks once for the unit's restart: Done when it
        went away and is open again, Pending while it is not back yet. */
    int waitForReconnection (Dravon& dravon);

    common::ProgressBar* getProgressBar() const noexcept { return progress_; }
    const Timeouts& getTimeouts() const noexcept { return timeouts_; }
    int getState() const noexcept { return state_; }

protected:
    UpdateStrategy (common::ProgressBar* progress, Timeouts timeouts, int reconnectionState)
        : progress_ (progress), timeouts_ (timeouts), reconnectionState_ (reconnectionState)
    {
    }

    /** The step of a state before the reconnection; the time-out given to process() is not
        used, the waits have their own. */
    virtual int processState (Dravon& dravon) = 0;

    /** Writes a frame; the probes hear of it. False when there is no channel or it failed. */
    static bool write (Dravon& dravon, const std::vector<juce::uint8>& frame);

    /** Resets the bar to the part's data reports and writes the header: Pending, or Failed
        with "Fail to send firmware header". */
    int sendHeaderFrame (Dravon& dravon, const std::vector<juce::uint8>& frame, size_t partSize);
    /** Writes the next data report of the part from @p offset, ticks the bar and advances
        the offset: Pending, or Failed without a text of its own. */
    int sendDataReport (Dravon& dravon, const std::vector<juce::uint8>& part, juce::int64& offset);
    /** Writes the end report; false (failed, without a text of its own) when it could not. */
    bool sendEndReport (Dravon& dravon);
    /** Waits for the unit's go among @p replies: Reply when it came, Pending when another of
        them came (the next call waits again), otherwise what the wait gave. */
    int waitForGoAmong (Dravon& dravon, const std::vector<IncomingMessageIdentifier>& replies, int timeoutMs);
    int unknownState();

    /** Returns @p result, after a pause when it is Pending because the unit is off the bus. */
    int pauseIfGone (Dravon& dravon, int result);

    /** Forgets a failure that waitForResponse() recorded for a wait that will be tried again. */
    void clearFailure()
    {
        failed_ = false;
        errorMessage_.clear();
    }

    common::ProgressBar* progress_;
    Timeouts timeouts_;
    int state_ = 0;

private:
    const int reconnectionState_;
};

/** Orvel units: one transfer carries the first two parts of the package, then the unit
    restarts once. */
class OrvelFirmwareUpdateStrategy : public UpdateStrategy
{
public:
    OrvelFirmwareUpdateStrategy (common::ProgressBar* progress, const juce::MemoryBlock& part1, const juce::MemoryBlock& part2,
                                 Timeouts timeouts = {});

    int sendHeader (Dravon& dravon);

    int getPartNumber() const noexcept { return partNumber_; }
    juce::int64 getOffset() const noexcept { return offset_; }

private:
    int processState (Dravon& dravon) override;
    int sendData (Dravon& dravon);
    int waitForGo (Dravon& dravon, int nextState);
    const std::vector<juce::uint8>& currentPart() const noexcept { return partNumber_ == 1 ? part1_ : part2_; }

    juce::int64 offset_ = 0;
    const std::vector<IncomingMessageIdentifier> repliesA_ { IncomingMessageIdentifier::forRange (mode::status, 1, 1),
                                                             IncomingMessageIdentifier::forRange (mode::command, 112, 112),
                                                             IncomingMessageIdentifier::forMode (127) };
    const std::vector<IncomingMessageIdentifier> repliesB_ { IncomingMessageIdentifier::forRange (mode::command, 112, 112),
                                                             IncomingMessageIdentifier::forMode (127) };
    std::vector<juce::uint8> part1_;
    std::vector<juce::uint8> part2_;
    int partNumber_ = 1;
};

/** Every other unit: one transfer per part, each followed by the unit's restart. The unit's
    programming status reports tick the progress bar. */
class UnifiedFirmwareUpdateStrategy : public UpdateStrategy
{
public:
    /** A unified header carries the part's first bytes: every part holds at least these. */
    static constexpr int headerPartBytes = 19;

    UnifiedFirmwareUpdateStrategy (common::ProgressBar* progress, const juce::MemoryBlock& part, Timeouts timeouts = {});
    /** Leaves the unit's incoming-message subject it registered with (the unit outlives it). */
    ~UnifiedFirmwareUpdateStrategy() override;

    int sendPayload (Dravon& dravon);

    juce::int64 getOffset() const noexcept { return offset_; }

private:
    int processState (Dravon& dravon) override;
    int sendHeader (Dravon& dravon);
    int waitForUpdateOk (Dravon& dravon);
    void onIncomingMessage (const Dravon::IncomingMessageEvent& event);

    std::vector<juce::uint8> part_;
    juce::int64 offset_ = 0;
    const std::vector<IncomingMessageIdentifier> repliesA_ { IncomingMessageIdentifier::forRange (mode::status, 1, 1),
                                                             IncomingMessageIdentifier::forRange (mode::command, 112, 112) };
    const std::vector<IncomingMessageIdentifier> repliesB_ { IncomingMessageIdentifier::forRange (mode::command, 112, 112),
                                                             IncomingMessageIdentifier::forRange (mode::command, 5, 5) };
    GuardedSubject<Dravon::IncomingMessageEvent>* observedSubject_ = nullptr;
    common::ObserverFunction<Dravon::IncomingMessageEvent> progressObserver_;
};
} // namespace firmware

/** Writes firmware into a unit with the strategy it owns, and stays pending while the unit
    is off the bus restarting. */
class UpdateFirmwareCommand : public OutgoingMessage
{
public:
    explicit UpdateFirmwareCommand (std::unique_ptr<firmware::UpdateStrategy> strategy);

    int process (Dravon& dravon, int timeoutMs) override;
    bool manageDisconnection() const override { return true; }

    firmware::UpdateStrategy& getStrategy() const noexcept { return *strategy_; }

private:
    std::unique_ptr<firmware::UpdateStrategy> strategy_;
};

namespace firmware
{
/** One look for a unit that restarts: the channel waits up to @p stepMs for it to go away
    and come back, with the unit idle meanwhile. The channel's answer: 1 back, 2 not yet,
    anything else a failure; -1 without a channel. */
int lookForRestart (Dravon& dravon, int stepMs);
} // namespace firmware

/** A command after which the unit restarts: [4, T] (command 3 restarts it in update mode).
    The first call writes the frame; from then on each call looks for the unit going away and
    coming back for up to 100 ms: Done once it is back, Pending while it is not, Failed with
    "Dravon reboot failed" when the channel cannot wait for it. A unit that never returns is
    ended by the message's own time-out. */
template <CommandType T>
class RebootableCommand : public Command<T>
{
public:
    static constexpr int reconnectionStepMs = 100;

    /** Runs @p callback once, on the thread that processes the command, when the unit is
        still not back more than @p afterSeconds after the frame went out. None by default. */
    void setWaitCallback (std::function<void()> callback, int afterSeconds)
    {
        waitCallback_ = std::move (callback);
        waitCallbackSeconds_ = afterSeconds;
    }

    bool manageDisconnection() const override { return true; }

    int process (Dravon& dravon, int) override
    {
        const OutgoingMessage::UnitScope scope (*this, dravon);
        if (state_ == notSent)
        {
            if (this->writeCommand (dravon) == Failed)
            {
                state_ = ended;
                return this->status_ = Failed;
            }
            writtenAt_ = juce::Time::getMillisecondCounterHiRes();
            state_ = waitingForConnection;
        }
        if (state_ != waitingForConnection)
        {
            this->fail ("Invalid state");
            return this->status_ = Failed;
        }

        const int answer = firmware::lookForRestart (dravon, reconnectionStepMs);
        if (waitCallback_ && juce::Time::getMillisecondCounterHiRes() - writtenAt_ > waitCallbackSeconds_ * 1000.0)
            std::exchange (waitCallback_, nullptr)();
        if (answer == 2)
            return this->status_ = Pending;
        state_ = ended;
        if (answer == 1)
            return this->status_ = Done;
        this->fail ("Dravon reboot failed");
        return this->status_ = Failed;
    }

private:
    enum State
    {
        notSent,
        waitingForConnection,
        ended
    };

    State state_ = notSent;
    double writtenAt_ = 0;
    std::function<void()> waitCallback_;
    int waitCallbackSeconds_ = 0;
};

namespace firmware
{
/** The transfers that write a package into a unit of this type, in the order they are
    posted: one for an Orvel (its first two parts), one per part for the others. Fails, and
    makes none, for a package that is not open and valid, an Orvel package with fewer than
    two parts, or a part too short for the unified header. */
juce::Result makeUpdateCommands (const FirmwarePackage& package, Dravon::Type type, common::ProgressBar* progress,
                                 std::vector<std::unique_ptr<UpdateFirmwareCommand>>& commands, Timeouts timeouts = {});
} // namespace firmware
} // namespace protocol
} // namespace dravon
