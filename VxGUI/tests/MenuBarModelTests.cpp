/*
 * Checks how a menu bar model fills itself, numbers its entries, asks for their states and closes
 * an open menu along with its window. Bar supplies the menus through initializeMenu and counts the
 * calls, and itemsOf turns a built juce::PopupMenu into plain values that can be compared.
 * getMenuBarNames is what fills the model, so the tests call it before they build a menu or select
 * an entry by id and menu index. The last test opens real menus and has to run the message loop
 * for them to appear and go.
 */
#include <VxGUI/menus/MenuBarModel.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

namespace
{
using Entry = gui::MenuBarModel::MenuItem::SubMenuItem;

// An entry with neither name nor action becomes a separator. The state function returns enabled
// first and ticked second; without one the entry is enabled and not ticked.
Entry entry (juce::String name, std::function<void()> action, std::function<std::tuple<bool, bool>()> state = {})
{
    return { std::move (name), std::move (action), std::move (state) };
}

/** A bar whose menus the test gives; counts how often it was asked to fill itself. */
struct Bar : gui::MenuBarModel
{
    void initializeMenu() override
    {
        ++initializations;
        for (auto& menu : menus)
            addMenuItem (menu);
    }

    // The menus stay here after a fill, so a test can add one between two calls and the next fill
    // picks it up.
    std::vector<MenuItem> menus;
    int initializations = 0;
};

struct ItemState
{
    juce::String text;
    int id;
    bool enabled, ticked, separator;
};

std::vector<ItemState> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<ItemState> items;
    // The iterator starts before the first item, so next() has to succeed before getItem() may be
    // read. It does not descend into sub-menus.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.isSeparator });
    }
    return items;
}
} // namespace

TEST (MenuBarModel, NumbersEntriesByPositionWithSeparatorsCounted)
{
    std::vector<juce::String> ran;
    // The name is captured by value because the parameter is gone by the time the entry runs; ran
    // outlives the entries and is captured by reference.
    auto run = [&] (juce::String name) { return [&ran, name] { ran.push_back (name); }; };

    Bar bar;
    bar.menus.push_back ({ "File", { entry ("Open", run ("Open")), entry ({}, {}), entry ("Save", run ("Save")),
                                     entry ("Quit", run ("Quit")) } });
    bar.menus.push_back ({ "Help", { entry ("About", run ("About")) } });

    EXPECT_EQ (bar.getMenuBarNames(), juce::StringArray ({ "File", "Help" }));
    EXPECT_EQ (bar.getMenuBarNames().size(), 2);
    // The second call found the bar filled and did not ask again.
    EXPECT_EQ (bar.initializations, 1);

    const auto items = itemsOf (bar.getMenuForIndex (0, "ignored"));
    ASSERT_EQ (items.size(), 4u);
    EXPECT_TRUE (items[1].separator);
    EXPECT_EQ (items[2].text, "Save");
    EXPECT_EQ (items[2].id, 3);
    EXPECT_EQ (items[3].id, 4);

    // Id 3 is "Save" at position 2, as an id is the position plus one. If the separator were not
    // counted, id 3 would run "Quit".
    bar.menuItemSelected (3, 0);
    bar.menuItemSelected (1, 1);
    EXPECT_EQ (ran, (std::vector<juce::String> { "Save", "About" }));
}

TEST (MenuBarModel, AsksTheStateFunctionsEachTimeAMenuIsBuilt)
{
    bool enabled = false, ticked = true;
    int asked = 0;
    Bar bar;
    bar.menus.push_back ({ "View", { entry ("Plain", [] {}),
                                     Entry { "Meters", [] {}, [&] { ++asked; return std::make_tuple (enabled, ticked); } } } });
    // This call has to come first, since getMenuForIndex does not fill the bar.
    bar.getMenuBarNames();

    auto items = itemsOf (bar.getMenuForIndex (0, {}));
    EXPECT_TRUE (items[0].enabled);
    EXPECT_FALSE (items[0].ticked);
    EXPECT_FALSE (items[1].enabled);
    EXPECT_TRUE (items[1].ticked);

    enabled = true;
    ticked = false;
    items = itemsOf (bar.getMenuForIndex (0, {}));
    EXPECT_TRUE (items[1].enabled);
    EXPECT_FALSE (items[1].ticked);
    // Two menus were built and each asked once, so the state is neither kept from one build to the
    // next nor asked twice within one.
    EXPECT_EQ (asked, 2);
}

