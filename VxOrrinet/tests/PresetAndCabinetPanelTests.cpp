/*
 * Exercises a panel that shows the current cabinet with its favourite button, search bar, count
 * line, filter toggles and an embedded preset panel. The fixture opens a "tessel" session, and a
 * test builds the panel with makePanel, then acts on it by injected input or by writing
 * parameters, and reads widgets, handler and parameters back. Parameter and knob pairs are checked
 * at once, whereas filtering and unit traffic take time, so those tests pump the message loop
 * before they check. The narrow-link test opens a session of its own, because the transfer limit
 * is set before opening.
 */
#include "CabinetPanelFixtures.h"

#include <VxOrrinet/CabinetSearchBar.h>
#include <VxOrrinet/PresetAndCabinetPanel.h>
#include <VxOrrinet/PresetPanel.h>

#include <VxGUI/IntParameterControls.h>
#include <VxGUI/MultiStateKnob.h>

#include <testsupport/InputInjector.h>
#include <testsupport/ImageFixtures.h>

namespace
{
using remote::PresetAndCabinetPanel;

// The session is a base class, so it outlives the panel member, which is handed references to the
// session, its parameters and its handler.
struct PresetAndCabinetPanelTest : ::testing::Test, cabinetpanels::CabinetPanelSession
{
    // A fatal failure here makes the test framework skip the test body, so no test runs on a
    // session that did not open.
    void SetUp() override { ASSERT_TRUE (open ("tessel")); }

    void TearDown() override { panel.reset(); }

    /** The panel as the simulation view (miking switch) or the arcade view builds it. */
    PresetAndCabinetPanel& makePanel (bool simulation = true)
    {
        // On a second call the new panel is built first and the old one destroyed by the
        // assignment. References taken from an earlier makePanel are dead from then on.
        panel = std::make_unique<PresetAndCabinetPanel> (*session, *unitModel->getParameterSet(), *handler, miking (simulation), simulation,
                                                         "cab-preset-panel");
        window.addAndMakeVisible (*panel);
        return *panel;
    }

    // The two views have separate miking parameters, so the flag must match the one given to
    // makePanel. Otherwise the test would write a parameter that the panel does not watch.
    model::NumericalParameter<int>& miking (bool simulation = true)
    {
        return unitInt (simulation ? "simulation/miking/on-off" : "arcade/miking-on-off");
    }

    // Reads through panel, so makePanel must have been called.
    juce::String screenText() const { return panel->getCabinetScreen().getCaption().getText(); }

    gui::MultiStateKnob& favorite() const { return *panel->findChildByName<gui::MultiStateKnob> ("favorite"); }

    std::unique_ptr<PresetAndCabinetPanel> panel;
};

/** Records every text a label takes. */
struct TextRecorder : juce::Label::Listener
{
    // The listener is attached for the recorder's lifetime, so the label must outlive the
    // recorder. The texts keep their order of arrival, repeats included.
    explicit TextRecorder (juce::Label& label) : label_ (label) { label_.addListener (this); }
    ~TextRecorder() override { label_.removeListener (this); }
    void labelTextChanged (juce::Label* label) override { texts.add (label->getText()); }

    juce::Label& label_;
    juce::StringArray texts;
};
} // namespace

TEST_F (PresetAndCabinetPanelTest, TheCodeBuiltChildrenSitWhereTheViewsExpectThem)
{
    auto& simulation = makePanel (true);
    EXPECT_EQ (simulation.getCabinetScreen().getPosition(), juce::Point<int> (208, 181));
    EXPECT_EQ (simulation.getCabinetScreen().getBounds().getWidth(), 280) << "the screen takes its picture's size";
    ASSERT_NE (simulation.getSearchBar(), nullptr);
    EXPECT_EQ (simulation.getSearchBar()->getPosition(), juce::Point<int> (60, 105));
    EXPECT_EQ (simulation.getCountLine().getBounds(), juce::Rectangle<int> (60, 140, 200, 32));
    EXPECT_FALSE (simulation.getCountLine().isEnabled());
    EXPECT_EQ (simulation.getCountLine().getFont().getHeight(), 20.0f);
    ASSERT_NE (simulation.getMikingSwitch(), nullptr);
    EXPECT_EQ (simulation.getMikingSwitch()->getPosition(), juce::Point<int> (53, 191));
    ASSERT_NE (simulation.getPresetPanel(), nullptr);
    EXPECT_EQ (simulation.getPresetPanel()->getParentComponent(), &simulation);
    // The embedded preset panel must already show the handler's current name, without any change
    // event.
    EXPECT_EQ (simulation.getPresetPanel()->getNameScreen().getLabel().getText(), session->getPresetHandler()->getCurrentPresetName());
    // The panel is as large as its layout's background.
    EXPECT_EQ (simulation.getLocalBounds(), simulation.findChildByName ("background")->getBounds());

    // The miking switch edits the miking parameter.
    miking().setValue (1);
    // No message loop runs between the write and this check, so the knob has to follow the
    // parameter synchronously.
    EXPECT_EQ (simulation.getMikingSwitch()->getState(), 1);
    // The notification is what carries the knob's state to the parameter. Without it the parameter
    // would stay at 1.
    simulation.getMikingSwitch()->setState (0, juce::sendNotification);
    EXPECT_EQ (miking().getValue(), 0);

    // The simulation panel is gone after this call, so its reference is not used below.
    auto& arcade = makePanel (false);
    EXPECT_EQ (arcade.getMikingSwitch(), nullptr) << "the arcade view has no miking switch";
    EXPECT_EQ (arcade.getCabinetScreen().getPosition(), juce::Point<int> (208, 181));
}

