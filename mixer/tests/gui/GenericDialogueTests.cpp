/*
 * Covers the message and progress dialogues in both styles, from the contents alone up to open
 * windows. The content tests build a component directly and compare bounds and painted pixels. The
 * window tests that need an answer queue it on a ModalDriver before they open the dialogue,
 * because a modal show does not return until it is closed. The window object keeps its content
 * after the user closes the dialogue, and its destructor closes one that is still open. Progress
 * is read from a double of the caller's, which must outlive the content.
 */
#include "DialogueFixture.h"

#include <mixer/gui/ModernGenericDialogueComponent.h>
#include <mixer/gui/ModernGenericProgressComponent.h>
#include <mixer/windows/GenericDialogueComponent.h>
#include <mixer/windows/GenericDialogueWindow.h>
#include <mixer/windows/GenericProgressDialogueComponent.h>
#include <mixer/windows/GenericProgressDialogueWindow.h>
#include <testsupport/ModalDriver.h>

using namespace mixertest;
using testsupport::Snapshot;
using testsupport::ModalDriver;
using testsupport::ModalView;
using Style = ZoTypes::GUI_STYLE;

namespace
{
using Dialogues = ModernLookAndFeelTest;

juce::Rectangle<int> boundsOf (juce::Component& c) { return c.getBounds(); }
} // namespace

TEST_F (Dialogues, ModernMessageContentLaysOutWithAndWithoutTheWarningSign)
{
    ModernGenericDialogueComponent withIcon ("TITLE", "MESSAGE", true);
    ASSERT_EQ (withIcon.getBounds(), juce::Rectangle<int> (0, 0, 455, 300));
    EXPECT_EQ (withIcon.getName(), "TITLE");
    EXPECT_EQ (boundsOf (withIcon.getTitleLabel()), juce::Rectangle<int> (30, 20, 395, 40));
    ASSERT_NE (withIcon.getIcon(), nullptr);
    EXPECT_TRUE (withIcon.getIcon()->isVisible());
    EXPECT_EQ (withIcon.getIconArea(), juce::Rectangle<int> (30, 60, 45, 130));
    // The sign is scaled by a transform, so its drawn bounds are compared after it; taking 0.01
    // off each side allows for rounding in the floats.
    EXPECT_TRUE (withIcon.getIconArea().toFloat().contains (withIcon.getIcon()->getDrawableBounds()
                                                                .transformedBy (withIcon.getIcon()->getTransform())
                                                                .reduced (0.01f)));
    // The body starts 10 pixels after the sign's area, 30 + 45 + 10 = 85, and ends at the right
    // margin: 85 + 340 = 425 = 455 - 30.
    EXPECT_EQ (boundsOf (withIcon.getBodyLabel()), juce::Rectangle<int> (85, 60, 340, 130));
    EXPECT_EQ (boundsOf (withIcon.getCancelButton()), juce::Rectangle<int> (30, 230, 120, 50));
    EXPECT_EQ (boundsOf (withIcon.getOkButton()), juce::Rectangle<int> (305, 230, 120, 50));

    ModernGenericDialogueComponent plain ("TITLE", "MESSAGE", false);
    EXPECT_EQ (plain.getIcon(), nullptr);
    EXPECT_FALSE (hasDrawableChild (plain));
    // Without the sign the body takes its 45 pixels and the gap of 10 as well: 340 + 55 = 395.
    EXPECT_EQ (boundsOf (plain.getBodyLabel()), juce::Rectangle<int> (30, 60, 395, 130));

    // Narrower than the margins: every child and the sign's area collapse to no width, and
    // nothing fails (the sign keeps its last fit).
    withIcon.setSize (50, 300);
    // Two margins of 30 in a width of 50 would leave -10, which has to become 0.
    for (auto* child : withIcon.getChildren())
    {
        if (child != withIcon.getIcon())
        {
            EXPECT_EQ (child->getWidth(), 0) << child->getName();
        }
    }
    EXPECT_EQ (withIcon.getIconArea().getWidth(), 0);
    withIcon.setSize (0, 0);
    Snapshot shown (withIcon);
}

