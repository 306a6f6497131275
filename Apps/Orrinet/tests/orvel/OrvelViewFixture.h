#pragma once

#include "OrvelFixtures.h"

#include <OrrinetShell/SaveCompareButtonManager.h>

#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/StoreWidgets.h>

#include <VxGUI/IntParameterControls.h>
#include <VxGUI/MultiStateKnob.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/FontFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <vector>

namespace orveltest
{
/** An Orvel session for whole views: the screen font their displays draw with and a preset
    folder for the preset panel. */
struct OrvelViewFixture : OrvelSession
{
    explicit OrvelViewFixture (const Bank& bank = defaultBank()) : OrvelSession (bank)
    {
        testsupport::writeFontFixture ("DejaVuSansMono-Bold.ttf",
                                       environment.getGui().getResourceFolder().getChildFile ("ui/default/common/fonts/screen_font.ttf"));
        const auto presets = environment.getTemp().getFolder().getChildFile ("Presets");
        presets.createDirectory();
        common::RuntimeEnvironment::instance().setPresetsDirectoryPath (presets.getFullPathName());
    }

    bool isOpen() const { return opened && session->getCabinetHandler (1) != nullptr; }

    /** Whether the view has one menu bar, across its top and as wide as the mask; its bounds
        go to bar. */
    static ::testing::AssertionResult hasOneMenuBarAcrossTheMask (const gui::CompositeComponent& view, int maskWidth, juce::Rectangle<int>& bar)
    {
        const auto bars = childrenOfType<gui::IntParameterMenubar> (view);
        if (bars.size() != 1)
            return ::testing::AssertionFailure() << bars.size() << " menu bars";
        bar = bars[0]->getBounds();
        const juce::Rectangle<int> expected (0, 0, maskWidth, vx::MenuFactory::barHeight);
        if (bar != expected)
            return ::testing::AssertionFailure() << "the menu bar at " << bar.toString() << ", not " << expected.toString();
        return ::testing::AssertionSuccess();
    }

    /** Clicks the preset panel's compare knob of a whole view, shown at half size: the unit
        gets the compare command once, the knob blinks back to rest and the blink sends
        nothing more. */
    void expectTheCompareKnobSendsOnce (juce::Component& view, gui::MultiStateKnob& knob, const vx::SaveCompareButtonManager& manager)
    {
        constexpr int compare = 117;
        HalfSizeWindow window (view);
        testsupport::InputInjector input (window);
        testsupport::InputInjector::advanceClock (1000);
        input.click (knob);
        EXPECT_EQ (commandsReceived (compare), 1);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! manager.isBlinking(); }, 10000));
        EXPECT_EQ (knob.getState(), 0);
        EXPECT_EQ (commandsReceived (compare), 1) << "the blink sends nothing";
    }
};

/** The widgets an Orvel view holds once per channel, in channel order. */
struct ChannelWidgets
{
    explicit ChannelWidgets (const gui::CompositeComponent& view)
        : carts (OrvelViewFixture::childrenOfType<ecosystemgui::CartActionsComponent> (view)),
          sends (OrvelViewFixture::childrenOfType<ecosystemgui::PreviewCabActionsComponent> (view)),
          infos (OrvelViewFixture::childrenOfType<ecosystemgui::CabinetInfoDisplay> (view)),
          indicators (OrvelViewFixture::childrenOfType<ecosystemgui::SilenceIndicator> (view))
    {
    }

    /** One of each for each of the two channels. */
    ::testing::AssertionResult onePerChannel() const
    {
        const auto count = [] (const char* what, size_t found)
        {
            return found == 2 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << found << " " << what << " for two channels";
        };
        for (const auto& result : { count ("store carts", carts.size()), count ("send buttons", sends.size()),
                                    count ("information displays", infos.size()), count ("silence indicators", indicators.size()) })
            if (! result)
                return result;
        return ::testing::AssertionSuccess();
    }

    std::vector<ecosystemgui::CartActionsComponent*> carts;
    std::vector<ecosystemgui::PreviewCabActionsComponent*> sends;
    std::vector<ecosystemgui::CabinetInfoDisplay*> infos;
    std::vector<ecosystemgui::SilenceIndicator*> indicators;
};
} // namespace orveltest
