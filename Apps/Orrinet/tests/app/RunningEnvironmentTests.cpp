/*
 * Starts the program's environment over temporary user folders and checks what it leaves behind:
 * identity and folders, the log file with its header, the loaded configuration and the kept copies
 * of refused ones. The tests prepare app.config or LogFile.txt first, then call initialize(), then
 * read the files, the log records and the service locator. Logger, runtime environment and service
 * locator are shared by the whole process, so the fixture opens a service scope of its own and
 * turns file logging off at the end. Tests that initialize several times in a loop delete their
 * files between the cases.
 */
#include "UserFoldersFixture.h"

#include <OrrinetShell/RunningEnvironment.h>

#include <VxOrrinet/PostInstaller.h>

#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
/** The user's folders in a temporary folder, a log record collector and a service scope of
    its own; the logger's file output is switched off again at the end. */
class RunningEnvironmentTest : public ::testing::Test, protected apptest::UserFolders
{
protected:
    RunningEnvironmentTest()
    {
        // The UserFolders base is constructed before this body runs, so the directory asked for
        // here already lies among the temporary folders.
        appData = common::RuntimeEnvironment::instance().getApplicationDataDirectory();

        // Services registered by initialize() land in this scope and go with it. One of them is
        // the fixture's own configuration member, whose address must not stay registered once the
        // fixture is gone.
        common::ServiceLocator::instance().pushScope();
    }

    ~RunningEnvironmentTest() override
    {
        // This body runs before the members and the base classes are destroyed, so the logger has
        // let go of the file by the time the fixture's folders go.
        auto& logger = common::Logger::instance();
        logger.setWriteToFile (false);
        logger.setFilePath ({});
        common::ServiceLocator::instance().popScope();
    }

    void initialize() { vx::initializeRunningEnvironment (configuration, postInstaller); }

    juce::File logFile() const { return appData.getChildFile ("LogFile.txt"); }
    juce::File configFile() const { return appData.getChildFile ("app.config"); }

    void writeConfig (const juce::String& root, const juce::String& versionAttribute, const juce::String& sections = {})
    {
        // The attribute is pasted directly behind the root's name and so has to bring its own
        // leading blank: "remote" with ' version="5.1.3"' gives <remote version="5.1.3">. An empty
        // attribute gives a root without a version.
        configFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + versionAttribute + ">\n" + sections
                                      + "</" + root + ">\n");
    }

    static juce::String section (const juce::String& tag, const juce::String& name, const juce::String& value)
    {
        // The tag is a parameter so that a test can write it in capitals. The value sits in a
        // child named "v", which is the key the tests read back.
        return "<" + tag + " name=\"" + name + "\"><value name=\"v\">" + value + "</value></" + tag + ">\n";
    }

    juce::File appData;
    common::ConfigurationFile configuration { "remote" };
    remote::PostInstaller postInstaller { temp.getChildFile ("install") };
};

TEST_F (RunningEnvironmentTest, TheEnvironmentGetsTheProgramsIdentityAndFolders)
{
    initialize();
    const auto& environment = common::RuntimeEnvironment::instance();
    EXPECT_EQ (juce::String ("Orrinet"), environment.getApplicationName());
    EXPECT_EQ (juce::String ("remote"), environment.getProductIdentifier());
    EXPECT_EQ (juce::String ("5.1.2"), environment.getFullVersion());
    EXPECT_EQ (documents.getChildFile ("Velarune/Presets").getFullPathName(), environment.getPresetsDirectoryPath());
    EXPECT_EQ (documents.getChildFile ("Velarune/Impulses").getFullPathName(), environment.getImpulsesDirectoryPath());
    EXPECT_EQ (documents.getChildFile ("Velarune/Backups").getFullPathName(), environment.getBackupDirectoryPath());
    // Addresses are compared: the registered service has to be this very object, not another
    // configuration with the same content.
    EXPECT_EQ (&configuration, common::ServiceLocator::instance().getServiceInstance<common::Configuration> ("common::Configuration"));
}

