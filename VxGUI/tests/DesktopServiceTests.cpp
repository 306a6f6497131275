/*
 * Checks where windows and dialogs are placed on a display, which addresses reach xdg-open, and
 * how the file browsers select files, take drops and reload. The placement tests either give a
 * fake desktop a fixed area, so that rounding can be checked to the pixel, or compare the real
 * service with the framework's display and a work area set on the X root window. The tree tests
 * share helpers: one runs the message loop until the wanted files are listed, another turns a file
 * into a point for a click or drop. Folders are read in the background, so that wait has to come
 * before rows are looked up.
 */
#include "DialogTestSupport.h"

#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/desktop/FileBrowsing.h>
#include <VxGUI/desktop/UrlLauncher.h>
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/DialogHelper.h>

#include <testsupport/FakeXdgOpen.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TestDisplay.h>
#include <gtest/gtest.h>

using guitest::DialogTestEnvironment;
using guitest::GuiTestEnvironment;
using guitest::LogRecorder;

TEST (DialogArea, IsNineTenthsOfTheDisplayCentredInIt)
{
    DialogTestEnvironment env;
    // Nine tenths are rounded down, and so is half of what is left over: a width of 999 gives 899
    // with (999 - 899) / 2 = 50 beside it, and a height of 1024 gives 921 with 103 / 2 = 51 above
    // it. A display one pixel high leaves a dialog area of height 0. The display's origin is added
    // to the margin, also when it is negative: -1280 + 64 = -1216.
    struct Case { juce::Rectangle<int> display, dialog; };
    const Case cases[] = {
        { { 0, 0, 1000, 700 }, { 50, 35, 900, 630 } },
        { { 0, 0, 999, 1 }, { 50, 0, 899, 0 } },
        { { 100, 200, 10, 10 }, { 100, 200, 9, 9 } },
        { { -1280, 0, 1280, 1024 }, { -1216, 51, 1152, 921 } },
    };
    for (const auto& c : cases)
    {
        env.getDesktop().setArea (c.display);
        EXPECT_EQ (gui::DialogHelper::getDialogArea (nullptr), c.dialog) << c.display.toString();
    }
}

TEST (DesktopService, PortraitMeansNarrowerThanHigh)
{
    const gui::DefaultDesktopService desktop;
    EXPECT_FALSE (desktop.isPortraitMode ({ 0, 0, 800, 600 }));
    // A square area is not portrait: the width has to be strictly less than the height.
    EXPECT_FALSE (desktop.isPortraitMode ({ 0, 0, 700, 700 }));
    EXPECT_TRUE (desktop.isPortraitMode ({ 0, 0, 600, 800 }));
}

TEST (DesktopService, AreasComeFromTheDisplayThatHoldsTheComponentOrTheMainOne)
{
    GuiTestEnvironment env;
    const gui::DefaultDesktopService desktop;
    // The expected area comes straight from the framework. It matches the service's answer as long
    // as no work area is announced on the root window, so a test that announces one has to remove
    // it again.
    const auto main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // No window open yet: the main display.
    EXPECT_EQ (desktop.getDisplayArea(), main);
    EXPECT_EQ (desktop.getSafeArea(), main);

    juce::Component window;
    window.setBounds (100, 100, 200, 100);
    testsupport::InputInjector input (window);
    EXPECT_EQ (desktop.getDisplayArea (&window), main);
    EXPECT_EQ (desktop.getDisplayArea (nullptr), main);

    // Without a registered service, dialogs still find the framework's displays.
    EXPECT_EQ (gui::DesktopService::get().getDisplayArea (nullptr), main);
}

namespace
{
/** The work area a window manager announces on the root window of the test's own display
    (_NET_WORKAREA), set with xprop while the object lives. */
class AnnouncedWorkArea
{
public:
    // Joins the rectangle as x, y, width and height, so an area at (0, 30) of 1024 by 738 becomes
    // "0,30,1024,738", which xprop stores as 32-bit cardinals. The property is in place when the
    // constructor returns, because run waits for xprop to end. A failure is not thrown but kept
    // for isSet, which a test has to ask before it relies on the area.
    explicit AnnouncedWorkArea (juce::Rectangle<int> area)
    {
        const auto values = juce::String (area.getX()) + "," + juce::String (area.getY()) + "," + juce::String (area.getWidth()) + ","
                            + juce::String (area.getHeight());
        set = run ({ "xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", values });
    }
    // Removes the property instead of restoring a former value, so the display is left without an
    // announced area even if it had one before.
    ~AnnouncedWorkArea() { run ({ "xprop", "-root", "-remove", "_NET_WORKAREA" }); }

