/*
 * Checks the menu navigator from its parts up to its dialog: browsers that turn folders or popup
 * menus into levels, the provider that moves between levels, the list that is tapped, flicked and
 * scrolled, and the dialog that reports a choice. Shown puts a navigator into a window and feeds
 * it mouse input, with the injector's clock moved on between some gestures. The dialog tests queue
 * their answers on a ModalDriver before they show anything, then run the message loop until the
 * callbacks have arrived.
 */
#include "DialogTestSupport.h"

#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/menus/MenuNavigator.h>
#include <VxGUI/UITheme.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/TempFolder.h>
#include <gtest/gtest.h>

using guitest::DialogTestEnvironment;
using gui::MenuNavigator;

namespace
{
// Supplies the text of the link to the parent level, which a test below expects to read "Back".
juce::String navigatorMessages()
{
    return DialogTestEnvironment::userMessages (R"(
  <group id="UIComponents"><group id="MenuNavigator"><string id="ParentFolder">Back</string></group></group>)");
}

struct Environment : DialogTestEnvironment
{
    // The tests create this before any navigator, so the text is in place when a navigator is
    // built.
    Environment() { setUserMessages (navigatorMessages()); }
};

/** A menu of `count` items with ids from 1, and a sub-menu "Sub" (of two items, 101 and 102)
    at position `subAt`. */
juce::PopupMenu makeMenu (int count, int subAt = -1)
{
    juce::PopupMenu menu;
    for (int i = 0; i < count; ++i)
    {
        // The sub-menu goes in before the item of the same index and pushes the later ones down by
        // one: makeMenu (40, 30) has 41 entries, with "Sub" at position 30 and "Item 31" at 31.
        // The default of -1 matches no index and leaves the sub-menu out.
        if (i == subAt)
        {
            juce::PopupMenu sub;
            sub.addItem (101, "Deep one");
            sub.addItem (102, "Deep two");
            menu.addSubMenu ("Sub", sub);
        }
        menu.addItem (i + 1, "Item " + juce::String (i + 1));
    }
    return menu;
}

/** A navigator on the desktop inside a window, as the dialog shows it. */
struct Shown
{
    explicit Shown (const juce::PopupMenu& menu) : navigator (menu)
    {
        navigator.initialize ("root");
        // The window takes exactly the navigator's size, and the injector gets it only once size
        // and content are set.
        window.setBounds (0, 0, navigator.getWidth(), navigator.getHeight());
        window.addAndMakeVisible (navigator);
        input = std::make_unique<testsupport::InputInjector> (window);
    }

    MenuNavigator::ItemListComponent& list() { return navigator.getItemList(); }
    // Rows keep their position within the whole list, so the scroll offset is taken off to get a
    // point in the visible part. The row has to be scrolled into view first, or the point lies
    // outside the component.
    juce::Point<float> rowCentre (int row)
    {
        const auto& item = list().getItems()[(size_t) row];
        return { 50.0f, (float) (item.y + item.height / 2) - (float) list().getScrollOffset() };
    }

    // Members are destroyed in reverse order, so the injector goes before the navigator, and the
    // navigator before the window that is its parent.
    juce::Component window;
    MenuNavigator navigator;
    std::unique_ptr<testsupport::InputInjector> input;
};

// Writes a sub-menu as its text and "/", and any other item as its text, "#" and its id, so that
// one comparison covers order, kind and numbering.
std::vector<juce::String> textsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.push_back (it.getItem().text + (it.getItem().subMenu != nullptr ? "/" : "#" + juce::String (it.getItem().itemID)));
    return texts;
}
} // namespace

/** Hidden entries are not listed, as the user's file browser does not show them: among them
    what a copy ended midway leaves beside its file (".B_temp1f2e3d4c.xml"). */