TEST_F (PresetAndCabinetPanelTest, TheScreenShowsTheCurrentCabinetOrNoFileAndTheFavouriteButtonFollows)
{
    makePanel();
    EXPECT_EQ (screenText(), "A");
    EXPECT_TRUE (favorite().isEnabled());

    // The unit lists no cabinet any more: nothing is current.
    session->getDravon()->getCabinetBankManager().loadBank (dravon::protocol::CabinetBankQuery::Result {});
    ASSERT_FALSE (handler->hasCurrentCabinet());
    EXPECT_EQ (screenText(), "No file");
    EXPECT_FALSE (favorite().isEnabled());
    // Disabling is not enough: the knob must also drop to 0, so that no favourite mark remains
    // from the former cabinet.
    EXPECT_EQ (favorite().getState(), 0);

    dravon::CabinetSlot b;
    b.slot = 1;
    b.name = "B";
    // B is the bank's only entry, so the handler has to take it as current although nobody chose
    // it.
    session->getDravon()->getCabinetBankManager().loadBank (dravon::protocol::CabinetBankQuery::Result { b });
    EXPECT_EQ (screenText(), "B");
    EXPECT_TRUE (favorite().isEnabled());
    ASSERT_TRUE (settle()) << "the unit plays B";

    // Marking the cabinet a favourite goes to the search preferences.
    favorite().setState (1, juce::sendNotification);
    // Favourites are kept by cabinet name, so the mark is looked up as "B" and not by slot.
    EXPECT_EQ (preferences.favoriteCabinets_.get().count ("B"), 1u);
}

TEST_F (PresetAndCabinetPanelTest, TheCountLineTellsHowManyCabinetsPassWithAPluralAboveOne)
{
    auto& panel = makePanel();
    // The expected number is taken from the handler, so the test does not depend on the filters'
    // starting values.
    EXPECT_EQ (panel.getCountLine().getText(), juce::String (handler->getFilteredCount()) + " items available")
        << "the count is there from the start";

    // F is not on sale: the store lists E only, the computer D.
    const struct
    {
        // Each filter is 0 or 1 and adds its source to the count. The unit gives A, B and C, so {
        // 1, 1, 0 } is 3 + 1 = 4, while { 0, 1, 1 } is D and E, 2. Zero takes the singular form,
        // like one.
        int dravon, computer, store;
        const char* text;
    } cases[] = {
        { 0, 0, 0, "0 item available" },
        { 0, 1, 0, "1 item available" },
        { 0, 1, 1, "2 items available" },
        { 1, 1, 0, "4 items available" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Attached before the filters change, or the first "Searching..." would be missed. A new
        // recorder per case makes texts[0] belong to this case.
        TextRecorder recorder (panel.getCountLine());
        sessionInt ("cabinet-handler/dravon").setValue (c.dravon);
        sessionInt ("cabinet-handler/computer").setValue (c.computer);
        sessionInt ("cabinet-handler/store").setValue (c.store);
        // Up to three filters change one after the other, so the test waits until the handler is
        // idle and the final text is there.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! handler->isFiltering() && panel.getCountLine().getText() == c.text; },
                                                       5000))
            << panel.getCountLine().getText();
        ASSERT_FALSE (recorder.texts.isEmpty());
        EXPECT_EQ (recorder.texts[0], "Searching...") << "a search shows its progress first";
    }
}

