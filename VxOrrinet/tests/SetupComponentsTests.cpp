/*
 * Tests the building blocks of the setup dialog: a panel of labelled rows, the scrolling content
 * with a close button that holds such a panel, and a trash that accepts dragged items. Layout is
 * checked through the bounds after a resize, at exact pixels where the rule is fixed and as limits
 * where it depends on fonts. Clicks and drags are injected as mouse input, and because their
 * effects arrive through the message queue, the tests pump the loop before they look at the
 * outcome.
 */
#include "DialogTestSupport.h"

#include <VxOrrinet/SetupComponents.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

using remote::SetupComponent;
using remote::TrashComponent;
using remote::ViewportAndCloseButton;

namespace
{
// Keep one alive for the whole test and declare it first: components are then created after the
// theme is ready and destroyed before the environment.
struct SetupFixture
{
    SetupFixture() { env.initialiseTheme(); }

    /** A panel with `rows` rows of sliders, the way the setup dialog fills it. */
    static std::unique_ptr<SetupComponent> makeSetup (int rows)
    {
        auto setup = std::make_unique<SetupComponent> (nullptr);
        for (int i = 0; i < rows; ++i)
        {
            // The slider becomes a child owned by the panel, so the reference handed to
            // addLabelAndComponent() stays valid for as long as the panel exists.
            auto& slider = setup->addChild<juce::Slider> ("slider " + juce::String (i));
            setup->addLabelAndComponent ("Setting " + juce::String (i), slider);
        }
        return setup;
    }

    guitest::DialogTestEnvironment env;
};
} // namespace

TEST (SetupComponent, RowsPairANewLabelWithTheCallersComponentInOrder)
{
    SetupFixture f;
    auto setup = SetupFixture::makeSetup (3);
    // An assert, because the loop below indexes the rows.
    ASSERT_EQ (setup->getRows().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& [label, component] = setup->getRows()[(size_t) i];
        EXPECT_EQ (label->getName(), "Setting " + juce::String (i));
        EXPECT_EQ (label->getText(), "Setting " + juce::String (i));
        EXPECT_TRUE (label->isVisible());
        EXPECT_EQ (label->getParentComponent(), setup.get());
        EXPECT_EQ (component->getName(), "slider " + juce::String (i));
        EXPECT_TRUE (component->getWantsKeyboardFocus());
    }
    // Three sliders and the three labels made for them.
    EXPECT_EQ (setup->getOwnedChildren().size(), 6u) << "the labels belong to the panel";
}

TEST (SetupComponent, FittingLaysTheRowsOutDownTheWidthAndTakesTheirSize)
{
    SetupFixture f;
    auto setup = SetupFixture::makeSetup (3);
    // An odd position that no layout would choose, to show that fitting changes the size and
    // leaves the place alone.
    setup->setTopLeftPosition (7, 9);
    // 380 less a margin of 5 on each side leaves room from 5 to 375. The smallest label and
    // component need 120 + 240 = 360, so they fit next to each other.
    setup->fitToWidth (380);

    // The check in the loop adds the gap of 15 to this value, so starting at -15 allows the first
    // row to begin at 0.
    int previousBottom = -15; // the first row starts at the top
    for (const auto& [label, component] : setup->getRows())
    {
        SCOPED_TRACE (label->getText());
        const auto l = label->getBounds();
        const auto c = component->getBounds();
        EXPECT_EQ (l.getX(), 5) << "the row's left margin";
        EXPECT_EQ (l.getY(), c.getY()) << "label and component side by side";
        EXPECT_GE (c.getX(), l.getRight());
        EXPECT_GE (l.getWidth(), 120);
        EXPECT_GE (c.getWidth(), 240);
        EXPECT_LE (c.getWidth(), 300);
        EXPECT_LE (c.getRight(), 375) << "the right margin";
        EXPECT_GE (l.getY(), previousBottom + 15) << "15 pixels under the row above";
        EXPECT_GE (c.getHeight(), 24);
        EXPECT_LE (c.getHeight(), 48);
        // The taller of the two decides where a row ends, and with it where the next one may
        // start.
        previousBottom = juce::jmax (l.getBottom(), c.getBottom());
    }
    EXPECT_EQ (setup->getPosition(), juce::Point<int> (7, 9)) << "position kept";
    EXPECT_EQ (setup->getHeight(), previousBottom) << "sized to the rows";
    EXPECT_LE (setup->getWidth(), 375);

    // Too narrow for label and component side by side: the component wraps under its label.
    setup->fitToWidth (300);
    const auto& [label, component] = setup->getRows().front();
    EXPECT_GE (component->getY(), label->getBottom());
}