    bool isSet() const noexcept { return set; }

private:
    // Gives false when the program cannot be started, for instance because xprop is not installed,
    // and also when it ends with a code other than 0.
    static bool run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command))
            return false;
        // Reading the output to its end waits for the process to finish. Without this the exit
        // code could be asked for while xprop is still at work and the property not yet set.
        process.readAllProcessOutput();
        return process.getExitCode() == 0;
    }

    bool set = false;
};
} // namespace

TEST (DesktopService, AreasLeaveOutThePanelsTheWindowManagerAnnounces)
{
    // The programs on a display share its root window. On a display in ordinary use the property
    // would change where other programs put their windows, and a running window manager could
    // overwrite it during the test.
    if (! testsupport::TestDisplay::isPrivate())
        GTEST_SKIP() << "announces a work area: only on a display of the test's own";
    GuiTestEnvironment env;
    const gui::DefaultDesktopService desktop;
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    struct Case
    {
        const char* what;
        juce::Rectangle<int> announced;
        juce::Rectangle<int> expected;
    };
    // The areas are derived from the real screen, so the cases hold at other resolutions too. On a
    // screen of 1024 by 768 at the origin, the second case leaves (0, 0, 960, 728). The third
    // announces 1524 by 738 from y = 30, and cutting that to the screen gives (0, 30, 1024, 738),
    // the same as the first.
    const Case cases[] = {
        { "a panel along the top", screen.withTrimmedTop (30), screen.withTrimmedTop (30) },
        { "panels along the bottom and the right", screen.withTrimmedBottom (40).withTrimmedRight (64),
          screen.withTrimmedBottom (40).withTrimmedRight (64) },
        { "an area reaching past the screen: what of it is on the screen", screen.withTrimmedTop (30).withWidth (screen.getWidth() + 500),
          screen.withTrimmedTop (30) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Lives for one round of the loop. The property is gone before the next case sets its own,
        // and after the last one, which the check behind the loop depends on.
        AnnouncedWorkArea announced (c.announced);
        ASSERT_TRUE (announced.isSet()) << "xprop could not set the root window's property";
        EXPECT_EQ (desktop.getDisplayArea(), c.expected) << desktop.getDisplayArea().toString();
        EXPECT_EQ (desktop.getSafeArea(), c.expected) << desktop.getSafeArea().toString();
        // One entry is expected, so this check needs a setup with a single display.
        EXPECT_EQ (desktop.getWorkAreas(), juce::Array<juce::Rectangle<int>> { c.expected });
        juce::Component window;
        // Placed relative to the expected area, so that the window starts inside what the panels
        // leave, wherever the display has its origin.
        window.setBounds (c.expected.getX() + 100, c.expected.getY() + 100, 200, 100);
        EXPECT_EQ (desktop.getDisplayArea (&window), c.expected) << desktop.getDisplayArea (&window).toString();
        // Dialogs go on what is left.
        EXPECT_TRUE (c.expected.contains (gui::DialogHelper::getDialogArea (nullptr)));
    }
    // Without a window manager's word, the display's user area.
    EXPECT_EQ (desktop.getDisplayArea(), screen);
}

TEST (DialogWindowPositioner, CentresTheWindowOnTheReferencesDisplayArea)
{
    DialogTestEnvironment env ({ 100, 50, 1001, 700 });
    juce::Component reference, window;
    window.setBounds (0, 0, 301, 201);
    gui::DialogWindowPositioner::setWindowPosition (&reference, &window);
    // Each half is rounded down by itself before the subtraction: the area's centre is (100 + 500,
    // 50 + 350) = (600, 400), and taking away 150 and 100 gives (450, 300). Halving the difference
    // instead would give 50 + (700 - 201) / 2 = 299 for y.
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (100 + 500 - 150, 50 + 350 - 100, 301, 201));
    ASSERT_FALSE (env.getDesktop().getAskedFor().empty());
    // The fake desktop records which component an area was asked for. The reference has to decide,
    // since the window itself may not be on the right display yet.
    EXPECT_EQ (env.getDesktop().getAskedFor().back(), &reference);
}

