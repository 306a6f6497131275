/*
 * Checks the link between the folders stored in the configuration's "Directories" section, the
 * setting's three properties and the paths of the shared runtime environment. The fixture builds
 * the setting on request, so a test can store folders before the setting reads them. It also
 * passes the configuration's save event on to the setting and counts property changes. The tests
 * send a folder in from the stored section, from the environment, from a property and from a file
 * chooser, then look for it at the other ends. The counts show that a change is not echoed back to
 * where it started.
 */
#include "ShellFixture.h"

#include <OrrinetShell/DirectoriesSetting.h>
#include <OrrinetShell/PresetManager.h>
#include <OrrinetShell/UserIRManager.h>

#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

using shelltest::ShellFixture;
using vx::DirectoriesSetting;

namespace
{
/** The shell's setting, written into the configuration before each save as the service set
    has it done, with a count of the changes of each of its properties. */
struct FolderFixture : ShellFixture
{
    FolderFixture()
    {
        gui.setUserMessages (gui.getResourceFolder().getChildFile ("config/usermessages.xml").loadFileAsString());
        gui.initialiseTheme();
    }

    // Kept out of the constructor because the setting reads the configuration while it is built,
    // so storeFolders has to run first. The counter is attached last, so changes made during
    // construction are not counted.
    void makeSetting()
    {
        setting = std::make_unique<DirectoriesSetting>();
        // The lambda uses the setting through this, so a save needs makeSetting to have run.
        saver = std::make_unique<common::ObserverFunction<common::ConfigurationNeedUpdateEvent>> (
            configuration.getNeedUpdateSubject(), [this] (const auto& event) { setting->updateConfiguration (event.configuration); });
        counter = std::make_unique<common::ObserverFunction<common::PropertyChangeEvent>> (
            setting->getProperties().getChangeSubject(), [this] (const common::PropertyChangeEvent& event)
            {
                // The event carries the property itself and not its name, so the name is found by
                // comparing addresses.
                for (const auto& [name, property] : setting->getProperties().getProperties())
                    if (property == &event.property)
                        ++changes[name];
            });
    }

    // Replaces whatever the section's "properties" element holds. An empty argument leaves that
    // element in place without children, which is a section that has no stored set.
    void storeFolders (const juce::String& propertiesXml)
    {
        auto& value = configuration.getSection ("Directories").getElement ("properties");
        value.deleteAllChildElements();
        // The parent element takes ownership of the added child, hence the release.
        if (propertiesXml.isNotEmpty())
            value.addChildElement (juce::parseXML (propertiesXml).release());
    }

    // The path is put into the XML unescaped, so it must not contain characters such as an
    // ampersand or an angle bracket.
    static juce::String folderProperty (const char* name, const juce::String& path)
    {
        return juce::String ("<property name=\"") + name + "\" type=\"vx::String\" defined=\"1\">" + path + "</property>";
    }

    juce::String presets() const { return common::RuntimeEnvironment::instance().getPresetsDirectoryPath(); }

    // Declared before the two observers, so it is destroyed after them.
    std::unique_ptr<DirectoriesSetting> setting;
    std::unique_ptr<common::ObserverFunction<common::ConfigurationNeedUpdateEvent>> saver;
    std::unique_ptr<common::ObserverFunction<common::PropertyChangeEvent>> counter;
    // A property that has not changed has no entry, so an empty map means no change at all.
    std::map<juce::String, int> changes;
};
} // namespace

TEST (DirectoriesSetting, StoredFoldersReplaceTheEnvironmentsAtConstruction)
{
    FolderFixture f;
    const auto stored = f.documents.getChildFile ("Stored");
    f.storeFolders ("<properties>" + FolderFixture::folderProperty ("userPresetDirectory", stored.getChildFile ("P").getFullPathName())
                    + FolderFixture::folderProperty ("userIRDirectory", stored.getChildFile ("I").getFullPathName())
                    + "<property name=\"userBackupDirectory\" type=\"vx::String\" defined=\"1\"></property></properties>");
    f.makeSetting();

    auto& environment = common::RuntimeEnvironment::instance();
    EXPECT_EQ (environment.getPresetsDirectoryPath(), stored.getChildFile ("P").getFullPathName());
    EXPECT_EQ (environment.getImpulsesDirectoryPath(), stored.getChildFile ("I").getFullPathName());
    EXPECT_EQ (environment.getBackupDirectoryPath(), f.documents.getChildFile ("Backups").getFullPathName()) << "an empty path changes nothing";
    // It was stored with defined="1", yet an empty path leaves the property undefined.
    EXPECT_FALSE (f.setting->userBackupDirectory.isDefined());
    EXPECT_TRUE (f.setting->userPresetDirectory.isDefined());

    // Until the folder changes, the empty one is saved undefined and without text.
    ASSERT_TRUE (f.configuration.save());
    // The saved file is parsed and printed again, so the search below depends on the XML printer's
    // layout and not on the file's.
    const auto root = juce::parseXML (f.configuration.getFile());
    const auto text = root->toString();
    EXPECT_TRUE (text.contains ("name=\"userBackupDirectory\" type=\"vx::String\" defined=\"0\"/>")) << text;
}

