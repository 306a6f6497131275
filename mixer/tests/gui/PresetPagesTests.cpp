/*
 * Drives the preset load and save pages with simulated pointer, keyboard and clock, and checks
 * what follows in three places: the page itself, the preset files on disk and the names the window
 * was given. A typical test stores presets, opens a page through the fixture, acts through
 * `input`, then compares `storedNames()`, `content->names` and the page pointer. Where a dialogue
 * is expected, its answer is queued on a ModalDriver before the action that brings it up. Acting
 * on a page may delete it, so references to pages and rows hold only until the action that closes
 * or refills them. Where a case starts again in a new window, `input` is dropped before `content`,
 * and both before the page is opened anew.
 */
#include "../PipeWatch.h"
#include "PresetPagesFixture.h"

#include <mixer/gui/LoadPresetComponent.h>
#include <mixer/gui/ModernPresetListModel.h>
#include <mixer/gui/SavePresetComponent.h>
#include <mixer/windows/MeterTimer.h>
#include <testsupport/ModalDriver.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace mixertest;
using testsupport::ModalDriver;
using testsupport::ModalView;
using Rect = juce::Rectangle<int>;

namespace
{
/** Runs the message loop until the list's rows have stopped growing and shrinking; whether
    they did within the bound. */
bool rowsAtRest (utility::FlexListBox& list)
{
    // Heights and positions read right after a click belong to rows still on their way, so tests
    // that aim at a place in a grown row wait here first. False means the rows were still moving
    // when the wait gave up; callers assert on it.
    return testsupport::runMessageLoopUntil ([&list] { return ! list.getViewport().getAnimator().isAnimating(); });
}

/** The five animated children of a page, in entrance order. */
std::vector<juce::Component*> animatedChildren (LoadPresetComponent& page)
{
    // The positions count: expectEntranceEndsOnLayout takes child 4 as the one that does not
    // slide, and child 2 as the one whose place it checks after the page has been hidden again.
    return { &page.getFirstHeading(), &page.getSecondHeading(), &page.getPresetList(), &page.getLoadButton(),
             &page.getFileButton() };
}

// The same order for the save page, so that one template serves both: here child 2 is the name
// editor and child 4 the export button.
std::vector<juce::Component*> animatedChildren (SavePresetComponent& page)
{
    return { &page.getFirstHeading(), &page.getSecondHeading(), &page.getNameEditor(), &page.getSaveButton(),
             &page.getExportButton() };
}

// Keeps the order of the children, so that the result compares element by element with a list of
// expected places.
std::vector<Rect> boundsOf (const std::vector<juce::Component*>& children)
{
    std::vector<Rect> bounds;
    for (auto* c : children)
        bounds.push_back (c->getBounds());
    return bounds;
}

/** Hidden, a page keeps its children transparent and 25 pixels low (the file link in
    place); shown and laid out during its entrance, every child is in place and opaque. */
template <typename Page>
void expectEntranceEndsOnLayout (Page& page, const std::vector<Rect>& shown)
{
    // `shown` holds the places of the five children on a visible page of 500 x 600, in the order
    // animatedChildren gives them. The page must come in hidden, as the first checks read the
    // state before the entrance.
    const auto children = animatedChildren (page);
    page.setBounds (0, 0, 500, 600);
    for (size_t i = 0; i < children.size(); ++i)
    {
        EXPECT_EQ (children[i]->getAlpha(), 0.0f) << i;
        // A first heading expected at y 70 waits at y 95 while the page is hidden; the file link,
        // child 4, is at its final y 540 from the start.
        EXPECT_EQ (children[i]->getBounds(), i == 4 ? shown[i] : shown[i].translated (0, 25)) << i;
    }

    page.setVisible (true);
    EXPECT_TRUE (page.getMotion().isAnimating());
    // JUCE calls resized() only when the size really changes, so setting 500 x 600 again would lay
    // out nothing. Going to 601 and back forces two layouts, and the second one leaves the
    // children where `shown` expects them.
    page.setBounds (0, 0, 500, 601);
    page.setBounds (0, 0, 500, 600);
    EXPECT_FALSE (page.getMotion().isAnimating());
    EXPECT_EQ (boundsOf (children), shown);
    for (auto* child : children)
        EXPECT_EQ (child->getAlpha(), 1.0f) << child->getName();

    // Leaving takes no time: the children are gone at the animator's next step.
    page.setVisible (false);
    // Hiding does not make the children transparent within the call itself; the message loop has
    // to run for the animator to take its step.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&children] {
        return std::all_of (children.begin(), children.end(), [] (auto* c) { return c->getAlpha() == 0.0f; });
    }));
    // The child is low again, ready for the next entrance: the save page's name editor, for one,
    // goes from y 250 back to 275.
    EXPECT_EQ (children[2]->getBounds(), shown[2].translated (0, 25));
}
/** The product's mark fits the top of its band, ten pixels clear of the first heading (at
    y 70 on a page of 500 x 600), whose capitals reach the top of their row. */
template <typename Page>
void expectImageClearOfTheHeadings (Page& page)
{
    // The caller has to make sure that the page has a product image, as the pointer is used here
    // without a check.
    page.setBounds (0, 0, 500, 600);
    // The drawable's bounds are in its own coordinates and its transform carries them into the
    // page's. There the band runs from x 20 to 480 and from y 20 to 60; the hundredth of a pixel
    // added to it absorbs float rounding.
    const auto image = page.getProductImage()->getDrawableBounds().transformedBy (page.getProductImage()->getTransform());
    EXPECT_TRUE (juce::Rectangle<float> (20.0f, 20.0f, 460.0f, 40.0f).expanded (0.01f).contains (image))
        << image.toString();
    EXPECT_GT (image.getHeight(), 20.0f) << "still a mark to see";
    EXPECT_LE (image.getBottom(), 60.01f);
}
} // namespace

//==============================================================================
TEST_F (PresetPagesTest, LoadPageLaysOutItsChildrenAndEndsItsEntranceOnALayout)
{
    // The presets have to be stored before the page is built: its list is expected to hold three
    // rows with no further call, the first of them selected.
    storePresets ({ "Mix A", "Mix B", "Mix C" });
    // The page stands alone here, in no window and under no overlay, so its layout and entrance
    // depend on nothing but its own bounds and visibility.
    LoadPresetComponent page (definition);
    EXPECT_EQ (page.getFirstHeading().getName(), "Load Preset Heading1 Label");
    EXPECT_EQ (page.getFirstHeading().getText(), "LOAD MIXER");
    EXPECT_EQ (page.getSecondHeading().getName(), "Load Preset Heading2 Label");
    EXPECT_EQ (page.getSecondHeading().getText(), "CONFIGURATION");
    EXPECT_EQ (page.getPresetList().getName(), "Load Preset List");
    EXPECT_EQ (page.getLoadButton().getButtonText(), "LOAD");
    EXPECT_EQ (page.getFileButton().getButtonText(), "OR LOAD FROM FILE");
    EXPECT_FALSE (page.getLoadButton().getClickingTogglesState());
    EXPECT_FALSE (page.getFileButton().getClickingTogglesState());
    EXPECT_EQ (page.getPresetList().getExpandedRowHeight(), 44);
    EXPECT_EQ (page.getPresetList().getNumRows(), 3);
    EXPECT_TRUE (page.getPresetList().isRowSelected (0));
    ASSERT_NE (page.getProductImage(), nullptr);

    // A list area of 270 (0.45 x 600) holding two rows and the expanded one with both arrows.
    const auto listHeight = 2 * 22 + 44 + 2 * 33;
    // Worked through, the list is 44 + 44 + 66 = 154 high. Its area begins at y 190, where the
    // second heading ends, and (270 - 154) / 2 = 58 is left above it, so it runs from y 248 to
    // 402, and from y 273 while the page is hidden.
    expectEntranceEndsOnLayout (page, { Rect (20, 70, 460, 60), Rect (20, 130, 460, 60),
                                        Rect (50, 190 + (270 - listHeight) / 2, 400, listHeight),
                                        Rect (190, 460, 120, 40), Rect (150, 540, 200, 40) });

    expectImageClearOfTheHeadings (page);
}

// The page gets the current name from its creator and only proposes it: a name that is given
// appears in the field as it is, an empty one gives way to the hint.
TEST_F (PresetPagesTest, SavePageLaysOutItsChildrenAndProposesTheCurrentName)
{
    SavePresetComponent page (definition, "Tracking");
    EXPECT_EQ (page.getFirstHeading().getName(), "SAVE Preset Heading1 Label");
    EXPECT_EQ (page.getFirstHeading().getText(), "SAVE MIXER");
    EXPECT_EQ (page.getSecondHeading().getName(), "SAVE Preset Heading2 Label");
    EXPECT_EQ (page.getSecondHeading().getText(), "CONFIGURATION");
    EXPECT_EQ (page.getNameEditor().getName(), "Name Editor");
    EXPECT_EQ (page.getNameEditor().getText(), "Tracking");
    EXPECT_EQ (page.getSaveButton().getButtonText(), "SAVE");
    EXPECT_EQ (page.getExportButton().getButtonText(), "OR EXPORT MIXER CONFIGURATION TO FILE");
    ASSERT_NE (page.getProductImage(), nullptr);

    expectEntranceEndsOnLayout (page, { Rect (20, 70, 460, 60), Rect (20, 130, 460, 60), Rect (100, 250, 300, 40),
                                        Rect (190, 350, 120, 40), Rect (110, 540, 280, 40) });

    expectImageClearOfTheHeadings (page);

    // The hint is the editor's actual text, not a drawing over an empty field. Saving therefore
    // has to recognise it and refuse it as a name, which a later test checks.
    SavePresetComponent unnamed (definition, {});
    EXPECT_EQ (unnamed.getNameEditor().getText(), "ENTER MIX NAME HERE");
}

TEST_F (PresetPagesTest, APageBelowTheBandGetsWhatIsLeftOfTheWindow)
{
    // The page takes what the band of 50 leaves: 650 - 50 = 600. A window of 45 is lower than the
    // band, so the page begins at the window's lower edge, y 45, with a height of 0 and not of -5.
    struct Case
    {
        int windowHeight;
        Rect page;
    };
    for (auto c : { Case { 650, Rect (0, 50, 500, 600) }, Case { 45, Rect (0, 45, 500, 0) } })
    {
        auto& window = showWindow (500, c.windowHeight);
        window.showSavePresetUI();
        auto& files = window.fileManagement;
        EXPECT_EQ (files.getBounds(), Rect (0, 0, 500, c.windowHeight));
        EXPECT_EQ (files.getOverlay().getBounds(), files.getLocalBounds());
        EXPECT_EQ (files.getPageBounds(), c.page);
        ASSERT_NE (files.getSavePage(), nullptr);
        EXPECT_EQ (files.getSavePage()->getBounds(), c.page);
        // Both go before the next case, which builds a window of another height. The input driver
        // sends its events to the content, so it is let go first.
        input.reset();
        content.reset();
    }
}

