/*
 * Drives the tray icon through its pending actions and checks three things: the calls it makes to
 * the process controller, the contents of its menu, and the commands that a chosen item performs.
 * In most tests the icon's own timer is replaced by explicit timerCallback() calls, so each state
 * between two steps can be examined without waiting. A command travels from the command manager to
 * the shell's commands and on to the interface object when one is connected. The icon must exist
 * before startUp() and before connect(), which hands it the product definition. The last tests
 * dock icons into real or imitated trays and follow their placement.
 */
#include "../LyrelSimFixture.h"

#include <mixer/ApplicationCommands.h>
#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenInterface.h>
#include <mixer/shell/ZoSystemTrayIcon.h>
#include <mixer/windows/GenericDialogueWindow.h>
#include <testsupport/DesktopSession.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ids = marquen::CommandIDs;
using Log = std::vector<std::string>;

namespace
{
/** Notes every request to the process and answers "active" as told. */
struct RecordingProcess : lyrel::ProcessController
{
    // Calls in the order they came. isActive() adds nothing, so an expected log lists show, hide
    // and activate but not how often the icon asked for the state.
    Log log;
    // Starts true, so a click in an ordinary test logs "show" without an "activate" and the menu
    // opens on the first step.
    bool active = true;
    // The answer of activate(), independent of whether the program became active. With false the
    // icon tries once and then opens the menu anyway; with true it keeps trying for a while.
    bool canActivate = true;
    /** Activations after which the program counts as active; 0 never. */
    int activeAfter = 0;

    void showDockIcon() override { log.push_back ("show"); }
    void hideDockIcon() override { log.push_back ("hide"); }
    bool activate() override
    {
        log.push_back ("activate");
        // The test for above 0 stops the countdown at 0, so an initial 0 leaves the state alone.
        // With 2, the first call lowers it to 1 and the second to 0, which makes the program
        // active from then on.
        if (activeAfter > 0 && --activeAfter == 0)
            active = true;
        return canActivate;
    }
    bool isActive() override { return active; }
};

/** The window manager's share of the application's commands, with their short names; the
    interface object (when connected) comes next in the chain. Notes what it performs. */
struct ShellCommands : juce::ApplicationCommandTarget
{
    // Supplies the text of the mixer item. It is not owned and stays set when the command manager
    // is replaced, so a definition has to outlive the later rounds of a loop as well.
    const ProductDefinition* product = nullptr;
    // Null ends the chain here. It points at the fixture's interface object without owning it, so
    // useFreshCommandManager() clears it together with that object.
    juce::ApplicationCommandTarget* next = nullptr;
    // Read again at each query for a command's info, so a change here shows in the next menu
    // built, with no new registration.
    std::vector<juce::CommandID> disabled;
    std::vector<juce::CommandID> performed;

    // One table serves registration, info and execution, so an id that is registered here is also
    // one that perform() accepts. The map is sorted by id, so the order of the entries says
    // nothing about the order of the menu.
    static const std::map<juce::CommandID, const char*>& names()
    {
        static const std::map<juce::CommandID, const char*> table {
            { ids::openFile, "Open" },
            { ids::saveFile, "Save" },
            { ids::closeWindow, "Close" },
            { ids::quit, "Quit" },
            { ids::checkForUpdates, "Check for Updates" },
            { ids::showMixer, "Show Mixer" },
            { ids::aboutLyrel, "About Lyrel" },
            { ids::showSystemPanel, "Show System Panel" },
            { ids::classicStyle, "Classic" },
            { ids::modernStyle, "Modern" },
            { ids::saveStateAndClose, "Save state and close" },
            { ids::restoreState, "Restore state" },
            { ids::visitKnowledgeBase, "Visit Lyrel Knowledge Base" },
        };
        return table;
    }

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return next; }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        for (auto& [id, name] : names())
            commands.add (id);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        const auto found = names().find (id);
        // An id of another target leaves the info as it came.
        if (found == names().end())
            return;
        juce::String name = found->second;
        // The name is looked up at query time: registration happens before connect(), when the
        // product may still be unknown.
        if (id == ids::showMixer && product != nullptr)
            name = product->getResource (ProductDefinition::Resource::MixerMenuText).asText();
        // setInfo() overwrites the flags with 0, and setActive() then changes the disabled bit in
        // them. In the opposite order a disabled command would come out enabled.
        info.setInfo (name, name, "General", 0);
        info.setActive (std::find (disabled.begin(), disabled.end(), id) == disabled.end());
    }

    bool perform (const InvocationInfo& info) override
    {
        // False means "not mine" and lets the chain go on to the next target. That is how a clock
        // source command, absent from the table, reaches the interface object.
        if (names().count (info.commandID) == 0)
            return false;
        performed.push_back (info.commandID);
        return true;
    }
};

// Counts the reports, so a test can tell one delivery from two when a listener was added twice.
struct DoubleClickListener : ZoSystemTrayIcon::Listener
{
    int calls = 0;
    void systemTrayIconDoubleClicked() override { ++calls; }
};

/** The Lyrel under other capabilities, for the menu's optional parts. */
struct VariantDefinition : lyrelProductDefinition
{
    // In each initialiser the outer name is the member and the inner one the parameter of the same
    // name.
    VariantDefinition (bool gui, int optical, bool overrideMode, bool loopback, int analogueOutputs)
        : gui (gui), optical (optical), overrideMode (overrideMode), loopback (loopback), analogueOutputs (analogueOutputs)
    {
    }
    bool providesGui() const override { return gui; }
    int getNumberOfOpticalInputs() const override { return optical; }
    bool mixerRequiresOverride() const override { return overrideMode; }
    bool hasHardwareLoopback() const override { return loopback; }
    int getNumberOfAnalogueOutputs() const override { return analogueOutputs; }

    bool gui;
    int optical;
    bool overrideMode;
    bool loopback;
    int analogueOutputs;
};

/** The menu's items in order: "-" for a separator, a sub-menu as "name > item; item", and
    " (off)" or " (ticked)" after an item that is disabled or ticked. */
