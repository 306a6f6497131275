#pragma once

#include <OrrinetShell/MenuFactory.h>
#include <OrrinetShell/PlayModeBlocks.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>
#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

namespace remote
{
class CabinetHandler;
class DravonSession;
class PresetPanel;
} // namespace remote

namespace gui
{
class MultiStateKnob;
}

/** What the two Orvel play-mode views build alike. A part the unit's model lacks is logged and
    left out, so a view of an incomplete model still shows the rest. */
namespace vx::orvel
{
using playmode::unitSetOf;

void logMissing (const char* view, const juce::String& what);
const model::ParameterSet* findSet (const model::ParameterSet& set, const juce::String& path, const char* view);
model::NumericalParameter<int>* findInt (const model::ParameterSet& set, const juce::String& path, const char* view);
remote::CabinetHandler* cabinetHandlerOf (remote::DravonSession& session, int channel, const char* view);

/** The menu bar (when the factory makes one) and the soft mask below it, which lets every
    click through; the bar takes the mask's width and the view the size of both. Returns the
    bar's bounds (empty at the origin without a bar). */
juce::Rectangle<int> addMenuBarAndMask (gui::ParameterSetComponent& view, const MenuFactory& menus, const juce::String& maskPicture);

/** The preset panel built from the layout into the view at (0, y); null without a "preset" set. */
remote::PresetPanel* addPresetPanel (gui::ParameterSetComponent& view, remote::DravonSession& session, const juce::String& layout, int y,
                                     const char* viewName);

/** The compare/save knob of the panel's layout, or null (logged) when there is none. */
gui::MultiStateKnob* findCompareKnob (remote::PresetPanel* panel, const char* viewName);
} // namespace vx::orvel