TEST (ViewportAndCloseButton, CentresTheButtonUnderAViewportThatLeavesItsMargins)
{
    SetupFixture f;
    ViewportAndCloseButton content (SetupFixture::makeSetup (4), "Close");
    EXPECT_EQ (content.getCloseButton().getButtonText(), "Close");
    EXPECT_EQ (content.getCloseButton().getHeight(), 31);
    // The width follows from the button's text at the fixed height of 31, so a longer caption
    // gives a wider button.
    EXPECT_EQ (content.getCloseButton().getWidth(), content.getCloseButton().getBestWidthForHeight (31));
    EXPECT_TRUE (content.getCloseButton().getWantsKeyboardFocus());
    EXPECT_EQ (content.getViewport().getViewedComponent(), &content.getSetup());

    // Worked for 400 x 300: the button's left is 400/2 - 91/2 = 200 - 45 = 155 and its top is 300
    // - 31 = 269. The viewport keeps 10 at each side, giving 380, and ends 15 above the button,
    // giving 254. At 15 x 20 the button goes negative, 7 - 45 = -38 and 20 - 31 = -11, while the
    // viewport's size stops at 0.
    const struct { int w, h; juce::Rectangle<int> button, viewport; } cases[] = {
        { 400, 300, { 155, 269, 91, 31 }, { 10, 0, 380, 254 } },
        { 401, 300, { 155, 269, 91, 31 }, { 10, 0, 381, 254 } }, // each half truncated
        { 400, 47, { 155, 16, 91, 31 }, { 10, 0, 380, 1 } },
        { 400, 46, { 155, 15, 91, 31 }, { 10, 0, 380, 0 } }, // only the button shows
        { 15, 20, { -38, -11, 91, 31 }, { 10, 0, 0, 0 } },
    };
    // The natural width depends on the font. Fixing it to 91 makes the expected numbers hold
    // everywhere, and resizing the content must not change it back.
    content.getCloseButton().setSize (91, 31);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        content.setSize (c.w, c.h);
        EXPECT_EQ (content.getCloseButton().getBounds(), c.button);
        EXPECT_EQ (content.getViewport().getBounds(), c.viewport);
    }
}

