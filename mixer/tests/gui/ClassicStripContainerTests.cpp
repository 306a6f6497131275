/*
 * Checks how a ChannelStripContainer turns the modes of one channel or a pair into strips, a link
 * button, a width and a view format, and which picture the link button draws. A container is built
 * through make() on simulated channels, and the effect of later mode changes or clicks is read
 * back from it. The view format changes at once, while strip positions settle only when the
 * container's animator is idle, so final positions after a click are read after running the
 * message loop. The button test needs no container.
 */
#include "ClassicFixture.h"

#include <mixer/gui/Artwork.h>
#include <mixer/windows/ChannelStripContainer.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/Snapshot.h>

using namespace mixertest;
using testsupport::Snapshot;
using Mode = InputChannelModel::Mode;
using Type = ZoTypes::ChannelType;

namespace
{
class ClassicContainerTest : public ClassicSimTest
{
protected:
    void TearDown() override
    {
        // The injector works on the holder, the holder has the container as a child, and the
        // container uses models of the interface, so they go in this order and before the base
        // class's teardown.
        input.reset();
        holder.reset();
        container.reset();
        ClassicSimTest::TearDown();
    }

    // Builds the container under test; the returned reference is valid until the next make() or
    // the teardown. A null partner makes a single channel. The lambda counts size notifications in
    // sizeChanges, which make() does not reset.
    ChannelStripContainer& make (InputChannelModel* model, InputChannelModel* partner)
    {
        container = std::make_unique<ChannelStripContainer> (model, partner, interface->getMonitorController(), &factory,
                                                             [this] { ++sizeChanges; });
        return *container;
    }

    /** Puts the container into a window on the desktop, for clicks. */
    void showOnDesktop()
    {
        // Needs a container from make(). The holder takes it as a child without owning it. At (20,
        // 20) a 200 x 640 pair reaches to (220, 660), which is inside the 300 x 700 holder, so the
        // link button can be clicked.
        holder = std::make_unique<juce::Component> ("holder");
        holder->setBounds (100, 100, 300, 700);
        holder->addAndMakeVisible (*container);
        container->setTopLeftPosition (20, 20);
        input = std::make_unique<testsupport::InputInjector> (*holder);
    }

    bool finishSlides()
    {
        auto& animator = container->getAnimator();
        return testsupport::runMessageLoopUntil ([&animator] { return ! animator.isAnimating(); }, 5000);
    }

    InputChannelModel* left() const { return channel (Type::Analogue, 0); }
    InputChannelModel* right() const { return channel (Type::Analogue, 1); }
    InputChannelModel* talkback() const { return channel (Type::Talkback); }

    std::unique_ptr<ChannelStripContainer> container;
    std::unique_ptr<juce::Component> holder;
    std::unique_ptr<testsupport::InputInjector> input;
    int sizeChanges = 0;
};

// One row of the mode table. The later tests show the names behind some format numbers: 0 is
// monoPair, 1 stereoPair, 3 talkbackSecond and 5 none. rightOrStereo is the stereo strip's name in
// format 1 and the right strip's otherwise; left is not compared in format 1.
struct FormatCase
{
    const char* what;
    int modelMode, partnerMode; // partnerMode -1: a single channel
    int format, width;
    bool linkShown, linkOn;
    const char* left;
    const char* rightOrStereo;
};
} // namespace

