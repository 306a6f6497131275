/*
 * Checks the cabinet search from its text patterns up to its background worker. The filters are
 * first tried directly on single cabinets; later tests hand filters to CabinetFiltering, start a
 * search with runFilter and read it through getCabinets, which waits up to a given time and throws
 * what the worker threw. The end of a search is reported through the message loop, so a test has
 * to run the loop to see it. Filters that block or throw let a test act at a known point of the
 * worker's run.
 */
#include <VxEcosystemGUI/CabinetFiltering.h>

#include <VxEcosystem/ReferenceLibraries.h>

#include <testsupport/MessageLoop.h>

#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace ecosystemgui;
using Location = ecosystem::Cabinet::Location;
using Status = ecosystem::Cabinet::Status;
using namespace std::chrono_literals;

namespace
{
using Patterns = std::vector<juce::String>;

struct PatternCase
{
    const char* text;
    Patterns patterns;
};

/** A filter that counts what it sees and can hold the worker until the test lets it go. While
    told to crawl, each cabinet past the gate takes a tenth of a second: a worker nobody stops
    needs many seconds for the list, so a stop that comes late on a busy machine still counts. */
struct GateFilter : CabinetFiltering::Filter
{
    // The flags are held by reference and must outlive the worker that reads them. The tests
    // therefore declare them ahead of the CabinetFiltering, which is then destroyed first.
    GateFilter (std::atomic<bool>& open, std::atomic<int>& seen, const std::atomic<bool>* crawling = nullptr)
        : open_ (open), seen_ (seen), crawling_ (crawling)
    {
    }
    bool filter (const CabinetFiltering::SimpleCabinet&) const override
    {
        // Counting comes before the wait, so a count above zero tells a test that the worker has
        // entered the filter, even with the gate shut. Once it is open and crawling is on, 200
        // cabinets would take about 200 x 0.1 s = 20 s.
        ++seen_;
        while (! open_.load())
            std::this_thread::sleep_for (1ms);
        if (crawling_ != nullptr && crawling_->load())
            std::this_thread::sleep_for (100ms);
        return true;
    }
    std::atomic<bool>& open_;
    std::atomic<int>& seen_;
    const std::atomic<bool>* crawling_;
};

struct ThrowingFilter : CabinetFiltering::Filter
{
    explicit ThrowingFilter (std::atomic<bool>& reached) : reached_ (reached) {}
    bool filter (const CabinetFiltering::SimpleCabinet&) const override
    {
        // The flag goes up before the throw, so a test that sees it knows that the failure is
        // coming, but not that the worker has already ended.
        reached_ = true;
        throw std::runtime_error ("filter broke");
    }
    std::atomic<bool>& reached_;
};

/** Filters by a predicate on the name, for searches whose result is easy to predict. */
struct NameFilter : CabinetFiltering::Filter
{
    explicit NameFilter (std::function<bool (const juce::String&)> accept) : accept_ (std::move (accept)) {}
    bool filter (const CabinetFiltering::SimpleCabinet& cabinet) const override { return accept_ (cabinet.name); }
    std::function<bool (const juce::String&)> accept_;
};

/** 200 synthetic cabinets: every fourth in the store, half of the rest on the unit, guitar
    and bass alternating, a microphone of the library on every tenth. */
class Catalogue : public ::testing::Test
{
protected:
    Catalogue()
    {
        // No cabinet name or studio below contains Kompakt, so a text search for it can only
        // succeed through the aliases in this library.
        microphones.addMicrophone (ecosystem::EntryId (1), "Sennheiser MD 421", "MD421", ecosystem::Microphone::Type::Dynamic,
                                   { "Kompakt", "421" });
        microphones.addMicrophone (ecosystem::EntryId (2), "Royer R-121", "R121", ecosystem::Microphone::Type::Ribbon, {});
        for (int i = 0; i < 200; ++i)
        {
            auto& cabinet = add ("Cab " + juce::String (i));
            cabinet.studio.set (i % 2 == 0 ? "Abbey" : "Sunset");
            // The remainder by 4 decides: 0 and 2 are on the computer, 1 on the unit and 3 in the
            // store, which makes 100, 50 and 50. Multiples of ten are even, so the 20 cabinets
            // with a microphone are all on the computer.
            cabinet.location.set (i % 4 == 3 ? Location::Store : (i % 2 == 0 ? Location::Computer : Location::Hardware));
            cabinet.instrument.set (instruments.getInstrumentByName (i % 2 == 0 ? "Guitar" : "Bass"));
            if (i % 10 == 0)
                cabinet.microphones.set ({ microphones.getMicrophoneWithAlias ("MD421") });
        }
    }