std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    std::vector<std::string> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            // A separator has no text or state to add, so the rest of the loop is skipped for it.
            out.push_back ("-");
            continue;
        }
        auto text = item.text.toStdString();
        if (item.subMenu != nullptr)
        {
            text += " >";
            // The first inner item follows the ">" after a blank and the later ones after "; ",
            // which gives "Set Clock Source > Internal; Optical 1". An empty sub-menu ends in "
            // >".
            const char* gap = " ";
            for (auto& inner : describe (*item.subMenu))
            {
                text += gap + inner;
                gap = "; ";
            }
        }
        // The states come after the sub-menu's text, so a disabled sub-menu carries " (off)" at
        // its very end, behind its last item. An item with both states reads " (off) (ticked)".
        if (! item.isEnabled)
            text += " (off)";
        if (item.isTicked)
            text += " (ticked)";
        out.push_back (text);
    }
    return out;
}

/** The item of the open menu window with this text; null when none shows it. */
juce::Component* findMenuItem (juce::Component& root, const juce::String& text)
{
    // Searches depth first and returns the first match. The items are found by their accessibility
    // title because JUCE keeps the menu's item components private.
    for (auto* child : root.getChildren())
    {
        // A hidden child is skipped with everything below it, so the result can be clicked.
        if (! child->isShowing())
            continue;
        // A component may have no accessibility handler; the search then still goes on into its
        // children.
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return child;
        if (auto* inner = findMenuItem (*child, text))
            return inner;
    }
    return nullptr;
}

// Holds the command chain and the icon under test. A test starts with a command manager of its
// own, no interface and no icon, and adds what it needs through the helpers.
class TrayIconTest : public mixertest::LyrelSimTest
{
protected:
    void SetUp() override
    {
        LyrelSimTest::SetUp();
        useFreshCommandManager();
    }

    void TearDown() override
    {
        // Dismissal is finished by the message loop, so the loop runs until no modal window is
        // left, for at most 5 seconds. A menu still up could otherwise deliver its result during
        // the next test.
        juce::PopupMenu::dismissAllActiveMenus();
        testsupport::runMessageLoopUntil ([] { return testsupport::ModalDriver::getTopModal() == nullptr; }, 5000);
        // The users go before what they use: first the icon, then the interface, then the manager.
        icon.reset();
        interface.reset();
        // The shared pointer has to be cleared while the manager still exists; otherwise it would
        // point at a deleted object after the next line.
        marquen::setApplicationCommandManager (nullptr);
        commands.reset();
        LyrelSimTest::TearDown();
    }

    /** A command manager of its own, with the window manager's commands (and no interface). */
    void useFreshCommandManager()
    {
        // The interface registered its commands with the old manager, so it goes while that
        // manager is still alive.
        interface.reset();
        shell.next = nullptr;
        marquen::setApplicationCommandManager (nullptr);
        // This assignment deletes the previous manager, which is why the shared pointer was set to
        // null just before.
        commands = std::make_unique<juce::ApplicationCommandManager>();
        marquen::setApplicationCommandManager (commands.get());
        commands->registerAllCommandsForTarget (&shell);
        // With a first target set, JUCE starts looking for a command's target here, not at the
        // component that has the focus. The result does not depend on which window is in front.
        commands->setFirstCommandTarget (&shell);
    }

    /** The tray icon with the recording process controller, on the desktop as a status area
        would hold it; its steps wait for the test's timerCallback(). */
    ZoSystemTrayIcon& makeIcon()
    {
        // The icon takes ownership of the controller, and the raw pointer kept for reading the log
        // is good for as long as that icon lives.
        auto owned = std::make_unique<RecordingProcess>();
        process = owned.get();
        // The function given here answers whether there is a status area; true lets the icon show
        // itself. When a loop calls this again, the old icon is destroyed after the new one has
        // been built.
        icon = std::make_unique<ZoSystemTrayIcon> (std::move (owned), [] { return true; });
        icon->driveStepsByHand();
        // No tray sets a size here, so the test does. The double-click tests aim at 16, 16, the
        // middle of it.
        icon->setSize (32, 32);
        return *icon;
    }

    /** What the window manager does at start-up: the Dock icon is not wanted; then both steps. */
    void startUp()
    {
        // Leaves the Dock icon hidden and unwanted with nothing pending. The first step hides it
        // and the second ends the wait. The log is cleared afterwards, so the "hide" of the start
        // does not appear in a test's expectations.
        icon->setDockIconWanted (false);
        icon->timerCallback();
        icon->timerCallback();
        process->log.clear();
    }

    /** The interface object of `definition` on the simulated Lyrel, as the window manager
        creates it at connection (it registers its commands and follows the shell in the chain). */
    void connect (const ProductDefinition& definition)
    {
        // The definition is held by reference or pointer from here on, so it must outlive the
        // connection.
        interface = std::make_unique<MarquenInterface> (definition, *audio);
        // The model's timer is run once directly, so its first update does not wait for the
        // message loop.
        if (auto* system = interface->getSystemModel())
            system->timerCallback();
        shell.next = interface.get();
        shell.product = &definition;
        // An icon created after this call would not learn of the product. Tests therefore call
        // makeIcon() first.
        if (icon != nullptr)
            icon->setProductDefinition (&definition);
    }

    void clickIcon (juce::ModifierKeys modifiers = {})
    {
        testsupport::InputInjector input;
        input.click (*icon, modifiers);
    }

