/*
 * Checks the unit setup dialog from its row contents up to its behaviour as a modal window. The
 * fixture tests build a parameter model from XML, hand it with a hardware description to
 * createContent(), and then read the rows, each a label paired with its control. The row order is
 * relied on throughout: two identity rows, then the parameters of the "dravon-setup" set in their
 * own order. Other tests open a whole session, and two of those show the dialog modally and script
 * the user's answers through a ModalDriver. Changes to a parameter reach the controls through the
 * message queue, so the queue is drained before such effects are checked.
 */
#include "DeclarativeTestSupport.h"
#include "SessionTestEnvironment.h"

#include <OrrinetShell/UnitSetupDialog.h>

#include <VxGUI/IntParameterControls.h>


#include <VxModel/ParameterEditor.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>


namespace
{
using remote::ViewportAndCloseButton;

/** Shows even values as "v<value>" and has no text for odd ones. */
struct EvenOnlyConverter : model::UIConverter<int>
{
    void initialize (const juce::String&) override {}
    // The value 4 reads "v4" and 3 reads as an empty string, so one list can show how the dialog
    // treats values with and without a text.
    juce::String convertForDisplay (int value) const override { return value % 2 == 0 ? "v" + juce::String (value) : juce::String(); }
    // Reports failure for every text, so a value cannot be read back from what is displayed;
    // choices have to be carried by item id.
    std::pair<bool, int> convertFromDisplay (const juce::String&) const override { return { false, 0 }; }
};

/** A unit model whose setup set has a 0..19 and a 0..20 setting, a "dB" level over the
    even-only converter and a 0..4 mode over the same converter. */
struct SetupDialogTest : ::testing::Test
{
    // "elsewhere" lies outside the "dravon-setup" set and must get no row. "level" and
    // "midi-channel" differ by one in their maximum, which puts them on either side of the limit
    // between list and slider.
    static constexpr const char* setXml = R"(
        <parameter-set name="unit">
          <parameter-set name="dravon-setup">
            <parameter name="midi-channel" type="int" min="0" max="19" value="3"/>
            <parameter name="level" type="int" min="0" max="20" value="5"/>
            <parameter name="aux-level" type="int" min="0" max="5" value="0" unit="dB"><converter type="even-only"/></parameter>
            <parameter name="voicing" type="int" min="0" max="4" value="2"><converter type="even-only"/></parameter>
          </parameter-set>
          <parameter name="elsewhere" type="int" min="0" max="3" value="0"/>
        </parameter-set>)";

    // The members below are built before this body runs, so the set has already been read from
    // setXml when the converter is registered. The dialogs are created later still, in the test
    // bodies. The factory is a shared instance, so the registration is not confined to one test
    // object.
    SetupDialogTest()
    {
        model::UIIntConverterFactory::instance().registerBuilderClass<EvenOnlyConverter> ("even-only");
        environment.getGui().initialiseTheme();
        unit.channelSerial = "USB0042";
        unit.serialNumber = "DRV-42";
        unit.firmwareVersion = common::VersionNumber (4, 5);
    }

    // The default area is wider and taller than the dialog needs, so tests that do not care about
    // size get the full 400 width.
    std::unique_ptr<ViewportAndCloseButton> content (juce::Rectangle<int> area = { 0, 0, 1000, 900 })
    {
        return vx::UnitSetupDialog::createContent (unit, unitModel, area);
    }

    // Writes each item as "id:text" in list order, so that one comparison covers ids, texts, order
    // and gaps. Value 4 in a "dB" list becomes "5:v4dB".
    static juce::StringArray itemsOf (const juce::ComboBox& box)
    {
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (juce::String (box.getItemId (i)) + ":" + box.getItemText (i));
        return items;
    }

    // Declaration order matters here: unitModel is built from set.getShared(), so set has to come
    // before it, and environment is created first and destroyed last.
    orrinettest::SessionTestEnvironment environment;
    guitest::ParameterSetFixture set { setXml };
    model::ParameterSetModel unitModel { set.getShared() };
    dravon::Dravon::HardwareDescription unit;
};

