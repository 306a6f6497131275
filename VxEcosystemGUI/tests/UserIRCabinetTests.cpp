/*
 * Checks the cabinet panel against a fake handler: where its parts sit, how a change of IR reaches
 * the labels and the waveform, how wheel and arrows step, and how the frame is painted. A test
 * stores samples in the handler, builds the panel or steps to another IR, then runs the message
 * loop until the samples have come through. The name changes within the step itself, while samples
 * travel by a queued call, so checks on them need the loop.
 */
#include <VxEcosystemGUI/UserIRCabinet.h>

#include "DeclarativeTestSupport.h"
#include "FakeImpulseResponseHandlers.h"
#include "GuiTestEnvironment.h"

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/WaveFormComponent.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

using ecosystemgui::UserIRCabinet;
using ecosystemgui::UserIRHandler;
using Source = UserIRHandler::IRWaveformReceivedEvent::IRSource;
using testsupport::InputInjector;

namespace
{
/** Three IRs ("Room" current), the arrows in the shared picture folder, a slice picture for
    slice 3 and a set with "slice-number" 3. The program's own pictures of those names win
    where the build's pack is found, so the tests read sizes off the pictures. */
class UserIRPanel : public ::testing::Test
{
protected:
    UserIRPanel()
    {
        env.writeImage ("ui/default/common/images/nav_left.png", testsupport::makeImage (40, 30, juce::Colours::red));
        env.writeImage ("ui/default/common/images/nav_right.png", testsupport::makeImage (40, 30, juce::Colours::green));
        env.writeImage ("ui/default/user-ir/cabinets/ir_3.png", testsupport::makeImage (100, 80, juce::Colours::blue));
        handler.addIR ("Room", UserIRHandler::Device);
        handler.addIR ("Hall", UserIRHandler::Device);
        handler.addIR ("Plate", UserIRHandler::Computer);
    }

    /** Sets what the handler delivers, and waits for the panel to have asked for it and shown it. */
    void deliver (std::vector<int> samples, Source source)
    {
        // Only stores the values. They go out when requestIRData's queued call runs, so call this
        // before the build or the step that leads to a request.
        handler.waveform.samples = std::move (samples);
        handler.waveform.source = source;
    }

    static std::vector<int> samples (size_t count) { return std::vector<int> (count, 100); }

    juce::String current() const { return handler.getCurrentIR().name; }

    guitest::GuiTestEnvironment env;
    guitest::ParameterSetFixture set { R"(<parameter-set name="user-ir">
        <parameter name="slice-number" type="int" min="0" max="7" value="3"/>
      </parameter-set>)" };
    ecosystemguitest::FakeUserIRHandler handler;
};

// Looks at direct children only and returns the first of type T that accept lets through; without
// accept, the first of that type will do. Gives nullptr when there is none.
template <class T>
T* childOf (juce::Component& parent, const std::function<bool (T&)>& accept = {})
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && (! accept || accept (*typed)))
            return typed;
    return nullptr;
}
/** The left and the right arrow, in that order. */
std::vector<gui::Button*> arrowsOf (juce::Component& panel)
{
    // Keeps the order of the child list and does not sort by position, so left comes first just as
    // long as the panel adds it first.
    std::vector<gui::Button*> arrows;
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<gui::Button*> (child))
            arrows.push_back (button);
    return arrows;
}
} // namespace

TEST_F (UserIRPanel, LaysOutNameLengthWaveformArrowsAndTheSlicePicture)
{
    UserIRCabinet panel (set.get(), handler, true);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 650, 500));
    EXPECT_EQ (panel.getNameLabel().getBounds(), juce::Rectangle<int> (5, 5, 640, 90));
    EXPECT_EQ (panel.getLengthLabel().getBounds(), juce::Rectangle<int> (5, 405, 640, 90));
    EXPECT_EQ (panel.getWaveform().getBounds(), juce::Rectangle<int> (30, 130, 590, 240));
    EXPECT_FLOAT_EQ (panel.getNameLabel().getFont().getHeight(), 28.0f);
    EXPECT_FLOAT_EQ (panel.getLengthLabel().getFont().getHeight(), 20.0f);
    EXPECT_EQ (panel.getLengthLabel().getJustificationType(), juce::Justification (juce::Justification::right));

    auto* slice = childOf<gui::BackgroundImage> (panel);
    ASSERT_NE (slice, nullptr);
    EXPECT_FALSE (slice->getImage().isNull()) << "ir_3.png";
    EXPECT_EQ (slice->getBounds().getCentre(), juce::Point<int> (325, 300));

    const auto arrows = arrowsOf (panel);
    ASSERT_EQ (arrows.size(), 2u);
    const auto left = arrows[0]->getBounds(), right = arrows[1]->getBounds();
    EXPECT_GT (left.getWidth(), 0);
    EXPECT_EQ (left.getX(), 0);
    EXPECT_NEAR (left.getCentreY(), 50, 1) << "centred on the name";
    // Uses the left arrow's width for the right one, so both pictures must be equally wide for the
    // right arrow to end at 650.
    EXPECT_EQ (right.getX(), 650 - left.getWidth());
    EXPECT_EQ (right.getY(), left.getY());

    UserIRCabinet withoutSlice (set.get(), handler, false);
    EXPECT_EQ (childOf<gui::BackgroundImage> (withoutSlice), nullptr);
}