TEST (FileMenuBrowser, ListsSubFoldersThenFilesSortedIgnoringCaseAndNoHiddenOnes)
{
    testsupport::TempFolder temp;
    const auto root = temp.getFolder();
    for (auto name : { "b", "A", ".hidden" })
        root.getChildFile (name).createDirectory();
    // Only "z.xml" and "B.xml" may be listed for the root: the others start with a dot, lie in the
    // hidden folder or do not match the pattern "*.xml".
    for (auto name : { "z.xml", "B.xml", ".dot.xml", ".B_temp1f2e3d4c.xml", "skip.txt", ".hidden/in-hidden.xml" })
        root.getChildFile (name).replaceWithText ("x");
    root.getChildFile ("A").getChildFile ("inner.xml").replaceWithText ("x");
    root.getChildFile ("A").getChildFile (".inner_temp5.xml").replaceWithText ("x");

    gui::FileMenuBrowser browser (root, "*.xml");
    // Ids count the files alone, from 1, so "B.xml" has id 1 although two folders stand before it.
    // Ignoring case puts "b" before "B.xml" only because folders come first.
    EXPECT_EQ (textsOf (browser.getMenu()), (std::vector<juce::String> { "A/", "b/", "B.xml#1", "z.xml#2" }));
    EXPECT_EQ (browser.getFile (1), root.getChildFile ("B.xml"));
    EXPECT_EQ (browser.getFile (2), root.getChildFile ("z.xml"));
    // An id beyond the last file gives an empty juce::File.
    EXPECT_EQ (browser.getFile (9), juce::File());

    // enterChild takes a position in the menu, not an id: 0 is the folder "A", while 3 is "z.xml".
    auto inner = browser.enterChild (0);
    ASSERT_NE (inner, nullptr);
    EXPECT_EQ (textsOf (inner->getMenu()), (std::vector<juce::String> { "inner.xml#1" }));
    // A file's position has no sub-folder.
    EXPECT_EQ (browser.enterChild (3), nullptr);
}

TEST (MenuProvider, GoesDownAndUpThroughBrowsersBuiltOnDemand)
{
    Environment env;
    int built = 0;
    juce::PopupMenu rootMenu;
    rootMenu.addSubMenu ("Generic", juce::PopupMenu());
    rootMenu.addItem (5, "Plain");
    // The smallest provider possible: its root browser comes from a function that the test sets
    // and that counts its calls.
    struct Provider : gui::MenuProviderBase
    {
        std::function<std::unique_ptr<MenuBrowser>()> root;
        std::unique_ptr<MenuBrowser> createRootBrowser() const override { return root(); }
    } provider;
    provider.root = [&]
    {
        ++built;
        // Being static, the menu outlives this call, and the builder below can use it without
        // capturing it.
        static const juce::PopupMenu child = makeMenu (2);
        // "Generic" is an empty sub-menu in rootMenu, so the two items seen after enterChild (0)
        // can only come from this builder.
        std::vector<gui::GenericMenuBrowser::ChildBuilder> builders {
            [] { return std::make_unique<gui::PopupMenuMenuBrowser> (child); } };
        return std::make_unique<gui::GenericMenuBrowser> (rootMenu, builders);
    };

    EXPECT_EQ (textsOf (provider.getcurrentMenu()), (std::vector<juce::String> { "Generic/", "Plain#5" }));
    EXPECT_EQ (built, 1);
    provider.enterChild (0);
    EXPECT_EQ (provider.getDepth(), 2);
    EXPECT_EQ (textsOf (provider.getcurrentMenu()), (std::vector<juce::String> { "Item 1#1", "Item 2#2" }));
    // Going up returns to the root browser that is already there; the count of built root browsers
    // stays at one to the end.
    provider.goUp();
    EXPECT_EQ (provider.getDepth(), 1);
    EXPECT_EQ (textsOf (provider.getcurrentMenu()), (std::vector<juce::String> { "Generic/", "Plain#5" }));

    // Outside what the provider accepts: nothing changes.
    provider.goUp();
    // Position 1 is the plain item, which has no level below it, just as the root has none above.
    provider.enterChild (1);
    EXPECT_EQ (provider.getDepth(), 1);
    EXPECT_EQ (built, 1);
}