TEST_F (SetupDialogTest, OneRowPerSetupParameterAfterTheUnitsIdentity)
{
    auto dialog = content();
    const auto& rows = dialog->getSetup().getRows();
    // An ASSERT, because the fixed indices 0 to 5 used below would run past the end of a shorter
    // list.
    ASSERT_EQ (rows.size(), 6u) << "two identity rows and the four setup parameters, nothing else";

    juce::StringArray labels;
    for (const auto& row : rows)
        labels.add (row.first->getText());
    EXPECT_EQ (labels, juce::StringArray ({ "Serial number", "Firmware version", "MIDI channel", "Output level", "Aux level", "Voicing" }));

    // The USB serial string, not the serial number; the firmware as major.minor with two digits.
    for (const auto& [index, text] : { std::pair<size_t, const char*> { 0, "USB0042" }, { 1, "4.05" } })
    {
        auto* value = dynamic_cast<juce::Label*> (rows[index].second);
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->getText(), text);
        EXPECT_EQ (value->getName(), "");
        EXPECT_EQ (value->getJustificationType(), juce::Justification (juce::Justification::centredRight));
        EXPECT_FALSE (value->isEditableOnSingleClick() || value->isEditableOnDoubleClick());
    }

    // 0..19 is still a list: 20 items, ids value + 1, the value chosen.
    auto* narrow = dynamic_cast<gui::IntParameterComboBox*> (rows[2].second);
    // Item ids are the value plus one because a juce::ComboBox reserves id 0 for "nothing
    // selected". The starting value 3 is therefore selected as id 4.
    ASSERT_NE (narrow, nullptr);
    ASSERT_EQ (narrow->getNumItems(), 20);
    EXPECT_EQ (narrow->getItemId (0), 1);
    EXPECT_EQ (narrow->getItemId (19), 20);
    EXPECT_EQ (narrow->getItemText (19), "19");
    EXPECT_EQ (narrow->getSelectedId(), 4);

    // 0..20 is a slider that never scrolls the dialog when dragged.
    auto* wide = dynamic_cast<gui::IntParameterSlider*> (rows[3].second);
    ASSERT_NE (wide, nullptr);
    EXPECT_EQ (wide->getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (wide->getMinimum(), 0.0);
    EXPECT_EQ (wide->getMaximum(), 20.0);
    EXPECT_EQ (wide->getValue(), 5.0);
    EXPECT_TRUE (wide->getViewportIgnoreDragFlag());

    // A "dB" list runs from the loudest down, every value with "dB" appended, empty texts too.
    auto* decibels = dynamic_cast<gui::IntParameterComboBox*> (rows[4].second);
    // The range 0..5 is listed downwards, so value 5 comes first with id 6. It is odd and has no
    // text of its own, which leaves the bare "dB"; value 4 follows as "v4dB" with id 5.
    ASSERT_NE (decibels, nullptr);
    EXPECT_EQ (itemsOf (*decibels).joinIntoString (","), "6:dB,5:v4dB,4:dB,3:v2dB,2:dB,1:v0dB");

    // Elsewhere a value without a text has no item.
    auto* sparse = dynamic_cast<gui::IntParameterComboBox*> (rows[5].second);
    // Values 1 and 3 are left out, yet the others keep their ids 1, 3 and 5. Ids follow the value
    // and not the position in the list, so value 2 is still id 3 although it is the second item.
    ASSERT_NE (sparse, nullptr);
    EXPECT_EQ (itemsOf (*sparse).joinIntoString (","), "1:v0,3:v2,5:v4");
    EXPECT_EQ (sparse->getSelectedId(), 3);
}

// Covers both directions: from the parameter to the control, and from the control back to the
// parameter.
TEST_F (SetupDialogTest, TheControlsFollowAndWriteTheirParameters)
{
    auto dialog = content();
    const auto& rows = dialog->getSetup().getRows();
    auto* narrow = dynamic_cast<gui::IntParameterComboBox*> (rows[2].second);
    auto* wide = dynamic_cast<gui::IntParameterSlider*> (rows[3].second);
    ASSERT_TRUE (narrow != nullptr && wide != nullptr);

    set.intParameter ("dravon-setup/midi-channel").setValue (11);
    set.intParameter ("dravon-setup/level").setValue (17);
    // The controls may hear of a parameter change only through the message queue, so they are read
    // after it has been emptied. Value 11 then shows as id 12.
    testsupport::drainMessageQueue();
    EXPECT_EQ (narrow->getSelectedId(), 12);
    EXPECT_EQ (wide->getValue(), 17.0);

    // With synchronous notification the write has to arrive before the call returns, so no drain
    // is needed before the parameters are read. Id 8 stands for value 7.
    narrow->setSelectedId (8, juce::sendNotificationSync);
    wide->setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (set.intParameter ("dravon-setup/midi-channel").getValue(), 7);
    EXPECT_EQ (set.intParameter ("dravon-setup/level").getValue(), 2);

    // The dialog's own choices at opening wrote nothing new.
    auto fresh = content();
    testsupport::drainMessageQueue();
    EXPECT_EQ (set.intParameter ("dravon-setup/midi-channel").getValue(), 7);
}