    /** A click, and the step that opens the menu. The program gets the focus first, as the
        desktop's controller gives it: JUCE closes a menu of a program without it. */
    juce::Component& openMenuByClick()
    {
        icon->toFront (true);
        testsupport::runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 5000);
        clickIcon();
        // The click only schedules the menu; the next step opens it. A single step is enough
        // because the recording process is active. These checks do not end the function, since
        // ASSERT_ macros need a void return type and this one returns a reference.
        EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::showMenu);
        icon->timerCallback();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::ModalDriver::getTopModal() != nullptr; }));
        auto* window = testsupport::ModalDriver::getTopModal();
        // There is no window to return a reference to, so the exception ends the test here; gtest
        // reports it as a failure.
        if (window == nullptr)
            throw std::runtime_error ("the tray menu did not open");
        return *window;
    }

    /** Chooses an item of the open menu with the mouse. */
    void choose (juce::Component& menuWindow, const juce::String& text)
    {
        // ASSERT_NE leaves this function but not its caller, so after a missing item the test goes
        // on with the menu still open.
        auto* item = findMenuItem (menuWindow, text);
        ASSERT_NE (item, nullptr) << text;
        // JUCE ignores a release that comes within 250 ms of the menu's opening.
        testsupport::runMessageLoopFor (300);
        testsupport::InputInjector input;
        input.click (*item);
        // The menu counts as closed before its command has necessarily been performed. Callers
        // that check shell.performed run the message loop until it holds something.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! icon->isMenuOpen(); }));
    }

    // Declared before the manager and the interface, which refer to it, so it is destroyed after
    // them.
    ShellCommands shell;
    std::unique_ptr<juce::ApplicationCommandManager> commands;
    std::unique_ptr<MarquenInterface> interface;
    std::unique_ptr<ZoSystemTrayIcon> icon;
    // Owned by the icon. It is null until makeIcon() and must not be read once that icon has been
    // destroyed.
    RecordingProcess* process = nullptr;
    // As the last member it is destroyed first, ahead of the interface and icon declared above it.
    // TearDown() resets those two explicitly, so neither outlives the definition.
    lyrelProductDefinition lyrelDefinition;
};
} // namespace

TEST_F (TrayIconTest, TheIconShowsTheEmbeddedWhitePicture)
{
    makeIcon();
    const auto& image = icon->getIconImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 32);
    EXPECT_EQ (image.getHeight(), 32);
    // Half-transparent edge pixels count for neither flag: white means fully opaque with all three
    // colours at 255, and clear means alpha 0. One pixel of each kind is enough.
    bool anyWhite = false, anyClear = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            anyClear |= pixel.getAlpha() == 0;
            anyWhite |= pixel.getAlpha() == 255 && pixel.getRed() == 255 && pixel.getGreen() == 255 && pixel.getBlue() == 255;
        }
    EXPECT_TRUE (anyWhite && anyClear) << "a white mark on a clear ground";
    EXPECT_TRUE (icon->isVisible()) << "shown where a status area can dock it";
}

TEST_F (TrayIconTest, WithoutAStatusAreaTheIconStaysOffTheDesktop)
{
    // Built directly, since makeIcon() tells the icon that there is a status area. The picture is
    // there all the same, because loading it does not depend on being shown.
    ZoSystemTrayIcon hidden (std::make_unique<RecordingProcess>(), [] { return false; });
    EXPECT_FALSE (hidden.isVisible()) << "its window is never mapped";
    EXPECT_TRUE (hidden.getIconImage().isValid());
}

TEST_F (TrayIconTest, StartUpHidesTheDockIconInOneStepThenWaits)
{
    makeIcon();
    // A new icon takes the Dock icon as shown and wanted, so the first wish to be rid of it is a
    // real change and schedules a step.
    EXPECT_TRUE (icon->isDockIconShown());
    EXPECT_TRUE (icon->isDockIconWanted());
    EXPECT_FALSE (icon->isStepScheduled());

    icon->setDockIconWanted (false);
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::removeDockIcon);
    EXPECT_EQ (icon->getStepInterval(), 50);
    EXPECT_TRUE (process->log.empty()) << "nothing happens before the step";

    icon->timerCallback();
    EXPECT_EQ (process->log, Log ({ "hide" }));
    EXPECT_FALSE (icon->isDockIconShown());
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::waitAfterRemoval);
    EXPECT_EQ (icon->getStepInterval(), 500);

    // The second step only ends the 500 ms wait; the log still holds the single "hide".
    icon->timerCallback();
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::nothingPending);
    EXPECT_FALSE (icon->isStepScheduled());
    EXPECT_EQ (process->log, Log ({ "hide" }));

    icon->setDockIconWanted (false);
    EXPECT_FALSE (icon->isStepScheduled()) << "a repeated wish does nothing";
}

TEST_F (TrayIconTest, TheIconsOwnTimerRunsTheStartUpSteps)
{
    auto owned = std::make_unique<RecordingProcess>();
    auto* recording = owned.get();
    // Left to its own timer, unlike the icon of makeIcon(). It needs no status area, because the
    // steps concern the Dock icon alone.
    ZoSystemTrayIcon timed (std::move (owned), [] { return false; });
    timed.setDockIconWanted (false);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        // Both conditions are needed. The Dock icon is already hidden during the wait after
        // removal, and the second condition holds out until that wait is over too.
        return ! timed.isDockIconShown() && timed.getPendingAction() == ZoSystemTrayIcon::nothingPending;
    }));
    EXPECT_EQ (recording->log, Log ({ "hide" }));
}

TEST_F (TrayIconTest, WantingTheDockIconShowsItAtOnceAndBringsTheProgramForwardAStepLater)
{
    makeIcon();
    startUp();

    // Showing happens within the call, while coming to the front is left to a step 50 ms later.
    // The log therefore grows in two stages.
    icon->setDockIconWanted (true);
    EXPECT_EQ (process->log, Log ({ "show" }));
    EXPECT_TRUE (icon->isDockIconShown());
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::bringToFront);
    EXPECT_EQ (icon->getStepInterval(), 50);

    icon->timerCallback();
    EXPECT_EQ (process->log, Log ({ "show", "activate" }));
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::nothingPending);

    // The wish is already fulfilled, so there is neither a second "show" nor another activation.
    icon->setDockIconWanted (true);
    EXPECT_FALSE (icon->isStepScheduled());
    EXPECT_EQ (process->log, Log ({ "show", "activate" }));

    // The mixer window closes.
    icon->setDockIconWanted (false);
    // One step is enough to see the "hide"; the wait after removal is still pending when the test
    // ends.
    icon->timerCallback();
    EXPECT_EQ (process->log, Log ({ "show", "activate", "hide" }));
}