TEST (MenuNavigator, ShowsThePathFromTheSecondLevelAndReturnsToTheTop)
{
    Environment env;
    const auto menu = makeMenu (40, 30);
    Shown shown (menu);
    auto& navigator = shown.navigator;
    EXPECT_EQ (navigator.getBounds().getWidth(), 500);
    EXPECT_EQ (navigator.getHeight(), 600);
    EXPECT_TRUE (navigator.getTitle().getText().isEmpty());
    EXPECT_FALSE (navigator.getParentFolderLink().isVisible());
    EXPECT_FALSE (navigator.getUpButton().isVisible());
    EXPECT_EQ (navigator.getParentFolderLink().getText(), "Back");
    // The list leaves 47 pixels above it and 5 at the other edges: 500 - 10 = 490 wide and 600 -
    // 47 - 5 = 548 high.
    EXPECT_EQ (shown.list().getBounds(), juce::Rectangle<int> (5, 47, 490, 548));

    // The sub-menu has no icon of its own: it shows the folder icon, set on the menu's item.
    const auto& subRow = shown.list().getItems()[30];
    ASSERT_NE (subRow.menuItem->subMenu, nullptr);
    EXPECT_NE (subRow.menuItem->image, nullptr);

    // One wheel event moves the list by 8 pixels, so two give the offset of 16.
    shown.input->wheel (shown.list(), { 50.0f, 50.0f }, 0.0f, -1.0f);
    shown.input->wheel (shown.list(), { 50.0f, 50.0f }, 0.0f, -1.0f);
    ASSERT_EQ (shown.list().getScrollOffset(), 16.0);
    // Scroll so that the sub-menu's row is in view, then tap it.
    while (shown.list().getItems()[30].y + 20 > shown.list().getScrollOffset() + shown.list().getHeight())
        shown.input->wheel (shown.list(), { 50.0f, 50.0f }, 0.0f, -1.0f);
    shown.input->click (shown.list(), shown.rowCentre (30));
    EXPECT_EQ (navigator.getTitle().getText(), "Sub");
    EXPECT_TRUE (navigator.getParentFolderLink().isVisible());
    EXPECT_TRUE (navigator.getUpButton().isVisible());
    EXPECT_EQ (shown.list().getItems().size(), 2u);
    // The path begins with the name given to initialize and grows by the name of the sub-menu
    // entered.
    EXPECT_EQ (shown.list().getPath(), (std::list<juce::String> { "root", "Sub" }));

    shown.input->click (navigator.getParentFolderLink());
    // These are the 40 items and "Sub". The list starts at its top again, and the offset it had
    // before the sub-menu was entered is not restored.
    EXPECT_EQ (shown.list().getItems().size(), 41u);
    EXPECT_EQ (shown.list().getScrollOffset(), 0.0);
    EXPECT_TRUE (navigator.getTitle().getText().isEmpty());
    EXPECT_FALSE (navigator.getUpButton().isVisible());

    shown.list().goUp(); // at the root: nothing happens
    EXPECT_EQ (shown.list().getPath(), (std::list<juce::String> { "root" }));
}