TEST (DirectoriesSetting, WithoutStoredFoldersTheEnvironmentKeepsItsOwn)
{
    FolderFixture f;
    const auto before = f.presets();
    f.makeSetting();
    EXPECT_EQ (f.presets(), before);
    EXPECT_EQ (f.setting->userPresetDirectory.get(), before);

    // A section without its stored set leaves the properties as they are.
    f.storeFolders ({});
    f.setting->initializeFromConfiguration (f.configuration);
    EXPECT_EQ (f.presets(), before);
    // Counting began after construction, so this covers the second initialisation.
    EXPECT_TRUE (f.changes.empty());
}

TEST (DirectoriesSetting, FollowsTheEnvironmentAndHandsItsOwnChangesBack)
{
    FolderFixture f;
    f.makeSetting();
    auto& environment = common::RuntimeEnvironment::instance();

    const auto elsewhere = f.documents.getChildFile ("Elsewhere").getFullPathName();
    environment.setImpulsesDirectoryPath (elsewhere);
    EXPECT_EQ (f.setting->userIRDirectory.get(), elsewhere);
    EXPECT_EQ (f.changes, (std::map<juce::String, int> { { "userBackupDirectory", 1 }, { "userIRDirectory", 1 }, { "userPresetDirectory", 1 } }))
        << "all three are copied, once";

    // Setting a property moves the folder.
    const auto backups = f.documents.getChildFile ("Safe").getFullPathName();
    f.setting->userBackupDirectory.set (backups);
    EXPECT_EQ (environment.getBackupDirectoryPath(), backups);
    // One change came from the copy of all three above and one from this set. An echo from the
    // environment would make it three.
    EXPECT_EQ (f.changes["userBackupDirectory"], 2) << "not copied back again";
}

TEST (DirectoriesSetting, ChoosingAPresetFolderMovesItAndSavesTheConfiguration)
{
    FolderFixture f;
    f.makeSetting();
    const auto chosen = f.documents.getChildFile ("Chosen");
    ASSERT_TRUE (chosen.createDirectory());

    testsupport::ModalDriver driver;
    // The answer is queued before the dialog is opened, and the checks wait until the driver has
    // delivered it.
    driver.answer().then ([&] (testsupport::ModalView& view) { EXPECT_EQ (view.getTitle(), "Preset folder"); }).pickFile (chosen);
    vx::RuntimeEnvironmentEditor().changePresetsDirectory();
    EXPECT_TRUE (driver.runUntilAnswered());

    EXPECT_EQ (f.presets(), chosen.getFullPathName());
    EXPECT_EQ (f.setting->userPresetDirectory.get(), chosen.getFullPathName());
    EXPECT_EQ (f.changes["userPresetDirectory"], 1);
    // The test does not call save itself, so the path reaches the file through the choice alone.
    EXPECT_TRUE (f.configuration.getFile().loadFileAsString().contains (chosen.getFullPathName())) << "saved";

    // The folder in use again: nothing changes.
    f.changes.clear();
    driver.answer().pickFile (chosen);
    // This goes in through the preset manager, where the first choice used the environment's
    // editor.
    vx::PresetManager::changePresetDirectory();
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_TRUE (f.changes.empty());

    // Cancelled: nothing changes.
    driver.answer().cancelFileChooser();
    vx::PresetManager::changePresetDirectory();
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (f.presets(), chosen.getFullPathName());
    EXPECT_TRUE (f.changes.empty());
}

TEST (DirectoriesSetting, ChoosingAnImpulseFolderMovesIt)
{
    FolderFixture f;
    f.makeSetting();
    const auto chosen = f.documents.getChildFile ("My IRs");
    ASSERT_TRUE (chosen.createDirectory());

    testsupport::ModalDriver driver;
    driver.answer().then ([&] (testsupport::ModalView& view) { EXPECT_EQ (view.getTitle(), "Impulse-response folder"); }).pickFile (chosen);
    vx::RuntimeEnvironmentEditor().changeImpulsesDirectory();
    EXPECT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (common::RuntimeEnvironment::instance().getImpulsesDirectoryPath(), chosen.getFullPathName());
    EXPECT_EQ (f.setting->userIRDirectory.get(), chosen.getFullPathName());
}
