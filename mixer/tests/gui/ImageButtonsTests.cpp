/*
 * Checks the picture buttons from three sides: the embedded artwork, the picture each state picks,
 * and the answer to injected mouse input. A table of button kinds drives the size and state tests,
 * so each kind is built, painted and inspected through the same functions. The shown state is
 * found by painting into an image and comparing one pixel with the same spot in the button's
 * pictures. That works only while those pictures differ in colour there, which the state test
 * checks as well.
 */
#include "ModernGuiFixture.h"

#include <mixer/gui/Artwork.h>
#include <mixer/gui/BrowseButton.h>
#include <mixer/gui/CancelButton.h>
#include <mixer/gui/DeleteButton.h>
#include <mixer/gui/LargeSaveButton.h>
#include <mixer/gui/NextButton.h>
#include <mixer/gui/OkButton.h>
#include <mixer/gui/RadioButton.h>
#include <mixer/gui/UpdateButton.h>
#include <testsupport/InputInjector.h>

#include <functional>
#include <map>
#include <memory>

using namespace mixertest;
using testsupport::InputInjector;
using testsupport::Snapshot;
using State = ButtonPictures::State;

namespace
{
/** One kind of picture button, made fresh for each use. */
struct Kind
{
    // Serves as the expected component name, the trace label and the key by which the state test
    // picks its column of expected pictures, so a changed name has to change there too.
    const char* name;
    int width, height;
    std::function<std::unique_ptr<juce::Button>()> make;
    // The button passed here and to paint must come from this entry's own make, because both cast
    // it down without a check.
    std::function<const ButtonPictures&(juce::Button&)> pictures;
    std::function<void (juce::Button&, juce::Graphics&, bool highlighted, bool down)> paint;
};

// Builds a table entry for button class B. By default make calls B's default constructor; a make
// given by the caller must still return a B, since the casts below are static.
template <typename B>
Kind kind (const char* name, int width, int height, std::function<std::unique_ptr<juce::Button>()> make = [] { return std::make_unique<B>(); })
{
    return { name, width, height, std::move (make),
             [] (juce::Button& b) -> const ButtonPictures& { return static_cast<B&> (b).getPictures(); },
             [] (juce::Button& b, juce::Graphics& g, bool highlighted, bool down) {
                 // juce::Button keeps paintButton protected, so the call goes through the concrete
                 // class. Passing the flags straight in lets a test try a state without moving a
                 // mouse.
                 static_cast<B&> (b).paintButton (g, highlighted, down);
             } };
}

// Only factories are stored, so no component is constructed during static initialisation.
// CancelButton appears twice, the second time built with its Later tag.
const Kind kinds[] = {
    kind<OkButton> ("Ok Button", 120, 60),
    kind<UpdateButton> ("Update Button", 120, 60),
    kind<CancelButton> ("Cancel Button", 120, 60),
    kind<CancelButton> ("Later Button", 120, 60, [] { return std::make_unique<CancelButton> (CancelButton::Later {}); }),
    kind<NextButton> ("Next Button", 120, 60),
    kind<LargeSaveButton> ("Large Save Button", 120, 60),
    kind<RadioButton> ("Radio Button", 25, 25),
    kind<BrowseButton> ("Browse Button", 40, 45),
    kind<DeleteButton> ("Delete Button", 40, 40),
};

/** Where each picture shows its state's own plate colour, away from its word or sign. */
juce::Point<int> probeIn (int width, int height)
{
    // 12% across and halfway down, both rounded down: 120 x 60 gives (14, 30) and 40 x 45 gives
    // (4, 22).
    return { (int) (width * 0.12f), height / 2 };
}

juce::Colour probeColour (const juce::Image& picture)
{
    return picture.getPixelAt (probeIn (picture.getWidth(), picture.getHeight()).x,
                               probeIn (picture.getWidth(), picture.getHeight()).y);
}

/** Which of the button's pictures a paint with these flags shows, told by the probe. */
juce::String shownPicture (const Kind& kind, juce::Button& button, bool highlighted, bool down)
{
    const auto& pictures = kind.pictures (button);
    // Starts out cleared to transparent, so a paint that draws nothing leaves no stray pixels to
    // be taken for a picture.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    {
        juce::Graphics g (image);
        kind.paint (button, g, highlighted, down);
    }
    const auto probe = probeIn (button.getWidth(), button.getHeight());
    const auto shown = image.getPixelAt (probe.x, probe.y);
    juce::String found = "nothing";
    // States without a picture are skipped. The loop doesn't stop at a match, so if two pictures
    // shared the probe colour, the later state in this list would be reported.
    for (auto state : { ButtonPictures::normal, ButtonPictures::over, ButtonPictures::normalOn, ButtonPictures::overOn })
        if (pictures.get (state).isValid() && Snapshot::coloursMatch (shown, probeColour (pictures.get (state)), 2))
            found = ButtonPictures::nameOf (state);
    return found;
}
} // namespace