// Opening and closing both go in two stages. The page exists as soon as it is asked for but stays
// hidden until the overlay has faded in; on closing, the page is deleted at once while the
// component around it stays visible until the overlay has faded out. The meters are stopped in
// between.
TEST_F (PresetPagesTest, TheOverlayFadesInBeforeThePageAndEscapeTakesItAllDown)
{
    auto& window = showWindow();
    auto& files = window.fileManagement;
    EXPECT_FALSE (files.isVisible());
    EXPECT_EQ (files.getOverlay().getName(), "Overlay Component");
    EXPECT_EQ (files.getOverlay().getBackButton().getBounds(), Rect (10, 10, 40, 40));

    window.showLoadPresetUI();
    EXPECT_TRUE (files.isVisible());
    EXPECT_EQ (files.getMode(), FileManagementComponent::loadPage);
    EXPECT_TRUE (files.getOverlay().isActive());
    EXPECT_FALSE (MeterTimer::getInstance()->isTimerRunning()) << "the meters pause behind the overlay";
    ASSERT_NE (files.getLoadPage(), nullptr);
    EXPECT_FALSE (files.getLoadPage()->isVisible()) << "the page waits for the overlay";

    // From here on the page is visible and can take keys. Before this point its pointer is valid
    // but the page is not on screen.
    ASSERT_TRUE (waitForPage());
    // With `true`, focus held by a child counts as well, so it does not matter which control of
    // the page has it.
    EXPECT_TRUE (files.getLoadPage()->hasKeyboardFocus (true));

    // Keys the component does not use must come back as false, so that others may handle them.
    // Return is among them here: at this level it neither loads nor closes anything.
    EXPECT_FALSE (files.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (files.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_NE (files.getLoadPage(), nullptr);

    // The page is deleted within this key press, which is why the checks below ask `files` again
    // and keep no reference to the page.
    EXPECT_TRUE (input->keyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (files.getLoadPage(), nullptr);
    EXPECT_EQ (files.getMode(), FileManagementComponent::noPage);
    EXPECT_FALSE (files.getOverlay().isActive());
    EXPECT_TRUE (files.isVisible()) << "hidden only once the overlay has faded out";
    ASSERT_TRUE (waitUntilHidden());
    EXPECT_TRUE (MeterTimer::getInstance()->isRunning()) << "the meters tick again";
    EXPECT_TRUE (window.names.empty());
}

// The two pages share one overlay and never exist side by side here: asking for the save page
// deletes the load page within the same call, and `getMode()` follows. The back button then closes
// the page that is open, with the same fade as Escape.
TEST_F (PresetPagesTest, OpeningOnePageReplacesTheOtherAndTheBackButtonClosesThem)
{
    auto& window = showWindow();
    auto& files = window.fileManagement;
    window.showLoadPresetUI();
    ASSERT_TRUE (waitForPage());

    window.showSavePresetUI();
    EXPECT_EQ (files.getLoadPage(), nullptr);
    ASSERT_NE (files.getSavePage(), nullptr);
    EXPECT_EQ (files.getMode(), FileManagementComponent::savePage);
    ASSERT_TRUE (waitForPage());
    // The name editor itself may have the focus or, failing that, another child of the page;
    // either way the keyboard has moved from the old page to the new one.
    EXPECT_TRUE (files.getSavePage()->getNameEditor().hasKeyboardFocus (false)
                 || files.getSavePage()->hasKeyboardFocus (true));

    input->click (files.getOverlay().getBackButton());
    EXPECT_EQ (files.getSavePage(), nullptr);
    ASSERT_TRUE (waitUntilHidden());
}

//==============================================================================
namespace
{
using Colour = juce::Colour;

// Reads the colour set on the label rather than painted pixels, so a test can compare right after
// a mouse event without waiting for a repaint.
Colour nameColour (PresetModel& row)
{
    return row.getNameLabel().findColour (juce::Label::textColourId);
}

/** What each dialogue said, and whether it offered Cancel. */
struct Said
{
    juce::String title;
    juce::StringArray texts;
    bool cancel = false;
};

// The action keeps a reference to `said`, so the vector has to outlive the driver that runs it;
// the tests declare it first. One entry is added per dialogue, which lets a test check by the size
// that exactly one came up.
ModalDriver::Action record (std::vector<Said>& said)
{
    return [&said] (ModalView& v) { said.push_back ({ v.getTitle(), v.getTexts(), v.findButton ("Cancel Button") != nullptr }); };
}
} // namespace

TEST_F (PresetPagesTest, RowsShowTheStoredNamesAndFollowThePointer)
{
    // Stored as B, A, C and expected below as A, B, C: the rows follow the names' order, not the
    // order in which the presets were saved.
    storePresets ({ "Mix B", "Mix A", "Mix C" });
    auto& page = openLoadPage();
    auto& model = page.getListModel();
    ASSERT_EQ (page.getPresetList().getNumRows(), 3);

    // The row pointers are gathered once and used to the end of the test. That works because
    // hovering neither adds nor removes rows.
    std::vector<PresetModel*> rows;
    for (int i = 0; i < 3; ++i)
    {
        rows.push_back (model.getRowComponent (i));
        ASSERT_NE (rows.back(), nullptr) << i;
        EXPECT_EQ (rows.back()->getName(), "PresetModel");
        EXPECT_EQ (rows.back()->getNameLabel().getName(), "PresetLabel");
        EXPECT_EQ (rows.back()->getDeleteButton().getButtonText(), "X");
    }
    EXPECT_EQ (rows[0]->getNameLabel().getText(), "Mix A");
    EXPECT_EQ (rows[1]->getNameLabel().getText(), "Mix B");
    EXPECT_EQ (rows[2]->getNameLabel().getText(), "Mix C");

    // Row 0 starts selected: expanded, white, with its delete button after the name.
    EXPECT_EQ (rows[0]->getHeight(), 44);
    EXPECT_EQ (rows[1]->getHeight(), 22);
    EXPECT_TRUE (rows[0]->isSelected());
    EXPECT_TRUE (rows[0]->getDeleteButton().isVisible());
    EXPECT_FALSE (rows[1]->getDeleteButton().isVisible());
    EXPECT_EQ (nameColour (*rows[0]), Colour (juce::Colours::white));
    EXPECT_EQ (nameColour (*rows[1]), Colour (juce::Colours::grey));
    const auto label = rows[0]->getNameLabel().getBounds();
    EXPECT_EQ (label.getX(), (rows[0]->getWidth() - label.getWidth()) / 2) << "the name is centred";
    // The button is a square as high as the row and begins where the name's label ends, so its
    // place depends on the length of the name. Tests that press the X therefore ask the row for
    // the button's bounds.
    EXPECT_EQ (rows[0]->getDeleteButton().getBounds(), Rect (label.getRight(), 0, 44, 44));
    // The font follows the height of the row: 0.7 x 44 = 30.8 for the selected row and 0.7 x 22 =
    // 15.4 for the others.
    EXPECT_FLOAT_EQ (rows[0]->getNameLabel().getFont().getHeight(), 0.7f * 44.0f);
    EXPECT_FLOAT_EQ (rows[1]->getNameLabel().getFont().getHeight(), 0.7f * 22.0f);

    struct Step
    {
        // The same -1 is what the list reports as its highlighted row when there is none, so the
        // value is compared directly below.
        int hovered; // -1: the pointer leaves the list
        std::array<Colour, 3> colours;
    };
    const auto grey = Colour (juce::Colours::grey), white = Colour (juce::Colours::white),
               light = Colour (juce::Colours::lightgrey);
    // Hovering wins over selection: selected row 0 is white until the pointer is on it, then light
    // grey like any hovered row. A row that is neither is grey. The steps build on one another, so
    // the third also shows that row 1 has lost its highlight.
    const Step steps[] = { { 1, { white, light, grey } },
                           { -1, { white, grey, grey } },
                           { 0, { light, grey, grey } },
                           { 2, { white, grey, light } },
                           { -1, { white, grey, grey } } };
    for (const auto& step : steps)
    {
        if (step.hovered < 0)
            input->moveMouseAway();
        else
            input->mouseMove (*rows[(size_t) step.hovered], { 10.0f, 5.0f });
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (nameColour (*rows[i]), step.colours[i]) << "hovering " << step.hovered << ", row " << i;
        EXPECT_EQ (page.getPresetList().getHighlightedRow(), step.hovered);
    }
}

TEST_F (PresetPagesTest, AClickSelectsARowAndASecondOneOpensItsNameAfterTheRenameDelay)
{
    storePresets ({ "Mix A", "Mix B" });
    auto& page = openLoadPage();
    auto& list = page.getPresetList();
    auto* first = page.getListModel().getRowComponent (0);
    auto* second = page.getListModel().getRowComponent (1);
    ASSERT_NE (second, nullptr);

    // The place is in the row's own coordinates: x 10 is left of the centred name and far from the
    // X, and y 5 falls inside a row of 22 as well as one of 44.
    input->click (*second, { 10.0f, 5.0f });
    EXPECT_TRUE (list.isRowSelected (1));
    EXPECT_FALSE (list.isRowSelected (0));
    EXPECT_TRUE (second->isSelected());
    EXPECT_TRUE (second->getDeleteButton().isVisible());
    EXPECT_FALSE (first->getDeleteButton().isVisible());
    EXPECT_FALSE (second->isRenamePending());
    // Selection takes effect within the click, but the row grows from 22 to 44 over several steps
    // of the message loop.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([second] { return second->getHeight() == 44; }));

    // A second passes on the simulated clock so that the next click is a single click of its own.
    // Without it the two would make a double click, which loads the preset instead of opening its
    // name.
    input->advanceClock (1000);
    input->click (*second, { 10.0f, 5.0f });
    // The click starts a delay, and the editor opens when it is over. Either state is accepted, as
    // the delay may have run out by the time this is read.
    EXPECT_TRUE (second->isRenamePending() || second->getNameLabel().isBeingEdited());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([second] { return second->getNameLabel().isBeingEdited(); }));
    // While its name is edited, the label covers the whole row, including the place of the X,
    // which is hidden meanwhile. The label's own y is left out of the comparison.
    EXPECT_EQ (second->getNameLabel().getBounds().withY (0), Rect (0, 0, second->getWidth(), second->getHeight()));
    EXPECT_FALSE (second->getDeleteButton().isVisible());

    // Leaving the row while editing keeps its highlight.
    input->mouseMove (*second, { 10.0f, 5.0f });
    input->moveMouseAway();
    // A highlight normally goes with the pointer, giving -1; the row being edited holds on to its
    // own until the editor closes.
    EXPECT_EQ (list.getHighlightedRow(), 1);

    // Escape leaves the name as it was.
    auto* editor = second->getNameLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The key goes to the editor itself. The name in the label and the file on disk are both
    // checked afterwards, as a rename would change the two.
    input->keyPress (*editor, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([second] { return ! second->getNameLabel().isBeingEdited(); }));
    EXPECT_EQ (second->getNameLabel().getText(), "Mix B");
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Mix A", "Mix B" }));
}

TEST_F (PresetPagesTest, ADoubleClickLoadsThatPresetAndClosesThePage)
{
    storePresets ({ "Mix A", "Mix B", "Mix C" });
    auto& page = openLoadPage();
    auto* third = page.getListModel().getRowComponent (2);
    ASSERT_NE (third, nullptr);
    // Opening the window and the page may have sent requests already; emptying the log leaves only
    // those of the load for `setRequests()` to find.
    lyrel->clearRequestLog();

    // The second press loads and closes the page, row and all.
    input->click (*third, { 10.0f, 5.0f });
    // Press and release are sent separately because the press deletes the row. The release goes to
    // the window content, which is still there, and `third` must not be touched after the press.
    input->mouseDown (*third, { 10.0f, 5.0f });
    input->mouseUp (*content, { 10.0f, 5.0f });

    EXPECT_EQ (content->names, std::vector<juce::String> { "Mix C" });
    EXPECT_EQ (content->fileManagement.getCurrentPresetName(), "Mix C");
    EXPECT_EQ (content->fileManagement.getLoadPage(), nullptr);
    EXPECT_FALSE (setRequests().empty()) << "the preset's settings went to the interface";
    EXPECT_TRUE (waitUntilHidden());
}

// LOAD acts on the selected row. With an empty list there is none, so the click has no effect;
// with presets the first row is selected as the page opens, and LOAD works without a click on any
// row.
TEST_F (PresetPagesTest, LoadTakesTheSelectedPresetAndDoesNothingWithoutOne)
{
    {
        auto& page = openLoadPage();
        EXPECT_EQ (page.getPresetList().getNumRows(), 0);
        input->click (page.getLoadButton());
        EXPECT_EQ (content->fileManagement.getLoadPage(), &page) << "nothing to load: the page stays";
        EXPECT_TRUE (content->names.empty());
    }

    storePresets ({ "Mix A", "Mix B" });
    // The first page is still open and its list was empty. Showing the page again brings in the
    // presets stored since, and the page is fetched anew because the earlier reference may no
    // longer be valid.
    content->showLoadPresetUI();
    ASSERT_TRUE (waitForPage());
    auto& page = *content->fileManagement.getLoadPage();
    settle (page);
    input->click (page.getLoadButton());
    EXPECT_EQ (content->names, std::vector<juce::String> { "Mix A" });
    EXPECT_EQ (content->fileManagement.getLoadPage(), nullptr);
}

TEST_F (PresetPagesTest, DeletingTheSelectedPresetRemovesItsRowAtOnce)
{
    storePresets ({ "Mix A", "Mix B", "Mix C" });
    auto& page = openLoadPage();
    // No answer is queued on this driver: deleting a preset is expected to bring up no question.
    ModalDriver noQuestion;
    auto* second = page.getListModel().getRowComponent (1);
    input->click (*second, { 10.0f, 5.0f });
    ASSERT_TRUE (second->getDeleteButton().isVisible());

    input->click (second->getDeleteButton());
    // The file is gone and the list is shorter as soon as the click returns, with no message loop
    // in between.
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Mix A", "Mix C" }));
    EXPECT_EQ (page.getPresetList().getNumRows(), 2);
    // The row is looked up again by its index: Mix C has moved up to place 1, and place 2, now
    // past the end, gives null.
    EXPECT_EQ (page.getListModel().getRowComponent (1)->getNameLabel().getText(), "Mix C");
    EXPECT_EQ (page.getListModel().getRowComponent (2), nullptr);
    EXPECT_TRUE (content->names.empty()) << "deleting loads nothing";

    // The last row goes with its own button.
    auto* last = page.getListModel().getRowComponent (1);
    // The delete left no row selected, so the next row needs a click of its own before it shows an
    // X. The clock is moved on to keep that click apart from the one on the previous X.
    input->advanceClock (1000);
    input->click (*last, { 10.0f, 5.0f });
    input->click (last->getDeleteButton());
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Mix A" }));
    EXPECT_EQ (page.getListModel().getRowComponent (1), nullptr);
}

TEST_F (PresetPagesTest, ADoubleClickOnTheXOfTheSelectedRowDeletesThatPresetAlone)
{
    // After the first click the row at that place shows the next preset: the second click,
    // at the same place, neither deletes nor loads it, also once the rows have stopped moving.
    struct Case
    {
        const char* what;
        std::vector<const char*> stored;
        int row;
        bool secondClickOnceTheRowsRest;
        juce::String left;
    };
    const Case cases[] = {
        { "the first row, selected as the page opens", { "Alpha", "Echo", "Golf" }, 0, false, "Echo, Golf" },
        { "the third of six", { "P1", "P2", "P3", "P4", "P5", "P6" }, 2, false, "P1, P2, P4, P5, P6" },
        { "the third of six, a slow double click", { "P1", "P2", "P3", "P4", "P5", "P6" }, 2, true,
          "P1, P2, P4, P5, P6" },
        { "the last row", { "Mix A", "Mix B", "Mix C" }, 2, false, "Mix A, Mix B" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Presets are real files and would carry over from the case before, so the product's
        // folder is emptied before new ones are stored.
        SaveRestore::getProductFolder (definition).deleteRecursively();
        storePresets (c.stored);
        input.reset();
        content.reset();
        auto& page = openLoadPage();
        ModalDriver noQuestion;
        auto& list = page.getPresetList();
        auto* row = page.getListModel().getRowComponent (c.row);
        ASSERT_NE (row, nullptr);
        // The first row is selected as the page opens. Clicking it again would start a rename, so
        // only a row that is not yet selected gets the extra click.
        if (! row->isSelected())
        {
            input->advanceClock (1000);
            input->click (*row, { 10.0f, 5.0f });
            ASSERT_TRUE (rowsAtRest (list));
        }
        auto& x = row->getDeleteButton();
        ASSERT_TRUE (x.isVisible());
        // The centre of the X is kept in the list's coordinates, not the row's: after the first
        // click another preset is shown at that place, and the second click must hit the same spot
        // of the list.
        const auto pointer = list.getLocalPoint (&x, x.getLocalBounds().toFloat().getCentre());

        input->advanceClock (1000);
        if (c.secondClickOnceTheRowsRest)
        {
            input->click (list, pointer);
            ASSERT_TRUE (rowsAtRest (list));
            // The rows needed time to come to rest, yet the next press is still to count as the
            // second of a double click. This call makes it follow the first closely, without
            // moving the clock on by a second.
            input->followAtOnce();
            input->click (list, pointer);
        }
        else
        {
            input->doubleClick (list, pointer);
        }

        EXPECT_EQ (storedNames().joinIntoString (", "), c.left);
        EXPECT_TRUE (content->names.empty()) << "nothing is loaded";
        EXPECT_EQ (content->fileManagement.getLoadPage(), &page) << "the page stays";
        // This is what protects the next preset. With P3 deleted from P1 to P6, P4 moves up under
        // the pointer; as no row is selected, it shows no X that the second press could hit.
        EXPECT_TRUE (list.getSelectedRows().isEmpty());
        for (int i = 0; i < list.getNumRows(); ++i)
        {
            // A row may have no component, so a null result is passed over and not counted as a
            // failure.
            if (auto* shown = page.getListModel().getRowComponent (i))
            {
                EXPECT_FALSE (shown->getDeleteButton().isVisible()) << "row " << i;
            }
        }
    }
}

namespace
{
/** The row under a point of the list, as a press there finds it, and whether the point is on
    that row's X. */
struct Under
{
    PresetModel* row = nullptr;
    bool onX = false;
};

// Finds a row the way a press does, by asking the list for the component at the point. That may be
// the row itself, its label or its button; a point on no row leaves `row` null and `onX` false.
Under under (juce::Component& list, juce::Point<float> point)
{
    Under found;
    auto* hit = list.getComponentAt (point.roundToInt());
    if (hit == nullptr)
        return found;
    // findParentComponentOfClass starts at the parent, so a hit on the bare row has to be
    // recognised by the cast first; a hit on the label or the X is then traced up to the row
    // around it.
    found.row = dynamic_cast<PresetModel*> (hit);
    if (found.row == nullptr)
        found.row = hit->findParentComponentOfClass<PresetModel>();
    if (found.row != nullptr)
    {
        auto& x = found.row->getDeleteButton();
        found.onX = hit == &x || x.isParentOf (hit);
    }
    return found;
}

// Gives one text to compare in an assertion: "Charlie" for the row, "Charlie (X)" for its button,
// "nothing" for a point on no row.
juce::String nameOf (const Under& u)
{
    return u.row != nullptr ? u.row->getNameLabel().getText() + (u.onX ? " (X)" : "") : juce::String ("nothing");
}

} // namespace

// A press on an X deletes only if that X was showing before the click sequence began. Here it
// appears because of the first press, so the second counts for the row and loads the preset, and a
// third does nothing more.
TEST_F (PresetPagesTest, ADoubleClickWhereTheXOfAnUnselectedRowShowsLoadsThatPresetAndDeletesNothing)
{
    // The first press selects Charlie, whose X then shows under the pointer: the presses
    // after it are the row's double click, never a click on an X the user had not seen.
    struct Case
    {
        const char* what;
        int presses;
        bool secondPressOnceTheRowsRest; // else at once, the rows still as they were
    };
    const Case cases[] = {
        { "a double click", 2, false },
        { "a double click whose second press comes once the rows have grown", 2, true },
        { "a triple click", 3, false },
        { "a triple click whose second press comes once the rows have grown", 3, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        input.reset();
        content.reset();
        SaveRestore::getProductFolder (definition).deleteRecursively();
        storePresets ({ "Alpha", "Bravo", "Charlie", "Delta" });

        // Where Charlie's X shows when the second press comes: in the row as it is drawn
        // before the press, or in the grown row.
        juce::Point<float> place;
        {
            // This page is opened just to measure where the X will be and is then thrown away, so
            // that the real run starts with a page on which Charlie has never been clicked.
            auto& page = openLoadPage();
            auto& list = page.getPresetList();
            auto* charlie = page.getListModel().getRowComponent (2);
            ASSERT_NE (charlie, nullptr);
            if (c.secondPressOnceTheRowsRest)
            {
                input->advanceClock (1000);
                input->click (*charlie, { 10.0f, 5.0f });
                ASSERT_TRUE (rowsAtRest (list));
            }
            const auto x = list.getLocalArea (&charlie->getDeleteButton(), charlie->getDeleteButton().getLocalBounds());
            // In the lower half of the X, where the row was before it grew.
            place = { x.toFloat().getCentreX(), (float) x.getBottom() - 6.0f };
            input.reset();
            content.reset();
        }

        auto& page = openLoadPage();
        ModalDriver noQuestion;
        auto& list = page.getPresetList();
        auto* charlie = page.getListModel().getRowComponent (2);
        ASSERT_NE (charlie, nullptr);
        ASSERT_FALSE (charlie->isSelected());
        // The X is not visible yet, so the lookup finds the bare row at a place where the button
        // will appear. This and the check after the first press make sure that the case really
        // tests what it describes.
        ASSERT_EQ (nameOf (under (list, place)), "Charlie") << "the first press is on the row, right of its name";
        // The presses go to the window content at a fixed place and not to the row: what lies
        // there is to be found anew for each press, and the content still exists once a press has
        // closed the page.
        const auto inWindow = content->getLocalPoint (&list, place);

        input->advanceClock (1000);
        input->click (*content, inWindow);
        ASSERT_TRUE (list.isRowSelected (2));
        if (c.secondPressOnceTheRowsRest)
        {
            ASSERT_TRUE (rowsAtRest (list));
        }
        ASSERT_EQ (nameOf (under (list, place)), "Charlie (X)") << "the X came under the pointer";
        // The first press has been made, so two presses give one round here and three give two. In
        // the triple click the page has closed before the last press, which then falls on what is
        // behind it.
        for (int i = 1; i < c.presses; ++i)
        {
            input->followAtOnce();
            input->click (*content, inWindow);
        }
        // Anything a press has posted for later runs now, so that a late delete or a second load
        // would show in the checks below.
        testsupport::drainMessageQueue();

        EXPECT_EQ (storedNames().joinIntoString (", "), "Alpha, Bravo, Charlie, Delta") << "nothing is deleted";
        EXPECT_EQ (content->names, std::vector<juce::String> { "Charlie" }) << "loaded as a double click on the row loads";
        EXPECT_EQ (content->fileManagement.getLoadPage(), nullptr);
    }
}

// On a selected row the first press on the name also starts the wait for a rename. The second
// press has to win over it: the preset is loaded, its name is not opened and the file keeps its
// name.
TEST_F (PresetPagesTest, ADoubleClickOnARowsNameLoadsItSelectedOrNot)
{
    for (const bool selectedBefore : { false, true })
    {
        SCOPED_TRACE (selectedBefore ? "selected before" : "not selected before");
        input.reset();
        content.reset();
        SaveRestore::getProductFolder (definition).deleteRecursively();
        storePresets ({ "Alpha", "Bravo", "Charlie" });
        auto& page = openLoadPage();
        ModalDriver noQuestion;
        auto& list = page.getPresetList();
        auto* bravo = page.getListModel().getRowComponent (1);
        ASSERT_NE (bravo, nullptr);
        if (selectedBefore)
        {
            input->advanceClock (1000);
            input->click (*bravo, { 10.0f, 5.0f });
            ASSERT_TRUE (rowsAtRest (list));
        }
        const auto& label = bravo->getNameLabel();
        input->advanceClock (1000);
        // The centre of the label is turned into the window's coordinates, so the double click
        // does not depend on the row, which is deleted along with the page at the second press.
        input->doubleClick (*content, content->getLocalPoint (&label, label.getLocalBounds().toFloat().getCentre()));
        testsupport::drainMessageQueue();

        EXPECT_EQ (content->names, std::vector<juce::String> { "Bravo" });
        EXPECT_EQ (content->fileManagement.getLoadPage(), nullptr);
        EXPECT_EQ (storedNames().joinIntoString (", "), "Alpha, Bravo, Charlie");
    }
}

// The counterpart of the double click on a newly shown X: here the row was selected and its X on
// view before either press. The second press therefore means the X, even though it comes soon
// enough after the first to pass for a double click.
TEST_F (PresetPagesTest, APressOnAnXThatShowedBeforeDeletesAtOnceAlsoRightAfterAPressOnTheName)
{
    storePresets ({ "Alpha", "Bravo", "Charlie" });
    auto& page = openLoadPage();
    ModalDriver noQuestion;
    auto& list = page.getPresetList();
    auto* bravo = page.getListModel().getRowComponent (1);
    ASSERT_NE (bravo, nullptr);
    input->advanceClock (1000);
    input->click (*bravo, { 10.0f, 5.0f });
    ASSERT_TRUE (rowsAtRest (list));

    // The name's right end, then the X beside it: close enough in place and time to make the
    // second press the second of a double click.
    const auto label = bravo->getNameLabel().getBounds();
    input->advanceClock (1000);
    // The presses are 3 pixels on either side of the label's right edge, so 6 apart, the first on
    // the name and the second just inside the X. The pending rename shows that the first one did
    // count as a press on the name.
    input->click (*bravo, { (float) label.getRight() - 3.0f, 20.0f });
    ASSERT_TRUE (bravo->isRenamePending());
    input->followAtOnce();
    input->click (*bravo, { (float) label.getRight() + 3.0f, 20.0f });
    testsupport::drainMessageQueue();

    EXPECT_EQ (storedNames().joinIntoString (", "), "Alpha, Charlie");
    EXPECT_TRUE (content->names.empty()) << "deleting loads nothing";
    EXPECT_EQ (content->fileManagement.getLoadPage(), &page);
    EXPECT_TRUE (list.getSelectedRows().isEmpty());
}

// The system pairs two presses by time and distance alone, and rows may move between them. The
// page must load only if both presses were on the same row, so these cases get the second press
// onto a row that the first did not touch and expect it to change nothing.
TEST_F (PresetPagesTest, ADoubleClickLoadsARowOnlyWhenBothItsPressesWereOnIt)
{
    // The second press of a double click lands on a row its first press was not on: the row
    // below the one the first press selected, a few pixels lower, where a row clicked long
    // before (and another row since) is; the row below at the same place, the view having
    // scrolled it under the pointer; or a row clicked long before, the first press having
    // been on the list just above it.
    enum class Way
    {
        fewPixelsLower,
        viewScrolled,
        fromOffTheRows
    };
    struct Case
    {
        const char* what;
        Way way;
        bool secondPressOnceTheRowsRest;
    };
    const Case cases[] = {
        { "a few pixels lower", Way::fewPixelsLower, false },
        { "a few pixels lower, once the rows rest", Way::fewPixelsLower, true },
        { "at the same place, the view scrolled", Way::viewScrolled, false },
        { "at the same place, the view scrolled, once the rows rest", Way::viewScrolled, true },
        { "from the list above the rows", Way::fromOffTheRows, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        input.reset();
        content.reset();
        SaveRestore::getProductFolder (definition).deleteRecursively();
        if (c.way == Way::viewScrolled)
            storePresets ({ "P01", "P02", "P03", "P04", "P05", "P06", "P07", "P08", "P09", "P10", "P11", "P12" });
        else
            storePresets ({ "Alpha", "Bravo", "Charlie", "Delta" });
        // The size is set before the page is opened. With the band of 50 taken off, the page is
        // 610 high, and in the scrolled cases the lower edge of the view has to cut through a row,
        // which is asserted when that row is looked for.
        showWindow (500, 660);
        auto& page = openLoadPage();
        ModalDriver noQuestion;
        auto& list = page.getPresetList();
        auto& model = page.getListModel();
        auto& view = list.getViewport();
        // Taken before the first click, this serves both as the list of presets expected at the
        // end and as a way from a row's index to its name.
        const auto names = storedNames();
        // Selects rows one after another as separate single clicks, resting in between. The order
        // matters: clicking a row that is already selected would open its name, so the first row
        // is clicked only after another one. A failed ASSERT leaves just this lambda, not the
        // test.
        const auto clickRows = [&] (std::initializer_list<int> rows) {
            for (const int row : rows)
            {
                input->advanceClock (1000);
                input->click (*model.getRowComponent (row), { 10.0f, 5.0f });
                ASSERT_TRUE (list.isRowSelected (row));
                ASSERT_TRUE (rowsAtRest (list));
            }
        };

        // Also marks that no row has been found yet in the search of the scrolled case.
        int selected = -1; // the row selected once the first press is made
        juce::String secondName;
        juce::Point<float> firstPlace, secondPlace;
        if (c.way == Way::fewPixelsLower)
        {
            // Delta clicked long before, Alpha since; the first press at the lower edge of
            // Charlie's name.
            clickRows ({ 3, 0 });
            auto* charlie = model.getRowComponent (2);
            // The point is 2 above Charlie's lower edge, and 6 further down is 4 inside Delta.
            // Charlie's lower edge stays where it is as he grows, since Alpha shrinks by the same
            // 22, so the second place is on Delta before and after the rows have moved.
            firstPlace = list.getLocalPoint (charlie, juce::Point<float> ((float) charlie->getWidth() / 2.0f,
                                                                          (float) charlie->getHeight() - 2.0f));
            secondPlace = firstPlace.translated (0.0f, 6.0f);
            selected = 2;
            secondName = "Delta";
        }
        else if (c.way == Way::viewScrolled)
        {
            // End, then Home: the first row selected and the view at the top, whose lower edge
            // cuts a row; the double click begins on the name of that row, in the part that shows.
            input->keyPress (list, juce::KeyPress (juce::KeyPress::endKey));
            input->keyPress (list, juce::KeyPress (juce::KeyPress::homeKey));
            ASSERT_TRUE (list.isRowSelected (0));
            ASSERT_TRUE (rowsAtRest (list));
            ASSERT_EQ (view.getViewPositionY(), 0);
            // Looks for the first row whose lower edge, measured in the view's coordinates, lies
            // beyond the view's own height; the search ends as soon as one is found.
            for (int i = 0; i < view.getNumRowComponents() && selected < 0; ++i)
            {
                auto* row = model.getRowComponent (i);
                if (row != nullptr && view.getLocalArea (row, row->getLocalBounds()).getBottom() > view.getHeight())
                    selected = i;
            }
            ASSERT_GT (selected, 0);
            auto* row = model.getRowComponent (selected);
            const auto shows = view.getLocalArea (row, row->getLocalBounds()).getIntersection (view.getLocalBounds());
            ASSERT_GE (shows.getHeight(), 4) << "the cut row shows enough of itself to be pressed";
            // Both presses are at the same place. Selecting the cut row makes the view scroll to
            // show it, and that brings the row after it under the pointer, hence the name at
            // `selected + 1`.
            firstPlace = secondPlace = list.getLocalPoint (&view, shows.toFloat().getCentre());
            secondName = names[selected + 1];
        }
        else
        {
            // Alpha clicked long before (Bravo first, so the click selects it); the first press
            // on the list between its up arrow and Alpha's name, the second on the name.
            clickRows ({ 1, 0 });
            const auto x = (float) list.getWidth() / 2.0f;
            // Three pixels above the view the list itself is hit, between the arrow and the rows;
            // three pixels below that edge is the first row. Six pixels apart, the two presses are
            // near enough for a double click.
            firstPlace = { x, (float) view.getY() - 3.0f };
            secondPlace = { x, (float) view.getY() + 3.0f };
            ASSERT_EQ (list.getComponentAt (firstPlace.roundToInt()), &list) << "the first press is off the rows";
            // A press on the list beside the rows leaves the selection as it was, so Alpha is
            // still selected after it.
            selected = 0;
            secondName = "Alpha";
        }
        if (c.way != Way::fromOffTheRows)
        {
            auto* firstRow = model.getRowComponent (selected);
            ASSERT_EQ (nameOf (under (list, firstPlace)), names[selected]);
            // The label's bounds are in its row's coordinates, so the point is converted from the
            // list's before it is tested.
            ASSERT_TRUE (firstRow->getNameLabel().getBounds().contains (firstRow->getLocalPoint (&list, firstPlace).roundToInt()))
                << "the first press is on the row's name";
        }

        input->advanceClock (1000);
        input->click (*content, content->getLocalPoint (&list, firstPlace));
        ASSERT_TRUE (list.isRowSelected (selected));
        if (c.secondPressOnceTheRowsRest)
        {
            ASSERT_TRUE (rowsAtRest (list));
        }
        // Checked after the first press and any movement: the second place must be on another row
        // than the first press, or in the last case on a row at all, or the case would prove
        // nothing.
        ASSERT_EQ (nameOf (under (list, secondPlace)), secondName) << "where the second press lands";
        input->followAtOnce();
        input->click (*content, content->getLocalPoint (&list, secondPlace));
        testsupport::drainMessageQueue();

        EXPECT_EQ (content->names, std::vector<juce::String>()) << "nothing is loaded";
        EXPECT_EQ (storedNames(), names);
        // If the page has gone, `list` refers to a deleted component. The failure is noted and the
        // next case begins, as the check of the selection below would read that list.
        if (content->fileManagement.getLoadPage() != &page)
        {
            ADD_FAILURE() << "the page went";
            continue;
        }
        EXPECT_TRUE (list.isRowSelected (selected));
    }
}

TEST_F (PresetPagesTest, NoKeyOnTheLoadPageDeletesAPresetWhateverRowsWereClicked)
{
    using K = juce::KeyPress;
    // Goes through the rows and compares the focused component with each row's delete button,
    // passing over rows without a component. The page is a parameter because every case opens a
    // new one.
    auto deleteButtonHasFocus = [] (LoadPresetComponent& page) {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto& model = page.getListModel();
        for (int i = 0; i < page.getPresetList().getNumRows(); ++i)
            if (auto* row = model.getRowComponent (i); row != nullptr && focused == &row->getDeleteButton())
                return true;
        return false;
    };

    struct Case
    {
        const char* what;
        std::vector<int> clickedRows;
        K key;
        const char* loads; // the preset Return loads from the list; null: the key loads nothing
    };
    // The page opens with P1 selected, so P1 is only ever clicked after P2; a click on it straight
    // away would open its name for editing and take the keyboard from the list.
    const Case cases[] = {
        { "P2 clicked, Return", { 1 }, K (K::returnKey), "P2" },
        { "P2 then P1 clicked, Return", { 1, 0 }, K (K::returnKey), "P1" },
        { "P2 then P1 clicked, space", { 1, 0 }, K (K::spaceKey), nullptr },
        { "P2 then P1 clicked, Delete", { 1, 0 }, K (K::deleteKey), nullptr },
        { "P2 then P1 clicked, Backspace", { 1, 0 }, K (K::backspaceKey), nullptr },
        { "P1 then P2 clicked, Return", { 1, 0, 1 }, K (K::returnKey), "P2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        input.reset();
        content.reset();
        SaveRestore::getProductFolder (definition).deleteRecursively();
        storePresets ({ "P1", "P2" });
        auto& page = openLoadPage();
        auto& list = page.getPresetList();
        for (const int row : c.clickedRows)
        {
            input->advanceClock (1000);
            input->click (*page.getListModel().getRowComponent (row), { 10.0f, 5.0f });
            ASSERT_TRUE (list.isRowSelected (row));
            ASSERT_TRUE (rowsAtRest (list));
            EXPECT_FALSE (deleteButtonHasFocus (page));
        }
        // With `false` only the list itself counts: neither a row nor a button inside it holds the
        // focus, so a key pressed next goes to the list.
        EXPECT_TRUE (list.hasKeyboardFocus (false)) << "a click on a row gives the list the keyboard";

        // Sent without a target, the key goes to whatever has the focus, as a real one would.
        input->keyPress (c.key);
        testsupport::drainMessageQueue();
        EXPECT_EQ (storedNames().joinIntoString (", "), "P1, P2");
        if (c.loads != nullptr)
        {
            // Return on the list loads the row the user picked, as LOAD does.
            EXPECT_EQ (content->names, std::vector<juce::String> { c.loads });
            EXPECT_EQ (content->fileManagement.getLoadPage(), nullptr);
        }
        else
        {
            // The other keys load nothing either: the page stays with its rows.
            EXPECT_EQ (content->fileManagement.getLoadPage(), &page);
            EXPECT_EQ (list.getNumRows(), 2);
            EXPECT_TRUE (content->names.empty());
        }
    }

    // Tab walks the page's controls and never stops on a delete button, which only a click
    // works.
    input.reset();
    content.reset();
    // The presets of the last case are still on disk, since loading one deletes none, so the page
    // can be opened again without storing any.
    auto& page = openLoadPage();
    input->advanceClock (1000);
    input->click (*page.getListModel().getRowComponent (1), { 10.0f, 5.0f });
    std::vector<juce::Component*> stops;
    for (int i = 0; i < 12; ++i)
    {
        input->keyPress (K (K::tabKey));
        stops.push_back (juce::Component::getCurrentlyFocusedComponent());
        EXPECT_FALSE (deleteButtonHasFocus (page)) << "after " << i + 1 << " tabs";
    }
    // Makes sure that the walk did reach the list; otherwise the check in the loop could hold
    // simply because Tab never got near the rows.
    EXPECT_NE (std::find (stops.begin(), stops.end(), &page.getPresetList()), stops.end()) << "the list is among the stops";
    EXPECT_EQ (storedNames().joinIntoString (", "), "P1, P2");
}

// The page's rows are a picture of the folder taken earlier, while files change behind it. A load
// must go by the name the row shows and not by its place in the folder, and if that preset is gone
// it must say so instead of loading its neighbour.
TEST_F (PresetPagesTest, EveryWayOfLoadingLoadsThePresetTheRowShowsWhileFilesComeAndGo)
{
    using K = juce::KeyPress;
    auto* mixer = interface->getMixerModel();
    const juce::File folder (SaveRestore::getPresetPath (definition));
    // Saves the mixer's present state with the given volume on output 0. That volume identifies
    // the preset: after a load it tells which file was read, whatever name is reported.
    const auto storeAt = [&] (const juce::String& name, double volume) {
        mixer->getOutputChannel (0)->setVolume (volume);
        ASSERT_TRUE (SaveRestore (interface.get(), nullptr, definition).savePreset (name));
    };
    enum class By
    {
        returnKey,
        loadButton,
        doubleClick
    };
    struct Case
    {
        const char* what;
        std::function<void()> change; // made while the page shows "Mix B" picked, on its second row
        By by;
        bool gone; // "Mix B" itself went: nothing is loaded, and the page says so
    };
    // Files are named after the preset in lower case without the space, as "Mix B" in mixb.xml.
    // With "Mix A0" added, the second place in the folder is A0 at -5; with "Mix A" removed, it is
    // Mix C at -30. A load by place would show one of these volumes instead of -20.
    const Case cases[] = {
        { "a preset comes before it, Return", [&] { storeAt ("Mix A0", -5.0); }, By::returnKey, false },
        { "a preset before it goes, Return", [&] { folder.getChildFile ("mixa.xml").deleteFile(); }, By::returnKey, false },
        { "a preset comes before it, LOAD", [&] { storeAt ("Mix A0", -5.0); }, By::loadButton, false },
        { "its own file goes, Return", [&] { folder.getChildFile ("mixb.xml").deleteFile(); }, By::returnKey, true },
        { "its own file goes, LOAD", [&] { folder.getChildFile ("mixb.xml").deleteFile(); }, By::loadButton, true },
        { "its own file goes, double click", [&] { folder.getChildFile ("mixb.xml").deleteFile(); }, By::doubleClick, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        input.reset();
        content.reset();
        SaveRestore::getProductFolder (definition).deleteRecursively();
        storeAt ("Mix A", -10.0);
        storeAt ("Mix B", -20.0);
        storeAt ("Mix C", -30.0);
        // No stored preset has this volume, so -60 at the end proves that nothing was loaded. It
        // must be set after the presets are stored, as storing them changes the same channel.
        mixer->getOutputChannel (0)->setVolume (-60.0);

        auto& page = openLoadPage();
        auto& list = page.getPresetList();
        auto* picked = page.getListModel().getRowComponent (1);
        ASSERT_NE (picked, nullptr);
        ASSERT_EQ (picked->getNameLabel().getText(), "Mix B");
        input->advanceClock (1000);
        input->click (*picked, { 10.0f, 5.0f });
        ASSERT_TRUE (list.isRowSelected (1));
        ASSERT_TRUE (rowsAtRest (list));
        // The change comes after the row has been picked and before the load, with the page still
        // showing its old rows.
        c.change();

        std::vector<Said> said;
        ModalDriver driver;
        // An answer is queued only when a message is expected; in the other cases `said` has to
        // stay empty.
        if (c.gone)
            driver.answer().then (record (said)).click ("OK Button");
        if (c.by == By::returnKey)
            input->keyPress (K (K::returnKey));
        else if (c.by == By::loadButton)
            input->click (page.getLoadButton());
        else
        {
            // Keeps the click that selected the row from counting as the first half of this double
            // click.
            input->advanceClock (1000);
            input->doubleClick (*picked, { 10.0f, 5.0f });
        }
        EXPECT_TRUE (driver.runUntilAnswered());
        testsupport::drainMessageQueue();

        if (! c.gone)
        {
            EXPECT_TRUE (said.empty());
            EXPECT_EQ (content->names, std::vector<juce::String> { "Mix B" });
            EXPECT_DOUBLE_EQ (mixer->getOutputChannel (0)->getVolume(), -20.0);
            EXPECT_EQ (content->fileManagement.getLoadPage(), nullptr);
            continue;
        }
        ASSERT_EQ (said.size(), 1u);
        EXPECT_EQ (said[0].title, "PRESET NOT LOADED");
        EXPECT_TRUE (said[0].texts.contains ("THE FILE OF THIS PRESET IS NO LONGER IN THE PRESET FOLDER:\n\nMix B"))
            << said[0].texts.joinIntoString ("|");
        EXPECT_FALSE (said[0].cancel);
        EXPECT_TRUE (content->names.empty());
        EXPECT_DOUBLE_EQ (mixer->getOutputChannel (0)->getVolume(), -60.0) << "nothing else is loaded";
        ASSERT_EQ (content->fileManagement.getLoadPage(), &page) << "the page stays, its rows read again";
        // The page has read the folder again after the message: the row of the missing preset is
        // gone, and Mix C has moved up to the second place.
        ASSERT_EQ (list.getNumRows(), 2);
        EXPECT_EQ (page.getListModel().getRowComponent (0)->getNameLabel().getText(), "Mix A");
        EXPECT_EQ (page.getListModel().getRowComponent (1)->getNameLabel().getText(), "Mix C");
        EXPECT_TRUE (waitUntilNoDialogs());
    }
}

TEST_F (PresetPagesTest, NoRowChangesItsNameUnderThePointerWhileFilesComeAndARowRenamesThePresetItShows)
{
    storePresets ({ "Mix A", "Mix B", "Mix C" });
    auto& page = openLoadPage();
    auto& model = page.getListModel();
    auto& list = page.getPresetList();
    auto* picked = model.getRowComponent (1);
    ASSERT_NE (picked, nullptr);
    input->advanceClock (1000);
    input->click (*picked, { 10.0f, 5.0f });
    ASSERT_TRUE (rowsAtRest (list));
    // Added while the page is open, "Mix A0" belongs between the first two rows. Were the rows
    // read again while the pointer passes, the second one would turn from Mix B into Mix A0 just
    // as it is about to be clicked.
    storePresets ({ "Mix A0" });

    // The pointer passes over every row and leaves the list.
    for (int i = 0; i < 3; ++i)
        input->mouseMove (*model.getRowComponent (i), { 10.0f, 5.0f });
    input->moveMouseAway();
    juce::StringArray shown;
    for (int i = 0; i < list.getNumRows(); ++i)
        shown.add (model.getRowComponent (i)->getNameLabel().getText());
    EXPECT_EQ (shown.joinIntoString (", "), "Mix A, Mix B, Mix C");

    input->advanceClock (1000);
    // The row is already selected, so this click opens its name. The folder's second preset is now
    // Mix A0, while the row still shows Mix B, and the rename must go to the latter.
    input->click (*picked, { 10.0f, 5.0f });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([picked] { return picked->getNameLabel().isBeingEdited(); }));
    auto* editor = picked->getNameLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("Mix Z", true);
    input->keyPress (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    // The editor hands its text over from a posted message; the rename reads the folder again.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&list] { return list.getNumRows() == 4; }));
    // Mix B has become Mix Z, and Mix A0 is untouched although it holds the second place in the
    // folder.
    EXPECT_EQ (storedNames().joinIntoString (", "), "Mix A, Mix A0, Mix C, Mix Z");
}

TEST_F (PresetPagesTest, RenamingKeepsNamesUniqueValidAndShort)
{
    struct Case
    {
        const char* typed;
        juce::StringArray stored;
        const char* shown;
        const char* title; // of the dialogue, when one comes
        const char* message;
    };
    // In each case the row of Mix A is renamed. A name already taken and an empty one are refused
    // and leave both files alone. A name of 25 letters, a to y, is cut to its first 20, a to t,
    // without a message.
    const Case cases[] = {
        { "Mix B", { "Mix A", "Mix B" }, "Mix A", "PRESET ALREADY EXISTS", "PLEASE ENTER A UNIQUE PRESET NAME." },
        { "Abcdefghijklmnopqrstuvwxy", { "Abcdefghijklmnopqrst", "Mix B" }, "Abcdefghijklmnopqrst", nullptr, nullptr },
        { "", { "Mix A", "Mix B" }, "Mix A", "INVALID PRESET NAME", "PLEASE ENTER A VALID PRESET NAME." },
        { "Evening", { "Evening", "Mix B" }, "Evening", nullptr, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        SaveRestore::getProductFolder (definition).deleteRecursively();
        storePresets ({ "Mix A", "Mix B" });
        input.reset();
        content.reset();
        auto& page = openLoadPage();
        auto* row = page.getListModel().getRowComponent (0);
        ASSERT_NE (row, nullptr);
        input->advanceClock (1000);
        // The first row is selected as the page opens, so a single click is enough to open its
        // name.
        input->click (*row, { 10.0f, 5.0f });
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([row] { return row->getNameLabel().isBeingEdited(); }));

        std::vector<Said> said;
        ModalDriver driver;
        if (c.title != nullptr)
            driver.answer().then (record (said)).click ("OK Button");
        auto* editor = row->getNameLabel().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (c.typed, true);
        input->keyPress (*editor, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (driver.runUntilAnswered());

        EXPECT_EQ (storedNames(), c.stored);
        // `stored` is in the order of the rows, so the index of a name there is also the index of
        // its row. The row is fetched again because the rename may have rebuilt the list.
        auto* shownRow = page.getListModel().getRowComponent (c.stored.indexOf (c.shown));
        ASSERT_NE (shownRow, nullptr);
        EXPECT_EQ (shownRow->getNameLabel().getText(), c.shown);
        EXPECT_FALSE (shownRow->getNameLabel().isBeingEdited());
        if (c.title != nullptr)
        {
            ASSERT_EQ (said.size(), 1u);
            EXPECT_EQ (said[0].title, c.title);
            EXPECT_TRUE (said[0].texts.contains (c.message)) << said[0].texts.joinIntoString ("|");
            EXPECT_FALSE (said[0].cancel);
        }
        EXPECT_TRUE (waitUntilNoDialogs());
    }
}

TEST_F (PresetPagesTest, ARenameOrDeleteTheFolderRefusesSaysWhyAndTheRowsStay)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes in any folder: run as an ordinary user (as scripts/test.sh does)";

    // The first row is selected: a click opens its name (a modal editor of its own), its
    // button deletes it.
    const auto openName = [this] (PresetModel& row) {
        input->click (row, { 10.0f, 5.0f });
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&row] { return row.getNameLabel().isBeingEdited(); }));
    };
    // Return confirms the new name. In the read-only folder this is the moment at which the rename
    // is tried and fails.
    const auto enterName = [this] (PresetModel& row) {
        auto* editor = row.getNameLabel().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText ("Mix C", true);
        input->keyPress (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    };
    const auto clickDelete = [this] (PresetModel& row) {
        ASSERT_TRUE (row.getDeleteButton().isVisible());
        input->click (row.getDeleteButton());
    };
    struct Case
    {
        const char* what;
        // `prepare` runs before the driver exists and `act` after. The open name editor is modal
        // too, so it has to be up before a driver starts waiting for the message box.
        std::function<void (PresetModel&)> prepare, act;
        const char* title;
        const char* file;
    };
    // The file is the one the message must name: for the rename it is the file that was to be
    // created, mixc.xml, and for the delete the one that was to go, mixa.xml.
    const Case cases[] = {
        { "rename", openName, enterName, "PRESET NOT RENAMED", "mixc.xml" },
        { "delete", [] (PresetModel&) {}, clickDelete, "PRESET NOT DELETED", "mixa.xml" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SaveRestore::getProductFolder (definition).deleteRecursively();
        storePresets ({ "Mix A", "Mix B" });
        const juce::File folder (SaveRestore::getPresetPath (definition));
        // Mode 0500 lets the owner list and read the folder but not add, rename or remove entries,
        // so the page fills normally and only the change itself fails.
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0500), 0);
        input.reset();
        content.reset();
        auto& page = openLoadPage();
        auto* row = page.getListModel().getRowComponent (0);
        ASSERT_NE (row, nullptr);
        input->advanceClock (1000);
        c.prepare (*row);

        std::vector<Said> said;
        ModalDriver driver;
        driver.answer().then (record (said)).click ("OK Button");
        c.act (*row);
        // The folder's mode is put back straight after this, ahead of any ASSERT that could leave
        // the test; a folder left read-only could not be emptied for the next case or at the end.
        EXPECT_TRUE (driver.runUntilAnswered());
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

        ASSERT_EQ (said.size(), 1u) << "one box, and no word of a name already taken";
        EXPECT_EQ (said[0].title, c.title);
        const auto texts = said[0].texts.joinIntoString ("|");
        EXPECT_TRUE (texts.contains (folder.getChildFile (c.file).getFullPathName() + ": Permission denied")) << texts;
        EXPECT_EQ (storedNames(), juce::StringArray ({ "Mix A", "Mix B" }));
        EXPECT_EQ (page.getListModel().getRowComponent (0)->getNameLabel().getText(), "Mix A");
        EXPECT_TRUE (content->names.empty());
        EXPECT_TRUE (waitUntilNoDialogs());
    }
}

//==============================================================================
TEST_F (PresetPagesTest, ASaveWhoseFileCannotBeWrittenSaysWhereAndWhyAndNamesNoPreset)
{
    // A file where the preset folder should be: no user, root included, can write there.
    const juce::File folder (SaveRestore::getPresetPath (definition));
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    // The folder's path now leads to a plain file, so nothing can be created below it. The text
    // serves at the end to show that saving did not overwrite that file.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    auto& page = openSavePage();
    typeName (page, "Mix A");

    std::vector<Said> said;
    ModalDriver driver;
    driver.answer().then (record (said)).click ("OK Button");
    input->keyPress (page.getNameEditor(), juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (driver.runUntilAnswered());

    ASSERT_EQ (said.size(), 1u);
    EXPECT_EQ (said[0].title, "PRESET NOT SAVED");
    const auto texts = said[0].texts.joinIntoString ("|");
    EXPECT_TRUE (texts.contains ("LYREL COULD NOT WRITE THE PRESET'S FILE:")) << texts;
    EXPECT_TRUE (texts.contains (folder.getFullPathName() + ": a file of this name is in the way")) << texts;
    EXPECT_FALSE (said[0].cancel);
    // Both records of a name stay empty: the one the window is given and the one proposed to the
    // next save page. They may change only once the file has been written.
    EXPECT_TRUE (content->names.empty()) << "the window names no preset that is not there";
    EXPECT_EQ (content->fileManagement.getCurrentPresetName(), "");
    EXPECT_EQ (content->fileManagement.getSavePage(), &page) << "the page stays for another try";
    EXPECT_EQ (page.getNameEditor().getText(), "Mix A");
    EXPECT_EQ (folder.loadFileAsString(), "in the way");
    EXPECT_TRUE (waitUntilNoDialogs());
}

//==============================================================================
TEST_F (PresetPagesTest, SavingUnderAnExistingNameAsksBeforeReplacing)
{
    storePresets ({ "Tracking" });
    auto& page = openSavePage();
    typeName (page, "Tracking");

    std::vector<Said> said;
    {
        // The driver lives only for this block, so the second question further down meets a new
        // one with its own answer. `said` is declared outside as it is read afterwards.
        ModalDriver driver;
        driver.answer().then (record (said)).click ("Cancel Button");
        input->click (page.getSaveButton());
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    ASSERT_EQ (said.size(), 1u);
    EXPECT_EQ (said[0].title, "PRESET ALREADY EXISTS");
    EXPECT_TRUE (said[0].texts.contains ("CLICK OK TO REPLACE"));
    EXPECT_TRUE (said[0].cancel);
    EXPECT_EQ (content->fileManagement.getSavePage(), &page) << "declined: the page stays";
    EXPECT_EQ (page.getNameEditor().getText(), "Tracking");
    EXPECT_TRUE (content->names.empty());
    EXPECT_TRUE (waitUntilNoDialogs());

    const auto file = juce::File (SaveRestore::getPresetPath (definition)).getChildFile ("tracking.xml");
    // Saving the same mixer under the same name may give an identical file, so its content could
    // not show a second write. A date in the past can: it stays at 2001 unless the file is written
    // again. JUCE counts months from 0, so this is 1 January.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0)));
    {
        ModalDriver driver;
        driver.answer().click ("OK Button");
        input->click (page.getSaveButton());
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    EXPECT_EQ (content->names, std::vector<juce::String> { "Tracking" });
    EXPECT_EQ (content->fileManagement.getCurrentPresetName(), "Tracking");
    EXPECT_EQ (content->fileManagement.getSavePage(), nullptr);
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Tracking" }));
    EXPECT_GT (file.getLastModificationTime().getYear(), 2001) << "the preset was written again";
    EXPECT_TRUE (waitUntilHidden());

    // The next save page proposes the saved name.
    auto& next = openSavePage();
    EXPECT_EQ (next.getNameEditor().getText(), "Tracking");
}

TEST_F (PresetPagesTest, ANewNameIsSavedWithoutAQuestionAndReturnSavesToo)
{
    auto& page = openSavePage();
    typeName (page, "Late Show");
    input->keyPress (page.getNameEditor(), juce::KeyPress (juce::KeyPress::returnKey));
    // The save follows Return through the message loop, so the test waits until the window has
    // been given a name. By then the page has closed and `page` must not be used.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! content->names.empty(); }));
    EXPECT_EQ (content->names, std::vector<juce::String> { "Late Show" });
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Late Show" }));
    EXPECT_EQ (content->fileManagement.getSavePage(), nullptr);
}

// A name already in the field is only a proposal, so typing is to replace it as a whole, whether
// the field is reached by Tab or by a click at any place. A click in a field that already has the
// focus behaves as usual again.
TEST_F (PresetPagesTest, ANameTypedIntoTheProposedOneReplacesItWholeHoweverTheFieldTookTheFocus)
{
    {
        auto& first = openSavePage();
        typeName (first, "Tracking");
        input->keyPress (first.getNameEditor(), juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (waitUntilHidden());
    }

    enum class Way { clickMiddle, clickLeftEnd, clickRightEnd, tab };
    const std::pair<Way, const char*> ways[] = { { Way::clickMiddle, "a click on the middle of the name" },
                                                 { Way::clickLeftEnd, "a click at the field's left end" },
                                                 { Way::clickRightEnd, "a click at the field's right end" },
                                                 { Way::tab, "Tab" } };
    for (const auto& [way, what] : ways)
    {
        SCOPED_TRACE (what);
        // Window and content are kept from one way to the next: the current name, Tracking, lives
        // there, and it is what the new page proposes. Since no round saves, it is the same every
        // time.
        auto& page = openSavePage();
        auto& editor = page.getNameEditor();
        ASSERT_EQ (editor.getText(), "Tracking") << "the saved name is proposed";
        // The field has the keyboard as the page opens, its name selected whole; the user
        // leaves it for SAVE and comes back.
        ASSERT_TRUE (editor.hasKeyboardFocus (false));
        EXPECT_EQ (editor.getHighlightedText(), "Tracking");
        input->keyPress (juce::KeyPress (juce::KeyPress::tabKey));
        // Tab goes from the name to SAVE. The field has to lose the focus first, as it is the
        // return to it that selects the name.
        ASSERT_TRUE (page.getSaveButton().hasKeyboardFocus (false));
        ASSERT_EQ (editor.getText(), "Tracking");

        const auto h = (float) editor.getHeight() / 2.0f;
        if (way == Way::tab)
        {
            // Goes on with Tab until the focus comes round to the field again. The limit of 6 ends
            // the loop if it never does, and the assertion below then reports it.
            for (int i = 0; i < 6 && ! editor.hasKeyboardFocus (false); ++i)
                input->keyPress (juce::KeyPress (juce::KeyPress::tabKey));
        }
        else
        {
            // The end clicks are 4 pixels inside the field. There the caret would land before or
            // after the name, and typing would give "Late ShowTracking" or "TrackingLate Show" if
            // the click did not select the whole name.
            const auto x = way == Way::clickMiddle ? (float) editor.getWidth() / 2.0f
                                                   : (way == Way::clickLeftEnd ? 4.0f : (float) editor.getWidth() - 4.0f);
            input->advanceClock (1000);
            input->click (editor, { x, h });
        }
        ASSERT_TRUE (editor.hasKeyboardFocus (false));
        // The selection may be made by a message posted after the click, once the click has placed
        // the caret; it is read only when the queue is empty.
        testsupport::drainMessageQueue();
        EXPECT_EQ (editor.getHighlightedText(), "Tracking") << "the whole name is selected";

        input->typeText (editor, "Late Show");
        EXPECT_EQ (editor.getText(), "Late Show");

        // A second click in the field, once it has the focus, places the caret as usual.
        input->advanceClock (1000);
        input->click (editor, { 4.0f, h });
        // The click at the left end put the caret in front of the text, so "A " is inserted there.
        // Had it selected the whole name once more, only "A " would be left.
        input->typeText (editor, "A ");
        EXPECT_EQ (editor.getText(), "A Late Show");

        // The first Escape only moves the focus to SAVE and the second closes the page, so the
        // typed text is dropped without a save.
        input->keyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&page] { return page.getSaveButton().hasKeyboardFocus (false); }));
        input->keyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (waitUntilHidden());
    }
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Tracking" }));
}

// The field can be without a name in two ways: really empty while it has the focus, or filled with
// the hint once it has lost it. Both lead to the same message, and neither may create a file, name
// the window or close the page.
TEST_F (PresetPagesTest, AnEmptyNameOrThePlaceholderIsRefusedAndNothingIsSaved)
{
    struct Case
    {
        const char* what;
        bool returnInEmptyEditor;
    };
    for (auto c : { Case { "Return in the empty editor", true }, Case { "SAVE under the placeholder", false } })
    {
        SCOPED_TRACE (c.what);
        input.reset();
        content.reset();
        auto& page = openSavePage();
        std::vector<Said> said;
        ModalDriver driver;
        driver.answer().then (record (said)).click ("OK Button");
        if (c.returnInEmptyEditor)
        {
            typeName (page, "");
            input->keyPress (page.getNameEditor(), juce::KeyPress (juce::KeyPress::returnKey));
        }
        else
        {
            // The field has the keyboard as the page opens; the hint shows once it has left it.
            input->keyPress (juce::KeyPress (juce::KeyPress::tabKey));
            // The hint is now the text of the field, so SAVE receives a string that is not empty.
            // Without a check of its own it would be stored as a preset of that name.
            EXPECT_EQ (page.getNameEditor().getText(), "ENTER MIX NAME HERE");
            input->click (page.getSaveButton());
        }
        EXPECT_TRUE (driver.runUntilAnswered());
        ASSERT_EQ (said.size(), 1u);
        EXPECT_EQ (said[0].title, "INVALID PRESET NAME");
        EXPECT_TRUE (said[0].texts.contains ("PLEASE ENTER A VALID PRESET NAME."));
        EXPECT_FALSE (said[0].cancel) << "OK only";
        EXPECT_TRUE (storedNames().isEmpty());
        EXPECT_EQ (content->fileManagement.getSavePage(), &page);
        EXPECT_TRUE (content->names.empty());
        EXPECT_TRUE (waitUntilNoDialogs());
    }
}

// Escape acts on one level at a time: from the editor it goes back to the page, keeping what was
// typed, and from the page it closes. Both presses report that they were used.
TEST_F (PresetPagesTest, EscapeInTheEditorMovesTheFocusToSaveAndASecondOneClosesThePage)
{
    auto& page = openSavePage();
    typeName (page, "Half");
    EXPECT_TRUE (input->keyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The focus moves through the message loop and not within the key press, so the second Escape
    // has to wait for it; sent sooner, it could still reach the editor.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&page] { return page.getSaveButton().hasKeyboardFocus (false); }));
    EXPECT_EQ (page.getNameEditor().getText(), "Half");
    EXPECT_EQ (content->fileManagement.getSavePage(), &page);

    EXPECT_TRUE (input->keyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (content->fileManagement.getSavePage(), nullptr);
    EXPECT_TRUE (storedNames().isEmpty());
}

//==============================================================================
TEST_F (PresetPagesTest, LoadingAFileNamesTheCurrentPresetWithoutRetitlingTheWindow)
{
    testsupport::TempFolder files;
    const auto file = files.getChildFile ("Late Show.xml");
    ASSERT_TRUE (SaveRestore (interface.get(), nullptr, definition).saveToFile (file, {}));

    auto& page = openLoadPage();
    {
        // Cancelled: nothing is loaded and the page stays.
        ModalDriver driver;
        juce::String title;
        // The title is read before the chooser is dismissed, as the actions run in the order in
        // which they are chained.
        driver.answer().then ([&title] (ModalView& v) { title = v.getTitle(); }).cancelFileChooser();
        input->click (page.getFileButton());
        EXPECT_TRUE (driver.runUntilAnswered());
        EXPECT_EQ (title, "Load Settings");
        EXPECT_EQ (content->fileManagement.getLoadPage(), &page);
        EXPECT_EQ (content->fileManagement.getCurrentPresetName(), "");
    }

    // Cleared after the cancelled attempt, so that the requests found below come from the file
    // that was really chosen.
    lyrel->clearRequestLog();
    {
        ModalDriver driver;
        driver.answer().pickFile (file);
        input->click (page.getFileButton());
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    // The current name is the file's name without its extension. Unlike a preset from the list,
    // which sets both, a file sets only this one and leaves `names` empty.
    EXPECT_EQ (content->fileManagement.getCurrentPresetName(), "Late Show");
    EXPECT_TRUE (content->names.empty()) << "the window title stays";
    EXPECT_EQ (content->fileManagement.getLoadPage(), nullptr);
    EXPECT_FALSE (setRequests().empty());
    EXPECT_TRUE (waitUntilHidden());

    auto& save = openSavePage();
    EXPECT_EQ (save.getNameEditor().getText(), "Late Show");
}

// Two pipes stand for two paths: one in the preset folder, which is met while the list is filled,
// and one picked by hand in the chooser. The first is left out silently, the second is answered
// with a message, and neither may be opened for reading.
TEST_F (PresetPagesTest, APipeAmongThePresetsIsPassedByAndOneChosenToLoadIsTold)
{
    // Whoever opens a pipe to read waits for a writer: the watch ends such a wait, so that a
    // page that would hang for good fails instead.
    mixertest::PipeWatch pipes;
    storePresets ({ "Mix A" });
    ASSERT_TRUE (pipes.make (juce::File (SaveRestore::getPresetPath (definition)).getChildFile ("x.xml")));
    testsupport::TempFolder files;
    const auto chosen = files.getChildFile ("chosen.xml");
    ASSERT_TRUE (pipes.make (chosen));
    const auto problem = chosen.getFullPathName() + ": a named pipe, not a file";

    auto& load = openLoadPage();
    EXPECT_EQ (load.getPresetList().getNumRows(), 1) << "the pipe is no preset";
    lyrel->clearRequestLog();
    std::vector<Said> said;
    {
        ModalDriver driver;
        driver.answer().pickFile (chosen);
        // Answers are used in the order they are queued: the chooser comes first and the message
        // about the file after it.
        driver.answer().then (record (said)).click ("OK Button");
        input->click (load.getFileButton());
        EXPECT_TRUE (driver.runUntilAnswered());
    }
    ASSERT_EQ (said.size(), 1u);
    EXPECT_EQ (said[0].title, "PRESET NOT LOADED");
    const auto texts = said[0].texts.joinIntoString ("|");
    EXPECT_TRUE (texts.contains ("LYREL COULD NOT READ THE FILE:")) << texts;
    EXPECT_TRUE (texts.contains (problem)) << texts;
    EXPECT_EQ (content->fileManagement.getCurrentPresetName(), "") << "nothing was loaded to name";
    EXPECT_TRUE (setRequests().empty());
    // The page closes even though the file could not be read, whereas a preset missing from the
    // list leaves the page open.
    EXPECT_TRUE (waitUntilHidden());

    EXPECT_FALSE (pipes.someoneWaited()) << "the pages opened a pipe and waited on it";
    struct stat st {};
    // lstat looks at the entry itself without opening it, so this check cannot end up waiting on
    // the pipe; it shows that the chosen path was neither replaced nor deleted.
    EXPECT_TRUE (::lstat (chosen.getFullPathName().toRawUTF8(), &st) == 0 && S_ISFIFO (st.st_mode)) << "the pipe stays";
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Mix A" }));
}

// Exporting writes a copy and is not a save: the page stays open with its typed text, the preset
// folder stays empty and the current name is unchanged. The name inside the file comes from the
// chosen file, Export, and not from Typed.
TEST_F (PresetPagesTest, ExportingKeepsTheSavePageAndTheCurrentName)
{
    testsupport::TempFolder files;
    const auto file = files.getChildFile ("Export.xml");
    auto& page = openSavePage();
    typeName (page, "Typed");

    ModalDriver driver;
    juce::String title;
    driver.answer().then ([&title] (ModalView& v) { title = v.getTitle(); }).pickFile (file);
    input->click (page.getExportButton());
    EXPECT_TRUE (driver.runUntilAnswered());

    EXPECT_EQ (title, "Save Settings");
    ASSERT_TRUE (file.existsAsFile());
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->toString().indexOf ("Export"), -1) << "the file's preset is named after the file";
    EXPECT_EQ (content->fileManagement.getSavePage(), &page);
    EXPECT_EQ (page.getNameEditor().getText(), "Typed");
    EXPECT_EQ (content->fileManagement.getCurrentPresetName(), "");
    EXPECT_TRUE (content->names.empty());
    EXPECT_TRUE (storedNames().isEmpty());
}

TEST_F (PresetPagesTest, TheOverlayShowsTheDimmedContentBehindThePages)
{
    struct Red : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    } red;
    auto& window = showWindow();
    red.setBounds (0, 0, 500, 650);
    window.addAndMakeVisible (red);
    openSavePage();

    // The point lies in the band above the page, which begins at y 50, and right of the back
    // button, which ends at x 50, so nothing but the overlay covers the red there.
    const auto tinted = testsupport::Snapshot (window).pixelAt (250, 20);
    // A black overlay with an alpha of 233 leaves 255 - 233 = 22 of the red, give or take 4 for
    // rounding. Green at 0 shows that the overlay adds no colour of its own there.
    EXPECT_NEAR (tinted.getRed(), 255 - 233, 4) << "the content shows through the overlay";
    EXPECT_EQ (tinted.getGreen(), 0);
    window.removeChildComponent (&red);
}

// A question or chooser runs a message loop inside the page's own function, so the page may be
// deleted before that function goes on. It must then stop without touching its members: nothing
// may be saved, loaded or exported, though the user seems to have agreed.
TEST_F (PresetPagesTest, APageGoneInsideItsQuestionOrFileChooserActsOnNothing)
{
    // The window content goes inside the nested message loop of a question or a chooser, as
    // an unplugged interface, a later start with "-hide" or the interface's own monitor-mode
    // button take it down.
    storePresets ({ "Tracking" });
    const auto stored = juce::File (SaveRestore::getPresetPath (definition)).getChildFile ("tracking.xml");
    // The old date again shows whether the preset is written: it stays at 2001 as long as the
    // replacement is not carried out.
    ASSERT_TRUE (stored.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0)));
    testsupport::TempFolder files;
    const auto existing = files.getChildFile ("Late Show.xml");
    ASSERT_TRUE (SaveRestore (interface.get(), nullptr, definition).saveToFile (existing, {}));
    const auto exported = files.getChildFile ("Export.xml");

    // Deletes the content; were the modal to outlive it, `asUser` goes on as a user would.
    // The buttons are clicked through posted clicks, so that no input of the test's own is
    // under way when the content goes.
    const auto deleteContentThen = [this] (ModalDriver::Action asUser) {
        return [this, asUser] (ModalView& v) {
            // Deleting the content may take the dialogue with it. The SafePointer turns null in
            // that case, and `v`, which refers to the same component, is used only after this has
            // been checked.
            juce::Component::SafePointer<juce::Component> modal (&v.getComponent());
            input.reset();
            content.reset();
            if (modal != nullptr && modal->isShowing())
                asUser (v);
        };
    };

    struct Case
    {
        const char* what;
        std::function<void()> open;
        ModalDriver::Action asUser;
    };
    const Case cases[] = {
        { "the question before replacing a preset",
          [this] {
              auto& page = openSavePage();
              typeName (page, "Tracking");
              page.getSaveButton().triggerClick();
          },
          [] (ModalView& v) { v.click ("OK Button"); } },
        { "the chooser of the load page",
          [this] { openLoadPage().getFileButton().triggerClick(); },
          [existing] (ModalView& v) { v.pickFile (existing); } },
        { "the chooser of the export button",
          [this] { openSavePage().getExportButton().triggerClick(); },
          [exported] (ModalView& v) { v.pickFile (exported); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The case before has deleted the content, so each one begins with a new window.
        showWindow();
        lyrel->clearRequestLog();
        {
            ModalDriver driver;
            driver.answer().then (deleteContentThen (c.asUser));
            // The click is only posted here, so this returns at once; the dialogue opens, and the
            // content goes, while runUntilAnswered runs the message loop.
            c.open();
            EXPECT_TRUE (driver.runUntilAnswered());
        }
        EXPECT_EQ (content, nullptr);
        EXPECT_TRUE (waitUntilNoDialogs());
        EXPECT_EQ (stored.getLastModificationTime().getYear(), 2001) << "nothing was saved";
        EXPECT_FALSE (exported.exists()) << "nothing was exported";
        EXPECT_TRUE (setRequests().empty()) << "nothing was loaded";
        // The overlay had paused the meters, and the page was never closed in the ordinary way.
        // Taking down the content has to start them again, as the timer is shared and later
        // windows depend on it.
        EXPECT_TRUE (MeterTimer::getInstance()->isRunning()) << "the meters go on in later windows";
    }
}
