#pragma once

#include <mixer/gui/ZoModernLookAndFeel.h>
#include <testsupport/Snapshot.h>

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace mixertest
{
/** The modern look and feel installed as JUCE's default for one test, as the window manager
    installs it: every component without a look and feel of its own, and every font, goes
    through it. */
struct ModernLookAndFeelTest : ::testing::Test
{
    ZoModernLookAndFeel lookAndFeel;

    ModernLookAndFeelTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~ModernLookAndFeelTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

/** Paints with a look and feel into a transparent image of the given size. */
template <typename Paint>
testsupport::Snapshot paintedImage (int width, int height, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        paint (g);
    }
    return testsupport::Snapshot (image);
}

/** Counts a component's repaint requests without a window: a visible component hands each
    repaint() to its cached image first. Install with attachTo(); the component owns it. */
struct RepaintCounter : juce::CachedComponentImage
{
    int count = 0;

    static RepaintCounter& attachTo (juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setVisible (true);
        component.setCachedComponentImage (counter);
        counter->count = 0;
        return *counter;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}
};

/** gtest text for a colour. */
inline std::string describe (juce::Colour c)
{
    return testsupport::Snapshot::describe (c).toStdString();
}
} // namespace mixertest
