/*
 * Holds typed values and lets several parameters share one of them through views. A view stores no
 * value of its own in use: reads and writes follow the source chain to the root parameter. A
 * change travels the other way, from the value to its owner's observers, among them the views,
 * each of which repeats the event in its own name. Text and XML input end in the same value
 * objects, so they raise the same events.
 */
#include <VxModel/Parameter.h>
#include <VxModel/XmlTags.h>

#include <VxCommon/Converter.h>

namespace model
{
//==============================================================================
namespace detail
{
// result is overwritten even when the text does not parse, so callers must check the returned flag
// before using it.
bool parseNumber (const juce::String& text, int& result)
{
    bool ok = false;
    result = vx::Converter::stringToInt (text, &ok);
    return ok;
}

bool parseNumber (const juce::String& text, float& result)
{
    bool ok = false;
    result = vx::Converter::stringToFloat (text, &ok);
    return ok;
}

bool parseNumber (const juce::String& text, double& result)
{
    bool ok = false;
    result = vx::Converter::stringToDouble (text, &ok);
    return ok;
}
} // namespace detail

std::pair<juce::Result, std::unique_ptr<ParameterValue>> ParameterValue::createFromString (const juce::String& text) const
{
    // The text is tried on a clone, so this value keeps its content whether or not parsing works.
    // On failure the pointer is null.
    auto copy = clone();
    auto parsed = copy->fromString (text);
    if (parsed.first.failed())
        return { parsed.first, nullptr };
    return { juce::Result::ok(), std::move (copy) };
}

bool ParameterValue::parseFlag (const juce::String& text)
{
    // Only the first character counts, in either case: "True", "yes" and "1" are true, while "on",
    // "0" and an empty text are false.
    const auto first = juce::CharacterFunctions::toLowerCase (text[0]);
    return first == '1' || first == 't' || first == 'y';
}

void ParameterValue::notifyOwner()
{
    // A value without an owner changes silently.
    if (owner_ != nullptr)
        owner_->notifyObservers (ParameterValueChangedEvent { *owner_ });
}

//==============================================================================
std::unique_ptr<ParameterValue> StringParameterValue::clone() const
{
    return std::unique_ptr<ParameterValue> (new StringParameterValue (*this));
}

FromStringResult StringParameterValue::fromString (const juce::String& text)
{
    // The flag in the result says whether the value changed: equal text succeeds with false and
    // raises no event.
    if (text == value_)
        return { juce::Result::ok(), false };
    set (text);
    return { juce::Result::ok(), true };
}

void StringParameterValue::set (const ParameterValue& other)
{
    // A value of another type is ignored without an error.
    if (auto* text = dynamic_cast<const StringParameterValue*> (&other))
        set (text->getValue());
}

void StringParameterValue::set (const juce::String& newValue)
{
    // Setting the same text again raises no event, so observers that write the value back do not
    // go round in circles.
    if (newValue == value_)
        return;
    value_ = newValue;
    notifyOwner();
}

bool StringParameterValue::equalsTo (const ParameterValue& other) const
{
    auto* text = dynamic_cast<const StringParameterValue*> (&other);
    return text != nullptr && text->value_ == value_;
}

bool StringParameterValue::lowerThan (const ParameterValue& other) const
{
    // A value of another type gives false whichever side it is on, so lowerThan does not order
    // mixed types.
    auto* text = dynamic_cast<const StringParameterValue*> (&other);
    return text != nullptr && value_ < text->value_;
}

void StringParameterValue::initialize (const juce::XmlElement& element, InitializationContext&)
{
    // Missing attributes leave the current value and flag alone. The text goes through set, so an
    // owner already attached is notified.
    if (element.hasAttribute ("value"))
        set (element.getStringAttribute ("value"));
    if (element.hasAttribute ("read-only"))
        setReadOnly (parseFlag (element.getStringAttribute ("read-only")));
}

//==============================================================================
void ItemUserInfo::initialize (const juce::XmlElement& element)
{
    auto read = [&element] (const char* tag, juce::String& text, juce::String& resourceId)
    {
        // A missing child leaves both strings as they were, while a child without a resource-id
        // clears the stored id.
        if (auto* child = xml::findChild (element, tag))
        {
            text = child->getAllSubText();
            resourceId = child->getStringAttribute ("resource-id");
        }
    };
    read ("label", label, labelResourceId);
    read ("tooltip", tooltip, tooltipResourceId);
    read ("help", help, helpResourceId);
}

//==============================================================================
Parameter::Parameter() = default;

Parameter::Parameter (juce::StringRef name, juce::StringRef type, juce::StringRef unit)
    : name_ (name.text), type_ (type.text), unit_ (unit.text)
{
}

// Makes a view: each change of the source is repeated to this parameter's observers with this
// parameter as the sender. A null source gives an ordinary parameter.
Parameter::Parameter (Parameter* source)
    : source_ (source),
      viewedParameterEventObserver_ ([this] (const ParameterValueChangedEvent&)
                                     { notifyObservers (ParameterValueChangedEvent { *this }); })
{
    if (source_ != nullptr)
        source_->registerObserver (&viewedParameterEventObserver_);
}

Parameter::~Parameter()
{
    // The derived part is already gone at this point, so observers must not rely on its overrides.
    deletedSubject_.notifyObservers (ParameterDeletedEvent { *this });
    // The view observer leaves its source as a member; nothing else refers back to us.
}

// Refuses by default, so a view can be switched only if its class overrides this.
bool Parameter::acceptsViewSource (const Parameter&) const
{
    return false;
}

juce::Result Parameter::fromString (const juce::String& text)
{
    // Written to the root, so every view of the chain hears of it. Whether the value really
    // changed is not passed on.
    return getRootParameter().getParameterValueReference().fromString (text).first;
}

// Moves a view to another source. An empty function means refusal and must not be called;
// otherwise the caller runs the result to announce the change when it is ready, while this
// parameter still exists.
std::function<void()> Parameter::switchView (Parameter& newSource)
{
    if (source_ == nullptr || ! acceptsViewSource (newSource))
        return {};

    // A view must never end up viewing itself, directly or through other views.
    for (auto* p = &newSource; p != nullptr; p = p->getSource())
        if (p == this)
            return {};

    // Unregistered while source_ still points to the old source; afterwards it could no longer be
    // reached through it.
    source_->unregisterObserver (&viewedParameterEventObserver_);
    source_ = &newSource;
    source_->registerObserver (&viewedParameterEventObserver_);

    return [this] { notifyObservers (ParameterValueChangedEvent { *this }); };
}

// Follows the sources to the end of the chain; a parameter that is not a view is its own root.
Parameter& Parameter::getRootParameter() noexcept
{
    auto* p = this;
    while (p->source_ != nullptr)
        p = p->source_;
    return *p;
}

const Parameter& Parameter::getRootParameter() const noexcept
{
    auto* p = this;
    while (p->source_ != nullptr)
        p = p->source_;
    return *p;
}

//==============================================================================
StringParameterView::StringParameterView (StringParameter& source)
    : StringParameter (static_cast<Parameter*> (&source))
{
}

std::shared_ptr<Parameter> StringParameterView::createView()
{
    // The cast selects the constructor that takes a source; without it the view would be copied. A
    // view of a view is chained to it, not to the root.
    return std::make_shared<StringParameterView> (static_cast<StringParameter&> (*this));
}

bool StringParameterView::acceptsViewSource (const Parameter& candidate) const
{
    return dynamic_cast<const StringParameter*> (&candidate) != nullptr;
}

//==============================================================================
BooleanParameter::BooleanParameter()
{
    // Without an owner, changes of value_ would reach no observer.
    value_.setOwner (this);
}

BooleanParameter::BooleanParameter (juce::StringRef name, juce::StringRef type, juce::StringRef unit)
    : Parameter (name, type, unit)
{
    value_.setOwner (this);
}

// Takes a non-const reference and builds a view, not a copy. value_ gets no owner here, as access
// is redirected to the source.
BooleanParameter::BooleanParameter (BooleanParameter& source)
    : Parameter (static_cast<Parameter*> (&source))
{
}

bool BooleanParameter::getValue() const
{
    // The flag is stored as an int, and any non-zero value reads as true.
    auto& value = static_cast<const NumericalParameterValue<int>&> (getParameterValueReference());
    return value.getValue() != 0;
}

void BooleanParameter::setValue (bool newValue)
{
    auto& value = static_cast<NumericalParameterValue<int>&> (getParameterValueReference());
    value.set (newValue ? 1 : 0);
}

const ParameterValue& BooleanParameter::getParameterValueReference() const
{
    // Repeats itself from view to view until it reaches the parameter that owns the value.
    if (isView())
        return getSource()->getParameterValueReference();
    return value_;
}

ParameterValue& BooleanParameter::getParameterValueReference()
{
    if (isView())
        return getSource()->getParameterValueReference();
    return value_;
}

std::shared_ptr<Parameter> BooleanParameter::createView()
{
    return std::make_shared<BooleanParameter> (*this);
}

bool BooleanParameter::acceptsViewSource (const Parameter& candidate) const
{
    // A parameter with its own value cannot be turned into a view; only an existing view can
    // change its source.
    return isView() && dynamic_cast<const BooleanParameter*> (&candidate) != nullptr;
}

void BooleanParameter::initialize (const juce::XmlElement& element, InitializationContext& context)
{
    value_.initialize (element, context);
}
} // namespace model
