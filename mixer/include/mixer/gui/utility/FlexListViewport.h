#pragma once

#include <mixer/gui/utility/FlexItemAnimator.h>
#include <mixer/gui/utility/FlexListBox.h>

namespace utility
{
/** The view of a FlexListBox: its content holds one row component per row from 0 upward,
    each an item of a column flex box whose minimum sizes the animator moves. */
class FlexListBox::FlexListViewport : public juce::Viewport
{
public:
    explicit FlexListViewport (FlexListBox& owner);
    ~FlexListViewport() override;

    /** Creates, removes and refreshes the row components the view needs; rows whose row
        number and highlighted flag did not change are refreshed only when forced. */
    void updateContents (bool forceUpdate);

    /** Expands one row and collapses the others, animated; unless dontScroll, brings the row
        into view. */
    void setExpanded (int row, bool expand, bool dontScroll);

    int getNumRowComponents() const noexcept { return rows.size(); }
    FlexRowComponent* getRowComponent (int index) const noexcept { return rows[index]; }
    FlexItemAnimator& getAnimator() noexcept { return animator; }
    FlexBoxAnimated& getFlexBox() noexcept { return flexBox; }
    int getFirstIndex() const noexcept { return firstIndex; }
    int getFirstWholeIndex() const noexcept { return firstWholeIndex; }
    int getLastWholeIndex() const noexcept { return lastWholeIndex; }

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibleAreaChanged (const juce::Rectangle<int>&) override;

private:
    friend class FlexListBox;

    void animateRow (int index, int height);

    FlexListBox& owner;
    juce::OwnedArray<FlexRowComponent> rows;
    FlexBoxAnimated flexBox;
    FlexItemAnimator animator;
    int firstIndex = 0, firstWholeIndex = 0, lastWholeIndex = 0;
    bool hasUpdated = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlexListViewport)
};
} // namespace utility
