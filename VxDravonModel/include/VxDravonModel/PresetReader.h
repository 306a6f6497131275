#pragma once

#include <VxDravonModel/PresetWriter.h>

#include <VxCommon/VersionNumber.h>

namespace dravonmodel
{
/** Reads a parsed preset file into a preset of one unit model: the current format and every
    older generation, files of other unit families and of the Zel software included, converting
    values where the families differ.

    One reader per file: read() keeps the equaliser decisions of earlier calls. */
class PresetReader
{
public:
    explicit PresetReader (const dravon::Dravon::HardwareDescription& hardwareDescription);

    /** True when the document was read; the root may have any name. The result is only
        meaningful then. */
    bool read (const juce::XmlElement& root);

    const dravon::FullPresetDescription& getDescription() const noexcept { return description_; }
    dravon::FullPresetDescription& getDescription() noexcept { return description_; }
    bool hasSucceeded() const noexcept { return succeeded_; }
    const common::VersionNumber& getSoftwareVersion() const noexcept { return softwareVersion_; }
    const common::VersionNumber& getFirmwareVersion() const noexcept { return firmwareVersion_; }
    juce::int32 getProduct() const noexcept { return product_; }
    juce::int32 getFileVersion() const noexcept { return fileVersion_; }
    juce::int32 getFileInstanceCount() const noexcept { return fileInstanceCount_; }
    /** The instances the file itself held, before copies of the first filled the unit's count. */
    int getInstancesRead() const noexcept { return instancesRead_; }
    /** The value every parameter with a default takes when the file lacks it. */
    const std::map<dravon::symbolic::ParameterIndex, juce::int32>& getDefaultValues() const noexcept { return defaultValues_; }
    /** True once custom equaliser bands were reset to neutral: callers tell the user. */
    bool wereEqBandsReset() const noexcept { return eqBandsReset_; }

    /** Stores the instance's value, except for parameters from index 35 on when the unit's
        firmware is older than 4. */
    void setParam (int instance, dravon::symbolic::ParameterIndex index, int value);

    /** Reader of the legacy band frequency keys "KOP_EQ_FREQ1" to "KOP_EQ_FREQ5". */
    bool convertEqFreq (int instance, const juce::XmlElement& element, dravon::symbolic::ParameterIndex index);

    /** The product code stored by format version 9 and older, in today's numbering. */
    static juce::int32 productOfLegacyProduct (LegacyPresetProductType legacy);

    /** The leading signed decimal number of the text; 0 when there is none. */
    static juce::int32 parseInteger (const juce::String& text);

private:
    using ElementReader = std::function<bool (int instance, const juce::XmlElement&)>;
    using Values = dravon::FullPresetDescription::Values;

    void registerReader (const juce::String& key, ElementReader reader);
    void registerReaders();
    void fillDefaultValues();
    bool readInstance (int instance, const juce::XmlElement& element);
    bool readEqMode (int instance, int value);
    void resetEqBands();
    juce::int64 softwareVersionNumber() const noexcept { return softwareVersion_.getComparisonKey(); }
    int firmwareMajor() const noexcept { return hardwareDescription_.firmwareVersion.getMajor(); }
    Values& valuesOf (int instance) { return description_.values[(size_t) instance]; }

    common::VersionNumber softwareVersion_ { 0, 0, 0 };
    common::VersionNumber firmwareVersion_ { 0, 0, 0 };
    bool eqBandsReset_ = false;
    dravon::FullPresetDescription description_;
    bool succeeded_ = false;
    const dravon::ParameterDictionary* dictionary_ = nullptr;
    std::map<juce::String, ElementReader> elementReaders_;
    dravon::Dravon::HardwareDescription hardwareDescription_;
    juce::int32 product_ = 0;
    juce::int32 fileInstanceCount_ = 0;
    juce::int32 fileVersion_ = 0;
    int instancesRead_ = 0;
    bool resetEqBands_ = false;
    std::map<int, bool> eqModeDecided_;
    std::map<dravon::symbolic::ParameterIndex, juce::int32> defaultValues_;
};
} // namespace dravonmodel
