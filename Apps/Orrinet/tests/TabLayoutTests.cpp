/*
 * Checks where TabLayout puts a tab's menu bar, headings, lists, options panel and trash, using
 * plain components and exact pixel bounds. The fixture prepares the theme and a trash picture, and
 * row() bundles pointers to its components for layOut, which writes the bounds that the tests read
 * back. The expected columns follow from the bar's height, margins of 10 and the trash's width,
 * which is taken off before the rest is halved. The last tests cover the bar built from a menu
 * factory, the heading font and the painted background.
 */
#include "GuiTestEnvironment.h"

#include <OrrinetShell/TabLayout.h>

#include <VxGUI/UITheme.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

namespace
{
using vx::TabLayout;
using Rect = juce::Rectangle<int>;

/** A tab's children, laid out by the shared helper: a menu bar, two headed lists, a trash
    of 200 × 160 (so 100 × 80 in the row) and, for the user impulse-response tab, an options
    panel over the local heading. */
struct TabLayoutTest : ::testing::Test
{
    // The picture is written before the image that names it is made, so the file is there whenever
    // the image looks for it.
    void SetUp() override
    {
        gui.initialiseTheme();
        gui.writeImage ("ui/default/dialogs/common/trash.png", testsupport::makeImage (200, 160, juce::Colours::grey));
        trash = std::make_unique<gui::MultiStateImage> (std::list<juce::String> { "on" }, "dialogs/common/trash.png");
    }

    // The row only points at the fixture's components, and trash.get() is read at the call, so a
    // test that replaces the trash must call row() afterwards.
    TabLayout::Row row (TabLayout::Flow flow = TabLayout::Flow::wrapping, bool withPanel = false)
    {
        TabLayout::Row row;
        row.local = { &localHeading, &localList, withPanel ? &panel : nullptr };
        row.unit = { &unitHeading, &unitList, nullptr };
        row.trash = trash.get();
        row.flow = flow;
        return row;
    }

