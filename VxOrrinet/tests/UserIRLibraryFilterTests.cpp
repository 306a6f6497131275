/*
 * Checks which impulse responses the library filter lists, in what order, and when it searches
 * again. The tests change the session's filter parameters, the shared favourites, the unit's slots
 * or the files in the folder, then read the filtered list as short strings. Unit slots come before
 * computer files, and the settings narrow that one list. A search is announced by a start and a
 * finish callback, and the finish needs the message loop to run.
 */
#include "UserIRFixtures.h"

#include <VxOrrinet/UserIRLibraryFilter.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

namespace
{
using remote::UserIRLibraryFilter;

// In listing order, by bank and then by slot. Each entry is the description followed by the name,
// the form describe() produces.
const juce::StringArray allUnit { "Bank0_0 CLUB", "Bank0_1 HALL", "Bank0_2 ROOM", "Bank1_0 WIDE", "Bank1_5 TIGHT", "Bank1_7 DARK", "Bank2_12 CAVE" };

struct UserIRFilterTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (fixture.isReady()); }

    /** Each IR as "description name" for slots, "file name" for files (relative to the folder). */
    juce::StringArray describe (const std::list<UserIRLibraryFilter::UserIR>& irs) const
    {
        juce::StringArray out;
        for (const auto& ir : irs)
        {
            const juce::File file (ir.description);
            // Computer descriptions are full paths; making them relative keeps the expected
            // strings independent of where the test folder lies.
            const auto where = ir.location == ecosystemgui::UserIRHandler::Computer ? file.getRelativePathFrom (fixture.folder()) : ir.description;
            out.add (where + " " + ir.name);
        }
        return out;
    }

    juce::StringArray filtered (UserIRLibraryFilter& filter) const { return describe (filter.getFilteredIRs()); }

    // Changes the same session parameters that the filter under test was built on, so no separate
    // call is needed to pass a setting on.
    void set (const juce::String& name, int value) { fixture.sessionInt ("user-ir-filtering/" + name).setValue (value); }

    orrinettest::UserIRSession fixture;
};

TEST_F (UserIRFilterTest, UnitSlotsComeFirstThenTheLibrarysFilesAndTheSettingsFilterThem)
{
    UserIRLibraryFilter filter (fixture.session(), *fixture.sessionSet()->getParameterSetReference ("user-ir-filtering"));
    auto everything = allUnit;
    // Files in a sub folder come before those directly in the folder, so Spring precedes Plate
    // despite the alphabet.
    everything.addArray ({ "sub/Spring.wav Spring", "Plate.wav Plate" });
    EXPECT_EQ (describe (filter.getAllUserIRs()), everything);
    EXPECT_EQ (filtered (filter), everything);

    const juce::StringArray files { "sub/Spring.wav Spring", "Plate.wav Plate" };
    struct Case
    {
        // The first column outranks the others: with 0 there the list is empty even when both
        // sources are switched on.
        int show, computer, dravon, favoritesOnly;
        juce::StringArray expected;
    } cases[] = {
        { 0, 1, 1, 0, {} },
        { 1, 0, 0, 0, {} },
        { 1, 1, 0, 0, files },
        { 1, 0, 1, 0, allUnit },
        // Favourites only, with no favourite at all: everything the other filters let through.
        { 1, 1, 1, 1, everything },
        { 0, 1, 1, 1, {} },
    };
    for (const auto& c : cases)
    {
        // All four switches are set for each case, so no case depends on what the previous one
        // left behind.
        set ("show-user-irs", c.show);
        set ("computer", c.computer);
        set ("dravon", c.dravon);
        set ("favorites-only", c.favoritesOnly);
        // Read straight after the changes, without running the message loop, so getFilteredIRs()
        // has to answer for the current settings by itself.
        EXPECT_EQ (filtered (filter), c.expected) << c.show << c.computer << c.dravon << c.favoritesOnly;
    }

    // The favourites the cabinets share, and the search text on the names.
    set ("show-user-irs", 1);
    // Favourites are matched by name across both sources, and an entry that fits no impulse
    // response is ignored. The favourites-only switch is still 1 from the last case above.
    fixture.preferences().favoriteCabinets_.set ({ "HALL", "Plate", "Some cabinet" });
    EXPECT_EQ (filtered (filter), juce::StringArray ({ "Bank0_1 HALL", "Plate.wav Plate" }));
    set ("favorites-only", 0);
    // The search ignores case: "r" finds ROOM and DARK as well as Spring, while HALL and Plate
    // drop out.
    dynamic_cast<model::StringParameter&> (*fixture.sessionSet()->getParameter ("user-ir-filtering/search-text")).setValue ("r");
    EXPECT_EQ (filtered (filter), juce::StringArray ({ "Bank0_2 ROOM", "Bank1_7 DARK", "sub/Spring.wav Spring" }));
}

TEST_F (UserIRFilterTest, NewListingsAndRescansRerunTheSearchAndEachStartAndEndIsTold)
{
    UserIRLibraryFilter filter (fixture.session(), *fixture.sessionSet()->getParameterSetReference ("user-ir-filtering"));
    int started = 0, finished = 0;
    filter.filteringStartedCallback_ = [&] { ++started; };
    filter.filteringFinishedCallback_ = [&] { ++finished; };
    set ("computer", 0);
    // The start is told during the parameter change itself, before any message is handled; only
    // the finish has to be waited for.
    EXPECT_EQ (started, 1);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return finished == 1; }, 5000));
    EXPECT_EQ (filtered (filter), allUnit);

    // The unit lists a new slot.
    fixture.simulated().setUserIR (4, 2, "ATTIC", orrinettest::irfiles::storedSamples (896, 1));
    fixture.reloadBanks();
    // A lower bound, because the number of searches that one reload sets off is left open.
    EXPECT_GE (started, 2);
    auto withAttic = allUnit;
    withAttic.add ("Bank3_2 ATTIC");
    EXPECT_EQ (filtered (filter), withAttic);

    // A new file after a rescan of the folder.
    set ("computer", 1);
    set ("dravon", 0);
    ASSERT_TRUE (orrinettest::irfiles::writeWav (fixture.folder().getChildFile ("Amber.wav")));
    fixture.library()->browseFolder();
    // The test sends the library's update event itself after browsing; the filter is expected to
    // pick up Amber from then on.
    fixture.library()->getLibraryUpdatedEventSubject().notifyObservers ({ *fixture.library() });
    EXPECT_EQ (filtered (filter), juce::StringArray ({ "sub/Spring.wav Spring", "Amber.wav Amber", "Plate.wav Plate" }));
}

TEST (UserIRFilterWithoutLibrary, OnlyTheUnitsSlotsAreListed)
{
    // With false as second argument the session is the one without a library, and the filter must
    // cope with that and still list the unit's slots.
    orrinettest::UserIRSession bare ("tessel", false);
    ASSERT_TRUE (bare.isReady());
    UserIRLibraryFilter filter (bare.session(), *bare.sessionSet()->getParameterSetReference ("user-ir-filtering"));
    juce::StringArray names;
    for (const auto& ir : filter.getFilteredIRs())
        names.add (ir.description + " " + ir.name);
    EXPECT_EQ (names, allUnit);
}
} // namespace
