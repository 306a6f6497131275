/*
 * Tests the filters one at a time and then the search that applies them to a list of IRs. A caller
 * hands over its filters, starts a search with runFilter and gets the result from getUserIRs,
 * which waits up to the given time, while onSearchFinished reports through the message loop. Tests
 * that count reports therefore run the loop, and the one that only wants the list does not.
 */
#include <VxEcosystemGUI/UserIRFiltering.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

using namespace ecosystemgui;
using namespace std::chrono_literals;
using UserIR = UserIRHandler::UserIR;

namespace
{
UserIR makeIR (const juce::String& name, UserIRHandler::Location location, const juce::String& description = {})
{
    UserIR ir;
    ir.name = name;
    ir.location = location;
    ir.description = description;
    return ir;
}

// Writes each IR as name@location:description with the location as a number, so one comparison
// covers the order and all three fields. Device is 2 here, as in Room@2:pass.
std::vector<juce::String> describe (const std::list<UserIR>& irs)
{
    std::vector<juce::String> result;
    for (const auto& ir : irs)
        result.push_back (ir.name + "@" + juce::String ((int) ir.location) + ":" + ir.description);
    return result;
}

/** Lets an IR through when its description is "pass", so a test can fail one of two IRs
    sharing a name and location. */
struct DescriptionFilter : UserIRFiltering::Filter
{
    bool filter (const UserIR& ir) const override { return ir.description == "pass"; }
};
} // namespace

TEST (UserIRFilters, EachFilterPassesWhatItsRuleAllows)
{
    // The favourites filters are given the address of a set, so the sets are declared before the
    // cases and outlive them.
    const std::unordered_set<juce::String> none, marked { "Room" }, other { "Hall" };
    using namespace irfiltering;
    struct Case
    {
        const char* what;
        std::unique_ptr<UserIRFiltering::Filter> filter;
        UserIR ir;
        bool passes;
    };
    std::vector<Case> cases;
    // Moves each case in piece by piece: the filter pointer cannot be copied, which rules out
    // filling the vector from an initializer list.
    const auto add = [&] (const char* what, std::unique_ptr<UserIRFiltering::Filter> f, UserIR ir, bool passes)
    { cases.push_back ({ what, std::move (f), std::move (ir), passes }); };

    add ("shown", std::make_unique<UserIRFilter> (true), makeIR ("Room", UserIRHandler::Device), true);
    add ("hidden", std::make_unique<UserIRFilter> (false), makeIR ("Room", UserIRHandler::Device), false);
    add ("computer, computer on", std::make_unique<LocationFilter> (true, false), makeIR ("Room", UserIRHandler::Computer), true);
    add ("computer, computer off", std::make_unique<LocationFilter> (false, true), makeIR ("Room", UserIRHandler::Computer), false);
    add ("unit, unit on", std::make_unique<LocationFilter> (false, true), makeIR ("Room", UserIRHandler::Device), true);
    add ("unit, unit off", std::make_unique<LocationFilter> (true, false), makeIR ("Room", UserIRHandler::Device), false);
    add ("nowhere, both on", std::make_unique<LocationFilter> (true, true), makeIR ("Room", UserIRHandler::None), false);
    add ("favourites off", std::make_unique<FavoriteFilter> (false, &other), makeIR ("Room", UserIRHandler::Device), true);
    // An empty set of favourites switches the filter off instead of hiding everything.
    add ("favourites only, none marked", std::make_unique<FavoriteFilter> (true, &none), makeIR ("Room", UserIRHandler::Device), true);
    // Favourites are matched by name alone, so the mark counts in both places.
    add ("favourites only, on the unit", std::make_unique<FavoriteFilter> (true, &marked), makeIR ("Room", UserIRHandler::Device), true);
    add ("favourites only, on the computer", std::make_unique<FavoriteFilter> (true, &marked), makeIR ("Room", UserIRHandler::Computer), true);
    add ("favourites only, not marked", std::make_unique<FavoriteFilter> (true, &other), makeIR ("Room", UserIRHandler::Computer), false);
    add ("text in the name", std::make_unique<TextFilter> (PatternListMatcher ("ROOM")), makeIR ("Big room", UserIRHandler::Device), true);
    add ("text only in the description", std::make_unique<TextFilter> (PatternListMatcher ("bank")),
         makeIR ("Big room", UserIRHandler::Device, "bank 1 slot 2"), false);
    add ("no text", std::make_unique<TextFilter> (PatternListMatcher ("")), makeIR ("Big room", UserIRHandler::Device), true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.filter->filter (c.ir), c.passes);
    }
}

