#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxDravonHardware/BankManagers.h>

namespace remote
{
/** The last step of the commands that change the unit's cabinet bank: the listing the unit
    sent back goes to its bank manager, which tells every observer once; without one the
    command fails. */
template <class ListingAccessor>
model::Command::Status takeCabinetListing (dravonmodel::DravonBasedModelCommand& command, const ListingAccessor& listing)
{
    auto* unit = command.getDravon();
    if (! listing || unit == nullptr)
        return command.failed ("Cannot read the cabinet bank");
    unit->getCabinetBankManager().updateBank (*listing.get());
    command.setStatus (model::Command::statusFinished);
    return model::Command::statusFinished;
}
} // namespace remote