TEST_F (SetupDialogTest, TheDialogIsAtMost400WideAndAsTallAsItsPanelAndCloseRow)
{
    const int scrollBar = juce::LookAndFeel::getDefaultLookAndFeel().getDefaultScrollbarWidth();
    // The expected width is the smaller of 400 and the area's width: 1000 gives 400, exactly 400
    // stays 400, and 330 stays 330.
    for (const auto& [area, width] : { std::pair<juce::Rectangle<int>, int> { { 0, 0, 1000, 900 }, 400 },
                                       { { 0, 0, 400, 900 }, 400 },
                                       { { 0, 0, 330, 900 }, 330 } })
    {
        SCOPED_TRACE (area.toString());
        auto dialog = content (area);
        auto& panel = dialog->getSetup();
        EXPECT_EQ (dialog->getWidth(), width);
        // The height is that of the whole panel, not of a visible part of it, plus the gap and the
        // button.
        EXPECT_EQ (dialog->getHeight(), panel.getHeight() + dialog->getCloseButton().getHeight() + ViewportAndCloseButton::buttonGap);
        EXPECT_EQ (dialog->getCloseButton().getHeight(), 31);
        EXPECT_EQ (dialog->getCloseButton().getButtonText(), "Close");
        for (const auto& row : panel.getRows())
            EXPECT_LE (row.second->getRight(), width - 20 - scrollBar) << "fitted inside the scroll bar";
    }

    // A short area: the close row takes at most the area's height, the panel stays whole.
    auto squat = content ({ 0, 0, 400, 20 });
    // With an area 20 high, the gap and button together add 20 to the panel's height, where a tall
    // area would add the gap plus 31.
    EXPECT_EQ (squat->getHeight(), squat->getSetup().getHeight() + 20);
}

TEST_F (SetupDialogTest, AModelWithoutSetupParametersShowsTheIdentityOnly)
{
    // The first model has an empty setup set, the second has none at all. The second also holds a
    // "level" parameter at the top, which must not be taken for a setup parameter.
    for (const auto* xml : { R"(<parameter-set name="unit"><parameter-set name="dravon-setup"/></parameter-set>)",
                             R"(<parameter-set name="unit"><parameter name="level" type="int" min="0" max="9" value="0"/></parameter-set>)" })
    {
        // Each pass builds its own set, model and dialog. They are destroyed in reverse order, so
        // the dialog goes before the model it was created from.
        guitest::ParameterSetFixture other { xml };
        model::ParameterSetModel otherModel { other.getShared() };
        auto dialog = vx::UnitSetupDialog::createContent (unit, otherModel, { 0, 0, 1000, 900 });
        EXPECT_EQ (dialog->getSetup().getRows().size(), 2u) << xml;
    }
}

