/*
 * Shows the value of a parameter in an editable label that floats over the control in use.
 * attachTo() puts the label into the control's outermost container, chooses a text editor for the
 * parameter and starts a delay, after which setVisible() fades the label in. Parameter changes
 * flow through refreshText() into the label, and typed text flows back through the editor.
 * detachFrom() hides the label unless the pointer is on it, in which case leaving the label hides
 * it. Hiding also drops the parameter, so a later attach registers again.
 */
#include <VxGUI/HeadUpDisplay.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/editors/ScreenOffsetParameterEditor.h>

#include <VxCommon/Logger.h>

#include <cmath>

namespace gui
{
namespace
{
juce::LookAndFeel& themeLookAndFeel()
{
    if (auto* lookAndFeel = UITheme::getInstance().getLookAndFeel())
        return *lookAndFeel;
    return juce::LookAndFeel::getDefaultLookAndFeel();
}

juce::uint8 darkened (juce::uint8 channel)
{
    // 200 becomes 142.86 and is cut to 142.
    return (juce::uint8) (int) ((float) channel * 0.71428573f);
}
} // namespace

DefaultHeadUpDisplay::LabeMouseListener::LabeMouseListener (juce::Label& label, std::function<void()> callback)
    : callback_ (std::move (callback)), label_ (&label)
{
    label_->addMouseListener (this, false);
}

DefaultHeadUpDisplay::LabeMouseListener::~LabeMouseListener()
{
    label_->removeMouseListener (this);
}

void DefaultHeadUpDisplay::LabeMouseListener::mouseExit (const juce::MouseEvent&)
{
    // While text is being typed the pointer may wander off without closing the label.
    if (label_->getCurrentTextEditor() != nullptr)
        return;
    if (callback_)
        callback_();
}

void DefaultHeadUpDisplay::LabeMouseListener::editorHidden (juce::Label*, juce::TextEditor&)
{
    if (callback_)
        callback_();
}

//==============================================================================
DefaultHeadUpDisplay::DefaultHeadUpDisplay()
    : observer_ ([this] (const model::ParameterValueChangedEvent&) { refreshText(); }),
      parameterDeleted_ ([this] (const model::Parameter::ParameterDeletedEvent& event) { forgetParameter (event.parameter); }),
      labelMouseListener_ (label_, [this] {
          if (component_ == nullptr)
              setVisible (false);
      }),
      startDisplayTimer_ ([this] { setVisible (true); })
{
    // One click opens the text editor, and losing focus keeps what was typed.
    label_.setEditable (true, false, false);

    const auto colour = themeLookAndFeel().findColour (juce::PopupMenu::backgroundColourId);
    label_.setColour (juce::Label::outlineColourId,
                      juce::Colour (darkened (colour.getRed()), darkened (colour.getGreen()), darkened (colour.getBlue()),
                                    colour.getAlpha()));
    label_.setColour (juce::Label::backgroundColourId, colour.withAlpha ((juce::uint8) 0xe6));
    label_.setJustificationType (juce::Justification::centred);
}

DefaultHeadUpDisplay::~DefaultHeadUpDisplay()
{
    if (component_ != nullptr)
        detachFrom (component_);
    // The timer and the animator could still reach the label, so both are stopped before it is
    // destroyed.
    startDisplayTimer_.stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&label_, false);
    label_.onTextChange = nullptr;
}

juce::Label* DefaultHeadUpDisplay::getLabel (const juce::Component& component)
{
    return &component == component_ ? &label_ : nullptr;
}

juce::Component* DefaultHeadUpDisplay::getOutermostContainer (juce::Component& component)
{
    // A ResizableWindow manages a single content component, so the label goes into that rather
    // than into the window itself.
    auto* root = component.getTopLevelComponent();
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (root))
        if (auto* content = window->getContentComponent())
            return content;
    return root;
}

void DefaultHeadUpDisplay::attachTo (juce::Component* component, model::Parameter* parameter)
{
    if (component == nullptr || parameter == nullptr)
        return;

    if (component != component_)
    {
        // Only one control is listened to, so a control deleted after the display moved on is
        // never looked at.
        if (component_ != nullptr)
            component_->removeComponentListener (this);
        component_ = component;
        if (auto* container = getOutermostContainer (*component); container != nullptr && container != &label_)
            container->addChildComponent (label_, -1);
        component->addComponentListener (this);
    }
    // Set on each call, because hiding replaces it with an empty function even if the control
    // stays the same.
    label_.onTextChange = [this] {
        if (editor_ != nullptr)
            editor_->setFromString (label_.getText());
    };

    if (parameter != parameter_)
    {
        parameter_ = parameter;
        parameter->registerObserver (&observer_);

        const auto& source = parameter->getRootParameter();
        // The parameter's own converter type names the editor; when it is empty, a default name is
        // looked up among the registered editors.
        auto name = source.getConverterInfo().type;
        const auto& editors = model::ParameterEditorFactory::instance();
        if (name.isEmpty())
            name = editors::findDefaultEditorName ("DEFAULT_PARAMETER_EDITOR_", *parameter,
                                                   [&editors] (const juce::String& key) { return editors.isRegistered (key); });

        // The editor works on the parameter it was made for: when that parameter goes, so does it.
        if (editorParameter_ != nullptr)
            editorParameter_->getDeletedSubject().unregisterObserver (&parameterDeleted_);
        // Cleared before the new editor is made, so a failed creation leaves no parameter tied to
        // editor_.
        editorParameter_ = nullptr;
        editor_ = editors.create (name);
        if (editor_ != nullptr)
        {
            editor_->initialize (*parameter, source.getConverterInfo().element);
            editorParameter_ = parameter;
            // Tied to the editor and not to parameter_, which hiding sets to null while the editor
            // lives on.
            parameter->getDeletedSubject().registerObserver (&parameterDeleted_);
        }
        else
        {
            common::Logger::instance().log (common::Logger::Error,
                                            "DefaultHeadUpDisplay::attachTo: no parameter editor " + name + " for " + source.getName());
        }
        refreshText();
    }

    startDisplayTimer_.startTimer (showDelayMilliseconds);
}

