/*
 * Takes layout builders from XML to final positions: a case's layout-data is parsed, built into a
 * layout and applied to plain components of known sizes, and their top-left corners are compared
 * with worked-out ones. One helper runs this whole path for every test. It starts all components
 * at the same point away from 0, 0, so a layout that places them absolutely can be told from one
 * that moves them from where they are.
 */
#include <VxGUI/layout/Layouts.h>

#include <gtest/gtest.h>

using namespace gui::layout;

namespace
{
using Points = std::vector<juce::Point<int>>;

/** Components of the given sizes, all at (3, 4) to start with, laid out by the layout built
    from the "layout-data" XML; returns their top-left corners. */
Points layOut (XmlComponentLayoutBuilder&& builder, const juce::String& layoutData, std::vector<juce::Point<int>> sizes)
{
    const auto element = juce::parseXML (layoutData);
    EXPECT_NE (element, nullptr) << layoutData;
    auto layout = builder.build (*element);
    EXPECT_NE (layout, nullptr);

    // The components are owned here and live until the corners have been read; the layout gets
    // plain pointers to them.
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<juce::Component*> components;
    for (auto size : sizes)
    {
        owned.push_back (std::make_unique<juce::Component>());
        owned.back()->setBounds (3, 4, size.x, size.y);
        components.push_back (owned.back().get());
    }
    layout->apply (components);

    Points corners;
    for (size_t i = 0; i < owned.size(); ++i)
    {
        EXPECT_EQ (owned[i]->getWidth(), sizes[i].x) << "layouts never resize";
        EXPECT_EQ (owned[i]->getHeight(), sizes[i].y);
        corners.push_back (owned[i]->getPosition());
    }
    return corners;
}

// The parentheses choose the constructor that takes a count and a value: four components of 20 x
// 10.
const std::vector<juce::Point<int>> fourSquares (4, { 20, 10 });

juce::String grid (const juce::String& type)
{
    // Origin and step differ from each other and between x and y, so mixing up two of them changes
    // the corners.
    return R"(<layout-data><x-origin value="10"/><y-origin value="20"/><x-delta value="100"/><y-delta value="50"/>)" + type
         + "</layout-data>";
}
} // namespace

