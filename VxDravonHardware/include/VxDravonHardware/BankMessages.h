#pragma once

#include <VxDravonHardware/Protocol.h>

#include <VxCommon/ProgressBar.h>

namespace dravon
{
/** One cabinet of the unit's cabinet bank. */
struct CabinetSlot
{
    juce::int32 slot = 0;
    juce::String name;
    juce::StringArray texts;  // always eight
};

/** One user impulse response of a user-IR bank. */
struct UserIRSlot
{
    juce::int32 slot = 0;
    juce::String name;
    juce::String studioId;
    juce::int32 lengthCode = 0;  // 1: 20 ms, 2: 40 ms, 6: 100 ms, 11: 200 ms
};

namespace protocol
{
/** Lists a bank: [4, 8, bank], answered by mode-6 listing reports whose byte 2 numbers the
    slot and whose bytes 4 to 63 carry its data, closed by [4, 16]. */
class BanksQueryBase : public Command<8>
{
public:
    static constexpr int blockDataOffset = 4;

    BanksQueryBase (Banks bank, common::ProgressBar* progress);

    int process (Dravon& dravon, int timeoutMs) override;
    void getCommandExtraData (std::vector<juce::uint8>& frame) override { frame.push_back ((juce::uint8) bank_); }

    Banks getBank() const noexcept { return bank_; }

protected:
    /** One slot's collected bytes; block number -1 means none arrived. */
    virtual void saveBank (const std::vector<juce::uint8>& block, int blockNumber) = 0;
    virtual void createResult() = 0;

    /** The text of @p length bytes from @p start, one character per byte: zero bytes are
        skipped, or end the text with @p stopAtZero; trimmed. Bytes past the block are absent. */
    static juce::String readText (const std::vector<juce::uint8>& block, size_t start, size_t length, bool stopAtZero);

private:
    int step_ = 1;
    std::vector<IncomingMessageIdentifier> expected_;
    std::vector<juce::uint8> block_;
    int blockNumber_ = -1;
    Banks bank_;
    common::ProgressBar* progress_;
};

/** A bank listing decoded into one Slot per slot. */
template <class Slot>
class SlotListingQuery : public BanksQueryBase
{
public:
    using Result = std::vector<Slot>;
    using BanksQueryBase::BanksQueryBase;

    const Result* getResult() const noexcept { return result_.get(); }

protected:
    void createResult() override { result_.set (slots_); }

    ResultAccessor<Result> result_;
    Result slots_;
};

class CabinetBankQuery : public SlotListingQuery<CabinetSlot>
{
public:
    explicit CabinetBankQuery (common::ProgressBar* progress = nullptr) : SlotListingQuery (0, progress) {}

protected:
    void saveBank (const std::vector<juce::uint8>& block, int blockNumber) override;
};

class UserIRBankQuery : public SlotListingQuery<UserIRSlot>
{
public:
    explicit UserIRBankQuery (Banks bank, common::ProgressBar* progress = nullptr) : SlotListingQuery (bank, progress) {}

protected:
    void saveBank (const std::vector<juce::uint8>& block, int blockNumber) override;
};

/** Clears slots of a bank, highest first: [4, 108, slot, bank], each answered by [4, 13]. */
class ClearBankCommand : public Command<108>
{
public:
    struct Result
    {
    };

    ClearBankCommand (Banks bank, const std::vector<int>& slots, common::ProgressBar* progress = nullptr);

    int process (Dravon& dravon, int timeoutMs) override;
    void getCommandExtraData (std::vector<juce::uint8>& frame) override;

private:
    IncomingMessageIdentifier acknowledgement_ = IncomingMessageIdentifier::forRange (mode::command, 13, 13);
    Banks bank_;
    std::vector<int> slots_;
    bool waiting_ = false;
    common::ProgressBar* progress_;
    bool firstFrame_ = true;
};
} // namespace protocol
} // namespace dravon
