/*
 * Shows the login dialog with the built resource pack installed and checks both its pixels and its
 * texts. The services the dialog works with are registered first, then the dialog is put on the
 * desktop and a snapshot is taken. The pixel checks compare regions of that snapshot with the
 * background colour, and the text checks compare labels with what the message accessor returns.
 */
#include "ResourceKitFixture.h"

#include <DialogTestSupport.h>

#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/LoginDialogComponent.h>
#include <VxGUI/ImageWidgets.h>

#include <VxCommon/ServiceLocator.h>
#include <VxCommon/SocialNetworks.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

using kittest::PackTest;
using testsupport::Snapshot;

TEST_F (PackTest, TheLoginDialogRendersFromThePackWithItsTexts)
{
    // The dialog as the program shows it on a 1280 x 1024 screen, everything from the pack.
    guitest::FixedDesktopService desktop ({ 0, 0, 1280, 1024 });
    common::DefaultSocialNetworkService networks (common::DefaultSocialNetworkService::makerPages());
    auto& locator = common::ServiceLocator::instance();
    locator.registerServiceInstance<gui::DesktopService> (gui::DesktopService::serviceKey, &desktop, false);
    locator.registerServiceInstance<common::SocialNetworkService> (common::SocialNetworkService::serviceKey, &networks, false);
    env.initialiseTheme();

    // The desktop and network services are locals declared earlier, so they are destroyed after
    // the dialog that may use them.
    gui::LoginDialogComponent dialog ("dialogs/common", "", false);
    dialog.setOpaque (true);
    dialog.addToDesktop (0);
    dialog.setVisible (true);
    // Gives messages queued by showing the dialog 50 ms to be delivered before the snapshot is
    // taken.
    testsupport::runMessageLoopFor (50);

    const Snapshot shot (dialog);
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("VX_KIT_SNAPSHOT_FOLDER", {}); folder.isNotEmpty())
        testsupport::writePng (juce::File (folder).getChildFile ("login.png"), shot.getImage());

    const auto background = dialog.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // Counts the pixels that differ from the background, by more than 0.05 in brightness or at all
    // in hue. On a background of brightness 0.20, a pixel of 0.22 with the same hue does not
    // count, one of 0.30 does.
    auto drawn = [&] (juce::Rectangle<int> region)
    {
        return shot.countPixelsWhere (region, [&] (juce::Colour c) { return std::abs (c.getBrightness() - background.getBrightness()) > 0.05f || c.getHue() != background.getHue(); });
    };

    const auto& frame = dialog.getFrame();
    for (auto* picture : { &frame.getLogo(), &frame.getTopSeparator(), &frame.getBottomSeparator() })
    {
        SCOPED_TRACE (picture->getName());
        ASSERT_FALSE (picture->getBounds().isEmpty());
        // The limit suits thin lines too: a separator 200 wide needs more than 100 drawn pixels,
        // which a single full row reaches.
        EXPECT_GT (drawn (picture->getBounds()), picture->getWidth() / 2);
    }
    EXPECT_FALSE (frame.isNarrowLayout());

    int buttons = 0;
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<gui::DialogButton*> (child))
        {
            ++buttons;
            // A button 100 wide gives slices of 12, 12 and 60 pixels. Each must be more than half
            // drawn over a height of 32, so a 12 pixel slice needs over 192 of its 384 pixels.
            const auto bounds = button->getBounds();
            // The left and right slices at the ends, the middle one stretched between them.
            for (auto slice : { bounds.withWidth (12), bounds.withTrimmedLeft (bounds.getWidth() - 12), bounds.reduced (20, 0) })
                EXPECT_GT (drawn (slice.withHeight (32)), slice.getWidth() * 16) << button->getButtonText();
        }
    // Without this count the loop would pass even if it met no button.
    EXPECT_EQ (buttons, 3);
    EXPECT_EQ (frame.getSocialButtons().size(), 4u);

    common::UserMessageAccessor texts (gui::LoginDialogComponent::messageGroup);
    auto* title = dialog.findChildByName<juce::Label> ("title");
    auto* email = dialog.findChildByName<juce::Label> ("email");
    auto* password = dialog.findChildByName<juce::Label> ("password");
    ASSERT_TRUE (title != nullptr && email != nullptr && password != nullptr);
    EXPECT_EQ (title->getText(), texts ("Title"));
    EXPECT_EQ (email->getText(), texts ("Email"));
    EXPECT_EQ (password->getText(), texts ("Password"));
    // The comparisons above would also hold if label and accessor shared the same wrong text, so
    // the title is pinned to its literal wording.
    EXPECT_EQ (title->getText(), "Sign in to your account");
    EXPECT_EQ (env.getLoggedErrors(), std::vector<juce::String>());
}