TEST_F (TrayIconTest, HideIfUnwantedActsOnlyOnAShownUnwantedDockIcon)
{
    makeIcon();
    icon->hideDockIconIfUnwanted();
    EXPECT_FALSE (icon->isStepScheduled()) << "wanted";

    // After this the Dock icon is unwanted and already hidden, so there is nothing left to remove.
    startUp();
    icon->hideDockIconIfUnwanted();
    EXPECT_FALSE (icon->isStepScheduled()) << "already gone";

    // "About Lyrel" from the menu keeps the Dock icon; its box has closed.
    choose (openMenuByClick(), "About Lyrel");
    EXPECT_FALSE (icon->isStepScheduled());
    // The click showed the Dock icon while the wish from startUp() is still "not wanted". Shown
    // and unwanted together is the one combination in this test that schedules the removal.
    icon->hideDockIconIfUnwanted();
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::removeDockIcon);
    EXPECT_EQ (icon->getStepInterval(), 50);
    icon->timerCallback();
    EXPECT_EQ (process->log, Log ({ "show", "hide" }));
}

TEST_F (TrayIconTest, AClickShowsTheDockIconAndDismissingTheMenuHidesItAgain)
{
    makeIcon();
    startUp();

    auto& menuWindow = openMenuByClick();
    EXPECT_EQ (process->log, Log ({ "show" })) << "the Dock icon at once, the program was active";
    EXPECT_TRUE (icon->isDockIconShown());
    EXPECT_TRUE (icon->isMenuOpen());
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::nothingPending) << "while the menu is still open";
    EXPECT_NE (findMenuItem (menuWindow, "Quit"), nullptr);

    // No item is chosen, so the icon falls back on the wish. The Dock icon is not wanted, and its
    // removal is scheduled as at start-up.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! icon->isMenuOpen(); }));
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::removeDockIcon);
    EXPECT_EQ (icon->getStepInterval(), 50);
    icon->timerCallback();
    EXPECT_EQ (process->log, Log ({ "show", "hide" }));
    EXPECT_TRUE (shell.performed.empty());
}

TEST_F (TrayIconTest, ChoosingAnItemInvokesItsCommandAndTheWishDecidesAfterwards)
{
    const struct
    {
        const char* item;
        juce::CommandID command;
        // True for items after which the Dock icon remains although startUp() left it unwanted.
        // The shell merely notes the command and expresses no wish, so staying is the icon's own
        // decision for that item.
        bool dockIconStays;
    } cases[] = {
        { "Check for Updates", ids::checkForUpdates, true },
        { "About Lyrel", ids::aboutLyrel, true },
        { "Show Mixer", ids::showMixer, true },
        { "Quit", ids::quit, false },
        { "Visit Lyrel Knowledge Base", ids::visitKnowledgeBase, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        // Each round connects a new interface, which registers its commands again, so it gets a
        // new manager to do so with.
        useFreshCommandManager();
        shell.performed.clear();
        makeIcon();
        connect (lyrelDefinition);
        startUp();

        choose (openMenuByClick(), c.item);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! shell.performed.empty(); }));
        EXPECT_EQ (shell.performed, std::vector<juce::CommandID> ({ c.command }));
        // If the Dock icon stays, nothing is scheduled. Otherwise the removal is pending, and the
        // single step below turns "show" into "show", "hide".
        EXPECT_EQ (icon->isStepScheduled(), ! c.dockIconStays);
        if (! c.dockIconStays)
        {
            icon->timerCallback();
            EXPECT_EQ (process->log, Log ({ "show", "hide" }));
        }
        EXPECT_EQ (icon->isDockIconShown(), c.dockIconStays);
    }
}

TEST_F (TrayIconTest, AMenuDismissedWhileTheMixerWindowOpenedLeavesTheDockIcon)
{
    makeIcon();
    startUp();
    openMenuByClick();
    // A double click opened the mixer window while the menu was up.
    icon->setDockIconWanted (true);
    // The click had already shown the Dock icon, so the wish adds no second "show", just the
    // activation one step later.
    icon->timerCallback();
    EXPECT_EQ (process->log, Log ({ "show", "activate" }));

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! icon->isMenuOpen(); }));
    // The wish changed while the menu was open. The icon reads it when the menu closes, not when
    // it opened, and leaves the Dock icon alone.
    EXPECT_FALSE (icon->isStepScheduled());
    EXPECT_TRUE (icon->isDockIconShown());
    EXPECT_EQ (process->log, Log ({ "show", "activate" }));
}

TEST_F (TrayIconTest, ClicksDuringAPendingActionAreDropped)
{
    // Clicks apart in time: two in quick succession make a double click.
    makeIcon();
    icon->setDockIconWanted (false);
    clickIcon();
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::removeDockIcon) << "the removal stays pending";
    EXPECT_TRUE (process->log.empty());

    icon->timerCallback();
    // The injected clock moves on without real waiting, so the next press is a click of its own
    // and is dropped for the pending action alone.
    testsupport::InputInjector::advanceClock (1000);
    clickIcon();
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::waitAfterRemoval) << "nor during the wait";
    EXPECT_EQ (process->log, Log ({ "hide" }));

    // Ends the wait after removal. With nothing pending the next click is accepted, and it shows
    // the Dock icon at once although the menu is still a step away.
    icon->timerCallback();
    testsupport::InputInjector::advanceClock (1000);
    clickIcon();
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::showMenu);
    EXPECT_EQ (process->log, Log ({ "hide", "show" }));

    testsupport::InputInjector::advanceClock (1000); // no double click
    clickIcon();
    EXPECT_EQ (process->log, Log ({ "hide", "show" })) << "a second click while the menu is pending";
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::showMenu);
}

TEST_F (TrayIconTest, OnceTheMenuIsShownANewClickIsAcceptedAgain)
{
    makeIcon();
    startUp();
    openMenuByClick();
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! icon->isMenuOpen(); }));
    // The two steps are the removal of the Dock icon and the wait after it. A click before both
    // have run would be dropped.
    icon->timerCallback();
    icon->timerCallback();
    ASSERT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::nothingPending);

    testsupport::InputInjector::advanceClock (1000);
    clickIcon();
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::showMenu);
}

