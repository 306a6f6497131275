/*
 * Lets the user browse nested menus one level at a time in a scrolling list. A provider holds the
 * browser of the current level and a stack of the levels above it, and the list lays out one row
 * for each item of the provider's current menu. Tapping a sub-menu row moves the provider down and
 * rebuilds the rows, while tapping a plain item toggles its selection and ends the modal state of
 * the enclosing window with the item's id. Rows keep pointers into the provider's menus, so they
 * have to be rebuilt whenever the level changes. The navigator is usable only after initialize,
 * which creates the list.
 */
#include <VxGUI/menus/MenuNavigator.h>

#include <VxGUI/ImageLoader.h>

#include <VxCommon/Logger.h>
#include <VxCommon/UserMessages.h>

#include <cmath>

namespace gui
{
namespace
{
void warn (const juce::String& text)
{
    common::Logger::instance().log (common::Logger::Warning, text);
}

/** The item at the position of a menu's own items (no descent), separators and headers counted. */
juce::PopupMenu::Item* findItemAt (const juce::PopupMenu& menu, int index)
{
    // Counts just as refreshMenu numbers its rows, so a row's index can be handed to enterChild
    // unchanged. An index that is negative or past the end matches nothing and gives null.
    int position = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next(); ++position)
        if (position == index)
            return &it.getItem();
    return nullptr;
}

/** Rounds to the nearest integer, halves to the even neighbour. */
int roundHalfEven (double value)
{
    // Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (value);
}
} // namespace

//==============================================================================
MenuProviderBase::~MenuProviderBase() = default;

// The root browser is made on first use. The reference belongs to the current level: entering a
// child keeps that level on the stack, but goUp and resetBrowsers destroy the browser they drop.
const juce::PopupMenu& MenuProviderBase::getcurrentMenu() const
{
    if (current_ == nullptr)
        current_ = createRootBrowser();
    return current_->getMenu();
}

void MenuProviderBase::enterChild (int index)
{
    // Called for its side effect: it makes sure current_ exists before it is dereferenced.
    getcurrentMenu();
    auto child = current_->enterChild (index);
    if (child == nullptr)
        return;
    // The parent is stored rather than rebuilt, so going up returns to the very same browser.
    // Nothing has been changed yet if the child was refused above.
    parents_.push_back (std::move (current_));
    current_ = std::move (child);
}

void MenuProviderBase::resetBrowsers()
{
    // The next getcurrentMenu starts again from a fresh root. A list that shows this provider
    // needs a refresh afterwards, as its rows point into menus of the dropped levels.
    current_.reset();
    parents_.clear();
}

void MenuProviderBase::goUp()
{
    if (parents_.empty())
    {
        warn ("goUp: the menu is at its root already");
        return;
    }
    // The assignment destroys the browser of the level being left; only the emptied slot remains
    // to be popped.
    current_ = std::move (parents_.back());
    parents_.pop_back();
}

std::unique_ptr<MenuProvider::MenuBrowser> PopupMenuMenuBrowser::enterChild (int index)
{
    auto* item = findItemAt (menu_, index);
    if (item == nullptr || item->subMenu == nullptr)
    {
        warn ("enterChild: no sub-menu at position " + juce::String (index));
        return nullptr;
    }
    return std::make_unique<PopupMenuMenuBrowser> (*item->subMenu);
}

std::unique_ptr<MenuProvider::MenuBrowser> PopupMenuMenuProviderAdapter::createRootBrowser() const
{
    return std::make_unique<PopupMenuMenuBrowser> (menu_);
}

std::unique_ptr<MenuProvider::MenuBrowser> GenericMenuBrowser::enterChild (int index)
{
    // The range is tested before the element is read. An empty builder is refused too, since
    // calling an empty std::function throws.
    if (index < 0 || index >= (int) childBuilders_.size() || ! childBuilders_[(size_t) index])
    {
        warn ("enterChild: no sub-menu builder at position " + juce::String (index));
        return nullptr;
    }
    // The builder runs at each entry, so a sub-menu is made when it is opened and made anew when
    // it is opened again.
    return childBuilders_[(size_t) index]();
}