TEST (MenuNavigator, ATapSelectsTheRowWhoseBottomReachesIt)
{
    Environment env;
    const auto menu = makeMenu (5);
    Shown shown (menu);
    std::vector<std::pair<int, bool>> calls;
    // Records the row index with the new state of each change, so deselecting a row shows up as
    // well as selecting one.
    shown.list().setItemFunction ([&] (MenuNavigator::Item& item, bool selected) { calls.push_back ({ item.index, selected }); });

    // Few rows: nothing scrolls.
    EXPECT_EQ (shown.list().getMaximumScroll(), 0);
    shown.input->wheel (shown.list(), { 50.0f, 50.0f }, 0.0f, -1.0f);
    shown.input->drag (shown.list(), { 50.0f, 80.0f }, { 50.0f, 20.0f });
    EXPECT_EQ (shown.list().getScrollOffset(), 0.0);
    // Drops whatever the wheel and the drag may have reported, so that only the three taps below
    // are compared.
    calls.clear();
    testsupport::InputInjector::advanceClock (1000);

    // A row's bottom edge still belongs to it: a tap at y = getBottom() hits row 0, and one pixel
    // further down hits row 1.
    const int boundary = shown.list().getItems()[0].getBottom();
    shown.input->click (shown.list(), { 50.0f, (float) boundary });
    testsupport::InputInjector::advanceClock (1000);
    shown.input->click (shown.list(), { 50.0f, (float) boundary + 1.0f });
    testsupport::InputInjector::advanceClock (1000);
    shown.input->click (shown.list(), { 50.0f, (float) boundary + 1.0f });
    // Three taps make four calls. The first selects row 0, the second deselects row 0 and selects
    // row 1, and the third hits the selected row 1 and deselects it.
    EXPECT_EQ (calls, (std::vector<std::pair<int, bool>> { { 0, true }, { 0, false }, { 1, true }, { 1, false } }));
}

TEST (MenuNavigator, FiveRowsOfMovementTapAndSixFlick)
{
    Environment env;
    const auto menu = makeMenu (60);
    Shown shown (menu);
    int calls = 0;
    shown.list().setItemFunction ([&] (MenuNavigator::Item&, bool) { ++calls; });

    // The limit is in pixels, not rows: from 100 to 95 is a movement of 5, which scrolls the list
    // by 5 and still counts as a tap.
    shown.input->drag (shown.list(), { 50.0f, 100.0f }, { 50.0f, 95.0f }, 5);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (shown.list().getScrollOffset(), 5.0);
    EXPECT_FALSE (shown.list().isInertiaRunning());
    testsupport::InputInjector::advanceClock (1000);

    // A movement of 6 is a flick, so the item function is not called again. The drag itself
    // scrolls by its full length, which takes the offset from 5 to 11 before any inertia step.
    shown.input->drag (shown.list(), { 50.0f, 100.0f }, { 50.0f, 94.0f }, 6);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (shown.list().isInertiaRunning());
    EXPECT_EQ (shown.list().getScrollOffset(), 11.0);
}

TEST (MenuNavigator, InertiaDecaysPerPeriodAndStopsAtOnePixel)
{
    Environment env;
    const auto menu = makeMenu (200);
    Shown shown (menu);
    // The list reads its time from this variable, so the test decides how many periods have passed
    // at each step.
    auto now = std::chrono::steady_clock::time_point {};
    shown.list().setClock ([&] { return now; });

    // A flick upwards whose last step was 30 pixels.
    shown.input->mouseDown (shown.list(), { 50.0f, 300.0f });
    // The offset adds up both movements, 100 + 30 = 130, while the velocity is that of the last
    // one alone, 30.
    shown.input->mouseDrag (shown.list(), { 50.0f, 200.0f });
    shown.input->mouseDrag (shown.list(), { 50.0f, 170.0f });
    shown.input->mouseUp (shown.list(), { 50.0f, 170.0f });
    ASSERT_TRUE (shown.list().isInertiaRunning());
    EXPECT_EQ (shown.list().getVelocity(), 30.0);
    EXPECT_EQ (shown.list().getScrollOffset(), 130.0);

    now += std::chrono::milliseconds (41); // two whole periods
    // The velocity is divided by 1.05 for each whole period, here twice: 30 / 1.1025 is about
    // 27.21. The list then moves once by the rounded final velocity, not once per period, so 130 +
    // 27 = 157.
    shown.list().stepInertia();
    EXPECT_NEAR (shown.list().getVelocity(), 30.0 / (1.05 * 1.05), 1e-9);
    EXPECT_EQ (shown.list().getScrollOffset(), 157.0); // + round (27.21)
    EXPECT_TRUE (shown.list().isInertiaRunning());

    // A press stops it.
    shown.input->mouseDown (shown.list(), { 50.0f, 100.0f });
    EXPECT_FALSE (shown.list().isInertiaRunning());
    // A flick whose last step was one pixel stops at the first tick.
    shown.input->mouseDrag (shown.list(), { 50.0f, 90.0f });
    // The whole movement since the press is 11 pixels, enough for a flick, although the velocity
    // left by the last step is only 1.
    shown.input->mouseDrag (shown.list(), { 50.0f, 89.0f });
    shown.input->mouseUp (shown.list(), { 50.0f, 89.0f });
    ASSERT_TRUE (shown.list().isInertiaRunning());
    now += std::chrono::milliseconds (20);
    // One period brings the velocity from 1 to about 0.95, and the inertia has to end there.
    shown.list().stepInertia();
    EXPECT_FALSE (shown.list().isInertiaRunning());
}