    // Makes a cabinet that passes BasicFilter as it stands, so a test changes only what it is
    // about. The object sits behind a unique_ptr, so the returned reference and the pointer in
    // list stay valid when the vector grows. The cabinet also joins list, so a search over list
    // after one call covers 201.
    ecosystem::Cabinet& add (const juce::String& name)
    {
        owned.push_back (std::make_unique<ecosystem::Cabinet>());
        auto& cabinet = *owned.back();
        cabinet.name.set (name);
        cabinet.status.set (Status::Ready);
        cabinet.location.set (Location::Computer);
        cabinet.onSale.set (true);
        list.push_back (&cabinet);
        return cabinet;
    }

    static std::vector<juce::String> names (const std::list<const ecosystem::Cabinet*>& cabinets)
    {
        std::vector<juce::String> result;
        for (const auto* c : cabinets)
            result.push_back (c->name.get());
        return result;
    }

    /** The search keeps to this one filter. */
    static void useOnly (CabinetFiltering& filtering, std::unique_ptr<CabinetFiltering::Filter> filter)
    {
        // The filters are unique pointers, so the container is filled with push_back and moved on;
        // building it from an initializer list would need copies.
        CabinetFiltering::Filters filters;
        filters.push_back (std::move (filter));
        filtering.setFilters (std::move (filters));
    }

    // Works out the expected names without using the search. They follow the order of list, so a
    // comparison checks the order of a result as well as its content.
    std::vector<juce::String> expectedNames (const std::function<bool (const ecosystem::Cabinet&)>& passes) const
    {
        std::vector<juce::String> result;
        for (const auto* c : list)
            if (passes (*c))
                result.push_back (c->name.get());
        return result;
    }

    ecosystem::DefaultInstrumentLibrary instruments;
    ecosystem::DefaultMicrophoneLibrary microphones;
    // Keeps the cabinets alive, while list holds plain pointers to them in the order they were
    // added.
    std::vector<std::unique_ptr<ecosystem::Cabinet>> owned;
    std::list<ecosystem::Cabinet*> list;
};
} // namespace