TEST_F (RunningEnvironmentTest, ANewLogStartsWithTheHeaderBlockInCrLfLines)
{
    initialize();
    common::Logger::instance().log (common::Logger::Information, "after the header");

    const auto text = logFile().loadFileAsString();
    // Taking out the CR LF pairs leaves a line feed only where one stood without its carriage
    // return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    const auto header = juce::StringArray::fromLines (text);
    // The checks below reach up to header[12], so thirteen lines are the least that can be
    // examined.
    ASSERT_GE (header.size(), 13) << text;
    EXPECT_EQ (juce::String (""), header[0]);
    EXPECT_EQ (juce::String (""), header[1]);
    EXPECT_EQ (juce::String::repeatedString ("*", 38), header[2]);
    EXPECT_EQ (juce::String ("Orrinet 5.1.2 (64 bit)"), header[3]);
    // "Build date: " is 12 characters long, so a greater length means that a date follows it.
    EXPECT_TRUE (header[4].startsWith ("Build date: ") && header[4].length() > 12) << header[4];
    // The form dd/mm/yyyy hh:mm:ss has 19 characters. Without its digits "// ::" remains, and the
    // five positions 2, 5, 10, 13 and 16 then fix where each separator stands.
    const auto started = header[5].fromFirstOccurrenceOf ("Log started: ", false, false);
    // dd/mm/yyyy hh:mm:ss
    EXPECT_TRUE (header[5].startsWith ("Log started: ") && started.length() == 19 && started.removeCharacters ("0123456789") == "// ::"
                 && started[2] == '/' && started[5] == '/' && started[10] == ' ' && started[13] == ':' && started[16] == ':')
        << header[5];
    EXPECT_TRUE (header[6].startsWith ("Operating System: Linux") && header[6].endsWith (" (64 bit)")) << header[6];
    // The label with its blank takes 18 characters, so a longer line has a language in it.
    EXPECT_TRUE (header[7].startsWith ("Display language: ") && header[7].length() > 18) << header[7];
    EXPECT_EQ ("Num CPUs: " + juce::String (juce::SystemStats::getNumCpus()), header[8]);
    EXPECT_EQ ("Num physical CPUs: " + juce::String (juce::SystemStats::getNumPhysicalCpus()), header[9]);
    EXPECT_EQ (juce::String ("Velarune Platform: Linux"), header[10]);
    EXPECT_EQ (juce::String (""), header[11]);
    EXPECT_TRUE (header[12].endsWith ("after the header")) << "records follow the block: " << header[12];
    EXPECT_TRUE (text.startsWith ("\r\n\r\n*"));
}

TEST_F (RunningEnvironmentTest, TheDisplayLanguageIsTheFirstPreferredOne)
{
    // LANGUAGE belongs to the whole process, so its value is read first and put back before the
    // last checks.
    const auto old = juce::SystemStats::getEnvironmentVariable ("LANGUAGE", {});
    ::setenv ("LANGUAGE", "de_AT:fr:en", 1);
    // The entries are separated by colons and the first one counts, so "de_AT:fr:en" gives de_AT.
    EXPECT_TRUE (vx::createLogHeader().contains ("Display language: de_AT"));
    ::setenv ("LANGUAGE", ":C", 1);
    // Here the first entry is empty and the second is "C". Neither is shown as a language; the
    // whole line is left out of the header.
    const auto header = vx::createLogHeader();
    ::setenv ("LANGUAGE", old.toRawUTF8(), 1);
    EXPECT_FALSE (header.contains ("Display language: ")) << "never empty";
    EXPECT_FALSE (header.contains ("Display language: C"));
}

TEST_F (RunningEnvironmentTest, AnOversizedLogKeepsItsLastQuarterOfTheLimitBeforeTheHeader)
{
    struct Case
    {
        // The limit is 9437184 bytes. A log of exactly that size is kept whole, while one byte
        // more cuts it to its last 2359296 bytes, which is 9437184 / 4.
        juce::int64 size;
        juce::int64 kept;
    };
    for (const auto c : { Case { 9437184, 9437184 }, Case { 9437185, 2359296 } })
    {
        SCOPED_TRACE (c.size);
        // Bytes that tell their own position, so the kept part shows where the cut fell.
        juce::MemoryBlock data ((size_t) c.size);
        auto* bytes = static_cast<unsigned char*> (data.getData());
        // The letters repeat every 23 bytes. In the second case the kept part starts at 9437185 -
        // 2359296 = 7077889, and 7077889 % 23 is 7, so its first byte must be 'h'; a cut one byte
        // off would start with 'g' or 'i'.
        for (juce::int64 i = 0; i < c.size; ++i)
            bytes[i] = (unsigned char) ('a' + (i % 23));
        ASSERT_TRUE (logFile().replaceWithData (data.getData(), data.getSize()));

        initialize();

        juce::MemoryBlock after;
        ASSERT_TRUE (logFile().loadFileAsData (after));
        // The file must be longer than the kept part, otherwise the header text taken from behind
        // it below would start past the end of the block.
        ASSERT_GT ((juce::int64) after.getSize(), c.kept);
        EXPECT_EQ (0, std::memcmp (after.getData(), bytes + (c.size - c.kept), (size_t) c.kept));
        const juce::String rest (static_cast<const char*> (after.getData()) + c.kept, after.getSize() - (size_t) c.kept);
        EXPECT_TRUE (rest.startsWith ("\r\n\r\n**********")) << "the header follows the kept bytes";

        // File logging stops before the file is deleted, so that the next case can lay down its
        // own bytes under the same name.
        common::Logger::instance().setWriteToFile (false);
        logFile().deleteFile();
    }
}

