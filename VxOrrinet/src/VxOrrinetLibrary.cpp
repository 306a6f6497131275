/*
 * Sets up this library once, after the libraries it builds on, and registers how remote sessions
 * make their cabinet, user-IR and preset handlers. The registration goes into the builder table
 * that DravonSession shares out, so a session reaches these handlers without naming their classes.
 */
#include <VxOrrinet/VxOrrinetLibrary.h>

#include <VxOrrinet/CabinetHandler.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/DravonUserIRHandler.h>
#include <VxOrrinet/PresetHandler.h>

#include <VxDravonModel/VxDravonModelLibrary.h>
#include <VxEcosystemGUI/VxEcosystemGUILibrary.h>

#include <VxCommon/VxCommonLibrary.h>

void VxOrrinetInitializer::initialize()
{
    // When beginInitialization returns false nothing below runs, so the builders are not looked at
    // again.
    if (! beginInitialization())
        return;

    VxCommonLibrary::use();
    VxEcosystemGUILibrary::use();
    VxDravonModelLibrary::use();

    // The sessions' cabinet handlers are this library's.
    auto& builders = remote::DravonSession::getHandlerBuilders();
    // A builder that is already set is kept, so one installed before this call takes precedence.
    if (! builders.cabinetHandler)
        builders.cabinetHandler = &remote::CabinetHandler::build;
    // And so are their user-IR handlers.
    if (! builders.userIRHandler)
        builders.userIRHandler = [] (remote::DravonSession& session, std::shared_ptr<model::ParameterSet> irSet,
                                     std::shared_ptr<model::ParameterSet> filterSet, int channel,
                                     int slotIndex) -> std::unique_ptr<ecosystemgui::UserIRHandler>
        {
            // Both sets are dereferenced below; a null set or a session without a model gives an
            // empty handler instead.
            if (irSet == nullptr || filterSet == nullptr || session.getDravonModel() == nullptr)
                return {};
            return std::make_unique<remote::DravonUserIRHandler> (session, *irSet, *filterSet, channel, slotIndex);
        };
    // And the preset handler.
    if (! builders.presetHandler)
        builders.presetHandler = &remote::PresetHandler::build;
}

void VxOrrinetLibrary::use()
{
    VxOrrinetInitializer::use();
}