TEST_F (PresetAndCabinetPanelTest, WithMikingOffNothingOpensTheMenuWhileTheWheelStillSteps)
{
    listUnitCabinetsOnly();
    auto& panel = makePanel();
    miking().setValue (0);
    guitest::ScriptedMenuPresenter presenter;
    testsupport::InputInjector input (window);
    auto& screen = panel.getCabinetScreen();

    input.click (screen);
    // Moves the injected clock on by a second, so that the next click is not taken for the second
    // half of a double click.
    testsupport::InputInjector::advanceClock (1000);
    input.click (*panel.findChildByName<gui::Button> ("select"));
    // A menu that must not come cannot be waited for, so the loop runs for a fixed 200 ms before
    // the count is read.
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (presenter.getNumShown(), 0);

    input.wheel (screen, { 100.0f, 20.0f }, 1.0f, 0.0f);
    EXPECT_TRUE (waitForCurrent ("B")) << "a purely horizontal wheel goes to the next cabinet";
    EXPECT_EQ (screenText(), "B");
    // The steps go from A to B, back to A and to B again: a positive vertical delta means the
    // previous cabinet, a negative one the next.
    input.wheel (screen, { 100.0f, 20.0f }, 0.0f, 1.0f);
    EXPECT_TRUE (waitForCurrent ("A"));
    input.wheel (screen, { 100.0f, 20.0f }, 0.0f, -1.0f);
    EXPECT_TRUE (waitForCurrent ("B"));
}

TEST_F (PresetAndCabinetPanelTest, WithMikingOnATapOrSelectOpensTheCabinetMenuAndTheChoiceIsPlayed)
{
    listUnitCabinetsOnly();
    auto& panel = makePanel();
    miking().setValue (1);
    guitest::ScriptedMenuPresenter presenter;
    testsupport::InputInjector input (window);

    // Dismissed: nothing changes.
    input.click (panel.getCabinetScreen());
    // Waits for the first menu, then runs on for 200 ms, so that the exact count below would
    // reveal a second menu opened by the same tap.
    testsupport::runMessageLoopUntil ([&] { return presenter.getNumShown() >= 1; });
    testsupport::runMessageLoopFor (200);
    ASSERT_EQ (presenter.getNumShown(), 1);
    EXPECT_TRUE (isTicked (presenter.getLastMenu(), "A")) << "the current cabinet is marked";
    // The item's id is looked up by its text, which keeps the test independent of how the menu
    // numbers its entries.
    const auto c = idOf (presenter.getLastMenu(), "C");
    ASSERT_TRUE (c.has_value());
    EXPECT_EQ (handler->currentName(), "A");

    // The answer is set before the click, so that it is ready when the menu is shown.
    presenter.answerWith (*c);
    testsupport::InputInjector::advanceClock (1000);
    input.click (*panel.findChildByName<gui::Button> ("select"));
    EXPECT_TRUE (waitForCurrent ("C"));
    EXPECT_EQ (presenter.getNumShown(), 2);
    // The speaker parameter counts from zero: A is 0, B is 1 and C is 2.
    EXPECT_EQ (unitInt ("cabinet-handler/speaker").getValue(), 2);
}

TEST_F (PresetAndCabinetPanelTest, OnTheDesktopASwipeDoesNothingOnATabletItSteps)
{
    listUnitCabinetsOnly();
    {
        // The inner scope ends the injector and the panel reference before the second makePanel
        // destroys this panel.
        auto& panel = makePanel();
        testsupport::InputInjector input (window);
        // A movement of 220 pixels to the left in 8 steps, the same gesture that steps to B on the
        // tablet below.
        input.drag (panel.getCabinetScreen(), { 250.0f, 24.0f }, { 30.0f, 24.0f }, 8);
        testsupport::runMessageLoopFor (200);
        EXPECT_EQ (handler->currentName(), "A");
        EXPECT_FALSE (panel.getSwipeRecognizer().isEnabled());
    }

    // Tablet mode is set before the panel is rebuilt, so the new panel is the one built for it.
    useTablet();
    auto& panel = makePanel();
    testsupport::InputInjector input (window);
    testsupport::InputInjector::advanceClock (1000);
    input.drag (panel.getCabinetScreen(), { 250.0f, 24.0f }, { 30.0f, 24.0f }, 8);
    EXPECT_TRUE (waitForCurrent ("B")) << "a swipe to the left goes to the next cabinet";
    testsupport::InputInjector::advanceClock (1000);
    input.drag (panel.getCabinetScreen(), { 30.0f, 24.0f }, { 250.0f, 24.0f }, 8);
    EXPECT_TRUE (waitForCurrent ("A")) << "to the right, the previous one";
}

