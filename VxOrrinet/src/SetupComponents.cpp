/*
 * Lays out a settings form and provides the scrolling frame and the drop target used around it.
 * The form keeps label and field pairs and arranges them for a given width, taking its height from
 * the result. The frame sizes its viewport first and then hands the visible width to the form, so
 * layout runs from the outside in. The drop target is an image that changes state while an
 * accepted item hovers over it and passes the drop to a callback.
 */
#include <VxOrrinet/SetupComponents.h>

namespace remote
{
SetupComponent::SetupComponent (const model::ParameterSet* parameters) : gui::CompositeComponent (""), parameters_ (parameters)
{
}

// The label is created as a child here, but the field is only remembered by address: it must
// outlive this object, and making it a child is left to the caller.
void SetupComponent::addLabelAndComponent (const juce::String& text, juce::Component& component)
{
    auto& label = addChild<juce::Label> (text, text);
    component.setWantsKeyboardFocus (true);
    rows_.emplace_back (&label, &component);
}

void SetupComponent::fitToWidth (int width)
{
    using juce::FlexBox;
    using juce::FlexItem;

    const auto stretched = [] (FlexItem item) { return item.withAlignSelf (FlexItem::AlignSelf::stretch).withMinHeight (0.0f); };

    FlexBox column (FlexBox::Direction::column, FlexBox::Wrap::noWrap, FlexBox::AlignContent::stretch,
                    FlexBox::AlignItems::stretch, FlexBox::JustifyContent::flexStart);

    // The rows' boxes are items of the column by reference: they must stay put until laid out.
    std::vector<FlexBox> rows;
    // Without room reserved for every row, a growing vector would move its boxes and leave earlier
    // column items referring to the old ones.
    rows.reserve (rows_.size());
    for (const auto& [label, component] : rows_)
    {
        auto& row = rows.emplace_back (FlexBox::Direction::row, FlexBox::Wrap::wrap, FlexBox::AlignContent::stretch,
                                       FlexBox::AlignItems::stretch, FlexBox::JustifyContent::flexStart);
        row.items.add (stretched (FlexItem (*label).withWidth (120.0f).withHeight ((float) rowHeight).withFlex (1.0f, 1.0f, 0.0f)));
        row.items.add (stretched (FlexItem (*component)
                                      .withMinWidth (240.0f)
                                      .withMaxWidth (300.0f)
                                      .withHeight ((float) rowHeight)
                                      .withFlex (2.0f, 1.0f, 0.0f)));
        column.items.add (stretched (FlexItem (row)
                                         .withHeight ((float) rowHeight)
                                         .withMaxHeight (48.0f)
                                         .withFlex (1.0f, 1.0f, 0.0f)
                                         .withMargin (FlexItem::Margin (0.0f, 5.0f, 15.0f, 5.0f))));
    }
    // An empty spacer that takes 100 shares of the spare height against one for each row, which
    // keeps the rows from spreading down the tall working area.
    column.items.add (stretched (FlexItem().withFlex (100.0f)));

    // The 2000 is only a working height. The call below then shrinks this component to its
    // children, and the spacer does not count since it has no component.
    column.performLayout (juce::Rectangle<float> (0.0f, 0.0f, (float) width, 2000.0f));
    setBoundsToChildrenBounds();
}

//==============================================================================
ViewportAndCloseButton::ViewportAndCloseButton (std::unique_ptr<SetupComponent> setup, const juce::String& closeText)
    : setup_ (std::move (setup)), closeButton_ (closeText)
{
    closeButton_.setName ({});
    viewport_.setScrollBarsShown (true, false);
    // The false leaves ownership with setup_; the viewport merely shows the form.
    viewport_.setViewedComponent (setup_.get(), false);

    closeButton_.setWantsKeyboardFocus (true);
    closeButton_.setSize (closeButton_.getBestWidthForHeight (gui::DialogButton::height), gui::DialogButton::height);
    closeButton_.onClick = [this]
    {
        // Outside a window (the dialog always gives one) there is no modal state to end.
        if (auto* window = findParentComponentOfClass<juce::TopLevelWindow>())
            window->exitModalState (0);
    };

    addAndMakeVisible (viewport_);
    addAndMakeVisible (closeButton_);
}

ViewportAndCloseButton::~ViewportAndCloseButton()
{
    // Detaches the form while both objects still exist, so the order in which the members are
    // destroyed does not matter.
    viewport_.setViewedComponent (nullptr, false);
}

void ViewportAndCloseButton::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bw = closeButton_.getWidth();
    const auto bh = closeButton_.getHeight();

    closeButton_.setTopLeftPosition (w / 2 - bw / 2, h - bh);
    // The viewport gets what is left above the button, and the limits keep its size from going
    // negative. In a frame 20 high with a button of 30, jmin yields 20 and the viewport's height
    // is 0.
    viewport_.setBounds (margin, 0, juce::jmax (0, w - 2 * margin), juce::jmax (0, h - juce::jmin (bh + buttonGap, h)));
    // Must follow setBounds, because the view width depends on the viewport's new size and leaves
    // out the scroll bar.
    setup_->fitToWidth (viewport_.getViewWidth());
}

//==============================================================================
TrashComponent::TrashComponent (DropAction onDrop, juce::String acceptedPrefix)
    : gui::MultiStateImage ({ onState }, picture), onDrop_ (std::move (onDrop)), acceptedPrefix_ (std::move (acceptedPrefix))
{
}

bool TrashComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // An empty prefix accepts every drag source.
    return details.description.toString().startsWith (acceptedPrefix_);
}

void TrashComponent::itemDragEnter (const SourceDetails&)
{
    if (getState() != onState)
        setState (onState);
}

void TrashComponent::itemDragExit (const SourceDetails&)
{
    if (getState().isNotEmpty())
        setState ({});
}

void TrashComponent::itemDropped (const SourceDetails& details)
{
    if (onDrop_)
        onDrop_ (details);
    // JUCE may not call itemDragExit after a drop, so the image is put back here as well.
    if (getState().isNotEmpty())
        setState ({});
}
} // namespace remote
