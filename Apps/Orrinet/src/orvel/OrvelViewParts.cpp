/*
 * Builds the pieces that play-mode views share and looks up the model objects they bind to.
 * Lookups return a plain pointer, and a null result means the item was absent or of another type.
 * That case goes through logMissing, so callers test the pointer and carry on without the part.
 * The builders add their children to the view passed in, and addMenuBarAndMask also sizes that
 * view.
 */
#include "OrvelViewParts.h"

#include <VxOrrinet/CabinetHandler.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/PresetPanel.h>

#include <VxGUI/MultiStateKnob.h>

#include <VxDravonHardware/Dravon.h>

#include <VxCommon/Logger.h>

#include <stdexcept>

namespace vx::orvel
{
void logMissing (const char* view, const juce::String& what)
{
    common::Logger::instance().log (common::Logger::Error, dravon::logPrefix (view, __LINE__) + what + "; that part is left out");
}

const model::ParameterSet* findSet (const model::ParameterSet& set, const juce::String& path, const char* view)
{
    auto found = set.getParameterSetReference (path);
    if (found == nullptr)
        logMissing (view, "no parameter set \"" + path + "\"");
    // The pointer carries no ownership: the local reference ends here, so the set must be kept
    // alive by the model it came from.
    return found.get();
}

model::NumericalParameter<int>* findInt (const model::ParameterSet& set, const juce::String& path, const char* view)
{
    // The cast also gives null for a parameter of another type, so a wrong type is logged just
    // like a missing one.
    auto* found = dynamic_cast<model::NumericalParameter<int>*> (set.getParameter (path).get());
    if (found == nullptr)
        logMissing (view, "no integer parameter \"" + path + "\"");
    return found;
}

remote::CabinetHandler* cabinetHandlerOf (remote::DravonSession& session, int channel, const char* view)
{
    auto* handler = dynamic_cast<remote::CabinetHandler*> (session.getCabinetHandler (channel));
    if (handler == nullptr)
        logMissing (view, "no cabinet handler for channel " + juce::String (channel));
    return handler;
}

juce::Rectangle<int> addMenuBarAndMask (gui::ParameterSetComponent& view, const MenuFactory& menus, const juce::String& maskPicture)
{
    juce::Component* menubar = nullptr;
    if (auto bar = menus.create())
        menubar = view.addUnnamedChild (bar.release());

    auto& mask = view.addChild<gui::BackgroundImage> (view.getResource (maskPicture));
    // The mask only darkens the edges: whatever lies under it must still take the mouse.
    mask.setInterceptsMouseClicks (false, false);

    // The bar's height and bottom are read before it is widened. With a bar 24 high at the top and
    // a mask of 800 by 500, the mask moves to y 24 and the view becomes 800 by 524.
    const int menubarHeight = menubar != nullptr ? menubar->getHeight() : 0;
    const int menubarBottom = menubar != nullptr ? menubar->getBottom() : 0;
    if (menubar != nullptr)
        menubar->setSize (juce::jmax (mask.getWidth(), 0), menubarHeight);
    mask.setTopLeftPosition (0, menubarBottom);
    view.setBounds (view.getX(), view.getY(), mask.getWidth(), mask.getHeight() + menubarHeight);
    return menubar != nullptr ? menubar->getBounds() : juce::Rectangle<int>();
}

remote::PresetPanel* addPresetPanel (gui::ParameterSetComponent& view, remote::DravonSession& session, const juce::String& layout, int y,
                                     const char* viewName)
{
    auto* presetSet = findSet (view.getParameterSet(), "preset", viewName);
    if (presetSet == nullptr)
        return nullptr;
    auto& panel = view.addChild<remote::PresetPanel> (session, *presetSet, view.getResource ("cab-preset-panel"), layout);
    panel.setTopLeftPosition (0, y);
    return &panel;
}

namespace
{
/** A knob of the name registered with the component or, failing that, with any composite
    below it, so that a layout may put it in any of its groups. */
gui::MultiStateKnob* findKnobBelow (juce::Component& component, const juce::String& name)
{
    // The component's own registered names win; only then are its children searched, depth first,
    // so the first match in child order is returned.
    if (auto* composite = dynamic_cast<gui::CompositeComponent*> (&component))
        if (auto* knob = composite->findChildByName<gui::MultiStateKnob> (name))
            return knob;
    for (auto* child : component.getChildren())
        if (auto* knob = findKnobBelow (*child, name))
            return knob;
    return nullptr;
}
} // namespace

gui::MultiStateKnob* findCompareKnob (remote::PresetPanel* panel, const char* viewName)
{
    // A null panel gives null without a log entry, since addPresetPanel has already logged the
    // absent set.
    auto* knob = panel != nullptr ? findKnobBelow (*panel, "compare-snap") : nullptr;
    if (panel != nullptr && knob == nullptr)
        logMissing (viewName, "no compare/save knob \"compare-snap\" in the preset panel");
    return knob;
}
} // namespace vx::orvel
