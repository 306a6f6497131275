#pragma once

#include <VxModel/ParameterValue.h>

#include <cstddef>
#include <deque>

namespace dravonmodel
{
/** The value of an "int" parameter of a unit's model: a plain integer value bound, by the
    template's "dravon-index" and "dravon-channel", to one of the unit's parameters, setup
    values or information values, with the state that synchronisation with the unit needs.
    Its context must be the model builder's; with another one it stays unbound. */
class IntParameterValue : public model::NumericalParameterValue<int>
{
public:
    enum DravonType : juce::int32
    {
        None = 0,
        Parameter = 1,
        Setup = 2,
        Info = 3
    };

    /** How many sent values wait for their echo at most; older ones are forgotten first, so
        a unit that never echoes cannot make the value swallow a later genuine report. */
    static constexpr std::size_t maxSentValues = 32;

    IntParameterValue() = default;

    void initialize (const juce::XmlElement& element, model::InitializationContext& context) override;

    using model::NumericalParameterValue<int>::set;
    /** The one write path. While echoes are ignored, a value the program sent and that the
        unit reports back is dropped (with the sends before it) and changes nothing. */
    void set (int newValue) override;

    int getIndex() const noexcept { return index_; }
    /** The preset instance the value belongs to; -1 for none (it then follows every one). */
    int getChannel() const noexcept { return channel_; }
    DravonType getKind() const noexcept { return kind_; }
    bool isFromDravon() const noexcept { return fromDravon_; }
    bool isToDravon() const noexcept { return toDravon_; }
    bool isNeverIgnore() const noexcept { return neverIgnore_; }

    /** Values sent to the unit and not seen coming back, oldest first. */
    const std::deque<int>& getSentValues() const noexcept { return sentValues_; }
    void addSentValue (int value);

    bool isIgnoringEchoes() const noexcept { return ignoreEchoes_; }
    void setIgnoreEchoes (bool ignore) noexcept { ignoreEchoes_ = ignore; }

    /** The value the unit is known to hold: the one the model was built with, the last one
        the unit reported (a write while echoes are ignored) or the last one it took. */
    int getUnitValue() const noexcept { return unitValue_; }
    void setUnitValue (int value) noexcept { unitValue_ = value; }
    /** Forgets the latest send of this value: it never reached the unit, so no echo of it
        will come. */
    void forgetSentValue (int value);

private:
    int index_ = -1;
    int channel_ = -1;
    DravonType kind_ = None;
    std::deque<int> sentValues_;
    int unitValue_ = 0;
    bool ignoreEchoes_ = false;
    bool fromDravon_ = true;
    bool toDravon_ = true;
    bool neverIgnore_ = false;
};

/** The value of a "string" parameter of a unit's model, bound by "dravon-index" to one of the
    unit's strings (speaker file names, preset name). */
class StringParameterValue : public model::StringParameterValue
{
public:
    StringParameterValue() = default;

    void initialize (const juce::XmlElement& element, model::InitializationContext& context) override;

    /** The bound string's index (0 speaker 0 file name, 1 speaker 1, 2 preset name); -1 when
        unbound. */
    int getIndex() const noexcept { return index_; }

private:
    int index_ = -1;
};
} // namespace dravonmodel
