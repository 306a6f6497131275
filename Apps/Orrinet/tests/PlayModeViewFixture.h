#pragma once

#include "CabinetFixtures.h"
#include "DeclarativeTestSupport.h"
#include "ProgramLayouts.h"

#include <OrrinetShell/MenuFactory.h>

#include <VxOrrinet/CabinetHandler.h>
#include <VxOrrinet/RoomComponent.h>

#include <VxGUI/CompositeComponent.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace playmodetest
{
/** What a play-mode view is built from in a test: a session of a simulated unit (by default a
    Tessel) with the cabinets A, B, C in its bank and D, E, F in its library, the program's
    pictures, layouts and component templates, and a menu factory over the session's
    "active-menu" with the unit window's six entries. Pictures a test cares about are
    replaced before the view is built: the rooms (all of one size) and the flight-case
    picture (its width). */
struct PlayModeViewFixture : cabinettest::CabinetSession
{
    using Item = vx::MenuFactory::Item;

    static constexpr int designWidth = 2412;
    static constexpr int designHeight = 1357;

    PlayModeViewFixture() { guitest::registerDeclarativeBuilders(); }

    ~PlayModeViewFixture() { testsupport::drainMessageQueue(); }

    /** Every room picture replaced by one of that size, each of its own colour. */
    void writeRooms (int width, int height)
    {
        const auto& names = remote::RoomComponent::roomPictures();
        for (size_t room = 0; room < names.size(); ++room)
            environment.getGui().writeImage (juce::String ("ui/default/rooms/") + names[room],
                                             testsupport::makeImage (width, height, roomColour ((int) room)));
    }

    static juce::Colour roomColour (int room) { return juce::Colour::fromHSV ((float) room / 9.0f, 0.4f, 0.45f, 1.0f); }

    /** The flight cases' picture replaced by one of that width (they take its size). */
    void writeFlightCase (int width, int height = 1300)
    {
        environment.getGui().writeImage ("ui/default/common_flightcase/flightcase.png",
                                         testsupport::makeImage (width, height, juce::Colour (0xff2a2622)));
    }

    using Bank = std::vector<std::pair<std::string, std::vector<std::string>>>;

    /** Opens the unit, its bank listing as given, and makes the factory; false when the
        session could not be opened. */
    bool openUnit (const std::string& modelName = "tessel", int startPosition = vx::MenuFactory::defaultStartPosition,
                   const Bank& bank = defaultBank())
    {
        if (! open (modelName, bank))
            return false;
        activeMenu = dynamic_cast<model::NumericalParameter<int>*> (session->getSessionModel()->getParameterSet()->getParameter ("active-menu").get());
        if (activeMenu == nullptr)
            return false;
        menus.emplace (*activeMenu, windowItems(), startPosition);
        return true;
    }

    /** The unit window's entries in the order it adds them. */
    static std::vector<Item> windowItems()
    {
        return { { 0, "Arcade", "" }, { 1, "Simulation", "" }, { 2, "User IR", "" },
                 { 4, "Presets", "" }, { 3, "Memory", "" }, { 5, "User IRs", "" } };
    }

    const model::ParameterSet& unitSet() const { return *session->getDravonModel()->getParameterSet(); }

    /** The unit set's set at the path; throws when there is none. */
    const model::ParameterSet& set (const juce::String& path) const
    {
        auto found = unitSet().getParameterSetReference (path);
        if (found == nullptr)
            throw std::runtime_error (("no set " + path).toStdString());
        return *found;
    }

    /** The unit set's integer parameter at the path; throws when there is none. */
    model::NumericalParameter<int>& parameter (const juce::String& path) const
    {
        auto* found = dynamic_cast<model::NumericalParameter<int>*> (unitSet().getParameter (path).get());
        if (found == nullptr)
            throw std::runtime_error (("no parameter " + path).toStdString());
        return *found;
    }

    /** The factory the views are made with (openUnit made it). */
    const vx::MenuFactory& menu() const { return *menus; }

    /** The session's cabinet handler of the channel. */
    remote::CabinetHandler& cabinetHandler (int channel) const
    {
        return dynamic_cast<remote::CabinetHandler&> (*session->getCabinetHandler (channel));
    }

    /** A picture of the program's skin as the views load it. */
    juce::Image picture (const juce::String& path)
    {
        return juce::ImageFileFormat::loadFrom (environment.getGui().getResourceFolder().getChildFile ("ui/default/" + path));
    }

    /** The reports the unit received of the mode-4 command with this code. */
    int commandsReceived (int code) const
    {
        int count = 0;
        for (const auto& frame : environment.framesWritten (*plugged.unit))
            if (frame[0] == 4 && frame[1] == code)
                ++count;
        return count;
    }

    /** The component's bounds in the coordinates of the view that holds it. */
    static juce::Rectangle<int> boundsIn (const juce::Component& view, const juce::Component& child)
    {
        return view.getLocalArea (child.getParentComponent(), child.getBounds());
    }

    /** The owned children of a composite, in creation order. */
    static std::vector<juce::Component*> childrenOf (const gui::CompositeComponent& composite)
    {
        std::vector<juce::Component*> children;
        for (const auto& child : composite.getOwnedChildren())
            children.push_back (child.get());
        return children;
    }

    /** The owned children of the composite that are of type T, in the order they were made. */
    template <class T>
    static std::vector<T*> childrenOfType (const gui::CompositeComponent& composite)
    {
        std::vector<T*> found;
        for (const auto& child : composite.getOwnedChildren())
            if (auto* typed = dynamic_cast<T*> (child.get()))
                found.push_back (typed);
        return found;
    }

    /** Whether the component takes clicks itself or for any of its children. */
    static bool takesClicks (const juce::Component& component)
    {
        bool self = false, children = false;
        component.getInterceptsMouseClicks (self, children);
        return self || children;
    }

    /** A window at half the design's size, so that a whole view fits the test display and is
        driven through its scaled coordinates as the unit window does. */
    struct HalfSizeWindow : juce::Component
    {
        explicit HalfSizeWindow (juce::Component& view) : view_ (view)
        {
            addAndMakeVisible (view);
            view.setTransform (juce::AffineTransform::scale (0.5f));
            setBounds (0, 0, view.getWidth() / 2, view.getHeight() / 2);
        }

        ~HalfSizeWindow() override
        {
            view_.setTransform ({});
            removeAllChildren();
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        juce::Component& view_;
    };

    orrinettest::ProgramLayouts layouts { environment, { "ui" } };
    model::NumericalParameter<int>* activeMenu = nullptr;
    std::optional<vx::MenuFactory> menus;
};
} // namespace playmodetest