// Lists a single folder, with sub-folders first and matching files after them. Folders are keyed
// by menu position from 0 and files by item id from 1: with two folders and three files, the
// folders have positions 0 and 1, and the files have ids 1 to 3 at positions 2 to 4.
FileMenuBrowser::FileMenuBrowser (juce::File folder, juce::String wildcard)
    : wildcard_ (std::move (wildcard)), folder_ (std::move (folder))
{
    files_.max_load_factor (1.0f);
    subFolders_.max_load_factor (1.0f);

    // Upper and lower case sort together, as users of the preset folders expect on every platform.
    auto byPath = [] (const juce::File& a, const juce::File& b)
    { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; };

    // Hidden entries are left out, as the user's file browser leaves them out: among them what
    // a copy ended midway left beside its file.
    auto folders = folder_.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*");
    // The wildcard filters files only, so a sub-folder is listed even when nothing in it matches.
    auto files = folder_.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, wildcard_);
    // Sorting comes before the numbering below, because positions and ids follow the sorted order.
    std::sort (folders.begin(), folders.end(), byPath);
    std::sort (files.begin(), files.end(), byPath);

    int position = 0;
    for (const auto& subFolder : folders)
    {
        juce::PopupMenu placeholder;
        // JUCE disables a sub-menu entry that has no items, and tapAt ignores disabled rows. This
        // dummy item keeps the folder enabled without reading its contents, which enterChild does
        // later.
        placeholder.addItem (1, {}, false);
        menu_.addSubMenu (subFolder.getFileName(), placeholder, true);
        subFolders_[position++] = subFolder.getFullPathName();
    }

    // Ids start at 1 because JUCE reserves 0 for a menu closed without a choice.
    int id = 1;
    for (const auto& file : files)
    {
        menu_.addItem (id, file.getFileName(), true, false);
        files_[id++] = file;
    }
}

std::unique_ptr<MenuProvider::MenuBrowser> FileMenuBrowser::enterChild (int index)
{
    // The position of a file is not in this map, so only folders can be entered. Using find also
    // avoids adding an empty entry for an unknown index.
    const auto found = subFolders_.find (index);
    if (found == subFolders_.end())
    {
        warn ("enterChild: no sub-folder at position " + juce::String (index));
        return nullptr;
    }
    return std::make_unique<FileMenuBrowser> (juce::File (found->second), wildcard_);
}

// Ids start at 1 again in each folder, so an id has to be resolved by the browser that listed it.
// An unknown id gives an empty juce::File.
juce::File FileMenuBrowser::getFile (int itemId) const
{
    const auto found = files_.find (itemId);
    return found != files_.end() ? found->second : juce::File();
}

//==============================================================================
MenuNavigator::ItemListComponent::ItemListComponent (MenuProvider& provider)
    : provider_ (&provider), inertiaTimer_ ([this] { stepInertia(); }),
      clock_ ([] { return std::chrono::steady_clock::now(); })
{
}

MenuNavigator::ItemListComponent::~ItemListComponent() = default;

int MenuNavigator::ItemListComponent::getContentHeight() const noexcept
{
    return items_.empty() ? 0 : items_.back().getBottom();
}

int MenuNavigator::ItemListComponent::getMaximumScroll() const noexcept
{
    // A list shorter than the component cannot scroll: 300 pixels of rows in a height of 500 give
    // 0, while 600 in 400 give 200.
    return std::max (0, getContentHeight() - getHeight());
}

void MenuNavigator::ItemListComponent::setScrollOffset (double offset)
{
    scrollOffset_ = juce::jlimit (0.0, (double) getMaximumScroll(), offset);
}

