#pragma once

#include <VxEcosystem/Cabinet.h>

#include <map>

namespace ecosystem
{
/** The display order of the cabinet library: by instrument, then cabinet size, then name.
    Ranks come from the reference libraries and are rebuilt before every sort. */
class CabinetOrderComparator
{
public:
    /** Ranks the instruments of the instrument library by name. */
    void buildInstrumentMap();
    /** Ranks the sizes of the "ecosystem::CabinetSizeLibrary" service by size name. */
    void buildCabinetSizeMap();
    void clearMaps();

    /** True when a goes before b. Both with an instrument and a size: instrument rank
        × 10000 + size rank, ties by name; otherwise by name. An instrument or size without
        a rank sorts after the ranked ones. */
    bool compare (const Cabinet& a, const Cabinet& b) const;

    const std::map<int, juce::uint64>& getInstrumentRanks() const noexcept { return instrumentRanks_; }
    const std::map<int, juce::uint64>& getSizeRanks() const noexcept { return sizeRanks_; }

private:
    juce::uint64 rankOf (const std::map<int, juce::uint64>& ranks, int id) const;

    std::map<int, juce::uint64> instrumentRanks_;
    std::map<int, juce::uint64> sizeRanks_;
};
} // namespace ecosystem