TEST_F (TrayIconTest, TheMenuWaitsUntilTheProgramIsInFront)
{
    const struct
    {
        const char* name;
        bool canActivate;
        int activeAfter;
        // The log up to the opening of the menu. The last case lists ten activations, which is
        // where the icon stops trying and opens the menu regardless.
        Log expected;
    } cases[] = {
        { "comes to the front on the second activation", true, 2, { "show", "activate", "activate" } },
        { "has no window that could take the focus", false, 0, { "show", "activate" } },
        { "is kept behind", true, 0,
          { "show", "activate", "activate", "activate", "activate", "activate", "activate", "activate", "activate",
            "activate", "activate" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeIcon();
        startUp();
        // Set after startUp(), so the start-up steps run with an active program and the click is
        // the first thing to meet an inactive one.
        process->active = false;
        process->canActivate = c.canActivate;
        process->activeAfter = c.activeAfter;

        clickIcon();
        int steps = 0;
        // The limit of 20 steps lies above the ten activations of the longest case, so an icon
        // that kept waiting would fail the checks below instead of hanging the test.
        while (icon->getPendingAction() == ZoSystemTrayIcon::showMenu && steps++ < 20)
        {
            EXPECT_FALSE (icon->isMenuOpen());
            EXPECT_EQ (icon->getStepInterval(), 50);
            icon->timerCallback();
        }
        EXPECT_EQ (process->log, c.expected);
        // Checked before the message loop runs again, because JUCE may close the menu of a program
        // that does not have the focus.
        EXPECT_TRUE (icon->isMenuOpen()) << "the menu opens in the end";
        juce::PopupMenu::dismissAllActiveMenus();
        testsupport::runMessageLoopUntil ([this] { return ! icon->isMenuOpen(); });
        // The next round's click would otherwise come soon enough after this one to form a double
        // click with it.
        testsupport::InputInjector::advanceClock (1000);
    }
}

TEST_F (TrayIconTest, ALeftDoubleClickAsksForTheMixerWindowARightOneDoesNothing)
{
    makeIcon();
    DoubleClickListener first, second;
    icon->addListener (&first);
    // Added twice on purpose: the count below stays at 1 if the second call is ignored and would
    // be 2 if the listener were stored again.
    icon->addListener (&first);
    icon->addListener (&second);

    testsupport::InputInjector input;
    input.doubleClick (*icon, { 16.0f, 16.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (first.calls, 0);

    testsupport::InputInjector::advanceClock (1000);
    input.doubleClick (*icon, { 16.0f, 16.0f });
    EXPECT_EQ (first.calls, 1) << "a listener is held once";
    EXPECT_EQ (second.calls, 1);
    // A single click schedules the menu, so nothing pending here shows that the double click also
    // withdrew what its first press had begun.
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::nothingPending) << "no menu follows the double click";
    EXPECT_FALSE (icon->isStepScheduled());

    icon->removeListener (&second);
    testsupport::InputInjector::advanceClock (1000);
    input.doubleClick (*icon, { 16.0f, 16.0f });
    EXPECT_EQ (second.calls, 1);
    // The listeners are locals, while the icon lives on until TearDown(), so each is removed
    // before the test's body ends.
    icon->removeListener (&first);
}

TEST_F (TrayIconTest, ADoubleClickWhoseSecondPressLandsOnTheMenuClosesItAndAsksForTheMixerWindow)
{
    makeIcon();
    connect (lyrelDefinition);
    startUp();
    DoubleClickListener listener;
    icon->addListener (&listener);

    // A busy desktop: the menu is up under the pointer before the second press comes.
    auto& menuWindow = openMenuByClick();
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    // A null source means that the point is in screen coordinates.
    auto at = menuWindow.getLocalPoint (nullptr, pointer);
    // The pointer may lie just outside the menu. The point is moved to the nearest place at least
    // one pixel inside the edge, so the press lands on the menu itself.
    at = menuWindow.getLocalBounds().toFloat().reduced (1.0f).getConstrainedPoint (at);
    // The press has to stay near the place of the first one, so the correction above may move it
    // by less than 4 pixels.
    ASSERT_LT (menuWindow.localPointToGlobal (at).getDistanceFrom (pointer), 4.0f) << "the menu opens beside the pointer";

    testsupport::InputInjector input;
    testsupport::InputInjector::followAtOnce();
    input.click (menuWindow, at);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! icon->isMenuOpen(); }));
    EXPECT_EQ (testsupport::ModalDriver::getTopModal(), nullptr);
    EXPECT_TRUE (shell.performed.empty()) << "no item is chosen";

    // Late, or away from the icon's place, a press on the menu is one of its own.
    for (const auto& [late, offset] : { std::pair { true, 0.0f }, std::pair { false, 12.0f } })
    {
        // The late press comes at the same place but after the double-click time. The other comes
        // in time but 12 pixels right and 12 down, about 17 pixels away, against the less than 4
        // accepted above.
        SCOPED_TRACE (late ? "late" : "away");
        // Closing the previous menu left the Dock icon's removal and the wait after it pending.
        // Until both are done the icon would drop the next click.
        while (icon->getPendingAction() != ZoSystemTrayIcon::nothingPending)
            icon->timerCallback();
        testsupport::InputInjector::advanceClock (1000);
        auto& again = openMenuByClick();
        const auto near = again.getLocalBounds().toFloat().reduced (1.0f).getConstrainedPoint (
            again.getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition()));
        if (late)
            testsupport::InputInjector::advanceClock (juce::MouseEvent::getDoubleClickTimeout());
        else
            testsupport::InputInjector::followAtOnce();
        input.mouseDown (again, near + juce::Point<float> (offset, offset));
        input.mouseUp (again, near + juce::Point<float> (offset, offset));
        // Still the one report from before this loop: neither press was taken as the second half
        // of a double click.
        EXPECT_EQ (listener.calls, 1);
        // The press may or may not have closed the menu by itself, so it is dismissed either way
        // before the next round.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! icon->isMenuOpen(); }));
    }
    icon->removeListener (&listener);
}