TEST (MenuNavigator, AWheelWithoutVerticalMovementScrollsDown)
{
    Environment env;
    const auto menu = makeMenu (100);
    Shown shown (menu);
    // The event moves sideways only. A vertical amount of 0 is treated like a negative one and
    // scrolls down by 8.
    shown.input->wheel (shown.list(), { 50.0f, 50.0f }, 1.0f, 0.0f);
    EXPECT_EQ (shown.list().getScrollOffset(), 8.0);
    shown.input->wheel (shown.list(), { 50.0f, 50.0f }, 0.0f, 1.0f);
    // The first event up already brings the offset from 8 to 0; this one shows that it does not go
    // below.
    shown.input->wheel (shown.list(), { 50.0f, 50.0f }, 0.0f, 1.0f);
    EXPECT_EQ (shown.list().getScrollOffset(), 0.0);
}

TEST (MenuNavigatorDialog, AChoiceCallsOnlyTheResultAndADismissalOnlyTheDismissFunction)
{
    Environment env;
    const auto menu = makeMenu (5);
    std::vector<juce::String> calls;
    auto onResult = [&] (int id) { calls.push_back ("result " + juce::String (id)); };
    auto onDismiss = [&] { calls.push_back ("dismissed"); };

    testsupport::ModalDriver driver;
    driver.answer().then ([] (testsupport::ModalView& view)
    {
        auto* navigator = dynamic_cast<MenuNavigator*> (&dynamic_cast<gui::DialogWindow&> (view.getComponent()).getContent());
        ASSERT_NE (navigator, nullptr);
        testsupport::InputInjector input;
        // Row 2 is "Item 3" with id 3, hence the "result 3" expected below.
        const auto& row = navigator->getItemList().getItems()[2];
        input.click (navigator->getItemList(), { 40.0f, (float) (row.y + row.height / 2) });
    });
    driver.answer().pressEscape();

    // Each pass waits for its one callback before the next dialog opens, so the first dialog gets
    // the tap and the second the escape key.
    for (int i = 0; i < 2; ++i)
    {
        // The dialog takes over the navigator, so each pass needs a new one.
        auto navigator = std::make_unique<MenuNavigator> (menu);
        navigator->initialize ({});
        gui::UITheme::showMenuNavigatorDialog (std::move (navigator), "Choose", onResult, onDismiss, nullptr);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return calls.size() == (size_t) i + 1; }));
    }
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (calls, (std::vector<juce::String> { "result 3", "dismissed" }));

    // Without callbacks nothing is called.
    driver.answer().pressEscape();
    auto navigator = std::make_unique<MenuNavigator> (menu);
    navigator->initialize ({});
    gui::UITheme::showMenuNavigatorDialog (std::move (navigator), "Choose", {}, {}, nullptr);
    EXPECT_TRUE (driver.runUntilAnswered());
}

