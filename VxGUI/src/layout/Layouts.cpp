/*
 * Positions lists of components by simple rules, and builds those rules from XML. Each builder
 * reads numbers and keywords from child elements of the layout data and returns a layout holding
 * plain integers, so the XML is not needed afterwards. Applying a layout moves the components in
 * list order and leaves their sizes alone. The pointers are used unchecked and must not be null.
 */
#include <VxGUI/layout/Layouts.h>
#include <VxGUI/layout/MockupXml.h>

namespace gui::layout
{
namespace
{
int valueOf (const juce::XmlElement& layoutData, juce::StringRef tag)
{
    return xml::getChildInt (layoutData, tag, "value");
}

// A missing child gives an empty string, which matches none of the keywords compared below, so the
// caller's fallback case applies.
juce::String textOf (const juce::XmlElement& layoutData, juce::StringRef tag, juce::StringRef attribute = "value")
{
    const auto* child = xml::findChild (layoutData, tag);
    return child == nullptr ? juce::String() : child->getStringAttribute (attribute);
}
} // namespace

CenterSpaceLayout::CenterSpaceLayout (int xOrigin, int yOrigin, int xDelta, int yDelta)
    : xOrigin_ (xOrigin), yOrigin_ (yOrigin), xDelta_ (xDelta), yDelta_ (yDelta)
{
}

// Component i is centred at the origin plus i deltas: with x origin 100 and x delta 30, the third
// centre is at x = 160. The top left corner is worked out from the current size, so sizes must be
// set first; a later resize shifts the centre.
void CenterSpaceLayout::apply (const std::vector<juce::Component*>& components)
{
    for (size_t i = 0; i < components.size(); ++i)
        components[i]->setCentrePosition (xOrigin_ + (int) i * xDelta_, yOrigin_ + (int) i * yDelta_);
}

RegularSpacingLayout::RegularSpacingLayout (Anchor anchor, int xOrigin, int yOrigin, int xDelta, int yDelta,
                                            Direction direction, int wrap)
    : anchor_ (anchor), xOrigin_ (xOrigin), yOrigin_ (yOrigin), xDelta_ (xDelta), yDelta_ (yDelta), direction_ (direction),
      wrap_ (wrap)
{
}

void RegularSpacingLayout::apply (const std::vector<juce::Component*>& components)
{
    // x and y hold the place of the next component; each pass places one and then advances them.
    int x = xOrigin_, y = yOrigin_;
    int n = 0;
    for (auto* component : components)
    {
        ++n;
        if (anchor_ == center)
            component->setCentrePosition (x, y);
        else
            component->setTopLeftPosition (x, y);

        // n already counts the component just placed, so the break comes after every wrap_
        // components. The first test turns wrapping off for zero or less and also keeps the modulo
        // from dividing by zero.
        const bool wraps = wrap_ > 0 && n % wrap_ == 0;
        switch (direction_)
        {
            case byColumn:
                if (wraps)
                {
                    y = yOrigin_;
                    x += xDelta_;
                }
                else
                {
                    y += yDelta_;
                }
                break;
            // With wrap 3, origin (0, 0) and deltas (10, 20), the places are (0, 0), (10, 0), (20,
            // 0), then (0, 20).
            case byRow:
                if (wraps)
                {
                    x = xOrigin_;
                    y += yDelta_;
                }
                else
                {
                    x += xDelta_;
                }
                break;
            // Both coordinates advance at each step, and wrap_ has no effect here.
            case diagonal:
                x += xDelta_;
                y += yDelta_;
                break;
        }
    }
}

SimpleGroupLayout::SimpleGroupLayout (int xOffset, int yOffset) : xOffset_ (xOffset), yOffset_ (yOffset) {}

// Moves relative to the current position, unlike the other layouts: applying it twice shifts the
// group twice, and the components must have been placed before.
void SimpleGroupLayout::apply (const std::vector<juce::Component*>& components)
{
    for (auto* component : components)
        component->setTopLeftPosition (component->getX() + xOffset_, component->getY() + yOffset_);
}

HorizontalStackLayout::HorizontalStackLayout (int xOrigin, int yOrigin, int spacing)
    : xOrigin_ (xOrigin), yOrigin_ (yOrigin), spacing_ (spacing)
{
}

// Each left edge follows from the widths before it: widths 50 and 30 with spacing 5 from x = 0
// give 0, 55 and 85. Widths must therefore be final before this runs. Visibility is not looked at,
// so a hidden component still takes its room.
void HorizontalStackLayout::apply (const std::vector<juce::Component*>& components)
{
    int x = xOrigin_;
    for (auto* component : components)
    {
        component->setTopLeftPosition (x, yOrigin_);
        x += component->getWidth() + spacing_;
    }
}

VerticalStackLayout::VerticalStackLayout (int xOrigin, int yOrigin, int spacing)
    : xOrigin_ (xOrigin), yOrigin_ (yOrigin), spacing_ (spacing)
{
}

// Same running sum as the horizontal stack, taken over heights.
void VerticalStackLayout::apply (const std::vector<juce::Component*>& components)
{
    int y = yOrigin_;
    for (auto* component : components)
    {
        component->setTopLeftPosition (xOrigin_, y);
        y += component->getHeight() + spacing_;
    }
}

//==============================================================================
std::unique_ptr<ComponentLayout> XmlCenterSpaceLayoutBuilder::build (const juce::XmlElement& layoutData)
{
    return std::make_unique<CenterSpaceLayout> (valueOf (layoutData, "x-origin"), valueOf (layoutData, "y-origin"),
                                                valueOf (layoutData, "x-delta"), valueOf (layoutData, "y-delta"));
}

// Unknown keywords are not reported: an origin other than "center" means top left, and a type
// other than "by-column" or "by-row" means diagonal. The wrap count is an attribute of the "type"
// element, not a child of its own.
std::unique_ptr<ComponentLayout> XmlRegularSpacingLayoutBuilder::build (const juce::XmlElement& layoutData)
{
    const auto anchor = textOf (layoutData, "origin") == "center" ? RegularSpacingLayout::center
                                                                   : RegularSpacingLayout::topLeft;
    const auto type = textOf (layoutData, "type");
    const auto direction = type == "by-column" ? RegularSpacingLayout::byColumn
                         : type == "by-row"    ? RegularSpacingLayout::byRow
                                               : RegularSpacingLayout::diagonal;
    return std::make_unique<RegularSpacingLayout> (anchor, valueOf (layoutData, "x-origin"), valueOf (layoutData, "y-origin"),
                                                   valueOf (layoutData, "x-delta"), valueOf (layoutData, "y-delta"),
                                                   direction, xml::getChildInt (layoutData, "type", "wrap"));
}

// Here the two origin values serve as offsets added to the components' present positions.
std::unique_ptr<ComponentLayout> XmlSimpleGroupLayoutBuilder::build (const juce::XmlElement& layoutData)
{
    return std::make_unique<SimpleGroupLayout> (valueOf (layoutData, "x-origin"), valueOf (layoutData, "y-origin"));
}

// Stacks built from XML start at (0, 0) of the parent; any type other than "horizontal" gives a
// vertical one.
std::unique_ptr<ComponentLayout> XmlStackingLayoutBuilder::build (const juce::XmlElement& layoutData)
{
    const auto spacing = valueOf (layoutData, "space");
    if (textOf (layoutData, "type") == "horizontal")
        return std::make_unique<HorizontalStackLayout> (0, 0, spacing);
    return std::make_unique<VerticalStackLayout> (0, 0, spacing);
}
} // namespace gui::layout
