/*
 * Three helpers laid over or around other components: a label that appears under the pointer and
 * goes after a delay, a wrapper that scales its content to its own size, and one that is dragged
 * by a chosen point of its content. The label is driven by an inner mouse listener, which shows it
 * and starts the timer that hides it. The scaling wrapper leaves its content's size alone and
 * works through a transform. The draggable one converts between its hot point and its bounds, both
 * when dragged and when moved by code.
 */
#include <VxGUI/OverlayComponents.h>

#include <VxCommon/RuntimeEnvironment.h>

namespace gui
{
MouseOverLabel::MouseOverLabel (juce::StringRef text, juce::Component* observed)
    : fadeOutTimer_ ([this] { hideLabel(); })
{
    juce::DropShadow shadow (juce::Colour (0xff000000), 4, { 1, 1 });
    shadow_.setShadowProperties (shadow);
    touchHost_ = common::RuntimeEnvironment::instance().getHostType() != common::RuntimeEnvironment::desktopHost;

    label_.setName ({});
    label_.setText (juce::String (text), juce::dontSendNotification);
    label_.setComponentEffect (&shadow_);
    // Touch hosts switch the label's visibility at once. On the desktop it fades, so it starts out
    // transparent.
    if (touchHost_)
        label_.setVisible (false);
    else
        label_.setAlpha (0.0f);
    label_.setJustificationType (juce::Justification::centred);
    label_.setBounds (getLocalBounds());
    label_.setBufferedToImage (true);
    addChildComponent (label_);
    label_.setMouseCursor (juce::MouseCursor::ParentCursor);

    if (observed != nullptr)
    {
        // Children of the observed component are listened to as well. The overlay itself lets the
        // mouse through, or it would take the events from what lies beneath it.
        observed->addMouseListener (&mouseListener_, true);
        setInterceptsMouseClicks (false, false);
        listenedTo_ = observed;
    }
    else
    {
        addMouseListener (&mouseListener_, true);
        listenedTo_ = this;
    }
}

MouseOverLabel::~MouseOverLabel()
{
    // The timer callback and the animator both reach into this object, so both are stopped before
    // its members go.
    fadeOutTimer_.stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&label_, false);
    if (listenedTo_ != nullptr)
        listenedTo_->removeMouseListener (&mouseListener_);
}

void MouseOverLabel::resized()
{
    label_.setBounds (getLocalBounds());
}

void MouseOverLabel::showLabel()
{
    fadeOutTimer_.stopTimer();
    if (touchHost_)
    {
        label_.setVisible (true);
        return;
    }
    // Already fully shown: starting over would make the label blink from transparent.
    if (label_.isVisible() && label_.getAlpha() == 1.0f)
        return;
    label_.setAlpha (0.0f);
    label_.setVisible (true);
    juce::Desktop::getInstance().getAnimator().animateComponent (&label_, label_.getBounds(), 1.0f, fadeMilliseconds,
                                                                 false, 1.0, 1.0);
}

void MouseOverLabel::hideLabel()
{
    fadeOutTimer_.stopTimer(); // once per start
    if (touchHost_)
    {
        label_.setVisible (false);
        return;
    }
    // The animator fades a snapshot in the label's place, which is why the label itself can be
    // hidden right after. Off screen there is nothing to fade.
    if (label_.isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent (&label_, label_.getBounds(), 0.0f, fadeMilliseconds,
                                                                     true, 1.0, 1.0);
    label_.setVisible (false);
}

void MouseOverLabel::setText (juce::StringRef text)
{
    if (label_.getText() == juce::String (text))
        return;
    label_.setText (juce::String (text), juce::sendNotification);
    // New text shows itself without a hover and goes after the delay. Setting the same text again
    // returned above, so it does not prolong the display.
    showLabel();
    fadeOutTimer_.startTimer (hideDelayMilliseconds);
}

void MouseOverLabel::MouseListener::mouseEnter (const juce::MouseEvent& e)
{
    // A finger does not hover, so touch shows the label on press and starts the delay on release;
    // a mouse does so on entering and leaving.
    if (! e.source.isTouch())
        owner_.showLabel();
}

void MouseOverLabel::MouseListener::mouseExit (const juce::MouseEvent& e)
{
    // The delay lets a pointer that returns in time keep the label, because showLabel() stops this
    // timer.
    if (! e.source.isTouch())
        owner_.fadeOutTimer_.startTimer (hideDelayMilliseconds);
}

void MouseOverLabel::MouseListener::mouseDown (const juce::MouseEvent& e)
{
    if (e.source.isTouch())
        owner_.showLabel();
}

void MouseOverLabel::MouseListener::mouseUp (const juce::MouseEvent& e)
{
    if (e.source.isTouch())
        owner_.fadeOutTimer_.startTimer (hideDelayMilliseconds);
}

//==============================================================================
ResizableComponent::ResizableComponent (juce::Component* content, bool ownsContent)
    : content_ (content), ownsContent_ (ownsContent)
{
    content_->setVisible (true);
    addChildComponent (content_);
    // The wrapper takes no clicks itself but lets its content have them.
    setInterceptsMouseClicks (false, true);
    setSize (content_->getWidth(), content_->getHeight());
    resized(); // a wrapper that already had this size is not told by setSize
}

ResizableComponent::~ResizableComponent()
{
    // Without ownership the content has to outlive this wrapper's use, as resized() reads it
    // unchecked.
    if (ownsContent_)
        delete content_;
}

void ResizableComponent::resized()
{
    // A content without width or height cannot be scaled: it is shown as it is.
    if (content_->getWidth() <= 0 || content_->getHeight() <= 0)
    {
        content_->setTransform ({});
        return;
    }
    // Width and height scale separately, so proportions are not kept: content of 200 x 100 in a
    // wrapper of 300 x 50 gets the factors 1.5 and 0.5.
    content_->setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) content_->getWidth(),
                                                          (float) getHeight() / (float) content_->getHeight()));
}