TEST (Layouts, RegularSpacingFillsByRowByColumnOrDiagonally)
{
    struct Case
    {
        juce::String data;
        Points expected;
    };
    // By row, component i goes to column i % wrap and row i / wrap: with wrap 2, i = 3 is column
    // 1, row 1, at 10 + 100, 20 + 50. By column the two swap roles. On the diagonal i counts for
    // both, which puts i = 3 at 310, 170. The centre anchor takes off half of 20 x 10, so 10, 20
    // becomes 0, 15.
    const Case cases[] = {
        { grid (R"(<type value="by-row" wrap="2"/>)"), { { 10, 20 }, { 110, 20 }, { 10, 70 }, { 110, 70 } } },
        { grid (R"(<type value="by-column" wrap="2"/>)"), { { 10, 20 }, { 10, 70 }, { 110, 20 }, { 110, 70 } } },
        { grid (R"(<TYPE value="by-row" wrap="3"/>)"), { { 10, 20 }, { 110, 20 }, { 210, 20 }, { 10, 70 } } },
        // Without a type, or another one, the grid is a diagonal whatever the wrap.
        { grid (""), { { 10, 20 }, { 110, 70 }, { 210, 120 }, { 310, 170 } } },
        { grid (R"(<type value="By-Row" wrap="1"/>)"), { { 10, 20 }, { 110, 70 }, { 210, 120 }, { 310, 170 } } },
        // A wrap of 0 or below never wraps.
        { grid (R"(<type value="by-row" wrap="0"/>)"), { { 10, 20 }, { 110, 20 }, { 210, 20 }, { 310, 20 } } },
        { grid (R"(<type value="by-column" wrap="-2"/>)"), { { 10, 20 }, { 10, 70 }, { 10, 120 }, { 10, 170 } } },
        // The centre anchor puts the centres on the grid; only "center" exactly.
        { grid (R"(<type value="by-row" wrap="2"/><origin value="center"/>)"), { { 0, 15 }, { 100, 15 }, { 0, 65 }, { 100, 65 } } },
        { grid (R"(<type value="by-row" wrap="2"/><origin value="Center"/>)"), { { 10, 20 }, { 110, 20 }, { 10, 70 }, { 110, 70 } } },
        { grid (R"(<type value="by-row" wrap="2"/><origin value="top-left"/>)"), { { 10, 20 }, { 110, 20 }, { 10, 70 }, { 110, 70 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (layOut (XmlRegularSpacingLayoutBuilder(), c.data, fourSquares), c.expected) << c.data;
}

TEST (Layouts, StacksFollowTheComponentsSizes)
{
    // Width and height differ in each component, so measuring along the wrong axis would show.
    const std::vector<juce::Point<int>> sizes { { 30, 5 }, { 40, 15 }, { 50, 25 } };
    struct Case
    {
        const char* data;
        Points expected;
    };
    // Each component starts where the one before it ends, plus the space: widths 30 and 40 with
    // space 10 give 0, 40 and 90. A negative space overlaps them: 30 - 10 = 20, then 20 + 40 - 10
    // = 50. A type other than exactly "horizontal" stacks vertically, and a missing space counts
    // as 0.
    const Case cases[] = {
        { R"(<layout-data><type value="horizontal"/><space value="10"/></layout-data>)", { { 0, 0 }, { 40, 0 }, { 90, 0 } } },
        { R"(<layout-data><type value="horizontal"/><space value="-10"/></layout-data>)", { { 0, 0 }, { 20, 0 }, { 50, 0 } } },
        { R"(<layout-data><type value="vertical"/><space value="10"/></layout-data>)", { { 0, 0 }, { 0, 15 }, { 0, 40 } } },
        { R"(<layout-data><type value="Horizontal"/><space value="10"/></layout-data>)", { { 0, 0 }, { 0, 15 }, { 0, 40 } } },
        { R"(<layout-data><type value="Vertical"/><space value="10"/></layout-data>)", { { 0, 0 }, { 0, 15 }, { 0, 40 } } },
        { R"(<layout-data><Space value="2"/></layout-data>)", { { 0, 0 }, { 0, 7 }, { 0, 24 } } },
        { R"(<layout-data/>)", { { 0, 0 }, { 0, 5 }, { 0, 20 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (layOut (XmlStackingLayoutBuilder(), c.data, sizes), c.expected) << c.data;
}

// The first layout is absolute, so the starting point 3, 4 leaves no trace, while the group adds
// to it. In the last check 5px counts as 5 and px5 as 0, so x goes from 3 to 8 and y stays 4.
TEST (Layouts, CenterSpaceAndGroupPlaceFromTheOrigin)
{
    const std::vector<juce::Point<int>> sizes { { 20, 10 }, { 40, 30 }, { 21, 11 } };

    // Centre i lies at the origin plus i times the delta, and the corner half a size before it:
    // the second is at 100 + 60 - 20 = 140 and 50 - 5 - 15 = 30. For the odd size 21 x 11 the
    // halves drop to 10 and 5, so the centre 220, 40 gives 210, 35.
    EXPECT_EQ (layOut (XmlCenterSpaceLayoutBuilder(),
                       R"(<layout-data><x-origin value="100"/><y-origin value="50"/><x-delta value="60"/><y-delta value="-5"/></layout-data>)",
                       sizes),
               (Points { { 90, 45 }, { 140, 30 }, { 210, 35 } }));
    // Deltas of 0 put every centre on the origin.
    EXPECT_EQ (layOut (XmlCenterSpaceLayoutBuilder(), R"(<layout-data><x-origin value="100"/><y-origin value="50"/></layout-data>)", sizes),
               (Points { { 90, 45 }, { 80, 35 }, { 90, 45 } }));

    // A group moves every component by its origin from where it was (3, 4).
    EXPECT_EQ (layOut (XmlSimpleGroupLayoutBuilder(), R"(<layout-data><x-origin value="7"/><y-origin value="-4"/></layout-data>)", sizes),
               (Points { { 10, 0 }, { 10, 0 }, { 10, 0 } }));
    // Origins that are left out count as 0, so nothing moves.
    EXPECT_EQ (layOut (XmlSimpleGroupLayoutBuilder(), R"(<layout-data/>)", sizes), (Points { { 3, 4 }, { 3, 4 }, { 3, 4 } }));

    // Values are the leading number of their text.
    EXPECT_EQ (layOut (XmlSimpleGroupLayoutBuilder(), R"(<layout-data><x-origin value="5px"/><y-origin value="px5"/></layout-data>)", sizes),
               (Points { { 8, 4 }, { 8, 4 }, { 8, 4 } }));
}
