#pragma once

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/SetupComponents.h>

#include <VxDravonHardware/Dravon.h>

#include <VxModel/Command.h>

#include <JuceHeader.h>

#include <memory>

namespace vx
{
/** The unit's setup dialog: the unit's USB serial string and firmware version, then one
    control per parameter of the unit model's "dravon-setup" set, in the set's order: a slider
    for a range wider than 19, otherwise a drop-down list. The controls are bound to their
    parameters, so a change goes to the unit through its model and a change from the unit
    shows at once; a change the unit did not take is told, and its control shows the unit's
    value again. The dialog is modal and closes with its Close button, or when its unit goes,
    saying so. */
class UnitSetupDialog
{
public:
    static constexpr const char* messageGroup = "Dialogs/SetupManager";
    static constexpr const char* setupSet = "dravon-setup";
    static constexpr int maximumWidth = 400;
    /** Why the dialog closed when its unit went, as the unit's commands say it. */
    static constexpr const char* unitGoneReason = "Not connected";
    /** The widest range (max − min) still offered as a drop-down list. */
    static constexpr int widestListRange = 19;
    /** What the dialog leaves beside the panel: the content's margins. */
    static constexpr int sideMargins = 2 * remote::ViewportAndCloseButton::margin;

    /** Builds and shows the dialog over the parent (the unit window) for the session's unit;
        returns at once. */
    static void show (remote::DravonSession& session, juce::Component* parent);

    /** The dialog's content for the unit, sized for the dialog area: min(area width, 400)
        wide, as tall as the panel and the Close row. A model without a setup set gives the
        identity rows only. */
    static std::unique_ptr<remote::ViewportAndCloseButton> createContent (const dravon::Dravon::HardwareDescription& unit,
                                                                          model::Model& unitModel, juce::Rectangle<int> dialogArea);
};
} // namespace vx
