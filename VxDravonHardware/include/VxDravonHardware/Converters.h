#pragma once

#include <VxCommon/Factory.h>

#include <JuceHeader.h>

namespace dravon
{
/** Derives the serial number the program keeps for a unit from the serial text of its host. */
class SerialNumberConverter
{
public:
    struct Result
    {
        bool ok = false;
        juce::String serialNumber;
    };

    virtual Result convert (juce::StringRef text) = 0;
    virtual ~SerialNumberConverter() = default;

    /** Why the last conversion failed. */
    const juce::String& getLastError() const noexcept { return lastError_; }

protected:
    Result failWith (const juce::String& message);

    juce::String lastError_;
};

/** Names a unit's presets from their slot numbers. */
class PresetIdToNameConverter
{
public:
    virtual juce::String getName (int index) const = 0;
    virtual juce::String getShortName (int index) const = 0;
    virtual ~PresetIdToNameConverter() = default;
};

/** Converters by unit type written in decimal ("14"). */
using SerialNumberConverterFactory = common::FactoryOfUnique<juce::String, SerialNumberConverter>;
using PresetIdToNameConverterFactory = common::FactoryOfUnique<juce::String, PresetIdToNameConverter>;

namespace lyrel
{
/** "21-<any>-MMYY-ZZZZ" becomes "10" and the digits MMYYZZZZ as six hexadecimal digits. */
class SerialNumberConverter : public dravon::SerialNumberConverter
{
public:
    static const char* const registrationName_;

    Result convert (juce::StringRef text) override;

private:
    juce::String prefix_ { "10" };
};

/** Presets lettered from A. */
class PresetIdToNameConverter : public dravon::PresetIdToNameConverter
{
public:
    static const char* const registrationName_;

    juce::String getName (int index) const override;
    /** The letter A + index; "?" outside A to Z. */
    juce::String getShortName (int index) const override;
};
} // namespace lyrel
} // namespace dravon