//==============================================================================
TEST (PatternListMatcher, CutsTheTextIntoStarredPatterns)
{
    // A token gets a star at both ends and a run of stars shrinks to one, so a**b becomes *a*b*.
    // Empty text gives no pattern at all, whereas a pair of quotes gives one empty token, which
    // becomes a single star.
    const std::vector<PatternCase> cases {
        { "amp \"big box\"", { "*amp*", "*big box*" } },
        { "a**b", { "*a*b*" } },
        { "*amp*", { "*amp*" } },
        { "*amp", { "*amp*" } },
        { "", {} },
        { "one\ttwo\nthree", { "*one*", "*two*", "*three*" } },
        { "a  b", { "*a*", "*", "*b*" } }, // a break in a row gives an empty token, which matches all
        { "\"\"", { "*" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (PatternListMatcher (c.text).getPatterns(), c.patterns);
    }
}

TEST (PatternListMatcher, MatchesEveryPatternIgnoringCase)
{
    // Without patterns there is nothing to fail, so empty text matches even an empty string.
    // Unquoted words are matched separately: big box gives *big* and *box*, which may occur in
    // either order, while the quoted form gives *big box* and needs them side by side.
    EXPECT_TRUE (PatternListMatcher ("").matchesAll ("anything"));
    EXPECT_TRUE (PatternListMatcher ("").matchesAll (""));
    EXPECT_TRUE (PatternListMatcher ("BIG").matchesAll ("a big box"));
    EXPECT_TRUE (PatternListMatcher ("big box").matchesAll ("box of a big amp"));
    EXPECT_FALSE (PatternListMatcher ("\"big box\"").matchesAll ("box of a big amp")) << "quoted words stay together";
    EXPECT_TRUE (PatternListMatcher ("b?g").matchesAll ("the BAG"));
    EXPECT_FALSE (PatternListMatcher ("big small").matchesAll ("a big box")) << "every pattern must match";
}

//==============================================================================
TEST_F (Catalogue, EachFilterPassesWhatItsRuleAllows)
{
    auto& cabinet = add ("Plexi");
    // The favourites filters are given pointers to these sets, so the sets have to live until the
    // last case has run.
    const std::unordered_set<juce::String> favourites { "Plexi", "Other" };
    const std::unordered_set<juce::String> noFavourites;
    const std::unordered_set<juce::String> otherFavourites { "Other" };
    const auto* guitar = instruments.getInstrumentByName ("Guitar");
    const auto* bass = instruments.getInstrumentByName ("Bass");

    // One row: a change to the default cabinet, a way to make the filter and the expected answer.
    // The filter comes from a function because an initializer list copies its rows into the
    // vector, and a unique_ptr cannot be copied.
    struct Case
    {
        const char* what;
        std::function<void (ecosystem::Cabinet&)> setUp;
        std::function<std::unique_ptr<CabinetFiltering::Filter>()> make;
        bool passes;
    };
    const auto basic = [] { return std::make_unique<BasicFilter>(); };
    // Some rules are easy to miss: being on sale matters in the store but not on the unit, an
    // empty favourites set lets a cabinet pass even with favourites only, and a cabinet without an
    // instrument passes with both instruments off. The LocationFilter arguments are computer, unit
    // and store, in that order.
    const std::vector<Case> cases {
        { "ready on the computer", [] (auto&) {}, basic, true },
        { "pending", [] (auto& c) { c.status.set (Status::Pending); }, basic, false },
        { "unavailable", [] (auto& c) { c.status.set (Status::Unavailable); }, basic, false },
        { "nowhere", [] (auto& c) { c.location.set (Location::Undef); }, basic, false },
        { "in the store on sale", [] (auto& c) { c.location.set (Location::Store); }, basic, true },
        { "in the store not on sale", [] (auto& c) { c.location.set (Location::Store); c.onSale.set (false); }, basic, false },
        { "on the unit not on sale", [] (auto& c) { c.location.set (Location::Hardware); c.onSale.set (false); }, basic, true },

        { "favourites off", [] (auto&) {}, [&] { return std::make_unique<FavoriteFilter> (false, &otherFavourites); }, true },
        { "favourites only, none marked", [] (auto&) {}, [&] { return std::make_unique<FavoriteFilter> (true, &noFavourites); }, true },
        { "favourites only, marked", [] (auto&) {}, [&] { return std::make_unique<FavoriteFilter> (true, &favourites); }, true },
        { "favourites only, not marked", [] (auto&) {}, [&] { return std::make_unique<FavoriteFilter> (true, &otherFavourites); }, false },

        { "computer, computer on", [] (auto&) {}, [] { return std::make_unique<LocationFilter> (true, false, false); }, true },
        { "computer, computer off", [] (auto&) {}, [] { return std::make_unique<LocationFilter> (false, true, true); }, false },
        { "unit, unit on", [] (auto& c) { c.location.set (Location::Hardware); }, [] { return std::make_unique<LocationFilter> (false, true, false); }, true },
        { "unit, unit off", [] (auto& c) { c.location.set (Location::Hardware); }, [] { return std::make_unique<LocationFilter> (true, false, true); }, false },
        { "store, store on", [] (auto& c) { c.location.set (Location::Store); }, [] { return std::make_unique<LocationFilter> (false, false, true); }, true },
        { "store, store off", [] (auto& c) { c.location.set (Location::Store); }, [] { return std::make_unique<LocationFilter> (true, true, false); }, false },
        { "nowhere, all on", [] (auto& c) { c.location.set (Location::Undef); }, [] { return std::make_unique<LocationFilter> (true, true, true); }, false },

        { "no instrument, both off", [] (auto& c) { c.instrument.set (nullptr); }, [] { return std::make_unique<InstrumentFilter> (false, false); }, true },
        { "guitar, guitar on", [&] (auto& c) { c.instrument.set (guitar); }, [] { return std::make_unique<InstrumentFilter> (true, false); }, true },
        { "guitar, guitar off", [&] (auto& c) { c.instrument.set (guitar); }, [] { return std::make_unique<InstrumentFilter> (false, true); }, false },
        { "bass, bass on", [&] (auto& c) { c.instrument.set (bass); }, [] { return std::make_unique<InstrumentFilter> (false, true); }, true },
        { "bass, bass off", [&] (auto& c) { c.instrument.set (bass); }, [] { return std::make_unique<InstrumentFilter> (true, false); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The rows share one cabinet, so it is put back to the passing state first. Otherwise the
        // status set by the "unavailable" row would stay, and "in the store on sale" would fail
        // for the wrong reason.
        cabinet.status.set (Status::Ready);
        cabinet.location.set (Location::Computer);
        cabinet.onSale.set (true);
        cabinet.instrument.set (nullptr);
        c.setUp (cabinet);
        CabinetFiltering filtering;
        EXPECT_EQ (c.make()->filter (filtering.createSimpleCabinet (cabinet)), c.passes);
    }
}

TEST_F (Catalogue, TheTextFilterSearchesNameStudioDescriptionAndMicrophoneAliases)
{
    auto& cabinet = add ("Plexi 4x12");
    cabinet.studio.set ("Abbey Road");
    cabinet.description.set ("Vintage greenbacks");
    cabinet.microphones.set ({ microphones.getMicrophoneWithAlias ("R121") });
    CabinetFiltering filtering;
    // Made after the fields are filled in, since the filter reads this reduced form and not the
    // cabinet itself.
    const auto simple = filtering.createSimpleCabinet (cabinet);

    const std::vector<std::pair<const char*, bool>> cases {
        { "", true },
        { "PLEXI", true },
        { "abbey", true },
        { "greenback", true },
        { "plexi road", true },        // two patterns, each found in another field
        { "\"plexi road\"", false },   // one pattern found nowhere
        { "R121", true },              // the microphone's alias
        { "royer", true },             // the microphone's name
        { "md421", false },            // a microphone the cabinet lacks
        { "plexi md421", false },      // fails at the second pattern
    };
    for (const auto& [text, passes] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (TextFilter (text, microphones).filter (simple), passes);
    }
}

//==============================================================================
TEST_F (Catalogue, ASearchGivesThePassingCabinetsInTheirOrderAndTellsWhenItIsDone)
{
    CabinetFiltering filtering;
    CabinetFiltering::Filters filters;
    filters.push_back (std::make_unique<BasicFilter>());
    filters.push_back (std::make_unique<LocationFilter> (true, false, true));
    filters.push_back (std::make_unique<TextFilter> ("kompakt", microphones)); // an alias of the MD 421
    filtering.setFilters (std::move (filters));

    int started = 0, finished = 0;
    filtering.onSearchStarted = [&] { ++started; };
    filtering.onSearchFinished = [&] { ++finished; };
    // The start is reported from within runFilter, so the count is 1 before the loop has run. The
    // finish arrives through the message loop, so the test waits by running the loop; sleeping
    // would hold the call back.
    filtering.runFilter (list);
    EXPECT_EQ (started, 1);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return finished == 1; }));
    // The text filter leaves the 20 cabinets with a microphone: 0, 10 and so on up to 190. None of
    // them is on the unit, so the location filter takes no more away.
    const auto expected = expectedNames ([] (const ecosystem::Cabinet& c)
                                         { return ! c.microphones.get().empty() && c.location.get() != Location::Hardware; });
    ASSERT_EQ (expected.size(), 20u);
    EXPECT_EQ (names (filtering.getCabinets (5000ms)), expected);
    EXPECT_EQ (names (filtering.getCabinets (0ms)), expected) << "a second call returns the same list without waiting";

    // A single cabinet can be judged by the same filters: Cab 0 has the microphone and is on the
    // computer, while Cab 1 has none and is on the unit.
    EXPECT_TRUE (filtering.filter (*list.front()));
    EXPECT_FALSE (filtering.filter (**std::next (list.begin())));
}

TEST_F (Catalogue, CabinetsOfOneNamePassOrFailTogether)
{
    auto& store = add ("Twin");
    store.location.set (Location::Store);
    store.onSale.set (false); // fails on its own
    auto& computer = add ("Twin");
    CabinetFiltering::Filters filters;
    filters.push_back (std::make_unique<BasicFilter>());
    CabinetFiltering filtering;
    filtering.setFilters (std::move (filters));
    // The store cabinet fails BasicFilter and the computer one passes, yet both are expected in
    // the result: one pass is enough for the shared name.
    filtering.runFilter ({ &store, &computer });
    EXPECT_EQ (filtering.getCabinets (5000ms), (std::list<const ecosystem::Cabinet*> { &store, &computer }));
}

TEST_F (Catalogue, OfTwoQuickSearchesOnlyTheSecondReports)
{
    const std::list<ecosystem::Cabinet*> firstHalf (list.begin(), std::next (list.begin(), 100));
    const std::list<ecosystem::Cabinet*> secondHalf (std::next (list.begin(), 100), list.end());
    CabinetFiltering::Filters filters;
    // Both halves hold ten names ending in 7, from 7 to 97 and from 107 to 197. The count
    // therefore cannot tell the two searches apart, but the first name found can.
    filters.push_back (std::make_unique<NameFilter> ([] (const juce::String& name) { return name.endsWith ("7"); }));
    CabinetFiltering filtering;
    filtering.setFilters (std::move (filters));
    int finished = 0;
    filtering.onSearchFinished = [&] { ++finished; };

    // How far the first worker gets before the second search replaces it depends on scheduling, so
    // repeating the pair meets different moments.
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        finished = 0;
        filtering.runFilter (firstHalf);
        filtering.runFilter (secondHalf);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return finished > 0; }));
        // The wait ends at the first report. Draining the queue lets a report of the first search
        // arrive too, if there is one; without this step a count of 1 would prove little.
        testsupport::drainMessageQueue();
        EXPECT_EQ (finished, 1);
        const auto found = names (filtering.getCabinets (5000ms));
        ASSERT_EQ (found.size(), 10u);
        EXPECT_EQ (found.front(), "Cab 107");
    }
}