TEST_F (ClassicContainerTest, TheModesChooseTheStripsTheLinkButtonAndTheWidth)
{
    const FormatCase cases[] = {
        { "mono pair", Mode::Mono, Mode::Mono, 0, 200, true, false, "Mono 0", "Mono 1" },
        { "linked pair", Mode::StereoLeft, Mode::StereoRight, 1, 200, true, true, "", "Stereo 0+1" },
        { "talkback first", Mode::Talkback, Mode::Mono, 2, 200, false, false, "Talkback 0", "Mono 1" },
        { "talkback second", Mode::Mono, Mode::Talkback, 3, 200, false, false, "Mono 0", "Talkback 1" },
        { "single talkback", Mode::Talkback, -1, 4, 100, false, false, "Talkback 2", "" },
        { "single mono", Mode::Mono, -1, 5, 0, false, false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The old container goes before the modes are touched, so it cannot react to the next
        // row's setup.
        container.reset();
        const bool single = c.partnerMode < 0;
        auto* model = single ? talkback() : left();
        auto* partner = single ? nullptr : right();
        // The rows share their channels, so each row starts again from mono; the linked row would
        // otherwise leave its stereo modes to the next one.
        for (auto* ch : { model, partner })
            if (ch != nullptr)
                ch->setMode (Mode::Mono);
        if (partner != nullptr)
            partner->setMode (c.partnerMode);
        model->setMode (c.modelMode);

        auto& box = make (model, partner);
        EXPECT_EQ (box.getViewFormat(), c.format);
        // Each strip is 100 wide, so a pair gives 200, a lone talkback 100 and a lone mono channel
        // 0.
        EXPECT_EQ (box.getBounds().getWidth(), c.width);
        EXPECT_EQ (box.getHeight(), 640);
        EXPECT_EQ (box.getLinkButton().isVisible(), c.linkShown);
        EXPECT_EQ (box.getLinkButton().getToggleState(), c.linkOn);
        EXPECT_EQ (box.getLinkButton().getName(), "Channel Link Button");
        // withY (0) takes the vertical position out of the comparison; it is checked below for
        // formats 0 and 1. From x 83 to 118 the button lies across the seam between the two strips
        // at 100.
        EXPECT_EQ (box.getLinkButton().getBounds().withY (0), juce::Rectangle<int> (83, 0, 35, 35));
        // The last child is the front one in JUCE; behind the strips the button would be covered
        // and miss its clicks.
        EXPECT_EQ (box.getChildComponent (box.getNumChildComponents() - 1), &box.getLinkButton()) << "the button is in front";

        if (c.format == 1)
        {
            ASSERT_NE (box.getStereoStrip(), nullptr);
            EXPECT_EQ (box.getStereoStrip()->getName(), c.rightOrStereo);
            EXPECT_EQ (box.getStereoStrip()->getBounds(), juce::Rectangle<int> (0, 0, 200, 640));
            EXPECT_EQ (box.getLinkButton().getY(), ClassicTestFactory::stereoLinkY);
        }
        else
        {
            EXPECT_EQ (box.getStereoStrip(), nullptr);
            // A strip that does not exist is compared as an empty name, so one check covers both
            // its presence and its name.
            EXPECT_EQ (box.getLeftStrip() != nullptr ? box.getLeftStrip()->getName() : juce::String(), c.left);
            EXPECT_EQ (box.getRightStrip() != nullptr ? box.getRightStrip()->getName() : juce::String(), c.rightOrStereo);
            if (box.getRightStrip() != nullptr)
            {
                EXPECT_EQ (box.getRightStrip()->getBounds(), juce::Rectangle<int> (100, 0, 100, 640));
            }
            if (box.getLeftStrip() != nullptr)
            {
                EXPECT_EQ (box.getLeftStrip()->getBounds(), juce::Rectangle<int> (0, 0, 100, 640));
            }
        }
        if (c.format == 0)
        {
            EXPECT_EQ (box.getLinkButton().getY(), ClassicTestFactory::monoLinkY);
        }
    }
}

TEST_F (ClassicContainerTest, ClickingTheLinkOfALinkedPairUnlinksItAndTheMonoStripsSlideBackIn)
{
    right()->setMode (Mode::StereoRight);
    left()->setMode (Mode::StereoLeft);
    auto& box = make (left(), right());
    ASSERT_EQ (box.getViewFormat(), ChannelStripContainer::stereoPair);
    ASSERT_TRUE (box.getLinkButton().getToggleState());
    // Kept to show further down that unlinking leaves this same strip object in place.
    auto* stereo = box.getStereoStrip();
    showOnDesktop();

    input->click (box.getLinkButton());
    EXPECT_EQ (left()->getMode(), Mode::Mono);
    EXPECT_EQ (right()->getMode(), Mode::Mono);
    EXPECT_EQ (box.getViewFormat(), ChannelStripContainer::monoPair);
    EXPECT_FALSE (box.getLinkButton().getToggleState());
    ASSERT_NE (box.getLeftStrip(), nullptr);
    ASSERT_NE (box.getRightStrip(), nullptr);
    EXPECT_EQ (box.getStereoStrip(), stereo) << "the stereo strip stays behind the mono strips";
    EXPECT_EQ (box.getIndexOfChildComponent (stereo), 0);
    EXPECT_TRUE (box.getAnimator().isAnimating());
    // The slide may already have moved by an unknown amount, so these two checks only test the
    // side each strip comes from.
    EXPECT_LE (box.getLeftStrip()->getX(), 0) << "coming in from the left";
    EXPECT_GE (box.getRightStrip()->getX(), 100) << "coming in from the right";

    ASSERT_TRUE (finishSlides());
    EXPECT_EQ (box.getLeftStrip()->getX(), 0);
    EXPECT_EQ (box.getRightStrip()->getX(), 100);
    EXPECT_EQ (box.getLinkButton().getY(), ClassicTestFactory::monoLinkY);
    EXPECT_TRUE (box.getLinkButton().isVisible());

    // And linked again: the stereo strip comes behind them while they slide apart.
    input->click (box.getLinkButton());
    EXPECT_EQ (left()->getMode(), Mode::StereoLeft);
    EXPECT_EQ (right()->getMode(), Mode::StereoRight);
    EXPECT_EQ (box.getViewFormat(), ChannelStripContainer::stereoPair);
    EXPECT_TRUE (box.getLinkButton().getToggleState());
    ASSERT_TRUE (finishSlides());
    // The mono strips are kept and parked just outside the 200 wide container: the left one covers
    // -100 to 0 and the right one 200 to 300, so neither hides the stereo strip.
    EXPECT_EQ (box.getLeftStrip()->getX(), -100);
    EXPECT_EQ (box.getRightStrip()->getX(), 200);
    EXPECT_EQ (box.getIndexOfChildComponent (box.getStereoStrip()), 0);
    EXPECT_EQ (box.getLinkButton().getY(), ClassicTestFactory::stereoLinkY);
}

TEST_F (ClassicContainerTest, APartnerLeavingTheLinkAloneChangesNothingUntilTheFirstChannelFollows)
{
    right()->setMode (Mode::StereoRight);
    left()->setMode (Mode::StereoLeft);
    auto& box = make (left(), right());
    const auto stereoBuilt = factory.built["Stereo"];

    // The first channel is still StereoLeft, and the container goes by that: no new stereo strip
    // is built and the button stays on, although the partner is mono already.
    right()->setMode (Mode::Mono);
    EXPECT_EQ (box.getViewFormat(), ChannelStripContainer::stereoPair);
    EXPECT_TRUE (box.getLinkButton().getToggleState());
    EXPECT_EQ (factory.built["Stereo"], stereoBuilt);
    EXPECT_EQ (box.getLeftStrip(), nullptr);

    left()->setMode (Mode::Mono);
    EXPECT_EQ (box.getViewFormat(), ChannelStripContainer::monoPair);
    EXPECT_FALSE (box.getLinkButton().getToggleState());
    EXPECT_NE (box.getLeftStrip(), nullptr);

    // A partner leaving talkback brings the mono pair back.
    right()->setMode (Mode::Talkback);
    EXPECT_EQ (box.getViewFormat(), ChannelStripContainer::talkbackSecond);
    EXPECT_FALSE (box.getLinkButton().isVisible());
    right()->setMode (Mode::Mono);
    EXPECT_EQ (box.getViewFormat(), ChannelStripContainer::monoPair);
    EXPECT_TRUE (box.getLinkButton().isVisible());
    EXPECT_EQ (sizeChanges, 0) << "a pair keeps its width";
}

TEST_F (ClassicContainerTest, ASingleChannelLeavingTalkbackShrinksToNothingAndSaysSo)
{
    talkback()->setMode (Mode::Talkback);
    auto& box = make (talkback(), nullptr);
    ASSERT_EQ (box.getWidth(), 100);
    ASSERT_NE (box.getLeftStrip(), nullptr);
    // Building may have counted too, so the count restarts here: going from 100 to 0 makes it 1,
    // and back to 100 makes it 2.
    sizeChanges = 0;

    talkback()->setMode (Mode::Mono);
    EXPECT_EQ (box.getViewFormat(), ChannelStripContainer::none);
    EXPECT_EQ (box.getWidth(), 0);
    EXPECT_EQ (box.getLeftStrip(), nullptr);
    EXPECT_EQ (box.getNumChildComponents(), 1) << "only the hidden link button is left";
    EXPECT_EQ (sizeChanges, 1);

    talkback()->setMode (Mode::Talkback);
    EXPECT_EQ (box.getWidth(), 100);
    EXPECT_EQ (sizeChanges, 2);
    EXPECT_FALSE (box.getLinkButton().isVisible());

    // A single channel has no link: a click on its (hidden) button sets no mode.
    box.getLinkButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (talkback()->getMode(), Mode::Talkback);
}

TEST_F (ClassicContainerTest, AnUnknownFormatOnlyBringsTheLinkButtonToTheFront)
{
    auto& box = make (left(), right());
    const auto* first = box.getLeftStrip();
    // make() leaves the button in front, so without this step the check below would pass even if
    // setViewFormat() did nothing. 9 lies outside the formats 0 to 5 in the table above.
    box.getLinkButton().toBack();
    box.setViewFormat (9);
    EXPECT_EQ (box.getLeftStrip(), first);
    EXPECT_EQ (box.getChildComponent (box.getNumChildComponents() - 1), &box.getLinkButton());
    EXPECT_EQ (box.getWidth(), 200);
}

//==============================================================================
TEST (ChannelLinkButtonTest, EachStateDrawsItsOwnPicture)
{
    ChannelLinkButton button;
    EXPECT_EQ (button.getName(), "Channel Link Button");

    struct Case
    {
        bool toggled, over, down;
        const char* picture;
    };
    // All eight combinations of the three flags. A pressed button ignores the hover: false, true,
    // true gives downOn. The names ending in On belong to the untoggled button, the others to the
    // toggled one.
    const Case cases[] = {
        { false, false, false, "normalOn" }, { false, true, false, "overOn" }, { false, false, true, "downOn" },
        { false, true, true, "downOn" },     { true, false, false, "normal" }, { true, true, false, "over" },
        { true, false, true, "down" },       { true, true, true, "down" },
    };
    for (const auto& c : cases)
    {
        const auto expected = artwork::get (juce::String ("resource_ChannelLinkButton_stereoLink_") + c.picture
                                            + "_70x70_200x468y_png");
        ASSERT_TRUE (expected.isValid()) << c.picture;
        EXPECT_EQ (expected.getWidth(), 70);
        // getPixelData() gives the image's shared pixel object, so this compares identity and not
        // colours: the button has to hold the very picture that artwork::get returns.
        EXPECT_EQ (button.pictureFor (c.toggled, c.over, c.down).getPixelData(), expected.getPixelData()) << c.picture;
    }

    // Probed as drawn, 35 x 35: unlinked shows two dots apart, linked one in the middle.
    button.setSize (35, 35);
    const auto paint = [&button] (bool linked) {
        button.setToggleState (linked, juce::dontSendNotification);
        return Snapshot (button);
    };
    const auto unlinked = paint (false);
    const auto linked = paint (true);
    const auto bright = [] (juce::Colour c) { return c.getBrightness() > 0.7f; };
    // The squares are centred on pixels 9, 17 and 25, so they sit evenly about the middle of the
    // 35 wide button. Averaging nine pixels keeps one soft edge pixel from deciding the result.
    const juce::Rectangle<int> leftDot (8, 16, 3, 3), middle (16, 16, 3, 3), rightDot (24, 16, 3, 3);
    EXPECT_TRUE (bright (unlinked.averageColour (leftDot))) << Snapshot::describe (unlinked.averageColour (leftDot));
    EXPECT_TRUE (bright (unlinked.averageColour (rightDot)));
    EXPECT_FALSE (bright (unlinked.averageColour (middle)));
    EXPECT_TRUE (bright (linked.averageColour (middle))) << Snapshot::describe (linked.averageColour (middle));
    EXPECT_FALSE (bright (linked.averageColour (leftDot)));
    EXPECT_FALSE (bright (linked.averageColour (rightDot)));
}