TEST (ViewportAndCloseButton, ScrollsALongPanelVerticallyAndFitsItToTheVisibleWidth)
{
    SetupFixture f;
    ViewportAndCloseButton content (SetupFixture::makeSetup (12), "Close");
    // The viewport gets 200 - 31 - 15 = 154 pixels of height. Twelve rows at least 24 high with
    // gaps of 15 need 453 or more, so the panel has to scroll.
    content.setSize (400, 200);
    auto& viewport = content.getViewport();
    EXPECT_TRUE (viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (viewport.isHorizontalScrollBarShown());
    EXPECT_GT (content.getSetup().getHeight(), viewport.getHeight());
    // The panel is fitted to what remains beside the vertical scrollbar. Fitted to the full width
    // it would need a horizontal one too.
    EXPECT_LE (content.getSetup().getWidth(), viewport.getViewWidth());
    EXPECT_LT (viewport.getViewWidth(), 380) << "the scrollbar's width is left out";
}

TEST (ViewportAndCloseButton, TheCloseButtonEndsTheDialogsModalStateWithZero)
{
    SetupFixture f;
    juce::DialogWindow window ("Setup", juce::Colours::black, true, false);
    // Created with new because setContentOwned() hands it to the window, which deletes it. The
    // plain pointer serves only to reach the button.
    auto* content = new ViewportAndCloseButton (SetupFixture::makeSetup (2), "Close");
    // Sized before it is handed over, since the window takes its own size from the content.
    content->setSize (400, 200);
    window.setContentOwned (content, true);
    window.addToDesktop();
    window.setVisible (true);

    // A value the button does not produce, so the wait below can tell "not ended yet" from the 0
    // that is expected.
    int result = -1;
    testsupport::ModalDriver driver;
    // The window under test is modal itself. The driver must leave it alone, or its answer could
    // end the modal state before the click does.
    driver.ignore (window);
    window.enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }));
    testsupport::InputInjector input (window);
    input.click (content->getCloseButton());
    // JUCE calls the modal callback later from the message loop, not inside the click, so the
    // result has to be waited for.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return result != -1; }));
    EXPECT_EQ (result, 0);
    EXPECT_FALSE (window.isCurrentlyModal());

    // Outside a window the button does nothing.
    ViewportAndCloseButton loose (SetupFixture::makeSetup (1), "Close");
    // triggerClick() only posts the click; draining the queue is what makes the button's handler
    // run. There is no modal window to end, and the test passes if the handler copes with that.
    loose.getCloseButton().triggerClick();
    testsupport::drainMessageQueue();
}

//==============================================================================
namespace
{
/** A window that carries drags from its sources to a trash in its corner. */
struct TrashWindow : juce::Component, juce::DragAndDropContainer
{
    struct Source : juce::Component
    {
        explicit Source (juce::String d) : description (std::move (d)) {}
        void mouseDrag (const juce::MouseEvent&) override
        {
            // Mouse drags arrive again and again during one gesture, so a drag is started only
            // when none is active. The container is found by walking up the parents, which is why
            // the sources must sit inside the window.
            if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
                if (! container->isDragAndDropActive())
                    container->startDragging (description, this);
        }
        juce::String description;
    };

    // Only descriptions that start with "cab:" are wanted by this trash, so one source is accepted
    // and the other refused.
    explicit TrashWindow (TrashComponent::DropAction action) : trash (std::move (action), "cab:")
    {
        setBounds (0, 0, 400, 300);
        accepted.setBounds (10, 10, 40, 40);
        refused.setBounds (10, 100, 40, 40);
        // Only the position is set here; the size comes from the picture.
        trash.setTopLeftPosition (250, 150);
        addAndMakeVisible (accepted);
        addAndMakeVisible (refused);
        addAndMakeVisible (trash);
    }

    Source accepted { "cab:3, 7" };
    Source refused { "ir:3" };
    TrashComponent trash;
};

struct TrashFixture
{
    TrashFixture()
    {
        // Both pictures must exist before a TrashComponent is made. They differ in colour, so a
        // single pixel tells which one is shown.
        env.writeImage ("ui/default/dialogs/common/trash.png", testsupport::makeImage (60, 60, juce::Colours::grey));
        env.writeImage ("ui/default/dialogs/common/trash_on.png", testsupport::makeImage (60, 60, juce::Colours::orange));
    }

    guitest::GuiTestEnvironment env;
};

// Pixel (30, 30) is the middle of the 60 x 60 pictures.
juce::Colour shownColour (const TrashComponent& trash) { return trash.getImage().getPixelAt (30, 30); }
} // namespace

