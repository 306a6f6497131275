#pragma once

#include "DialogTestSupport.h"
#include "SessionTestEnvironment.h"

#include <VxOrrinet/PresetHandler.h>
#include <VxOrrinet/PresetPanel.h>

#include <VxGUI/CompositeComponent.h>
#include <VxGUI/ImageWidgets.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/FontFixtures.h>
#include <testsupport/ImageFixtures.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

namespace presetviews
{
/** A session on a simulated unit with the unit's own model and handlers, its presets named
    "P1", "P2", ..., the screen font, the theme, and a preset folder of the test's own. */
struct PresetViewFixture
{
    explicit PresetViewFixture (const std::string& modelName = "tessel")
    {
        environment.getGui().initialiseTheme();
        testsupport::writeFontFixture ("DejaVuSansMono-Bold.ttf",
                                       environment.getGui().getResourceFolder().getChildFile ("ui/default/common/fonts/screen_font.ttf"));
        environment.getGui().writeImage ("ui/default/test/button.png", testsupport::makeImage (30, 30, juce::Colours::orange));
        presetFolder = environment.getTemp().getFolder().getChildFile ("Presets");
        presetFolder.createDirectory();
        common::RuntimeEnvironment::instance().setPresetsDirectoryPath (presetFolder.getFullPathName());

        session = environment.openSession (modelName);
        if (session == nullptr || ! session->initializeWithSession (environment.getUserSession()))
            return;
        session->synchronizeWithStore();
        std::vector<dravon::PresetDescriptor> presets;
        for (int i = 0; i < presetCount(); ++i)
            presets.push_back ({ 0, "P" + juce::String (i + 1) });
        presetManager().update (presets);
    }

    ~PresetViewFixture()
    {
        session.reset();
        testsupport::drainMessageQueue();
    }

    bool isOpen() const { return session != nullptr && session->getPresetHandler() != nullptr; }

    dravon::PresetManager& presetManager() const { return session->getDravon()->getPresetManager(); }
    int presetCount() const { return session->getDravon()->getHardwareDescription().presetListSize; }
    int starSlot() const { return session->getDravon()->getHardwareDescription().presetCount; }
    model::ParameterSet& presetSet() const { return *session->getDravonModel()->getParameterSet()->getParameterSetReference ("preset"); }

    model::NumericalParameter<int>& parameter (const juce::String& path) const
    {
        auto* found = dynamic_cast<model::NumericalParameter<int>*> (session->getDravonModel()->getParameterSet()->getParameter (path).get());
        if (found == nullptr)
            throw std::runtime_error (("no parameter " + path).toStdString());
        return *found;
    }

    model::NumericalParameter<int>& current() const { return parameter ("preset/current"); }

    /** Sets the preset state as the unit reports it: current slot, edited copy's source and
        whether the copy exists. */
    void setState (int currentSlot, int source, bool starAvailable) const
    {
        parameter ("preset/modified-source").setValue (source);
        parameter ("preset/star-preset-available").setValue (starAvailable ? 1 : 0);
        current().setValue (currentSlot);
    }

    /** Waits (bounded) until the unit model's current slot is the slot. */
    bool waitForCurrent (int slot) const
    {
        return testsupport::runMessageLoopUntil ([&] { return current().getValue() == slot; }, 10000);
    }

    /** Writes an empty preset file below the preset folder. */
    juce::File writePreset (const juce::String& relativePath) const
    {
        auto file = presetFolder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<KOP/>");
        return file;
    }

    void useTablet() { environment.getGui().getFeatureFlags().set ("FakeHostType", "tablet"); }

    orrinettest::SessionTestEnvironment environment;
    std::unique_ptr<remote::DravonSession> session;
    juce::File presetFolder;
};

/** A mockup's composite as a view builds it: the screens' placeholders in a "screens" group, a
    "select" and a "save" button, inside a host at (40, 30) of a 600 x 200 window. */
struct TestHost
{
    TestHost()
    {
        window.setBounds (0, 0, 600, 200);
        host = new gui::CompositeComponent();
        host->setBounds (40, 30, 500, 80);
        window.addNamedChild ("host", host);

        auto* screens = new gui::CompositeComponent();
        screens->setBounds (20, 10, 400, 60);
        host->addNamedChild ("screens", screens);
        screens->addNamedChild ("name-screen", new juce::Component())->setBounds (60, 0, 260, 50);
        screens->addNamedChild ("slot-screen", new juce::Component())->setBounds (330, 0, 60, 50);

        select = dynamic_cast<gui::Button*> (host->addNamedChild ("select", new gui::Button ("test/button.png", true)));
        select->setTopLeftPosition (0, 10);
        save = dynamic_cast<gui::Button*> (host->addNamedChild ("save", new gui::Button ("test/button.png", true)));
        save->setTopLeftPosition (440, 10);
    }

    gui::CompositeComponent window;
    gui::CompositeComponent* host = nullptr;
    gui::Button* select = nullptr;
    gui::Button* save = nullptr;
};

/** A preset panel over the test host, added to the host's parent as the views add it. */
struct HostedPanel
{
    remote::PresetPanel& makePanel (const PresetViewFixture& fixture)
    {
        panel = std::make_unique<remote::PresetPanel> (*fixture.session, fixture.presetSet(), "cab-preset-panel", *host.host);
        host.window.addAndMakeVisible (*panel);
        return *panel;
    }

    TestHost host;
    std::unique_ptr<remote::PresetPanel> panel;
};
} // namespace presetviews
