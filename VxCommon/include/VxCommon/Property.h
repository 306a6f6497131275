#pragma once

#include <JuceHeader.h>
#include <VxCommon/Id.h>
#include <VxCommon/Subject.h>

#include <map>
#include <type_traits>
#include <unordered_set>

namespace common
{
class Property;

/** Sent through a property set's change subject each time one of its properties is set. */
struct PropertyChangeEvent
{
    const Property& property;
};

/** One typed value of a property set. It knows its type name (written into the XML and
    checked when reading), whether it holds a value at all, and how to turn that value into
    text and XML and back. The set that holds it gives it the subject its changes go to. */
class Property
{
public:
    Property() = default;
    virtual ~Property() = default;

    /** A copy takes the value state but not the binding: the owner of the copy binds it
        to its own set. */
    Property (const Property& other) : typeName_ (other.typeName_), defined_ (other.defined_) {}
    Property& operator= (const Property& other)
    {
        defined_ = other.defined_;
        return *this;
    }

    virtual juce::String toString() const = 0;
    virtual bool fromString (const juce::String& text) = 0;
    virtual bool supportStringification() const = 0;
    virtual void toXml (juce::XmlElement& element) const = 0;
    virtual bool supportXmlification() const = 0;
    virtual bool fromXml (const juce::XmlElement& element) = 0;

    /** Copies another property of the same value type; this base copies the defined flag. */
    virtual void fromProperty (const Property* other, bool notify);

    bool isDefined() const noexcept { return defined_; }
    void setDefined (bool defined) noexcept { defined_ = defined; }

    const juce::String& getTypeName() const noexcept { return typeName_; }
    void setTypeName (const juce::String& typeName) { typeName_ = typeName; }

    Subject<PropertyChangeEvent>* getChangeSubject() const noexcept { return changeSubject_; }
    void setChangeSubject (Subject<PropertyChangeEvent>* subject) noexcept { changeSubject_ = subject; }

    /** Tells the bound set's observers that this property changed (nothing when unbound). */
    void notifyChange();

private:
    Subject<PropertyChangeEvent>* changeSubject_ = nullptr;
    juce::String typeName_;
    bool defined_ = false;
};

//==============================================================================
/** Whether a value type has text and XML forms. Types held by reference to shared objects
    specialise this to false; they then need no stringifier. */
template <typename T>
struct PropertyConversionSupported : std::true_type
{
};

/** Text form of a value type: every convertible type specialises
        static juce::String toString (const T&);
        static bool fromString (const juce::String&, T&);
    The reading function reports whether the text held a value. */
template <typename T>
struct PropertyStringifier;

/** XML content of a "property" element. The general form is the text form as the element's
    text; container types specialise it. fromXml sets `defined` and reports success. */
template <typename T>
struct PropertyXmlifier
{
    static void toXml (const T& value, juce::XmlElement& element)
    {
        element.addTextElement (PropertyStringifier<T>::toString (value));
    }

