/*
 * Builds the popup menu for choosing a cabinet, grouped by instrument and then by size, and makes
 * the chosen one current. addCabinetsToMenu() numbers the items and records which cabinet each
 * number stands for; show() opens the menu without waiting, and its callback hands the chosen
 * number to apply(), which looks the cabinet up again. The numbers hold only until the next build,
 * which starts the record afresh.
 */
#include <VxEcosystemGUI/CabinetPopupMenu.h>

#include <VxGUI/ImageLoader.h>
#include <VxGUI/UITheme.h>

#include <VxEcosystem/CabinetSizeNameComparator.h>

#include <VxCommon/UserMessages.h>

#include <vector>

namespace ecosystemgui
{
namespace
{
using Id = common::Id<int, -1>;

void addIconItem (juce::PopupMenu& menu, int id, const juce::String& text, bool ticked, const juce::DrawableImage& icon)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.isEnabled = true;
    item.isTicked = ticked;
    // The item owns its picture, so it gets a copy; the manager's icon serves many items.
    item.image = icon.createCopy();
    menu.addItem (std::move (item));
}
} // namespace

CabinetPopupMenuManager::CabinetPopupMenuManager (CabinetHandler& handler, juce::StringRef resourceFolder) : handler_ (handler)
{
    const juce::String folder (resourceFolder);
    const std::pair<juce::DrawableImage*, const char*> icons[] = {
        { &cloudIcon_, "/cloud.png" },
        { &computerIcon_, "/computer.png" },
        { &rackIcon_, "/rack.png" },
        { &selectedCloudIcon_, "/selected_cloud.png" },
        { &selectedComputerIcon_, "/selected_computer.png" },
        { &selectedRackIcon_, "/selected_rack.png" },
    };
    // Loaded once here, since the icons are the same each time the menu is built.
    for (const auto& icon : icons)
        icon.first->setImage (gui::ImageLoader::loadFromResource (folder + icon.second));
}

const juce::DrawableImage& CabinetPopupMenuManager::iconFor (const ecosystem::Cabinet& cabinet, bool selected) const
{
    switch (cabinet.location.get())
    {
        case ecosystem::Cabinet::Location::Hardware:
            return selected ? selectedRackIcon_ : rackIcon_;
        case ecosystem::Cabinet::Location::Computer:
            return selected ? selectedComputerIcon_ : computerIcon_;
        // Takes in the store and also an undefined location.
        default:
            return selected ? selectedCloudIcon_ : cloudIcon_;
    }
}

bool holdsOnlySeparators (const juce::PopupMenu& menu)
{
    // The iterator stays on the top level, so a submenu counts as an item whatever it holds. An
    // empty menu gives true.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return false;
    return true;
}

