#pragma once

#include <VxGUI/dialogs/DialogFrames.h>

namespace vx::helpdesk
{
/** The program's way to a helpdesk ticket: the rack's prefilled ticket form while the rack
    exists, else the helpdesk's new-ticket page in the user's browser. Registered by the
    application's services under gui::helpdesk::TicketCreationService::serviceKey. */
class MainFlightCaseTicketCreationService : public gui::helpdesk::TicketCreationService
{
public:
    ~MainFlightCaseTicketCreationService() override = default;

    /** @p parent may be null: the form then comes over the rack. */
    void createTicket (juce::Component* parent) override;
};
} // namespace vx::helpdesk