TEST_F (TrayIconTest, TheMenuListsTheRegisteredCommandsOfTheConnectedProduct)
{
    // No mixer window and no optical input leave out "Show Mixer" and the clock sources. Loopback
    // adds its sub-menu, and with two analogue outputs that lacks "DAW 3 & 4".
    const VariantDefinition noGuiLoopback (false, 0, false, true, 2);
    // Four analogue outputs add "DAW 3 & 4", and the override adds the software mixer mode. There
    // are still no clock sources, because it has no optical input.
    const VariantDefinition fullLoopback (true, 0, true, true, 4);
    const struct
    {
        const char* name;
        const ProductDefinition* product;
        std::vector<std::string> expected;
    } cases[] = {
        { "nothing connected", nullptr,
          { "Quit", "-", "About Lyrel", "Visit Lyrel Knowledge Base", "Check for Updates" } },
        { "the Lyrel, whose one optical input registers no Optical 2", &lyrelDefinition,
          { "Show Mixer", "-", "Quit", "-", "About Lyrel", "Visit Lyrel Knowledge Base", "Check for Updates", "-",
            "Set Clock Source > Internal; Optical 1", "-", "Software Controlled Mixer Mode" } },
        { "loopback with two analogue outputs, no mixer window", &noGuiLoopback,
          { "Quit", "-", "About Lyrel", "Visit Lyrel Knowledge Base", "Check for Updates", "-",
            "Set Loopback Source > Main Output 1 & 2; Loopback Send" } },
        { "loopback with four analogue outputs", &fullLoopback,
          { "Show Mixer", "-", "Quit", "-", "About Lyrel", "Visit Lyrel Knowledge Base", "Check for Updates", "-",
            "Software Controlled Mixer Mode", "Set Loopback Source > Main Output 1 & 2; DAW 3 & 4; Loopback Send" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The commands of the previous round's product would otherwise still be registered and
        // appear in this round's menu.
        useFreshCommandManager();
        makeIcon();
        // Without a product just the shell's commands are registered. "Show Mixer" is among them
        // but still missing from the expected list, so the menu leaves it out for want of a
        // product.
        if (c.product != nullptr)
            connect (*c.product);

        auto described = describe (icon->buildMenu());
        // Each state is erased wherever it occurs in the line, inside sub-menus too: "Set Clock
        // Source > Internal (ticked); Optical 1" becomes "Set Clock Source > Internal; Optical 1".
        // The search is repeated until it finds nothing.
        for (auto& line : described) // states are another test's business
            for (const char* state : { " (ticked)", " (off)" })
                for (auto at = line.find (state); at != std::string::npos; at = line.find (state))
                    line.erase (at, std::strlen (state));
        EXPECT_EQ (described, c.expected);
    }
}

TEST_F (TrayIconTest, ItemStatesComeFromTheCommandManagerWhenTheMenuIsBuilt)
{
    makeIcon();
    connect (lyrelDefinition);
    // Set after registration and still effective, because the menu asks for the command's current
    // info when it is built.
    shell.disabled = { ids::showMixer };

    auto before = describe (icon->buildMenu());
    ASSERT_FALSE (before.empty());
    EXPECT_EQ (before[0], "Show Mixer (off)") << "the mixer window is open";

    // The shell does not know this command, so it passes down the chain to the interface. False
    // asks for a direct call instead of a posted one, so the new clock source is in force before
    // the next menu is built.
    ASSERT_TRUE (commands->invokeDirectly (ids::clockSourceOptical1, false));
    shell.disabled.clear();
    auto after = describe (icon->buildMenu());
    EXPECT_EQ (after[0], "Show Mixer");
    EXPECT_NE (std::find (after.begin(), after.end(), "Set Clock Source > Internal; Optical 1 (ticked)"), after.end());

    // The interface object itself still exists here. Taking the definition away is enough to drop
    // the product's items, so "Quit" moves to the top.
    icon->setProductDefinition (nullptr);
    EXPECT_EQ (describe (icon->buildMenu()).front(), "Quit") << "the interface went away";
}

TEST_F (TrayIconTest, AMenuStillOpenWhenTheIconGoesReportsToNoIcon)
{
    makeIcon();
    connect (lyrelDefinition);
    startUp();
    auto& menuWindow = openMenuByClick();
    // Becomes null when JUCE deletes the menu window, which tells the test that the menu has
    // really ended and not just been asked to.
    juce::Component::SafePointer<juce::Component> window (&menuWindow);
    // Destroys the recording process as well, so from here on the test must not look at its log.
    icon.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return window == nullptr; }));
    EXPECT_TRUE (shell.performed.empty());
}

TEST_F (TrayIconTest, WhileABoxOfTheProgramIsUpTheIconAnswersEitherButtonAndADoubleClick)
{
    // A box of the program (a notice, a question, the firmware step) is modal: it holds back
    // input to every other window of the program, the icon's included.
    const struct
    {
        const char* name;
        juce::ModifierKeys modifiers;
    } presses[] = { { "left click", {} }, { "right click", juce::ModifierKeys::rightButtonModifier } };
    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.name);
        useFreshCommandManager();
        shell.performed.clear();
        makeIcon();
        connect (lyrelDefinition);
        startUp();
        // The classic style's box: the modern one's colours are the modern look's, which this
        // test does not install.
        GenericDialogueWindow box ("Update Firmware", "A step of the program.", ZoTypes::GUI_STYLE::Classic, 0);
        box.showDialogue();
        juce::Component::SafePointer<juce::Component> boxWindow (box.getDialogWindow());
        ASSERT_NE (boxWindow.getComponent(), nullptr);
        testsupport::runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 5000);
        // Makes sure that the box really holds back input to the icon. If it did not, the clicks
        // below would prove nothing.
        ASSERT_TRUE (icon->isCurrentlyBlockedByAnotherModalComponent());

        testsupport::InputInjector::advanceClock (1000);
        // openMenuByClick() is of no use here: it returns the first modal window it sees, and the
        // box already is one. The steps are written out, and the wait below asks for a top window
        // other than the box.
        clickIcon (press.modifiers);
        ASSERT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::showMenu) << "the click was taken";
        icon->timerCallback();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] {
            auto* top = testsupport::ModalDriver::getTopModal();
            return icon->isMenuOpen() && top != nullptr && top != boxWindow.getComponent();
        })) << "the menu opens over the box";
        choose (*testsupport::ModalDriver::getTopModal(), "Quit");
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! shell.performed.empty(); }));
        EXPECT_EQ (shell.performed, std::vector<juce::CommandID> ({ ids::quit }));
        // Choosing an item ends the menu alone, although both are modal.
        EXPECT_NE (boxWindow.getComponent(), nullptr) << "the box is the program's to end";
        box.closeDialogue();
        // The steps run out so that the icon is idle. The double click after the loop goes to the
        // last round's icon, which would drop it while an action was pending.
        while (icon->getPendingAction() != ZoSystemTrayIcon::nothingPending)
            icon->timerCallback();
    }

    // A double click is heard as without a box; what opens then is the listeners' to decide.
    DoubleClickListener listener;
    icon->addListener (&listener);
    GenericDialogueWindow box ("Warning", "A question of the program.", ZoTypes::GUI_STYLE::Classic, 0);
    box.showDialogue();
    ASSERT_TRUE (icon->isCurrentlyBlockedByAnotherModalComponent());
    testsupport::InputInjector::advanceClock (1000);
    testsupport::InputInjector input;
    input.doubleClick (*icon, { 16.0f, 16.0f });
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (icon->getPendingAction(), ZoSystemTrayIcon::nothingPending) << "no menu follows the double click";
    EXPECT_FALSE (icon->isMenuOpen());
    // Closed before it goes out of scope, like the boxes of the loop.
    box.closeDialogue();
    icon->removeListener (&listener);
}

