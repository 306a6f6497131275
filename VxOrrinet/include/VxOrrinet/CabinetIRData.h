#pragma once

#include <VxEcosystem/Cabinet.h>

#include <JuceHeader.h>

namespace remote
{
/** Where the IR data of a catalogue cabinet (a 96 kHz cabinet image) comes from:
    - a store cabinet: its cabinet file (the preview, or the full file once bought) is loaded
      from the store's server and its IR data taken out of it;
    - any other cabinet: its ".zel" file, at the address its data URI gives, else in the
      signed-in user's folder of the cabinet library ("Cabinets" in the data folder).
    Loads synchronously: the previews and the transfers call it on their workers. */
namespace cabinet_ir_data
{
enum class Outcome
{
    obtained,
    notObtained,  // nothing could be loaded
    notDeciphered // something was loaded but it holds no IR data
};

/** Fills data (emptied first) with the cabinet's IR data. */
Outcome fetch (const ecosystem::Cabinet& cabinet, juce::MemoryBlock& data);

/** The cabinet's IR data, empty when it cannot be had. */
juce::MemoryBlock get (const ecosystem::Cabinet& cabinet);
} // namespace cabinet_ir_data
} // namespace remote