TEST_F (Catalogue, AnOwnerDestroyedDuringOrAfterASearchIsNeverCalled)
{
    // Declared outside both blocks, because a call that came too late would write to it while the
    // loop runs at the end.
    int finished = 0;
    {
        // The worker is held inside the search when the owner goes.
        std::atomic<bool> open { false }, crawling { true };
        std::atomic<int> seen { 0 };
        auto filtering = std::make_unique<CabinetFiltering>();
        useOnly (*filtering, std::make_unique<GateFilter> (open, seen, &crawling));
        filtering->onSearchFinished = [&] { ++finished; };
        filtering->runFilter (list);
        while (seen.load() == 0)
            std::this_thread::sleep_for (1ms);
        // The reset below waits for the worker, which is held at the gate, so another thread has
        // to open it. Should the gate open before the destructor has begun, the crawling worker
        // still has most of its 20 s ahead and can be stopped in time.
        std::thread opener ([&] { std::this_thread::sleep_for (20ms); open = true; });
        filtering.reset();
        // The thread writes to a flag local to this block, so it must end before the block does.
        opener.join();
        EXPECT_LT (seen.load(), 200) << "the destructor stopped the worker";
    }
    {
        // The worker ended and posted its call before the owner went.
        auto filtering = std::make_unique<CabinetFiltering>();
        filtering->onSearchFinished = [&] { ++finished; };
        filtering->runFilter (list);
        // With no filters set, the whole list passes. Getting it shows that the worker is done,
        // although this block has not run the message loop, so the owner goes with its call still
        // in the queue.
        EXPECT_EQ (filtering->getCabinets (5000ms).size(), list.size());
        filtering.reset();
    }
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (finished, 0);
}