TEST_F (PresetAndCabinetPanelTest, TheSearchBarEditsTheSearchTextOnASingleClick)
{
    auto& panel = makePanel();
    auto& bar = *panel.getSearchBar();
    auto& label = bar.getLabel();
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, bar.getWidth() - 35, 32));
    EXPECT_EQ (label.getFont().getHeight(), 28.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::black);
    EXPECT_EQ (label.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::transparentWhite);

    testsupport::InputInjector input (window);
    input.click (label);
    // The editor opens some time after the click, and typeText needs it to exist.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return label.getCurrentTextEditor() != nullptr; }, 10000))
        << "one click opens the editor";
    input.typeText (*label.getCurrentTextEditor(), "c414");
    // The cast to a reference throws if the parameter is of another type, which fails the test
    // instead of going on with a null pointer.
    auto& text = dynamic_cast<model::StringParameter&> (*session->getSessionModel()->getParameterSet()->getParameter ("cabinet-handler/search-text"));
    // The editor tells of its changes after the key events.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return text.getValue() == "c414"; }, 10000)) << text.getValue();
    EXPECT_EQ (filteredNames(), juce::StringArray ({ "C", "E" })) << "the cabinets with that microphone";

    // The text set elsewhere (another panel, the preferences) shows in the bar.
    text.setValue ("C");
    input.moveMouseAway();
    // With false, JUCE keeps what an open editor holds. An editor still showing "c414" would put
    // that text back into the label and fail the check below.
    label.hideEditor (false);
    EXPECT_EQ (label.getText(), "C");
}

TEST_F (PresetAndCabinetPanelTest, TheFilterTogglesEditTheSessionsFilters)
{
    auto& panel = makePanel();
    auto* computer = panel.findChildByName<gui::MultiStateKnob> ("Filters/Computer");
    ASSERT_NE (computer, nullptr);
    EXPECT_TRUE (computer->isVisible());
    // The toggle starts at 1, so the single click below must bring the parameter to 0.
    EXPECT_EQ (computer->getState(), 1);

    testsupport::InputInjector input (window);
    input.click (*computer);
    EXPECT_EQ (sessionInt ("cabinet-handler/computer").getValue(), 0);
    // D is the computer's cabinet, so it leaves the list with this filter.
    EXPECT_FALSE (filteredNames().contains ("D"));
}

TEST (PresetAndCabinetPanelOnANarrowLink, OnlyTheUnitsCabinetsAreListedAndTheFilterTogglesAreHidden)
{
    struct Fixture : cabinetpanels::CabinetPanelSession
    {
    } f;
    // Must come before open, which is why this test does not use the fixture: its SetUp opens the
    // session before a test body runs.
    f.environment.setLargeTransfersAllowed (false);
    ASSERT_TRUE (f.open ("tessel"));
    ASSERT_FALSE (f.session->getDravon()->getChannel()->allowLargeTransfers());

    // Declared after f, so the panel is destroyed while the session it refers to is still alive.
    PresetAndCabinetPanel panel (*f.session, *f.unitModel->getParameterSet(), *f.handler, f.unitInt ("simulation/miking/on-off"), true,
                                 "cab-preset-panel");
    EXPECT_EQ (f.sessionInt ("cabinet-handler/dravon").getValue(), 1);
    EXPECT_EQ (f.sessionInt ("cabinet-handler/computer").getValue(), 0);
    EXPECT_EQ (f.sessionInt ("cabinet-handler/store").getValue(), 0);
    for (const auto* name : { "Filters/Computer", "Filters/Online", "Filters/Hardware" })
    {
        auto* toggle = panel.findChildByName (name);
        // The toggles stay in the tree and are merely hidden, so a missing child is a failure of
        // its own and not a pass.
        ASSERT_NE (toggle, nullptr) << name;
        EXPECT_FALSE (toggle->isVisible()) << name;
    }
    EXPECT_EQ (f.filteredNames(), juce::StringArray ({ "A", "B", "C" }));
}

TEST_F (PresetAndCabinetPanelTest, TheScreenLightsItsNameOnlyWhileMikingIsOn)
{
    auto& panel = makePanel();
    testsupport::InputInjector input (window);
    miking().setValue (1);
    EXPECT_EQ (panel.getCabinetScreen().getCaption().getAlpha(), 1.0f);
    miking().setValue (0);
    EXPECT_LT (panel.getCabinetScreen().getCaption().getAlpha(), 1.0f);

    // A picture is written just when the environment variable names a folder. Miking is switched
    // on again first, so that the picture shows the lit name.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("VX_KIT_SNAPSHOT_FOLDER", {}); folder.isNotEmpty())
    {
        miking().setValue (1);
        testsupport::writePng (juce::File (folder).getChildFile ("preset_and_cabinet_panel.png"),
                               panel.createComponentSnapshot (panel.getLocalBounds()));
    }
}