TEST_F (SetupDialogTest, RangesAtTheEndsOfIntAreListedOnceAndEnd)
{
    // Ranges touching the smallest or largest int: the width and the list are counted without
    // overflow, the list ends, and a value whose item id (value + 1) does not fit has no item.
    struct Case
    {
        const char* range;
        const char* unit;
        // True where the range is too wide for a list; items and firstId are then not looked at.
        bool slider;
        int items;
        // Id of the item at the top of the list: the lowest value plus one, or for "dB" the
        // highest value that has an id.
        int firstId;
    };
    // The range 2147483644..2147483647 holds four values, but the last one plus one does not fit
    // an int, so three items remain. The plain list starts at id 2147483645; the "dB" list starts
    // at value 2147483646, id 2147483647. At the low end all nine values fit, with ids from
    // -2147483647 to -2147483639. In the slider cases max minus min exceeds an int; a width that
    // wrapped to a negative number would look narrow and wrongly give a list.
    const Case cases[] = {
        { R"(min="2147483644" max="2147483647" value="2147483645")", "", false, 3, 2147483645 },
        { R"(min="2147483644" max="2147483647" value="2147483645")", "dB", false, 3, 2147483647 },
        { R"(min="-2147483648" max="-2147483640" value="-2147483646")", "", false, 9, -2147483647 },
        { R"(min="-2147483648" max="-2147483640" value="-2147483646")", "dB", false, 9, -2147483639 },
        { R"(min="-1" max="2147483647" value="0")", "", true, 0, 0 },
        { R"(min="-2147483648" max="2147483647" value="0")", "dB", true, 0, 0 },
        { R"(min="-2147483648" max="0" value="0")", "", true, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.range) + " " + c.unit);
        const auto xml = juce::String (R"(<parameter-set name="unit"><parameter-set name="dravon-setup"><parameter name="level" type="int" )")
                         + c.range + " unit=\"" + c.unit + R"("/></parameter-set></parameter-set>)";
        guitest::ParameterSetFixture edge { xml };
        model::ParameterSetModel edgeModel { edge.getShared() };
        auto dialog = vx::UnitSetupDialog::createContent (unit, edgeModel, { 0, 0, 1000, 900 });
        const auto& rows = dialog->getSetup().getRows();
        ASSERT_EQ (rows.size(), 3u);
        auto* box = dynamic_cast<gui::IntParameterComboBox*> (rows[2].second);
        // One check for both outcomes: a box where a slider is due fails, and so does anything
        // else where a list is due.
        EXPECT_EQ (box == nullptr, c.slider);
        if (box == nullptr)
            continue;
        ASSERT_EQ (box->getNumItems(), c.items);
        EXPECT_EQ (box->getItemId (0), c.firstId);
        // Read before the queue is drained and compared again afterwards, so a write still waiting
        // in the queue would show. Adding one cannot overflow here, as the largest starting value
        // is 2147483645.
        const int value = edge.intParameter ("dravon-setup/level").getValue();
        EXPECT_EQ (box->getSelectedId(), value + 1) << "the unit's value is chosen";
        testsupport::drainMessageQueue();
        EXPECT_EQ (edge.intParameter ("dravon-setup/level").getValue(), value) << "opening wrote nothing";
    }
}

TEST_F (SetupDialogTest, DraggingASliderChangesItsValueAndNeverScrollsTheList)
{
    // Touch drags scroll a viewport; the dialog is cut to a short area so that its list scrolls.
    auto dialog = content();
    // Shrinking the height to 150 makes the content taller than the view; the ASSERT below
    // confirms this, since without room to scroll the test would prove nothing.
    dialog->setSize (400, 150);
    testsupport::InputInjector input (*dialog);
    auto& viewport = dialog->getViewport();
    ASSERT_GT (viewport.getViewedComponent()->getHeight(), viewport.getViewHeight());
    const auto rows = dialog->getSetup().getRows();
    auto* slider = dynamic_cast<gui::IntParameterSlider*> (rows[3].second);
    ASSERT_NE (slider, nullptr);
    // Puts the slider five pixels below the top edge of the view. It is the fourth row, so there
    // are rows above to scroll back to, which is the way a downward drag pulls the list.
    viewport.setViewPosition (0, slider->getY() - 5);
    ASSERT_TRUE (viewport.getViewArea().contains (slider->getBounds())) << "the slider row is in view";

    const auto start = viewport.getViewPosition();
    const float y = (float) slider->getHeight() / 2.0f;
    // The gesture goes 120 to the right and 48 down in eight steps. The sideways part should move
    // the slider, while the downward part is what would scroll the list if the viewport took the
    // drag.
    input.touchDown (*slider, { 10.0f, y });
    for (int step = 1; step <= 8; ++step)
        input.touchMove (*slider, { 10.0f + 15.0f * (float) step, y + 6.0f * (float) step });
    // Lifts at the point of the last move: 10 + 15 * 8 = 130 across and 6 * 8 = 48 down.
    input.touchUp (*slider, { 130.0f, y + 48.0f });
    testsupport::drainMessageQueue();
    EXPECT_GT (set.intParameter ("dravon-setup/level").getValue(), 5) << "the drag moved the value";
    EXPECT_EQ (viewport.getViewPosition(), start) << "and left the list where it was";

    // The same gesture on a row's label scrolls the list: the check above can see a scroll.
    auto* label = rows[4].first;
    // The view has not moved since the slider drag, so the next row's label has to be visible from
    // the same position for the comparison to hold.
    ASSERT_TRUE (viewport.getViewArea().contains (label->getBounds()));
    input.touchDown (*label, { 10.0f, 5.0f });
    for (int step = 1; step <= 8; ++step)
        input.touchMove (*label, { 10.0f + 15.0f * (float) step, 5.0f + 6.0f * (float) step });
    input.touchUp (*label, { 130.0f, 53.0f });
    testsupport::drainMessageQueue();
    EXPECT_NE (viewport.getViewPosition(), start);
}