    static bool fromXml (const juce::XmlElement& element, T& value, bool& defined)
    {
        const auto text = element.getAllSubText();
        if (text.isEmpty())
        {
            defined = false;
            return true;
        }
        const bool ok = PropertyStringifier<T>::fromString (text, value);
        defined = ok;
        return ok;
    }
};

template <>
struct PropertyStringifier<bool>
{
    static juce::String toString (bool value);
    static bool fromString (const juce::String& text, bool& value);
};

template <>
struct PropertyStringifier<int>
{
    static juce::String toString (int value);
    static bool fromString (const juce::String& text, int& value);
};

template <>
struct PropertyStringifier<juce::uint64>
{
    static juce::String toString (juce::uint64 value);
    static bool fromString (const juce::String& text, juce::uint64& value);
};

template <>
struct PropertyStringifier<juce::String>
{
    static juce::String toString (const juce::String& value) { return value; }
    static bool fromString (const juce::String& text, juce::String& value)
    {
        value = text;
        return true;
    }
};

template <>
struct PropertyStringifier<juce::Time>
{
    static juce::String toString (juce::Time value);
    static bool fromString (const juce::String& text, juce::Time& value);
};

template <>
struct PropertyStringifier<juce::Point<float>>
{
    static juce::String toString (juce::Point<float> value);
    static bool fromString (const juce::String& text, juce::Point<float>& value);
};

template <typename IdType, IdType Undefined>
struct PropertyStringifier<Id<IdType, Undefined>>
{
    static juce::String toString (const Id<IdType, Undefined>& value)
    {
        return PropertyStringifier<IdType>::toString (value.getValue());
    }
    static bool fromString (const juce::String& text, Id<IdType, Undefined>& value)
    {
        IdType raw {};
        const bool ok = PropertyStringifier<IdType>::fromString (text, raw);
        value = Id<IdType, Undefined> (raw);
        return ok;
    }
};

using StringUnorderedSet = std::unordered_set<juce::String>;
using IntIntMap = std::map<int, int>;

template <>
struct PropertyStringifier<StringUnorderedSet>
{
    static juce::String toString (const StringUnorderedSet& value);
    static bool fromString (const juce::String& text, StringUnorderedSet& value);
};

template <>
struct PropertyXmlifier<StringUnorderedSet>
{
    static void toXml (const StringUnorderedSet& value, juce::XmlElement& element);
    static bool fromXml (const juce::XmlElement& element, StringUnorderedSet& value, bool& defined);
};

template <>
struct PropertyStringifier<IntIntMap>
{
    static juce::String toString (const IntIntMap& value);
    static bool fromString (const juce::String& text, IntIntMap& value);
};

template <>
struct PropertyXmlifier<IntIntMap>
{
    static void toXml (const IntIntMap& value, juce::XmlElement& element);
    static bool fromXml (const juce::XmlElement& element, IntIntMap& value, bool& defined);
};

//==============================================================================
/** A property holding a value of type T. */
template <typename T>
class PropertyImpl : public Property
{
public:
    using ValueType = T;

    PropertyImpl() = default;
    explicit PropertyImpl (const T& initialValue) : value_ (initialValue) {}

    const T& get() const noexcept { return value_; }

    /** Stores the value, marks the property defined and notifies, also when the value is
        unchanged. */
    void set (const T& value)
    {
        value_ = value;
        setDefined (true);
        notifyChange();
    }

    juce::String toString() const override
    {
        if constexpr (PropertyConversionSupported<T>::value)
            return PropertyStringifier<T>::toString (value_);
        else
            return {};
    }

    bool fromString (const juce::String& text) override
    {
        if constexpr (PropertyConversionSupported<T>::value)
        {
            const bool ok = PropertyStringifier<T>::fromString (text, value_);
            setDefined (ok);
            return ok;
        }
        else
        {
            return false;
        }
    }

    bool supportStringification() const override { return PropertyConversionSupported<T>::value; }
    bool supportXmlification() const override { return PropertyConversionSupported<T>::value; }

    void toXml (juce::XmlElement& element) const override
    {
        if constexpr (PropertyConversionSupported<T>::value)
            PropertyXmlifier<T>::toXml (value_, element);
    }

    bool fromXml (const juce::XmlElement& element) override
    {
        if constexpr (PropertyConversionSupported<T>::value)
        {
            bool defined = isDefined();
            const bool ok = PropertyXmlifier<T>::fromXml (element, value_, defined);
            setDefined (defined);
            return ok;
        }
        else
        {
            return false;
        }
    }

    /** Copies the defined flag and, when the other is defined, its value. A property of
        another value type is left alone: its value cannot be read as a T. */
    void fromProperty (const Property* other, bool notify) override
    {
        const auto* same = dynamic_cast<const PropertyImpl<T>*> (other);
        if (same == nullptr)
            return;

        setDefined (same->isDefined());
        if (same->isDefined())
            value_ = same->value_;
        if (notify)
            notifyChange();
    }

private:
    T value_ {};
};

} // namespace common