    // Declared first, so it is built before the components and the trash image and destroyed after
    // them.
    guitest::GuiTestEnvironment gui;
    juce::Component menuBar, localHeading, localList, unitHeading, unitList, panel;
    std::unique_ptr<gui::MultiStateImage> trash;
};

TEST_F (TabLayoutTest, TheMenuBarTakesItsShareOfTheWidthAtMostTheHeight)
{
    // The bar keeps the proportions of 2412 × 48, rounded down: 1000 × 48 / 2412 = 19.9 gives 19.
    // At 2412 × 30 the share of 48 is cut to 30.
    const struct
    {
        int width, height, expected;
    } cases[] = { { 2412, 1000, 48 }, { 1206, 800, 24 }, { 1000, 800, 19 }, { 2412, 30, 30 }, { 0, 100, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (TabLayout::menuBarHeight (c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST_F (TabLayoutTest, TheColumnsShareTheWidthBesideTheTrashWhichSitsAtTheBottom)
{
    for (const auto flow : { TabLayout::Flow::wrapping, TabLayout::Flow::singleLine })
    {
        TabLayout::layOut ({ 0, 0, 1206, 700 }, menuBar, row (flow));

        EXPECT_EQ (menuBar.getBounds(), Rect (0, 0, 1206, 24));
        // (1206 - 100 for the trash - 4 × 10 of margins) / 2 = 533 for each column.
        EXPECT_EQ (localHeading.getBounds(), Rect (10, 34, 533, 32));
        // The list starts at 34 + 32 = 66 and stops 10 above the bottom, while the trash has no
        // margin there and ends at 700.
        EXPECT_EQ (localList.getBounds(), Rect (10, 66, 533, 700 - 10 - 66));
        EXPECT_EQ (trash->getBounds(), Rect (553, 700 - 80, 100, 80));
        EXPECT_EQ (unitHeading.getBounds(), Rect (663, 34, 533, 32));
        EXPECT_EQ (unitList.getBounds(), Rect (663, 66, 533, 624));
    }
}

TEST_F (TabLayoutTest, APanelOverTheLocalHeadingPushesItDownWithItsOwnMargin)
{
    TabLayout::layOut ({ 0, 0, 1206, 700 }, menuBar, row (TabLayout::Flow::singleLine, true));

    // The panel is inset by 5 in its column: 10 + 5, 34 + 5 and 533 - 10. It ends at 39 + 110 =
    // 149, and 5 more puts the heading at 154.
    EXPECT_EQ (panel.getBounds(), Rect (15, 39, 523, 110));
    EXPECT_EQ (localHeading.getBounds(), Rect (10, 154, 533, 32));
    EXPECT_EQ (localList.getBounds(), Rect (10, 186, 533, 504));
    // The unit's column is not moved by the panel.
    EXPECT_EQ (unitHeading.getBounds(), Rect (663, 34, 533, 32));
}

TEST_F (TabLayoutTest, ATrashWithoutPictureTakesNoRoom)
{
    trash = std::make_unique<gui::MultiStateImage> (std::list<juce::String> { "on" }, "dialogs/common/missing.png");
    EXPECT_EQ (TabLayout::trashSize (trash.get()), juce::Point<float>());
    EXPECT_EQ (TabLayout::trashSize (nullptr), juce::Point<float>());

    TabLayout::layOut ({ 0, 0, 1000, 600 }, menuBar, row());
    // The four margins stay when the trash has no size: (1000 - 0 - 40) / 2 = 480, and the unit's
    // column starts at 10 + 480 + 10 + 0 + 10 = 510.
    EXPECT_EQ (localList.getWidth(), 480);
    EXPECT_EQ (unitHeading.getX(), 510);
    EXPECT_TRUE (trash->getBounds().isEmpty());
}

TEST_F (TabLayoutTest, TheMenuBarIsTheFactorysBarScaledToTheTabsWidth)
{
    struct ActiveMenu : model::NumericalParameterImpl<int>
    {
        ActiveMenu() : model::NumericalParameterImpl<int> ("active-menu", "int", "")
        {
            value_.setMin (0);
            value_.setMax (5);
            value_.set (4);
        }
    } active;
    const vx::MenuFactory factory (active, { { 4, "Presets", "" }, { 3, "Memory", "" } });
    auto bar = TabLayout::createMenuBar (factory);
    auto* content = dynamic_cast<gui::IntParameterMenubar*> (bar->getContent());
    ASSERT_NE (content, nullptr);

    TabLayout::layOut ({ 0, 0, 1206, 700 }, *bar, row());
    EXPECT_EQ (bar->getBounds(), Rect (0, 0, 1206, 24));
    // getBoundsInParent includes the component's transform, so a bar that stays 2412 wide and is
    // scaled by 1206 / 2412 = 0.5 gives these bounds.
    EXPECT_EQ (content->getBoundsInParent(), Rect (0, 0, 1206, 24)) << "the 2412 × 48 bar is drawn at half its size";
}

TEST_F (TabLayoutTest, HeadingsUseTheBoldFontAndTheBackgroundIsTheWindowColour)
{
    juce::Label heading;
    TabLayout::setUpHeading (heading, "Presets of the unit");
    EXPECT_EQ (heading.getText(), "Presets of the unit");
    EXPECT_TRUE (heading.isVisible());
    const auto bold = gui::UITheme::getInstance().getBoldFont();
    EXPECT_EQ (heading.getFont().getTypefaceName(), bold.getTypefaceName());
    // The typeface name alone can be shared by the regular and bold cuts of a family, so the style
    // is compared too.
    EXPECT_EQ (heading.getFont().getTypefacePtr()->getStyle(), bold.getTypefacePtr()->getStyle());

    struct Tab : juce::Component
    {
        void paint (juce::Graphics& g) override { TabLayout::paintBackground (*this, g); }
    } tab;
    tab.setBounds (0, 0, 40, 30);
    const auto expected = tab.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    const auto image = tab.createComponentSnapshot (tab.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (20, 15).getARGB(), expected.getARGB());

}
} // namespace