TEST (UserIRFiltering, ResultsAreMatchedBackByNameAndLocation)
{
    UserIRFiltering filtering;
    UserIRFiltering::Filters filters;
    filters.push_back (std::make_unique<DescriptionFilter>());
    filtering.setFilters (std::move (filters));
    int finished = 0;
    filtering.onSearchFinished = [&] { ++finished; };

    filtering.runFilter ({ makeIR ("Room", UserIRHandler::Computer, "skip"), makeIR ("Room", UserIRHandler::Device, "pass"),
                           makeIR ("Hall", UserIRHandler::Device, "skip"), makeIR ("Room", UserIRHandler::Device, "skip") });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return finished == 1; }));
    // The same name on the computer is judged apart; two of one name and place go together.
    const std::vector<juce::String> expected { "Room@2:pass", "Room@2:skip" };
    EXPECT_EQ (describe (filtering.getUserIRs (5000ms)), expected);
    EXPECT_EQ (describe (filtering.getUserIRs (0ms)), expected) << "the same list again without waiting";
}

TEST (UserIRFiltering, HiddenUserIRsGiveAnEmptyListOnceCollected)
{
    UserIRFiltering filtering;
    UserIRFiltering::Filters filters;
    // This filter turns everything away although the next one lets both places through: an IR must
    // pass all filters in the list.
    filters.push_back (std::make_unique<irfiltering::UserIRFilter> (false));
    filters.push_back (std::make_unique<irfiltering::LocationFilter> (true, true));
    filtering.setFilters (std::move (filters));
    filtering.runFilter ({ makeIR ("Room", UserIRHandler::Computer), makeIR ("Hall", UserIRHandler::Device) });
    // No loop is run here, so getUserIRs has to wait for the search itself and cannot depend on
    // the finished call.
    EXPECT_TRUE (filtering.getUserIRs (5000ms).empty());
    EXPECT_TRUE (filtering.getUserIRs (0ms).empty());
}

TEST (UserIRFiltering, OfTwoQuickSearchesOnlyTheSecondReports)
{
    std::list<UserIR> first, second;
    for (int i = 0; i < 100; ++i)
    {
        first.push_back (makeIR ("First " + juce::String (i), UserIRHandler::Computer));
        second.push_back (makeIR ("Second " + juce::String (i), UserIRHandler::Device));
    }
    UserIRFiltering filtering;
    // First 3 can come only from the first search, so it would show up in the result if that list
    // were used.
    UserIRFiltering::Favorites favourites { "First 3", "Second 4", "Second 9" };
    UserIRFiltering::Filters filters;
    // The filter gets the address of the set inside filtering before any favourites are set, so
    // setFavorites must fill that same set for them to be seen.
    filters.push_back (std::make_unique<irfiltering::FavoriteFilter> (true, filtering.getFavorites()));
    filtering.setFilters (std::move (filters));
    filtering.setFavorites (favourites);
    int finished = 0;
    filtering.onSearchFinished = [&] { ++finished; };

    // How far the first search gets before the second starts can differ from run to run, so the
    // pair is repeated.
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        finished = 0;
        filtering.runFilter (first);
        filtering.runFilter (second);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return finished > 0; }));
        // Gives a late report from the first search the chance to arrive and be counted before the
        // count is checked.
        testsupport::drainMessageQueue();
        EXPECT_EQ (finished, 1);
        EXPECT_EQ (describe (filtering.getUserIRs (5000ms)), (std::vector<juce::String> { "Second 4@2:", "Second 9@2:" }));
    }
}

TEST (UserIRFiltering, AnOwnerDestroyedAfterItsSearchIsNeverCalled)
{
    int finished = 0;
    auto filtering = std::make_unique<UserIRFiltering>();
    filtering->onSearchFinished = [&] { ++finished; };
    filtering->runFilter ({ makeIR ("Room", UserIRHandler::Computer) });
    // With no filters set the IR passes. The list is collected without running the loop, so a
    // finished call may still be queued when the owner goes; the loop run after that would deliver
    // it.
    EXPECT_EQ (filtering->getUserIRs (5000ms).size(), 1u);
    filtering.reset();
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (finished, 0);
}
