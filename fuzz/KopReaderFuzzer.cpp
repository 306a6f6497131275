// Feeds arbitrary bytes to the preset file reader of several unit models, and writes back what
// it accepted.
#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetReader.h>
#include <VxDravonModel/PresetWriter.h>

#include <cstddef>
#include <cstdint>

namespace
{
// Fills in by hand the description of a unit that is not connected, so the reader and writer can
// run for a model without hardware.
dravon::Dravon::HardwareDescription describe (dravon::Dravon::FullType model, common::VersionNumber firmware)
{
    dravon::Dravon::HardwareDescription d;
    d.type = model.type;
    d.embeddedProductType = model.embeddedProductType;
    d.firmwareVersion = firmware;
    d.channelCount = model.type == 6 ? 1 : 2;
    d.presetInstanceCount = model.type == 6 ? 2 : 1;
    d.buildIndexDictionaries();
    return d;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Built once, on the first input, and shared unchanged by every later one, so a run's result
    // depends only on its bytes.
    static const dravon::Dravon::HardwareDescription models[] = {
        describe (dravon::Dravon::Lunet, { 4, 20 }),
        describe (dravon::Dravon::Orvel, { 1, 12 }),
        describe (dravon::Dravon::Vostrel, { 4, 30 }),
        describe (dravon::Dravon::Pivar, { 3, 9 }),
    };

    const auto root = dravonmodel::PresetFile::parse (juce::String::createStringFromData (data, (int) size));
    if (root == nullptr)
        return 0;

    for (const auto& model : models)
    {
        dravonmodel::PresetReader reader (model);
        // A refusal skips only this model; the same document is still tried on the rest.
        if (! reader.read (*root))
            continue;

        dravonmodel::PresetWriter writer (model);
        const auto written = writer.createXmlDocument (reader.getDescription());
        // Going through text sends the written document back through the same parse as the fuzz
        // input.
        const auto reparsed = dravonmodel::PresetFile::parse (dravonmodel::PresetFile::toText (*written));
        if (reparsed == nullptr)
            __builtin_trap();   // what the writer writes must always parse
        dravonmodel::PresetReader again (model);
        // The verdict is ignored: a refusal here passes, and only a crash or sanitizer report ends
        // the run.
        again.read (*reparsed);
    }
    return 0;
}
