#pragma once

#include <VxGUI/layout/ComponentLayout.h>

namespace gui::layout
{
/** Centres spaced by a fixed step: component i is centred on origin + i × delta. */
class CenterSpaceLayout : public ComponentLayout
{
public:
    CenterSpaceLayout (int xOrigin, int yOrigin, int xDelta, int yDelta);
    void apply (const std::vector<juce::Component*>& components) override;

private:
    int xOrigin_, yOrigin_, xDelta_, yDelta_;
};

/** A regular grid, filled by column, by row or along a diagonal, from a cursor that starts at
    the origin; components are placed by their top-left corner or their centre. */
class RegularSpacingLayout : public ComponentLayout
{
public:
    enum Anchor : int
    {
        center = 0,
        topLeft = 1
    };

    enum Direction : int
    {
        byColumn = 0,
        byRow = 1,
        diagonal = 2
    };

    /** A wrap count of 0 or below never wraps. */
    RegularSpacingLayout (Anchor anchor, int xOrigin, int yOrigin, int xDelta, int yDelta, Direction direction, int wrap);
    void apply (const std::vector<juce::Component*>& components) override;

private:
    Anchor anchor_;
    int xOrigin_, yOrigin_, xDelta_, yDelta_;
    Direction direction_;
    int wrap_;
};

/** Moves every component by the offset. */
class SimpleGroupLayout : public ComponentLayout
{
public:
    SimpleGroupLayout (int xOffset, int yOffset);
    void apply (const std::vector<juce::Component*>& components) override;

private:
    int xOffset_, yOffset_;
};

/** Side by side from the origin, each component's width plus the spacing apart. */
class HorizontalStackLayout : public ComponentLayout
{
public:
    HorizontalStackLayout (int xOrigin, int yOrigin, int spacing);
    void apply (const std::vector<juce::Component*>& components) override;

private:
    int xOrigin_, yOrigin_, spacing_;
};

/** One under the other from the origin, each component's height plus the spacing apart. */
class VerticalStackLayout : public ComponentLayout
{
public:
    VerticalStackLayout (int xOrigin, int yOrigin, int spacing);
    void apply (const std::vector<juce::Component*>& components) override;

private:
    int xOrigin_, yOrigin_, spacing_;
};

//==============================================================================
// Builders: each value is the "value" attribute of a child of "layout-data" ("x-origin",
// "y-origin", "x-delta", "y-delta", "origin", "type", "space"), 0 when missing.

/** "CenterSpace". */
class XmlCenterSpaceLayoutBuilder : public XmlComponentLayoutBuilder
{
public:
    std::unique_ptr<ComponentLayout> build (const juce::XmlElement& layoutData) override;
};

/** "RegularSpacing": "origin" "center" centres (else top-left); "type" "by-column" or
    "by-row" (else diagonal) with its "wrap". */
class XmlRegularSpacingLayoutBuilder : public XmlComponentLayoutBuilder
{
public:
    std::unique_ptr<ComponentLayout> build (const juce::XmlElement& layoutData) override;
};

/** "Group": the origin is the offset. */
class XmlSimpleGroupLayoutBuilder : public XmlComponentLayoutBuilder
{
public:
    std::unique_ptr<ComponentLayout> build (const juce::XmlElement& layoutData) override;
};

/** "Stack": "type" "horizontal" stacks horizontally, anything else vertically; "space". */
class XmlStackingLayoutBuilder : public XmlComponentLayoutBuilder
{
public:
    std::unique_ptr<ComponentLayout> build (const juce::XmlElement& layoutData) override;
};
} // namespace gui::layout