// Goes through show() with a real session, where the fixture tests call createContent() directly.
// It checks that the modal window holds the session's unit and that its button closes it.
TEST (UnitSetupDialog, OpensOverTheWindowForTheSessionsUnitAndClosesWithItsButton)
{
    orrinettest::SessionTestEnvironment environment;
    environment.getGui().initialiseTheme();
    auto session = environment.openSession ("tessel");
    ASSERT_NE (session, nullptr);
    // The model has to be loaded before the dialog is shown, because its setup set supplies the
    // rows and the count expected further down.
    ASSERT_TRUE (session->initializeDravonModel ("config/parameters"));
    const auto setup = session->getDravonModel()->getParameterSet()->getParameterSetReference (juce::String ("dravon-setup"));
    ASSERT_NE (setup, nullptr);

    juce::Component window;
    window.setBounds (0, 0, 800, 600);
    testsupport::InputInjector input (window);

    // The answer is scripted before show() is called and carried out by runUntilAnswered(): first
    // the contents are inspected, then "Close" is clicked. The results go into the locals below,
    // which keep their starting values if the dialog's content is not found.
    testsupport::ModalDriver driver;
    size_t rows = 0;
    juce::String serial;
    driver.answer()
        .then ([&] (testsupport::ModalView& view)
        {
            // The content sits at some depth under the modal component, so the tree is searched. A
            // std::function held by reference lets the lambda call itself.
            std::function<void (juce::Component&)> find = [&] (juce::Component& component)
            {
                if (auto* dialog = dynamic_cast<ViewportAndCloseButton*> (&component))
                {
                    rows = dialog->getSetup().getRows().size();
                    serial = dynamic_cast<juce::Label*> (dialog->getSetup().getRows()[0].second)->getText();
                    EXPECT_EQ (dialog->getWidth(), 400);
                }
                for (auto* child : component.getChildren())
                    find (*child);
            };
            find (view.getComponent());
        })
        .click ("Close");
    vx::UnitSetupDialog::show (*session, &window);
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].title, "Unit setup");
    EXPECT_TRUE (driver.getRecords()[0].texts.contains ("Serial number"));
    EXPECT_EQ (rows, 2u + setup->getParameters().size());
    EXPECT_EQ (serial, session->getDravon()->getHardwareDescription().channelSerial);
    // Closing may need further messages, so the loop runs until no modal component is left. The
    // window and session are local and must not go away under an open dialog.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::ModalDriver::getTopModal() == nullptr; }, 5000));
}
/** A change the unit does not take, while the unit stays (here its firmware knows no such
    item): the dialog stays, a box over it names the setting and why, and the control shows the
    unit's value again; nothing is sent back. */