TEST_F (ModernLookAndFeelTest, PictureButtonsHaveTheirNamesAndDrawnSizes)
{
    for (auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        auto button = k.make();
        EXPECT_EQ (button->getName(), k.name);
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (0, 0, k.width, k.height));
    }
}

TEST_F (ModernLookAndFeelTest, EveryEmbeddedPictureDecodesAtItsStatedSize)
{
    // The classic dialogues' panels (800 x 600) are embedded under the names they are loaded by.
    const juce::StringArray panels { "resource_GenericDialogueComponent_genericDialogue_png",
                                     "resource_GenericProgressDialogueComponent_genericProgress_800x600_png",
                                     "resource_UpdateSourceComponent_updateFirmware_800x600_png",
                                     "programFirmware_800x600_png" };
    // The classic look and feel's pictures, whose names do not all end in their size; the
    // sprites stack their frames downwards.
    const std::map<juce::String, juce::String> classic {
        { "resource_NewJucerComponent_volumeKnobSprite_170x170_png", "170x17170" },
        { "resource_NewJucerComponent_volumeKnob_shadowLayer_240x240_200x970y_png", "240x240" },
        { "resource_NewJucerComponent_volumeKnobScale_210x210_200x970y_png", "210x210" },
        { "resource_NewJucerComponent_volumeKnobOver_210x210_200x970y_png", "210x210" },
        { "resource_NewJucerComponent_cueAfader_normal_50x60_png", "50x60" },
        { "resource_NewJucerComponent_cueAfader_over_50x60_png", "50x60" },
        { "resource_NewJucerComponent_cueBfader_normal_50x60_png", "50x60" },
        { "resource_NewJucerComponent_cueBfader_over_50x60_png", "50x60" },
        { "resource_PanKnobResources_cuePan_dropShadow_120x120_png", "120x120" },
        { "resource_PanKnobResources_panKnob_sprite_90x90_png", "90x5490" },
        { "resource_PanKnobResources_panScale_120x120_png", "120x120" },
        { "resource_PanKnobResources_cueApanOver_100x100_png", "100x100" },
        { "resource_PanKnobResources_cueBpanOver_100x100_png", "100x100" },
        { "resource_PanKnobResources_mainPanOver_100x100_png", "100x100" },
        { "resource_ChannelFaderResources_mainFader_normal_80x120_png", "80x120" },
        { "resource_ChannelFaderResources_mainFader_over_80x120_png", "80x120" },
        { "resource_comboBoxExtended_normal_png", "448x48" },
        { "resource_comboBoxExtended_over_png", "448x48" },
        { "resource_comboBoxExtended_overOn_png", "448x48" },
        // The stereo-link button's pictures.
        { "resource_ChannelLinkButton_stereoLink_normal_70x70_200x468y_png", "70x70" },
        { "resource_ChannelLinkButton_stereoLink_over_70x70_200x468y_png", "70x70" },
        { "resource_ChannelLinkButton_stereoLink_down_70x70_200x468y_png", "70x70" },
        { "resource_ChannelLinkButton_stereoLink_normalOn_70x70_200x468y_png", "70x70" },
        { "resource_ChannelLinkButton_stereoLink_overOn_70x70_200x468y_png", "70x70" },
        { "resource_ChannelLinkButton_stereoLink_downOn_70x70_200x468y_png", "70x70" },
    };
    // The classic preset dialogues' backgrounds, named with their sizes.
    const juce::StringArray presetPanels { "resource_LoadPresetDialogueComponent_loadPresetv2_800x1200_png",
                                           "resource_SavePresetDialogueComponent_savePreset_800x600_png" };
    const auto names = artwork::getNames();
    // The first three terms are the buttons' own pictures: six kinds with four, the large save
    // button with three, and browse and delete with two each, 31 in all. With 4 panels, 2 preset
    // backgrounds and 25 classic pictures that makes 62. Embedding or dropping a picture has to
    // change this sum or one of the tables.
    EXPECT_EQ (names.size(), 4 * 6 + 3 + 2 * 2 + panels.size() + presetPanels.size() + (int) classic.size());
    for (auto& name : presetPanels)
        EXPECT_TRUE (names.contains (name)) << name;

    for (auto& name : names)
    {
        SCOPED_TRACE (name);
        const bool panel = panels.contains (name);
        // Panels are exempt because programFirmware_800x600_png lacks the usual prefix. The check
        // aborts the test, as the size below is cut out of the name by this pattern.
        ASSERT_TRUE (panel || (name.startsWith ("resource_") && name.endsWith ("_png")));
        // For other names the size is the last part before _png: savePreset_800x600_png gives
        // 800x600. The classic table is asked first because that rule would misread some of its
        // names: stereoLink_over_70x70_200x468y_png would yield 200x468y instead of 70x70.
        const auto size = panel ? juce::String ("800x600")
                        : classic.count (name) != 0
                            ? classic.at (name)
                            : name.upToLastOccurrenceOf ("_png", false, false).fromLastOccurrenceOf ("_", false, false);
        const auto picture = artwork::get (name);
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), size.upToFirstOccurrenceOf ("x", false, false).getIntValue());
        EXPECT_EQ (picture.getHeight(), size.fromFirstOccurrenceOf ("x", false, false).getIntValue());
        // Decoded once for the process.
        EXPECT_EQ (artwork::get (name).getPixelData(), picture.getPixelData());
    }
    EXPECT_FALSE (artwork::get ("resource_NoSuchButton_png").isValid());
}

