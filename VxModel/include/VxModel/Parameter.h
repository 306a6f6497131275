#pragma once

#include <VxCommon/Interface.h>
#include <VxCommon/Subject.h>
#include <VxModel/ParameterValue.h>

#include <functional>
#include <memory>

namespace model
{
class Parameter;

/** Sent by a parameter after its value changed; names the parameter it was sent by (a view
    sends its own event when its source changes). */
struct ParameterValueChangedEvent
{
    Parameter& parameter;
};

/** What display converters need: the converter's type name and its element as one-line XML. */
struct ConverterInfo
{
    juce::String type;
    juce::String element;
};

/** Texts the GUI shows for a parameter or a set. */
struct ItemUserInfo
{
    juce::String label;
    juce::String labelResourceId;
    juce::String tooltip;
    juce::String tooltipResourceId;
    juce::String help;
    juce::String helpResourceId;

    /** Reads the "label", "tooltip" and "help" children (any letter case; the first of each). */
    void initialize (const juce::XmlElement& element);
};

/** One named, typed, observable value of the model.

    A parameter is either real (it owns its value) or a view of another parameter: a view's
    reads and writes go down the chain of sources to the real one, and a change of the real
    one is re-sent by every view, each event naming the parameter it came from. */
class Parameter : public common::Subject<ParameterValueChangedEvent>, public common::Interface
{
public:
    struct ParameterDeletedEvent
    {
        Parameter& parameter;
    };

    /** The side through which the template builder fills a parameter from its element. */
    class Initializable
    {
    public:
        virtual ~Initializable() = default;
        virtual void initialize (const juce::XmlElement& element, InitializationContext& context) = 0;
    };

    Parameter();
    Parameter (juce::StringRef name, juce::StringRef type, juce::StringRef unit);
    /** A view of the source, which must outlive it. */
    explicit Parameter (Parameter* source);
    ~Parameter() override;

    Parameter (const Parameter&) = delete;
    Parameter& operator= (const Parameter&) = delete;

    /** The value of the real parameter at the end of the view chain. */
    virtual const ParameterValue& getParameterValueReference() const = 0;
    virtual ParameterValue& getParameterValueReference() = 0;
    virtual std::shared_ptr<Parameter> createView() = 0;

    /** Whether this view can show the candidate (same kind); real parameters show nothing else. */
    virtual bool acceptsViewSource (const Parameter& candidate) const;

    /** Parses the text into the real parameter's value. */
    juce::Result fromString (const juce::String& text);

    /** Re-points this view at another source. The returned call sends this view's change event;
        callers run it once every view of a switch has been re-pointed. Returns an empty function
        and changes nothing when this is not a view or cannot show the new source. */
    std::function<void()> switchView (Parameter& newSource);

    const juce::String& getName() const noexcept { return name_; }
    const juce::String& getType() const noexcept { return type_; }
    const juce::String& getUnit() const noexcept { return unit_; }
    const ConverterInfo& getConverterInfo() const noexcept { return converterInfo_; }
    const ItemUserInfo& getUserInfo() const noexcept { return userInfo_; }
    Parameter* getSource() const noexcept { return source_; }
    bool isView() const noexcept { return source_ != nullptr; }
    bool isPrivate() const noexcept { return private_; }

    /** The real parameter at the end of the view chain (this one when it is real). */
    Parameter& getRootParameter() noexcept;
    const Parameter& getRootParameter() const noexcept;

    // Written by the template builder.
    void setName (const juce::String& name) { name_ = name; }
    void setType (const juce::String& type) { type_ = type; }
    void setUnit (const juce::String& unit) { unit_ = unit; }
    void setConverterInfo (const ConverterInfo& info) { converterInfo_ = info; }
    void setUserInfo (const ItemUserInfo& info) { userInfo_ = info; }
    void setPrivate (bool isPrivate) noexcept { private_ = isPrivate; }

    /** Tells its observers, from the destructor, that the parameter is going away. */
    common::Subject<ParameterDeletedEvent>& getDeletedSubject() noexcept { return deletedSubject_; }

private:
    juce::String name_, type_, unit_;
    ConverterInfo converterInfo_;
    ItemUserInfo userInfo_;
    Parameter* source_ = nullptr;
    bool private_ = false;
    common::ObserverFunction<ParameterValueChangedEvent> viewedParameterEventObserver_;
    common::Subject<ParameterDeletedEvent> deletedSubject_;
};

/** A number parameter. Models only hold the int kind; the others exist for editors. */
template <typename T>
class NumericalParameter : public Parameter
{
public:
    using Parameter::Parameter;

    virtual T getValue() const = 0;
    virtual void setValue (T value) = 0;
    virtual T getMin() const = 0;
    virtual T getMax() const = 0;
    virtual T getDefault() const = 0;
    virtual T getStep() const = 0;
    virtual T getSkewFactor() const = 0;
    virtual int getPrecision() const = 0;
};

/** A text parameter. */
class StringParameter : public Parameter
{
public:
    using Parameter::Parameter;

    virtual juce::String getValue() const = 0;
    virtual void setValue (const juce::String& value) = 0;
};

template <typename T>
class NumericalParameterView;
class StringParameterView;

/** A real number parameter owning a value object of class V (the plain value, or a device-backed
    one with the same interface). */
template <typename T, typename V = NumericalParameterValue<T>>
class NumericalParameterImpl : public NumericalParameter<T>, public Parameter::Initializable
{
public:
    NumericalParameterImpl() { value_.setOwner (this); }
    NumericalParameterImpl (juce::StringRef name, juce::StringRef type, juce::StringRef unit)
        : NumericalParameter<T> (name, type, unit)
    {
        value_.setOwner (this);
    }