TEST (MenuBarModel, AnEmptyBarIsAskedToFillItselfAgainOnEveryCall)
{
    Bar bar;
    EXPECT_TRUE (bar.getMenuBarNames().isEmpty());
    EXPECT_TRUE (bar.getMenuBarNames().isEmpty());
    EXPECT_EQ (bar.initializations, 2);
    // Menus and ids that were never built change nothing.
    EXPECT_EQ (bar.getMenuForIndex (0, {}).getNumItems(), 0);
    bar.menuItemSelected (1, 0);

    bar.menus.push_back ({ "File", {} });
    EXPECT_EQ (bar.getMenuBarNames(), juce::StringArray ({ "File" }));
    bar.getMenuBarNames();
    // The third fill added "File", and the call after it found a menu and did not ask. Neither
    // getMenuForIndex nor menuItemSelected raised the count.
    EXPECT_EQ (bar.initializations, 3);
}

namespace
{
/** A window carrying its bar as the unit and main windows do: the menus are its member, and
    the bar goes first. */
struct WindowWithBar : juce::DocumentWindow
{
    explicit WindowWithBar (std::vector<juce::String>& ran) : juce::DocumentWindow ("Unit", juce::Colours::darkgrey, 0)
    {
        bar.menus.push_back ({ "Edit", { entry ("Setup", [&ran] { ran.push_back ("Setup"); }) } });
        setMenuBar (&bar);
        setBounds (100, 100, 400, 300);
    }
    // The bar is a member and is destroyed before the base class, so the window has to let go of
    // it here or the base would keep a pointer to a dead model.
    ~WindowWithBar() override { setMenuBar (nullptr); }

    Bar bar;
};
} // namespace

/** A menu of the bar still open when its window goes goes with it; a menu the bar closed
    before leaves any other menu alone. */
TEST (MenuBarModel, AnOpenMenuOfTheBarGoesWithItsWindow)
{
    std::vector<juce::String> ran;
    auto window = std::make_unique<WindowWithBar> (ran);
    testsupport::InputInjector input (*window);
    // The program's window in front: a menu of a program in the background closes by itself.
    window->setWantsKeyboardFocus (true);
    ASSERT_TRUE (input.focus (*window));
    auto* bar = window->getMenuBarComponent();
    ASSERT_NE (bar, nullptr);
    // The point 12 pixels from the left edge, half way down, lies on "Edit", the first menu of the
    // bar.
    input.click (*bar, { 12.0f, (float) bar->getHeight() / 2.0f });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::countShownMenus() == 1; }, 5000)) << "the bar's menu did not open";
    EXPECT_TRUE (window->bar.isMenuOpen());

    // The window is deleted with its menu open. The menu and its modal state have to go too,
    // without running an entry.
    window.reset();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::countShownMenus() == 0; }, 5000)) << "the menu stayed without its window";
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 5000));
    EXPECT_TRUE (ran.empty());

    // Closed first, the bar's menu takes no other menu with its window.
    window = std::make_unique<WindowWithBar> (ran);
    testsupport::InputInjector again (*window);
    bar = window->getMenuBarComponent();
    again.click (*bar, { 12.0f, (float) bar->getHeight() / 2.0f });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::countShownMenus() == 1; }, 5000));
    again.keyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    // Waits for the bar as well as for the menu, because the rest of the test needs a bar that
    // knows its menu is closed.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return testsupport::countShownMenus() == 0 && ! window->bar.isMenuOpen(); }, 5000));
    juce::PopupMenu other;
    other.addItem (1, "Other");
    // -1 stands for no answer yet, as a dismissed menu answers 0.
    int answered = -1;
    other.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 600, 600, 50, 20 }), [&] (int id) { answered = id; });
    ASSERT_EQ (testsupport::countShownMenus(), 1);
    window.reset();
    // Gives a dismissal that was posted late the chance to arrive before the remaining menu is
    // counted.
    testsupport::drainMessageQueue();
    EXPECT_EQ (testsupport::countShownMenus(), 1) << "a menu of no bar went";
    EXPECT_EQ (answered, -1);
    // The callback writes to a local variable, so the menu is closed and its answer awaited before
    // the test returns.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return answered == 0; }, 5000));
}