TEST_F (Dialogues, ModernContentsPaintTheirBackgroundInTheSchemeColour)
{
    double progress = 0.0;
    ModernGenericDialogueComponent message ("TITLE", "", false);
    ModernGenericProgressComponent waiting ("TITLE", "", progress);
    const auto expected = lookAndFeel.findColour (ZoModernLookAndFeel::backgroundColourId);
    for (auto* content : { static_cast<juce::Component*> (&message), static_cast<juce::Component*> (&waiting) })
    {
        Snapshot shown (*content);
        // The strip stops above the title at y 20, and the intersection cuts it from 455 to 400
        // for the narrower progress content.
        EXPECT_TRUE (shown.regionIs (juce::Rectangle<int> (0, 0, 455, 15).getIntersection (content->getLocalBounds()), expected))
            << describe (shown.pixelAt (2, 2));
    }
}

TEST_F (Dialogues, ClassicMessageContentLaysOutOnItsPanel)
{
    GenericDialogueComponent content ("TITLE", "MESSAGE");
    ASSERT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (content.getName(), "TITLE");
    EXPECT_EQ (boundsOf (content.getTitleLabel()), juce::Rectangle<int> (8, 8, 384, 40));
    EXPECT_EQ (boundsOf (content.getCancelButton()), juce::Rectangle<int> (43, 216, 120, 60));
    EXPECT_EQ (boundsOf (content.getOkButton()), juce::Rectangle<int> (237, 216, 120, 60));
    EXPECT_EQ (boundsOf (content.getBodyLabel()), juce::Rectangle<int> (40, 88, 320, 112));
    EXPECT_EQ (content.getTitleLabel().getFont().getTypefaceName(), "Zurich BdEx BT");
    EXPECT_TRUE (content.getTitleLabel().getFont().isBold());
    EXPECT_EQ (content.getBodyLabel().getJustificationType(), juce::Justification::topLeft);

    // The panel picture fills the content over white, whatever the content's size.
    content.setSize (500, 400);
    // The picture keeps its 400 x 300 at this larger size, so the last region, from (420, 320),
    // shows only the white beneath.
    Snapshot shown (content);
    EXPECT_FALSE (shown.regionIs ({ 100, 20, 200, 4 }, juce::Colours::white, 8)) << "the panel picture is drawn";
    EXPECT_TRUE (shown.regionIs ({ 420, 320, 60, 60 }, juce::Colours::white)) << "white beyond 400 x 300";
}

//==============================================================================
namespace
{
// One way of ending the modal message and what the window must report for it.
struct ModalCase
{
    const char* what;
    Style style;
    bool withCancel;
    std::function<void (ModalDriver::Answer&)> answer;
    int result;
    // Whether the window must report the command modifier as held at the OK click; the other cases
    // expect no modifiers.
    bool command;
};

// The two contents spell the name differently, and the buttons are looked up by it.
juce::String okName (Style style) { return style == Style::Modern ? "OK Button" : "Ok Button"; }
} // namespace

TEST_F (Dialogues, ModalMessageGivesOneForOkAndZeroForCancelEscapeAndClose)
{
    // In JUCE isCommandDown() means Ctrl on Windows and Linux, which the command column relies on.
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // Every way out runs in both styles. Escape and close are tried with and without a Cancel
    // button, since they have to give 0 even when none is shown.
    const ModalCase cases[] = {
        { "OK", Style::Modern, false, [] (auto& a) { a.click ("OK Button"); }, 1, false },
        { "OK", Style::Classic, false, [] (auto& a) { a.click ("Ok Button"); }, 1, false },
        { "Ctrl-OK", Style::Modern, true, [ctrl] (auto& a) { a.click ("OK Button", ctrl); }, 1, true },
        { "Ctrl-OK", Style::Classic, true, [ctrl] (auto& a) { a.click ("Ok Button", ctrl); }, 1, true },
        { "Cancel", Style::Modern, true, [] (auto& a) { a.click ("Cancel Button"); }, 0, false },
        { "Cancel", Style::Classic, true, [] (auto& a) { a.click ("Cancel Button"); }, 0, false },
        { "Escape", Style::Modern, false, [] (auto& a) { a.pressEscape(); }, 0, false },
        { "Escape", Style::Classic, true, [] (auto& a) { a.pressEscape(); }, 0, false },
        { "close", Style::Modern, true, [] (auto& a) { a.close(); }, 0, false },
        { "close", Style::Classic, false, [] (auto& a) { a.close(); }, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.what) + (c.style == Style::Modern ? " modern" : " classic"));
        GenericDialogueWindow window ("Connection error", "First paragraph.\n\nSecond one.", c.style, 1);
        window.showCancelButton = c.withCancel;

        ModalDriver driver;
        // Queued now and run while the modal call below is waiting. The reference is kept so that
        // the case can add its own closing step after these checks; the lambda may capture locals
        // by reference because the script ends within this pass.
        auto& answer = driver.answer().then ([&] (ModalView& v) {
            EXPECT_EQ (v.getTitle(), "CONNECTION ERROR");
            EXPECT_TRUE (v.showsText ("CONNECTION ERROR"));
            EXPECT_TRUE (v.showsText ("FIRST PARAGRAPH.\n\nSECOND ONE.")) << "capitals, the empty line kept";
            EXPECT_EQ (v.findButton ("Cancel Button") != nullptr, c.withCancel);
            EXPECT_NE (v.findButton (okName (c.style)), nullptr);
            EXPECT_EQ (hasDrawableChild (v.getComponent()), c.style == Style::Modern)
                << "only the modern content shows the warning sign";
        });
        c.answer (answer);

        EXPECT_EQ (window.showModalDialogue (nullptr), c.result);
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_EQ (window.getOkModifiers().isCommandDown(), c.command);
        // Not only is command absent: without Ctrl there must be no modifier flag at all, also for
        // Cancel, Escape and close.
        EXPECT_EQ (window.getOkModifiers().getRawFlags() == 0, ! c.command);
        // The next case has to start with no dialogue open, or its driver could meet this one.
        EXPECT_TRUE (waitUntilNoDialogs());
    }
}

