/*
 * Opens DravonWindow on a session with a test unit and checks its menu entries, tabs, title and
 * bounds against that unit's play mode and description. A choice in the menu goes through a
 * question to the unit, and the play-mode view changes after the unit has switched; a change made
 * on the unit's panel travels the other way. Tests that need special state at opening call open(),
 * prepare the unit, configuration or menu value, and then construct the window themselves, because
 * it takes these up as it opens. The rest use openWindow(). Results that arrive through messages
 * are waited for with a bound, or the queue is drained, before anything is checked.
 */
#include "DravonWindowFixture.h"

#include <OrrinetShell/DefaultPlayModeViews.h>
#include <OrrinetShell/MemoryManager.h>
#include <OrrinetShell/OrvelArcadeComponent.h>
#include <OrrinetShell/OrvelSimulationComponent.h>
#include <OrrinetShell/PresetManager.h>
#include <OrrinetShell/user_ir_manager/UserIRManager.h>

#include <VxGUI/OverlayComponents.h>

#include <DialogTestSupport.h>

namespace
{
using windowtest::DravonWindowFixture;
using Menu = vx::DravonWindow::MenuId;

juce::Rectangle<int> mainUserArea() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea; }

/** The screens' work area the test gives, for as long as it lives. */
struct ScopedDesktop
{
    explicit ScopedDesktop (juce::Rectangle<int> area) : desktop (area)
    {
        // The service is registered by the address of the member, so this object must stay alive
        // and in place for as long as the service can be looked up.
        common::ServiceLocator::instance().registerServiceInstance<gui::DesktopService> (gui::DesktopService::serviceKey, &desktop, false);
    }
    // A destructor's body runs before its members go, so the service is withdrawn while the
    // desktop object still exists.
    ~ScopedDesktop() { common::ServiceLocator::instance().unregisterService (gui::DesktopService::serviceKey); }

    guitest::FixedDesktopService desktop;
};

// Tells whether the tab with this id shows a view of type T, either directly or as the content of
// a ResizableComponent. An id without a tab gives false, since dynamic_cast of a null pointer
// yields null.
template <class T>
bool tabIs (const vx::DravonWindow& window, int id)
{
    auto* tab = window.getTabbedContent().getTab (id);
    // The wrapper has to be looked for first: its own type says nothing about the view inside it.
    if (auto* wrapper = dynamic_cast<gui::ResizableComponent*> (tab))
        return dynamic_cast<T*> (wrapper->getContent()) != nullptr;
    return dynamic_cast<T*> (tab) != nullptr;
}
} // namespace

TEST (DravonWindow, ATesselShowsItsEntriesInIdOrderFromTheRoomsStartAndOpensCentredOnItsArcadeView)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.openWindow());
    auto& window = *f.window;

    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (f.labelsLeftToRight(),
               juce::StringArray (f.windowText ("Arcade/Name"), f.windowText ("Simulation/Name"), f.windowText ("User IR/Name"),
                                  f.windowText ("MemoryManager/Name"), f.windowText ("PresetManager/Name"),
                                  f.windowText ("UserIRManager/Name")));
    ASSERT_NE (f.shownBar(), nullptr);
    // The bar is a pointer and is dereferenced here, hence the ASSERT before it, which ends the
    // test when no bar is shown.
    EXPECT_EQ (f.shownBar()->getLabel (Menu::arcadeMenu)->getX(), 771);
    EXPECT_EQ (f.currentTab(), Menu::arcadeMenu);
    EXPECT_EQ (f.activeMenu().getValue(), Menu::arcadeMenu);
    EXPECT_TRUE (f.isHighlighted (Menu::arcadeMenu));
    EXPECT_EQ (window.getName(), f.title ("Arcade"));

    EXPECT_TRUE (tabIs<vx::ArcadeComponent> (window, 0));
    EXPECT_TRUE (tabIs<vx::SimulationComponent> (window, 1));
    EXPECT_TRUE (tabIs<vx::UserIRComponent> (window, 2));
    EXPECT_TRUE (tabIs<vx::MemoryManager> (window, 3));
    EXPECT_TRUE (tabIs<vx::PresetManager> (window, 4));
    EXPECT_TRUE (tabIs<vx::UserIRManager> (window, 5));

    // 1200 x 640 centred on the main display, then the arcade view's proportions give the height.
    const auto area = mainUserArea();
    EXPECT_EQ (window.getWidth(), 1200);
    // 600 is half the width of 1200 and 320 half the starting height of 640. With a work area
    // centred at (960, 540) the window would sit at (360, 220). The top edge is still reckoned
    // from 640 after the height has been fitted to the view.
    EXPECT_EQ (window.getX(), area.getCentreX() - 600);
    EXPECT_EQ (window.getY(), area.getCentreY() - 320);
    auto& content = window.getTabbedContent();
    const auto* view = content.getTab (0);
    // Widths and heights are whole pixels, so the two ratios can agree only within a small
    // tolerance.
    EXPECT_NEAR ((double) content.getWidth() / content.getHeight(), (double) view->getWidth() / view->getHeight(), 0.01);

    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (window.isOnDesktop()) << "closing only hides the window";
}

