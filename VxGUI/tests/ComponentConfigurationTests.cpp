#include <VxGUI/ComponentConfiguration.h>

#include <VxCommon/ServiceLocator.h>

#include <testsupport/ChildPrograms.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>
#include <testsupport/WindowManager.h>
#include <testsupport/XWindows.h>

#include <gtest/gtest.h>

using gui::ComponentConfiguration;
using Rect = juce::Rectangle<int>;

namespace
{
/** An app.config in a temporary folder, registered as the configuration service. */
struct ConfigurationFixture : ::testing::Test
{
    ConfigurationFixture()
    {
        common::ServiceLocator::instance().pushScope();
        configuration.load (folder.getChildFile ("app.config"));
        common::ServiceLocator::instance().registerServiceInstance<common::Configuration> ("common::Configuration", &configuration, false);
    }
    ~ConfigurationFixture() override { common::ServiceLocator::instance().popScope(); }

    juce::String storedBounds() { return configuration.getSection ("window").getValue<juce::String> ("bounds", {}); }

    void store (const juce::String& section, const juce::String& xml)
    {
        auto& target = configuration.getSection (section);
        target.deleteAllChildElements();
        target.addChildElement (juce::parseXML (xml).release());
    }

    testsupport::TempFolder folder;
    common::ConfigurationFile configuration { "remote" };
};

using ComponentConfigurationTest = ConfigurationFixture;
} // namespace

TEST_F (ComponentConfigurationTest, StoredBoundsAreRestoredOverTheDefaults)
{
    const Rect defaults (1, 2, 3, 4);
    struct Case
    {
        const char* text;
        Rect expected;
    };
    const Case cases[] = {
        { "10,20,300,200", { 10, 20, 300, 200 } },
        { "10;20;300;200", { 10, 20, 300, 200 } },
        { "10 20 300 200", { 10, 20, 300, 200 } },
        { " \t\r\n10 20 300 200", { 10, 20, 300, 200 } },
        { "10 20 300 200;;,", { 10, 20, 300, 200 } },
        { "-10\t-20\n300\r200", { -10, -20, 300, 200 } },
        { "10px 20 300 200", { 10, 20, 300, 200 } },
        // Every separator ends a token: width 20, height 0.
        { "10, 20, 300, 200", defaults },
        { "10 20 0 200", defaults },
        { "10 20 300 -1", defaults },
        { "10 20 300", defaults },
        { "", defaults },
        { "the bounds", defaults },
    };
    for (const auto& c : cases)
    {
        store ("window", juce::String ("<value name=\"bounds\">") + c.text + "</value>");
        juce::Component component;
        component.setBounds (defaults);
        ComponentConfiguration stored (component);
        stored.initialize ("window");
        EXPECT_EQ (component.getBounds(), c.expected) << c.text;
    }

    // Without the section, the defaults stay.
    juce::Component component;
    component.setBounds (defaults);
    ComponentConfiguration stored (component);
    stored.initialize ("other-window");
    EXPECT_EQ (component.getBounds(), defaults);
}

TEST_F (ComponentConfigurationTest, BoundsRoundTripThroughTheFileAsOneTextNode)
{
    {
        juce::Component window;
        window.setBounds (1, 2, 3, 4);
        ComponentConfiguration stored (window);
        stored.initialize ("main-flight-case");
        // A value that held several nodes before holds just the bounds after a save.
        store ("main-flight-case", R"(<value name="bounds">5 6 7 8<junk/>more</value>)");
        window.setBounds (40, 60, 1024, 768);
        ASSERT_TRUE (configuration.save());
    }

    const auto root = juce::parseXML (folder.getChildFile ("app.config"));
    ASSERT_NE (root, nullptr);
    const auto* section = root->getChildByAttribute ("name", "main-flight-case");
    ASSERT_NE (section, nullptr);
    ASSERT_EQ (section->getNumChildElements(), 1);
    const auto* value = section->getChildElement (0);
    EXPECT_EQ (value->getTagName(), "value");
    EXPECT_EQ (value->getStringAttribute ("name"), "bounds");
    ASSERT_EQ (value->getNumChildElements(), 1);
    EXPECT_TRUE (value->getChildElement (0)->isTextElement());
    EXPECT_EQ (value->getAllSubText(), "40 60 1024 768");

    // Read back by the next run.
    common::ConfigurationFile nextRun ("remote");
    nextRun.load (folder.getChildFile ("app.config"));
    common::ServiceLocator::instance().registerServiceInstance<common::Configuration> ("common::Configuration", &nextRun, false);
    juce::Component window;
    window.setBounds (1, 2, 3, 4);
    ComponentConfiguration restored (window);
    restored.initialize ("main-flight-case");
    EXPECT_EQ (window.getBounds(), Rect (40, 60, 1024, 768));
}

