#pragma once

#include <VxGUI/ImageWidgets.h>

#include <VxCommon/Timer.h>

#include <JuceHeader.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace gui
{
/** Hands a menu navigator one level of a menu tree at a time. */
class MenuProvider
{
public:
    /** Builds the menu of one level and the browsers of its sub-menus. */
    class MenuBrowser
    {
    public:
        virtual ~MenuBrowser() = default;
        virtual const juce::PopupMenu& getMenu() const = 0;
        /** The browser of the sub-menu at the position (separators and headers counted); null
            (with a warning) for a position without one. */
        virtual std::unique_ptr<MenuBrowser> enterChild (int index) = 0;
    };

    virtual ~MenuProvider() = default;

    virtual const juce::PopupMenu& getcurrentMenu() const = 0;
    virtual void enterChild (int index) = 0;
    virtual void goUp() = 0;
};

/** A provider that keeps the browser of each level above the current one, the root first,
    and builds the root browser on first use. */
class MenuProviderBase : public MenuProvider
{
public:
    ~MenuProviderBase() override;

    const juce::PopupMenu& getcurrentMenu() const override;
    /** The sub-menu's browser becomes current; a position without one changes nothing. */
    void enterChild (int index) override;
    /** The parent becomes current again; at the root nothing happens. */
    void goUp() override;

    int getDepth() const noexcept { return (int) parents_.size() + 1; }
    MenuBrowser* getCurrentBrowser() const noexcept { return current_.get(); }

    virtual std::unique_ptr<MenuBrowser> createRootBrowser() const = 0;

protected:
    /** Drops the current browser and every parent: the next use starts at a new root. */
    void resetBrowsers();

private:
    mutable std::unique_ptr<MenuBrowser> current_;
    std::list<std::unique_ptr<MenuBrowser>> parents_;
};

/** Browses a popup menu that outlives the browser, and its sub-menus. */
class PopupMenuMenuBrowser : public MenuProvider::MenuBrowser
{
public:
    explicit PopupMenuMenuBrowser (const juce::PopupMenu& menu) : menu_ (menu) {}

    const juce::PopupMenu& getMenu() const override { return menu_; }
    std::unique_ptr<MenuBrowser> enterChild (int index) override;

private:
    const juce::PopupMenu& menu_;
};

/** A provider over a popup menu that outlives it. */
class PopupMenuMenuProviderAdapter : public MenuProviderBase
{
public:
    explicit PopupMenuMenuProviderAdapter (const juce::PopupMenu& menu) : menu_ (menu) {}

    std::unique_ptr<MenuBrowser> createRootBrowser() const override;

private:
    const juce::PopupMenu& menu_;
};

/** A fixed menu and, by position, a function that builds the browser of that position's
    sub-menu. */
class GenericMenuBrowser : public MenuProvider::MenuBrowser
{
public:
    using ChildBuilder = std::function<std::unique_ptr<MenuProvider::MenuBrowser>()>;

    GenericMenuBrowser (juce::PopupMenu menu, std::vector<ChildBuilder> childBuilders)
        : menu_ (std::move (menu)), childBuilders_ (std::move (childBuilders))
    {
    }

    const juce::PopupMenu& getMenu() const override { return menu_; }
    std::unique_ptr<MenuBrowser> enterChild (int index) override;

private:
    juce::PopupMenu menu_;
    std::vector<ChildBuilder> childBuilders_;
};

/** A folder: its sub-folders as sub-menus (listed afresh when entered), then its files that
    match the wildcard as items with ids from 1, both sorted by full path ignoring case; hidden
    ones are not listed. */
class FileMenuBrowser : public MenuProvider::MenuBrowser
{
public:
    FileMenuBrowser (juce::File folder, juce::String wildcard);

    const juce::PopupMenu& getMenu() const override { return menu_; }
    std::unique_ptr<MenuBrowser> enterChild (int index) override;

    /** The file of an item id; a non-existent file for an unknown id. */
    juce::File getFile (int itemId) const;
    const juce::File& getFolder() const noexcept { return folder_; }

private:
    juce::String wildcard_;
    juce::File folder_;
    juce::PopupMenu menu_;
    std::unordered_map<int, juce::File> files_;
    std::unordered_map<int, juce::String> subFolders_;
};

/** One level of a menu at a time as a list of rows for touch: drag to scroll (with inertia
    after a flick), tap a sub-menu to enter it, the parent-folder link or the up button to go
    back; a tap on any other enabled item ends the hosting window's modal state with the
    item's id. */
class MenuNavigator : public juce::Component
{
public:
    static constexpr const char* upButtonImage = "buttons/icon_up_32x32.png";
    static constexpr const char* folderIconImage = "dialogs/common/folder_icon_96x96.png";

    struct Item
    {
        int index = 0;
        int height = 0;
        int y = 0;
        bool selected = false;
        const juce::PopupMenu::Item* menuItem = nullptr;

        int getBottom() const noexcept { return y + height; }
    };

    class ItemListComponent : public juce::Component
    {
    public:
        using Clock = std::function<std::chrono::steady_clock::time_point()>;
        static constexpr int inertiaPeriodMs = 20;
        static constexpr int wheelStep = 8;
        static constexpr int tapDistance = 6;

        explicit ItemListComponent (MenuProvider& provider);
        ~ItemListComponent() override;

        /** Rebuilds the rows from the provider's current menu, back at the top, and appends the
            level's name to the path. */
        void refreshMenu (const juce::String& name);
        /** One level up, back at the top; at the root nothing happens (with a warning). */
        void goUp();

        void setItemFunction (std::function<void (Item&, bool)> function) { itemFunction_ = std::move (function); }
        void setMenuChangedFunction (std::function<void()> function) { menuChangedFunction_ = std::move (function); }
        /** The clock of the inertia steps (the steady clock unless a test steps its own). */
        void setClock (Clock clock) { clock_ = std::move (clock); }

        const std::list<juce::String>& getPath() const noexcept { return path_; }
        const std::vector<Item>& getItems() const noexcept { return items_; }
        double getScrollOffset() const noexcept { return scrollOffset_; }
        double getVelocity() const noexcept { return velocity_; }
        int getContentHeight() const noexcept;
        int getMaximumScroll() const noexcept;
        bool isInertiaRunning() const noexcept { return inertiaTimer_.isTimerRunning(); }
        /** One step of the inertia, as the timer runs it. */
        void stepInertia();

        void mouseMove (const juce::MouseEvent&) override {}
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseDrag (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;
        void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;

    private:
        void setScrollOffset (double offset);
        void tapAt (int listY);

        std::function<void (Item&, bool)> itemFunction_;
        std::function<void()> menuChangedFunction_;
        std::list<juce::String> path_;
        MenuProvider* provider_;
        std::vector<Item> items_;
        double scrollOffset_ = 0.0;
        int scrollOffsetAtPress_ = 0;
        double velocity_ = 0.0;
        std::chrono::steady_clock::time_point lastStepTime_;
        int lastDragY_ = 0;
        common::Timer inertiaTimer_;
        Clock clock_;
    };

    /** Over a popup menu that outlives the navigator. */
    explicit MenuNavigator (const juce::PopupMenu& menu);
    /** Over a provider that outlives the navigator. */
    explicit MenuNavigator (MenuProvider& provider);
    ~MenuNavigator() override;

    /** Builds the children and the list of the root level, sized 500 by 600. The root's
        name is never shown. Called once, right after construction. */
    void initialize (const juce::String& rootName);
    /** Title, link and up button follow the path: shown from the second level on. */
    void updateHierarchy();

    ClickableLabel& getParentFolderLink() noexcept { return parentFolderLink_; }
    Button& getUpButton() noexcept { return upButton_; }
    juce::Label& getTitle() noexcept { return title_; }
    ItemListComponent& getItemList() const noexcept { return *itemList_; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    void itemSelectionChanged (Item& item, bool selected);

    ClickableLabel parentFolderLink_;
    Button upButton_;
    juce::Label title_;
    MenuProvider* provider_;
    std::unique_ptr<MenuProvider> ownedProvider_;
    std::unique_ptr<ItemListComponent> itemList_;
};
} // namespace gui