TEST_F (TrayIconTest, TheDesktopControllerFocusesTheIconSoItsMenuStaysOpen)
{
    // The desktop's own controller: no mixer window, so the icon's window takes the focus.
    icon = std::make_unique<ZoSystemTrayIcon> (nullptr, [] { return true; });
    // makeIcon() and startUp() do not fit here, since they work with a recording process. This
    // icon gets a null controller and uses the desktop's own, and the fixture's process pointer
    // stays null.
    icon->setSize (32, 32);
    icon->driveStepsByHand();
    // The same three calls as in startUp(), without its access to the log.
    icon->setDockIconWanted (false);
    icon->timerCallback();
    icon->timerCallback();

    clickIcon();
    int steps = 0;
    // Opening may take several steps, as the icon waits for the program to come to the front. The
    // limit of 20 ends the loop if it never does.
    while (icon->getPendingAction() == ZoSystemTrayIcon::showMenu && steps++ < 20)
    {
        icon->timerCallback();
        // A busy desktop may take seconds to hand the focus over: each step waits for it.
        testsupport::runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 10000);
    }
    ASSERT_TRUE (icon->isMenuOpen());
    EXPECT_TRUE (juce::Process::isForegroundProcess());
    // JUCE checks the focus on its menu's own timer and would have closed it by now.
    testsupport::runMessageLoopFor (300);
    EXPECT_TRUE (icon->isMenuOpen());
}

//==============================================================================
// The icon in real XEmbed trays of the desktop.

namespace
{
namespace xw = testsupport::xwindows;
using Tray = testsupport::DesktopSession::Tray;
using Placement = ZoSystemTrayIcon::Placement;

// Counts how often an icon reports that it has no place in a status area; double clicks do not
// matter to these tests.
struct PlacementListener : ZoSystemTrayIcon::Listener
{
    int unavailable = 0;
    void systemTrayIconDoubleClicked() override {}
    void systemTrayIconUnavailable() override { ++unavailable; }
};

/** A tray that has just started may take many seconds, on a busy machine, to take the icon in. */
constexpr int trayWaitMs = 60000;

// On X11 the native handle is the window's number carried in a pointer. It is cast to an integer
// of pointer size first, then to the type X uses. An icon without a window gives 0.
unsigned long windowOf (const ZoSystemTrayIcon& icon)
{
    return (unsigned long) (juce::pointer_sized_int) icon.getWindowHandle();
}
} // namespace

TEST_F (TrayIconTest, TheIconGoesIntoARunningTrayWithTheSizeItGives)
{
    for (auto tray : { Tray::tint2, Tray::trayer })
    {
        SCOPED_TRACE (tray == Tray::tint2 ? "tint2" : "trayer");
        testsupport::TempFolder home;
        // The folder is declared first, so it outlives the desktop session that uses it.
        testsupport::DesktopSession desktop (home.getFolder(), tray, false);
        ASSERT_TRUE (desktop.isReady());

        // No answer about the status area is passed in, so the icon looks for a tray itself, and
        // it keeps its own timer.
        ZoSystemTrayIcon docked (std::make_unique<RecordingProcess>());
        // A quick tray may have taken the icon before the constructor returned.
        EXPECT_NE (docked.getPlacement(), Placement::unavailable);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return docked.getPlacement() == Placement::inStatusArea; }, trayWaitMs));
        // The placement is what the icon believes; this asks the window tree whether the tray
        // really holds the window. The two may become true at different moments, so each has its
        // own wait.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return desktop.trayHolds (windowOf (docked)); }, trayWaitMs))
            << "the icon's window is a child of the tray's and shows";
        EXPECT_TRUE (docked.isVisible());
        // The window's size as the tray gave it (a tray that took no minimum made it one
        // pixel wide), once the tray has settled it: a busy tray may take its time.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&]
        {
            // Asks the X server for the size, not JUCE, whose own bounds may lag behind what the
            // tray has done.
            const auto shown = xw::geometryOf (windowOf (docked));
            return shown.width >= 16 && shown.height >= 16;
        }, trayWaitMs)) << "the icon's window stays " << xw::geometryOf (windowOf (docked)).width << " x "
                        << xw::geometryOf (windowOf (docked)).height;
    }
}

