/*
 * Keeps a cabinet search in step with the session's filter parameters, the favourite list and the
 * cabinet library. A change of a parameter or of the favourites goes through updateFilter, which
 * rebuilds the filters and then calls runSearch; a change of the library calls runSearch alone, as
 * the filters still hold. The search itself is run by filtering_, which reports its start and end
 * through two functions that set searching_ and pass the news on. Results are fetched with
 * getFilteredCabinets.
 */
#include <VxOrrinet/CabinetLibraryFilter.h>

#include <VxOrrinet/DravonSession.h>

#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>

#include <VxEcosystem/ReferenceLibraries.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

namespace remote
{
namespace
{
using ecosystemgui::preference::CabinetSearchPreferences;

CabinetSearchPreferences* findPreferences()
{
    return common::ServiceLocator::instance().getServiceInstance<CabinetSearchPreferences> (CabinetSearchPreferences::serviceKey);
}

// Gives null when the session has no model, the model has no parameter set, or the parameter is
// not of type P, so users of the result must test it. The path is relative: "search-text" looks up
// "cabinet-handler/search-text".
template <class P>
P* sessionParameter (DravonSession& session, const juce::String& path)
{
    auto* model = session.getSessionModel();
    if (model == nullptr || model->getParameterSet() == nullptr)
        return nullptr;
    return dynamic_cast<P*> (model->getParameterSet()->getParameter ("cabinet-handler/" + path).get());
}

// The caller passes its own __LINE__, since using the macro in here would log this function's line
// each time.
void logSearchFailure (const char* function, int line, const juce::String& what)
{
    common::Logger::instance().log (common::Logger::Error, juce::String (function) + "@" + juce::String (line)
                                                               + ": the cabinet search failed: " + what);
}
} // namespace

CabinetLibraryFilter::CabinetLibraryFilter (DravonSession& session)
    : computerParameter_ (sessionParameter<model::NumericalParameter<int>> (session, "computer")),
      dravonParameter_ (sessionParameter<model::NumericalParameter<int>> (session, "dravon")),
      storeParameter_ (sessionParameter<model::NumericalParameter<int>> (session, "store")),
      guitarParameter_ (sessionParameter<model::NumericalParameter<int>> (session, "instrument-filter/guitar")),
      bassParameter_ (sessionParameter<model::NumericalParameter<int>> (session, "instrument-filter/bass")),
      favoritesOnlyParameter_ (sessionParameter<model::NumericalParameter<int>> (session, "favorites-only")),
      searchTextParameter_ (sessionParameter<model::StringParameter> (session, "search-text")),
      library_ (session.getCabinetLibrary())
{
    onFilteringParameterChanged_.setFunction ([this] (const model::ParameterValueChangedEvent&) { updateFilter(); });
    // One observer serves all seven parameters, because any change rebuilds the whole filter list
    // anyway. Missing parameters are skipped here and later count as switched off or as an empty
    // text.
    for (model::Parameter* parameter : std::initializer_list<model::Parameter*> { computerParameter_, dravonParameter_, storeParameter_,
                                                                                  guitarParameter_, bassParameter_,
                                                                                  favoritesOnlyParameter_, searchTextParameter_ })
        if (parameter != nullptr)
            parameter->registerObserver (&onFilteringParameterChanged_);

    if (auto* preferences = findPreferences())
    {
        onFavoriteListChanged_.setFunction ([this, favorites = &preferences->favoriteCabinets_] (const common::PropertyChangeEvent& event)
        {
            // The subject reports changes of other preferences too; comparing addresses lets only
            // the favourite list start a new search.
            if (&event.property == favorites)
                updateFilter();
        });
        preferences->getChangeSubject().registerObserver (&onFavoriteListChanged_);
    }

    onLibraryChanged_.setFunction ([this] (const ecosystem::CabinetLibrary::LibraryUpdatedEvent&) { runSearch(); });
    library_.getLibraryUpdatedEventSubject().registerObserver (&onLibraryChanged_);

    filtering_.onSearchStarted = [this]
    {
        // The flag is set before the callback runs, so a listener that asks for the state from
        // inside it gets the new one.
        searching_ = true;
        if (filteringStartedCallback_)
            filteringStartedCallback_();
    };
    filtering_.onSearchFinished = [this]
    {
        searching_ = false;
        if (filteringFinishedCallback_)
            filteringFinishedCallback_();
    };

    // The first search comes last, when the start and finish functions are in place to report it.
    updateFilter();
}

CabinetLibraryFilter::~CabinetLibraryFilter()
{
    // Both functions capture this, so they are dropped before the members they use are destroyed.
    filtering_.onSearchStarted = nullptr;
    filtering_.onSearchFinished = nullptr;
}

bool CabinetLibraryFilter::isOn (const model::NumericalParameter<int>* parameter) const
{
    // Only the value 1 counts as on; a missing parameter is off.
    return parameter != nullptr && parameter->getValue() == 1;
}

void CabinetLibraryFilter::updateFilter()
{
    ecosystemgui::CabinetFiltering::Favorites favorites;
    if (auto* preferences = findPreferences())
        favorites = preferences->favoriteCabinets_.get();

    // Replacing what the worker reads stops and waits for it first.
    filtering_.setFavorites (favorites);
    const auto text = searchTextParameter_ != nullptr ? searchTextParameter_->getValue() : juce::String();

    ecosystemgui::CabinetFiltering::Filters filters;
    filters.push_back (std::make_unique<ecosystemgui::BasicFilter>());
    // This filter is given the favourites held by filtering_, so setFavorites must have run before
    // it is built.
    filters.push_back (std::make_unique<ecosystemgui::FavoriteFilter> (isOn (favoritesOnlyParameter_), filtering_.getFavorites()));
    filters.push_back (std::make_unique<ecosystemgui::LocationFilter> (isOn (computerParameter_), isOn (dravonParameter_), isOn (storeParameter_)));
    filters.push_back (std::make_unique<ecosystemgui::InstrumentFilter> (isOn (guitarParameter_), isOn (bassParameter_)));
    // Without a microphone library the text filter still works on the search text, but with an
    // empty microphone map.
    const auto* microphones = common::ServiceLocator::instance().getServiceInstance<ecosystem::MicrophoneLibrary> ("ecosystem::MicrophoneLibrary");
    if (microphones != nullptr)
        filters.push_back (std::make_unique<ecosystemgui::TextFilter> (text, *microphones));
    else
        filters.push_back (std::make_unique<ecosystemgui::TextFilter> (ecosystemgui::PatternListMatcher (text),
                                                                       ecosystemgui::TextFilter::MicrophoneMap {}));
    filtering_.setFilters (std::move (filters));
    runSearch();
}

void CabinetLibraryFilter::runSearch()
{
    const auto& cabinets = library_.getCabinets();
    try
    {
        // The search gets its own list of pointers, while the cabinets themselves are not copied
        // and stay with the library.
        filtering_.runFilter (std::list<ecosystem::Cabinet*> (cabinets.begin(), cabinets.end()));
    }
    catch (const std::exception& e)
    {
        // The stopped search failed; the new one was not started: start it again.
        logSearchFailure ("runSearch", __LINE__, e.what());
        runSearch();
    }
    catch (...)
    {
        logSearchFailure ("runSearch", __LINE__, "unknown failure");
        runSearch();
    }
}

bool CabinetLibraryFilter::filter (const ecosystem::Cabinet& cabinet) const
{
    return filtering_.filter (cabinet);
}

// Passes resultWait to the search as the limit for getting its result. A failure is logged and
// gives an empty list, so the caller cannot tell it from a search that matched nothing.
std::list<const ecosystem::Cabinet*> CabinetLibraryFilter::getFilteredCabinets() const
{
    try
    {
        return filtering_.getCabinets (resultWait);
    }
    catch (const std::exception& e)
    {
        logSearchFailure ("getFilteredCabinets", __LINE__, e.what());
    }
    catch (...)
    {
        logSearchFailure ("getFilteredCabinets", __LINE__, "unknown failure");
    }
    return {};
}
} // namespace remote
