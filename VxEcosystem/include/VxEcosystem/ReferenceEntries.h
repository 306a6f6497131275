#pragma once

#include <VxCommon/Converter.h>
#include <VxCommon/Id.h>
#include <VxCommon/PropertySet.h>

namespace ecosystem
{
/** Kinds of microphone; the picture the microphone views show follows the kind. */
enum class MicrophoneType : int
{
    Condenser = 0,
    Dynamic = 1,
    Ribbon = 2,
    Other = 3
};

/** Values of a type number read from a list: 0 to 2 keep their meaning, everything else is
    Other. */
MicrophoneType microphoneTypeFromNumber (int number) noexcept;
} // namespace ecosystem

namespace common
{
/** Enumerations keep the decimal form of their number. */
template <>
struct PropertyStringifier<ecosystem::MicrophoneType>
{
    static juce::String toString (ecosystem::MicrophoneType value) { return juce::String ((int) value); }
    static bool fromString (const juce::String& text, ecosystem::MicrophoneType& value)
    {
        bool ok = false;
        const auto number = vx::Converter::stringToInt (text, ok);
        if (ok)
            value = static_cast<ecosystem::MicrophoneType> (number);
        return ok;
    }
};
} // namespace common

namespace ecosystem
{
using EntryId = common::Id<int, -1>;

/** A reference entry known by an id and a name. */
class NamedEntry : public common::PropertySet
{
public:
    common::PropertyImpl<EntryId> id;
    common::PropertyImpl<juce::String> name;

protected:
    /** Both properties registered; defined only when given values. */
    NamedEntry();
    NamedEntry (EntryId id, const juce::String& name);

private:
    void __initializeProperties__();
};

/** What a cabinet is made for: guitar or bass. */
class Instrument : public NamedEntry
{
public:
    Instrument() = default;
    Instrument (EntryId idValue, const juce::String& nameValue) : NamedEntry (idValue, nameValue) {}
};

/** One speaker configuration of the cabinet-size library, such as "2x12". */
class CabinetSize : public NamedEntry
{
public:
    CabinetSize (EntryId idValue, const juce::String& nameValue) : NamedEntry (idValue, nameValue) {}
};

/** One microphone of the microphone library; units and cabinet documents name it by one of
    its aliases. */
class Microphone : public common::PropertySet
{
public:
    using Type = MicrophoneType;

    Microphone (EntryId id, const juce::String& name, const juce::String& alias, Type type);

    common::PropertyImpl<EntryId> id;
    common::PropertyImpl<juce::String> name;
    common::PropertyImpl<juce::String> alias;
    common::PropertyImpl<Type> type;

private:
    void __initializeProperties__();
};
} // namespace ecosystem