TEST_F (TrayIconTest, ATrayThatStartsLaterTakesTheIconAndATrayThatEndsTakesItsPlaceAway)
{
    testsupport::TempFolder home;
    testsupport::DesktopSession desktop (home.getFolder(), Tray::none, false);
    PlacementListener listener;
    ZoSystemTrayIcon docked (std::make_unique<RecordingProcess>());
    // Needs no removal at the end: the icon is declared after the listener and so is destroyed
    // before it.
    docked.addListener (&listener);
    EXPECT_EQ (docked.getPlacement(), Placement::unavailable) << "no tray runs";
    EXPECT_TRUE (docked.isOnDesktop()) << "its window exists";
    EXPECT_FALSE (xw::isViewable (windowOf (docked))) << "and waits unmapped, so no window manager frames it";

    ASSERT_TRUE (desktop.startTray (Tray::trayer));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return docked.getPlacement() == Placement::inStatusArea; }, trayWaitMs));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return desktop.trayHolds (windowOf (docked)); }, trayWaitMs));
    // Going from unavailable to docked is no loss, so the listener has heard nothing so far.
    EXPECT_EQ (listener.unavailable, 0);

    desktop.stopTray();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return docked.getPlacement() == Placement::unavailable; }, trayWaitMs));
    EXPECT_EQ (listener.unavailable, 1) << "the listeners hear that the icon is gone";
    EXPECT_FALSE (docked.isVisible());
    // The X server takes the unmapping in its own time; a window mapped again would show later.
    testsupport::runMessageLoopUntil ([&] { return ! xw::isViewable (windowOf (docked)); }, 10000);
    testsupport::runMessageLoopFor (200);
    EXPECT_FALSE (xw::isViewable (windowOf (docked))) << "not left standing alone on the desktop";

    // The same icon object is used, which shows that losing one tray does not stop it from
    // watching for the next.
    ASSERT_TRUE (desktop.startTray (Tray::tint2));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return docked.getPlacement() == Placement::inStatusArea; }, trayWaitMs))
        << "the next tray takes it again";
}

TEST_F (TrayIconTest, AnIconATrayTakesWhileItIsStillAskingStaysInTheStatusArea)
{
    // A busy machine may deliver the tray's answer before the request has returned; several
    // icons at once make that all but certain.
    xw::QuickTray tray;
    ASSERT_TRUE (tray.owns());
    PlacementListener listener;
    std::vector<std::unique_ptr<ZoSystemTrayIcon>> icons;
    for (int i = 0; i < 8; ++i)
    {
        icons.push_back (std::make_unique<ZoSystemTrayIcon> (std::make_unique<RecordingProcess>()));
        // One listener serves all eight icons, so its count of 0 at the end speaks for each of
        // them.
        icons.back()->addListener (&listener);
    }
    // Waits for any answer, not just the good one, so an icon that was refused shows up in the
    // checks below and not as a timeout. The loop's icon hides the fixture's member of the same
    // name.
    for (auto& icon : icons)
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return icon->getPlacement() != Placement::waiting; }, trayWaitMs));

    // Past the wait for an answer, nothing has taken the place away.
    testsupport::runMessageLoopFor (ZoSystemTrayIcon::embedWaitMs + 500);
    EXPECT_EQ (listener.unavailable, 0);
    for (auto& icon : icons)
    {
        EXPECT_EQ (icon->getPlacement(), Placement::inStatusArea);
        EXPECT_TRUE (icon->isVisible());
        EXPECT_TRUE (xw::isInside (windowOf (*icon), tray.holder()));
    }
    for (auto& icon : icons)
        icon->removeListener (&listener);
}

TEST_F (TrayIconTest, ATrayThatNeverTakesTheIconLeavesItUnavailableAfterTheWait)
{
    // Owning this X selection is how a tray for screen 0 announces itself. This owner never embeds
    // anything, so the icon finds a tray and waits for it in vain.
    xw::SelectionOwner silentTray ("_NET_SYSTEM_TRAY_S0");
    ASSERT_TRUE (silentTray.owns());
    PlacementListener listener;
    ZoSystemTrayIcon docked (std::make_unique<RecordingProcess>());
    docked.addListener (&listener);
    EXPECT_EQ (docked.getPlacement(), Placement::waiting);
    // The icon gives up after embedWaitMs; the extra 10 seconds are room for a slow machine.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return docked.getPlacement() == Placement::unavailable; },
                                                   ZoSystemTrayIcon::embedWaitMs + 10000));
    EXPECT_EQ (listener.unavailable, 1);
    EXPECT_FALSE (docked.isVisible());
}


TEST_F (TrayIconTest, APressThatComesBeforeTheProgramHasReadThatTheTrayTookTheIconReachesIt)
{
    // A program still busy starting reads the display's events once it is free again: a press
    // on the icon the tray has shown meanwhile is read before the tray's notice that it took
    // the icon, which comes over a connection of its own.
    testsupport::TempFolder home;
    testsupport::DesktopSession desktop (home.getFolder(), Tray::trayer, false);
    ASSERT_TRUE (desktop.isReady());
    std::unique_ptr<ZoSystemTrayIcon> docked;
    // A tray that answered while the request was still read leaves nothing to show here.
    for (int attempt = 0; attempt < 5 && (docked == nullptr || docked->getPlacement() != Placement::waiting); ++attempt)
    {
        // The old icon goes before the next is built. A plain assignment would keep both for a
        // moment, with two windows asking the tray at once.
        docked.reset();
        docked = std::make_unique<ZoSystemTrayIcon> (std::make_unique<RecordingProcess>());
        // With its own timer running, the icon could open the menu and clear the pending action
        // before the test looks at it.
        docked->driveStepsByHand();
    }
    ASSERT_EQ (docked->getPlacement(), Placement::waiting);

    // No message loop meanwhile: the tray takes and shows the window with the size it gives
    // (first one pixel wide, then its own), and a press comes, on the column the program may
    // still hold for the whole width.
    const auto window = windowOf (*docked);
    // This wait takes its limit in seconds, unlike the message-loop waits: 60000 / 1000 = 60.
    ASSERT_TRUE (testsupport::waitUntil ([&] {
        const auto shown = xw::geometryOf (window);
        return desktop.trayHolds (window) && shown.width >= 16 && shown.height >= 16;
    }, trayWaitMs / 1000, 20));
    // The press and, on the next line, its release, both at column 0 and row 4 of the window.
    ASSERT_TRUE (xw::sendLeftButton (window, 0, 4, true));
    ASSERT_TRUE (xw::sendLeftButton (window, 0, 4, false));
    EXPECT_EQ (docked->getPlacement(), Placement::waiting) << "the program has read nothing yet";

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return docked->getPlacement() == Placement::inStatusArea; }, trayWaitMs));
    // Runs out quietly after 5 seconds; the check on the next line reports a press that did not
    // arrive.
    testsupport::runMessageLoopUntil ([&] { return docked->getPendingAction() == ZoSystemTrayIcon::showMenu; }, 5000);
    EXPECT_EQ (docked->getPendingAction(), ZoSystemTrayIcon::showMenu) << "the press opens the menu a step later";
}