TEST (DravonWindow, AUnitWithoutTheUserIRModeOrFlagHasNeitherEntryNorView)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.open ("tessel"));
    ASSERT_TRUE (f.unitPanelSwitchesTo (dravon::Dravon::simulation));
    // A reference into the session's own description: the edits below must come before the window
    // is constructed, which builds its entries from them.
    auto& description = f.session->getDravon()->getHardwareDescription();
    // Simulation is listed first here, yet the labels are expected with Arcade first: the entries
    // follow their ids, not the order of this list.
    description.playModes = { dravon::Dravon::simulation, dravon::Dravon::arcade };
    description.hasUserIRs = false;
    f.window = std::make_unique<vx::DravonWindow> ("Tessel", *f.session);

    EXPECT_EQ (f.labelsLeftToRight(), juce::StringArray (f.windowText ("Arcade/Name"), f.windowText ("Simulation/Name"),
                                                         f.windowText ("MemoryManager/Name"), f.windowText ("PresetManager/Name")));
    auto& content = f.window->getTabbedContent();
    // Ids do not close up when a view is missing. If the four remaining tabs were renumbered 0 to
    // 3, id 2 would hold one of them instead of nothing.
    EXPECT_EQ (content.getTab (2), nullptr);
    EXPECT_EQ (content.getTab (5), nullptr);
    EXPECT_EQ (f.currentTab(), Menu::simulationMenu) << "the unit's own play mode is shown";
    EXPECT_EQ (f.window->getName(), f.title ("Simulation"));
}

TEST (DravonWindow, TheBoundsAreSavedPerSerialAndTheNextWindowOfThatUnitOpensThere)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.openWindow());
    f.window->setTopLeftPosition (40, 30);
    const auto bounds = f.window->getBounds();
    ASSERT_TRUE (f.configuration.save());

    const auto section = vx::DravonWindow::configurationSectionFor (f.session->getDravon()->getHardwareDescription().serialNumber);
    EXPECT_TRUE (section.startsWith ("dravon-window-"));
    // Something must follow the prefix, or units would share one section and overwrite each
    // other's bounds.
    EXPECT_GT (section.length(), juce::String ("dravon-window-").length());
    {
        // A second configuration object reads the file back, which shows that the bounds reached
        // the disk and not just the fixture's copy in memory.
        common::ConfigurationFile saved { "remote" };
        saved.load (DravonWindowFixture::configurationFile());
        ASSERT_TRUE (saved.hasSection (section));
        EXPECT_EQ (gui::ComponentConfiguration::parseBounds (saved.getSection (section).getValue<juce::String> ("bounds", {})), bounds);
    }

    // The old window has to go first. Assigning straight to the pointer would construct the new
    // window while the old one was still open.
    f.window.reset();
    f.window = std::make_unique<vx::DravonWindow> ("Tessel", *f.session);
    EXPECT_EQ (f.window->getBounds(), bounds);
}

