#include <OrrinetShell/main_flight_case/MainFlightCaseTicketCreationService.h>

#include <OrrinetShell/main_flight_case/MainFlightCase.h>

#include <VxGUI/desktop/UrlLauncher.h>

#include <VxCommon/RuntimeEnvironment.h>

namespace vx::helpdesk
{
void MainFlightCaseTicketCreationService::createTicket (juce::Component* parent)
{
    if (auto* rack = MainFlightCase::instance_)
    {
        rack->createHelpdeskTicket (parent);
        return;
    }
    // Before the main window exists, or once it is gone, the web form stands in.
    gui::UrlLauncher::open (common::RuntimeEnvironment::instance().getTicketPage());
}
} // namespace vx::helpdesk
