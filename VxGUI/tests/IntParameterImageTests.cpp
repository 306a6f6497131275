#include "KnobFixtures.h"

#include <VxGUI/GenericKnob.h>
#include <VxGUI/IntParameterImages.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

#include <limits>

using guitest::GuiTestEnvironment;
using guitest::KnobEnvironment;
using guitest::TestInt;
using testsupport::makeImage;
using testsupport::runMessageLoopUntil;
using testsupport::Snapshot;

TEST (IntParameterImage, ShowsThePictureOfTheValue)
{
    GuiTestEnvironment env;
    env.writeImage ("ui/default/lamps/a.png", makeImage (10, 10, juce::Colours::red));
    env.writeImage ("ui/default/lamps/b.png", makeImage (20, 30, juce::Colours::blue));
    TestInt colour (0, 2, 0);

    gui::IntParameterImage image (colour, "lamps", { "a.png", "b.png", "a.png" });
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_EQ (image.getShownIndex(), 0);

    // a.png again for 2: nothing is loaded (the marker picture stays).
    const auto marker = makeImage (4, 4, juce::Colours::green);
    image.setImage (marker, false);
    colour.setValue (2);
    EXPECT_EQ (image.getImage(), marker);

    colour.setValue (1); // b.png, without resizing
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_EQ (image.getImage().getWidth(), 20);
    EXPECT_EQ (Snapshot (image).pixelAt (5, 5), juce::Colours::blue);

    // Values the list has no picture for show none, and come back.
    for (const auto outside : { 3, -1, std::numeric_limits<int>::max() })
    {
        colour.setValue (outside);
        EXPECT_FALSE (image.getImage().isValid()) << outside;
        EXPECT_EQ (image.getShownIndex(), -1);
    }
    colour.setValue (0);
    EXPECT_EQ (Snapshot (image).pixelAt (5, 5), juce::Colours::red);

    // Without a folder the names are resource paths of their own.
    env.writeImage ("ui/default/c.png", makeImage (6, 6, juce::Colours::yellow));
    TestInt outsideAtFirst (0, 1, 5);
    gui::IntParameterImage bare (outsideAtFirst, "", { "c.png" });
    EXPECT_EQ (bare.getWidth(), 0);
    outsideAtFirst.setValue (0);
    EXPECT_EQ (bare.getImage().getWidth(), 6);
}

TEST (IntParameterThresholdedImage, IsShownOnlyWhileItsConditionHolds)
{
    GuiTestEnvironment env;
    env.writeImage ("ui/default/tube.png", makeImage (8, 8, juce::Colours::orange));

    struct Case { int threshold; gui::ThresholdedImage::Comparison comparison; std::vector<std::pair<int, bool>> shown; };
    const Case cases[] = {
        { 1, std::greater_equal<int>(), { { 0, false }, { 1, true }, { 5, true }, { -3, false } } },
        { 0, std::less_equal<int>(), { { 0, true }, { -3, true }, { 1, false } } },
    };
    for (const auto& c : cases)
    {
        TestInt level (-10, 10, 7);
        gui::IntParameterThresholdedImage image (level, c.threshold, "tube.png", c.comparison);
        EXPECT_EQ (image.getWidth(), 8);
        for (const auto& [value, shown] : c.shown)
        {
            level.setValue (value);
            EXPECT_EQ (image.isVisible(), shown) << "threshold " << c.threshold << " value " << value;
            image.setVisible (true); // whoever asks
            EXPECT_EQ (image.isVisible(), shown) << "threshold " << c.threshold << " value " << value;
        }
        image.setVisible (false);
        EXPECT_FALSE (image.isVisible());
    }

    // A container that shows every new child leaves it hidden while the condition is false.
    TestInt off (0, 1, 0);
    gui::CompositeComponent panel;
    auto& lamp = panel.addChild<gui::IntParameterThresholdedImage> (off, 1, juce::StringRef ("tube.png"));
    EXPECT_FALSE (lamp.isVisible());
    off.setValue (1);
    EXPECT_TRUE (lamp.isVisible());

    // The smallest value at construction is the stored one: the first visibility stays.
    TestInt lowest (std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::min());
    gui::IntParameterThresholdedImage unchanged (lowest, std::numeric_limits<int>::min(), "tube.png");
    EXPECT_TRUE (unchanged.isVisible());
}

