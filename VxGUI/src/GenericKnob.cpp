/*
 * Draws a control from a film strip of stacked frames and turns mouse gestures into changes of one
 * parameter. Input goes to the editor, which works in screen offsets from 0 to the screen range;
 * the parameter's change event then comes back to parameterChanged(), which repaints and passes
 * the news on. Painting picks the frame from the editor's offset. screenOffset_ is not the current
 * position but the origin for a drag, so it stands still while one runs. The head-up display is
 * attached on hover or press and detached on leaving.
 */
#include <VxGUI/GenericKnob.h>
#include <VxGUI/HeadUpDisplay.h>
#include <VxGUI/ImageLoader.h>
#include <VxGUI/UITheme.h>

#include <VxModel/ParameterEditor.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

#include <cmath>

namespace gui
{
namespace
{
using model::editing::roundHalfEven;

/** The leading digits of a text as a number (0 without digits), kept within int. */
int leadingNumber (const std::string& digits)
{
    long long value = 0;
    for (const auto c : digits)
    {
        if (c < '0' || c > '9')
            break;
        // Capped at each digit, so a very long number ends at the int maximum and value * 10 never
        // overflows.
        value = juce::jmin (value * 10 + (c - '0'), (long long) std::numeric_limits<int>::max());
    }
    return (int) value;
}

/** A picture of the given aspect fitted into (width, height) and centred, rounded. */
juce::Rectangle<int> fittedAndCentred (int width, int height, float aspect)
{
    float drawnWidth, drawnHeight;
    // The shorter side decides the scale: a square picture in 50 x 80 is drawn 50 x 50 at (0, 15).
    if (width < height)
    {
        drawnWidth = (float) width;
        drawnHeight = (float) width / aspect;
    }
    else
    {
        drawnHeight = (float) height;
        drawnWidth = aspect * (float) height;
    }
    const auto centreX = (float) (width / 2);
    const auto centreY = (float) (height / 2);
    return { roundHalfEven (centreX - drawnWidth / 2.0f), roundHalfEven (centreY - drawnHeight / 2.0f),
             roundHalfEven (drawnWidth), roundHalfEven (drawnHeight) };
}
} // namespace

GenericKnob::GenericKnob (model::Parameter& parameter, const juce::String& filmStripPath, const juce::String& disabledImagePath,
                          int screenRange)
    : parameter_ (parameter),
      screenRange_ (screenRange),
      observer_ ([this] (const model::ParameterValueChangedEvent&) { parameterChanged(); }),
      gesture_ (this, [this] (const juce::MouseEvent&) { startDrag(); },
                [this] (const juce::MouseEvent& e) { drag (e); },
                [this] (const juce::MouseEvent&) { endDrag(); })
{
    filmStrip_ = ImageLoader::loadFromResource (filmStripPath);
    if (disabledImagePath.isNotEmpty())
        disabledImage_ = ImageLoader::loadFromResource (disabledImagePath);

    frameSize_ = frameSizeFromPath (filmStripPath);
    // A strip 6400 high with frames 64 high holds 100 frames. A count of 0, from an unreadable
    // strip or a frame height of 0, makes paint() draw nothing while the knob is enabled.
    frameCount_ = frameSize_.y > 0 && filmStrip_.isValid() ? filmStrip_.getHeight() / frameSize_.y : 0;
    setBounds (0, 0, frameSize_.x, frameSize_.y);

    setEditor (editors::createDefaultScreenOffsetEditor (parameter_));

    headUpDisplay_ = common::ServiceLocator::instance().getServiceInstance<HeadUpDisplay> (HeadUpDisplay::serviceKey);
    setActiveCursor();
    // Registered after the editor is set, because parameterChanged() reads editor_.
    parameter_.registerObserver (&observer_);
}

GenericKnob::~GenericKnob()
{
    detachHeadUpDisplay();
}

juce::Point<int> GenericKnob::frameSizeFromPath (const juce::String& filmStripPath)
{
    // "<name>_<width>x<height>.<extension>": the last "_" followed by digits, "x", digits and a
    // dot counts (either number may be empty, read as 0). A path holds no line end.
    const auto path = filmStripPath.toStdString();
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    // Tries underscores from the right: "knob_big_64x48.png" gives 64 x 48, while
    // "knob_64x48_b.png" matches nowhere and falls back to 100 x 100. Position 0 ends the search
    // by hand, since 0 - 1 would wrap round and start it again from the end.
    for (auto underscore = path.rfind ('_'); underscore != std::string::npos;
         underscore = underscore == 0 ? std::string::npos : path.rfind ('_', underscore - 1))
    {
        auto i = underscore + 1;
        const auto widthStart = i;
        while (i < path.size() && isDigit (path[i]))
            ++i;
        const auto width = path.substr (widthStart, i - widthStart);
        if (i >= path.size() || path[i] != 'x')
            continue;
        const auto heightStart = ++i;
        while (i < path.size() && isDigit (path[i]))
            ++i;
        if (i < path.size() && path[i] == '.')
            return { leadingNumber (width), leadingNumber (path.substr (heightStart, i - heightStart)) };
    }
    return { 100, 100 };
}

void GenericKnob::setEditor (std::unique_ptr<ScreenOffsetParameterEditor> editor)
{
    // A null editor is ignored and the present one stays, as the knob's other methods use editor_
    // unchecked.
    if (editor == nullptr)
        return;
    editor_ = std::move (editor);
    editor_->initialize (parameter_, screenRange_);
    // A new editor may put the same value at another offset, so the drag origin is read afresh.
    screenOffset_ = editor_->getScreenOffset();
    repaint();
}

bool GenericKnob::setEditor (const juce::String& registeredName)
{
    auto editor = ScreenOffsetParameterEditorFactory::instance().create (registeredName);
    if (editor == nullptr)
    {
        common::Logger::instance().log (common::Logger::Error,
                                        "GenericKnob::setEditor: no screen-offset editor " + registeredName + " for "
                                            + parameter_.getRootParameter().getName());
        return false;
    }
    setEditor (std::move (editor));
    return true;
}

void GenericKnob::detachHeadUpDisplay()
{
    if (headUpDisplay_ != nullptr)
        headUpDisplay_->detachFrom (this);
}

void GenericKnob::setActiveCursor()
{
    // The arrow this knob took while disabled is its own, so it goes again; one that another
    // part of the program chose stays.
    std::initializer_list<juce::MouseCursor::StandardCursorType> replaceable = { juce::MouseCursor::UpDownResizeCursor };
    // Both lists are named variables because an initializer_list does not own its elements; these
    // arrays last until the call below is done.
    std::initializer_list<juce::MouseCursor::StandardCursorType> replaceableAfterDisabling = {
        juce::MouseCursor::UpDownResizeCursor, juce::MouseCursor::NormalCursor
    };
    UITheme::getInstance().getMouseCursorHandler().registerUnlessSet (
        *this, juce::MouseCursor::DraggingHandCursor, normalCursorSetWhenDisabled_ ? replaceableAfterDisabling : replaceable);
    normalCursorSetWhenDisabled_ = false;
}

//==============================================================================
void GenericKnob::startDrag()
{
    dragging_ = true;
    if (headUpDisplay_ != nullptr)
        headUpDisplay_->attachTo (this, &parameter_);
}

void GenericKnob::drag (const juce::MouseEvent& e)
{
    // dy covers the whole way since the press, and moving up raises the offset: from an origin of
    // 40, 15 pixels up gives 55. With a range of 100, an origin of 95 would give 110 and is held
    // at 100.
    const auto dy = roundHalfEven ((double) e.position.y - (double) e.mouseDownPosition.y);
    const auto target = juce::jmax (0, juce::jmin (screenOffset_ - dy, screenRange_));
    editor_->setToValue (target);
}

void GenericKnob::endDrag()
{
    dragging_ = false;
    // The editor may have settled on another offset than the last target, so the next drag starts
    // from what it reports.
    screenOffset_ = editor_->getScreenOffset();
}

void GenericKnob::parameterChanged()
{
    // During a drag the origin must stay. With 40 as origin, 5 pixels up gives 45; if 45 became
    // the origin, 10 pixels up from the press would give 55 instead of 50.
    if (! dragging_)
        screenOffset_ = editor_->getScreenOffset();
    repaint();
    valueChanged();
    if (onValueChange)
        onValueChange (*this);
}

//==============================================================================
void GenericKnob::mouseEnter (const juce::MouseEvent& e)
{
    // A touch has no hover; for it the display is attached when the press calls startDrag().
    if (e.source.isTouch())
        return;
    if (headUpDisplay_ != nullptr)
        headUpDisplay_->attachTo (this, &parameter_);
}

void GenericKnob::mouseExit (const juce::MouseEvent& e)
{
    if (e.mods.isAnyMouseButtonDown())
        return; // the pointer may leave the knob during a drag
    detachHeadUpDisplay();
}

void GenericKnob::mouseUp (const juce::MouseEvent& e)
{
    // A press that never became a drag ends here: the gesture only reports the end of a
    // recognised drag, and a drag origin left behind would make the next drag jump.
    if (dragging_)
        endDrag();

    // Makes up for the exit that mouseExit() skipped while the button was down. A finger has left
    // the screen by now, so for touch the display goes in any case.
    const auto outside = e.x < 0 || e.y < 0 || e.x >= getWidth() || e.y >= getHeight();
    if (outside || e.source.isTouch())
        detachHeadUpDisplay();
}

void GenericKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    editor_->setToDefault();
    screenOffset_ = editor_->getScreenOffset();
}

void GenericKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY > 0.0f)
        editor_->setToNext();
    else
        editor_->setToPrevious();
}

void GenericKnob::enablementChanged()
{
    const auto enabled = isEnabled();
    if (enabled)
    {
        setActiveCursor();
    }
    else
    {
        UITheme::getInstance().getMouseCursorHandler().registerAndSetMouseCursor (*this, juce::MouseCursor::NormalCursor);
        normalCursorSetWhenDisabled_ = true;
        detachHeadUpDisplay();
    }
    // A disabled knob lets clicks through to whatever lies behind it.
    setInterceptsMouseClicks (enabled, enabled);
    repaint();
}

void GenericKnob::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (! isEnabled())
    {
        if (! disabledImage_.isValid() || disabledImage_.getHeight() <= 0)
            return;
        const auto aspect = (float) disabledImage_.getWidth() / (float) disabledImage_.getHeight();
        const auto area = fittedAndCentred (width, height, aspect);
        g.drawImage (disabledImage_, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                     disabledImage_.getWidth(), disabledImage_.getHeight());
        return;
    }

    if (frameCount_ <= 0 || screenRange_ == 0 || ! filmStrip_.isValid())
        return;
    const auto frameHeight = filmStrip_.getHeight() / frameCount_;
    const auto ratio = (float) (frameCount_ - 1) / (float) screenRange_;
    // With 101 frames and a range of 200 the ratio is 0.5: offset 49 gives 24.5, rounded to the
    // even frame 24, and offset 51 gives 25.5, rounded to 26.
    const auto frame = juce::jlimit (0, frameCount_ - 1, roundHalfEven ((float) editor_->getScreenOffset() * ratio));
    const auto aspect = (float) filmStrip_.getWidth() / (float) frameHeight;
    const auto area = fittedAndCentred (width, height, aspect);
    g.drawImage (filmStrip_, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, frame * frameHeight,
                 filmStrip_.getWidth(), frameHeight);
}
} // namespace gui