TEST (DravonWindow, OnAScreenSmallerThanTheWindowItOpensInsideTheWorkAreaWithTheViewsProportions)
{
    // A 1024 x 768 screen with a 30-pixel panel along its top.
    const juce::Rectangle<int> workArea (0, 30, 1024, 738);
    struct Case
    {
        const char* what;
        const char* model;
        const char* storedBounds; // none: a unit never seen before
    };
    // The stored bounds are x, y, width and height. The third case lies wholly outside the area,
    // starting at x 1500 where the screen ends at 1024; the fourth starts at -300, -200 but at 900
    // x 520 is small enough to fit once moved.
    const Case cases[] = {
        { "a Tessel seen first", "tessel", nullptr },
        { "a Vostrel seen first", "vostrel", nullptr },
        { "a Tessel left low and right on a larger screen", "tessel", "1500 900 1200 699" },
        { "a Tessel left above and left of the screen", "tessel", "-300 -200 900 520" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DravonWindowFixture f;
        // Declared after the fixture, so it is destroyed before it. That is why the loop resets
        // the window by hand at its end.
        const ScopedDesktop desktop (workArea);

        ASSERT_TRUE (f.open (c.model));
        // Puts the unit in arcade mode so that the window opens on the arcade view, whose
        // proportions are measured below.
        ASSERT_TRUE (f.unitPanelSwitchesTo (dravon::Dravon::arcade));
        if (c.storedBounds != nullptr)
        {
            const auto section = vx::DravonWindow::configurationSectionFor (f.session->getDravon()->getHardwareDescription().serialNumber);
            // Written before the window exists, in the section it looks up for this serial number,
            // as if an earlier session had left it there.
            f.configuration.getSection (section).getElement ("bounds").addTextElement (c.storedBounds);
        }
        f.window = std::make_unique<vx::DravonWindow> ("Tessel", *f.session);
        ASSERT_TRUE (f.settle());

        // The whole window, its menu bar and title bar first, is on the area; the view keeps
        // its proportions, as large as the area lets it be.
        const auto bounds = f.window->getScreenBounds();
        EXPECT_TRUE (workArea.contains (bounds)) << bounds.toString();
        auto* menuBar = f.window->getMenuBarComponent();
        ASSERT_NE (menuBar, nullptr);
        EXPECT_TRUE (workArea.contains (menuBar->getScreenBounds())) << menuBar->getScreenBounds().toString();
        auto& content = f.window->getTabbedContent();
        const auto* view = content.getTab (Menu::arcadeMenu);
        EXPECT_NEAR ((double) content.getWidth() / content.getHeight(), (double) view->getWidth() / view->getHeight(), 0.01);
        // Full width is expected just for units without stored bounds: a stored width of 900
        // already fits into 1024 and need not grow.
        if (c.storedBounds == nullptr)
        {
            EXPECT_EQ (bounds.getWidth(), workArea.getWidth()) << "as wide as the screen";
        }
        // Closes the window while the test's desktop service is still registered; left to the
        // fixture, it would outlive that service.
        f.window.reset();
    }
}

TEST (DravonWindow, ChoosingSimulationAsksTheUnitAndShowsTheSimulationViewOnceItSwitched)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.openWindow());
    // Drops the reports written during opening, so that the play modes counted later come from the
    // choice alone.
    f.plugged.unit->clearWrittenReports();

    bool highlightedWhileAsked = false;
    // No tab has the id -1, so if the callback never ran the check on this value would fail rather
    // than pass by chance.
    int tabWhileAsked = -1;
    testsupport::ModalDriver driver;
    // The callback runs while the question is open, before Continue is clicked, and so catches the
    // state between the choice and the unit's answer. It writes to locals by reference, which must
    // outlive the driver's run.
    driver.answer().then ([&] (testsupport::ModalView&)
    {
        highlightedWhileAsked = f.isHighlighted (Menu::simulationMenu) && ! f.isHighlighted (Menu::arcadeMenu);
        tabWhileAsked = f.currentTab();
    }).click (DravonWindowFixture::word ("Continue"));

    f.choose (Menu::simulationMenu);
    ASSERT_TRUE (driver.runUntilAnswered());
    // The answer to the question is not the end of the change: the tab follows later through the
    // message loop, so it is polled for up to ten seconds.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.currentTab() == Menu::simulationMenu; }, 10000));

    EXPECT_TRUE (highlightedWhileAsked) << "the label moves at once";
    EXPECT_EQ (tabWhileAsked, Menu::arcadeMenu) << "the view waits for the unit";
    // The unit's reader notes the frame on its own thread, which a busy machine may run later.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! f.playModesSent().empty(); }, 10000));
    // Comparing the whole list also proves that the mode was sent once and not repeated.
    EXPECT_EQ (f.playModesSent(), std::vector<int> ({ 0 }));
    EXPECT_EQ (f.unitParameter ("play-mode").getValue(), (int) dravon::Dravon::simulation);
    EXPECT_EQ (f.window->getName(), f.title ("Simulation"));
    EXPECT_TRUE (f.isHighlighted (Menu::simulationMenu));
}