TEST (DialogWindowPositioner, AWindowTallerThanTheAreaKeepsItsTopOnIt)
{
    DialogTestEnvironment env ({ 0, 30, 1024, 738 });
    juce::Component reference;
    juce::Component window;
    window.setSize (500, 900);
    gui::DialogWindowPositioner::setWindowPosition (&reference, &window);
    // Plain centring would put the top at 30 + 369 - 450 = -51, above the area and out of reach.
    // The top is held at 30 instead, and the window keeps its height and runs past the lower edge.
    // Across, it is centred as usual: 512 - 250 = 262.
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (262, 30, 500, 900)) << window.getBounds().toString();
}

//==============================================================================
TEST (UrlLauncher, StartsXdgOpenWithTheAddressAsItsOnlyArgument)
{
    GuiTestEnvironment env;
    testsupport::FakeXdgOpen xdgOpen;
    LogRecorder warnings (common::Logger::Warning);

    // The & and the $(id) have to arrive unchanged and in one argument. A shell in between would
    // split the address at the first and run the second as a command.
    EXPECT_TRUE (gui::UrlLauncher::open ("https://a.b/?x=1&y=$(id)"));
    // The program runs as a process of its own, so its call may be recorded some time after open
    // has returned.
    ASSERT_TRUE (xdgOpen.waitForCalls (1));
    EXPECT_EQ (xdgOpen.getCalls(), (std::vector<juce::StringArray> { { "https://a.b/?x=1&y=$(id)" } }));

    for (const auto* refused : { "http://a.b", "file:///x" })
    {
        EXPECT_FALSE (gui::UrlLauncher::open (refused)) << refused;
        EXPECT_TRUE (warnings.contains (juce::String ("Refused to open an address that is not https: ") + refused)) << refused;
    }
    // The refused ones started nothing: had they, they would be recorded by now, behind the first.
    EXPECT_TRUE (gui::UrlLauncher::open ("https://c.d/"));
    ASSERT_TRUE (xdgOpen.waitForCalls (2));
    EXPECT_EQ (xdgOpen.getCalls().size(), 2u);
    EXPECT_EQ (xdgOpen.getCalls().back(), juce::StringArray { "https://c.d/" });
}

