/*
 * Tests the panel that offers the length and latency choices for a user impulse response. Two
 * tests check which lengths are offered, by level and by model; the OptionsTest cases then run one
 * panel on a Tessel session. There the "definition" and "latency" parameters are the shared state:
 * a parameter change has to light the matching button, and a click has to write the matching
 * value.
 */
#include "UserIRTabFixture.h"

#include <OrrinetShell/user_ir_manager/UserIROptionComponent.h>

#include <testsupport/InputInjector.h>

#include <gtest/gtest.h>

namespace
{
using Definition = vx::UserIROptionComponent::Definition;
using D = remote::SendIROptions;

TEST (UserIROptionComponent, TheUnitsLevelChoosesTheLengthsOffered)
{
    // Levels 3 and -1 lie just outside the range 0 to 2, and both fall back to 20 ms alone.
    const struct
    {
        int level;
        std::vector<Definition> offered;
    } cases[] = {
        { 0, { D::ms20, D::ms40 } },
        { 1, { D::ms20, D::ms40, D::ms100 } },
        { 2, { D::ms40, D::ms100, D::ms200 } },
        { 3, { D::ms20 } },
        { -1, { D::ms20 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vx::UserIROptionComponent::offeredDefinitions (c.level), c.offered) << "level " << c.level;
}

TEST (UserIROptionComponent, EachModelShowsOneButtonPerLengthItAcceptsInTheDefinitionGroup)
{
    const struct
    {
        const char* model;
        std::vector<Definition> shown;
        juce::StringArray labels;
    } cases[] = {
        { "tessel", { D::ms20, D::ms40 }, { "20 ms", "40 ms" } },
        { "osprinq1", { D::ms20, D::ms40, D::ms100 }, { "20 ms", "40 ms", "100 ms" } },
        { "pivar", { D::ms40, D::ms100, D::ms200 }, { "40 ms", "100 ms", "200 ms" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        orrinettest::UserIRSession irs (c.model);
        ASSERT_TRUE (irs.isReady());
        irs.environment().getGui().initialiseTheme();
        vx::UserIROptionComponent panel (irs.session());
        EXPECT_EQ (panel.getOfferedDefinitions(), c.shown);
        juce::StringArray labels;
        // Goes through all four lengths, not just those shown, so absent buttons are checked too:
        // for "tessel", 100 and 200 ms have to give a null pointer.
        for (auto definition : { D::ms20, D::ms40, D::ms100, D::ms200 })
        {
            auto* button = panel.getDefinitionButton (definition);
            const bool offered = std::find (c.shown.begin(), c.shown.end(), definition) != c.shown.end();
            ASSERT_EQ (button != nullptr, offered) << (int) definition;
            if (button == nullptr)
                continue;
            labels.add (button->getButtonText());
            EXPECT_EQ (button->getRadioGroupId(), 4097);
            EXPECT_EQ (button->getTooltip().isNotEmpty(), true);
            // JUCE applies a radio group among buttons with the same parent, so the lengths switch
            // each other off only as siblings.
            EXPECT_EQ (button->getParentComponent(), &panel);
        }
        EXPECT_EQ (labels, c.labels);
        for (auto* latency : { panel.getMinPhaseButton(), panel.getMinLatencyButton(), panel.getOriginalButton() })
            EXPECT_EQ (latency->getRadioGroupId(), 4098);
        EXPECT_EQ (panel.getOffsetHeading()->getTooltip(), "Samples skipped at the start of the impulse response");
    }
}

struct OptionsTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (fixture.irs.isReady());
        // Set before the panel is built, because the first test expects the new panel to show
        // these values without any further change.
        fixture.option ("definition").setValue (1);
        fixture.option ("latency").setValue (0);
        panel = std::make_unique<vx::UserIROptionComponent> (fixture.irs.session());
        panel->setBounds (0, 0, 400, 100);
        window.addAndMakeVisible (*panel);
        window.setBounds (0, 0, 400, 100);
    }

    void TearDown() override { panel.reset(); }

    // Names the lit buttons in a fixed order, lengths first, so that tests can compare whole
    // lists. A length appears by its enum number, such as "definition 0" for 20 ms. Two lit
    // buttons in one group would both be listed and fail the comparison.
    juce::StringArray lit() const
    {
        juce::StringArray on;
        for (auto definition : panel->getOfferedDefinitions())
            if (panel->getDefinitionButton (definition)->getToggleState())
                on.add ("definition " + juce::String ((int) definition));
        if (panel->getMinLatencyButton()->getToggleState())
            on.add ("MinLatency");
        if (panel->getMinPhaseButton()->getToggleState())
            on.add ("MinPhase");
        if (panel->getOriginalButton()->getToggleState())
            on.add ("Original");
        return on;
    }

    irtab::TabFixture fixture; // a Tessel: 20 and 40 ms
    juce::Component window;
    std::unique_ptr<vx::UserIROptionComponent> panel;
};

TEST_F (OptionsTest, TheButtonsShowTheParametersAsTheyAreAndFollowTheirChangesWithoutWritingBack)
{
    EXPECT_EQ (lit(), juce::StringArray ("definition 1", "MinLatency"));

    int latencyChanges = 0;
    // Counts only from here on, with the panel already built, so the single change below has to
    // give one event; a second would point to the panel setting the parameter in response.
    common::ObserverFunction<model::ParameterValueChangedEvent> counter (fixture.option ("latency"), [&] (const auto&) { ++latencyChanges; });
    fixture.option ("latency").setValue (1);
    EXPECT_EQ (lit(), juce::StringArray ("definition 1", "MinPhase"));
    EXPECT_EQ (latencyChanges, 1) << "lighting the button sets nothing back";

    fixture.option ("definition").setValue (0);
    fixture.option ("latency").setValue (2);
    EXPECT_EQ (lit(), juce::StringArray ("definition 0", "Original"));

    // A value no button stands for leaves the latency buttons as they are and lights no length.
    fixture.option ("latency").setValue (7);
    fixture.option ("definition").setValue (3);
    EXPECT_EQ (lit(), juce::StringArray ("Original"));
}

TEST_F (OptionsTest, ClickingAButtonSetsItsValueAndAClickOnTheLitButtonKeepsIt)
{
    testsupport::InputInjector input (window);
    input.click (*panel->getOriginalButton());
    EXPECT_EQ (fixture.option ("latency").getValue(), 2);
    EXPECT_EQ (lit(), juce::StringArray ("definition 1", "Original"));
    // A click on a lit toggle must not switch it off, or the group would show no choice while the
    // parameter still held 2.
    input.click (*panel->getOriginalButton());
    EXPECT_EQ (fixture.option ("latency").getValue(), 2);
    EXPECT_TRUE (panel->getOriginalButton()->getToggleState());

    input.click (*panel->getMinPhaseButton());
    EXPECT_EQ (fixture.option ("latency").getValue(), 1);
    input.click (*panel->getDefinitionButton (D::ms20));
    EXPECT_EQ (fixture.option ("definition").getValue(), 0);
    EXPECT_EQ (lit(), juce::StringArray ("definition 0", "MinPhase"));
}

TEST_F (OptionsTest, TheLengthsStackUnderTheirHeadingAndTheLatencyChoicesBesideThem)
{
    using R = juce::Rectangle<int>;
    // The lengths column is 200 wide and the latency column starts where that width ends. The
    // lengths heading is indented by 20, the latency heading not at all, and buttons sit 30 to the
    // right of their heading: 20 + 30 = 50 and 200 + 30 = 230.
    EXPECT_EQ (panel->getTitleLabel()->getBounds(), R (0, 0, 120, 20));
    EXPECT_EQ (panel->getDefinitionHeading()->getBounds(), R (20, 20, 200, 20));
    EXPECT_EQ (panel->getDefinitionButton (D::ms20)->getBounds(), R (50, 40, 200, 20));
    EXPECT_EQ (panel->getDefinitionButton (D::ms40)->getBounds(), R (50, 60, 200, 20));
    EXPECT_EQ (panel->getOffsetHeading()->getBounds(), R (200, 20, 120, 20));
    EXPECT_EQ (panel->getMinPhaseButton()->getBounds(), R (230, 40, 120, 20));
    EXPECT_EQ (panel->getMinLatencyButton()->getBounds(), R (230, 60, 120, 20));
    EXPECT_EQ (panel->getOriginalButton()->getBounds(), R (230, 80, 120, 20));

    // Narrower than 200 pixels: the lengths take the whole width, the latency column none.
    panel->setSize (150, 100);
    // The lengths column shrinks from 200 to 150 and leaves no width for the latency column. The
    // indents still apply, so a latency button lands at 150 + 30 = 180 with width 0.
    EXPECT_EQ (panel->getDefinitionHeading()->getBounds(), R (20, 20, 150, 20));
    EXPECT_EQ (panel->getOffsetHeading()->getBounds(), R (150, 20, 0, 20));
    EXPECT_EQ (panel->getMinPhaseButton()->getBounds(), R (180, 40, 0, 20));

    // Short panels cut the title and the headings.
    panel->setSize (400, 30);
    EXPECT_EQ (panel->getTitleLabel()->getBounds(), R (0, 0, 120, 20));
    // The title takes 20 of the 30 pixels, which leaves 10 of the heading's usual 20.
    EXPECT_EQ (panel->getDefinitionHeading()->getBounds(), R (20, 20, 200, 10));
}
} // namespace
