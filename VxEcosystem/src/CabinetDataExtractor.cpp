/*
 * Cuts a preview for one microphone and one position out of a complete 96 kHz cabinet block. The
 * microphone's slot is found through the aliases in the cabinet header, which are resolved once
 * and cached. Both extract methods start with prepare, which fills a working copy and the
 * preview's header, then fill the groups, renew the checksums, finish the block and copy it out.
 * When prepare refuses, the output is left empty.
 */
#include <VxEcosystem/CabinetDataExtractor.h>

#include "LogLine.h"

#include <VxEcosystem/ReferenceLibraries.h>

#include <VxAudio/Resampler.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

#include <cmath>
#include <cstring>

namespace ecosystem
{
namespace
{
// Stops at the first zero byte or at maxLength, so a field filled to its end needs no terminator.
// Each byte is taken as its own character code, which is what Latin-1 means: 0xe9 becomes an
// accented e.
juce::String latin1 (const std::uint8_t* bytes, size_t maxLength)
{
    juce::String text;
    for (size_t i = 0; i < maxLength && bytes[i] != 0; ++i)
        text += juce::String::charToString ((juce::juce_wchar) bytes[i]);
    return text;
}

void correctName (structCabHeader& header)
{
    // One maker's name was stored with the wrong case in early cabinets.
    static const char wrong[] = "Tarnbeck";
    static const char right[] = "TarnBeck";
    // Both spellings have eight letters, so the new one is copied without its terminator and the
    // rest of the field stays as it is.
    if (std::strncmp (reinterpret_cast<const char*> (header.name), wrong, sizeof (header.name)) == 0)
        std::memcpy (header.name, right, sizeof (right) - 1);
}
} // namespace

CabinetDataExtractor::CabinetDataExtractor (const juce::MemoryBlock& cabinetData)
    : data_ (cabinetData)
{
}

std::vector<const Microphone*> CabinetDataExtractor::getMicrophones()
{
    if (microphonesLoaded_)
        return microphones_;
    // Set before the lookup, so the outcome is kept even when the library service was missing and
    // every slot became null.
    microphonesLoaded_ = true;

    // Data shorter than a header overwrites just the front of the fresh one, and the smaller of
    // the two sizes keeps the copy inside both buffers.
    auto header = structCabHeader::fresh();
    std::memcpy (&header, data_.getData(), juce::jmin (data_.getSize(), sizeof (header)));

    auto* library = common::ServiceLocator::instance().getServiceInstance<MicrophoneLibrary> ("ecosystem::MicrophoneLibrary");
    for (int slot = 0; slot < structCabHeader::numAliases; ++slot)
    {
        const auto alias = latin1 (header.aliases[slot], structCabHeader::aliasLength).trim();
        // An unknown alias is stored as null and not skipped, because the place in this list must
        // equal the slot number that later indexes the segments.
        microphones_.push_back (library != nullptr ? library->getMicrophoneWithAlias (alias) : nullptr);
    }
    return microphones_;
}

int CabinetDataExtractor::findMicrophoneIndex (const Microphone* microphone)
{
    const auto microphones = getMicrophones();
    // Unresolved slots hold null, so a search for null would find one of them and report a false
    // match.
    if (microphone == nullptr)
        return -1;
    for (size_t i = 0; i < microphones.size(); ++i)
        if (microphones[i] == microphone)
            return (int) i;
    return -1;
}

// Common start of both extract methods. On success index holds the microphone's slot; on failure
// working and header are left as the caller made them.
bool CabinetDataExtractor::prepare (const char* function, const Microphone* microphone, int position,
                                    structCab96K& working, structCabHeader& header, int& index)
{
    index = findMicrophoneIndex (microphone);
    if (index < 0 || position < 0 || position >= structCab96K::numPositions)
    {
        logError (function, __LINE__, "no preview for "
                                          + (index < 0 ? juce::String ("a microphone that is not in the cabinet")
                                                       : "the position " + juce::String (position)));
        return false;
    }

    std::memcpy (&working, data_.getData(), juce::jmin (data_.getSize(), sizeof (working)));
    header = structCabHeader::fresh();
    std::memcpy (&header, data_.getData(), juce::jmin (data_.getSize(), sizeof (header)));
    // Changes the preview's header alone; the stored cabinet data keeps its spelling.
    correctName (header);
    header.conversionFlag = 1;
    return true;
}

void CabinetDataExtractor::getResampleData (const Int24TemporalTrs96& in, Int24TemporalTrs48& out) const
{
    std::vector<float> samples ((size_t) Int24TemporalTrs96::numSamples);
    // Brings the integers to a range of about -1 to 1 for the resampler.
    for (int i = 0; i < Int24TemporalTrs96::numSamples; ++i)
        samples[(size_t) i] = (float) (in.getSample (i) / irblock::fullScale);

    audio::Resampler (96000, 48000, Int24TemporalTrs96::numSamples, Int24TemporalTrs96::numSamples).resample (samples);

    // The peak is taken over just the samples that are written, so the loudest of them lands at
    // 0.99 of full scale. With a peak of 0.5, a sample of 0.25 becomes 0.25 / 0.5 * 0.99 = 0.495
    // of full scale. Each group is scaled by itself, so level differences between groups are not
    // kept.
    double peak = 0.0;
    for (int i = 0; i < Int24TemporalTrs48::numSamples; ++i)
        peak = juce::jmax (peak, (double) std::abs (samples[(size_t) i]));

    for (int i = 0; i < Int24TemporalTrs48::numSamples; ++i)
    {
        // A silent segment stays silent.
        const double v = peak > 0.0 ? std::trunc (samples[(size_t) i] * irblock::fullScale / peak * 0.99) : 0.0;
        out.setSample (i, (std::int32_t) v);
    }
}

void CabinetDataExtractor::extractPreviewVxCab48K (juce::MemoryBlock& out, const Microphone* microphone, int position)
{
    auto working = irblock::makeBlock<structCab96K>();
    auto preview = irblock::makeBlock<structPreviewCab48K>();
    int m = -1;
    if (! prepare ("extractPreviewVxCab48K", microphone, position, *working, preview->header, m))
    {
        // Emptied so that the caller does not mistake an earlier preview for this one.
        out.reset();
        return;
    }

    for (int g = 0; g < structCab96K::numGroups; ++g)
    {
        // Uses the first segment of each group, whereas the 96 kHz preview takes them all.
        getResampleData (working->segments[m][position][g][0], preview->groups[g]);
        preview->groups[g].updateChecksum();
    }
    irblock::finishBlock (*preview, sizeof (structCabHeader));
    irblock::copyBlockTo (*preview, out);
}

void CabinetDataExtractor::extractPreviewVxCab96K (juce::MemoryBlock& out, const Microphone* microphone, int position)
{
    auto working = irblock::makeBlock<structCab96K>();
    auto preview = irblock::makeBlock<structPreviewCab96K>();
    int m = -1;
    if (! prepare ("extractPreviewVxCab96K", microphone, position, *working, preview->header, m))
    {
        out.reset();
        return;
    }

    for (int g = 0; g < structCab96K::numGroups; ++g)
    {
        for (int s = 0; s < structCab96K::numSegments; ++s)
        {
            auto& segment = preview->segments[g][s];
            // Copies the samples unscaled, unlike the 48 kHz preview, and leaves the stored
            // checksum behind.
            std::memcpy (segment.samples, working->segments[m][position][g][s].samples, sizeof (segment.samples));
            segment.updateChecksum(); // a stored checksum is never trusted
        }
    }
    irblock::finishBlock (*preview, sizeof (structCabHeader));
    irblock::copyBlockTo (*preview, out);
}
} // namespace ecosystem