TEST_F (RunningEnvironmentTest, TheConfigurationVersionGateAndTheKeptCopies)
{
    struct Case
    {
        // One app.config and its expected outcome. A null version writes no attribute at all, and
        // read tells whether the sections of the file end up in the configuration.
        const char* name;
        const char* root;
        const char* version;
        bool read;
        const char* warning; // empty: nothing logged
        const char* backup;  // empty: no copy kept
    };
    // Only a version above 5.1.2 or one that cannot be read is refused with a warning and a copy.
    // For "../../evil" the slashes are dropped from the copy's name, leaving "....evil" behind
    // "app.config.", so the copy stays in the same folder. A file with another root is passed over
    // silently, even with version 9.0.0.
    const Case cases[] {
        { "no version", "remote", nullptr, true, "", "" },
        { "same version", "remote", "5.1.2", true, "", "" },
        { "older version", "remote", "4.9.9", true, "", "" },
        { "newer release", "remote", "5.1.3", false, "The configuration has been saved using a greater version number (5.1.3 > 5.1.2)",
          "app.config.5.1.3.bak" },
        { "newer minor", "remote", "5.2.0", false, "The configuration has been saved using a greater version number (5.2.0 > 5.1.2)",
          "app.config.5.2.0.bak" },
        { "newer major", "remote", "6.0.0", false, "The configuration has been saved using a greater version number (6.0.0 > 5.1.2)",
          "app.config.6.0.0.bak" },
        { "invalid", "remote", "abc", false, "Invalid configuration version:", "app.config.abc.bak" },
        { "a path as version", "remote", "../../evil", false, "Invalid configuration version:", "app.config.....evil.bak" },
        { "another root", "lyrel", "9.0.0", false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::String attribute = c.version != nullptr ? " version=\"" + juce::String (c.version) + "\"" : juce::String();
        // Section A appears twice and B has its tag in capitals, so one file tests both which
        // duplicate wins and that the tag's case does not matter.
        writeConfig (c.root, attribute, section ("section", "A", "first") + section ("SECTION", "B", "upper") + section ("section", "A", "second"));
        // Read before initialize(), since the kept copy is compared with what the file held at
        // that moment.
        const auto original = configFile().loadFileAsString();
        records.clear();

        initialize();

        // The same configuration object is loaded case after case, so a refused file must also
        // leave none of the sections read in an earlier case.
        EXPECT_EQ (c.read, configuration.hasSection ("A"));
        if (c.read)
        {
            EXPECT_EQ (juce::String ("first"), configuration.getSection ("A").getValue<juce::String> ("v", {})) << "the first of two alike counts";
            EXPECT_EQ (juce::String ("upper"), configuration.getSection ("B").getValue<juce::String> ("v", {}));
        }

        const auto warnings = records.joinIntoString ("\n");
        // Without an expected warning, no record may even mention the word "configuration".
        if (juce::String (c.warning).isEmpty())
            EXPECT_FALSE (warnings.contains ("configuration")) << warnings;
        else
            EXPECT_TRUE (warnings.contains (c.warning)) << warnings;

        juce::Array<juce::File> copies;
        // The search does not go into subfolders, so a copy has to lie directly beside app.config
        // to be found.
        appData.findChildFiles (copies, juce::File::findFiles, false, "*.bak");
        if (juce::String (c.backup).isEmpty())
        {
            EXPECT_TRUE (copies.isEmpty());
        }
        else
        {
            ASSERT_EQ (1, copies.size());
            EXPECT_EQ (juce::String (c.backup), copies[0].getFileName());
            EXPECT_EQ (original, copies[0].loadFileAsString());

            // A save after a refused load writes app.config anew, which is when the copy becomes
            // the last place holding the newer file's content.
            ASSERT_TRUE (configuration.save());
            EXPECT_EQ (original, copies[0].loadFileAsString()) << "the save replaces app.config, not the copy";
            // The next case counts the copies again, so this one must not be left for it.
            copies[0].deleteFile();
        }
        configFile().deleteFile();
        common::Logger::instance().setWriteToFile (false);
    }
}

TEST_F (RunningEnvironmentTest, EverySaveWritesThePostInstallersSection)
{
    // The test makes no link between configuration and installer itself; initialize() alone has to
    // see to it that a save includes the installer's state.
    initialize();
    ASSERT_TRUE (configuration.save());
    const auto saved = juce::parseXML (configFile());
    ASSERT_NE (nullptr, saved);
    EXPECT_EQ (juce::String ("remote"), saved->getTagName());
    EXPECT_EQ (juce::String ("5.1.2"), saved->getStringAttribute ("version"));
    // The section and the value in it are both found by their name attribute, whatever their tags
    // are. The version is the text inside the inner element.
    const auto* section = saved->getChildByAttribute ("name", "PostInstaller");
    ASSERT_NE (nullptr, section);
    const auto* version = section->getChildByAttribute ("name", "Version");
    ASSERT_NE (nullptr, version);
    EXPECT_EQ (juce::String ("5.1.2"), version->getAllSubText());
}
} // namespace