TEST (UnitSetupDialog, AChangeTheUnitDoesNotTakeIsToldAndItsControlShowsTheUnitsValueAgain)
{
    orrinettest::SessionTestEnvironment environment;
    environment.getGui().initialiseTheme();
    // Declared before the session and so destroyed after it. The description points here for part
    // of the test, and a failed ASSERT can return before the pointer is put back.
    dravon::SetupDictionary withoutMute;
    auto session = environment.openSession ("tessel");
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (session->initializeDravonModel ("config/parameters"));
    auto& description = session->getDravon()->getHardwareDescription();
    const auto position = description.setupDictionary->hardwareIndexOfName ("SETUP_MUTE");
    ASSERT_TRUE (position.has_value());
    // The value the unit holds before the change. It is the expected result for the control, the
    // model and the unit at the end, and 1 - muteHeld is the opposite choice picked in between.
    const int muteHeld = environment.getUnit()->getSetup (*position);
    // The unit's firmware, as it turns out, has no mute item.
    for (const auto& [name, hardware] : description.setupDictionary->getNamesWithIndices())
        if (name != "SETUP_MUTE")
            if (const auto symbolic = description.setupDictionary->symbolicOf (hardware))
                withoutMute.registerIndex (name, *symbolic, hardware);
    // Swapped only now, after the model was initialised with the full dictionary. The dialog
    // therefore still has a mute row, while looking the item up for sending fails.
    const auto* ownDictionary = description.setupDictionary;
    description.setupDictionary = &withoutMute;
    // Forgets what was written while the session opened, so that the frames counted at the end
    // come from this point on.
    environment.getUnit()->clearWrittenReports();

    juce::Component window;
    window.setBounds (0, 0, 800, 600);
    testsupport::InputInjector input (window);
    testsupport::ModalDriver driver;
    // The test looks its texts up in the dialog's own message group, so rewording a message does
    // not break the comparisons.
    const common::UserMessageAccessor texts (vx::UnitSetupDialog::messageGroup);
    gui::IntParameterComboBox* mute = nullptr;
    // The -1 is no selectable id here, so a last answer that did not run cannot pass for a
    // restored control.
    int shownAfterRefusal = -1;
    // Three answers are scripted in order. This first one clicks nothing: it changes the setting
    // and leaves the dialog open, and the refusal then brings up the box for the second answer.
    // The third finds the dialog on top again.
    driver.answer().then ([&] (testsupport::ModalView& view)
    {
        std::function<void (juce::Component&)> find = [&] (juce::Component& component)
        {
            if (auto* dialog = dynamic_cast<ViewportAndCloseButton*> (&component))
                for (const auto& row : dialog->getSetup().getRows())
                    if (row.first->getText() == texts ("mute"))
                        mute = dynamic_cast<gui::IntParameterComboBox*> (row.second);
            for (auto* child : component.getChildren())
                find (*child);
        };
        find (view.getComponent());
        // A failed ASSERT leaves only this lambda, not the test, so the later answer checks the
        // pointer again before using it.
        ASSERT_NE (mute, nullptr);
        // Off to On (or back), as the user picks it.
        mute->setSelectedId (gui::IntParameterComboBox::itemIdFor (1 - muteHeld), juce::sendNotificationSync);
    });
    driver.answer().click (common::UserMessageAccessor ("Words") ("Ok"));
    driver.answer()
        .then ([&] (testsupport::ModalView&)
        {
            // The dialog again, once the box is gone.
            shownAfterRefusal = mute != nullptr ? mute->getSelectedId() : -1;
        })
        .click ("Close");
    vx::UnitSetupDialog::show (*session, &window);
    ASSERT_TRUE (driver.runUntilAnswered (30000));
    // Put back before the remaining ASSERTs, so that from here on a failing one leaves the session
    // with its own dictionary.
    description.setupDictionary = ownDictionary;
    // One record for each modal answer: the dialog, the message box, and the dialog once more. The
    // indices below depend on this count.
    ASSERT_EQ (driver.getRecords().size(), 3u);

    EXPECT_EQ (driver.getRecords()[1].title, texts ("Title"));
    EXPECT_EQ (driver.getRecords()[1].message, texts ("NotSent", texts ("mute"), "Unknown setup item"));
    EXPECT_EQ (driver.getRecords()[2].title, texts ("Title")) << "the dialog stays over its unit";
    // The old value is checked in three places: the control shown to the user, the session's
    // model, and the unit itself.
    EXPECT_EQ (shownAfterRefusal, gui::IntParameterComboBox::itemIdFor (muteHeld));
    const auto& unitModel = *session->getDravonModel();
    EXPECT_EQ (dynamic_cast<model::NumericalParameter<int>&> (*unitModel.getParameterSet()->getParameter ("dravon-setup/mute")).getValue(), muteHeld);
    EXPECT_EQ (environment.getUnit()->getSetup (*position), muteHeld);
    const auto frames = environment.framesWritten (*environment.getUnit());
    // The first element of a frame tells its mode. Counting setup frames also catches a write of
    // the old value, which comparing values alone would not reveal.
    EXPECT_EQ (std::count_if (frames.begin(), frames.end(), [] (const auto& frame) { return frame[0] == dravon::mode::setup; }), 0)
        << "a setup frame reached the unit";
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return testsupport::ModalDriver::getTopModal() == nullptr; }, 5000));
}

