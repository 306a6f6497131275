/*
 * Declares the row component that a FlexListViewport owns one of per list row; the list box and
 * viewport reach its private state as friends, and the public getters expose that state read-only.
 */
#pragma once

#include <mixer/gui/utility/FlexListBox.h>

namespace utility
{
/** One row of a FlexListBox: paints through the model, carries the model's component for
    the row, and turns mouse presses into selection and clicks. */
class FlexListBox::FlexRowComponent : public juce::Component, public juce::TooltipClient
{
public:
    explicit FlexRowComponent (FlexListBox& owner);
    ~FlexRowComponent() override;

    int getRow() const noexcept { return row; }
    bool isHighlighted() const noexcept { return highlighted; }
    bool isExpanded() const noexcept { return expanded; }
    juce::Component* getCustomComponent() const noexcept { return customComponent.get(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;

private:
    friend class FlexListBox;
    friend class FlexListBox::FlexListViewport;

    void setExpanded (bool shouldBeExpanded);
    void performSelection (const juce::MouseEvent&);

    // A plain reference is enough because the list box owns the viewport, which owns the rows.
    FlexListBox& owner;
    // The model takes over the component passed to refreshComponentForRow, so release it from here
    // before that call, or it could be deleted twice.
    std::unique_ptr<juce::Component> customComponent;
    // Rows count from 0, so -1 matches none until a number is assigned.
    int row = -1;
    bool highlighted = false;
    bool isDragging = false, isDraggingToScroll = false, selectRowOnMouseUp = false;
    bool expanded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlexRowComponent)
};
} // namespace utility
