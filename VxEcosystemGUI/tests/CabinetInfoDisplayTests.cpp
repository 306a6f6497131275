/*
 * Checks how the cabinet information panel lays out, fills, opens, closes and paints, and how the
 * preference that shows or hides it is stored. A panel takes its texts from the fixture handler's
 * current cabinet, and its second constructor argument decides whether it is bound to the shared
 * preference. In a bound panel a click writes the preference, whose change then reaches the other
 * bound panels; an unbound one keeps its own state. Tests build the fixture before the panels, so
 * the preference is registered before a panel is made and stays so until the panels are gone.
 */
#include "CabinetViewFixtures.h"

#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/preference/CabinetViewPreferences.h>

#include <VxCommon/ServiceLocator.h>

#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

using ecosystemgui::CabinetInfoDisplay;
using ecosystemguitest::CabinetViewFixture;
using Preferences = ecosystemgui::preference::cabinetview::Preferences;
using testsupport::InputInjector;

namespace
{
/** The fixture with the cabinet-view preferences registered, as the shell registers them. */
struct InfoFixture : CabinetViewFixture
{
    // Declared before the counter, whose initialiser asks it for its change subject. Members are
    // destroyed in reverse order, so the counter goes before the subject it observes.
    Preferences preferences;
    int notifications = 0;
    common::ObserverFunction<common::PropertyChangeEvent> counter { preferences.getChangeSubject(),
                                                                   [this] (const auto&) { ++notifications; } };

    InfoFixture()
    {
        common::ServiceLocator::instance().registerServiceInstance<Preferences> (Preferences::serviceKey, &preferences, false);
    }
    // A destructor's body runs before the members are destroyed, so the service is unregistered
    // while the preferences it points to still exist.
    ~InfoFixture() { common::ServiceLocator::instance().unregisterService (Preferences::serviceKey); }
};

// Parent for the panels that are clicked: 900 px take two panels of 400 px at x 0 and 450 without
// overlap.
struct Stage : juce::Component
{
    Stage() { setBounds (0, 0, 900, 400); }
};
} // namespace

TEST (CabinetViewPreferences, IsTheCabinetViewGroupWithItsOneDefinedProperty)
{
    Preferences preferences;
    const auto xml = preferences.getXmlElement();
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 1);
    const auto* property = xml->getChildElement (0);
    EXPECT_EQ (property->getStringAttribute ("name"), "showCabinetInformation");
    EXPECT_EQ (property->getStringAttribute ("type"), "bool");
    EXPECT_EQ (property->getStringAttribute ("defined"), "1");
    EXPECT_TRUE (preferences.showCabinetInformation_.get());
    EXPECT_STREQ (Preferences::groupName, "cabinet-view");

    // The value sent through XML differs from the default of true, so the false read back can only
    // have come from the element.
    Preferences other;
    other.showCabinetInformation_.set (false);
    ASSERT_TRUE (preferences.setFromXmlElement (*other.getXmlElement()));
    EXPECT_FALSE (preferences.showCabinetInformation_.get());
}

TEST (CabinetInfoDisplay, LaysOutItsColumnAndButtonsWithScaledFonts)
{
    InfoFixture f;
    CabinetInfoDisplay panel (f.handler, true, 0.8f);
    panel.setBounds (0, 0, 400, 300);

    // The third constructor argument scales the fonts. At 0.8 the expected heights stand for 32,
    // 48 and 28 unscaled: 32 x 0.8 = 25.6.
    EXPECT_FLOAT_EQ (panel.getDescription().getFont().getHeight(), 25.6f);
    EXPECT_FLOAT_EQ (panel.getNameLabel().getFont().getHeight(), 38.4f);
    EXPECT_TRUE (panel.getNameLabel().getFont().isBold());
    EXPECT_FLOAT_EQ (panel.getStudioLabel().getFont().getHeight(), 22.4f);

    // The column keeps 32 px free on the left and on the right, so 400 leaves 336. The lines
    // stack: the name ends at 32 + 42 = 74, where the studio starts, and after the studio's end at
    // 100 a gap of 20 puts the description at 120.
    EXPECT_EQ (panel.getNameLabel().getBounds(), juce::Rectangle<int> (32, 32, 336, 42));
    EXPECT_EQ (panel.getStudioLabel().getBounds(), juce::Rectangle<int> (32, 74, 336, 26));
    EXPECT_EQ (panel.getDescription().getBounds(), juce::Rectangle<int> (32, 120, 336, 170));
    EXPECT_EQ (panel.getCloseButton().getRight(), 368);
    EXPECT_EQ (panel.getCloseButton().getY(), 32);
    // The buttons can share one place because the cross belongs to the open panel and the info
    // button to the collapsed one.
    EXPECT_EQ (panel.getInfoButton().getBounds(), panel.getCloseButton().getBounds());

    // A panel too small for its lines gives them what there is.
    panel.setBounds (0, 0, 40, 50);
    // The two margins want 64 px of a width of 40, so the width stops at 0 instead of going
    // negative. The 18 is what the height of 50 leaves below y 32.
    EXPECT_EQ (panel.getNameLabel().getBounds(), juce::Rectangle<int> (32, 32, 0, 18));
    EXPECT_EQ (panel.getDescription().getHeight(), 0);
}

