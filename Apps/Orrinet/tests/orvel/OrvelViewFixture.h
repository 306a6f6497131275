#pragma once

#include "ProgramLayouts.h"
#include "SessionTestEnvironment.h"

#include "DeclarativeTestSupport.h"

#include <OrrinetShell/MenuFactory.h>

#include <VxOrrinet/CabinetHandler.h>
#include <VxOrrinet/DravonSession.h>

#include <VxGUI/CompositeComponent.h>

#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/FontFixtures.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace orveltest
{
/** The unit window's "active-menu", 0 to 5. */
struct ActiveMenu : model::NumericalParameterImpl<int>
{
    ActiveMenu() : model::NumericalParameterImpl<int> ("active-menu", "int", "")
    {
        value_.setMin (0);
        value_.setMax (5);
        value_.set (0);
    }
};

/** Whether the component takes clicks itself or for any of its children. */
inline bool takesClicks (const juce::Component& component)
{
    bool self = false, children = false;
    component.getInterceptsMouseClicks (self, children);
    return self || children;
}

/** A simulated Orvel (two channels) opened with its own model and handlers, the program's
    pictures, layouts and templates, the screen font, and a menu factory as the unit window
    hands it to its views. */
struct OrvelViewFixture
{
    OrvelViewFixture()
    {
        environment.getGui().initialiseTheme();
        guitest::registerDeclarativeBuilders();
        testsupport::writeFontFixture ("DejaVuSansMono-Bold.ttf",
                                       environment.getGui().getResourceFolder().getChildFile ("ui/default/common/fonts/screen_font.ttf"));
        const auto presets = environment.getTemp().getFolder().getChildFile ("Presets");
        presets.createDirectory();
        common::RuntimeEnvironment::instance().setPresetsDirectoryPath (presets.getFullPathName());

        plugged = environment.plug ("orvel");
        session = environment.openSession (plugged);
        if (session == nullptr)
            ADD_FAILURE() << "no session";
        else if (! session->getDravon()->getCabinetBankManager().loadBank (5000))
            ADD_FAILURE() << "the cabinet bank did not load";
        else if (! session->initializeWithSession (environment.getUserSession()))
            ADD_FAILURE() << "the session did not initialise";
        else
            session->synchronizeWithStore();
    }

    ~OrvelViewFixture()
    {
        session.reset();
        testsupport::drainMessageQueue();
    }

    bool isOpen() const { return session != nullptr && session->getDravonModel() != nullptr && session->getCabinetHandler (1) != nullptr; }

    const model::ParameterSet& unitSet() const { return *session->getDravonModel()->getParameterSet(); }

    const model::ParameterSet& set (const juce::String& path) const
    {
        auto found = unitSet().getParameterSetReference (path);
        if (found == nullptr)
            throw std::runtime_error (("no set " + path).toStdString());
        return *found;
    }

    model::NumericalParameter<int>& parameter (const juce::String& path) const
    {
        auto* found = dynamic_cast<model::NumericalParameter<int>*> (unitSet().getParameter (path).get());
        if (found == nullptr)
            throw std::runtime_error (("no parameter " + path).toStdString());
        return *found;
    }

    remote::CabinetHandler& handler (int channel) const { return dynamic_cast<remote::CabinetHandler&> (*session->getCabinetHandler (channel)); }

    juce::Image picture (const juce::String& path)
    {
        return juce::ImageFileFormat::loadFrom (environment.getGui().getResourceFolder().getChildFile ("ui/default/" + path));
    }

    /** The owned children of the view that are of type T, in the order they were made. */
    template <class T>
    static std::vector<T*> childrenOfType (const gui::CompositeComponent& view)
    {
        std::vector<T*> found;
        for (const auto& child : view.getOwnedChildren())
            if (auto* typed = dynamic_cast<T*> (child.get()))
                found.push_back (typed);
        return found;
    }

    orrinettest::SessionTestEnvironment environment;
    orrinettest::ProgramLayouts layouts { environment, { "ui" } };
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    ActiveMenu activeMenu;
    vx::MenuFactory menus { activeMenu, { { 0, "Arcade", "" }, { 1, "Simulation", "" }, { 2, "User IR", "" }, { 4, "Presets", "" } } };
};
} // namespace orveltest