TEST_F (Dialogues, ModalMessageCentresOnTheGivenComponent)
{
    juce::Component owner;
    owner.setBounds (100, 100, 600, 500);
    testsupport::InputInjector shown (owner);

    GenericDialogueWindow window ("Notice", "Text", Style::Modern, 0);
    ModalDriver driver;
    juce::Point<int> centre;
    // The centre is read while the dialogue is open, as it is gone when the modal call returns.
    driver.answer()
        .then ([&] (ModalView& v) { centre = v.getComponent().getScreenBounds().getCentre(); })
        .click ("OK Button");
    EXPECT_EQ (window.showModalDialogue (&owner), 1);
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_LE (centre.getDistanceFrom (owner.getScreenBounds().getCentre()), 30) << centre.toString();
}

TEST_F (Dialogues, NonModalMessageShowsOnceAndClosesOnRequest)
{
    {
        GenericDialogueWindow never ("Notice", "Text", Style::Modern, 0);
        // Closing before any show has nothing to close and must do no harm.
        never.closeDialogue();
        EXPECT_TRUE (openDialogs().empty());
    }

    GenericDialogueWindow window ("Clock error", "The clock is lost.", Style::Classic, 0);
    window.showDialogue (nullptr);
    // A SafePointer turns null when its component is deleted, so it proves that the old content is
    // destroyed. Comparing addresses would not, as a new one may get the same address.
    juce::Component::SafePointer<juce::Component> first (window.getContent());
    ASSERT_EQ (openDialogs().size(), 1u);
    EXPECT_EQ (openDialogs().front()->getName(), "CLOCK ERROR");

    window.showDialogue (nullptr);
    EXPECT_EQ (first, nullptr) << "the second show builds a fresh content";
    ASSERT_EQ (openDialogs().size(), 1u);
    EXPECT_EQ (openDialogs().front()->getContentComponent(), window.getContent());
    EXPECT_EQ (window.getDialogWindow(), openDialogs().front());

    window.closeDialogue();
    EXPECT_TRUE (openDialogs().empty());
    EXPECT_EQ (window.getDialogWindow(), nullptr);
    window.closeDialogue();

    // Closed by the user: a later close does nothing, a later show opens a new dialog.
    {
        ModalDriver driver;
        driver.answer().pressEscape();
        // This show returns with the dialogue still open, so the queued Escape is waited for by
        // the next call.
        window.showDialogue (nullptr);
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_TRUE (waitUntilNoDialogs());
    }
    EXPECT_EQ (window.getDialogWindow(), nullptr);
    // The dialog is gone but the content stays with the window until the next show or its
    // destruction.
    EXPECT_NE (window.getContent(), nullptr);
    window.closeDialogue();
    EXPECT_TRUE (openDialogs().empty());

    {
        ModalDriver driver;
        // The stored modifiers are filled in on this route too, although no modal call returns a
        // result.
        driver.answer().click ("Ok Button", juce::ModifierKeys::ctrlModifier);
        window.showDialogue (nullptr);
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_TRUE (waitUntilNoDialogs());
        EXPECT_TRUE (window.getOkModifiers().isCommandDown());
    }

    // Destroying the window closes a dialog that is still open.
    {
        GenericDialogueWindow warning ("Warning", "Text", Style::Modern, 1);
        warning.showDialogue();
        EXPECT_EQ (openDialogs().size(), 1u);
    }
    EXPECT_TRUE (openDialogs().empty());
}