TEST (TrashComponent, LightsUpOnlyWhileAnAcceptedDragHoversAndHandsTheDropOver)
{
    TrashFixture f;
    std::vector<juce::String> drops;
    std::vector<juce::String> statesAtDrop;
    // The action names window while window is still being constructed. That works because the
    // action is stored at first and runs only at a drop.
    TrashWindow window ([&] (const juce::DragAndDropTarget::SourceDetails& details) {
        drops.push_back (details.description.toString());
        // Recorded inside the action, because the state is cleared again right after the drop.
        statesAtDrop.push_back (window.trash.getState());
    });
    testsupport::InputInjector input (window);
    auto& trash = window.trash;
    EXPECT_EQ (trash.getBounds(), juce::Rectangle<int> (250, 150, 60, 60)) << "the picture's size";
    EXPECT_EQ (shownColour (trash), juce::Colours::grey);

    // The centre is (250 + 30, 150 + 30) = (280, 180).
    const auto overTrash = trash.getBounds().getCentre().toFloat();
    // A refused drag never lights it, and cannot be dropped.
    input.mouseDown (window, { 30, 120 });
    // The way is split into six moves, as a real pointer would make: step 3 lands at (155, 150).
    // The early moves start the drag, the last one ends over the trash.
    for (int step = 1; step <= 6; ++step)
        input.mouseDrag (window, juce::Point<float> (30, 120) + (overTrash - juce::Point<float> (30, 120)) * (float) step / 6.0f);
    testsupport::drainMessageQueue();
    EXPECT_EQ (trash.getState(), "");
    input.mouseUp (window, overTrash);
    // The check for no drops means something only once the drag has ended, since a late one could
    // still arrive before that.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! window.isDragAndDropActive(); }));
    EXPECT_TRUE (drops.empty());

    // An accepted drag lights it while over it, and not once it has left.
    input.mouseDown (window, { 30, 30 });
    for (int step = 1; step <= 6; ++step)
        input.mouseDrag (window, juce::Point<float> (30, 30) + (overTrash - juce::Point<float> (30, 30)) * (float) step / 6.0f);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return trash.getState() == "on"; }));
    EXPECT_EQ (shownColour (trash), juce::Colours::orange);
    // Well outside the trash, which begins at x 250 and y 150. The button stays down, so the same
    // drag goes on.
    input.mouseDrag (window, { 150, 50 });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return trash.getState().isEmpty(); }));
    EXPECT_EQ (shownColour (trash), juce::Colours::grey);

    // Back over it and dropped: the action runs while lit, then the trash is empty again.
    input.mouseDrag (window, overTrash);
    // The trash must be lit again before the button is released; otherwise the state recorded at
    // the drop could be that of the earlier leave.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return trash.getState() == "on"; }));
    input.mouseUp (window, overTrash);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! drops.empty(); }));
    EXPECT_EQ (drops, std::vector<juce::String> { "cab:3, 7" });
    EXPECT_EQ (statesAtDrop, std::vector<juce::String> { "on" });
    EXPECT_EQ (trash.getState(), "");
    EXPECT_EQ (shownColour (trash), juce::Colours::grey);
}

TEST (TrashComponent, ThePrefixIsMatchedAtTheStartWithCaseAndAnEmptyOneAcceptsAll)
{
    TrashFixture f;
    // The source component is null and the position is zero, so the answer can depend on the
    // description alone.
    const auto details = [] (const juce::String& description) {
        return juce::DragAndDropTarget::SourceDetails (description, nullptr, {});
    };
    TrashComponent cabinets ({}, "cab:");
    // The bare prefix counts as a match, a different case does not, and neither does the prefix
    // further inside the text.
    const struct { const char* description; bool accepted; } cases[] = {
        { "cab:1", true }, { "cab:", true }, { "CAB:1", false }, { "x cab:1", false }, { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cabinets.isInterestedInDragSource (details (c.description)), c.accepted) << c.description;

    // An empty prefix is the start of any text, even of an empty description.
    TrashComponent all ({}, "");
    EXPECT_TRUE (all.isInterestedInDragSource (details ("anything")));
    EXPECT_TRUE (all.isInterestedInDragSource (details ("")));

    // An owner without an action: a drop only puts the picture back.
    all.itemDragEnter (details ("x"));
    EXPECT_EQ (all.getState(), "on");
    all.itemDropped (details ("x"));
    EXPECT_EQ (all.getState(), "");
}