TEST (DravonWindow, CancellingTheQuestionPutsTheArcadeEntryBackAndKeepsItsView)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.openWindow());
    f.plugged.unit->clearWrittenReports();

    testsupport::ModalDriver driver;
    driver.answer().click (DravonWindowFixture::word ("Cancel"));
    f.choose (Menu::simulationMenu);
    ASSERT_TRUE (driver.runUntilAnswered());
    // The menu value goes back some time after the dialog closes, so it is awaited here instead of
    // being read at once.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.activeMenu().getValue() == Menu::arcadeMenu; }, 10000));
    // Putting the entry back could itself start a command. Draining the queue lets it run, so that
    // the checks for a sent mode or a second question mean something.
    testsupport::drainMessageQueue();

    EXPECT_TRUE (f.isHighlighted (Menu::arcadeMenu));
    EXPECT_FALSE (f.isHighlighted (Menu::simulationMenu));
    EXPECT_EQ (f.currentTab(), Menu::arcadeMenu);
    EXPECT_EQ (f.window->getName(), f.title ("Arcade"));
    EXPECT_TRUE (f.playModesSent().empty());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the command back to arcade asks nothing";
}

TEST (DravonWindow, ThePanelsPlayModeChangesSwitchAPlayModeViewButLeaveATab)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.openWindow());
    f.plugged.unit->clearWrittenReports();

    // In a play-mode view the window follows the unit, sending it nothing.
    ASSERT_TRUE (f.unitPanelSwitchesTo (dravon::Dravon::simulation));
    testsupport::drainMessageQueue();
    EXPECT_EQ (f.currentTab(), Menu::simulationMenu);
    EXPECT_EQ (f.activeMenu().getValue(), Menu::simulationMenu);
    EXPECT_EQ (f.window->getName(), f.title ("Simulation"));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // On a tab it does not.
    f.choose (Menu::presetsMenu);
    EXPECT_EQ (f.currentTab(), Menu::presetsMenu);
    // A tab that is no play mode has the plain name given to the window as its title, without a
    // mode.
    EXPECT_EQ (f.window->getName(), "Tessel");
    ASSERT_TRUE (f.unitPanelSwitchesTo (dravon::Dravon::userImpulseResponse));
    // Gives a wrong switch the time to happen: without it the checks below could pass merely
    // because the change had not been handled yet.
    testsupport::drainMessageQueue();
    EXPECT_EQ (f.currentTab(), Menu::presetsMenu);
    EXPECT_EQ (f.activeMenu().getValue(), Menu::presetsMenu);
    EXPECT_TRUE (f.playModesSent().empty());

    // Choosing a play mode from the tab asks the unit, then shows the mode it has.
    f.choose (Menu::userIRMenu);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.currentTab() == Menu::userIRMenu; }, 10000));
    EXPECT_EQ (f.window->getName(), f.title ("User IR"));
    EXPECT_TRUE (f.playModesSent().empty()) << "the unit is in that mode already";
}

