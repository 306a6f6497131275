#pragma once

#include <VxCommon/RuntimeEnvironmentEditor.h>
#include <VxCommon/ServiceLocator.h>

#include <JuceHeader.h>

#include <vector>

namespace orrinettest
{
/** One entry of a menu: an item's text and id, or a sub-menu's title with its entries. */
struct MenuEntry
{
    juce::String text;
    int id = 0;
    std::vector<MenuEntry> children;
    bool subMenu = false;
    bool separator = false;
    bool enabled = true;
    bool ticked = false;
};

inline std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuEntry entry { item.text, item.itemID, {}, item.subMenu != nullptr, item.isSeparator, item.isEnabled, item.isTicked };
        if (item.subMenu != nullptr)
            entry.children = entriesOf (*item.subMenu);
        entries.push_back (std::move (entry));
    }
    return entries;
}

/** The menu as text: "name=id" for items, "name[...]" for sub-menus, "-" for separators. */
inline juce::String describe (const std::vector<MenuEntry>& entries)
{
    juce::StringArray parts;
    for (const auto& entry : entries)
    {
        if (entry.separator)
            parts.add ("-");
        else if (entry.subMenu)
            parts.add (entry.text + "[" + describe (entry.children) + "]");
        else
            parts.add (entry.text + "=" + juce::String (entry.id));
    }
    return parts.joinIntoString (" ");
}

inline juce::String describe (const juce::PopupMenu& menu)
{
    return describe (entriesOf (menu));
}
/** A folder editor that counts what it is asked, registered as the program's editor while it
    lives. */
struct RecordingEditor : common::RuntimeEnvironmentEditor
{
    RecordingEditor()
    {
        common::ServiceLocator::instance().registerServiceInstance<common::RuntimeEnvironmentEditor> (serviceKey, this, false);
    }

    ~RecordingEditor() override { common::ServiceLocator::instance().unregisterService (serviceKey); }

    void changeImpulsesDirectory() override { ++impulseCalls; }
    void changePresetsDirectory() override { ++presetCalls; }

    static constexpr const char* serviceKey = "common::RuntimeEnvironmentEditor";
    int impulseCalls = 0, presetCalls = 0;
};
} // namespace orrinettest