namespace
{
struct Gauge
{
    explicit Gauge (KnobEnvironment& knobs, int minimum = 0, int value = 0)
        : source (minimum, 200, value)
    {
        knobs.env.writeImage ("ui/default/meter_20x10.png", guitest::makeFilmStrip (20, 10, 51));
        gauge = std::make_unique<gui::SoftenedIntParameterGauge> (source, "meter_20x10.png", [this] { return now; });
    }

    int shown() { return gauge->getSoftenedParameter().getValue(); }

    double now = 1000.0;
    TestInt source;
    std::unique_ptr<gui::SoftenedIntParameterGauge> gauge;
};
} // namespace

TEST (SoftenedIntParameterGauge, JumpsUpAndFallsBackAtTwoHundredPerSecond)
{
    KnobEnvironment knobs;
    Gauge g (knobs, 0, 80);
    auto& gauge = *g.gauge;
    EXPECT_EQ (gauge.getBounds(), juce::Rectangle<int> (0, 0, 20, 10));
    EXPECT_EQ (g.shown(), 80); // a copy of the source at first...
    gauge.tick();
    EXPECT_EQ (g.shown(), 0); // ...but the softened value starts at the minimum

    g.source.setValue (100);
    gauge.tick();
    EXPECT_EQ (g.shown(), 100);
    g.now += 250.0;
    gauge.tick();
    EXPECT_EQ (g.shown(), 50);

    g.source.setValue (30); // lower than shown: nothing
    g.now += 125.0;
    gauge.tick();
    EXPECT_EQ (g.shown(), 25);
    g.now += 125.0;
    gauge.tick();
    EXPECT_EQ (g.shown(), 0);
    g.now += 500.0;
    gauge.tick();
    EXPECT_EQ (g.shown(), 0);
    EXPECT_EQ (g.source.getValue(), 30); // never written back

    // A clock that seems to step back counts as no time passing.
    g.source.setValue (120);
    g.now -= 10000.0;
    gauge.tick();
    EXPECT_EQ (g.shown(), 120);
}

TEST (SoftenedIntParameterGauge, KeepsToTheSourcesMinimumAndItsOwnValue)
{
    KnobEnvironment knobs;
    Gauge g (knobs, 10, 10);
    auto& gauge = *g.gauge;
    g.source.setValue (-5); // below the minimum: ignored
    gauge.tick();
    EXPECT_EQ (g.shown(), 10);

    g.source.setValue (60);
    gauge.tick();
    EXPECT_EQ (g.shown(), 60);
    g.now += 1000.0;
    gauge.tick();
    EXPECT_EQ (g.shown(), 10); // the floor, not 0

    // The user turning the gauge's knob moves only the gauge's own value, and the next tick puts
    // it back.
    gauge.getKnob().getEditor().setToValue (150);
    EXPECT_GT (g.shown(), 10);
    gauge.tick();
    EXPECT_EQ (g.shown(), 10);
    EXPECT_EQ (g.source.getValue(), 60);
}

TEST (SoftenedIntParameterGauge, ItsTimerRunsTheDecay)
{
    KnobEnvironment knobs;
    TestInt source (0, 200, 0);
    knobs.env.writeImage ("ui/default/meter_20x10.png", guitest::makeFilmStrip (20, 10, 51));
    gui::SoftenedIntParameterGauge gauge (source, "meter_20x10.png");
    auto& shown = gauge.getSoftenedParameter();

    source.setValue (200);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shown.getValue() > 100; }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shown.getValue() == 0; }));
    EXPECT_EQ (gauge.getKnob().getScreenOffset(), 0);
}

TEST (SoftenedIntParameterGauge, AtRestItStopsTickingUntilAValueComesOrItsKnobIsTurned)
{
    KnobEnvironment knobs;
    TestInt source (0, 200, 0);
    knobs.env.writeImage ("ui/default/meter_20x10.png", guitest::makeFilmStrip (20, 10, 51));
    gui::SoftenedIntParameterGauge gauge (source, "meter_20x10.png");
    auto& shown = gauge.getSoftenedParameter();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! gauge.isTicking(); })) << "a gauge at its floor rests";

    // A value held high by its source still falls, then rests.
    source.setValue (150);
    EXPECT_TRUE (gauge.isTicking());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shown.getValue() > 100; }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shown.getValue() == 0 && ! gauge.isTicking(); }));
    EXPECT_EQ (source.getValue(), 150);

    // The user turning the knob of a resting gauge: the ticks bring it back to the floor.
    gauge.getKnob().getEditor().setToValue (120);
    ASSERT_GT (shown.getValue(), 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shown.getValue() == 0 && ! gauge.isTicking(); }));
}
