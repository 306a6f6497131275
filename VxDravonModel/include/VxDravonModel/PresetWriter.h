#pragma once

#include <VxDravonHardware/HardwareDescription.h>
#include <VxDravonHardware/PresetDescription.h>

#include <functional>
#include <map>
#include <memory>

namespace dravonmodel
{
/** The product code stored in preset files ("KOP_PRODUCT"). */
enum PresetProductType : juce::int32
{
    presetProductUnknown = 0,
    presetProductZel = 3,   // files of the Zel software, with their own conversions
    presetProductLunet = 4,
    presetProductTessel = 5,
    presetProductPivar = 6,
    presetProductEmbedded = 7,
    presetProductMarquenLyrel = 8,
    presetProductOrvel = 9,
    presetProductVostrel = 10
};

/** The product code of files of format version 9 and older. */
using LegacyPresetProductType = juce::int32;

/** The preset format version this program writes. */
constexpr int currentPresetFileVersion = 11;

/** Turns a preset of one unit model into the element tree of a preset file (".kop"). */
class PresetWriter
{
public:
    explicit PresetWriter (const dravon::Dravon::HardwareDescription& hardwareDescription);

    /** The root element of a new document. */
    std::unique_ptr<juce::XmlElement> createXmlDocument (const dravon::FullPresetDescription& preset);

    /** The product code of the last document written (0 before the first). */
    juce::int32 getProduct() const noexcept { return product_; }

    /** The code written for a unit model; `current` for a model with no code of its own. */
    static juce::int32 productOf (const dravon::Dravon::HardwareDescription& description, juce::int32 current);

private:
    using ElementWriter = std::function<void (dravon::symbolic::ParameterIndex, juce::int32, juce::XmlElement&)>;

    void registerWriter (const juce::String& parameterName, ElementWriter writer);

    std::map<juce::String, ElementWriter> parameterWriters_;
    const dravon::Dravon::HardwareDescription hardwareDescription_;   // a copy: writers outlive temporaries
    juce::int32 product_ = 0;
};
} // namespace dravonmodel