TEST (UrlLauncher, OpensHttpsAndPlainHttpOnlyToThisComputer)
{
    struct Case { const char* address; bool openable; };
    const Case cases[] = {
        { "https://a.b/", true },
        { "HTTPS://Shop.Example/recover?user=x", true },
        { "http://127.0.0.1:8080/page", true },
        { "http://localhost/", true },
        { "http://[::1]:81/x", true },
        { "http://127.0.0.1.evil.example/", false },
        { "http://user@localhost.evil.example/", false },
        { "http://a.b", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { "https:///path", false },
        { "https://a.b/with space", false },
        { "https://a.b/\nsecond", false },
        { "", false },
        { "-https://a.b", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (gui::DefaultUrlLauncher::isOpenable (c.address), c.openable) << c.address;
}

TEST (UrlLauncher, ARegisteredLauncherTakesEveryLink)
{
    // This environment registers a launcher that records the addresses it is given, whereas under
    // GuiTestEnvironment, as in the test of xdg-open, the default launcher does the work.
    DialogTestEnvironment env;
    testsupport::FakeXdgOpen xdgOpen;
    EXPECT_TRUE (gui::UrlLauncher::open ("https://a.b/"));
    EXPECT_EQ (env.getLauncher().opened, std::vector<juce::String> { "https://a.b/" });
    // That nothing was started can be checked only by waiting for a while, hence the short limit
    // of its own.
    EXPECT_FALSE (xdgOpen.waitForCalls (1, 50));
}

//==============================================================================
namespace
{
/** The tree item of a file below the browser's root: the tree names each item by its path. */
juce::TreeViewItem* findItem (juce::FileBrowserComponent& browser, juce::TreeView& tree, const juce::File& file)
{
    // An item's identifier is the chain of names from the root item down, each with a slash in
    // front and its own slashes turned into backslashes. For the root /t and the file /t/sub/a,
    // the parts "/\t", "/\t\sub" and "/\t\sub\a" are joined.
    auto escaped = [] (const juce::File& f) { return "/" + f.getFullPathName().replaceCharacter ('/', '\\'); };
    auto folder = browser.getRoot();
    auto identifier = escaped (folder);
    for (const auto& part : juce::StringArray::fromTokens (file.getRelativePathFrom (browser.getRoot()), "/", {}))
    {
        folder = folder.getChildFile (part);
        identifier += escaped (folder);
    }
    // Null means that the tree has no item with this identifier, which is the normal result while
    // a folder is still being read. Callers that dereference the item have to wait for it first.
    return tree.findItemFromIdentifierString (identifier);
}

/** Runs the message loop until the tree of the browser shows an item for every file. */
juce::TreeView& waitForTree (juce::FileBrowserComponent& browser, const std::vector<juce::File>& files)
{
    auto* tree = dynamic_cast<juce::TreeView*> (browser.getDisplayComponent());
    // A browser made without useTreeView shows a list, and the cast then gives null.
    if (tree == nullptr)
        throw std::runtime_error ("the browser is not shown as a tree");
    // The folder is read on a background thread and its items appear while messages are handled,
    // so the lookup is repeated from the running loop until no file is missing.
    const bool listed = testsupport::runMessageLoopUntil ([&]
    {
        for (const auto& file : files)
            if (findItem (browser, *tree, file) == nullptr)
                return false;
        return true;
    });
    // Thrown, because the function returns a reference, and googletest's ASSERT macros work only
    // in functions that return void.
    if (! listed)
        throw std::runtime_error ("the browser never listed its files");
    return *tree;
}

/** The centre of the row showing the file, in the browser's coordinates. */
juce::Point<int> rowOf (juce::FileBrowserComponent& browser, juce::TreeView& tree, const juce::File& file)
{
    // Counts the rows of opened folders, so a file inside a closed one has no row and ends in the
    // exception below. The position is asked for relative to the tree's visible corner and then
    // converted, which keeps it right when the tree is scrolled.
    for (int row = 0; row < tree.getNumRowsInTree(); ++row)
        if (auto* item = tree.getItemOnRow (row))
            if (item->getUniqueName() == file.getFullPathName())
                return browser.getLocalPoint (&tree, item->getItemPosition (true).getCentre());
    throw std::runtime_error ("no row shows " + file.getFullPathName().toStdString());
}

// Inherits the constructors and makes getRoots public through a using-declaration, so that a test
// can call it directly.
struct RootsProbe : gui::DragAndDropTargetFileBrowser
{
    using DragAndDropTargetFileBrowser::DragAndDropTargetFileBrowser;
    using DragAndDropTargetFileBrowser::getRoots;
};

constexpr int treeBrowser = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::useTreeView;
} // namespace

TEST (FileSelector, TheComputersSaveSelectorIsATreeInSaveMode)
{
    GuiTestEnvironment env;
    testsupport::TempFolder folder;
    const gui::ComputerFileSelectorService service;
    const auto selector = service.createSaveFileSelector (folder.getFolder(), "backup.klb", "Heading", "Name:", "*.klb", "Backups");
    auto* computer = dynamic_cast<gui::FileSelectorForComputer*> (selector.get());
    ASSERT_NE (computer, nullptr);

    // Nothing has set a size here: 450 by 400 is what the selector gives itself. The browser has
    // to fill it, and has to follow again when the size changes below.
    EXPECT_EQ (selector->getBounds(), juce::Rectangle<int> (0, 0, 450, 400));
    EXPECT_EQ (computer->getBrowser().getBounds(), juce::Rectangle<int> (0, 0, 450, 400));
    EXPECT_TRUE (computer->getBrowser().isSaveMode());
    EXPECT_NE (dynamic_cast<juce::TreeView*> (computer->getBrowser().getDisplayComponent()), nullptr);
    // No such file exists in the folder. The result is the start folder joined with the suggested
    // name, without a selection in the tree.
    EXPECT_EQ (selector->getSelectedFileName(), folder.getChildFile ("backup.klb"));

    selector->setSize (600, 500);
    EXPECT_EQ (computer->getBrowser().getBounds(), juce::Rectangle<int> (0, 0, 600, 500));
}

TEST (FileSelector, DoubleClickingAFileLeavesNoComponentWithTheKeyboardFocus)
{
    GuiTestEnvironment env;
    testsupport::TempFolder folder;
    const auto file = folder.writeFile ("old.klb", "x");
    gui::FileSelectorForComputer selector (folder.getFolder(), "new.klb", "*.klb", "Backups");
    testsupport::InputInjector input (selector);
    auto& tree = waitForTree (selector.getBrowser(), { file });

    ASSERT_TRUE (input.focus (tree));
    // As for a user, the window has the input focus and has heard of it before the double
    // click; a focus notice handled after it would hand the focus back.
    auto* peer = selector.getPeer();
    ASSERT_NE (peer, nullptr);
    // The window system grants the focus in its own time, hence the generous limit.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([peer] { return peer->isFocused(); }, 10000));
    testsupport::drainMessageQueue();
    const auto row = rowOf (selector.getBrowser(), tree, file);
    input.doubleClick (selector.getBrowser(), row.toFloat());
    // Whatever the double click posted has to run before the focus is read, otherwise a late focus
    // change would go unnoticed.
    testsupport::drainMessageQueue();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
}

TEST (DragAndDropTargetFileBrowser, ADropNamesTheFolderUnderThePoint)
{
    GuiTestEnvironment env;
    testsupport::TempFolder folder;
    const auto file = folder.writeFile ("presets/a.kop", "x");
    const auto subFolder = folder.getChildFile ("presets/sub");
    ASSERT_TRUE (subFolder.createDirectory());
    const auto presets = folder.getChildFile ("presets");

    gui::DragAndDropTargetFileBrowser browser (treeBrowser, presets, nullptr, nullptr);
    browser.setBounds (0, 0, 400, 400);
    testsupport::InputInjector input (browser);
    std::vector<juce::File> dropped;
    browser.setDropCallback ([&] (const juce::File& target) { dropped.push_back (target); });
    auto& tree = waitForTree (browser, { file, subFolder });

    // A file stands for the folder it lies in, a folder for itself and empty space for the
    // browser's root, so the three drops name presets, presets/sub and presets.
    browser.itemDropped (rowOf (browser, tree, file));
    browser.itemDropped (rowOf (browser, tree, subFolder));
    // Two pixels above the tree's lower edge is far below its few rows, so no item lies under the
    // point.
    browser.itemDropped ({ 20, browser.getLocalPoint (&tree, juce::Point<int> (0, tree.getHeight() - 2)).y });
    EXPECT_EQ (dropped, (std::vector<juce::File> { presets, subFolder, presets }));

    // Without a callback the target is still worked out, and nothing is called.
    browser.setDropCallback ({});
    EXPECT_EQ (browser.itemDropped (rowOf (browser, tree, subFolder)), subFolder);
    EXPECT_EQ (dropped.size(), 3u);
}

TEST (DragAndDropTargetFileBrowser, TheExtraRootComesFirstAndReplacesAPlatformRootOfItsName)
{
    GuiTestEnvironment env;
    testsupport::TempFolder folder;
    RootsProbe browser (treeBrowser, folder.getFolder(), nullptr, nullptr);

    juce::StringArray platformNames, platformPaths;
    juce::FileBrowserComponent::getDefaultRoots (platformNames, platformPaths);
    // The test rests on the platform offering this name. Without it there would be nothing to
    // replace, and the counts compared below would differ by one.
    ASSERT_TRUE (platformNames.contains ("Home folder"));

    browser.setExtraRoot ("HOME FOLDER", folder.getFolder().getFullPathName());
    juce::StringArray names, paths;
    browser.getRoots (names, paths);
    EXPECT_EQ (names[0], "HOME FOLDER");
    EXPECT_EQ (paths[0], folder.getFolder().getFullPathName());
    EXPECT_FALSE (names.contains ("Home folder", false) && names.indexOf ("Home folder", false) > 0);
    // One root added in front and one of the same name taken out leave the number unchanged.
    EXPECT_EQ (names.size(), platformNames.size());
    EXPECT_EQ (paths.size(), names.size());

    // An empty name takes the extra root away and brings the platform's own entry back. The arrays
    // are emptied so that nothing from the first call can enter the comparison.
    browser.setExtraRoot ({}, {});
    names.clear();
    paths.clear();
    browser.getRoots (names, paths);
    EXPECT_EQ (names, platformNames);
}

namespace
{
/** A tree browser on the desktop over a folder with a sub-folder "sub", opened. */
struct OpenSubFolder
{
    // The members have already built the browser and waited for sub. Opening sub makes the tree
    // read that folder as well, so a second wait is needed before the openness can be compared.
    OpenSubFolder()
    {
        browser.setBounds (0, 0, 400, 400);
        findItem (browser, tree, sub)->setOpen (true);
        waitForTree (browser, { inner });
    }

    // The order of the members matters, as they are initialised from top to bottom: the file has
    // to exist before the browser reads the folder, and browser and sub before tree waits for
    // them. Destruction runs the other way, so the browser goes before the folder and the
    // environment.
    GuiTestEnvironment env;
    testsupport::TempFolder folder;
    const juce::File inner = folder.writeFile ("sub/inner.kop", "x");
    const juce::File sub = folder.getChildFile ("sub");
    juce::FileBrowserComponent browser { treeBrowser, folder.getFolder(), nullptr, nullptr };
    testsupport::InputInjector input { browser };
    juce::TreeView& tree = waitForTree (browser, { sub });
};
} // namespace

TEST (FileBrowserRefresher, PutsBackTheOpenFoldersAfterTheFolderIsReadAgain)
{
    OpenSubFolder fixture;
    auto& tree = fixture.tree;
    // Passing false leaves the scroll position out of the state, so that scrolling cannot make the
    // comparison fail.
    const auto opened = tree.getOpennessState (false);

    gui::FileBrowserRefresher refresher (&fixture.browser);
    fixture.folder.writeFile ("new.kop", "y");
    refresher.refresh();
    EXPECT_TRUE (refresher.isRefreshing());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! refresher.isRefreshing(); }));
    // The refresher also stops when it gives up, so isRefreshing turning false does not prove
    // success. A count below the limit does.
    EXPECT_LT (refresher.getTickCount(), gui::FileBrowserRefresher::maxTicks);
    const auto now = tree.getOpennessState (false);
    ASSERT_NE (now, nullptr);
    EXPECT_TRUE (now->isEquivalentTo (opened.get(), false));
}

TEST (FileBrowserRefresher, GivesUpAfterFortyTicksWhenTheTreeNeverMatches)
{
    OpenSubFolder fixture;
    // The open folder is gone when the folder is read again: its openness can never come back.
    gui::FileBrowserRefresher refresher (&fixture.browser);
    // Deleted after the refresher was made but before refresh is called, while the tree still
    // shows the folder as open.
    ASSERT_TRUE (fixture.sub.deleteRecursively());
    refresher.refresh();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! refresher.isRefreshing(); }));
    EXPECT_EQ (refresher.getTickCount(), gui::FileBrowserRefresher::maxTicks);
}

TEST (FileBrowserRefresher, LeavesAListViewAlone)
{
    GuiTestEnvironment env;
    testsupport::TempFolder folder;
    // The flags lack useTreeView, so there is no openness to put back, and refresh has to end
    // without starting a single tick.
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        folder.getFolder(), nullptr, nullptr);
    gui::FileBrowserRefresher refresher (&browser);
    refresher.refresh();
    EXPECT_FALSE (refresher.isRefreshing());
    EXPECT_EQ (refresher.getTickCount(), 0);
}