TEST_F (ModernLookAndFeelTest, PictureButtonsPickTheirPictureByState)
{
    struct Case
    {
        bool on, highlighted, down;
        const char* lit;       // Ok, Update, Radio
        const char* pressLit;  // Cancel, Later, Next
        const char* save;      // LargeSave
        const char* small;     // Browse, Delete
    };
    // Ok, Update and Radio treat a press like a hover, and the toggle selects the lit pair.
    // Cancel, Later and Next show overOn for a press even when toggled off. Large Save does so too
    // but ignores the toggle. Browse and Delete ignore the toggle and know only normal and over.
    const Case cases[] = {
        { false, false, false, "normal", "normal", "normal", "normal" },
        { false, true, false, "over", "over", "over", "over" },
        { false, false, true, "over", "overOn", "overOn", "over" },
        { false, true, true, "over", "overOn", "overOn", "over" },
        { true, false, false, "normalOn", "normalOn", "normal", "normal" },
        { true, true, false, "overOn", "overOn", "over", "over" },
        { true, false, true, "overOn", "overOn", "overOn", "over" },
    };

    for (auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        auto button = k.make();
        const auto& pictures = k.pictures (*button);

        // The pictures of one button are told apart at the probe.
        juce::Array<juce::uint32> probes;
        // Collects distinct probe colours, compared exactly. Two pictures of the same colour would
        // merge into one entry and make the count at the end fall short.
        for (auto state : { ButtonPictures::normal, ButtonPictures::over, ButtonPictures::normalOn, ButtonPictures::overOn })
            if (pictures.get (state).isValid())
                probes.addIfNotAlreadyThere (probeColour (pictures.get (state)).getARGB());

        const juce::String name (k.name);
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.on ? "on" : "off") + (c.highlighted ? " highlighted" : "") + (c.down ? " down" : ""));
            const auto* expected = name == "Cancel Button" || name == "Later Button" || name == "Next Button" ? c.pressLit
                                 : name == "Large Save Button"                      ? c.save
                                 : name == "Browse Button" || name == "Delete Button" ? c.small
                                                                                      : c.lit;
            // The toggle lives in the button itself, unlike the other two flags, which are handed
            // to paint. No notification is sent, so no listener runs.
            button->setToggleState (c.on, juce::dontSendNotification);
            EXPECT_EQ (shownPicture (k, *button, c.highlighted, c.down), expected);
        }
        EXPECT_EQ (probes.size(), name == "Large Save Button" ? 3 : (name == "Browse Button" || name == "Delete Button") ? 2 : 4);
    }
}

