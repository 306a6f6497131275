#pragma once

#include "../PlayModeViewFixture.h"

#include <OrrinetShell/DravonWindow.h>

#include <VxEcosystemGUI/preference/PlayingModePreferences.h>

#include <VxDravonHardware/SymbolicIndex.h>

#include <VxGUI/IntParameterControls.h>

#include <VxCommon/Configuration.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <algorithm>

namespace windowtest
{
/** A unit window over a simulated unit's session, with the configuration file "app.config"
    and the play-mode preferences registered as the program registers them. OpenGL is off
    unless a test turns it on before opening the window. */
struct DravonWindowFixture : playmodetest::PlayModeViewFixture
{
    using PlayingModePreferences = ecosystemgui::preference::PlayingModePreferences;

    DravonWindowFixture()
    {
        environment.getGui().getFeatureFlags().set ("DisableOpenGL");
        auto& locator = common::ServiceLocator::instance();
        locator.registerServiceInstance<PlayingModePreferences> (PlayingModePreferences::serviceKey, &playingModes, false);
        configuration.load (configurationFile());
        locator.registerServiceInstance<common::Configuration> ("common::Configuration", &configuration, false);
    }

    ~DravonWindowFixture()
    {
        if (session != nullptr)
            settle();
        window.reset();
        testsupport::drainMessageQueue();
        auto& locator = common::ServiceLocator::instance();
        locator.unregisterService ("common::Configuration");
        locator.unregisterService (PlayingModePreferences::serviceKey);
    }

    static juce::File configurationFile()
    {
        return common::RuntimeEnvironment::instance().getApplicationDataDirectory().getChildFile ("app.config");
    }

    /** Opens the unit, brings it to the play mode as its panel would, and builds the window. */
    bool openWindow (const std::string& model = "tessel", int playMode = dravon::Dravon::arcade)
    {
        if (! open (model) || ! unitPanelSwitchesTo (playMode))
            return false;
        window = std::make_unique<vx::DravonWindow> ("Tessel", *session);
        return settle();
    }

    /** Runs the message loop until the unit model has no command left to run. */
    bool settle()
    {
        auto* model = session->getDravonModel();
        return testsupport::runMessageLoopUntil ([model] { return model->getExecutionContexts().empty() && model->getCommands().empty(); },
                                                 10000);
    }

    model::NumericalParameter<int>& unitParameter (const char* name) const
    {
        return dynamic_cast<model::NumericalParameter<int>&> (*unitSet().getParameter (name));
    }

    model::NumericalParameter<int>& activeMenu() const
    {
        return dynamic_cast<model::NumericalParameter<int>&> (*session->getSessionModel()->getParameterSet()->getParameter ("active-menu"));
    }

    int playModePosition() const
    {
        const auto& description = session->getDravon()->getHardwareDescription();
        return description.parameterDictionary->hardwareIndexOf (dravon::symbolic::PARAM_PRESET_MODE).value_or (-1);
    }

    /** The unit reports a new play mode, as a change on its panel does. */
    bool unitPanelSwitchesTo (int mode)
    {
        auto& playMode = unitParameter ("play-mode");
        if (playMode.getValue() == mode)
            return true;
        plugged.unit->queueReport ({ 1, (std::uint8_t) playModePosition(), (std::uint8_t) mode });
        return testsupport::runMessageLoopUntil ([&] { return playMode.getValue() == mode; }, 5000);
    }

    /** The play-mode values the host wrote to the unit. */
    std::vector<int> playModesSent() const
    {
        std::vector<int> modes;
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 1 && frame[1] == playModePosition())
                modes.push_back (frame[2]);
        return modes;
    }

    /** The menu row of the view shown now. */
    gui::IntParameterMenubar* shownBar() const
    {
        gui::IntParameterMenubar* found = nullptr;
        visit (*window, [&] (juce::Component& c)
        {
            if (auto* bar = dynamic_cast<gui::IntParameterMenubar*> (&c); bar != nullptr && found == nullptr && bar->isShowing())
                found = bar;
        });
        return found;
    }

    /** The labels of the shown row, left to right. */
    juce::StringArray labelsLeftToRight() const
    {
        std::vector<juce::Label*> labels;
        if (auto* bar = shownBar())
            for (int id = 0; id < 6; ++id)
                if (auto* label = bar->getLabel (id))
                    labels.push_back (label);
        std::sort (labels.begin(), labels.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
        juce::StringArray texts;
        for (auto* label : labels)
            texts.add (label->getText());
        return texts;
    }

    bool isHighlighted (int id) const
    {
        auto* bar = shownBar();
        auto* label = bar != nullptr ? bar->getLabel (id) : nullptr;
        return label != nullptr && label->findColour (juce::Label::textColourId) == juce::Colour (gui::IntParameterMenubar::selectedColour);
    }

    /** Clicks the entry's label in the shown view's row. */
    void choose (int id)
    {
        auto* bar = shownBar();
        ASSERT_NE (bar, nullptr);
        auto* label = bar->getLabel (id);
        ASSERT_NE (label, nullptr);
        input.click (*label);
    }

    int currentTab() const { return window->getTabbedContent().getCurrentTab(); }

    juce::String windowText (const juce::String& id) const { return common::UserMessageAccessor ("Windows/DravonWindow") (id); }
    juce::String title (const char* stem) const { return common::UserMessageAccessor ("Windows/DravonWindow") (juce::String (stem) + "/Title", "Tessel"); }
    static juce::String word (const char* id) { return common::UserMessageAccessor ("Words") (id); }

    template <class F>
    static void visit (juce::Component& root, F&& f)
    {
        f (root);
        for (auto* child : root.getChildren())
            visit (*child, f);
    }

    PlayingModePreferences playingModes;
    common::ConfigurationFile configuration { "remote" };
    std::unique_ptr<vx::DravonWindow> window;
    testsupport::InputInjector input;
};
} // namespace windowtest