void DefaultHeadUpDisplay::detachFrom (juce::Component* component)
{
    if (component != nullptr && component == component_)
    {
        // The user may have moved from the control onto the value to type one.
        if (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != &label_)
            setVisible (false);
        component_->removeComponentListener (this);
        // Cleared even if the label stays open; that is what lets the label's own exit callback
        // close it.
        component_ = nullptr;
    }
    startDisplayTimer_.stopTimer();
}

void DefaultHeadUpDisplay::setVisible (bool shouldBeVisible)
{
    // Whichever way this goes the wait is over; a delay still running could bring the label back
    // after a hide.
    startDisplayTimer_.stopTimer();
    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (shouldBeVisible)
    {
        // Without an editor there is no text to show, so the label stays hidden.
        if (component_ == nullptr || editor_ == nullptr)
            return;
        label_.toFront (true);
        label_.setEditable (true, false, false);
        adjustSizeAndPosition (*component_);
        // Already fully shown: fading in again would make it flicker.
        if (label_.isVisible() && label_.getAlpha() == 1.0f)
            return;
        label_.setAlpha (0.0f);
        label_.setVisible (true);
        animator.animateComponent (&label_, label_.getBounds(), 1.0f, fadeInMilliseconds, false, 1.0, 1.0);
        return;
    }

    if (parameter_ != nullptr)
    {
        parameter_->unregisterObserver (&observer_);
        parameter_ = nullptr;
    }
    label_.onTextChange = [] {};
    label_.setEditable (false, false, false);
    // The proxy argument makes the fade run on a snapshot of the label, so the label itself can be
    // hidden at once.
    if (label_.isShowing())
        animator.animateComponent (&label_, label_.getBounds(), 0.0f, fadeOutMilliseconds, true, 1.0, 1.0);
    label_.setVisible (false);
}

void DefaultHeadUpDisplay::adjustSizeAndPosition (juce::Component& component)
{
    if (editor_ == nullptr)
        return;
    const auto count = juce::jmax (0, editor_->getMaximumCharCount());
    // Sized for the longest text in a wide letter, so the width does not jump as the value
    // changes.
    const auto width = (int) std::ceil (label_.getFont().getStringWidthFloat (juce::String::repeatedString ("W", count)));
    label_.setSize (width, labelHeight);

    auto* container = getOutermostContainer (component);
    const auto area = container != nullptr ? container->getLocalArea (&component, component.getLocalBounds()) : component.getBounds();
    // Centred on the control, so a wider label sticks out evenly: at x 100, a control 40 wide and
    // a label 60 wide give 100 - 10 = 90.
    const auto x = (double) area.getX() + (double) (area.getWidth() - width) / 2.0;
    const auto y = (double) area.getY() + (double) area.getHeight() - labelHeight - bottomMargin;
    label_.setBounds ((int) x, (int) y, width, labelHeight);
    label_.repaint();
}

void DefaultHeadUpDisplay::refreshText()
{
    // Set without notification, or the text would be written back to the parameter through
    // onTextChange.
    label_.setText (editor_ != nullptr ? editor_->convertForDisplay() : juce::String(), juce::dontSendNotification);
}

void DefaultHeadUpDisplay::forgetParameter (model::Parameter& parameter)
{
    // Hiding comes first, as it unregisters the observer from the parameter while that can still
    // be reached.
    if (&parameter == parameter_)
        setVisible (false);
    // Checked separately, since the editor may belong to a parameter that is no longer shown.
    if (&parameter == editorParameter_)
    {
        editor_.reset();
        editorParameter_ = nullptr;
        label_.onTextChange = [] {};
    }
}

void DefaultHeadUpDisplay::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == component_)
        adjustSizeAndPosition (component);
}

void DefaultHeadUpDisplay::componentBeingDeleted (juce::Component& component)
{
    if (&component != component_)
        return;
    static_cast<HeadUpDisplay&> (*this).detachFrom (&component);
    component_ = nullptr;
}
} // namespace gui