TEST (DravonWindow, ChoosingATabEndsTheRunningPreview)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.openWindow ("tessel", dravon::Dravon::simulation));
    auto& speakerMode = f.unitParameter ("speaker_mode");

    // A value other than 0 makes a preview count as running; choosing the tab must set it back to
    // 0.
    speakerMode.setValue (2);
    f.choose (Menu::memoryMenu);
    EXPECT_EQ (f.currentTab(), Menu::memoryMenu);
    EXPECT_EQ (speakerMode.getValue(), 0);
}

TEST (DravonWindow, ResizingKeepsAPlayModeViewsProportionsAndAtLeast640ButLetsATabResizeFreely)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.openWindow());
    auto& window = *f.window;
    auto& content = window.getTabbedContent();
    const auto* view = content.getTab (Menu::arcadeMenu);
    // Taken before any resizing, as the reference for the later checks, including the one on a tab
    // that must depart from it.
    const double viewRatio = (double) view->getWidth() / view->getHeight();

    // Without a window manager the frame's resizing is what a drag on it asks for.
    const auto resizeBy = [&window] (int dw, int dh)
    { window.setBoundsConstrained (window.getBounds().withSize (window.getWidth() + dw, window.getHeight() + dh)); };

    // Narrower and lower: the proportions stay.
    resizeBy (-300, -20);
    EXPECT_LT (window.getWidth(), 1200);
    EXPECT_NEAR ((double) content.getWidth() / content.getHeight(), viewRatio, 0.01);

    // Far narrower than allowed: never below 640.
    resizeBy (-1000, 0);
    EXPECT_GE (content.getWidth(), 640);
    EXPECT_LT (content.getWidth(), 1200);
    EXPECT_NEAR ((double) content.getWidth() / content.getHeight(), viewRatio, 0.01);

    // A tab takes any shape.
    f.choose (Menu::presetsMenu);
    resizeBy (300, -150);
    EXPECT_GT (content.getWidth(), 640);
    // The margin is ten times the tolerance used for equal proportions, so rounding alone cannot
    // satisfy it.
    EXPECT_GT (std::abs ((double) content.getWidth() / content.getHeight() - viewRatio), 0.1);
    resizeBy (-1000, 0);
    EXPECT_EQ (content.getWidth(), 640);
}

TEST (DravonWindow, AWindowClosedWhileThePlayModeQuestionIsOpenIsNotTouchedWhenTheChangeEnds)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.openWindow());
    testsupport::ModalDriver driver;
    // Destroys the window from within the open question and then still confirms it, so the change
    // goes on with its window gone.
    driver.answer().then ([&] (testsupport::ModalView&) { f.window.reset(); }).click (DravonWindowFixture::word ("Continue"));
    f.choose (Menu::simulationMenu);
    ASSERT_TRUE (driver.runUntilAnswered());
    // The unit must really have switched; otherwise the test would not reach the moment at which
    // the end of the change is reported.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.unitParameter ("play-mode").getValue() == dravon::Dravon::simulation; }, 10000));
    // Runs whatever the finished change has posted, which is where a use of the destroyed window
    // would show.
    testsupport::drainMessageQueue();
    EXPECT_EQ (f.window, nullptr);
}

TEST (DravonWindow, WithoutTheFlagTheWindowHasAnOpenGLContext)
{
    DravonWindowFixture f;
    // The flag is read for a window as it opens, so it is changed before each of the two is
    // constructed.
    f.environment.getGui().getFeatureFlags().remove ("DisableOpenGL");
    ASSERT_TRUE (f.openWindow());
    EXPECT_EQ (juce::OpenGLContext::getContextAttachedTo (*f.window) != nullptr, true);
    f.window.reset();

    f.environment.getGui().getFeatureFlags().set ("DisableOpenGL");
    f.window = std::make_unique<vx::DravonWindow> ("Tessel", *f.session);
    EXPECT_EQ (juce::OpenGLContext::getContextAttachedTo (*f.window), nullptr);
}

