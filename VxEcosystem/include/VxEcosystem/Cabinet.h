#pragma once

#include <VxEcosystem/ReferenceEntries.h>

#include <VxCommon/Converter.h>
#include <VxCommon/URIInfo.h>

#include <vector>

namespace ecosystem
{
enum class CabinetLocation : int
{
    Undef = 0,
    Hardware = 1,
    Computer = 2,
    Store = 3
};

enum class CabinetStatus : int
{
    Undef = 0,
    Pending = 1,
    Ready = 2,
    Unavailable = 3
};

enum class CabinetBackType : int
{
    Unknown = -1,
    Closed = 0,
    Open = 1
};

/** Stringifier of the enumerations: the decimal form of their number. */
template <typename E>
struct EnumPropertyStringifier
{
    static juce::String toString (E value) { return juce::String ((int) value); }
    static bool fromString (const juce::String& text, E& value)
    {
        // Text that is not a number leaves the value as it was.
        bool ok = false;
        const auto number = vx::Converter::stringToInt (text, ok);
        if (ok)
            value = static_cast<E> (number);
        return ok;
    }
};

/** Copies the defined flag and, when defined, the value of a property of the same class;
    a property of another class is left alone. */
template <typename P>
void copyPropertyValue (P& target, const common::Property* other, bool notify)
{
    const auto* same = dynamic_cast<const P*> (other);
    if (same == nullptr)
        return;
    target.setDefined (same->isDefined());
    if (same->isDefined())
        target.assignValue (same->get());
    if (notify)
        target.notifyChange();
}

/** A property that points to an entry of a reference library, which it does not own. It has
    no text form of its own: it writes "nullptr", and any text read into it gives null. */
template <typename T>
class ReferenceProperty : public common::Property
{
public:
    const T* get() const noexcept { return value_; }

    void set (const T* value)
    {
        value_ = value;
        setDefined (true);
        notifyChange();
    }

    juce::String toString() const override { return "nullptr"; }

    bool fromString (const juce::String&) override
    {
        value_ = nullptr;
        setDefined (true);
        return true;
    }

    bool supportStringification() const override { return false; }
    bool supportXmlification() const override { return false; }

    void toXml (juce::XmlElement& element) const override { element.addTextElement ("nullptr"); }

    bool fromXml (const juce::XmlElement& element) override
    {
        if (element.getAllSubText().isEmpty())
        {
            setDefined (false);
            return true;
        }
        value_ = nullptr;
        setDefined (true);
        return true;
    }

    void fromProperty (const common::Property* other, bool notify) override { copyPropertyValue (*this, other, notify); }
    void assignValue (const T* value) noexcept { value_ = value; }

private:
    const T* value_ = nullptr;
};

/** The microphones a cabinet offers: references into the microphone library, null entries
    standing for names the library does not know. Its text and XML forms only keep the
    number of entries; property-set XML leaves it out. */
class MicrophoneListProperty : public common::Property
{
public:
    using List = std::vector<const Microphone*>;

    const List& get() const noexcept { return value_; }

    void set (const List& value)
    {
        value_ = value;
        setDefined (true);
        notifyChange();
    }

    juce::String toString() const override;
    bool fromString (const juce::String& text) override;
    bool supportStringification() const override { return false; }
    bool supportXmlification() const override { return false; }
    void toXml (juce::XmlElement& element) const override;
    bool fromXml (const juce::XmlElement& element) override;
    void fromProperty (const common::Property* other, bool notify) override { copyPropertyValue (*this, other, notify); }
    void assignValue (const List& value) { value_ = value; }

private:
    List value_;
};
} // namespace ecosystem

namespace common
{
template <>
struct PropertyStringifier<ecosystem::CabinetLocation> : ecosystem::EnumPropertyStringifier<ecosystem::CabinetLocation>
{
};
template <>
struct PropertyStringifier<ecosystem::CabinetStatus> : ecosystem::EnumPropertyStringifier<ecosystem::CabinetStatus>
{
};
template <>
struct PropertyStringifier<ecosystem::CabinetBackType> : ecosystem::EnumPropertyStringifier<ecosystem::CabinetBackType>
{
};
} // namespace common

namespace ecosystem
{
/** One virtual speaker cabinet of the catalogue. Every piece of its data is a named, typed
    property; each change is announced through the set's change subject. The cabinet library
    creates and owns cabinets; reference entries it points to belong to their libraries. */
class Cabinet : public common::PropertySet
{
public:
    using Location = CabinetLocation;
    using Status = CabinetStatus;
    using BackType = CabinetBackType;

    /** Pictures whose address the library serves; the fourth picture (".cim") has no kind. */
    enum Image : int
    {
        Front = 1,
        Back = 2,
        Thumbnail = 4
    };

    Cabinet();

    Cabinet (const Cabinet&) = delete;
    Cabinet& operator= (const Cabinet&) = delete;

    common::PropertyImpl<EntryId> id;
    common::PropertyImpl<juce::String> name;
    common::PropertyImpl<juce::String> description;
    common::PropertyImpl<juce::String> studio;
    common::PropertyImpl<int> heightInCm;
    common::PropertyImpl<int> heightInPx;
    common::PropertyImpl<int> yOffset;
    ReferenceProperty<Instrument> instrument;
    ReferenceProperty<CabinetSize> size;
    common::PropertyImpl<juce::Point<float>> micPosition;
    common::PropertyImpl<juce::Point<float>> micBackPosition;
    common::PropertyImpl<Location> location;
    MicrophoneListProperty microphones;
    common::PropertyImpl<BackType> backType;
    common::PropertyImpl<juce::Time> date;
    common::PropertyImpl<juce::Time> lastUpdate;
    common::PropertyImpl<Status> status;
    /** The address the cabinet's IR data is fetched from. */
    common::PropertyImpl<common::URIInfo> zelUri;
    common::PropertyImpl<bool> onSale;

private:
    void __initializeProperties__();
};
} // namespace ecosystem
