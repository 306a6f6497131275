/*
 * Narrows the list of cabinets to those that pass a set of filters. runFilter() copies the
 * cabinets into plain values and launches a search over them; the search reports names, which
 * getCabinets() turns back into cabinets and keeps until the next run. The filter classes below
 * each judge one aspect of such a copy, and none of them changes it.
 */
#include <VxEcosystemGUI/CabinetFiltering.h>

#include <VxEcosystem/ReferenceLibraries.h>

#include <set>

namespace ecosystemgui
{
using Location = ecosystem::Cabinet::Location;

void CabinetFiltering::runFilter (const std::list<ecosystem::Cabinet*>& cabinets)
{
    // The earlier search has to end before the lists are replaced, or its names could be matched
    // against the new cabinets.
    search_.stopForHandOff();
    results_.clear();

    cabinets_ = cabinets;
    std::vector<SimpleCabinet> snapshot;
    snapshot.reserve (cabinets_.size());
    for (const auto* cabinet : cabinets_)
        snapshot.push_back (createSimpleCabinet (*cabinet));

    // The name is all that comes back from the search, so it serves as the key in getCabinets().
    launch (std::move (snapshot), [] (const SimpleCabinet& cabinet) { return cabinet.name; });
}

std::list<const ecosystem::Cabinet*> CabinetFiltering::getCabinets (std::chrono::milliseconds timeout) const
{
    // Only a non-empty result is cached; after an empty one the next call asks the search again.
    if (! results_.empty())
        return results_;

    if (const auto names = search_.collect (timeout))
    {
        // Walking cabinets_ rather than the names keeps the order in which the cabinets were
        // handed to runFilter().
        const std::set<juce::String> passed (names->begin(), names->end());
        for (const auto* cabinet : cabinets_)
            if (passed.count (cabinet->name.get()) != 0)
                results_.push_back (cabinet);
    }
    return results_;
}

bool CabinetFiltering::filter (const ecosystem::Cabinet& cabinet) const
{
    // Judges a single cabinet directly, without touching a running search or its results.
    return passes (createSimpleCabinet (cabinet));
}

CabinetFiltering::SimpleCabinet CabinetFiltering::createSimpleCabinet (const ecosystem::Cabinet& cabinet) const
{
    // Texts and flags are copied, but instrument and microphones remain pointers, so those objects
    // must outlive the copy.
    SimpleCabinet simple;
    simple.name = cabinet.name.get();
    simple.studio = cabinet.studio.get();
    simple.description = cabinet.description.get();
    simple.microphones = cabinet.microphones.get();
    simple.location = cabinet.location.get();
    simple.instrument = cabinet.instrument.get();
    simple.status = cabinet.status.get();
    simple.onSale = cabinet.onSale.get();
    return simple;
}

//==============================================================================
bool BasicFilter::filter (const CabinetFiltering::SimpleCabinet& cabinet) const
{
    // Being on sale matters only for cabinets in the store: one on the computer passes without it.
    return cabinet.status == ecosystem::Cabinet::Status::Ready && cabinet.location != Location::Undef
           && (cabinet.location != Location::Store || cabinet.onSale);
}

FavoriteFilter::FavoriteFilter (bool favoritesOnly, const std::unordered_set<juce::String>* favorites)
    : favoritesOnly_ (favoritesOnly), favorites_ (favorites)
{
}

bool FavoriteFilter::filter (const CabinetFiltering::SimpleCabinet& cabinet) const
{
    return admits (favoritesOnly_, favorites_, cabinet.name);
}

bool FavoriteFilter::admits (bool favoritesOnly, const std::unordered_set<juce::String>* favorites, const juce::String& name)
{
    // A missing or empty set of favorites switches the filter off instead of hiding everything.
    // With only "A" in the set, "B" is rejected; with nothing in it, "B" passes.
    return ! favoritesOnly || favorites == nullptr || favorites->empty() || favorites->count (name) != 0;
}

LocationFilter::LocationFilter (bool computer, bool dravon, bool online)
    : computer_ (computer), dravon_ (dravon), online_ (online)
{
}

bool LocationFilter::filter (const CabinetFiltering::SimpleCabinet& cabinet) const
{
    // An undefined location fails even with all three switches on.
    return (cabinet.location == Location::Computer && computer_) || (cabinet.location == Location::Hardware && dravon_)
           || (cabinet.location == Location::Store && online_);
}

InstrumentFilter::InstrumentFilter (bool guitar, bool bass) : guitar_ (guitar), bass_ (bass) {}

bool InstrumentFilter::filter (const CabinetFiltering::SimpleCabinet& cabinet) const
{
    // A cabinet without an instrument passes even with both switches off; one whose instrument is
    // neither guitar nor bass fails even with both on.
    if (cabinet.instrument == nullptr)
        return true;
    const auto& name = cabinet.instrument->name.get();
    return (guitar_ && name.equalsIgnoreCase ("guitar")) || (bass_ && name.equalsIgnoreCase ("bass"));
}

TextFilter::TextFilter (PatternListMatcher matcher, MicrophoneMap microphones)
    : matcher_ (std::move (matcher)), microphones_ (std::move (microphones))
{
}

TextFilter::TextFilter (const juce::String& text, const ecosystem::MicrophoneLibrary& library)
    : matcher_ (text)
{
    // The aliases are resolved once per pattern here, so filter() needs no access to the library.
    for (const auto& pattern : matcher_.getPatterns())
        microphones_[pattern] = library.getMicrophonesWithMatchingAliases (pattern);
}

bool TextFilter::filter (const CabinetFiltering::SimpleCabinet& cabinet) const
{
    // Each pattern must be found somewhere, but not all in the same place: one may match the
    // studio and another a microphone. Without patterns everything passes.
    for (const auto& pattern : matcher_.getPatterns())
    {
        if (PatternListMatcher::matches (pattern, cabinet.name) || PatternListMatcher::matches (pattern, cabinet.studio)
            || PatternListMatcher::matches (pattern, cabinet.description))
            continue;

        const auto found = microphones_.find (pattern);
        const bool byMicrophone = found != microphones_.end()
                                  && std::any_of (cabinet.microphones.begin(), cabinet.microphones.end(),
                                                  [&found] (const ecosystem::Microphone* m) { return found->second.count (m) != 0; });
        if (! byMicrophone)
            return false;
    }
    return true;
}
} // namespace ecosystemgui
