/*
 * Reads the listing of a bank from the unit and clears chosen slots, both as stepwise exchanges. A
 * call of process does one step, a write or a wait for one report, and returns Pending while more
 * is to come, so it must be called again until the status changes. A listing arrives as numbered
 * blocks that can spread over several reports; these are joined in block_ and handed to saveBank,
 * which cuts the fixed fields out of them.
 */
#include <VxDravonHardware/BankMessages.h>

namespace dravon::protocol
{
BanksQueryBase::BanksQueryBase (Banks bank, common::ProgressBar* progress)
    : expected_ { IncomingMessageIdentifier::forMode (mode::bankListing), IncomingMessageIdentifier::forRange (mode::command, 16, 17) },
      bank_ (bank),
      progress_ (progress)
{
}

// Positions past the end of the block are left out, so a short block gives a shorter or empty
// text. The bytes 'A', 0, 'B' give "A" with stopAtZero and "AB" without.
juce::String BanksQueryBase::readText (const std::vector<juce::uint8>& block, size_t start, size_t length, bool stopAtZero)
{
    juce::String text;
    for (size_t i = start; i < start + length && i < block.size(); ++i)
    {
        if (block[i] == 0)
        {
            if (stopAtZero)
                break;
            continue;
        }
        text += juce::String::charToString ((juce::juce_wchar) block[i]);
    }
    return text.trim();
}

int BanksQueryBase::process (Dravon& dravon, int timeoutMs)
{
    const UnitScope scope (*this, dravon);
    if (step_ == 1)
    {
        step_ = 2;
        status_ = writeCommand (dravon) == Failed ? Failed : Pending;
        return status_;
    }

    Report reply {};
    status_ = waitForResponse (dravon, expected_, reply, timeoutMs);
    if (status_ != Reply)
        return status_;

    if (reply[0] == mode::command && reply[1] == 16)
    {
        // No new block number follows the last block, so it is still unsaved when the end report
        // comes and must be stored before createResult.
        saveBank (block_, blockNumber_);
        createResult();
        status_ = Done;
        return status_;
    }

    if (progress_ != nullptr && blockNumber_ == 0 && progress_->getMode() != common::ProgressBar::indeterminate)
        progress_->setMode (common::ProgressBar::indeterminate);

    // A changed number means that the previous block is complete. Reports numbered 0, 0, 1 save
    // block 0 when the third arrives. A blockNumber_ of -1 stands for no block, and saveBank
    // ignores it.
    if (reply[2] != blockNumber_)
    {
        saveBank (block_, blockNumber_);
        block_.clear();
        blockNumber_ = reply[2];
    }
    block_.insert (block_.end(), reply.begin() + blockDataOffset, reply.end());
    status_ = Pending;
    return status_;
}

void CabinetBankQuery::saveBank (const std::vector<juce::uint8>& block, int blockNumber)
{
    if (blockNumber == -1)
        return;

    CabinetSlot slot;
    slot.slot = blockNumber;
    slot.name = readText (block, 3, 55, false);
    if (slot.name == "Tarnbeck")
        slot.name = "TArnbeck";
    // Eight texts of 12 bytes lie back to back from offset 84, the last one at 168 to 179.
    for (size_t k = 0; k < 8; ++k)
        slot.texts.add (readText (block, 84 + 12 * k, 12, false));
    slots_.push_back (std::move (slot));
}

void UserIRBankQuery::saveBank (const std::vector<juce::uint8>& block, int blockNumber)
{
    if (blockNumber == -1)
        return;

    UserIRSlot slot;
    slot.slot = blockNumber;
    slot.name = readText (block, 3, 58, true);
    slot.studioId = readText (block, 61, 32, true);
    // A position beyond a short block reads as 0. A 2 in byte 1 sets the length code to 1 whatever
    // byte 93 holds.
    const auto byteAt = [&block] (size_t i) { return i < block.size() ? (int) block[i] : 0; };
    slot.lengthCode = byteAt (1) == 2 ? 1 : byteAt (93);
    slots_.push_back (std::move (slot));
}

ClearBankCommand::ClearBankCommand (Banks bank, const std::vector<int>& slots, common::ProgressBar* progress)
    : bank_ (bank), slots_ (slots), progress_ (progress)
{
    // Ascending order lets getCommandExtraData take slots from the back, highest first: { 3, 1, 2
    // } is sent as 3, 2, 1.
    std::sort (slots_.begin(), slots_.end());
}

// Adds one slot to the frame and removes it from the list, so it must not run with slots_ empty;
// process tests for that before it writes.
void ClearBankCommand::getCommandExtraData (std::vector<juce::uint8>& frame)
{
    if (progress_ != nullptr)
    {
        if (firstFrame_)
            progress_->reset (0, (int) slots_.size());
        progress_->tick();
    }
    firstFrame_ = false;
    frame.push_back ((juce::uint8) slots_.back());
    frame.push_back ((juce::uint8) bank_);
    slots_.pop_back();
}

int ClearBankCommand::process (Dravon& dravon, int timeoutMs)
{
    const UnitScope scope (*this, dravon);
    if (waiting_)
    {
        Report reply {};
        status_ = waitForResponse (dravon, { acknowledgement_ }, reply, timeoutMs);
        // waiting_ stays set here, so a further call waits for the same acknowledgement and does
        // not write another slot.
        if (status_ != Reply)
            return status_;
        waiting_ = false;
        status_ = slots_.empty() ? Done : Pending;
        return status_;
    }

    if (slots_.empty())
    {
        status_ = Done;  // nothing to clear: nothing is written
        return status_;
    }
    if (writeCommand (dravon) == Failed)
    {
        status_ = Failed;
        return status_;
    }
    waiting_ = true;
    status_ = Pending;
    return status_;
}
} // namespace dravon::protocol
