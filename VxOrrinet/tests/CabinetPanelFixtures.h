#pragma once

#include "CabinetFixtures.h"
#include "DialogTestSupport.h"
#include "ProgramLayouts.h"

#include <VxGUI/CompositeComponent.h>

#include <testsupport/FontFixtures.h>
#include <testsupport/ImageFixtures.h>

#include <JuceHeader.h>

#include <memory>
#include <optional>

namespace cabinetpanels
{
/** A cabinet session with what the cabinet panels load: the program's templates, the
    "cab-preset-panel" pictures and layouts and the shared pictures and fonts, and a window
    to put a panel in. */
struct CabinetPanelSession : cabinettest::CabinetSession
{
    CabinetPanelSession() { window.setBounds (0, 0, 900, 340); }

    ~CabinetPanelSession() { window.removeAllChildren(); }

    void useTablet() { environment.getGui().getFeatureFlags().set ("FakeHostType", "tablet"); }

    /** Only the unit's cabinets pass the filters, so stepping never starts a transfer. */
    void listUnitCabinetsOnly()
    {
        sessionInt ("cabinet-handler/computer").setValue (0);
        sessionInt ("cabinet-handler/store").setValue (0);
        waitForSearch();
    }

    /** Waits (bounded) until the handler's current cabinet is the named one and the unit's
        commands are over. */
    bool waitForCurrent (const juce::String& name)
    {
        return testsupport::runMessageLoopUntil ([&] { return handler->currentName() == name; }, 10000) && settle();
    }

    /** The id of the first item of the menu (sub-menus included) with the text. */
    static std::optional<int> idOf (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text && it.getItem().subMenu == nullptr)
                return it.getItem().itemID;
        return std::nullopt;
    }

    /** Whether the item with the text is ticked. */
    static bool isTicked (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text && it.getItem().subMenu == nullptr)
                return it.getItem().isTicked;
        return false;
    }

    orrinettest::ProgramLayouts layouts { environment };
    gui::CompositeComponent window;
};
} // namespace cabinetpanels
