#pragma once

#include <VxDravonHardware/Dravon.h>

#include <VxCommon/Factory.h>
#include <VxCommon/Interface.h>

#include <memory>
#include <vector>

namespace dravon
{
namespace mode
{
// Mode bytes (byte 0) of the reports.
constexpr ModeType parameter = 1;
constexpr ModeType fullPreset = 2;
constexpr ModeType presetName = 3;
constexpr ModeType command = 4;
constexpr ModeType information = 5;
constexpr ModeType bankListing = 6;
constexpr ModeType status = 8;
constexpr ModeType error = 9;
constexpr ModeType identification = 11;
constexpr ModeType setup = 12;
constexpr ModeType unifiedSetup = 13;
constexpr ModeType acknowledgement = 0x7E;
} // namespace mode

namespace protocol
{
/** What one call of process() gives. */
enum ProcessResult : int
{
    Done = 1,
    Failed = 2,
    Reply = 3,
    Pending = 4
};

/** A pattern that reports match (mode, and optionally a range of byte 1), or a lookup key
    standing for one received report. Ordered so that a key finds, in an ordered map, the
    pattern its report matches. */
struct IncomingMessageIdentifier
{
    const Report* report = nullptr;
    ModeType mode = 0;
    bool hasRange = false;
    juce::uint8 rangeMin = 0;
    juce::uint8 rangeMax = 0;

    static IncomingMessageIdentifier forMode (ModeType mode) noexcept;
    static IncomingMessageIdentifier forRange (ModeType mode, juce::uint8 min, juce::uint8 max) noexcept;
    /** A lookup key: it refers to the report, which must outlive it. */
    static IncomingMessageIdentifier forReport (const Report& report) noexcept;

    /** Byte 0 is the mode and, with a range, min ≤ byte 1 ≤ max. */
    bool matches (const Report& report) const noexcept;

    bool operator< (const IncomingMessageIdentifier& other) const noexcept;
    bool operator== (const IncomingMessageIdentifier& other) const noexcept;
};

/** Base of every protocol message: a failed flag and the reason. */
class Message : public common::Interface
{
public:
    bool isFailed() const noexcept { return failed_; }
    const juce::String& getErrorMessage() const noexcept { return errorMessage_; }

    /** Sets the failed flag with the reason. */
    void fail (const juce::String& reason)
    {
        failed_ = true;
        errorMessage_ = reason;
    }

    /** Owning holder of a message's typed result: empty until the message produced it. */
    template <class R>
    class ResultAccessor
    {
    public:
        ResultAccessor() = default;
        ResultAccessor (const ResultAccessor& other) : result_ (other.result_ != nullptr ? std::make_unique<R> (*other.result_) : nullptr) {}
        ResultAccessor& operator= (const ResultAccessor& other)
        {
            result_ = other.result_ != nullptr ? std::make_unique<R> (*other.result_) : nullptr;
            return *this;
        }

        /** The result, or null. */
        R* get() const noexcept { return result_.get(); }
        void set (R result) { result_ = std::make_unique<R> (std::move (result)); }
        void reset() noexcept { result_.reset(); }
        explicit operator bool() const noexcept { return result_ != nullptr; }

    private:
        std::unique_ptr<R> result_;
    };

protected:
    bool failed_ = false;
    juce::String errorMessage_;
};

/** Base of every message sent to a unit. It is its own "sent" subject: its observers hear of
    it on the message thread once it is finished (posted messages only). */
class OutgoingMessage : public Message, public common::Subject<MessageEvent<OutgoingMessage>>
{
public:
    /** The host acknowledgement frame. */
    static constexpr juce::uint8 ack_ = 0x7E;
    static constexpr size_t maxFrameSize = 64;

    /** Processes the message on the unit's I/O thread: a ProcessResult. */
    virtual int process (Dravon& dravon, int timeoutMs) = 0;
    /** True when the message copes with the unit going away by itself. */
    virtual bool manageDisconnection() const { return false; }
    /** Called once on the thread that processed the message when the unit is done with it
        (finished, failed, timed out or given up), while the unit still exists. Whatever the
        message changed on the unit's channel is restored here: the message itself may be
        kept, and destroyed, long after its unit. */
    virtual void processingEnded (Dravon&) {}

    /** 0 while nothing was written; afterwards the last result. */
    int getStatus() const noexcept { return status_; }

    /** Waits for a report matching one of @p expected: Reply with the report in @p reply,
        Pending when an unsolicited report came first (it was handed to the unit) or nothing
        came yet in a poll, Failed when the time ran out or the channel failed. */
    int waitForResponse (Dravon& dravon, const std::vector<IncomingMessageIdentifier>& expected, Report& reply, int timeoutMs);

    /** Writes one frame (the channel pads it to 64 bytes) and tells the channel's probes.
        A frame longer than 64 bytes is refused. Returns whether it was written. */
    static bool writeFrame (common::CommunicationChannel& channel, const std::vector<juce::uint8>& frame);
    /** Writes the acknowledgement [0x7E]; a failure is only reported to the probes. */
    static void acknowledge (common::CommunicationChannel& channel);

protected:
    /** Checks the channel, writes the frame, and returns Done or Failed with the channel's
        last error text. */
    int sendFrame (Dravon& dravon, const std::vector<juce::uint8>& frame);