TEST (CabinetInfoDisplay, ShowsNameStudioDescriptionAndMicrophones)
{
    InfoFixture f;
    const auto& sm = f.handler.addMicrophone ("SM57", ecosystem::Microphone::Type::Dynamic);
    const auto& ribbon = f.handler.addMicrophone ("R121", ecosystem::Microphone::Type::Ribbon);
    auto& full = f.handler.addCabinet ("Stack", { &sm, &ribbon });
    full.studio.set ("Studio B");
    full.description.set ("Four speakers.");
    auto& bare = f.handler.addCabinet ("Bare");
    bare.description.set ("Nothing.");

    // Unbound and never opened, so this also shows that the texts are filled in while the panel is
    // collapsed.
    CabinetInfoDisplay panel (f.handler, false, 1.0f);
    EXPECT_EQ (panel.getNameLabel().getText(), "") << "no cabinet yet";

    f.handler.setCurrentCabinet (full);
    EXPECT_EQ (panel.getNameLabel().getText(), "Stack");
    EXPECT_EQ (panel.getStudioLabel().getText(), "by Studio B");
    // The microphones follow the description, one line each, in the order in which the cabinet was
    // given them.
    EXPECT_EQ (panel.getDescription().getText(), "Four speakers.\nMicrophones:\n - SM57\n - R121");

    f.handler.setCurrentCabinet (bare);
    // Without a studio the "by" goes too, while the microphone heading below stays even with an
    // empty list.
    EXPECT_EQ (panel.getStudioLabel().getText(), "");
    EXPECT_EQ (panel.getDescription().getText(), "Nothing.\nMicrophones:");
}

TEST (CabinetInfoDisplay, BoundPanelsCloseAndReopenTogetherThroughThePreference)
{
    InfoFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("C"));
    Stage stage;
    CabinetInfoDisplay first (f.handler, true, 0.8f), second (f.handler, true, 0.8f);
    first.setBounds (0, 0, 400, 300);
    second.setBounds (450, 0, 400, 300);
    stage.addAndMakeVisible (first);
    stage.addAndMakeVisible (second);
    InputInjector input (stage);

    // The preference starts as true, so bound panels are open without a call.
    EXPECT_TRUE (first.isOpen());
    EXPECT_TRUE (second.isOpen());
    EXPECT_FALSE (first.getInfoButton().isVisible());

    // Only the first panel is clicked. The second closes because the preference changed, and its
    // info button appears.
    input.click (first.getCloseButton());
    EXPECT_FALSE (f.preferences.showCabinetInformation_.get());
    EXPECT_FALSE (first.isOpen());
    EXPECT_FALSE (second.isOpen());
    EXPECT_TRUE (second.getInfoButton().isVisible());

    input.click (second.getInfoButton());
    EXPECT_TRUE (f.preferences.showCabinetInformation_.get());
    EXPECT_TRUE (first.isOpen());
    EXPECT_TRUE (second.isOpen());

    // Opening an open panel tells the observers again and keeps it open.
    const auto before = f.notifications;
    first.setVisibility (CabinetInfoDisplay::open);
    EXPECT_EQ (f.notifications, before + 1);
    EXPECT_TRUE (first.isOpen());

    // A panel made while the preference is off starts collapsed.
    f.preferences.showCabinetInformation_.set (false);
    CabinetInfoDisplay third (f.handler, true, 0.8f);
    EXPECT_FALSE (third.isOpen());
    EXPECT_TRUE (third.getInfoButton().isVisible());
}