TEST_F (UserIRPanel, ANewIRShowsItsNameThenItsLengthOnceTheSamplesArrive)
{
    deliver (samples (960), Source::FromDevice);
    // No step is made before the first wait, so building the panel must itself ask for the samples
    // of the current IR.
    UserIRCabinet panel (set.get(), handler, false);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return panel.getLengthLabel().getText().isNotEmpty(); }));
    EXPECT_EQ (panel.getNameLabel().getText(), "Room");
    EXPECT_EQ (panel.getLengthLabel().getText(), "20ms");

    deliver (samples (5400), Source::FromComputer);
    handler.toNext();
    EXPECT_EQ (panel.getNameLabel().getText(), "Hall");
    EXPECT_TRUE (panel.getLengthLabel().getText().isEmpty()) << "emptied until the samples arrive";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return panel.getLengthLabel().getText().isNotEmpty(); }));
    EXPECT_EQ (panel.getLengthLabel().getText(), "100ms");
    EXPECT_EQ (panel.getWaveform().samples.size(), 5400u);
    EXPECT_EQ (panel.getWaveform().status, 1);
    EXPECT_FALSE (panel.getWaveform().getPath().isEmpty());

    deliver ({}, Source::NoIR);
    handler.toNext();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return panel.getWaveform().samples.empty(); }));
    // Handles what is still queued before the label is read, so an empty label means that nothing
    // was written and not that samples were still on their way.
    testsupport::drainMessageQueue();
    EXPECT_TRUE (panel.getLengthLabel().getText().isEmpty()) << "no samples, no length";
}

TEST_F (UserIRPanel, LengthsComeInStepsOf20msWith120And220ReadAsTheUnitsLengths)
{
    // The lengths fit 20 ms for each full 896 samples, with 120 read as 100 and 220 as 200. So 895
    // gives 0, 5400 / 896 gives 6 steps or 120, shown as 100, and 9856 / 896 gives 11 steps or
    // 220, shown as 200.
    const std::vector<std::pair<size_t, int>> cases {
        { 0, 0 }, { 895, 0 }, { 896, 20 }, { 960, 20 }, { 1792, 40 }, { 4480, 100 },
        { 5376, 100 }, { 5400, 100 }, { 6272, 140 }, { 9856, 200 }, { 10240, 200 }, { 10752, 240 },
    };
    for (const auto& [count, length] : cases)
    {
        SCOPED_TRACE (count);
        EXPECT_EQ (UserIRCabinet::lengthInMilliseconds (count), length);
    }
}

TEST_F (UserIRPanel, AnUnknownSourceShowsTheNoIRStatus)
{
    UserIRCabinet panel (set.get(), handler, false);
    testsupport::drainMessageQueue();
    // 7 and -1 fall back to status 0, while 2, 3 and 4 keep their own number. The subject is
    // notified directly, so the status can be read without running the loop.
    for (const auto& [source, status] : std::vector<std::pair<int, int>> { { 7, 0 }, { 3, 3 }, { 4, 4 }, { -1, 0 }, { 2, 2 } })
    {
        SCOPED_TRACE (source);
        handler.getIRWaveformReceivedSubject().notifyObservers ({ 0, {}, static_cast<Source> (source) });
        EXPECT_EQ (panel.getWaveform().status, status);
    }
}

TEST_F (UserIRPanel, TheWheelUpStepsBackAndTheArrowsStepBothWays)
{
    juce::Component window;
    window.setBounds (0, 0, 650, 500);
    UserIRCabinet panel (set.get(), handler, false);
    window.addAndMakeVisible (panel);
    InputInjector input (window);

    // Back from Room, at index 0 of three, wraps to Plate at index 2, and the wheel down from
    // there wraps forward to Room. One turn is made over the waveform and one over the panel
    // itself, so both places must step.
    input.wheel (panel.getWaveform(), { 50, 50 }, 0.0f, 1.0f);
    EXPECT_EQ (current(), "Plate") << "wheel up: the previous IR";
    input.wheel (panel, { 10, 250 }, 0.0f, -1.0f);
    EXPECT_EQ (current(), "Room");

    const auto arrows = arrowsOf (panel);
    ASSERT_EQ (arrows.size(), 2u);
    input.click (*arrows[1]);
    EXPECT_EQ (current(), "Hall");
    InputInjector::advanceClock (1000);
    input.click (*arrows[0]);
    EXPECT_EQ (current(), "Room");
}

TEST_F (UserIRPanel, PaintsAHalfTransparentRoundedPanelWithALightEdge)
{
    UserIRCabinet panel (set.get(), handler, false);
    testsupport::Snapshot snapshot (panel);
    // At x 15 the point lies left of the waveform, which begins at 30, and between the two labels,
    // so it shows the panel's fill alone. 0x7F is 127 of 255, about half.
    EXPECT_EQ (snapshot.pixelAt (15, 250).getAlpha(), 0x7F);
    EXPECT_LT (snapshot.pixelAt (15, 250).getBrightness(), 0.05f);
    EXPECT_GT (snapshot.pixelAt (0, 250).getBrightness(), 0.5f) << "the edge";
    EXPECT_EQ (snapshot.pixelAt (0, 0).getAlpha(), 0) << "outside the rounded corner";
}