TEST (ComponentConfiguration, WithoutAConfigurationNothingIsRestoredOrSaved)
{
    common::ServiceLocator::instance().pushScope();
    common::ConfigurationFile unregistered ("remote");
    unregistered.getSection ("window").getElement ("bounds").addTextElement ("10 20 300 200");
    juce::Component component;
    component.setBounds (1, 2, 3, 4);
    {
        ComponentConfiguration stored (component);
        stored.initialize ("window");
        EXPECT_EQ (component.getBounds(), Rect (1, 2, 3, 4));
        EXPECT_EQ (unregistered.getNeedUpdateSubject().getNumObservers(), 0u);
    }
    common::ServiceLocator::instance().popScope();
}

namespace
{
/** A window as the program's are: native title bar, placed, its bounds remembered. */
struct RememberedWindow : juce::DocumentWindow
{
    explicit RememberedWindow (bool placed = true)
        : juce::DocumentWindow ("Remembered", juce::Colours::darkgrey, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        if (placed)
            setBounds (50, 60, 300, 200);
    }

    /** Whether the window manager framed the window and it stands where it should: with a
        client area at the position given. */
    bool isFramedWithClientAt (juce::Point<int> position) const
    {
        auto* peer = getPeer();
        if (peer == nullptr)
            return false;
        const auto frame = peer->getFrameSizeIfPresent();
        return frame && frame->getTop() > 0 && getScreenPosition() == position;
    }
};
} // namespace

TEST_F (ComponentConfigurationTest, AWindowComesBackWhereItWasLeftUnderAWindowManager)
{
    testsupport::WindowManager manager;
    if (! manager.isRunning())
        GTEST_SKIP() << "needs openbox on a display of the test's own";

    const auto framedWithClientAt = [] (RememberedWindow& window, std::function<juce::Point<int>()> position)
    {
        return testsupport::runMessageLoopUntil ([&] { return window.isFramedWithClientAt (position()); }, 30000);
    };

    // Placed where it was never moved, then moved by the user, then left alone: each start
    // brings it back where the last one left it, whether the window is restored before it
    // shows or while it shows (its frame then known).
    for (const bool restoredWhileShown : { false, true })
    {
        SCOPED_TRACE (restoredWhileShown ? "restored while shown" : "restored before it shows");
        store ("window", "<value name=\"bounds\">50 60 300 200</value>");
        juce::Point<int> left;
        for (const auto& move : { juce::Point<int>(), juce::Point<int> (250, 170), juce::Point<int>() })
        {
            RememberedWindow window;
            window.setBounds (400, 400, 300, 200);
            ComponentConfiguration stored (window);
            if (restoredWhileShown)
            {
                window.setVisible (true);
                ASSERT_TRUE (framedWithClientAt (window, [&] { return window.getScreenPosition(); }));
            }
            stored.initialize ("window");
            window.setVisible (true);
            if (left != juce::Point<int>())
            {
                EXPECT_TRUE (framedWithClientAt (window, [&] { return left; }))
                    << "left at " << left.toString() << ", back at " << window.getScreenPosition().toString();
            }

            if (move != juce::Point<int>())
            {
                const auto target = window.getScreenPosition() + move;
                window.setTopLeftPosition (target);
                ASSERT_TRUE (framedWithClientAt (window, [&] { return target; })) << window.getScreenPosition().toString();
            }
            // Where the user leaves it is where it stands once framed: a busy window manager
            // may frame it a while after it shows.
            ASSERT_TRUE (framedWithClientAt (window, [&] { return window.getScreenPosition(); }));
            left = window.getScreenPosition();
            ASSERT_TRUE (configuration.save());
        }
    }
}

TEST_F (ComponentConfigurationTest, AWindowTheManagerFramedBeforeItsPlaceWasRestoredStillGoesWhereItWasLeft)
{
    testsupport::WindowManager manager;
    if (! manager.isRunning())
        GTEST_SKIP() << "needs openbox on a display of the test's own";

    // A window shown before its place is restored: a quick manager frames it before the
    // program restores the place, and the program has not heard of the frame yet.
    store ("window", "<value name=\"bounds\">200 150 300 200</value>");
    RememberedWindow window (false);
    window.setVisible (true);
    const auto handle = (unsigned long) reinterpret_cast<std::uintptr_t> (window.getWindowHandle());
    ASSERT_TRUE (testsupport::waitUntil ([&] { return testsupport::xwindows::isViewable (handle); }, 30, 10));
    ASSERT_FALSE (static_cast<bool> (window.getPeer()->getFrameSizeIfPresent()));

    ComponentConfiguration stored (window);
    stored.initialize ("window");
    window.setVisible (true);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.isFramedWithClientAt ({ 201, 170 }); }, 30000))
        << "frame corner stored at 200,150, client area at " << window.getScreenPosition().toString();
}
