#pragma once

#include <VxEcosystemGUI/CabinetHandler.h>

#include <VxCommon/Id.h>

#include <JuceHeader.h>

#include <map>
#include <memory>
#include <unordered_map>

namespace ecosystemgui
{
/** Builds the menu of every listed cabinet into a popup menu: sub-menus by instrument, then by
    cabinet size (in the order of their speaker numbers), each item with an icon telling where
    the cabinet is held (unit, computer, store). Remembers which item id stands for which
    cabinet until the next build.

    Cabinets the catalogue lists without instrument or size go into an "Other" sub-menu after
    the others, their ids after those of the filed cabinets. */
class CabinetPopupMenuManager
{
public:
    struct SizeSubMenu
    {
        juce::String name;
        juce::PopupMenu menu;
    };

    struct InstrumentSubMenu
    {
        juce::String name;
        juce::PopupMenu menu;
        std::map<common::Id<int, -1>, SizeSubMenu> sizes;
    };

    /** The icons are loaded from the resource folder followed by "/cloud.png" and so on. */
    CabinetPopupMenuManager (CabinetHandler& handler, juce::StringRef resourceFolder);

    /** Builds the cabinets into the menu with ids from firstItemId on, and returns the first id
        left for the caller's own items. When only one instrument is listed its sizes become the
        menu's first level and replace whatever the menu held. With nothing listed the menu is
        left alone. markCurrent ticks the current cabinet, its size and instrument. */
    int addCabinetsToMenu (juce::PopupMenu& menu, int firstItemId, bool markCurrent);

    /** The cabinet id of an item of the last build, or the undefined id. */
    common::Id<int, -1> getCabinetIdForItem (int itemId) const;

    int getFirstItemId() const noexcept { return firstItemId_; }
    int getNextItemId() const noexcept { return nextItemId_; }

protected:
    CabinetHandler& getHandler() const noexcept { return handler_; }

private:
    const juce::DrawableImage& iconFor (const ecosystem::Cabinet& cabinet, bool selected) const;

    juce::DrawableImage cloudIcon_, computerIcon_, rackIcon_;
    juce::DrawableImage selectedCloudIcon_, selectedComputerIcon_, selectedRackIcon_;
    CabinetHandler& handler_;
    int firstItemId_ = -1;
    int nextItemId_ = -1;
    std::unordered_map<int, common::Id<int, -1>> itemToCabinet_;
};

/** True when the menu holds nothing but separators (or nothing at all). */
bool holdsOnlySeparators (const juce::PopupMenu& menu);

/** The cabinet menu of a panel: shown beside a component, the chosen cabinet becomes current
    (later, on the message thread). The result of a menu that comes back after the menu object
    went is dropped. */
class CabinetPopupMenu : public CabinetPopupMenuManager
{
public:
    CabinetPopupMenu (CabinetHandler& handler, juce::StringRef resourceFolder);

    void show (juce::Component& target);

    const juce::PopupMenu& getMenu() const noexcept { return menu_; }

private:
    void apply (int result);

    juce::PopupMenu menu_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool> (true);
};
} // namespace ecosystemgui
