#pragma once

#include <VxModel/ParameterEditor.h>

#include <array>
#include <cstdint>
#include <vector>

namespace dravonmodel
{
/** The unit's raw values (0 to 127) and small integers shown and typed in the unit's own
    scale. Each converter is made by name through model::UIIntConverterFactory, given its
    configuration text once through initialize(), and then used both ways.

    Numbers are written and read the same way whatever the user's locale ("2.5", never
    "2,5"). Raw values outside 0..127 are taken as the nearer end of that range, so a value
    from a bad template or file never reads outside a table. */

/** A raw value for each of the 128 positions of a table converter. */
using MidiToValueArray = std::array<std::int32_t, 128>;

/** Shows a raw value as its table entry divided by divisor_; typed numbers go to the
    position of the nearest entry (the lower one on a tie). The entries increase. */
class MidiMapConverter : public model::UIConverter<int>
{
public:
    explicit MidiMapConverter (int divisor) : divisor_ (divisor) {}

    void initialize (const juce::String& configuration) override;
    juce::String convertForDisplay (int value) const override;
    std::pair<bool, int> convertFromDisplay (const juce::String& text) const override;

    virtual const MidiToValueArray& getMidiToValueArray() const = 0;

protected:
    std::int32_t divisor_;
};

/** Attack times, in tenths (0.1 to 200). */
class AttackConverter : public MidiMapConverter
{
public:
    AttackConverter() : MidiMapConverter (10) {}
    const MidiToValueArray& getMidiToValueArray() const override;

    static const MidiToValueArray map_attack_;
};

/** Compression ratios, in tenths (1 to 20). */
class RatioConverter : public MidiMapConverter
{
public:
    RatioConverter() : MidiMapConverter (10) {}
    const MidiToValueArray& getMidiToValueArray() const override;

    static const MidiToValueArray map_freq_ratio;
};

/** Release times in whole units (10 to 500). */
class ReleaseLowConverter : public MidiMapConverter
{
public:
    ReleaseLowConverter() : MidiMapConverter (1) {}
    const MidiToValueArray& getMidiToValueArray() const override;

    static const MidiToValueArray map_release_low_;
};

/** Frequencies of the Orvel, in tenths of a hertz: 20 to 20000 Hz, or with the
    configuration attribute "use-high-frequencies" the ratio table (1 to 20). */
class OrvelFrequencyConverter : public MidiMapConverter
{
public:
    OrvelFrequencyConverter() : MidiMapConverter (10) {}

    void initialize (const juce::String& configuration) override;
    const MidiToValueArray& getMidiToValueArray() const override;

    static const MidiToValueArray map_frequencies;
    /** The same entries as RatioConverter's table. */
    static const MidiToValueArray& map_high_frequencies;

private:
    bool useHighFrequencies_ = false;
};

/** Shows value - offset; the configuration's "offset" attribute (-999 when absent). */
class dBConverter : public model::UIConverter<int>
{
public:
    void initialize (const juce::String& configuration) override;
    juce::String convertForDisplay (int value) const override;
    std::pair<bool, int> convertFromDisplay (const juce::String& text) const override;

private:
    std::int32_t offset_ = 0;
};

/** Shows value + shift; the configuration's "shift" attribute (-999 when absent). */
class ShiftedValueConverter : public model::UIConverter<int>
{
public:
    void initialize (const juce::String& configuration) override;
    juce::String convertForDisplay (int value) const override;
    std::pair<bool, int> convertFromDisplay (const juce::String& text) const override;

private:
    std::int32_t shift_ = 0;
};

/** Raw 0..127 shown as -100 (left) to 100 (right), the middle position 64 as 0. */
class PanConverter : public model::UIConverter<int>
{
public:
    void initialize (const juce::String& configuration) override;
    juce::String convertForDisplay (int value) const override;
    std::pair<bool, int> convertFromDisplay (const juce::String& text) const override;

    /** Entry i: i * 100 / 127 rounded half up. */
    static const std::array<std::uint8_t, 128> map_midi_to_percent;
    /** Entry p (0..100): p * 127 / 100 rounded half up. */
    static const std::array<std::uint8_t, 101> map_percent_to_midi;
};

/** Raw 0..127 shown as 0..100. */
class MidiPercentConverter : public model::UIConverter<int>
{
public:
    void initialize (const juce::String& configuration) override;
    juce::String convertForDisplay (int value) const override;
    std::pair<bool, int> convertFromDisplay (const juce::String& text) const override;
};

/** An equaliser frequency in whole hertz, one octave either side of the configuration's
    "base" (120 until configured, -999 when the attribute is absent): raw 64 is the base. */
class EQFrequencyConverter : public model::UIConverter<int>
{
public:
    EQFrequencyConverter();

    void initialize (const juce::String& configuration) override;
    juce::String convertForDisplay (int value) const override;
    std::pair<bool, int> convertFromDisplay (const juce::String& text) const override;

private:
    int displayedFrequency (int value) const;
    void rebuildDisplayValues();

    std::int32_t base_ = 120;
    /** The displayed integer of each raw value 0..127, for reading typed numbers back. */
    std::vector<std::int32_t> displayValues_;
};
} // namespace dravonmodel