TEST_F (Catalogue, GetCabinetsWaitsOnlyAsLongAsItIsToldAndCollectsLater)
{
    std::atomic<bool> open { false };
    std::atomic<int> seen { 0 };
    CabinetFiltering filtering;
    useOnly (filtering, std::make_unique<GateFilter> (open, seen));
    filtering.runFilter (list);

    // With the gate shut the search cannot end, so 10 ms bring an empty list. A failed ASSERT here
    // would return with the gate still shut and the worker asleep in the filter, hence EXPECT.
    EXPECT_TRUE (filtering.getCabinets (10ms).empty()) << "the wait ran out";
    open = true;
    EXPECT_EQ (filtering.getCabinets (5000ms).size(), list.size()) << "the search stayed to be collected";
}

TEST_F (Catalogue, AWorkersFailureIsThrownToTheReaderOrToTheNextSearch)
{
    std::atomic<bool> reached { false };
    CabinetFiltering filtering;
    useOnly (filtering, std::make_unique<ThrowingFilter> (reached));

    filtering.runFilter (list);
    // The exception was thrown on the worker's thread and comes out in the thread that asks for
    // the result. Collecting it clears it, so the next call gives an empty list.
    EXPECT_THROW (filtering.getCabinets (5000ms), std::runtime_error);
    EXPECT_TRUE (filtering.getCabinets (0ms).empty()) << "the failure is reported once";

    reached = false;
    filtering.runFilter (list);
    while (! reached.load())
        std::this_thread::sleep_for (1ms);
    EXPECT_THROW (filtering.runFilter (list), std::runtime_error) << "a failed search not collected yet";
    // This call has to return normally, which also shows that the throwing call above left no
    // failed search behind. The failure collected below belongs to this new search.
    filtering.runFilter (list); // the failure was handed over: searching goes on
    EXPECT_THROW (filtering.getCabinets (5000ms), std::runtime_error);
}