TEST (DravonWindow, TheOrvelHasNoUserIRPlayModeAndTheOrvelAndVostrelRowsStartAtTheLeft)
{
    struct Case
    {
        const char* model;
        int playMode;
        // Whether a User IR play mode is expected, as a menu label and as a tab alike.
        bool userIREntry;
    };
    for (const Case c : { Case { "orvel", dravon::Dravon::simulation, false }, Case { "vostrel", dravon::Dravon::arcade, true } })
    {
        SCOPED_TRACE (c.model);
        DravonWindowFixture f;
        ASSERT_TRUE (f.openWindow (c.model, c.playMode));
        auto* bar = f.shownBar();
        ASSERT_NE (bar, nullptr);
        ASSERT_NE (bar->getLabel (Menu::arcadeMenu), nullptr);
        EXPECT_EQ (bar->getLabel (Menu::arcadeMenu)->getX(), 0);
        EXPECT_NE (bar->getLabel (Menu::simulationMenu), nullptr);
        // Wrapped in a juce::String to compare the text; == on two char pointers would compare
        // addresses.
        if (juce::String (c.model) == "orvel")
        {
            EXPECT_TRUE (tabIs<vx::OrvelSimulationComponent> (*f.window, Menu::simulationMenu));
            EXPECT_TRUE (tabIs<vx::OrvelArcadeComponent> (*f.window, Menu::arcadeMenu));
            EXPECT_EQ (f.currentTab(), Menu::simulationMenu);
            EXPECT_EQ (f.window->getName(), f.title ("Simulation"));
        }
        EXPECT_EQ (bar->getLabel (Menu::userIRMenu) != nullptr, c.userIREntry);
        EXPECT_EQ (f.window->getTabbedContent().getTab (Menu::userIRMenu) != nullptr, c.userIREntry);
        // The userIRsMenu tab is separate from the userIRMenu play mode: it depends on the
        // description's hasUserIRs flag and not on the list of cases.
        EXPECT_EQ (f.window->getTabbedContent().getTab (Menu::userIRsMenu) != nullptr,
                   f.session->getDravon()->getHardwareDescription().hasUserIRs);
    }
}

TEST (DravonWindow, AChoiceMadeBeforeTheOpeningsOwnChangeEndedIsNotUndoneByIt)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.open ("tessel"));
    ASSERT_TRUE (f.unitPanelSwitchesTo (dravon::Dravon::arcade));
    // Set before the window exists, so that it opens with Simulation chosen while the unit is in
    // arcade mode.
    f.activeMenu().setValue (Menu::simulationMenu);
    // The entry differs from the unit's mode: opening launches a change to the mode it has.
    f.window = std::make_unique<vx::DravonWindow> ("Tessel", *f.session);

    testsupport::ModalDriver driver;
    driver.answer().click (DravonWindowFixture::word ("Continue"));
    // Made without settling first, so the change launched by opening can still be under way and
    // may end after this choice.
    f.choose (Menu::simulationMenu);
    ASSERT_TRUE (driver.runUntilAnswered());
    // Both changes must have ended before the checks, since a late end of the first is what could
    // bring arcade back.
    ASSERT_TRUE (f.settle());
    testsupport::drainMessageQueue();

    EXPECT_EQ (f.unitParameter ("play-mode").getValue(), (int) dravon::Dravon::simulation);
    EXPECT_EQ (f.currentTab(), Menu::simulationMenu);
    EXPECT_EQ (f.activeMenu().getValue(), Menu::simulationMenu);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "no question to go back to arcade";
}

TEST (DravonWindow, TheMenuBarAboveTheContentShowsTheUnitsMenus)
{
    DravonWindowFixture f;
    ASSERT_TRUE (f.openWindow());
    auto* bar = f.window->getMenuBarComponent();
    ASSERT_NE (bar, nullptr);
    EXPECT_TRUE (bar->isVisible());
    // The bar may touch the content but not overlap it; equal coordinates pass.
    EXPECT_LE (bar->getBottom(), f.window->getTabbedContent().getY());
    // The title is looked up through the same message key rather than written out, so the check
    // holds in whatever language the messages are loaded.
    EXPECT_TRUE (f.window->getMainMenu().getMenuBarNames().contains (common::UserMessageAccessor ("Menus/DravonWindow/Edit") ("Title")));
}