TEST_F (ModernLookAndFeelTest, APictureThatDidNotLoadDrawsNothing)
{
    ButtonPictures missing ("NoSuchButton_none", "10x10", { ButtonPictures::normal, ButtonPictures::over });
    EXPECT_FALSE (missing.get (ButtonPictures::normal).isValid());
    // All 20 x 20 = 400 pixels must stay fully transparent, which shows that draw leaves the
    // canvas untouched for a missing picture.
    auto shot = paintedImage (20, 20, [&] (juce::Graphics& g) { missing.draw (g, ButtonPictures::over, 20, 20); });
    EXPECT_EQ (shot.countPixels (juce::Colour (0x00000000)), 400);
}

TEST_F (ModernLookAndFeelTest, CancelButtonShowsItsLitPictureOnlyWhilePressed)
{
    juce::Component window;
    window.setBounds (100, 100, 200, 100);
    CancelButton cancel;
    cancel.setTopLeftPosition (20, 20);
    window.addAndMakeVisible (cancel);
    InputInjector input (window);

    // The press lands on the same point the pixel is read from, (14, 30) in the button's
    // coordinates.
    const auto probe = probeIn (120, 60).toFloat();
    const auto shows = [&] (State state) {
        return Snapshot::coloursMatch (Snapshot (cancel).pixelAt (probe.toInt()), probeColour (cancel.getPictures().get (state)), 2);
    };

    EXPECT_TRUE (shows (ButtonPictures::normal));
    input.mouseDown (cancel, probe);
    EXPECT_TRUE (shows (ButtonPictures::overOn));
    // Releasing leaves the pointer on the button, so the hover picture follows; only moving away
    // brings back the normal one.
    input.mouseUp (cancel, probe);
    EXPECT_TRUE (shows (ButtonPictures::over));
    input.moveMouseAway();
    EXPECT_TRUE (shows (ButtonPictures::normal));
}

TEST_F (ModernLookAndFeelTest, OkButtonTellsItsListenersTheModifierKeys)
{
    struct Listener : ModifierKeyButton::Listener
    {
        void buttonClicked (juce::Button*, const juce::ModifierKeys& m) override { modifiers.push_back (m); }
        std::vector<juce::ModifierKeys> modifiers;
    } listener;

    juce::Component window;
    window.setBounds (100, 100, 200, 100);
    OkButton ok;
    window.addAndMakeVisible (ok);
    ok.addListener (&listener);
    InputInjector input (window);

    // Outside Apple systems JUCE uses the same flag for Ctrl and Command, so this click answers
    // isCommandDown.
    input.click (ok, juce::ModifierKeys::ctrlModifier);
    ASSERT_EQ (listener.modifiers.size(), 1u);
    EXPECT_TRUE (listener.modifiers[0].isCommandDown());
}
