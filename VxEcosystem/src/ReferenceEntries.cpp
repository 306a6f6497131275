/*
 * Builds the property-based entries of the reference lists: each constructor here registers the
 * properties first and then sets any values it was given, and a plain number is turned into a
 * microphone type.
 */
#include <VxEcosystem/ReferenceEntries.h>

namespace ecosystem
{
// The range is tested before the cast, so 2 becomes the type with value 2, while 3 or -1 gives
// Other.
MicrophoneType microphoneTypeFromNumber (int number) noexcept
{
    if (number >= 0 && number <= 2)
        return static_cast<MicrophoneType> (number);
    return MicrophoneType::Other;
}

NamedEntry::NamedEntry()
{
    __initializeProperties__();
}

NamedEntry::NamedEntry (EntryId idValue, const juce::String& nameValue)
{
    __initializeProperties__();
    id.set (idValue);
    name.set (nameValue);
}

void NamedEntry::__initializeProperties__()
{
    registerProperty ("id", id, "Id");
    registerProperty ("name", name, "vx::String");
}

Microphone::Microphone (EntryId idValue, const juce::String& nameValue, const juce::String& aliasValue, Type typeValue)
{
    __initializeProperties__();
    id.set (idValue);
    name.set (nameValue);
    alias.set (aliasValue);
    type.set (typeValue);
}

void Microphone::__initializeProperties__()
{
    registerProperty ("id", id, "Id");
    registerProperty ("name", name, "vx::String");
    registerProperty ("alias", alias, "vx::String");
    registerProperty ("type", type, "Type");
}
} // namespace ecosystem
