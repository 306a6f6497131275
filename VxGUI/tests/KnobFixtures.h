#pragma once

#include "GuiTestEnvironment.h"
#include "ParameterFixtures.h"

#include <VxGUI/HeadUpDisplay.h>
#include <VxGUI/editors/ScreenOffsetParameterEditor.h>

#include <VxModel/VxModelLibrary.h>

#include <VxCommon/ServiceLocator.h>

#include <testsupport/ImageFixtures.h>

namespace guitest
{
/** The colour of frame i of the test film strips: every frame differs. */
inline juce::Colour frameColour (int frame)
{
    return juce::Colour ((juce::uint8) (frame * 2), (juce::uint8) (255 - frame * 2), (juce::uint8) 40);
}

/** A film strip of `frames` frames of width x height, each filled with frameColour (i). */
inline juce::Image makeFilmStrip (int width, int height, int frames)
{
    return testsupport::makeImage (width, height * frames, [height] (int, int y) { return frameColour (y / height); });
}

/** What knob and head-up display tests stand on: the GUI environment with the theme, the
    registered editors of both registries and the application's head-up display service. */
struct KnobEnvironment
{
    KnobEnvironment()
    {
        env.initialiseTheme();
        VxModelLibrary::use();
        gui::editors::registerScreenOffsetEditors();
        hud = std::make_unique<gui::DefaultHeadUpDisplay>();
        common::ServiceLocator::instance().registerServiceInstance<gui::HeadUpDisplay> (gui::HeadUpDisplay::serviceKey, hud.get(), false);
    }

    ~KnobEnvironment()
    {
        common::ServiceLocator::instance().unregisterService (gui::HeadUpDisplay::serviceKey);
    }

    GuiTestEnvironment env;
    std::unique_ptr<gui::DefaultHeadUpDisplay> hud;
};
} // namespace guitest
