#pragma once

#include <VxEcosystem/Cabinet.h>

#include <VxCommon/URIInfo.h>

#include <JuceHeader.h>

namespace remote
{
/** Where the IR data of a catalogue cabinet (a 96 kHz cabinet image) comes from:
    - a store cabinet: its cabinet file (the preview, or the full file once bought) is loaded
      from the store's server and its IR data taken out of it;
    - any other cabinet: its ".zel" file, at the address its data URI gives, else in the
      signed-in user's folder of the cabinet library ("Cabinets" in the data folder).

    Finding the place reads the cabinet, the store and the signed-in user, which live on the
    message thread: locate() runs there. Loading from the place found touches none of them, so
    the previews and the transfers do it on their workers. */
namespace cabinet_ir_data
{
enum class Outcome
{
    obtained,
    notObtained,  // nothing could be loaded
    notDeciphered // something was loaded but it holds no IR data
};

/** Where one cabinet's IR data is, as found on the message thread. */
struct Source
{
    bool fromStore = false;
    common::URIInfo address; // the cabinet file of a store cabinet
    juce::File file;         // the ".zel" file of any other cabinet
};

/** Message thread only. */
Source locate (const ecosystem::Cabinet& cabinet);

/** Fills data (emptied first) with the IR data at the source; any thread. */
Outcome fetch (const Source& source, juce::MemoryBlock& data);

/** The IR data at the source, empty when it cannot be had; any thread. */
juce::MemoryBlock get (const Source& source);
} // namespace cabinet_ir_data
} // namespace remote
