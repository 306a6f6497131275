#include <VxGUI/menus/MenuBarModel.h>

namespace gui
{
MenuBarModel::~MenuBarModel()
{
    // The bar shows one menu at a time and closes any other first, so the open menus are its
    // own. They go a message later, out of the deletion of the window that held the bar.
    if (menuOpen_)
        juce::MessageManager::callAsync ([] { juce::PopupMenu::dismissAllActiveMenus(); });
}

void MenuBarModel::menuBarActivated (bool isActive)
{
    menuOpen_ = isActive;
}

juce::StringArray MenuBarModel::getMenuBarNames()
{
    if (menus_.empty())
        initializeMenu();

    juce::StringArray names;
    for (const auto& menu : menus_)
        names.add (menu.name);
    return names;
}

juce::PopupMenu MenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu popup;
    if (topLevelMenuIndex < 0 || topLevelMenuIndex >= (int) menus_.size())
        return popup;

    int position = 0;
    for (const auto& entry : menus_[(size_t) topLevelMenuIndex].items)
    {
        ++position;
        if (entry.name.isEmpty())
        {
            popup.addSeparator();
            continue;
        }
        bool enabled = true, ticked = false;
        if (entry.state)
            std::tie (enabled, ticked) = entry.state();
        popup.addItem (position, entry.name, enabled, ticked);
    }
    return popup;
}

void MenuBarModel::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (topLevelMenuIndex < 0 || topLevelMenuIndex >= (int) menus_.size())
        return;
    const auto& items = menus_[(size_t) topLevelMenuIndex].items;
    if (menuItemID < 1 || menuItemID > (int) items.size())
        return;
    // A named entry always carries its action; a menu id outside the list comes from nowhere we built.
    // A copy runs: an action that waits for the user may outlive the menu.
    if (const auto action = items[(size_t) menuItemID - 1].action)
        action();
}

void MenuBarModel::addMenuItem (MenuItem item)
{
    menus_.push_back (std::move (item));
}
} // namespace gui
