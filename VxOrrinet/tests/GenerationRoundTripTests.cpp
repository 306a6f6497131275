#include "RestoreFixtures.h"

#include <VxDravonHardware/BankManagers.h>
#include <VxDravonHardware/HardwareIndexDictionary.h>
#include <VxDravonHardware/PresetManager.h>

#include <gtest/gtest.h>

namespace
{
using namespace restoretest;
using remote::Firmware3To4UpgradeManager;
using remote::FirmwareUpdateManager;

/** A generation-3 Tessel whose cabinets (A, B and C) the computer's library holds, taken to
    generation 4 and back by the generation change. */
struct GenerationRoundTrip : ::testing::Test, RestoreSession
{
    GenerationRoundTrip() { firmware = { 3, 32 }; }
    ~GenerationRoundTrip() override { Firmware3To4UpgradeManager::setClock ({}); }

    juce::StringArray change (GenerationStart start, std::initializer_list<juce::String> before, std::initializer_list<juce::String> after)
    {
        return runGenerationChange (driver, *cabinets.session, start, before, after, true, status);
    }

    /** Reads the unit's lists again, as the program does once the unit is back. */
    bool reloadUnit()
    {
        if (! unit().getCabinetBankManager().loadBank (5000))
            return false;
        for (const auto bank : unit().getHardwareDescription().banks)
            if (! unit().getUserIRBankManager().loadBank (bank, 5000))
                return false;
        return unit().getPresetManager().loadPresets (5000);
    }

    /** The name of every user IR of every bank, by bank and slot, and whether the unit took
        its sums (a generation-3 unit is sent the older record form, so the bytes differ). */
    std::map<int, std::map<int, std::pair<std::string, bool>>> userIRBanks()
    {
        std::map<int, std::map<int, std::pair<std::string, bool>>> banks;
        for (const auto bank : unit().getHardwareDescription().banks)
            for (const auto& [slot, block] : sim().getBank ((int) bank))
            {
                std::string name;
                for (size_t i = 2; i < block.size() && i < 60 && block[i] != 0; ++i)
                    name += (char) block[i];
                banks[(int) bank][slot] = { name, dravonsim::MemoryUnit::hasValidUserIRSums (block) };
            }
        return banks;
    }

    /** The values a generation-3 unit keeps of each preset: the first 35 positions, those its
        parameter dictionary names with one of the first 35 parameters; the others read 0.
        Positions 7 to 10 (cabinet preview, speaker slot, and the slots of the two user IRs)
        are left out: a preset file names its cabinet or impulse response by its file name,
        which comes back with the preset (see presetSpeakers()), and never by slot, since the
        restore writes cabinets and user IRs back from the first slot on and their slots
        need not be the same afterwards; the preview is the live state of an audition, not
        part of a preset. */
    std::vector<std::vector<std::uint8_t>> presetValues()
    {
        const auto* dictionary = unit().getHardwareDescription().parameterDictionary;
        std::vector<std::vector<std::uint8_t>> all;
        for (int p = 0; p < sim().getPresetCount(); ++p)
        {
            const auto preset = sim().getPreset (p);
            std::vector<std::uint8_t> values (generation3Values, 0);
            for (size_t k = 0; k < values.size(); ++k)
            {
                const auto symbolic = dictionary != nullptr ? dictionary->symbolicOf ((int) k) : std::nullopt;
                const bool notInFiles = k >= 7 && k <= 10;
                if (symbolic && (int) *symbolic < (int) generation3Values && ! notInFiles && ! preset.values.empty() && k < preset.values[0].size())
                    values[k] = preset.values[0][k];
            }
            all.push_back (values);
        }
        return all;
    }

    /** The speaker file name of each preset: the one a generation-3 unit keeps. */
    std::vector<std::string> presetSpeakers()
    {
        std::vector<std::string> names;
        for (int p = 0; p < sim().getPresetCount(); ++p)
            names.push_back (sim().getPreset (p).speakerNames[0]);
        return names;
    }

    static constexpr size_t generation3Values = 35;
    firmwaretest::QuickWaits waits;
    int status = 0;
};
} // namespace