TEST (UnitSetupDialog, EveryUnitsChoicesReadAsTheNamesItsModelGivesThem)
{
    // The choices of every unit model's setup, as the dialog lists them from the program's
    // own model files and texts: never a bare number where the setting is a choice.
    orrinettest::SessionTestEnvironment environment;
    environment.getGui().initialiseTheme();
    // Settings that really are plain numbers, exempt from the rule that a list must name at least
    // one of its choices.
    const juce::StringArray counts { "brightness" };
    struct Named
    {
        const char* model;
        const char* parameter;
        const char* items;
    };
    // Exact lists for selected settings, in item order and joined with "|". The remaining lists
    // are held only to the general checks in the loop.
    const Named named[] = {
        { "tessel", "spdif-frequency", "44.1 kHz|48 kHz|96 kHz" },
        { "tessel", "mute", "Off|On" },
        { "lunet", "spdif-mode", "Mono|Stereo" },
        { "tessel", "midi-channel", "Omni|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16" },
        { "orvel", "rate", "44.1 kHz|48 kHz|88.2 kHz|96 kHz" },
        { "orvel", "fan", "Off|Automatic|On" },
        { "pivar", "optimisation", "Sound quality|Balanced|Low latency" },
        { "vostrel", "space-pot", "Space|Room|Level|None" },
    };
    // Counts the lists examined, since rows with a slider are skipped and a run that skipped them
    // all would otherwise pass.
    int checkedLists = 0;
    for (const auto* model : { "lunet", "tessel", "orvel", "pivar", "lyrel", "osprinq1", "osprinq2", "vostrel", "embedded" })
    {
        SCOPED_TRACE (model);
        auto session = environment.openSession (model);
        ASSERT_NE (session, nullptr);
        ASSERT_TRUE (session->initializeDravonModel ("config/parameters"));
        auto& unitModel = *session->getDravonModel();
        const auto setup = unitModel.getParameterSet()->getParameterSetReference (juce::String ("dravon-setup"));
        ASSERT_NE (setup, nullptr);
        const auto dialog = vx::UnitSetupDialog::createContent (session->getDravon()->getHardwareDescription(), unitModel, { 0, 0, 1000, 900 });
        const auto& rows = dialog->getSetup().getRows();
        // Parameters and rows run in parallel, offset by the two identity rows: parameter i
        // belongs to row i + 2.
        ASSERT_EQ (rows.size(), 2 + setup->getParameters().size());

        for (size_t i = 0; i < setup->getParameters().size(); ++i)
        {
            const auto* parameter = dynamic_cast<model::NumericalParameter<int>*> (setup->getParameters()[i]);
            ASSERT_NE (parameter, nullptr);
            const auto name = parameter->getName();
            auto* box = dynamic_cast<juce::ComboBox*> (rows[i + 2].second);
            if (box == nullptr)
                continue;
            SCOPED_TRACE (name);
            ++checkedLists;

            juce::StringArray items;
            // Set once any item's text differs from its bare value, which is the id minus one. For
            // id 1 the text "0" does not count, but "Off" does. A single named choice is enough,
            // so a list such as Omni, 1, 2 and onwards passes.
            bool anyNamed = false;
            for (int item = 0; item < box->getNumItems(); ++item)
            {
                const auto text = box->getItemText (item);
                // The marker stands in for a text that could not be found, so it must not turn up
                // in any choice.
                EXPECT_FALSE (text.contains (common::UserMessageAccessor::missingText)) << text;
                anyNamed = anyNamed || text != juce::String (box->getItemId (item) - 1);
                items.add (text);
            }
            // An item for every value means no choice was dropped for having no text, which is
            // what happens to the odd values in the fixture's voicing list.
            EXPECT_EQ (box->getNumItems(), parameter->getMax() - parameter->getMin() + 1) << "a choice for every value";
            if (! counts.contains (name))
            {
                EXPECT_TRUE (anyNamed) << "raw numbers: " << items.joinIntoString ("|");
            }
            // The box shows the name of the unit's value.
            EXPECT_EQ (box->getText(), box->getItemText (box->indexOfItemId (parameter->getValue() + 1)));

            for (const auto& expected : named)
            {
                // Wrapping one side in a juce::String compares the characters; two const char
                // pointers would be compared by address.
                if (juce::String (expected.model) == model && name == expected.parameter)
                {
                    EXPECT_EQ (items.joinIntoString ("|"), expected.items);
                }
            }
        }
    }
    // Guards against passing with little or nothing checked, for instance if most settings turned
    // into sliders.
    EXPECT_GT (checkedLists, 30);
}
} // namespace
