#pragma once

#include <JuceHeader.h>

#include <vector>

namespace fakewebservice
{
/** A cabinet the fake store sells. */
struct FakeCabinet
{
    juce::String name;
    juce::String description;
    int id = 0;
    int sizeId = 0;          // an id of the reference list "cabinet_sizes.xml"
    juce::String sizeName;
    int instrument = 0;      // 0 guitar, 1 bass
    int speakers = 1;        // drawn on the pictures
    int speakerRows = 1;
    int heightCm = 50;
    bool openBack = false;
    bool bought = false;     // by every account: the library then holds it for the user
};

/** The store's two documents for a cabinet: its information file (".infocab": attributes,
    description, microphones, pictures: front, back, thumbnail and a close-up of a speaker) and its cabinet file (".vxcab": the same with the
    impulse responses as "Zel"), each a "DravonCab" XML document compressed as a zlib stream. */
struct CabinetDocuments
{
    juce::MemoryBlock info;
    juce::MemoryBlock cabinet;
};

/** The cabinets of the fake store. */
const std::vector<FakeCabinet>& fakeCabinets();

/** Builds both documents; @p microphones are the aliases the cabinet was recorded with (at
    most eight are kept), as the microphone list names them. */
CabinetDocuments makeCabinetDocuments (const FakeCabinet& cabinet, const juce::StringArray& microphones);

/** The cabinet's impulse responses at 96 kHz as a unit takes them: a 216-byte header (name,
    microphone aliases, checksums), then 8 microphones x 2 positions x 4 groups x 3 segments of
    1992 24-bit samples, each segment followed by its checksum. A short decaying response
    stands in segment 0 of every group of every microphone that has an alias. */
juce::MemoryBlock makeImpulseResponses (const juce::String& name, const juce::StringArray& microphones);
} // namespace fakewebservice