TEST (MenuNavigatorDialog, APhoneShowsPopupMenusAsANavigatorWithinTheDisplay)
{
    Environment env;
    const auto userArea = gui::DefaultDesktopService::getMainDisplayArea();
    // One rectangle serves as the desktop's area and as the limit that the window is checked
    // against.
    env.getDesktop().setArea (userArea);
    // With this host type showPopupMenuAsync opens a navigator in a dialog instead of a popup
    // menu.
    env.getFeatureFlags().set ("FakeHostType", "phone");
    auto menu = makeMenu (5);
    juce::Component parent;
    parent.setBounds (10, 10, 100, 100);

    int chosen = 0;
    testsupport::ModalDriver driver;
    driver.answer().then ([&] (testsupport::ModalView& view)
    {
        auto& window = dynamic_cast<gui::DialogWindow&> (view.getComponent());
        EXPECT_NE (dynamic_cast<MenuNavigator*> (&window.getContent()), nullptr);
        EXPECT_EQ (view.getTitle(), "Presets");
        EXPECT_TRUE (userArea.contains (window.getScreenBounds())) << window.getScreenBounds().toString();
        EXPECT_LE (window.getContent().getHeight(), userArea.getHeight());
        // The modal code is what the callback receives, so 4 arrives without a tap on a row.
        window.exitModalState (4);
    });
    gui::UITheme::showPopupMenuAsync (menu, { 0, 0, 10, 10 }, "Presets", {}, [&] (int id) { chosen = id; }, {}, &parent);
    EXPECT_TRUE (driver.runUntilAnswered());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return chosen != 0; }));
    EXPECT_EQ (chosen, 4);

    // On the desktop the popup menu is shown.
    env.getFeatureFlags().set ("FakeHostType", "desktop");
    // The presenter stands in for the popup menu and answers with id 2, so no menu has to be
    // clicked.
    guitest::ScriptedMenuPresenter presenter;
    presenter.answerWith (2);
    gui::UITheme::showPopupMenuAsync (menu, { 0, 0, 10, 10 }, "Presets", {}, [&] (int id) { chosen = id; }, {}, &parent);
    // chosen still holds 4 from the phone's dialog, so the wait is for the value 2 and not merely
    // for one other than 0.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return chosen == 2; }));
    EXPECT_EQ (presenter.getNumShown(), 1);
}

/** On a phone the menu is a navigator in a dialog of its own: it goes with the component it was
    opened from, answers nothing once that went, and never reads the caller's menu again (the
    caller's menu goes with its owner; the sanitiser watches). */
TEST (MenuNavigatorDialog, APhonesNavigatorGoesWithItsParentAndLeavesTheCallersMenuAlone)
{
    Environment env;
    env.getFeatureFlags().set ("FakeHostType", "phone");
    // The opener is a member of the host, so deleting the host also deletes the component the menu
    // is opened from.
    struct Host : juce::Component
    {
        Host()
        {
            setBounds (10, 10, 200, 100);
            addAndMakeVisible (opener);
            opener.setBounds (10, 10, 80, 20);
        }
        juce::Component opener;
    };
    auto host = std::make_unique<Host>();
    testsupport::InputInjector input (*host);
    // Held by pointer so that it can be deleted while the navigator is still showing.
    auto menu = std::make_unique<juce::PopupMenu> (makeMenu (5));

    std::vector<juce::String> calls;
    gui::UITheme::showPopupMenuAsync (*menu, host->opener.getScreenBounds(), "Presets", {}, [&] (int id) { calls.push_back ("result " + juce::String (id)); },
                                      [&] { calls.push_back ("dismissed"); }, &host->opener);
    // The dialog is already the top modal component when showPopupMenuAsync returns. The
    // SafePointer becomes null once the dialog is deleted, which is how the test sees it go.
    juce::Component::SafePointer<juce::Component> dialog (testsupport::ModalDriver::getTopModal());
    ASSERT_NE (dynamic_cast<gui::DialogWindow*> (dialog.getComponent()), nullptr);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return dialog->isShowing(); }));

    menu.reset();
    host.reset();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return dialog == nullptr; }, 5000)) << "the navigator stayed";
    // Callbacks still in the queue are delivered here; they would add to calls, which has to stay
    // empty.
    testsupport::drainMessageQueue();
    // The text after << is evaluated only if the expectation fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE (calls.empty()) << calls.front();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
