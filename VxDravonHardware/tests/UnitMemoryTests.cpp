/*
 * Checks how the device object and its managers handle what a unit stores: cabinet slots, user
 * impulse responses and presets. The tests fill the simulated unit's memory, run a command or a
 * manager's load, then compare the manager's lists, the unit's memory or the reports written.
 * Observers are attached before the load or report they should hear, so the number and order of
 * announcements can be checked too.
 */
#include "ProtocolFixtures.h"
#include "SimulatedUnitFixture.h"

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/PresetManager.h>

using namespace dravon;
using namespace dravon::protocol;

namespace
{
// Adds nothing to the base fixture; it gives these tests a suite name of their own.
struct UnitMemory : dravontest::SimulatedUnitTest
{
};

// The name starts at byte 3 and zeros follow it; it must fit in the remaining 177 bytes.
std::vector<juce::uint8> cabinetBlock (const std::string& name)
{
    std::vector<juce::uint8> block (180, 0);
    std::copy (name.begin(), name.end(), block.begin() + 3);
    return block;
}
} // namespace

TEST_F (UnitMemory, ClearingCabinetSlotsWaitsForTheUnitBetweenFrames)
{
    connect ("pivar");
    for (int slot : { 2, 7, 9, 11 })
        unit->setBankSlot (0, slot, cabinetBlock ("CAB " + std::to_string (slot)));
    unit->clearWrittenReports();

    // Slot 9 is filled but not listed, so it has to survive. The slots are given out of order on
    // purpose of the comparison below, where they go out from the highest down: 11, 7, 2.
    ClearBankCommand clear (0, { 7, 2, 11 });
    dravon->send (&clear, 2000);
    EXPECT_FALSE (clear.isFailed()) << clear.getErrorMessage();

    const auto ack = dravonsim::makeReport ({ 0x7E });
    const std::vector<dravonsim::Report> expected { dravonsim::makeReport ({ 4, 108, 11, 0 }), ack, dravonsim::makeReport ({ 4, 108, 7, 0 }), ack,
                                                    dravonsim::makeReport ({ 4, 108, 2, 0 }), ack };
    // Compares the complete log, so a clear sent before the previous one's 0x7E report, or one
    // report too many, fails.
    EXPECT_EQ (unit->getWrittenReports(), expected);
    EXPECT_EQ (unit->getBank (0).size(), 1u);

    ASSERT_TRUE (dravon->getCabinetBankManager().loadBank (2000));
    ASSERT_EQ (dravon->getCabinetBankManager().getSlots().size(), 1u);
    // The list holds filled slots alone, so an entry's index is not its slot number: entry 0 is
    // slot 9.
    EXPECT_EQ (dravon->getCabinetBankManager().getSlots()[0].slot, 9);
    EXPECT_EQ (dravon->getCabinetBankManager().getSlots()[0].name, "CAB 9");
}

TEST_F (UnitMemory, FullPresetsTakeSixReportsOnAnOrvel)
{
    connect ("orvel");
    unit->clearWrittenReports();
    // Two instances of 130 values each, meant for preset 3. The log was cleared above, so the six
    // reports counted below all belong to this command.
    SetFullPresetCommand full (std::vector<std::vector<int>> (2, std::vector<int> (130, 5)), 3);
    dravon->send (&full, 2000);
    EXPECT_EQ (unit->getWrittenCount(), 6u);
    EXPECT_EQ (unit->getPreset (3).values.size(), 2u);
}

