/*
 * Binds single model parameters to simple widgets: toggle, choice list, text field and read-only
 * labels. In the editable ones the widget's callback writes to the parameter, and the parameter's
 * observer brings changes back through asyncCaller_; the read-only ones set their label straight
 * from the observer. The constructor casts the parameter to the kind it needs, fills the widget,
 * and registers the observer. In editors that keep a typed pointer, a failed cast leaves it null
 * and no observer is registered, which is what lets the update methods rely on it.
 */
#include <VxGUI/editors/GenericParameterEditors.h>

#include <VxGUI/layout/MockupXml.h>

#include <VxModel/ParameterEditor.h>

#include <VxCommon/Logger.h>

#include <cstdint>
#include <iomanip>
#include <locale>
#include <sstream>

namespace gui
{
namespace
{
const juce::Colour choiceBackground (0xff3682ff);

void colourChoiceBox (juce::ComboBox& comboBox)
{
    comboBox.setColour (juce::ComboBox::backgroundColourId, choiceBackground);
    comboBox.setColour (juce::ComboBox::textColourId, juce::Colours::white);
}

juce::String labelOrName (const model::Parameter& source)
{
    const auto& label = source.getUserInfo().label;
    return label.isNotEmpty() ? label : source.getName();
}

/** The parameter as the kind an editor needs; a parameter of another kind is logged and the
    editor then shows and writes nothing. */
template <class Kind>
Kind* asKind (model::Parameter& parameter, const char* editor)
{
    // The result may be null, and each caller has to test it before use. The log names the root
    // parameter, the one that also supplies captions and units.
    auto* kind = dynamic_cast<Kind*> (&parameter);
    if (kind == nullptr)
        common::Logger::instance().log (common::Logger::Error,
                                        juce::String (editor) + ": the parameter \"" + parameter.getRootParameter().getName()
                                            + "\" is not of the kind it edits; it shows nothing");
    return kind;
}

void centre (juce::Label& label)
{
    label.setJustificationType (juce::Justification::centred);
}
} // namespace

//==============================================================================
BooleanGenericParameterEditor::BooleanGenericParameterEditor (model::Parameter& parameter)
    : observer_ ([this] (const model::ParameterValueChangedEvent&) { parameterChanged(); }),
      parameter_ (parameter)
{
    // Caption and tooltip come from the root parameter, while values are read from and written to
    // the parameter that was passed in.
    const auto& source = parameter.getRootParameter();
    toggle_.setButtonText (labelOrName (source));
    toggle_.setTooltip (source.getUserInfo().tooltip);
    toggle_.onClick = [this] { clicked(); };
    addAndMakeVisible (toggle_);
    parameter_.registerObserver (&observer_);
    // The first state takes the same path as later changes.
    parameterChanged();
}

BooleanGenericParameterEditor::~BooleanGenericParameterEditor() = default;

// An integer counts as on only at exactly 1; 0, 2 or -1 show as off, and so does a parameter of
// another kind.
bool BooleanGenericParameterEditor::parameterState() const
{
    if (auto* boolean = dynamic_cast<const model::BooleanParameter*> (&parameter_))
        return boolean->getValue();
    if (auto* integer = dynamic_cast<const model::NumericalParameter<int>*> (&parameter_))
        return integer->getValue() == 1;
    return false;
}

// The counterpart of parameterState(): integers are written as 1 or 0, and a parameter of another
// kind is left alone.
void BooleanGenericParameterEditor::clicked()
{
    const auto on = toggle_.getToggleState();
    if (auto* boolean = dynamic_cast<model::BooleanParameter*> (&parameter_))
        boolean->setValue (on);
    else if (auto* integer = dynamic_cast<model::NumericalParameter<int>*> (&parameter_))
        integer->setValue (on ? 1 : 0);
}

void BooleanGenericParameterEditor::parameterChanged()
{
    asyncCaller_.call ([this]
    {
        const auto state = parameterState();
        // The comparison ends the circle of change, click and write-back once both sides agree.
        // For an integer that goes from 1 to 2 the toggle switches off, and the click this sends
        // writes 0.
        if (state != toggle_.getToggleState())
            toggle_.setToggleState (state, juce::sendNotification); // clicks: the value is written back
    });
}

void BooleanGenericParameterEditor::resized()
{
    toggle_.setBounds (getLocalBounds());
}

//==============================================================================
IntChoiceGenericParameterEditor::IntChoiceGenericParameterEditor (model::Parameter& parameter)
    : observer_ ([this] (const model::ParameterValueChangedEvent&) { parameterChanged(); }),
      parameter_ (asKind<model::NumericalParameter<int>> (parameter, "IntChoiceGenericParameterEditor"))
{
    colourChoiceBox (comboBox_);
    comboBox_.onChange = [this] { comboBoxChanged(); };
    addAndMakeVisible (comboBox_);

    if (parameter_ != nullptr)
    {
        const auto& source = parameter.getRootParameter();
        const auto& converterInfo = source.getConverterInfo();
        if (auto converter = model::UIIntConverterFactory::instance().create (converterInfo.type))
        {
            converter->initialize (converterInfo.element);

            // Item ids start at 1 because a JUCE combo box uses 0 for no selection.
            int item = 0;
            for (const auto v : listedValues (parameter_->getMin(), parameter_->getMax(),
                                              "IntChoiceGenericParameterEditor: \"" + source.getName() + "\""))
            {
                const auto text = converter->convertForDisplay (v);
                // A value without a text gets no item, and the ids stay consecutive: if only value
                // 1 of 0, 1, 2 has none, 0 becomes item 1 and 2 becomes item 2.
                if (text.isEmpty())
                    continue;
                comboBox_.addItem (text, ++item);
                // Two maps, one for each direction: select() goes from value to item,
                // comboBoxChanged() from item to value.
                valueToItem_[v] = item;
                itemToValue_[item] = v;
            }
        }
        else
        {
            common::Logger::instance().log (common::Logger::Error,
                                            "IntChoiceGenericParameterEditor: no display converter \"" + converterInfo.type
                                                + "\" for \"" + source.getName() + "\"; the list stays empty");
        }
        // Registered even when no converter was found; the box then stays empty whatever the value
        // is.
        parameter_->registerObserver (&observer_);
    }
    select();
}

IntChoiceGenericParameterEditor::~IntChoiceGenericParameterEditor() = default;

// A value that is not in the list gives item 0, which clears the box. The notification arrives
// later and runs comboBoxChanged(), which for a listed value writes the same value again.
void IntChoiceGenericParameterEditor::select()
{
    int item = 0;
    if (parameter_ != nullptr)
    {
        const auto found = valueToItem_.find (parameter_->getValue());
        item = found == valueToItem_.end() ? 0 : found->second;
    }
    comboBox_.setSelectedId (item, juce::sendNotificationAsync);
}

// Id 0 is never in the map, so a cleared box writes nothing and an unlisted value stays in the
// parameter.
void IntChoiceGenericParameterEditor::comboBoxChanged()
{
    const auto found = itemToValue_.find (comboBox_.getSelectedId());
    if (found != itemToValue_.end() && parameter_ != nullptr)
        parameter_->setValue (found->second);
}

void IntChoiceGenericParameterEditor::parameterChanged()
{
    // The value is read when this call runs, so the box shows the value of that moment and not the
    // one that raised the event.
    asyncCaller_.call ([this] { select(); });
}

void IntChoiceGenericParameterEditor::resized()
{
    comboBox_.setBounds (getLocalBounds());
}

//==============================================================================
StringChoiceGenericParameterEditor::StringChoiceGenericParameterEditor (model::Parameter& parameter)
    : observer_ ([this] (const model::ParameterValueChangedEvent&) { parameterChanged(); }),
      comboBox_ (parameter.getRootParameter().getName()),
      parameter_ (asKind<model::StringParameter> (parameter, "StringChoiceGenericParameterEditor"))
{
    colourChoiceBox (comboBox_);
    comboBox_.onChange = [this] { comboBoxChanged(); };
    addAndMakeVisible (comboBox_);

    if (parameter_ != nullptr)
    {
        // The converter's element is itself an XML text that lists the choices. If it is empty or
        // yields no document, the box has no items, but the parameter is still observed.
        const auto& converterText = parameter.getRootParameter().getConverterInfo().element;
        juce::String error;
        const auto converter = converterText.isEmpty() ? nullptr : layout::xml::parseDocument (converterText, error);
        if (converter != nullptr)
        {
            int item = 0;
            for (auto* entry : converter->getChildWithTagNameIterator ("item"))
            {
                const auto* label = layout::xml::findChild (*entry, "label");
                const auto* value = layout::xml::findChild (*entry, "value");
                // The list box cannot show an item without a caption.
                if (label == nullptr || value == nullptr || label->getAllSubText().isEmpty())
                    continue;
                // The label is what the user sees and the value is what the parameter gets: an
                // item with label "Low" and value "1" lists "Low" and writes "1". The id is raised
                // only here, so skipped entries leave no gaps.
                comboBox_.addItem (label->getAllSubText(), ++item);
                itemToValue_[item] = value->getAllSubText();
            }
        }
        parameter_->registerObserver (&observer_);
    }
    select();
}

StringChoiceGenericParameterEditor::~StringChoiceGenericParameterEditor() = default;

// Looks the item up by its value, since only the map from item to value is kept. A value that no
// item has ends as 0 and clears the selection.
void StringChoiceGenericParameterEditor::select()
{
    int item = 0;
    if (parameter_ != nullptr)
    {
        const auto value = parameter_->getValue();
        for (const auto& entry : itemToValue_) // in item order: the first item of a value wins
        {
            if (entry.second == value)
            {
                item = entry.first;
                break;
            }
        }
    }
    comboBox_.setSelectedId (item, juce::sendNotificationAsync);
}

void StringChoiceGenericParameterEditor::comboBoxChanged()
{
    const auto selected = comboBox_.getSelectedId();
    // Unlike in the integer editor, no selection stands for the first item. With values "a" and
    // "b" and "b" selected, setting the parameter to "x" clears the box, and the notification that
    // follows writes "a".
    const auto found = itemToValue_.find (selected == 0 ? 1 : selected);
    if (found != itemToValue_.end() && parameter_ != nullptr)
        parameter_->setValue (found->second);
}

void StringChoiceGenericParameterEditor::parameterChanged()
{
    asyncCaller_.call ([this] { select(); });
}

void StringChoiceGenericParameterEditor::resized()
{
    comboBox_.setBounds (getLocalBounds().withSizeKeepingCentre (getWidth(), getHeight()));
}

//==============================================================================
StringGenericParameterEditor::StringGenericParameterEditor (model::Parameter& parameter)
    : observer_ ([this] (const model::ParameterValueChangedEvent&) { parameterChanged(); }),
      textEditor_ (parameter.getRootParameter().getName(), 0),
      parameter_ (asKind<model::StringParameter> (parameter, "StringGenericParameterEditor"))
{
    addAndMakeVisible (textEditor_);
    // Everything after this, the two lambdas included, uses the pointer without a check.
    if (parameter_ == nullptr)
        return;

    textEditor_.setText (parameter_->getValue(), true);
    // Typed text reaches the parameter only when the field loses the keyboard, not with each key.
    textEditor_.onFocusLost = [this] { parameter_->setValue (textEditor_.getText()); };
    parameter_->registerObserver (&observer_);
}

StringGenericParameterEditor::~StringGenericParameterEditor() = default;

void StringGenericParameterEditor::parameterChanged()
{
    // Replaces the whole text, including anything typed but not yet written.
    asyncCaller_.call ([this] { textEditor_.setText (parameter_->getValue(), true); });
}

void StringGenericParameterEditor::resized()
{
    textEditor_.setBounds (getLocalBounds());
}

//==============================================================================
ReadOnlyStringComponent::ReadOnlyStringComponent (model::Parameter& parameter)
    : observer_ ([this] (const model::ParameterValueChangedEvent&) { update(); }),
      parameter_ (asKind<model::StringParameter> (parameter, "ReadOnlyStringComponent"))
{
    centre (label_);
    addAndMakeVisible (label_);
    // update() does not test the pointer, so a parameter of the wrong kind must neither reach it
    // nor be observed.
    if (parameter_ == nullptr)
        return;
    update();
    parameter_->registerObserver (&observer_);
}

ReadOnlyStringComponent::~ReadOnlyStringComponent() = default;

// A space separates value and unit only if there is a unit: "12" with "ms" reads "12 ms", and
// without a unit it stays "12".
void ReadOnlyStringComponent::update()
{
    const auto& unit = parameter_->getRootParameter().getUnit();
    label_.setText (parameter_->getValue() + (unit.isEmpty() ? juce::String() : " " + unit), juce::dontSendNotification);
}

void ReadOnlyStringComponent::resized()
{
    label_.setBounds (getLocalBounds());
}

//==============================================================================
template <typename T>
ReadOnlyNumericalParameterEditor<T>::ReadOnlyNumericalParameterEditor (model::Parameter& parameter)
    : observer_ ([this] (const model::ParameterValueChangedEvent&) { parameterChanged(); }),
      parameter_ (asKind<model::NumericalParameter<T>> (parameter, "ReadOnlyNumericalParameterEditor"))
{
    centre (label_);
    addAndMakeVisible (label_);
    if (parameter_ == nullptr)
        return;
    // Fills the label at once, since the observer reports only later changes.
    parameterChanged();
    parameter_->registerObserver (&observer_);
}

template <typename T>
ReadOnlyNumericalParameterEditor<T>::~ReadOnlyNumericalParameterEditor() = default;

template <typename T>
juce::String ReadOnlyNumericalParameterEditor<T>::format (T value, int precision, const juce::String& unit)
{
    std::ostringstream text;
    // The classic locale keeps the decimal point a point and adds no digit grouping, whatever the
    // global locale is.
    text.imbue (std::locale::classic());
    // Decided at compile time: integers ignore the precision. For other types a negative precision
    // counts as 0, so 2.7 reads "3", while 2.5 with precision 2 reads "2.50".
    if constexpr (std::is_integral<T>::value)
        text << value;
    else
        text << std::fixed << std::setprecision (std::max (0, precision)) << value;
    return juce::String (text.str()) + " " + unit;
}

template <typename T>
void ReadOnlyNumericalParameterEditor<T>::parameterChanged()
{
    label_.setText (format (parameter_->getValue(), parameter_->getPrecision(), parameter_->getRootParameter().getUnit()),
                    juce::dontSendNotification);
}

template <typename T>
void ReadOnlyNumericalParameterEditor<T>::resized()
{
    label_.setBounds (getLocalBounds());
}

// The template's members are defined in this source file, so other sources can link only against
// the types instantiated here. A further number type needs its own line.
template class ReadOnlyNumericalParameterEditor<int>;
template class ReadOnlyNumericalParameterEditor<float>;
template class ReadOnlyNumericalParameterEditor<double>;
} // namespace gui