TEST (CabinetInfoDisplay, AnUnboundPanelStartsCollapsedAndNeverTouchesThePreference)
{
    InfoFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("C"));
    Stage stage;
    CabinetInfoDisplay panel (f.handler, false, 0.8f);
    panel.setBounds (0, 0, 400, 300);
    stage.addAndMakeVisible (panel);
    InputInjector input (stage);

    EXPECT_FALSE (panel.isOpen());
    EXPECT_TRUE (panel.getInfoButton().isVisible());

    input.click (panel.getInfoButton());
    EXPECT_TRUE (panel.isOpen());
    input.click (panel.getCloseButton());
    EXPECT_FALSE (panel.isOpen());
    EXPECT_EQ (f.notifications, 0);
    EXPECT_TRUE (f.preferences.showCabinetInformation_.get());

    // The panel is collapsed while the preference holds true, so one that followed it would be
    // open here.
    f.preferences.showCabinetInformation_.set (true);
    EXPECT_FALSE (panel.isOpen()) << "the preference does not reach it";
}

TEST (CabinetInfoDisplay, PaintsTheColumnOpenAndOnlyTheButtonsSquareCollapsed)
{
    InfoFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("C"));
    CabinetInfoDisplay panel (f.handler, false, 0.8f);
    panel.setBounds (0, 0, 400, 300);

    // The panel takes no clicks of its own: its empty parts let them through.
    bool self = true, children = false;
    panel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);

    const auto fill = panel.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId).withAlpha ((juce::uint8) 0xD9);
    const auto clear = juce::Colours::transparentBlack;
    {
        testsupport::Snapshot collapsed (panel);
        // The first region lies inside the column, which an open panel fills; the second lies to
        // the left of it.
        EXPECT_TRUE (collapsed.regionIs ({ 40, 200, 100, 50 }, clear));
        EXPECT_TRUE (collapsed.regionIs ({ 0, 0, 30, 30 }, clear));
    }
    panel.setVisibility (CabinetInfoDisplay::open);
    testsupport::Snapshot open (panel);
    // The column starts at x 32, so the 30 px beside it stay clear even when the panel is open.
    // Inside, the window background is expected at alpha 0xD9, 217 of 255, which lets what lies
    // behind show through.
    EXPECT_TRUE (open.regionIs ({ 0, 0, 30, 300 }, clear));
    EXPECT_TRUE (open.regionIs ({ 200, 250, 100, 40 }, fill, 2)) << testsupport::Snapshot::describe (open.pixelAt (250, 270));
}

TEST (CabinetInfoDisplay, WithoutACurrentCabinetNothingShowsUntilOneIsChosen)
{
    // No empty square with a close cross over the cabinet picture: open or collapsed, a
    // panel with nothing to tell draws nothing, then takes its state once a cabinet comes.
    for (const bool bound : { true, false })
    {
        SCOPED_TRACE (bound ? "bound" : "unbound");
        // Built anew in each round, so that collapsing the bound panel cannot carry its preference
        // over into the unbound round.
        InfoFixture f;
        auto& cabinet = f.addCabinet ("C");
        ASSERT_FALSE (f.handler.hasCurrentCabinet());
        CabinetInfoDisplay panel (f.handler, bound, 0.8f);
        panel.setBounds (0, 0, 400, 300);
        // The preference's default of true already asks a bound panel to be open; an unbound one
        // starts collapsed and needs the call. Both then wait for a cabinet with the same wish.
        if (! bound)
            panel.setVisibility (CabinetInfoDisplay::open);

        // isOpen answers for what shows, not for what was asked: it is false here and turns true
        // once a cabinet is set, with no further call to the panel.
        EXPECT_FALSE (panel.isOpen());
        EXPECT_FALSE (panel.getInfoButton().isVisible());
        EXPECT_FALSE (panel.getCloseButton().isShowing());
        EXPECT_TRUE (testsupport::Snapshot (panel).regionIs (panel.getLocalBounds(), juce::Colours::transparentBlack));

        f.handler.setCurrentCabinet (cabinet);
        EXPECT_TRUE (panel.isOpen());
        EXPECT_EQ (panel.getNameLabel().getText(), "C");
        panel.setVisibility (CabinetInfoDisplay::collapsed);
        EXPECT_TRUE (panel.getInfoButton().isVisible());
    }
}
