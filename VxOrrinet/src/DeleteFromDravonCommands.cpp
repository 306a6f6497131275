/*
 * Deletes slots of one bank on the unit and then reads the bank's listing back. Three messages go
 * out in a fixed order, each sent from the reply handler of the one before: clear the slots, end
 * the batch, query the bank. The base class sends the first two and leaves the query to
 * refreshBank() of the derived classes, for cabinets or for user IRs. All three messages use the
 * same timeout, each for itself.
 */
#include <VxOrrinet/DeleteFromDravonCommands.h>

#include <VxOrrinet/CabinetListing.h>

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/IncomingMessages.h>

namespace remote
{
const common::ProgressBarContext DeleteFromDravonCommand::overallProgressContextName_ { "overall" };
const std::vector<common::ProgressBarContext> DeleteFromDravonCommand::progressContexts_ { overallProgressContextName_ };

DeleteFromDravonCommand::DeleteFromDravonCommand (dravon::Banks bank, std::vector<int> slots, int timeoutMs)
    : bank_ (bank), slots_ (std::move (slots)), timeout_ (timeoutMs)
{
}

model::Command::Status DeleteFromDravonCommand::start()
{
    // Without slots nothing is sent, and the listing is not refreshed either.
    if (slots_.empty())
        return status_ = statusFinished;

    // Stays null when there is no provider, and the command is then sent without a progress bar.
    common::ProgressBar* bar = nullptr;
    if (auto* provider = getProgressBarProvider())
        bar = &provider->getProgressBar (overallProgressContextName_);
    sendMessage<dravon::protocol::ClearBankCommand> (timeout_, bank_, slots_, bar).function_ = [this] (const auto&) { return sendEndOfBatch(); };
    return getStatus();
}

model::Command::Status DeleteFromDravonCommand::sendEndOfBatch()
{
    // The listing is queried only from this reply, after the batch has been ended.
    sendMessage<dravon::protocol::EndOfBatchCommand> (timeout_).function_ = [this] (const auto&) { return refreshBank(); };
    return getStatus();
}

//==============================================================================
namespace
{
// Null entries are skipped: slots 3, null and 7 give {3, 7}.
std::vector<int> slotNumbers (const std::list<const dravon::CabinetSlot*>& slots)
{
    std::vector<int> numbers;
    for (const auto* slot : slots)
        if (slot != nullptr)
            numbers.push_back (slot->slot);
    return numbers;
}
} // namespace

// The slot numbers are copied out here, so the slot pointers are not needed after construction.
// Cabinets use bank 0 in the base class.
DeleteCabinetsFromDravonCommand::DeleteCabinetsFromDravonCommand (common::UserMessageAccessor accessor,
                                                                  const std::list<const dravon::CabinetSlot*>& slots, int timeoutMs)
    : DeleteFromDravonCommand (0, slotNumbers (slots), timeoutMs), accessor_ (std::move (accessor))
{
}

model::Command::Status DeleteCabinetsFromDravonCommand::refreshBank()
{
    sendMessage<dravon::protocol::CabinetBankQuery> (timeout_).function_ = [this] (const auto& listing) { return takeCabinetListing (*this, listing); };
    return getStatus();
}

//==============================================================================
DeleteUserIRsFromDravonCommand::DeleteUserIRsFromDravonCommand (dravon::Banks bank, const std::list<int>& slots, int timeoutMs)
    : DeleteFromDravonCommand (bank, std::vector<int> (slots.begin(), slots.end()), timeoutMs)
{
}

model::Command::Status DeleteUserIRsFromDravonCommand::refreshBank()
{
    sendMessage<dravon::protocol::UserIRBankQuery> (timeout_, bank_).function_ = [this] (const auto& listing)
    {
        // The unit is looked up when the reply arrives, as it may have gone since the query was
        // sent. Without a listing or a unit the command fails, and the bank manager keeps what it
        // had.
        auto* unit = getDravon();
        if (! listing || unit == nullptr)
            return failed ("Cannot read the user IR bank");
        // Must come before the status is set, so that a command following this one sees the bank
        // as it is after the deletion.
        unit->getUserIRBankManager().updateBank (bank_, *listing.get());
        return status_ = statusFinished;
    };
    return getStatus();
}
} // namespace remote