TEST_F (Dialogues, UnknownStyleShowsNothing)
{
    // 7 matches neither style, so no content is made; the modal call then returns 0, the same as a
    // cancel.
    GenericDialogueWindow window ("Notice", "Text", static_cast<Style> (7), 0);
    EXPECT_EQ (window.showModalDialogue (nullptr), 0);
    window.showDialogue();
    EXPECT_EQ (window.getContent(), nullptr);
    EXPECT_TRUE (openDialogs().empty());

    double progress = 0.0;
    GenericProgressDialogueWindow waiting (static_cast<Style> (7), "Wait", "Text", progress);
    waiting.showDialogue();
    waiting.setProgressBarPercentageDisplay (true);
    EXPECT_EQ (waiting.getContent(), nullptr);
    EXPECT_TRUE (openDialogs().empty());
}

//==============================================================================
TEST_F (Dialogues, ProgressContentsLayOutAndShowTheValueTheOwnerKeeps)
{
    // One value for both contents. Each bar keeps a reference to it, so it is declared first and
    // outlives them.
    double progress = 0.25;
    GenericProgressDialogueComponent classic ("TITLE", "MESSAGE", progress);
    ASSERT_EQ (classic.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (boundsOf (classic.getTitleLabel()), juce::Rectangle<int> (8, 8, 384, 40));
    EXPECT_EQ (boundsOf (classic.getBodyLabel()), juce::Rectangle<int> (40, 88, 320, 40));
    EXPECT_EQ (boundsOf (classic.getProgressBar()), juce::Rectangle<int> (49, 149, 302, 32));
    EXPECT_EQ (boundsOf (classic.getCancelButton()), juce::Rectangle<int> (43, 216, 120, 60));
    classic.setSize (500, 300);
    EXPECT_EQ (boundsOf (classic.getProgressBar()), juce::Rectangle<int> (99, 149, 302, 32));

    ModernGenericProgressComponent modern ("TITLE", "MESSAGE", progress);
    ASSERT_EQ (modern.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (boundsOf (modern.getTitleLabel()), juce::Rectangle<int> (30, 20, 340, 40));
    EXPECT_EQ (boundsOf (modern.getBodyLabel()), juce::Rectangle<int> (40, 80, 320, 40));
    EXPECT_EQ (boundsOf (modern.getProgressBar()), juce::Rectangle<int> (49, 140, 302, 32));
    // The only button takes the place at the right: 400 - 30 - 120 = 250.
    EXPECT_EQ (boundsOf (modern.getCancelButton()), juce::Rectangle<int> (250, 230, 120, 50));
    // The flags are left (1) plus top (8), which is JUCE's topLeft.
    EXPECT_EQ (modern.getBodyLabel().getJustificationType().getFlags(), 9);

    for (auto* bar : { &classic.getProgressBar(), &modern.getProgressBar() })
    {
        // Each bar is switched through the interface of its own content; both branches are cast to
        // it so that the conditional has one type. 0.25 then reads 25%.
        EXPECT_EQ (progressBarText (*bar), "") << "no percentage at first";
        (bar == &classic.getProgressBar() ? static_cast<GenericProgressInterface&> (classic)
                                          : static_cast<GenericProgressInterface&> (modern))
            .setProgressBarPercentageDisplay (true);
        EXPECT_EQ (progressBarText (*bar), "25%");
    }
}

TEST_F (Dialogues, ProgressDialogueOpensAtOnceAndClosesWithItsOwner)
{
    double progress = 0.5;
    {
        GenericProgressDialogueWindow modern (Style::Modern, "Checking for updates", "Please wait", progress);
        modern.showDialogue();
        ASSERT_EQ (openDialogs().size(), 1u);
        EXPECT_EQ (openDialogs().front()->getName(), "CHECKING FOR UPDATES");
        // Null unless the style chose this class, so the assertion checks the choice as well as
        // the content.
        auto* content = dynamic_cast<ModernGenericProgressComponent*> (modern.getContent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getTitleLabel().getText(), "CHECKING FOR UPDATES");
        EXPECT_EQ (content->getBodyLabel().getText(), "PLEASE WAIT");
        EXPECT_FALSE (content->getCancelButton().isVisible()) << "hidden unless asked for";

        // Set while the dialogue is open, this must reach the bar already on screen: 0.5 reads
        // 50%.
        modern.setProgressBarPercentageDisplay (true);
        EXPECT_TRUE (modern.getProgressBarPercentageDisplay());
        EXPECT_EQ (progressBarText (content->getProgressBar()), "50%");
    }
    EXPECT_TRUE (openDialogs().empty()) << "destroying the owner's object closes the dialog";

    {
        GenericProgressDialogueWindow classic (Style::Classic, "Wait", "Text", progress);
        classic.showDialogue();
        auto* content = dynamic_cast<GenericProgressDialogueComponent*> (classic.getContent());
        ASSERT_NE (content, nullptr);
        EXPECT_TRUE (content->getCancelButton().isVisible()) << "the classic content always shows Cancel";

        // Shown again: still one dialog.
        classic.showDialogue();
        EXPECT_EQ (openDialogs().size(), 1u);
    }
    EXPECT_TRUE (openDialogs().empty());
}

TEST_F (Dialogues, ProgressDialogueEndsOnCancelAndOnEscapeLeavingTheContentToItsOwner)
{
    double progress = 0.0;
    for (const auto style : { Style::Modern, Style::Classic })
    {
        SCOPED_TRACE (style == Style::Modern ? "modern" : "classic");
        GenericProgressDialogueWindow window (style, "Wait", "Text", progress);
        // Needed for the modern content, which hides Cancel by default; the classic one shows it
        // anyway.
        window.showCancelButton = true;
        {
            ModalDriver driver;
            driver.answer().click ("Cancel Button");
            window.showDialogue();
            EXPECT_TRUE (driver.runUntilAnswered());
            EXPECT_TRUE (waitUntilNoDialogs());
        }
        EXPECT_EQ (window.getDialogWindow(), nullptr);

        {
            ModalDriver driver;
            driver.answer().pressEscape();
            // The same window opens again after a cancel, so its closing must leave it ready for
            // another show.
            window.showDialogue();
            EXPECT_TRUE (driver.runUntilAnswered());
            EXPECT_TRUE (waitUntilNoDialogs());
        }
        EXPECT_NE (window.getContent(), nullptr);
        // Destroyed now: only the content is left to delete.
    }
    EXPECT_TRUE (openDialogs().empty());
}

TEST_F (Dialogues, TheBottomButtonsOfEveryModernContentReadAsEnabled)
{
    // The brightest text pixel of a button: the look's grey button text (0xff6d6e70) on the
    // dark dialogue background reads as a disabled button.
    const auto brightest = [] (juce::Button& button) {
        // A single maximum over all pixels finds the text without knowing where it is drawn; a
        // mean would be ruled by the background.
        const Snapshot shot (button);
        float most = 0.0f;
        for (int y = 0; y < button.getHeight(); ++y)
            for (int x = 0; x < button.getWidth(); ++x)
                most = juce::jmax (most, shot.pixelAt (x, y).getBrightness());
        return most;
    };
    ModernGenericDialogueComponent message ("WARNING", "MESSAGE", true);
    double progress = 0.0;
    ModernGenericProgressComponent waiting ("TITLE", "", progress);
    for (auto* button : { static_cast<juce::Button*> (&message.getOkButton()), static_cast<juce::Button*> (&message.getCancelButton()),
                          static_cast<juce::Button*> (&waiting.getCancelButton()) })
    {
        SCOPED_TRACE (button->getButtonText());
        // Brightness is the largest channel over 255. The grey's is 0x70, so 112 / 255 = 0.44
        // fails here, and only nearly white text passes.
        EXPECT_GT (brightest (*button), 0.9f);
    }

    // A disabled one still looks it.
    message.getOkButton().setEnabled (false);
    EXPECT_LT (brightest (message.getOkButton()), 0.6f);
}
