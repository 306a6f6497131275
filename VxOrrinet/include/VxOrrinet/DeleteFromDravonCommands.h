#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/BankMessages.h>

#include <VxCommon/ProgressBar.h>
#include <VxCommon/UserMessages.h>

#include <list>
#include <vector>

namespace remote
{
/** Clears slots of one bank of the unit (highest slot first, the "overall" bar counting the
    slots), closes the batch, reads the bank's listing back and hands it to the unit's bank
    manager. A message that fails fails the command with its text; the listing is then not
    read again. An empty slot list finishes at once. */
class DeleteFromDravonCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    static const common::ProgressBarContext overallProgressContextName_;
    static const std::vector<common::ProgressBarContext> progressContexts_;

    DeleteFromDravonCommand (dravon::Banks bank, std::vector<int> slots, int timeoutMs);

    Status start() override;
    bool canReplace (const Command&) const override { return false; }

    int getTimeout() const noexcept { return timeout_; }

protected:
    /** Reads the listing back and hands it over; the last step. */
    virtual Status refreshBank() = 0;

    dravon::Banks bank_;
    std::vector<int> slots_;
    int timeout_;

private:
    Status sendEndOfBatch();
};

/** Clears cabinet slots of the unit's cabinet bank (bank 0). */
class DeleteCabinetsFromDravonCommand : public DeleteFromDravonCommand
{
public:
    static constexpr int defaultTimeoutMs = 60000;

    DeleteCabinetsFromDravonCommand (common::UserMessageAccessor accessor, const std::list<const dravon::CabinetSlot*>& slots,
                                     int timeoutMs = defaultTimeoutMs);

private:
    Status refreshBank() override;

    common::UserMessageAccessor accessor_;
};

/** Clears slots of one user-IR bank. */
class DeleteUserIRsFromDravonCommand : public DeleteFromDravonCommand
{
public:
    DeleteUserIRsFromDravonCommand (dravon::Banks bank, const std::list<int>& slots, int timeoutMs);

private:
    Status refreshBank() override;
};
} // namespace remote
