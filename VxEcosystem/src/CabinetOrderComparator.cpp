/*
 * Orders cabinets by instrument, then by size, then by name. The build methods sort the library
 * lists and store each id's place as a rank; compare joins the two ranks into one number. The maps
 * must be built before sorting: while they are empty, cabinets with an instrument and a size share
 * one key and the name alone decides. Ranks are a snapshot, so a changed library calls for
 * clearing and building again.
 */
#include <VxEcosystem/CabinetOrderComparator.h>

#include <VxEcosystem/CabinetSizeNameComparator.h>
#include <VxEcosystem/ReferenceLibraries.h>

#include <VxCommon/ServiceLocator.h>

#include <algorithm>

namespace ecosystem
{
namespace
{
// Unranked instruments and sizes go after every ranked one (instrument ranks are
// multiplied by 10000, so both stay below that product).
constexpr juce::uint64 unrankedInstrument = 1000000;
constexpr juce::uint64 unrankedSize = 9999;
} // namespace

// Belongs before a rebuild: the build methods just assign ranks, so an id that has left its
// library would otherwise keep its old one.
void CabinetOrderComparator::clearMaps()
{
    instrumentRanks_.clear();
    sizeRanks_.clear();
}

void CabinetOrderComparator::buildInstrumentMap()
{
    // A copy of the list is sorted, which leaves the library's own order alone.
    auto instruments = DefaultInstrumentLibrary::getInstance().getInstruments();
    std::sort (instruments.begin(), instruments.end(),
               [] (const Instrument* a, const Instrument* b) { return a->name.get() < b->name.get(); });
    juce::uint64 rank = 0;
    for (const auto* instrument : instruments)
        instrumentRanks_[instrument->id.get().getValue()] = rank++;
}

void CabinetOrderComparator::buildCabinetSizeMap()
{
    auto* library = common::ServiceLocator::instance().getServiceInstance<CabinetSizeLibrary> ("ecosystem::CabinetSizeLibrary");
    // Without the service no ranks are added, and sizes missing from the map count as unranked.
    if (library == nullptr)
        return;
    auto sizes = library->getCabinetSizes();
    // Names with equal numbers compare "after" both ways, which is not a strict weak order:
    // a stable sort on the comparator's sign keeps such names in list order.
    std::stable_sort (sizes.begin(), sizes.end(), [] (const CabinetSize* a, const CabinetSize* b)
                      { return a->name.get() != b->name.get() && CabinetSizeNameComparator::before (a->name.get(), b->name.get())
                               && ! CabinetSizeNameComparator::before (b->name.get(), a->name.get()); });
    juce::uint64 rank = 0;
    for (const auto* size : sizes)
        sizeRanks_[size->id.get().getValue()] = rank++;
}

juce::uint64 CabinetOrderComparator::rankOf (const std::map<int, juce::uint64>& ranks, int id) const
{
    const auto found = ranks.find (id);
    // The largest value stands for "not found", as no list is long enough to reach it as a rank.
    return found != ranks.end() ? found->second : std::numeric_limits<juce::uint64>::max();
}

bool CabinetOrderComparator::compare (const Cabinet& a, const Cabinet& b) const
{
    const auto* aInstrument = a.instrument.get();
    const auto* bInstrument = b.instrument.get();
    const auto* aSize = a.size.get();
    const auto* bSize = b.size.get();
    // A key needs both parts from both cabinets, so one missing pointer on either side makes the
    // name decide.
    if (aInstrument == nullptr || bInstrument == nullptr || aSize == nullptr || bSize == nullptr)
        return a.name.get() < b.name.get();

    const auto key = [this] (const Instrument* instrument, const CabinetSize* size)
    {
        auto instrumentRank = rankOf (instrumentRanks_, instrument->id.get().getValue());
        auto sizeRank = rankOf (sizeRanks_, size->id.get().getValue());
        // An instrument whose id is undefined counts as unranked even if the id's value happens to
        // be in the map.
        if (! instrument->id.isDefined() || instrumentRank == std::numeric_limits<juce::uint64>::max())
            instrumentRank = unrankedInstrument;
        if (sizeRank == std::numeric_limits<juce::uint64>::max())
            sizeRank = unrankedSize;
        // Instrument rank 2 with size rank 3 gives 20003. An unranked size gives 29999, still
        // ahead of 30000, where instrument rank 3 begins.
        return instrumentRank * 10000 + sizeRank;
    };
    const auto aKey = key (aInstrument, aSize);
    const auto bKey = key (bInstrument, bSize);
    if (aKey == bKey)
        return a.name.get() < b.name.get();
    return aKey < bKey;
}
} // namespace ecosystem
