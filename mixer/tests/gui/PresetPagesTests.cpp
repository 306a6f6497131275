#include "PresetPagesFixture.h"

#include <mixer/gui/LoadPresetComponent.h>
#include <mixer/gui/ModernPresetListModel.h>
#include <mixer/gui/SavePresetComponent.h>
#include <mixer/windows/MeterTimer.h>
#include <testsupport/ModalDriver.h>

#include <algorithm>

using namespace mixertest;
using testsupport::ModalDriver;
using testsupport::ModalView;
using Rect = juce::Rectangle<int>;

namespace
{
/** The five animated children of a page, in entrance order. */
std::vector<juce::Component*> animatedChildren (LoadPresetComponent& page)
{
    return { &page.getFirstHeading(), &page.getSecondHeading(), &page.getPresetList(), &page.getLoadButton(),
             &page.getFileButton() };
}

std::vector<juce::Component*> animatedChildren (SavePresetComponent& page)
{
    return { &page.getFirstHeading(), &page.getSecondHeading(), &page.getNameEditor(), &page.getSaveButton(),
             &page.getExportButton() };
}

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
    const auto children = animatedChildren (page);
    page.setBounds (0, 0, 500, 600);
    for (size_t i = 0; i < children.size(); ++i)
    {
        EXPECT_EQ (children[i]->getAlpha(), 0.0f) << i;
        EXPECT_EQ (children[i]->getBounds(), i == 4 ? shown[i] : shown[i].translated (0, 25)) << i;
    }

    page.setVisible (true);
    EXPECT_TRUE (page.getMotion().isAnimating());
    page.setBounds (0, 0, 500, 601);
    page.setBounds (0, 0, 500, 600);
    EXPECT_FALSE (page.getMotion().isAnimating());
    EXPECT_EQ (boundsOf (children), shown);
    for (auto* child : children)
        EXPECT_EQ (child->getAlpha(), 1.0f) << child->getName();

    // Leaving takes no time: the children are gone at the animator's next step.
    page.setVisible (false);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&children] {
        return std::all_of (children.begin(), children.end(), [] (auto* c) { return c->getAlpha() == 0.0f; });
    }));
    EXPECT_EQ (children[2]->getBounds(), shown[2].translated (0, 25));
}
} // namespace

//==============================================================================
TEST_F (PresetPagesTest, LoadPageLaysOutItsChildrenAndEndsItsEntranceOnALayout)
{
    storePresets ({ "Mix A", "Mix B", "Mix C" });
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
    expectEntranceEndsOnLayout (page, { Rect (20, 70, 460, 60), Rect (20, 130, 460, 60),
                                        Rect (50, 190 + (270 - listHeight) / 2, 400, listHeight),
                                        Rect (190, 460, 120, 40), Rect (150, 540, 200, 40) });

    // The image fits its band above the headings.
    const auto image = page.getProductImage()->getDrawableBounds().transformedBy (page.getProductImage()->getTransform());
    EXPECT_TRUE (juce::Rectangle<float> (20.0f, 25.0f, 460.0f, 40.0f).expanded (0.01f).contains (image))
        << image.toString();
}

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

    SavePresetComponent unnamed (definition, {});
    EXPECT_EQ (unnamed.getNameEditor().getText(), "ENTER MIX NAME HERE");
}

TEST_F (PresetPagesTest, APageBelowTheBandGetsWhatIsLeftOfTheWindow)
{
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
        input.reset();
        content.reset();
    }
}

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

    ASSERT_TRUE (waitForPage());
    EXPECT_TRUE (files.getLoadPage()->hasKeyboardFocus (true));

    EXPECT_FALSE (files.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (files.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_NE (files.getLoadPage(), nullptr);

    EXPECT_TRUE (input->keyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (files.getLoadPage(), nullptr);
    EXPECT_EQ (files.getMode(), FileManagementComponent::noPage);
    EXPECT_FALSE (files.getOverlay().isActive());
    EXPECT_TRUE (files.isVisible()) << "hidden only once the overlay has faded out";
    ASSERT_TRUE (waitUntilHidden());
    EXPECT_TRUE (MeterTimer::getInstance()->isTimerRunning());
    EXPECT_TRUE (window.names.empty());
}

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
    EXPECT_TRUE (files.getSavePage()->getNameEditor().hasKeyboardFocus (false)
                 || files.getSavePage()->hasKeyboardFocus (true));

    input->click (files.getOverlay().getBackButton());
    EXPECT_EQ (files.getSavePage(), nullptr);
    ASSERT_TRUE (waitUntilHidden());
}