//==============================================================================
DraggableComponent::DraggableComponent (juce::Component& content, juce::Point<int> hotPoint,
                                        std::function<void (juce::Point<int>&)> constrainHotPoint,
                                        std::function<void (juce::Point<int>)> onHotPointMoved,
                                        std::function<void()> onDragEnded)
    : content_ (&content),
      hotPoint_ (hotPoint),
      constrainHotPoint_ (std::move (constrainHotPoint)),
      onHotPointMoved_ (std::move (onHotPointMoved)),
      onDragEnded_ (std::move (onDragEnded)),
      dragRecognizer_ (this,
                       [this] (const juce::MouseEvent& e) { startDrag (e); },
                       [this] (const juce::MouseEvent& e) { drag (e); },
                       [this] (const juce::MouseEvent&) { endDrag(); })
{
    content.setVisible (true);
    addChildComponent (content);
    setBounds (content.getBounds());
    // The wrapper is what moves, so it has to receive the drag; the content would otherwise catch
    // the mouse first.
    content.setInterceptsMouseClicks (false, false);
}

juce::Point<int> DraggableComponent::getHotPointPosition (juce::Rectangle<int> bounds) const
{
    // The hot point is stored in content coordinates and first brought into the wrapper's. Its y
    // is then counted up from the lower edge of the bounds: for bounds at (10, 20) of 40 x 30 and
    // a point at (5, 10) inside, the result is (15, 20 + 30 - 10) = (15, 40). The bounds are a
    // parameter because checkBounds() asks about a position not yet taken.
    const auto inWrapper = getLocalPoint (content_, hotPoint_);
    return { bounds.getX() + inWrapper.x, bounds.getY() + bounds.getHeight() - inWrapper.y };
}

void DraggableComponent::moveHotPointTo (juce::Point<int> position)
{
    const auto inWrapper = getLocalPoint (content_, hotPoint_);
    // Inverse of getHotPointPosition(): (15, 40) with the point at (5, 10) and a content height of
    // 30 gives back the corner (10, 20). Change the two together.
    setBounds (position.x - inWrapper.x, position.y + inWrapper.y - content_->getHeight(),
               content_->getWidth(), content_->getHeight());
}

void DraggableComponent::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&,
                                      const juce::Rectangle<int>&, bool, bool, bool, bool)
{
    if (! constrainHotPoint_)
        return;
    // The dragger proposes bounds; they are turned into a hot point, constrained and turned back,
    // with their size untouched.
    const auto inWrapper = getLocalPoint (content_, hotPoint_);
    auto position = getHotPointPosition (bounds);
    constrainHotPoint_ (position);
    bounds.setPosition (position.x - inWrapper.x, position.y + inWrapper.y - bounds.getHeight());
}

void DraggableComponent::startDrag (const juce::MouseEvent& e)
{
    if (draggingEnabled_)
        dragger_.startDraggingComponent (this, e);
}

void DraggableComponent::drag (const juce::MouseEvent& e)
{
    if (! draggingEnabled_)
        return;
    dragger_.dragComponent (this, e, this);
    auto position = getHotPointPosition (getBounds()); // the event component: the content takes no clicks
    // The constraint thus runs twice in one drag step, first through checkBounds() and then here.
    // It should leave its own result unchanged, or the reported point will differ from the one on
    // screen.
    if (constrainHotPoint_)
        constrainHotPoint_ (position);
    if (onHotPointMoved_)
        onHotPointMoved_ (position);
}

void DraggableComponent::endDrag()
{
    if (onDragEnded_)
        onDragEnded_();
}
} // namespace gui
