#pragma once

#include <VxEcosystemGUI/BackgroundSearch.h>
#include <VxEcosystemGUI/PatternListMatcher.h>

#include <VxEcosystem/Cabinet.h>

#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace ecosystem
{
class MicrophoneLibrary;
}

namespace ecosystemgui
{
/** What the cabinet filters read of one cabinet, copied so the worker never touches the
    catalogue. */
struct CabinetSnapshot
{
    juce::String name;
    juce::String studio;
    juce::String description;
    std::vector<const ecosystem::Microphone*> microphones;
    ecosystem::Cabinet::Location location = ecosystem::Cabinet::Location::Undef;
    const ecosystem::Instrument* instrument = nullptr;
    ecosystem::Cabinet::Status status = ecosystem::Cabinet::Status::Undef;
    bool onSale = false;
};

/** The cabinet search of a unit session: the cabinets that pass every filter, found on a
    worker over a copy of what the filters read, so that typing never blocks the interface.
    A newer search stops the older one, whose result is never reported. */
class CabinetFiltering : public FilteredSearch<CabinetSnapshot, std::list<juce::String>>
{
public:
    using SimpleCabinet = CabinetSnapshot;

    /** Starts a new search over the cabinets with the current filters; returns at once. The
        running search is stopped first, its failure (if it ended with one) thrown here. */
    void runFilter (const std::list<ecosystem::Cabinet*>& cabinets);

    /** The cabinets of the last search that passed, in the order given to runFilter; waits at
        most the time-out for a running search and gives an empty list when it runs out. */
    std::list<const ecosystem::Cabinet*> getCabinets (std::chrono::milliseconds timeout) const;

    /** Whether one cabinet passes every filter now, on the caller's thread. */
    bool filter (const ecosystem::Cabinet& cabinet) const;

    SimpleCabinet createSimpleCabinet (const ecosystem::Cabinet& cabinet) const;

private:
    std::list<ecosystem::Cabinet*> cabinets_;
    mutable std::list<const ecosystem::Cabinet*> results_;
};

/** Ready cabinets that can be named: status 2 and a location, and on sale when in the store. */
class BasicFilter : public CabinetFiltering::Filter
{
public:
    bool filter (const CabinetFiltering::SimpleCabinet& cabinet) const override;
};

/** Only favourites while favoritesOnly is on and there are favourites. */
class FavoriteFilter : public CabinetFiltering::Filter
{
public:
    FavoriteFilter (bool favoritesOnly, const std::unordered_set<juce::String>* favorites);
    bool filter (const CabinetFiltering::SimpleCabinet& cabinet) const override;

    /** The rule, shared with the user-IR search: cabinets and IRs are favourites by name. */
    static bool admits (bool favoritesOnly, const std::unordered_set<juce::String>* favorites, const juce::String& name);

private:
    bool favoritesOnly_;
    const std::unordered_set<juce::String>* favorites_;
};

/** Cabinets of the places switched on: the computer, the unit, the online store. */
class LocationFilter : public CabinetFiltering::Filter
{
public:
    LocationFilter (bool computer, bool dravon, bool online);
    bool filter (const CabinetFiltering::SimpleCabinet& cabinet) const override;

private:
    bool computer_, dravon_, online_;
};

/** Guitar and bass cabinets as switched on; a cabinet without instrument always passes. */
class InstrumentFilter : public CabinetFiltering::Filter
{
public:
    InstrumentFilter (bool guitar, bool bass);
    bool filter (const CabinetFiltering::SimpleCabinet& cabinet) const override;

private:
    bool guitar_, bass_;
};

/** Every pattern of the search text matches the name, the studio, the description or the
    alias of one of the cabinet's microphones. */
class TextFilter : public CabinetFiltering::Filter
{
public:
    using MicrophoneMap = std::map<juce::String, std::unordered_set<const ecosystem::Microphone*>>;

    TextFilter (PatternListMatcher matcher, MicrophoneMap microphones);

    /** The patterns of the text, each with the microphones whose alias or name it matches. */
    TextFilter (const juce::String& text, const ecosystem::MicrophoneLibrary& library);

    bool filter (const CabinetFiltering::SimpleCabinet& cabinet) const override;

private:
    PatternListMatcher matcher_;
    MicrophoneMap microphones_;
};
} // namespace ecosystemgui
