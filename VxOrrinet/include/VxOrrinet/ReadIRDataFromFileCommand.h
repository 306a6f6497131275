#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxEcosystem/DeviceIRBlocks.h>
#include <VxEcosystem/UserIRDataExtractor.h>

#include <VxCommon/Future.h>

#include <vector>

namespace remote
{
/** The choices of a transfer of user impulse-response files: how a user IR of the computer
    is turned into a unit block. One definition for every command that converts or sends
    files; the defaults are those of a transfer of backup records, which names no options. */
struct SendIROptions
{
    /** 20, 40, 100 and 200 ms impulse responses (nominal length of the 48 kHz block). */
    enum Definition : int
    {
        ms20 = 0,
        ms40 = 1,
        ms100 = 2,
        ms200 = 3
    };

    /** Handed unchanged to the 48 kHz conversion. */
    ecosystem::UserIRDataExtractor::LatencyMode latency = ecosystem::UserIRDataExtractor::MinPhase;
    Definition definition = ms20;

    /** Samples at 48 kHz of a definition (896, 1792, 5376, 9856); 0 outside 0 to 3. */
    static int samplesOf (int definition) noexcept;
    /** Bank slots a definition takes (1, 2, 6, 11); 0 outside 0 to 3. */
    static int slotsOf (int definition) noexcept;
};

/** What the user-IR commands share to turn a file of the computer into a unit block. */
namespace irfile
{
/** Where the user-IR conversion finds the reference of its minimum-phase mode. */
inline constexpr const char* referenceKernelPath = "audio/ref_kernel_1.raw";

/** The reference kernel from the resources; empty when the resources lack it. */
juce::MemoryBlock loadReferenceKernel();

/** True for a KUV file: its extension, lower-cased, is ".kuv". */
bool isKuvFile (const juce::File& file);

/** A reader of the file as WAV (".wav .bwf"); null when the file is missing, unreadable or
    not WAV data (other audio formats included). */
std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file);

/** The signed 24-bit values of a 48 kHz version-3 block: from byte 96, three bytes a value,
    least significant first, at most maxSamples of them, never past the block. A block
    shorter than its header gives none. */
std::vector<int> blockSamples (const juce::MemoryBlock& block, size_t maxSamples);

/** Whether a path that came from outside (the unit's "orvel-ir-data", a preset's speaker file
    name) may be opened: a regular file (not a FIFO, socket or device) that the user-IR
    library lists or that lies inside the user's impulse-response folder. */
bool isTrustedIRFile (const juce::File& file);

/** Calls the function with a value of the 48 kHz version-3 block type of the definition;
    false, without calling it, outside 0 to 3. */
template <typename Function>
bool withLayout (int definition, Function&& function)
{
    switch (definition)
    {
        case SendIROptions::ms20: function (ecosystem::structWave48K_V3_20ms {}); return true;
        case SendIROptions::ms40: function (ecosystem::structWave48K_V3_40ms {}); return true;
        case SendIROptions::ms100: function (ecosystem::structWave48K_V3_100ms {}); return true;
        case SendIROptions::ms200: function (ecosystem::structWave48K_V3_200ms {}); return true;
        default: return false;
    }
}
} // namespace irfile

/** Turns a user-IR file of the computer (WAV, or KUV by its extension in any case) into the
    sample values the unit would receive for it in the 48 kHz version-3 block of the
    definition, so that the views can draw its waveform. The conversion runs on a worker; the
    command polls it at most 10 ms per step of the model's runner.

    Fails with "Failed to read " and the file name without extension when the file cannot
    be read or converted; an exception on the worker fails it with its own text. */
class ReadIRDataFromFileCommand : public dravonmodel::DravonBasedModelCommand
{
public:
    ReadIRDataFromFileCommand (juce::File file, SendIROptions options);
    ~ReadIRDataFromFileCommand() override;

    Status start() override;
    /** A read never drops what is queued. */
    bool canReplace (const Command&) const override { return false; }

    const std::vector<int>& getData() const noexcept { return samples_; }
    const juce::File& getFile() const noexcept { return file_; }

    /** The conversion itself, as the worker runs it: true with the block's samples (none for
        a definition outside 0 to 3), false when the file cannot be read or converted. A KUV
        file read with the 200 ms definition gives the 100 ms block. */
    static bool convert (const juce::File& file, SendIROptions options, const juce::MemoryBlock& reference,
                         std::vector<int>& samples);

    /** The 48 kHz version-3 block of the options' definition for a WAV or KUV file (KUV by its
        extension in any case), named irName on the unit, converted with the options' latency
        mode and the reference kernel. False, with the block untouched or partly written, when
        the file cannot be read or converted or the definition lies outside 0 to 3. What the
        transfer of files sends to a 48 kHz unit. */
    static bool convert (const juce::File& file, const juce::String& irName, SendIROptions options, const juce::MemoryBlock& reference,
                         juce::MemoryBlock& block);

    static constexpr int pollMs = 10;

private:
    Status waitForExtractor();

    juce::File file_;
    SendIROptions options_;
    vx::future<bool> extractor_;
    std::shared_ptr<std::vector<int>> workerSamples_;
    std::vector<int> samples_;
};
} // namespace remote
