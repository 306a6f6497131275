#include "GuiTestEnvironment.h"

#include <OrrinetShell/MenuFactory.h>

#include <VxGUI/UITheme.h>

#include <testsupport/InputInjector.h>
#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testsupport::Snapshot;
using Item = vx::MenuFactory::Item;

const juce::Colour white { 0xffffffff };
const juce::Colour greyViolet { 0xff746192 };

/** The session's "active-menu" as the model files declare it: 0 to 5. */
struct ActiveMenu : model::NumericalParameterImpl<int>
{
    explicit ActiveMenu (int value) : model::NumericalParameterImpl<int> ("active-menu", "int", "")
    {
        value_.setMin (0);
        value_.setMax (5);
        value_.set (value);
    }
};

/** The unit window's entries in the order it adds them: the play modes, presets, memory and
    the user impulse responses. */
std::vector<Item> windowItems()
{
    return { { 0, "Arcade", "the arcade" }, { 1, "Simulation", "" }, { 2, "User IR", "" },
             { 4, "Presets", "the presets" }, { 3, "Memory", "" }, { 5, "User IRs", "" } };
}

/** A dark window behind the bars, so that the labels' colours show as they do in a view. */
struct Window : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

struct MenuFactoryTest : ::testing::Test
{
    void SetUp() override { gui.initialiseTheme(); }

    static juce::StringArray colours (const gui::IntParameterMenubar& bar)
    {
        juce::StringArray result;
        for (int id = 0; id <= 5; ++id)
            if (auto* label = bar.getLabel (id))
                result.add (Snapshot::describe (label->findColour (juce::Label::textColourId)));
        return result;
    }

    guitest::GuiTestEnvironment gui;
};

TEST_F (MenuFactoryTest, ABarMadeWhileAnEntryIsActiveShowsThatLabelWhiteAndTheOthersGreyViolet)
{
    ActiveMenu active (4);
    const vx::MenuFactory factory (active, windowItems());
    auto bar = factory.create();
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 0, 2412, 48));
    const auto bold = gui::UITheme::getInstance().getBoldFont();
    EXPECT_EQ (bar->getLabelFont().getTypefaceName(), bold.getTypefaceName());
    EXPECT_EQ (bar->getLabelFont().getTypefacePtr()->getStyle(), bold.getTypefacePtr()->getStyle());
    EXPECT_EQ (bar->getLabelFont().getHeight(), 30.0f);
    EXPECT_EQ (colours (*bar), juce::StringArray ("ff746192", "ff746192", "ff746192", "ff746192", "ffffffff", "ff746192"));

    auto* presets = bar->getLabel (4);
    ASSERT_NE (presets, nullptr);
    EXPECT_EQ (presets->getText(), "Presets");
    EXPECT_EQ (presets->getTooltip(), "the presets");
    EXPECT_EQ (presets->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (presets->getFont().getTypefaceName(), bar->getLabelFont().getTypefaceName());

    // Drawn: the presets label has white text and no grey-violet, its neighbour the reverse.
    Window window;
    window.setSize (2412, 48);
    window.addAndMakeVisible (*bar);
    const Snapshot shot (window);
    const auto memory = bar->getLabel (3)->getBounds();
    EXPECT_TRUE (shot.regionContains (presets->getBounds(), white, 8));
    EXPECT_FALSE (shot.regionContains (presets->getBounds(), greyViolet, 8));
    EXPECT_TRUE (shot.regionContains (memory, greyViolet, 8));
    EXPECT_FALSE (shot.regionContains (memory, white, 8));
}

TEST_F (MenuFactoryTest, LabelsStandSideBySideByIncreasingIdFromTheStartPosition)
{
    ActiveMenu active (1);
    for (int start : { vx::MenuFactory::defaultStartPosition, 0 })
    {
        const vx::MenuFactory factory (active, windowItems(), start);
        auto bar = factory.create();
        ASSERT_EQ (bar->getNumChildComponents(), 6);
        auto x = start;
        for (int id = 0; id <= 5; ++id)
        {
            auto* label = bar->getLabel (id);
            ASSERT_NE (label, nullptr) << id;
            // Measured in the font the bar really loaded, never a fixed text width.
            const auto width = (int) std::ceil (bar->getLabelFont().getStringWidthFloat (label->getText())) + 50;
            EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (x, 0, width, 48)) << label->getText() << " from " << start;
            x += width;
        }
    }
    EXPECT_EQ (vx::MenuFactory::defaultStartPosition, 771);
    EXPECT_EQ (vx::MenuFactory (active, {}).getStartPosition(), 771);
}

TEST_F (MenuFactoryTest, AClickInOneBarMovesTheHighlightInEveryBarOfTheParameter)
{
    ActiveMenu active (3);
    const vx::MenuFactory factory (active, windowItems());
    auto first = factory.create();
    auto second = factory.create();
    Window window;
    window.setBounds (0, 0, 2412, 96);
    window.addAndMakeVisible (*first);
    window.addAndMakeVisible (*second);
    second->setTopLeftPosition (0, 48);

    testsupport::InputInjector input (window);
    // The first labels lie on the test screen (1280 pixels wide) in both bars.
    input.click (*second->getLabel (1));
    EXPECT_EQ (active.getValue(), 1);
    for (auto* bar : { first.get(), second.get() })
        EXPECT_EQ (colours (*bar), juce::StringArray ("ff746192", "ffffffff", "ff746192", "ff746192", "ff746192", "ff746192"));

    input.click (*first->getLabel (0));
    EXPECT_EQ (active.getValue(), 0);
    EXPECT_EQ (colours (*second), juce::StringArray ("ffffffff", "ff746192", "ff746192", "ff746192", "ff746192", "ff746192"));

    // A bar gone leaves the others observing; a bar made later starts from the value.
    first.reset();
    active.setValue (5);
    EXPECT_EQ (colours (*second), juce::StringArray ("ff746192", "ff746192", "ff746192", "ff746192", "ff746192", "ffffffff"));
    EXPECT_EQ (colours (*factory.create()), colours (*second));
}

TEST_F (MenuFactoryTest, AValueWithoutLabelLightsNothingAndADuplicateIdKeepsItsFirstLabel)
{
    // A unit without user impulse responses has no tab 5: "active-menu" 5 names no label.
    ActiveMenu active (5);
    auto items = windowItems();
    items.pop_back();
    items.push_back ({ 1, "Again", "" });
    const vx::MenuFactory factory (active, items);
    auto bar = factory.create();
    EXPECT_EQ (colours (*bar), juce::StringArray ("ff746192", "ff746192", "ff746192", "ff746192", "ff746192"));

    // The duplicate is a shown child of the bar, but not laid out nor coloured as the entry.
    ASSERT_EQ (bar->getNumChildComponents(), 6);
    auto* duplicate = dynamic_cast<gui::ClickableLabel*> (bar->getChildComponent (5));
    ASSERT_NE (duplicate, nullptr);
    EXPECT_EQ (duplicate->getText(), "Again");
    EXPECT_TRUE (duplicate->isVisible());
    EXPECT_TRUE (duplicate->getBounds().isEmpty());
    EXPECT_EQ (bar->getLabel (1)->getText(), "Simulation");
    active.setValue (1);
    EXPECT_EQ (bar->getLabel (1)->findColour (juce::Label::textColourId), white);
    EXPECT_FALSE (duplicate->isColourSpecified (juce::Label::textColourId)) << "the bar never colours it";
}
} // namespace