int CabinetPopupMenuManager::addCabinetsToMenu (juce::PopupMenu& menu, int firstItemId, bool markCurrent)
{
    // With a first id of 1 and three cabinets the items get 1 to 3 and 4 is returned, the first id
    // free for the caller's own items.
    firstItemId_ = nextItemId_ = firstItemId;
    itemToCabinet_.clear();
    itemToCabinet_.max_load_factor (1.0f);

    const auto cabinets = handler_.getFilteredCabinets();
    const ecosystem::Cabinet* current = handler_.hasCurrentCabinet() ? handler_.getCurrentCabinet() : nullptr;

    // Ordered by id, which sets the order of the instruments in the menu. Map entries also stay in
    // place as others are added, so pointers to them can be kept below.
    std::map<Id, InstrumentSubMenu> instruments;
    std::vector<const ecosystem::Cabinet*> unfiled;

    const auto addItem = [&] (juce::PopupMenu& into, const ecosystem::Cabinet& cabinet)
    {
        // Without markCurrent the current cabinet gets neither the tick nor the selected icon.
        const auto selected = markCurrent && &cabinet == current;
        addIconItem (into, nextItemId_, cabinet.name.get(), selected, iconFor (cabinet, selected));
        // The id is recorded and not the cabinet's address, so nothing here depends on the cabinet
        // living as long as the menu.
        itemToCabinet_.emplace (nextItemId_, cabinet.id.get());
        ++nextItemId_;
    };

    for (const auto* cabinet : cabinets)
    {
        // Only cabinets that are ready are offered, whatever the handler's filter lets through.
        if (cabinet == nullptr || cabinet->status.get() != ecosystem::Cabinet::Status::Ready)
            continue;
        const auto* instrument = cabinet->instrument.get();
        const auto* size = cabinet->size.get();
        // Lacking an instrument or a size, the cabinet has no place in the tree; it is kept for
        // the submenu at the end.
        if (instrument == nullptr || size == nullptr)
        {
            unfiled.push_back (cabinet);
            continue;
        }

        auto& instrumentEntry = instruments[instrument->id.get()];
        if (instrumentEntry.name.isEmpty())
            instrumentEntry.name = instrument->name.get();
        auto sizeEntry = instrumentEntry.sizes.find (size->id.get());
        if (sizeEntry == instrumentEntry.sizes.end())
            sizeEntry = instrumentEntry.sizes.emplace (size->id.get(), SizeSubMenu { size->name.get(), {} }).first;
        // Numbers are given in the order of the filtered list, not in the order shown: two
        // neighbours in a submenu may be 1 and 5.
        addItem (sizeEntry->second.menu, *cabinet);
    }

    const auto* currentInstrument = current != nullptr ? current->instrument.get() : nullptr;
    const auto* currentSize = current != nullptr ? current->size.get() : nullptr;

    for (auto& [instrumentId, instrumentEntry] : instruments)
    {
        // The tick is repeated on each level, so the path to the current cabinet shows before a
        // submenu is opened.
        const auto instrumentTicked = markCurrent && currentInstrument != nullptr && currentInstrument->id.get() == instrumentId;

        // Size names do not order strictly (two names of equal numbers each go after the
        // other), so a stable insertion keeps the comparison's verdict without a sort's demands.
        std::vector<std::pair<Id, SizeSubMenu*>> sizes;
        for (auto& [sizeId, sizeEntry] : instrumentEntry.sizes)
        {
            // The new size goes in front of the first one it precedes, or to the end if there is
            // none; sizes that do not precede each other therefore keep their id order.
            auto at = sizes.begin();
            while (at != sizes.end() && ! ecosystem::CabinetSizeNameComparator::before (sizeEntry.name, at->second->name))
                ++at;
            sizes.insert (at, { sizeId, &sizeEntry });
        }

        for (const auto& [sizeId, sizeEntry] : sizes)
        {
            const auto sizeTicked = instrumentTicked && currentSize != nullptr && currentSize->id.get() == sizeId;
            // A submenu is stored as a copy, so its items must be complete by now; anything added
            // to the entry later would not appear.
            instrumentEntry.menu.addSubMenu (sizeEntry->name, sizeEntry->menu, true, nullptr, sizeTicked);
        }

        // A single instrument needs no level of its own: its sizes become the top level. This
        // replaces the whole menu, so the submenu of unfiled cabinets has to be added afterwards.
        if (instruments.size() == 1)
            menu = instrumentEntry.menu;
        else
            menu.addSubMenu (instrumentEntry.name, instrumentEntry.menu, true, nullptr, instrumentTicked);
    }

    if (! unfiled.empty())
    {
        juce::PopupMenu other;
        bool holdsCurrent = false;
        for (const auto* cabinet : unfiled)
        {
            // The list holds no null entries, so without a current cabinet this never becomes
            // true.
            holdsCurrent = holdsCurrent || cabinet == current;
            addItem (other, *cabinet);
        }
        menu.addSubMenu (common::UserMessageAccessor ("Dialogs/CabinetSelection") ("Other"), other, true, nullptr,
                         markCurrent && holdsCurrent);
    }

    return nextItemId_;
}

common::Id<int, -1> CabinetPopupMenuManager::getCabinetIdForItem (int itemId) const
{
    const auto found = itemToCabinet_.find (itemId);
    // An unknown number gives an undefined id, which callers have to test for.
    return found != itemToCabinet_.end() ? found->second : common::Id<int, -1>();
}

//==============================================================================
CabinetPopupMenu::CabinetPopupMenu (CabinetHandler& handler, juce::StringRef resourceFolder)
    : CabinetPopupMenuManager (handler, resourceFolder)
{
}

void CabinetPopupMenu::show (juce::Component& target)
{
    // The menu is a member and still holds the items of the last time it was shown.
    menu_.clear();
    addCabinetsToMenu (menu_, 1, true);

    const common::UserMessageAccessor messages ("Dialogs/CabinetSelection");
    // The notice is disabled and can share id 1: with no cabinets the range of valid ids is empty,
    // so apply() would ignore it anyway.
    if (holdsOnlySeparators (menu_))
        menu_.addItem (1, messages ("NoCabinet"), false, false);

    const auto area = target.getScreenBounds();
    // The menu may outlive this object. The callback holds only a weak reference, and tests it
    // before touching any member.
    std::weak_ptr<bool> alive = alive_;
    gui::UITheme::showPopupMenuAsync (menu_, area, messages ("Title"), {},
                                      [this, alive] (int result)
                                      {
                                          if (! alive.expired())
                                              apply (result);
                                      },
                                      nullptr, &target);
}

void CabinetPopupMenu::apply (int result)
{
    // Closing the menu without a choice reports 0, which lies below the first id of 1 and leaves
    // the current cabinet as it is.
    if (result < getFirstItemId() || result >= getNextItemId())
        return;
    const auto id = getCabinetIdForItem (result);
    if (id.isDefined())
        getHandler().setCurrentCabinet (id);
}
} // namespace ecosystemgui
