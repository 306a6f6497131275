#pragma once

#include <VxEcosystem/DeviceIRBlocks.h>
#include <VxEcosystem/ReferenceEntries.h>

#include <JuceHeader.h>

#include <vector>

namespace ecosystem
{
/** Cuts the preview of one microphone at one position out of a cabinet's impulse-response
    data (a structCab96K), for auditioning the cabinet on a unit; also converts one 96 kHz
    segment to 48 kHz for the whole-cabinet 48 kHz block.

    A value object of one thread: it owns its copy of the data. */
class CabinetDataExtractor
{
public:
    /** Keeps a copy of the cabinet's data; data shorter than a structCab96K reads as zeros
        beyond its end. */
    explicit CabinetDataExtractor (const juce::MemoryBlock& cabinetData);

    /** The microphones of the header's eight alias slots, in slot order, null for an alias the
        microphone library ("ecosystem::MicrophoneLibrary") does not know. Asked once. */
    std::vector<const Microphone*> getMicrophones();

    /** Sets out to a structPreviewCab48K of that microphone and position (0 or 1). A
        microphone that is not in the cabinet, or another position, leaves out empty and is
        logged. */
    void extractPreviewVxCab48K (juce::MemoryBlock& out, const Microphone* microphone, int position);

    /** Sets out to a structPreviewCab96K, with the same failure rule. */
    void extractPreviewVxCab96K (juce::MemoryBlock& out, const Microphone* microphone, int position);

    /** Resamples a 96 kHz segment to the 996 samples of a 48 kHz chunk, normalised on its own
        to 0.99 of full scale (the chunk checksum is the caller's). */
    void getResampleData (const Int24TemporalTrs96& in, Int24TemporalTrs48& out) const;

private:
    int findMicrophoneIndex (const Microphone* microphone);
    bool prepare (const char* function, const Microphone* microphone, int position,
                  structCab96K& working, structCabHeader& header, int& index);

    juce::MemoryBlock data_;
    std::vector<const Microphone*> microphones_;
    bool microphonesLoaded_ = false;
};
} // namespace ecosystem