// Rebuilds the rows from the provider's current menu and appends the name to the path. A caller
// going back therefore has to take the old name off the path first.
void MenuNavigator::ItemListComponent::refreshMenu (const juce::String& name)
{
    const auto& menu = provider_->getcurrentMenu();

    scrollOffset_ = 0.0;
    // Otherwise a fling begun in the previous menu would go on scrolling the new one.
    inertiaTimer_.stopTimer();
    items_.clear();
    path_.push_back (name);

    const auto folderIcon = ImageLoader::loadFromResource (folderIconImage);
    auto& lookAndFeel = getLookAndFeel();

    int index = 0, y = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next(); ++index)
    {
        auto& item = it.getItem();
        int idealWidth = 0, idealHeight = 0;
        // Only the height is used, as rows take the full width of the component. The -1 sets no
        // standard height and leaves the choice to the look and feel.
        lookAndFeel.getIdealPopupMenuItemSize (item.text, item.isSeparator, -1, idealWidth, idealHeight);
        // Heights of 24, 10 and 24 give rows at 0, 24 and 34. This unbroken top-to-bottom order is
        // what the binary search in tapAt needs.
        items_.push_back ({ index, idealHeight, y, false, &item });
        y += idealHeight;

        // The icon is stored in the menu's own item, so a later visit to the same menu finds it in
        // place. An item with its own image keeps it.
        if (item.subMenu != nullptr && item.image == nullptr)
        {
            auto icon = std::make_unique<juce::DrawableImage>();
            icon->setImage (folderIcon);
            item.image = std::move (icon);
        }
    }

    // Runs once the path and rows are complete, so the listener can read the new path.
    if (menuChangedFunction_)
        menuChangedFunction_();
    repaint();
}

void MenuNavigator::ItemListComponent::goUp()
{
    if (path_.size() < 2)
    {
        warn ("goUp: the menu is at its root already");
        return;
    }
    // Two names come off because refreshMenu puts one back: from Root, A, B the path shrinks to
    // Root and ends as Root, A.
    path_.pop_back();
    const auto name = path_.back();
    path_.pop_back();
    // The provider has to move first, since refreshMenu reads its current menu.
    provider_->goUp();
    refreshMenu (name);
}

void MenuNavigator::ItemListComponent::mouseDown (const juce::MouseEvent&)
{
    // A press halts a running fling. The offset noted here is the fixed base for the whole drag.
    inertiaTimer_.stopTimer();
    scrollOffsetAtPress_ = roundHalfEven (scrollOffset_);
    repaint();
}

void MenuNavigator::ItemListComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (! event.mouseWasDraggedSinceMouseDown())
        return;
    // Measured from the press and not added up per event, so rounding errors do not accumulate.
    // Pressed at offset 100 and moved 30 pixels up, the list goes to 130.
    setScrollOffset (scrollOffsetAtPress_ - roundHalfEven (event.position.y - event.mouseDownPosition.y));
    velocity_ = lastDragY_ - event.y;
    lastDragY_ = event.y;
    repaint();
}

void MenuNavigator::ItemListComponent::mouseUp (const juce::MouseEvent& event)
{
    // Press and release points alone decide: closer together than tapDistance is a tap, anything
    // else lets the list coast.
    const int distance = roundHalfEven (event.position.getDistanceFrom (event.mouseDownPosition));
    if (std::abs (distance) >= tapDistance)
    {
        // stepInertia measures elapsed time from here, so this is set before the timer starts.
        lastStepTime_ = clock_();
        inertiaTimer_.startTimer (inertiaPeriodMs);
        return;
    }
    // Turns a position in the component into one in the list: scrolled by 120, a tap at 30 lands
    // at 150.
    tapAt (roundHalfEven (scrollOffset_) + event.y);
}

