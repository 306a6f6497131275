#pragma once

#include <VxEcosystemGUI/UserIRFiltering.h>

#include <VxEcosystem/UserIRLibrary.h>

#include <VxDravonHardware/BankManagers.h>

#include <VxModel/ParameterSet.h>

#include <VxCommon/Property.h>

#include <functional>
#include <list>

namespace remote
{
class DravonSession;

/** Every user IR one handler can choose, the unit's slots first, then the files of the
    computer's user-IR library, filtered on a worker by the settings of the filtering set
    ("show-user-irs", "computer", "dravon", "favorites-only", "search-text") and the
    favourites the cabinets share.

    A new bank listing or a rescan of the IR folder reruns the search as it is; a changed
    setting or favourite rebuilds the filters first. A bank never listed counts as empty;
    without an "ecosystem::UserIRLibrary" service only the unit's IRs are listed.

    Message thread only, apart from the search itself. */
class UserIRLibraryFilter
{
public:
    using UserIR = ecosystemgui::UserIRHandler::UserIR;

    UserIRLibraryFilter (DravonSession& session, const model::ParameterSet& filteringSet);
    ~UserIRLibraryFilter();

    UserIRLibraryFilter (const UserIRLibraryFilter&) = delete;
    UserIRLibraryFilter& operator= (const UserIRLibraryFilter&) = delete;

    /** Rebuilds the filters from the settings and searches getAllUserIRs(). */
    void updateFilter();

    /** The list before filtering. */
    std::list<UserIR> getAllUserIRs() const;

    /** The IRs that passed the last search, in getAllUserIRs() order; waits up to
        resultWaitMs for a running search. A search that failed is logged and gives none. */
    std::list<UserIR> getFilteredIRs() const;

    ecosystemgui::UserIRFiltering& getFiltering() noexcept { return filtering_; }

    /** When a search's result is ready, and when a search starts. */
    std::function<void()> filteringFinishedCallback_;
    std::function<void()> filteringStartedCallback_;

    static constexpr int resultWaitMs = 5000;

private:
    void rerun();

    DravonSession& session_;
    const model::ParameterSet& filteringSet_;
    model::NumericalParameter<int>* computer_ = nullptr;
    model::NumericalParameter<int>* dravon_ = nullptr;
    model::NumericalParameter<int>* favoritesOnly_ = nullptr;
    model::NumericalParameter<int>* showUserIRs_ = nullptr;
    model::StringParameter* searchText_ = nullptr;
    ecosystemgui::UserIRFiltering filtering_;
    ecosystem::UserIRLibrary* library_ = nullptr;
    mutable std::shared_ptr<const ecosystem::UserIRLibrary::IRList> librarySnapshot_;
    common::ObserverFunction<dravon::UserIRBankManager::UserIRBankChangedEvent> bankManagerChanged_;
    common::ObserverFunction<model::ParameterValueChangedEvent> onFilteringParameterChanged_;
    common::ObserverFunction<common::PropertyChangeEvent> onFavoriteListChanged_;
    common::ObserverFunction<ecosystem::UserIRLibrary::LibraryUpdatedEvent> onLibraryChanged_;
};
} // namespace remote
