#pragma once

#include <VxEcosystemGUI/CabinetFiltering.h>

#include <VxEcosystem/CabinetLibrary.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Property.h>

#include <chrono>
#include <functional>
#include <list>

namespace remote
{
class DravonSession;

/** The cabinets one cabinet handler may offer: the seven search settings of the session
    parameter set ("cabinet-handler/...": computer, dravon, store, instrument-filter/guitar,
    instrument-filter/bass, favorites-only, search-text) and the favourite cabinets of the
    cabinet search preferences become the filters of a cabinet search, rebuilt on every change
    and run over the session's library on the search's worker. A setting is on only when it
    is 1; a missing one counts as off.

    A failure of the search's worker is logged and gives an empty result, never an exception
    on the message thread. Message thread only. */
class CabinetLibraryFilter
{
public:
    /** How long the message thread waits for a running search when reading its result. */
    static constexpr std::chrono::milliseconds resultWait { 5000 };

    explicit CabinetLibraryFilter (DravonSession& session);
    ~CabinetLibraryFilter();

    CabinetLibraryFilter (const CabinetLibraryFilter&) = delete;
    CabinetLibraryFilter& operator= (const CabinetLibraryFilter&) = delete;

    /** Rebuilds the filters from the current settings and starts a new search. */
    void updateFilter();

    /** Whether one cabinet passes every filter now. */
    bool filter (const ecosystem::Cabinet& cabinet) const;

    /** The cabinets of the latest search, in library order; waits for a running one at most
        resultWait, then gives an empty list. */
    std::list<const ecosystem::Cabinet*> getFilteredCabinets() const;

    /** True from the start of a search until its result is reported. */
    bool isFiltering() const noexcept { return searching_; }

    /** Run (when set) on the message thread when a search has finished, and when one starts. */
    std::function<void()> filteringFinishedCallback_;
    std::function<void()> filteringStartedCallback_;

private:
    bool isOn (const model::NumericalParameter<int>* parameter) const;
    void runSearch();

    model::NumericalParameter<int>* computerParameter_ = nullptr;
    model::NumericalParameter<int>* dravonParameter_ = nullptr;
    model::NumericalParameter<int>* storeParameter_ = nullptr;
    model::NumericalParameter<int>* guitarParameter_ = nullptr;
    model::NumericalParameter<int>* bassParameter_ = nullptr;
    model::NumericalParameter<int>* favoritesOnlyParameter_ = nullptr;
    model::StringParameter* searchTextParameter_ = nullptr;
    ecosystem::CabinetLibrary& library_;
    mutable ecosystemgui::CabinetFiltering filtering_;
    bool searching_ = false;
    common::ObserverFunction<model::ParameterValueChangedEvent> onFilteringParameterChanged_;
    common::ObserverFunction<common::PropertyChangeEvent> onFavoriteListChanged_;
    common::ObserverFunction<ecosystem::CabinetLibrary::LibraryUpdatedEvent> onLibraryChanged_;
};
} // namespace remote