    const ParameterValue& getParameterValueReference() const override { return value_; }
    ParameterValue& getParameterValueReference() override { return value_; }
    std::shared_ptr<Parameter> createView() override { return std::make_shared<NumericalParameterView<T>> (*this); }

    T getValue() const override { return value_.getValue(); }
    void setValue (T value) override { value_.set (value); }
    T getMin() const override { return value_.getMin(); }
    T getMax() const override { return value_.getMax(); }
    T getDefault() const override { return value_.getDefault(); }
    T getStep() const override { return value_.getStep(); }
    T getSkewFactor() const override { return value_.getSkewFactor(); }
    int getPrecision() const override { return value_.getPrecision(); }

    void initialize (const juce::XmlElement& element, InitializationContext& context) override
    {
        value_.initialize (element, context);
    }

    V& getValueObject() noexcept { return value_; }
    const V& getValueObject() const noexcept { return value_; }

protected:
    V value_;
};

/** A real text parameter owning a value object of class V. */
template <typename V = StringParameterValue>
class StringParameterImpl : public StringParameter, public Parameter::Initializable
{
public:
    StringParameterImpl() { value_.setOwner (this); }
    StringParameterImpl (juce::StringRef name, juce::StringRef type, juce::StringRef unit)
        : StringParameter (name, type, unit)
    {
        value_.setOwner (this);
    }

    const ParameterValue& getParameterValueReference() const override { return value_; }
    ParameterValue& getParameterValueReference() override { return value_; }
    std::shared_ptr<Parameter> createView() override;

    juce::String getValue() const override { return value_.getValue(); }
    void setValue (const juce::String& value) override { value_.set (value); }

    void initialize (const juce::XmlElement& element, InitializationContext& context) override
    {
        value_.initialize (element, context);
    }

    V& getValueObject() noexcept { return value_; }
    const V& getValueObject() const noexcept { return value_; }

protected:
    V value_;
};

/** A number parameter standing in for another one. */
template <typename T>
class NumericalParameterView : public NumericalParameter<T>
{
public:
    explicit NumericalParameterView (NumericalParameter<T>& source)
        : NumericalParameter<T> (static_cast<Parameter*> (&source))
    {
    }

    const ParameterValue& getParameterValueReference() const override { return source().getParameterValueReference(); }
    ParameterValue& getParameterValueReference() override { return source().getParameterValueReference(); }
    std::shared_ptr<Parameter> createView() override
    {
        return std::make_shared<NumericalParameterView<T>> (static_cast<NumericalParameter<T>&> (*this));
    }

    bool acceptsViewSource (const Parameter& candidate) const override
    {
        return dynamic_cast<const NumericalParameter<T>*> (&candidate) != nullptr;
    }

    T getValue() const override { return source().getValue(); }
    void setValue (T value) override { source().setValue (value); }
    T getMin() const override { return source().getMin(); }
    T getMax() const override { return source().getMax(); }
    T getDefault() const override { return source().getDefault(); }
    T getStep() const override { return source().getStep(); }
    T getSkewFactor() const override { return source().getSkewFactor(); }
    int getPrecision() const override { return source().getPrecision(); }

private:
    // Only sources of this kind are ever accepted (construction and switchView check it).
    NumericalParameter<T>& source() const { return static_cast<NumericalParameter<T>&> (*this->getSource()); }
};

/** A text parameter standing in for another one. */
class StringParameterView : public StringParameter
{
public:
    explicit StringParameterView (StringParameter& source);

    const ParameterValue& getParameterValueReference() const override { return source().getParameterValueReference(); }
    ParameterValue& getParameterValueReference() override { return source().getParameterValueReference(); }
    std::shared_ptr<Parameter> createView() override;
    bool acceptsViewSource (const Parameter& candidate) const override;

    juce::String getValue() const override { return source().getValue(); }
    void setValue (const juce::String& value) override { source().setValue (value); }

private:
    StringParameter& source() const { return static_cast<StringParameter&> (*getSource()); }
};

template <typename V>
std::shared_ptr<Parameter> StringParameterImpl<V>::createView()
{
    return std::make_shared<StringParameterView> (*this);
}

/** An on/off parameter stored as the int 0 or 1 with the int value's template attributes.
    Made with a source, it is a view of that boolean parameter. */
class BooleanParameter : public Parameter, public Parameter::Initializable
{
public:
    BooleanParameter();
    BooleanParameter (juce::StringRef name, juce::StringRef type, juce::StringRef unit);
    explicit BooleanParameter (BooleanParameter& source);

    /** True for any stored value but 0. */
    bool getValue() const;
    void setValue (bool value);

    const ParameterValue& getParameterValueReference() const override;
    ParameterValue& getParameterValueReference() override;
    std::shared_ptr<Parameter> createView() override;
    bool acceptsViewSource (const Parameter& candidate) const override;
    void initialize (const juce::XmlElement& element, InitializationContext& context) override;

private:
    NumericalParameterValue<int> value_;
};

using IntParameter = NumericalParameterImpl<int, NumericalParameterValue<int>>;
using PlainStringParameter = StringParameterImpl<StringParameterValue>;
} // namespace model
