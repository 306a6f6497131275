#pragma once

#include "ModernGuiFixture.h"

#include <testsupport/MessageLoop.h>

#include <vector>

namespace mixertest
{
/** The dialog windows on the desktop that are showing, in desktop order. */
inline std::vector<juce::DialogWindow*> openDialogs()
{
    std::vector<juce::DialogWindow*> dialogs;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dialog->isShowing())
                dialogs.push_back (dialog);
    return dialogs;
}

/** Runs the message loop (bounded) until no dialog window is left on the desktop, shown or
    hidden: a dismissed dialog deletes itself from a posted message. */
inline bool waitUntilNoDialogs()
{
    return testsupport::runMessageLoopUntil ([] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr)
                return false;
        return true;
    });
}

/** The text a progress bar shows, as its look and feel is asked to draw it. */
inline juce::String progressBarText (juce::ProgressBar& bar)
{
    struct Recorder : ZoModernLookAndFeel
    {
        juce::String text;
        void drawProgressBar (juce::Graphics& g, juce::ProgressBar& b, int w, int h, double progress,
                              const juce::String& textToShow) override
        {
            text = textToShow;
            ZoModernLookAndFeel::drawProgressBar (g, b, w, h, progress, textToShow);
        }
    } recorder;

    auto* previous = &bar.getLookAndFeel();
    const bool hadOwn = previous != &juce::LookAndFeel::getDefaultLookAndFeel();
    bar.setLookAndFeel (&recorder);
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, bar.getWidth()), juce::jmax (1, bar.getHeight()), true);
        juce::Graphics g (image);
        bar.paintEntireComponent (g, false);
    }
    bar.setLookAndFeel (hadOwn ? previous : nullptr);
    return recorder.text;
}

/** Whether any descendant of the component is a juce::Drawable (a picture or sign). */
inline bool hasDrawableChild (const juce::Component& component)
{
    for (auto* child : component.getChildren())
        if (dynamic_cast<juce::Drawable*> (child) != nullptr || hasDrawableChild (*child))
            return true;
    return false;
}
} // namespace mixertest