TEST_F (GenerationRoundTrip, CabinetsUserIRsAndPresetsComeBackAfterTheUpgradeAndTheDowngrade)
{
    ASSERT_TRUE (open ("tessel", { "CLEAN", "DRIVE", "SOLO" }));
    sim().getFirmwareReceiver().setRestartMilliseconds (50);
    onComputer ({ "A", "B", "C" });
    const auto banks = unit().getHardwareDescription().banks;
    ASSERT_GE (banks.size(), 2u);
    sim().setUserIR ((int) banks.front(), 0, "Hall", irSamples (1));
    sim().setUserIR ((int) banks.front(), 1, "Plate", irSamples (2));
    sim().setUserIR ((int) banks.back(), 0, "Room", irSamples (3));
    const char* const speakers[] = { "A-m57.wav", "Hall", "B-m57.wav" };
    for (int p = 0; p < 3; ++p)
    {
        auto preset = sim().getPreset (p);
        preset.speakerNames[0] = speakers[p];
        sim().setPreset (p, preset);
    }
    ASSERT_TRUE (reloadUnit());
    const auto serial = unit().getHardwareDescription().serialNumber;
    const auto presetNames = simPresetNames (sim().getPresetCount());
    const auto values = presetValues();
    const auto speakerNames = presetSpeakers();
    const auto userIRs = userIRBanks();
    ASSERT_EQ (presetNames[1], "DRIVE");
    ASSERT_NE (values[0], values[1]) << "the presets differ in their values";
    ASSERT_EQ (userIRs.at ((int) banks.front()).size(), 2u);

    // Upgrade: the backup is written, the generation-4 package flashed, the user IRs backed up.
    Firmware3To4UpgradeManager::setClock ([] { return juce::Time (2021, 2, 5, 14, 7, 0, 0, true); });
    firmwaretest::PackageSpec spec;
    spec.version = { 4, 5 };
    firmwaretest::writePackage (FirmwareUpdateManager::getDefaultFirmwareFolder(), "tessel.vxfc", spec);
    change (upgradeFrom (FirmwareUpdateManager::getDefaultFirmwareFolder()), {}, { "OK" });
    ASSERT_EQ (status, model::Command::statusFinished) << lastMessage();
    ASSERT_EQ (lastMessage(), upgradeText ("Done"));
    ASSERT_EQ (sim().getIdentity().firmwareMajor, 4);
    ASSERT_TRUE (legacyBackupFolder().getChildFile (serial + "-20210305-1407.klb").isDirectory());

    // The unit is wiped on generation 4.
    sim().clearBank (0);
    for (const auto bank : banks)
        sim().clearBank ((int) bank);
    for (int p = 0; p < sim().getPresetCount(); ++p)
        sim().setPreset (p, dravonsim::MemoryUnit::Preset { 0, "INIT", {}, {} });
    ASSERT_TRUE (reloadUnit());
    ASSERT_TRUE (unitCabinetNames().isEmpty());

    // Downgrade: both shipped files flashed in order, then the backup written back.
    writeLegacyFile (29);
    writeLegacyFile (32);
    const auto kinds = change (downgradeFrom (legacyFirmwareFolder()), { word ("Yes") }, { word ("Ok"), word ("Ok"), "OK" });
    ASSERT_EQ (status, model::Command::statusFinished) << lastMessage();
    EXPECT_EQ (lastMessage(), downgradeText ("Success"));
    EXPECT_EQ (kinds, juce::StringArray ({ "UpgradeFirmwareCommand", "UpgradeFirmwareCommand", "SendCabinetsToDravonCommand",
                                           "SendUserIRToDravonCommand", "SendUserIRToDravonCommand", "SendDravonPresetCommand" }));
    EXPECT_EQ (sim().getIdentity().firmwareMajor, 3);
    EXPECT_EQ (sim().getIdentity().firmwareMinor, 32);

    ASSERT_TRUE (reloadUnit());
    EXPECT_EQ (unitCabinetNames(), juce::StringArray ({ "A", "B", "C" }));
    EXPECT_EQ (userIRBanks(), userIRs) << "each user IR back in its bank and slot, whole";
    EXPECT_EQ (simPresetNames (sim().getPresetCount()), presetNames);
    EXPECT_EQ (presetValues(), values);
    EXPECT_EQ (presetSpeakers(), speakerNames) << "each preset names its cabinet or impulse response again";
}