void MenuNavigator::ItemListComponent::tapAt (int listY)
{
    // The first row whose bottom reaches the point: a tap on a boundary belongs to the upper row.
    const auto found = std::lower_bound (items_.begin(), items_.end(), listY,
                                         [] (const Item& item, int y) { return item.getBottom() < y; });
    // The tap was below the last row, or the list is empty.
    if (found == items_.end())
        return;

    const auto& menuItem = *found->menuItem;
    if (! menuItem.isEnabled)
        return;

    if (menuItem.subMenu != nullptr)
    {
        // Copied before entering, so the name does not depend on the provider keeping this menu.
        const auto text = menuItem.text;
        // The provider's enterChild reports no result, so the address of the current menu tells
        // whether the level changed.
        const auto* before = &provider_->getcurrentMenu();
        provider_->enterChild (found->index);
        // A provider that could not enter the position stays where it was, and so does the list.
        if (&provider_->getcurrentMenu() != before)
            refreshMenu (text);
        return;
    }
    if (menuItem.isSeparator || menuItem.isSectionHeader)
        return;

    auto& tapped = *found;
    // At most one row stays selected: the others are cleared and reported before the tapped row
    // is. Tapping a selected row skips this and just clears it.
    if (! tapped.selected)
    {
        for (auto& other : items_)
        {
            if (&other == &tapped || ! other.selected)
                continue;
            other.selected = false;
            if (itemFunction_)
                itemFunction_ (other, false);
            repaint();
        }
    }
    tapped.selected = ! tapped.selected;
    if (itemFunction_)
        itemFunction_ (tapped, tapped.selected);
    repaint();
}

void MenuNavigator::ItemListComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only the direction of the wheel counts, not how far it turned.
    setScrollOffset (scrollOffset_ + (wheel.deltaY > 0.0f ? -wheelStep : wheelStep));
    repaint();
}

void MenuNavigator::ItemListComponent::stepInertia()
{
    const auto now = clock_();
    // Integer division counts whole periods: a tick two and a half periods late counts as 2, so a
    // velocity of 20 becomes 20 / 1.05², about 18.1, and the list moves 18 pixels.
    const auto periods = std::chrono::duration_cast<std::chrono::nanoseconds> (now - lastStepTime_).count()
                       / std::chrono::nanoseconds (std::chrono::milliseconds (inertiaPeriodMs)).count();
    velocity_ /= std::pow (1.05, (double) periods);
    setScrollOffset (scrollOffset_ + roundHalfEven (velocity_));
    // At one pixel per tick or less the motion ends, in either direction. Reaching an end of the
    // list does not stop the timer; the offset just stays clamped.
    if (std::abs (velocity_) <= 1.0)
        inertiaTimer_.stopTimer();
    lastStepTime_ = now;
    repaint();
}

void MenuNavigator::ItemListComponent::paint (juce::Graphics& g)
{
    auto& lookAndFeel = getLookAndFeel();
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    g.fillAll (background);

    // Rounded as in mouseUp, so a tap hits the row drawn under it.
    const int s = roundHalfEven (scrollOffset_);
    const int visibleHeight = getHeight();
    const auto lineColour = background.withMultipliedBrightness (2.0f);
    for (const auto& row : items_)
    {
        // Rows wholly above or below the visible part are skipped.
        if (row.y >= s + visibleHeight || row.getBottom() <= s)
            continue;
        const auto& item = *row.menuItem;
        const juce::Rectangle<int> area (0, row.y - s, getWidth(), std::max (row.height, 0));
        lookAndFeel.drawPopupMenuItem (g, area, item.isSeparator, item.isEnabled, row.selected, item.isTicked,
                                       item.subMenu != nullptr, item.text, {}, item.image.get(), nullptr);
        g.setColour (lineColour);
        g.fillRect (0, row.y - s + row.height, getWidth(), 1);
    }
}