TEST_F (Catalogue, ASearchThatFailsStillTellsItsEnd)
{
    std::atomic<bool> reached { false };
    CabinetFiltering filtering;
    useOnly (filtering, std::make_unique<ThrowingFilter> (reached));
    int started = 0, finished = 0;
    filtering.onSearchStarted = [&] { ++started; };
    filtering.onSearchFinished = [&] { ++finished; };

    filtering.runFilter (list);
    // A throwing filter must not hold back the finish call, or an owner that waits for it would
    // wait without end. The report carries no error itself; the exception stays stored until
    // getCabinets is called.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return finished > 0; }, 5000)) << "the failed search ended";
    EXPECT_EQ (started, 1);
    EXPECT_THROW (filtering.getCabinets (5000ms), std::runtime_error) << "its owner collects the failure";
}

TEST_F (Catalogue, NewFavouritesStopTheRunningSearchBeforeTheyAreReplaced)
{
    std::atomic<bool> open { false }, crawling { true };
    std::atomic<int> seen { 0 };
    CabinetFiltering filtering;
    CabinetFiltering::Filters filters;
    filters.push_back (std::make_unique<GateFilter> (open, seen, &crawling));
    // This filter points to the favourites held by filtering itself, so the worker reads the very
    // set that setFavorites replaces, and has to be stopped before that. The same pointer lets the
    // second search see the new names without another setFilters.
    filters.push_back (std::make_unique<FavoriteFilter> (true, filtering.getFavorites()));
    filtering.setFilters (std::move (filters));
    int finished = 0;
    filtering.onSearchFinished = [&] { ++finished; };
    filtering.runFilter (list);
    while (seen.load() == 0)
        std::this_thread::sleep_for (1ms);

    std::thread opener ([&] { std::this_thread::sleep_for (20ms); open = true; });
    // Blocks until the worker has left the gate, which is why a second thread opens it. A count
    // below 200 afterwards shows that the search was cut short and not run to its end.
    filtering.setFavorites ({ "Cab 3", "Cab 5" });
    opener.join();
    EXPECT_LT (seen.load(), 200);

    // The gate stays open, but the crawl has to end: at 0.1 s a cabinet the second search would
    // take about 20 s and outlast the 5 s wait below.
    crawling = false;
    filtering.runFilter (list);
    EXPECT_EQ (names (filtering.getCabinets (5000ms)), (std::vector<juce::String> { "Cab 3", "Cab 5" }));
    testsupport::runMessageLoopUntil ([&] { return finished > 0; });
    testsupport::drainMessageQueue();
    EXPECT_EQ (finished, 1) << "the stopped search never reported";
}

TEST_F (Catalogue, AFailureNobodyCollectedIsLoggedWhenTheOwnerGoes)
{
    // Declared outside the inner block so that it still records when filtering is destroyed. An
    // exception leaving a destructor would normally end the program, so the log is where the
    // failure can still show.
    guitest::GuiTestEnvironment env; // records the error lines
    std::atomic<bool> reached { false };
    {
        CabinetFiltering filtering;
        useOnly (filtering, std::make_unique<ThrowingFilter> (reached));
        filtering.runFilter (list);
        while (! reached.load())
            std::this_thread::sleep_for (1ms);
    }
    const auto errors = env.getLoggedErrors();
    // An ASSERT, because the next line reads errors[0] and must not run on an empty list.
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_TRUE (errors[0].contains ("filter broke")) << errors[0];
}
