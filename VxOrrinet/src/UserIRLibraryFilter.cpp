/*
 * Builds the list of user IRs from the unit's slots and the computer's library, and keeps a
 * filtered view of it up to date. A change of a filter parameter or of the favourites goes to
 * updateFilter(), which makes new filters and then calls rerun(); a change of the library or of
 * the unit's banks goes to rerun() directly, which keeps the filters and hands over a fresh list.
 * The search itself belongs to filtering_, which reports its start and end through callbacks, and
 * getFilteredIRs() fetches the result.
 */
#include <VxOrrinet/UserIRLibraryFilter.h>

#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/UserIRCommands.h>

#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

namespace remote
{
namespace
{
using ecosystemgui::preference::CabinetSearchPreferences;

// Looked up at each use instead of being stored, and null when the service is not there, so
// callers test the result.
CabinetSearchPreferences* searchPreferences()
{
    return common::ServiceLocator::instance().getServiceInstance<CabinetSearchPreferences> (CabinetSearchPreferences::serviceKey);
}

// A missing parameter counts as off, and so does a value other than 1.
bool isOn (const model::NumericalParameter<int>* parameter)
{
    return parameter != nullptr && parameter->getValue() == 1;
}

void logSearchFailure (const char* function, int line, const juce::String& what)
{
    common::Logger::instance().log (common::Logger::Error,
                                    juce::String (function) + "@" + juce::String (line) + ": the user IR search failed: " + what);
}
} // namespace

UserIRLibraryFilter::UserIRLibraryFilter (DravonSession& session, const model::ParameterSet& filteringSet)
    : session_ (session), filteringSet_ (filteringSet)
{
    const auto intParameter = [this] (const char* name)
    { return dynamic_cast<model::NumericalParameter<int>*> (filteringSet_.getParameter (name).get()); };
    // A parameter that is missing or of another type gives null, which is skipped at registration
    // and later read as off or as an empty search text.
    computer_ = intParameter ("computer");
    dravon_ = intParameter ("dravon");
    favoritesOnly_ = intParameter ("favorites-only");
    showUserIRs_ = intParameter ("show-user-irs");
    searchText_ = dynamic_cast<model::StringParameter*> (filteringSet_.getParameter ("search-text").get());

    library_ = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserIRLibrary> ("ecosystem::UserIRLibrary");
    onLibraryChanged_.setFunction ([this] (const auto&) { rerun(); });
    if (library_ != nullptr)
        library_->getLibraryUpdatedEventSubject().registerObserver (&onLibraryChanged_);

    bankManagerChanged_.setFunction ([this] (const auto&) { rerun(); });
    // The bank manager followed is that of the unit connected at this moment; without a unit there
    // are no bank changes to follow.
    if (auto* unit = session_.getDravon())
        unit->getUserIRBankManager().getChangedSubject().registerObserver (&bankManagerChanged_);

    onFilteringParameterChanged_.setFunction ([this] (const auto&) { updateFilter(); });
    for (model::Parameter* parameter : { (model::Parameter*) computer_, (model::Parameter*) dravon_, (model::Parameter*) favoritesOnly_,
                                         (model::Parameter*) showUserIRs_, (model::Parameter*) searchText_ })
        if (parameter != nullptr)
            parameter->registerObserver (&onFilteringParameterChanged_);

    onFavoriteListChanged_.setFunction ([this] (const common::PropertyChangeEvent& event)
    {
        auto* preferences = searchPreferences();
        // The subject reports changes of other preferences too. Comparing addresses picks out the
        // favourites property itself, whatever its value.
        if (preferences != nullptr && &event.property == &preferences->favoriteCabinets_)
            updateFilter();
    });
    if (auto* preferences = searchPreferences())
        preferences->getChangeSubject().registerObserver (&onFavoriteListChanged_);

    // The callback is looked up when the search ends, not now, so it can be set or replaced after
    // construction.
    filtering_.onSearchFinished = [this]
    {
        if (filteringFinishedCallback_)
            filteringFinishedCallback_();
    };
    filtering_.onSearchStarted = [this]
    {
        if (filteringStartedCallback_)
            filteringStartedCallback_();
    };

    // Has to come last: it starts the first search, which uses the parameters, the library and the
    // two handlers set above.
    updateFilter();
}

UserIRLibraryFilter::~UserIRLibraryFilter()
{
    // The observers (declared after the search) leave their subjects first; the search ends
    // with filtering_, and reports to nobody meanwhile.
    filtering_.onSearchFinished = nullptr;
    filtering_.onSearchStarted = nullptr;
}

// The filters receive the current values when they are made and do not follow the parameters, so a
// change of one setting rebuilds the whole set.
void UserIRLibraryFilter::updateFilter()
{
    const bool dravon = isOn (dravon_);
    const bool computer = isOn (computer_);
    const bool favoritesOnly = isOn (favoritesOnly_);
    const bool show = isOn (showUserIRs_);
    const auto text = searchText_ != nullptr ? searchText_->getValue() : juce::String();

    auto* preferences = searchPreferences();
    // The favourites must be in place before the filters are made, because FavoriteFilter is built
    // from what getFavorites() returns. Without preferences the set is empty.
    filtering_.setFavorites (preferences != nullptr ? preferences->favoriteCabinets_.get() : common::StringUnorderedSet {});

    namespace f = ecosystemgui::irfiltering;
    ecosystemgui::UserIRFiltering::Filters filters;
    filters.push_back (std::make_unique<f::UserIRFilter> (show));
    filters.push_back (std::make_unique<f::LocationFilter> (computer, dravon));
    filters.push_back (std::make_unique<f::FavoriteFilter> (favoritesOnly, filtering_.getFavorites()));
    filters.push_back (std::make_unique<f::TextFilter> (ecosystemgui::PatternListMatcher (text)));
    filtering_.setFilters (std::move (filters));

    rerun();
}

void UserIRLibraryFilter::rerun()
{
    // Handing over stops the previous search, which throws again what ended it: that failure
    // is logged here, on the message thread, and the new search started all the same.
    try
    {
        filtering_.runFilter (getAllUserIRs());
        return;
    }
    catch (const std::exception& e)
    {
        logSearchFailure ("rerun", __LINE__, e.what());
    }
    catch (...)
    {
        logSearchFailure ("rerun", __LINE__, "unknown failure");
    }
    // Reached only after a throw. The list is built again because the first one was handed to the
    // call that failed; a second throw goes on to the caller.
    filtering_.runFilter (getAllUserIRs());
}

// The unit's slots come first, then the library's entries. Either source may be absent, and with
// neither the list is empty.
std::list<UserIRLibraryFilter::UserIR> UserIRLibraryFilter::getAllUserIRs() const
{
    std::list<UserIR> irs;
    if (auto* unit = session_.getDravon())
    {
        const auto& banks = unit->getHardwareDescription().banks;
        const auto& manager = unit->getUserIRBankManager();
        // The position in the bank list goes into the description, not the bank number: with banks
        // 1, 2, 3, 4 and 8, slot 5 of bank 8 becomes Bank4_5, the form the selection command
        // parses.
        for (size_t position = 0; position < banks.size(); ++position)
            for (const auto& slot : manager.getSlots (banks[position]))
            {
                UserIR ir;
                ir.location = ecosystemgui::UserIRHandler::Device;
                ir.name = slot.name;
                ir.description = userIRDescriptionFromBank ((int) position, slot.slot);
                irs.push_back (ir);
            }
    }

    if (library_ != nullptr)
    {
        // The list points into this index: it is held until the next list is made.
        librarySnapshot_ = library_->getIRs();
        if (librarySnapshot_ != nullptr)
            for (const auto* entry : *librarySnapshot_)
                irs.push_back (UserIR::buildFromLibraryIR (entry));
    }
    return irs;
}

std::list<UserIRLibraryFilter::UserIR> UserIRLibraryFilter::getFilteredIRs() const
{
    try
    {
        // The wait is given as resultWaitMs. A failure of the search comes out as an exception
        // here; it is logged and an empty list returned, which looks to the caller like a search
        // without matches.
        return filtering_.getUserIRs (std::chrono::milliseconds (resultWaitMs));
    }
    catch (const std::exception& e)
    {
        logSearchFailure ("getFilteredIRs", __LINE__, e.what());
    }
    catch (...)
    {
        logSearchFailure ("getFilteredIRs", __LINE__, "unknown failure");
    }
    return {};
}
} // namespace remote
