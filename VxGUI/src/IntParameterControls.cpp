/*
 * Ties controls to parameters in both directions: a user's action writes the parameter, and the
 * parameter's change notification brings the control up to date. The combo box, slider and text
 * label hold an updating flag during their own writes, so the notification such a write causes
 * does not come back to the control. The menu bar and the switchable screen need no flag, as their
 * notifications only change colours and the enabled state.
 */
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/IntParameterImages.h>
#include <VxGUI/ResourceLoader.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/Logger.h>

#include <cmath>
#include <limits>
#include <utility>

namespace gui
{
namespace
{
/** The cursor of click targets, unless the program gave the component another one than the
    drag and wheel cursors. */
void setPointingHandCursor (juce::Component& component)
{
    UITheme::getInstance().getMouseCursorHandler().registerUnlessSet (
        component, juce::MouseCursor::PointingHandCursor,
        { juce::MouseCursor::DraggingHandCursor, juce::MouseCursor::UpDownResizeCursor });
}

/** Runs the write with the flag set, restoring what it was. */
template <typename Write>
void whileUpdating (bool& flag, Write&& write)
{
    // Restoring instead of clearing matters when writes nest: the inner one ends with the flag
    // still set, and only the outermost one releases it.
    const auto previous = std::exchange (flag, true);
    write();
    flag = previous;
}
} // namespace

//==============================================================================
IntParameterComboBox::IntParameterComboBox (model::NumericalParameter<int>& parameter)
    : juce::ComboBox (juce::String()), parameter_ (parameter)
{
    // No item exists yet, so the box shows nothing until addItemForValue adds the item of the
    // current value.
    selectParameterValue();
    parameter_.registerObserver (this);
}

int IntParameterComboBox::itemIdFor (int value) noexcept
{
    // The sum is made in 64 bits because a value near the limits of int could overflow. Id 0 means
    // "nothing selected" to a combo box, so it also serves as the answer for a value that has no
    // usable id, including the one value equal to -itemOffset.
    const auto id = (juce::int64) value + itemOffset;
    return id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max() ? 0 : (int) id;
}

void IntParameterComboBox::selectParameterValue()
{
    whileUpdating (updating_, [this] { setSelectedId (itemIdFor (parameter_.getValue()), juce::dontSendNotification); });
}

void IntParameterComboBox::addItemForValue (const juce::String& text, int value)
{
    const int id = itemIdFor (value);
    if (id == 0)
        return;
    addItem (text, id);
    // An earlier selection of this value found no item to show, so it is repeated now that the
    // item exists.
    if (value == parameter_.getValue())
        selectParameterValue();
}

void IntParameterComboBox::handleAsyncUpdate()
{
    // Writes the parameter before the base class tells the box's listeners, so they already find
    // the new value in it. Id 0 means no item is selected and there is no value to write.
    const auto id = getSelectedId();
    if (id != 0)
        whileUpdating (updating_, [this, id] { parameter_.setValue ((int) ((juce::int64) id - itemOffset)); });
    juce::ComboBox::handleAsyncUpdate();
}

common::observer::ObserveResult IntParameterComboBox::observe (const model::ParameterValueChangedEvent&)
{
    // The asynchronous notification lets the box's listeners hear of changes made elsewhere too.
    // It leads to handleAsyncUpdate, which writes back the value of the selected item, or nothing
    // when the value has no item.
    if (! updating_)
        setSelectedId (itemIdFor (parameter_.getValue()), juce::sendNotificationAsync);
    return {};
}

//==============================================================================
IntParameterSlider::IntParameterSlider (model::NumericalParameter<int>& parameter)
    : parameter_ (parameter),
      parameterChangedCallback_ (parameter, [this] (const model::ParameterValueChangedEvent&) {
          if (updating_)
              return;
          whileUpdating (updating_, [this] { setValue (parameter_.getValue(), juce::dontSendNotification); });
      })
{
    setTextBoxStyle (juce::Slider::TextBoxRight, true, 48, 32);

    const auto& root = parameter.getRootParameter();
    const auto& converter = root.getConverterInfo();
    // Must precede the first setValue, since the slider's text is made by getTextFromValue with
    // this converter. A parameter that names no converter type shows plain integers silently; only
    // a named type that cannot be created is logged.
    converter_ = model::UIIntConverterFactory::instance().create (converter.type);
    if (converter_ != nullptr)
        converter_->initialize (converter.element);
    else if (converter.type.isNotEmpty())
        common::Logger::instance().log (common::Logger::Warning,
                                        "IntParameterSlider: no display converter " + converter.type + " for " + root.getName()
                                            + ", the value is shown as it is");
    setTextValueSuffix (root.getUnit());

    // A slider needs a range that is not empty.
    const auto minimum = parameter.getMin();
    // With minimum and maximum both 5 the range becomes 5 to 6.
    const auto maximum = juce::jmax (parameter.getMax(), minimum + 1);
    setRange (minimum, maximum, 1.0);
    whileUpdating (updating_, [this] { setValue (parameter_.getValue(), juce::dontSendNotification); });
}

void IntParameterSlider::valueChanged()
{
    // The range starts at an integer and has a step of 1.0, so the cast drops no fraction.
    whileUpdating (updating_, [this] { parameter_.setValue ((int) getValue()); });
}

juce::String IntParameterSlider::getTextFromValue (double value)
{
    const auto integer = (int) value;
    const auto text = converter_ != nullptr ? converter_->convertForDisplay (integer) : juce::String (integer);
    // The unit is added here because this override replaces the base method that would append the
    // slider's suffix. A value of 3 with the unit " dB" reads "3 dB".
    return text + parameter_.getRootParameter().getUnit();
}

//==============================================================================
IntParameterFader::IntParameterFader (model::NumericalParameter<int>& parameter, juce::String imagePath)
    : GenericKnob (parameter, imagePath, juce::String(), editors::defaultScreenRange)
{
    setEditor ("FADER_SCREEN_OFFSET_EDITOR_INT");
}

//==============================================================================
IntParameterMenubar::IntParameterMenubar (model::NumericalParameter<int>& parameter)
    : font_ (UITheme::getInstance().getMediumFont().withHeight (30.0f)),
      parameter_ (parameter),
      valueChanged_ (parameter, [this] (const model::ParameterValueChangedEvent&) { switchTo (parameter_.getValue()); })
{
}

ClickableLabel& IntParameterMenubar::addMenu (juce::StringRef text, juce::StringRef tooltip, int value)
{
    // A click only writes the parameter. The colours follow from its change notification through
    // switchTo, so a change made elsewhere marks the right label as well.
    auto& label = addChild<ClickableLabel> (text, [this, value] { parameter_.setValue (value); }, false);
    labels_.emplace (value, &label);
    label.setTooltip (tooltip);
    // Every label must carry font_, because resizeAllMenus measures the texts with it and not with
    // the label's own font.
    label.setFont (font_);
    resizeAllMenus();
    return label;
}

void IntParameterMenubar::setLabelFont (const juce::Font& font)
{
    font_ = font;
    for (auto& [value, label] : labels_)
        label->setFont (font_);
    resizeAllMenus();
}

ClickableLabel* IntParameterMenubar::getLabel (int value) const
{
    const auto found = labels_.find (value);
    return found == labels_.end() ? nullptr : found->second;
}

void IntParameterMenubar::setFirstLabelX (int x)
{
    firstLabelX_ = x;
    resizeAllMenus();
}

void IntParameterMenubar::resizeAllMenus()
{
    if (labels_.empty())
        return;
    // Sizes come first, since each position is the sum of the widths before it. With a first x of
    // 10 and widths of 60 and 80, the labels stand at 10 and 70. The lower limit of 0 keeps a
    // negative padding from giving a negative size.
    for (auto& [value, label] : labels_)
        label->setSize (juce::jmax (0, (int) std::ceil (font_.getStringWidthFloat (label->getText())) + labelPadding),
                        juce::jmax (0, getHeight()));
    auto x = firstLabelX_;
    for (auto& [value, label] : labels_)
    {
        label->setTopLeftPosition (x, 0);
        x += label->getWidth();
    }
}

void IntParameterMenubar::switchTo (int value)
{
    // A value that belongs to no label leaves them all in the unselected colour.
    for (auto& [labelValue, label] : labels_)
        label->setColour (juce::Label::textColourId, juce::Colour (labelValue == value ? selectedColour : unselectedColour));
}

void IntParameterMenubar::paint (juce::Graphics& g)
{
    // 0xe6 is 230 of 255, about 90 percent opaque, so what lies behind the bar shows through
    // faintly.
    g.fillAll (getLookAndFeel().findColour (juce::TabbedComponent::backgroundColourId).withAlpha ((juce::uint8) 0xe6));
}

void IntParameterMenubar::resized()
{
    resizeAllMenus();
}

//==============================================================================
IntParameterSwitchableScreen::IntParameterSwitchableScreen (juce::StringRef folder, model::NumericalParameter<int>& parameter,
                                                            std::vector<juce::String> imageNames, juce::StringRef caption)
    : CompositeComponent (folder),
      caption_ (caption, [this] {
          // The handler is looked up at the click, so it may be set or replaced after
          // construction.
          if (onClick)
              onClick();
      }, true),
      parameter_ (parameter),
      parameterValueChanged_ (parameter, [this] (const model::ParameterValueChangedEvent&) { applyLitRule(); })
{
    // Added before the caption so that the caption lies on top of it. The picture for the
    // parameter's current value also gives this component its size.
    background_ = &addChild<IntParameterImage> (parameter, folder, std::move (imageNames));

    const auto data = ResourceLoader (folder).load (fontFile);
    // A missing font, logged by the loader, leaves the framework's font.
    auto font = data.isEmpty() ? juce::Font (fontHeight)
                               : juce::Font (juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
                                     .withHeight (fontHeight);
    caption_.setFont (font.withHorizontalScale (1.0f));
    caption_.setJustificationType (juce::Justification::left);
    caption_.setMinimumHorizontalScale (1.0f);
    caption_.setText (juce::String (caption), juce::dontSendNotification);
    addAndMakeVisible (caption_);

    const auto area = background_->getBounds();
    // The caption sits one pixel inside the picture: 120 by 40 gives 118 by 38 at an offset of 1.
    // Without a picture the area is empty, and the limit of 0 avoids a size of -2.
    caption_.setBounds (area.getX() + 1, area.getY() + 1, juce::jmax (0, area.getWidth() - 2), juce::jmax (0, area.getHeight() - 2));
    setBounds (0, 0, area.getWidth(), area.getHeight());
    // The callback runs only on changes, so the starting value has to be applied here.
    applyLitRule();
}

void IntParameterSwitchableScreen::applyLitRule()
{
    // White replaces the link colour that the underlined label chose for itself. Only the value 1
    // lights the caption; any other dims and disables it.
    caption_.setColour (juce::Label::textColourId, juce::Colours::white);
    const auto lit = parameter_.getValue() == 1;
    caption_.setAlpha (lit ? 1.0f : dimmedAlpha);
    caption_.setEnabled (lit);
}

void IntParameterSwitchableScreen::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The base method, which would hand the wheel to the parent, is not called, so the movement
    // ends here even without a handler.
    if (onWheel)
        onWheel (wheel);
}

//==============================================================================
StringParameterLabel::StringParameterLabel (model::StringParameter& parameter)
    : parameter_ (parameter)
{
    setPointingHandCursor (*this);
    setText (parameter_.getValue(), juce::dontSendNotification);
    parameter_.registerObserver (this);
}

void StringParameterLabel::editorShown (juce::TextEditor* editor)
{
    // A label makes a new editor each time editing starts, so the callback is installed anew each
    // time. It makes the parameter follow the typing instead of waiting for the edit to end.
    if (editor != nullptr)
        editor->onTextChange = [this] { textWasEdited(); };
}

void StringParameterLabel::textWasEdited()
{
    // During editing the label still holds the old text and the new one is in the editor.
    auto* editor = getCurrentTextEditor();
    const auto text = editor != nullptr ? editor->getText() : getText();
    whileUpdating (updating_, [this, &text] { parameter_.setValue (text); });
}

common::observer::ObserveResult StringParameterLabel::observe (const model::ParameterValueChangedEvent&)
{
    // Setting a label's text closes its open editor, so reacting to the label's own write would
    // end the edit at the first character typed.
    if (! updating_)
        setText (parameter_.getValue(), juce::dontSendNotification);
    return {};
}
} // namespace gui
