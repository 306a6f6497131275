#include "UserFoldersFixture.h"

#include <VxOrrinet/PostInstaller.h>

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
    InstallationDataTest() { common::RuntimeEnvironment::instance().setVersion ({ 5, 1, 2 }); }

    /** Runs the build's tool into the folder. */
    static bool writeInstallationData (const juce::File& folder)
    {
        juce::ChildProcess tool;
        if (! tool.start (juce::StringArray { VX_ORRINET_INSTALLDATA_TOOL, folder.getFullPathName() }))
            return false;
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
        configuration.getNeedUpdateSubject().registerObserver (&installer);
        ASSERT_TRUE (installer.run (&configuration));
        ASSERT_TRUE (configuration.save());
    }

    juce::StringArray steps;
    for (const auto& line : records)
        for (const auto* start : { "Starting post-installer from ", "Copying firmwares to ", "Copying presets to ", "Post-installer done" })
            if (line.startsWith (start))
                steps.add (start);
    EXPECT_EQ (juce::StringArray ({ "Starting post-installer from ", "Copying firmwares to ", "Copying presets to ", "Post-installer done" }), steps)
        << records.joinIntoString ("\n");

    const auto firmware = common::RuntimeEnvironment::instance().getApplicationDataSubDirectory ("Firmware");
    for (const auto* name : { "Legacy/Dravon_Tessel_v3_29.kfu", "Legacy/Dravon_Tessel_v3_32.kfu" })
        EXPECT_TRUE (firmware.getChildFile (name).existsAsFile()) << name;
    juce::Array<juce::File> presets;
    documents.getChildFile ("Velarune/Presets").findChildFiles (presets, juce::File::findFiles, false, "*.kop");
    EXPECT_GE (presets.size(), 3);

    records.clear();
    configuration.load (temp.getChildFile ("app.config"));
    remote::PostInstaller again (installation);
    EXPECT_TRUE (again.run (&configuration));
    EXPECT_FALSE (records.joinIntoString ("\n").contains ("post-installer")) << "a second start copies nothing";
}
} // namespace