    /** Sets the unit being processed for one call and restores the previous one after. */
    class UnitScope
    {
    public:
        UnitScope (OutgoingMessage& message, Dravon& dravon) : message_ (message), previous_ (message.unit_) { message.unit_ = &dravon; }
        ~UnitScope() { message_.unit_ = previous_; }

    private:
        OutgoingMessage& message_;
        Dravon* previous_;
    };

    /** The unit being processed, during process() only. */
    Dravon* getProcessedUnit() const noexcept { return unit_; }

    int status_ = 0;

private:
    Dravon* unit_ = nullptr;
};

/** A command frame [4, T, extra...]; done once written. */
template <CommandType T>
class Command : public OutgoingMessage
{
public:
    static constexpr CommandType commandType = T;

    int process (Dravon& dravon, int) override
    {
        const UnitScope scope (*this, dravon);
        status_ = writeCommand (dravon);
        return status_;
    }

    /** Appends the bytes after the command code. */
    virtual void getCommandExtraData (std::vector<juce::uint8>&) {}

protected:
    int writeCommand (Dravon& dravon)
    {
        std::vector<juce::uint8> frame { (juce::uint8) mode::command, (juce::uint8) T };
        getCommandExtraData (frame);
        return sendFrame (dravon, frame);
    }
};

/** A frame [M, extra...] whose extra bytes may depend on the unit; done once written. */
template <ModeType M>
class ModeOutgoingMessage : public OutgoingMessage
{
public:
    int process (Dravon& dravon, int) override
    {
        const UnitScope scope (*this, dravon);
        std::vector<juce::uint8> frame { (juce::uint8) M };
        getCommandExtraData (dravon, frame);
        status_ = sendFrame (dravon, frame);
        return status_;
    }

    virtual void getCommandExtraData (const Dravon& dravon, std::vector<juce::uint8>& frame) = 0;
};

/** A command that waits for replies: written once, then each call waits for the next reply
    and hands it to processResponse(). */
template <CommandType T, ModeType M>
class QueryCommandBase : public Command<T>
{
public:
    int process (Dravon& dravon, int timeoutMs) override
    {
        const OutgoingMessage::UnitScope scope (*this, dravon);

        if (this->status_ == 0)
        {
            if (this->writeCommand (dravon) == Failed)
            {
                this->status_ = Failed;
                return Failed;
            }
            this->status_ = Pending;
        }

        Report reply {};
        this->status_ = this->waitForResponse (dravon, { getIdentifier() }, reply, timeoutMs);
        if (this->status_ == Reply)
        {
            this->status_ = processResponse (dravon, reply);
            if (this->status_ == Failed && this->errorMessage_.isEmpty())
                this->fail ("Fail while processing response");
        }
        return this->status_;
    }

    virtual IncomingMessageIdentifier getIdentifier() const = 0;
    /** Done when the answer is complete, Pending when more replies must come, Failed on a bad reply. */
    virtual int processResponse (Dravon& dravon, const Report& reply) = 0;
};

/** A query whose reply is any report of mode M. */
template <CommandType T, ModeType M>
class QueryCommand : public QueryCommandBase<T, M>
{
public:
    static inline const IncomingMessageIdentifier identifier_ = IncomingMessageIdentifier::forMode (M);

    IncomingMessageIdentifier getIdentifier() const override { return identifier_; }
};

/** A query whose reply is a report of mode M with byte 1 from Min to Max. */
template <CommandType T, ModeType M, juce::uint8 Min, juce::uint8 Max>
class QueryCommandRange : public QueryCommandBase<T, M>
{
public:
    IncomingMessageIdentifier getIdentifier() const override { return identifier_; }

private:
    const IncomingMessageIdentifier identifier_ = IncomingMessageIdentifier::forRange (M, Min, Max);
};

/** A report the unit sent on its own, turned into a message. */
class IncomingMessage : public Message
{
public:
    /** Acknowledges and interprets the report; true. */
    virtual bool process (const Report& report, Dravon& dravon) = 0;
    virtual void processMessage (Dravon& dravon, const Report& report) = 0;
};

/** The acknowledgement of every incoming message of mode M. */
template <ModeType M>
class TypedIncomingMessage : public IncomingMessage
{
public:
    static constexpr ModeType modeType = M;

    bool process (const Report& report, Dravon& dravon) override
    {
        if (auto* channel = dravon.getChannel())
            OutgoingMessage::acknowledge (*channel);
        processMessage (dravon, report);
        return true;
    }
};

/** The builders of the incoming messages, by the identifier of the reports they read. */
using IncomingMessageFactory = common::FactoryOfRaw<IncomingMessageIdentifier, IncomingMessage>;
} // namespace protocol
} // namespace dravon
