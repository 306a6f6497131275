#pragma once

#include <JuceHeader.h>

#include <functional>
#include <tuple>
#include <vector>

namespace gui
{
/** The base of the application's menu bars: a plain list of menus, each a list of entries
    with a name, an action and an optional state function, filled on first use by
    initializeMenu. Entries are numbered by position from 1 (separators count), an entry
    with an empty name is a separator, and the state functions are asked each time a menu is
    built. */
class MenuBarModel : public juce::MenuBarModel
{
public:
    struct MenuItem
    {
        struct SubMenuItem
        {
            juce::String name;
            std::function<void()> action;
            /** Enabled, ticked; none means enabled and not ticked. */
            std::function<std::tuple<bool, bool>()> state;
        };

        juce::String name;
        std::vector<SubMenuItem> items;
    };

    MenuBarModel() = default;
    /** A menu of the bar still open goes too: it would stay on the screen with nothing
        behind it once its window went. */
    ~MenuBarModel() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** The subclass adds its menus here; asked again as long as the bar is empty. */
    virtual void initializeMenu() = 0;

    /** Appends a copy of the menu, its entries with it. */
    void addMenuItem (MenuItem item);

    /** Whether a menu of the bar is open. */
    bool isMenuOpen() const noexcept { return menuOpen_; }

    void menuBarActivated (bool isActive) override;

private:
    std::vector<MenuItem> menus_;
    bool menuOpen_ = false;
};
} // namespace gui
