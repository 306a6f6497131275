/*
 * Runs the build's data tool into a temporary program folder and checks what a first start makes
 * of the result. One test lets the post-installer copy firmware and presets, saves the
 * configuration, and shows that a new installer over the reloaded configuration logs no further
 * run. The other reads the preset files straight from the tool's output against a hand-built
 * hardware description. Both work in the fixture's temporary folders, and the first also depends
 * on the collected log records.
 */
#include "UserFoldersFixture.h"

#include <VxOrrinet/PostInstaller.h>

#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetReader.h>

#include <VxDravonHardware/FirmwarePackage.h>
#include <VxDravonHardware/SymbolicIndex.h>

#include <VxCommon/Configuration.h>
#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** The post-installer of a first start over the data folder the build ships beside the
    program, with the user's folders in a temporary folder. */
class InstallationDataTest : public ::testing::Test, protected apptest::UserFolders
{
protected:
    // The runtime environment is one object for the whole process, so the version is set anew
    // before each test body, whatever an earlier test left there.
    InstallationDataTest() { common::RuntimeEnvironment::instance().setVersion ({ 5, 1, 2 }); }

    /** Runs the build's tool into the folder. */
    static bool writeInstallationData (const juce::File& folder)
    {
        juce::ChildProcess tool;
        if (! tool.start (juce::StringArray { VX_ORRINET_INSTALLDATA_TOOL, folder.getFullPathName() }))
            return false;
        // Reading to the end of the output waits for the tool to finish before its exit code is
        // asked for. A failed run is reported here with that output and also returned as false,
        // which ends the calling test.
        const auto output = tool.readAllProcessOutput();
        EXPECT_EQ (0u, tool.getExitCode()) << output;
        return tool.getExitCode() == 0;
    }

};

TEST_F (InstallationDataTest, AFirstStartCopiesTheShippedFirmwareAndPresetsOnce)
{
    const auto installation = temp.getChildFile ("program");
    ASSERT_TRUE (writeInstallationData (installation));
    // A second run replaces, never adds: nothing stale is shipped.
    installation.getChildFile ("Presets/stale.kop").replaceWithText ("x");
    ASSERT_TRUE (writeInstallationData (installation));
    EXPECT_FALSE (installation.getChildFile ("Presets/stale.kop").exists());

    common::ConfigurationFile configuration ("remote");
    configuration.load (temp.getChildFile ("app.config"));
    {
        remote::PostInstaller installer (installation);
        // The installer observes the configuration before the save and ends with this block, so
        // the second start below works with a new installer and a configuration read back from the
        // saved file.
        configuration.getNeedUpdateSubject().registerObserver (&installer);
        ASSERT_TRUE (installer.run (&configuration));
        ASSERT_TRUE (configuration.save());
    }

    // The folders named in these lines vary from run to run, so the fixed beginnings are collected
    // instead. The comparison covers order and number: a phrase logged twice would make the list
    // longer and fail.
    juce::StringArray steps;
    for (const auto& line : records)
        for (const auto* start : { "Starting post-installer from ", "Copying firmwares to ", "Copying presets to ", "Post-installer done" })
            if (line.startsWith (start))
                steps.add (start);
    EXPECT_EQ (juce::StringArray ({ "Starting post-installer from ", "Copying firmwares to ", "Copying presets to ", "Post-installer done" }), steps)
        << records.joinIntoString ("\n");

    const auto firmware = common::RuntimeEnvironment::instance().getApplicationDataSubDirectory ("Firmware");
    // Both models that can go back to generation 3 find the two files the move looks for.
    for (const auto& [model, type] : { std::pair<const char*, int> { "Tessel", 4 }, { "Lunet", 3 } })
        for (const int minor : { 29, 32 })
        {
            // Tessel with minor 29 gives Legacy/Dravon_Tessel_v3_29.kfu, whose package must then
            // report type 4 and version 3.29.
            const auto file = firmware.getChildFile ("Legacy").getChildFile ("Dravon_" + juce::String (model) + "_v3_" + juce::String (minor) + ".kfu");
            ASSERT_TRUE (file.existsAsFile()) << file.getFileName();
            dravon::FirmwarePackage package (std::vector<juce::File> { file });
            EXPECT_TRUE (package.isValid()) << file.getFileName();
            EXPECT_EQ (package.getType(), type) << file.getFileName();
            // The next line reads through this pointer, so a missing header has to end the test
            // here.
            ASSERT_NE (package.getMainHeader(), nullptr);
            EXPECT_EQ (package.getMainHeader()->firmwareVersion, common::VersionNumber (3, minor)) << file.getFileName();
        }
    juce::Array<juce::File> presets;
    documents.getChildFile ("Velarune/Presets").findChildFiles (presets, juce::File::findFiles, false, "*.kop");
    EXPECT_GE (presets.size(), 3);

    // Lines of the first start would match the search below, so they are dropped first.
    records.clear();
    configuration.load (temp.getChildFile ("app.config"));
    remote::PostInstaller again (installation);
    EXPECT_TRUE (again.run (&configuration));
    EXPECT_FALSE (records.joinIntoString ("\n").contains ("post-installer")) << "a second start copies nothing";
}
TEST_F (InstallationDataTest, TheShippedPresetsPlayTheFactoryCabinetAtAUsableLevel)
{
    const auto installation = temp.getChildFile ("program");
    ASSERT_TRUE (writeInstallationData (installation));

    // The reader is given the unit a preset is meant for, here a Tessel on 4.32 with two channels
    // and one preset instance. The index dictionaries are built after the fields are filled in.
    dravon::Dravon::HardwareDescription tessel;
    tessel.type = dravon::Dravon::Tessel.type;
    tessel.embeddedProductType = dravon::Dravon::Tessel.embeddedProductType;
    tessel.firmwareVersion = { 4, 32 };
    tessel.channelCount = 2;
    tessel.presetInstanceCount = 1;
    tessel.buildIndexDictionaries();

    const auto files = installation.getChildFile ("Presets").findChildFiles (juce::File::findFiles, false, "*.kop");
    // With an empty list the loop below would pass without having checked a file.
    ASSERT_GE (files.size(), 3);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        std::unique_ptr<juce::XmlElement> root;
        ASSERT_TRUE (dravonmodel::PresetFile::load (file, root).wasOk());
        dravonmodel::PresetReader reader (tessel);
        ASSERT_TRUE (root != nullptr && reader.read (*root));
        const auto& preset = reader.getDescription();
        EXPECT_EQ (preset.speakerName0, "Factory 4x12") << "the cabinet the factory data put into the unit";
        const auto& values = preset.values.front();
        using namespace dravon::symbolic;
        EXPECT_GE (values.at (PARAM_PRESET_LEVEL), 85) << "no quieter than -10 dB";
        EXPECT_LE (values.at (PARAM_PRESET_LEVEL), 95);
        EXPECT_EQ (values.at (PARAM_SIMUHP), 1) << "miking on";
    }
}
} // namespace
