/*
 * Picks, from a device's hardware description, the object that tells the window which play modes
 * the device has, what they are called and which component shows each one. The factory compares
 * the device type and returns one of three customizations. Names, tooltips and titles go through
 * the shared name methods, which ask the virtual-style hook namesPlayMode first and then build a
 * message id from a fixed stem. Component creation is separate: each customization maps the mode
 * to its own component classes and answers null for a mode it does not handle.
 */
#include <OrrinetShell/DravonWindowDeviceCustomization.h>

#include <OrrinetShell/DefaultPlayModeViews.h>
#include <OrrinetShell/MenuFactory.h>
#include <OrrinetShell/OrvelArcadeComponent.h>
#include <OrrinetShell/OrvelSimulationComponent.h>
#include <OrrinetShell/vostrel/VostrelPlayModeViews.h>

namespace vx
{
namespace
{
using PlayMode = dravon::Dravon::PlayMode;

/** The message id stem of a play mode; empty for a mode no family knows. */
juce::String messageStem (PlayMode playMode)
{
    // This switch decides which modes count as known: text, title and reportsPlayMode all treat an
    // empty stem as "not supported". A new mode needs a case here as well as in the component
    // switches below, or it stays without a name and is never reported by reportsPlayMode.
    switch (playMode)
    {
        case dravon::Dravon::simulation: return "Simulation";
        case dravon::Dravon::arcade: return "Arcade";
        case dravon::Dravon::userImpulseResponse: return "User IR";
        default: return {};
    }
}

juce::String text (const common::UserMessageAccessor& messages, PlayMode playMode, const char* what)
{
    // The id is the stem, a slash and the kind of text: arcade with "Name" looks up "Arcade/Name",
    // and the user mode with "Tooltip" looks up "User IR/Tooltip". The empty stem is caught first,
    // as it would otherwise ask for "/Name".
    const auto stem = messageStem (playMode);
    return stem.isEmpty() ? juce::String() : messages (stem + "/" + what);
}

juce::String title (const common::UserMessageAccessor& messages, PlayMode playMode, const juce::String& name)
{
    // Unlike text, this passes the name on as an argument of the message, so simulation looks up
    // "Simulation/Title" and fills the name in.
    const auto stem = messageStem (playMode);
    return stem.isEmpty() ? juce::String() : messages (stem + "/Title", name);
}

bool reportsPlayMode (const dravon::Dravon::HardwareDescription& description, PlayMode playMode)
{
    // Both conditions must hold: a mode the device lists but messageStem does not know is left
    // out, so the window never offers an entry without texts.
    return messageStem (playMode).isNotEmpty() && description.playModes.count (playMode) != 0;
}

bool isOrvelPlayMode (PlayMode playMode)
{
    return playMode == dravon::Dravon::simulation || playMode == dravon::Dravon::arcade;
}
} // namespace

std::unique_ptr<DravonWindowDeviceCustomization> DravonWindowDeviceCustomization::create (const dravon::Dravon::HardwareDescription& description)
{
    // The embedded product type only counts for embedded devices. For others it is forced to 0, so
    // whatever the description holds in that field cannot spoil the comparisons below.
    const dravon::Dravon::FullType fullType { description.type, description.isEmbedded ? description.embeddedProductType : 0 };
    if (fullType == dravon::Dravon::Orvel)
        return std::make_unique<DravonWindowOrvelCustomization>();
    if (fullType == dravon::Dravon::Vostrel)
        return std::make_unique<DravonWindowVostrelCustomization> (description);
    // A device matching neither type is not an error: it gets the default views, limited to the
    // modes its description reports.
    return std::make_unique<DravonWindowDefaultCustomization> (description);
}

//==============================================================================
juce::String DravonWindowNamedPlayModes::getPlayModeMenuName (PlayMode playMode) const
{
    // The hook is asked before the message lookup, so a customization can hide the texts of a mode
    // that has a stem. For Orvel, the user impulse response mode gives an empty string although
    // "User IR" exists.
    return namesPlayMode (playMode) ? text (messages_, playMode, "Name") : juce::String();
}

juce::String DravonWindowNamedPlayModes::getPlayModeTooltip (PlayMode playMode) const
{
    return namesPlayMode (playMode) ? text (messages_, playMode, "Tooltip") : juce::String();
}

juce::String DravonWindowNamedPlayModes::getPlayModeWindowTitle (PlayMode playMode, const juce::String& name) const
{
    return namesPlayMode (playMode) ? title (messages_, playMode, name) : juce::String();
}

//==============================================================================
DravonWindowDefaultCustomization::DravonWindowDefaultCustomization (const dravon::Dravon::HardwareDescription& description)
    : description_ (description)
{
}

bool DravonWindowDefaultCustomization::hasComponentFor (PlayMode playMode) const { return reportsPlayMode (description_, playMode); }

std::unique_ptr<juce::Component> DravonWindowDefaultCustomization::createPlayModeComponent (PlayMode playMode, remote::DravonSession& session,
                                                                                           const MenuFactory& menus) const
{
    // The description is not consulted here: simulation yields a component even when the device
    // does not report it. Callers should ask hasComponentFor first, and must expect null for a
    // mode outside these cases.
    switch (playMode)
    {
        case dravon::Dravon::simulation: return std::make_unique<SimulationComponent> (session, menus);
        case dravon::Dravon::arcade: return std::make_unique<ArcadeComponent> (session, menus);
        case dravon::Dravon::userImpulseResponse: return std::make_unique<UserIRComponent> (session, menus);
        default: return {};
    }
}

int DravonWindowDefaultCustomization::getMenuBarStartPosition() const { return MenuFactory::defaultStartPosition; }

//==============================================================================
std::unique_ptr<juce::Component> DravonWindowVostrelCustomization::createPlayModeComponent (PlayMode playMode, remote::DravonSession& session,
                                                                                           const MenuFactory& menus) const
{
    switch (playMode)
    {
        case dravon::Dravon::simulation: return std::make_unique<vostrel::VostrelSimulationComponent> (session, menus);
        case dravon::Dravon::arcade: return std::make_unique<vostrel::VostrelArcadeComponent> (session, menus);
        case dravon::Dravon::userImpulseResponse: return std::make_unique<vostrel::VostrelUserIRComponent> (session, menus);
        default: return {};
    }
}

int DravonWindowVostrelCustomization::getMenuBarStartPosition() const { return 0; }

//==============================================================================
DravonWindowOrvelCustomization::DravonWindowOrvelCustomization() {}

// The answer is a fixed pair of modes, independent of any hardware description, which is why this
// customization is built without one.
bool DravonWindowOrvelCustomization::hasComponentFor (PlayMode playMode) const { return isOrvelPlayMode (playMode); }

std::unique_ptr<juce::Component> DravonWindowOrvelCustomization::createPlayModeComponent (PlayMode playMode, remote::DravonSession& session,
                                                                                         const MenuFactory& menus) const
{
    // These cases must match isOrvelPlayMode: a mode added there alone would be announced by
    // hasComponentFor and then yield null here.
    switch (playMode)
    {
        case dravon::Dravon::simulation: return std::make_unique<OrvelSimulationComponent> (session, menus);
        case dravon::Dravon::arcade: return std::make_unique<OrvelArcadeComponent> (session, menus);
        default: return {};
    }
}

bool DravonWindowOrvelCustomization::namesPlayMode (PlayMode playMode) const { return isOrvelPlayMode (playMode); }

int DravonWindowOrvelCustomization::getMenuBarStartPosition() const { return 0; }
} // namespace vx