TEST_F (UnitMemory, PresetListLoadsFollowsRenamesAndKeepsLatinOneNames)
{
    connect ("pivar");
    auto& presets = dravon->getPresetManager();
    int changes = 0;
    juce::String star;
    common::ObserverFunction<PresetsChangedEvent> changed (presets, [&] (const PresetsChangedEvent&) { ++changes; });
    common::ObserverFunction<PresetManager::StarPresetNameChangedEvent> starChanged (presets.getStarPresetNameChangedSubject(),
                                                                                     [&] (const PresetManager::StarPresetNameChangedEvent& e) { star = e.name; });

    const auto creme = juce::String (juce::CharPointer_UTF8 ("Cr\xc3\xa8me"));
    SetPresetNameCommand rename (creme, 4);
    // Sent before the list is loaded, so the load has to bring the new name back from the unit and
    // turn it into Unicode again.
    dravon->send (&rename, 2000);
    EXPECT_EQ (unit->getPreset (4).name, "Cr\xe8me") << "Latin-1 on the unit";

    ASSERT_TRUE (presets.loadPresets (10000));
    EXPECT_EQ (presets.getPresets().size(), 99u);
    EXPECT_EQ (presets.getPresets()[0].name, "PRESET 1");
    EXPECT_EQ (presets.getPresets()[4].name, creme);
    EXPECT_EQ (presets.getStarPresetName(), "STAR");
    EXPECT_EQ (star, "STAR");
    // A load of 99 presets is announced once, not per preset, and the star name goes through its
    // own subject without adding to this count.
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (presets.getIdName (0), "S001");

    // A rename that starts at the unit, with no query waiting for it. The list follows while the
    // message loop runs, so the test waits for the second announcement.
    unit->queueReport (dravonsim::MemoryUnit::renameReport (9, 2, "NEW NAME"));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return changes == 2; }, 5000));
    EXPECT_EQ (presets.getPresets()[9].name, "NEW NAME");
    // The digits are the index plus one in three places: 0 gave 001, 9 gives 010. The letter
    // differs from the S of index 0.
    EXPECT_EQ (presets.getIdName (9), "I010");
}

TEST_F (UnitMemory, BankLoadsAreStoredAndAnnounced)
{
    connect ("lunet");
    unit->setBankSlot (0, 1, cabinetBlock ("ONE"));
    std::vector<juce::uint8> ir (120, 0);
    const std::string name = "MY IR";
    std::copy (name.begin(), name.end(), ir.begin() + 3);
    // This byte comes back as the slot's lengthCode below.
    ir[93] = 6;
    unit->setBankSlot (2, 5, ir);

    std::vector<size_t> cabinetSizes;
    common::ObserverFunction<CabinetBankChangedEvent> cabinets (dravon->getCabinetBankManager(), [&] (const CabinetBankChangedEvent& e) {
        // The size is noted during the event, because the manager's list changes as the load goes
        // on.
        cabinetSizes.push_back (e.manager.getSlots().size());
    });
    ASSERT_TRUE (dravon->getCabinetBankManager().loadBank (2000));
    // Two announcements: the list is empty at the first and holds the loaded slot at the second.
    EXPECT_EQ (cabinetSizes, (std::vector<size_t> { 0, 1 }));

    std::vector<Banks> changedBanks;
    common::ObserverFunction<UserIRBankManager::UserIRBankChangedEvent> irs (dravon->getUserIRBankManager().getChangedSubject(),
                                                                            [&] (const UserIRBankManager::UserIRBankChangedEvent& e) { changedBanks.push_back (e.bank); });
    ASSERT_TRUE (dravon->getUserIRBankManager().loadBank (2, 2000));
    // A user bank announces its load once and says which bank changed.
    EXPECT_EQ (changedBanks, std::vector<Banks> { 2 });
    const auto& slots = dravon->getUserIRBankManager().getSlots (2);
    ASSERT_EQ (slots.size(), 1u);
    EXPECT_EQ (slots[0].slot, 5);
    EXPECT_EQ (slots[0].name, "MY IR");
    EXPECT_EQ (slots[0].lengthCode, 6);

    auto& manager = dravon->getUserIRBankManager();
    EXPECT_EQ (manager.getUniqueName ("OTHER", 2), "OTHER");
    // A taken name gets a number starting at 02. The next check shows that case counts, so "my ir"
    // is still free.
    EXPECT_EQ (manager.getUniqueName ("MY IR", 2), "MY IR-02");
    EXPECT_EQ (manager.getUniqueName ("my ir", 2), "my ir");
    EXPECT_EQ (manager.getUniqueName (juce::String::repeatedString ("L", 70), 3).length(), 58);
    // Fills bank 3 directly, without the unit, with the two names that the next call would try
    // first.
    manager.updateBank (3, { UserIRSlot { 0, juce::String::repeatedString ("L", 58), {}, 1 }, UserIRSlot { 1, juce::String::repeatedString ("L", 55) + "-02", {}, 1 } });
    // The 70 letters are cut to 58, which is taken. The suffix has to fit in 58 as well, so 55
    // letters remain; with -02 that is taken too, and -03 is free.
    EXPECT_EQ (manager.getUniqueName (juce::String::repeatedString ("L", 70), 3), juce::String::repeatedString ("L", 55) + "-03");
}