//==============================================================================
MenuNavigator::MenuNavigator (const juce::PopupMenu& menu)
    : parentFolderLink_ ({}, [this] { itemList_->goUp(); }, true), upButton_ (upButtonImage, true),
      ownedProvider_ (std::make_unique<PopupMenuMenuProviderAdapter> (menu))
{
    provider_ = ownedProvider_.get();
}

// The provider stays the caller's and has to outlive the navigator.
MenuNavigator::MenuNavigator (MenuProvider& provider)
    : parentFolderLink_ ({}, [this] { itemList_->goUp(); }, true), upButton_ (upButtonImage, true), provider_ (&provider)
{
}

MenuNavigator::~MenuNavigator()
{
    // The list's rows point into the provider's menus: the list goes first.
    itemList_.reset();
}

void MenuNavigator::initialize (const juce::String& rootName)
{
    const auto font = getLookAndFeel().getPopupMenuFont();

    title_.setSize (180, 32);
    title_.setMinimumHorizontalScale (1.0f);
    title_.setFont (font);
    title_.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title_);

    parentFolderLink_.setSize (120, 32);
    parentFolderLink_.setMinimumHorizontalScale (1.0f);
    parentFolderLink_.setFont (font);
    parentFolderLink_.setText (common::UserMessageAccessor ("UIComponents/MenuNavigator") ("ParentFolder"),
                               juce::dontSendNotification);
    addAndMakeVisible (parentFolderLink_);

    upButton_.setSize (32, 32);
    upButton_.onClick = [this] { itemList_->goUp(); };
    addAndMakeVisible (upButton_);

    itemList_ = std::make_unique<ItemListComponent> (*provider_);
    // The root name becomes the first path entry. The menu-changed function is not set yet, hence
    // the explicit updateHierarchy at the end.
    itemList_->refreshMenu (rootName);
    addAndMakeVisible (*itemList_);
    itemList_->setItemFunction ([this] (Item& item, bool selected) { itemSelectionChanged (item, selected); });
    itemList_->setMenuChangedFunction ([this] { updateHierarchy(); });

    // Triggers resized, which places the children by the sizes given above and needs the list to
    // exist.
    setSize (500, 600);
    updateHierarchy();
}

void MenuNavigator::updateHierarchy()
{
    if (itemList_ == nullptr)
        return;
    const auto path = itemList_->getPath();
    // A path of one entry is the root, where the title is empty and both ways up are hidden.
    const bool below = path.size() >= 2;
    title_.setText (below ? path.back() : juce::String(), juce::dontSendNotification);
    title_.setCentrePosition (getWidth() / 2, title_.getBounds().getCentreY());
    parentFolderLink_.setVisible (below);
    upButton_.setVisible (below);
}

void MenuNavigator::resized()
{
    const int w = std::max (getWidth() - 10, 0);
    const int h = std::max (getHeight() - 10, 0);
    const int r = std::min (h, 32);

    upButton_.setCentrePosition (upButton_.getWidth() / 2 + 5, r / 2 + 5);
    parentFolderLink_.setTopLeftPosition (upButton_.getRight() + 5, 5);
    title_.setCentrePosition (w / 2 + 5, r / 2 + 5);
    if (itemList_ != nullptr)
    {
        // The gap gives way when height is short. At 500 by 600, h is 590, r is 32 and the gap is
        // 10, so the list starts at 47 and is 548 high, leaving 5 pixels below.
        const int gap = std::min (h - r, 10);
        itemList_->setBounds (5, r + 5 + gap, w, h - r - gap);
    }
}

void MenuNavigator::itemSelectionChanged (Item& item, bool)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    // The parent itself may be the window, and findParentComponentOfClass would begin its search
    // above it.
    auto* window = dynamic_cast<juce::TopLevelWindow*> (parent);
    if (window == nullptr)
        window = parent->findParentComponentOfClass<juce::TopLevelWindow>();
    if (window != nullptr)
        window->exitModalState (item.menuItem->itemID);
}
} // namespace gui
