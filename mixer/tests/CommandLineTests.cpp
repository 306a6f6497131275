/*
 * Checks how start options are read and carried out, how the text of a second start picks an
 * action, and how the settings come together from defaults, a file and the environment. Most
 * option tests hand readCommandLine the callbacks of a Recorder, so an option leaves a word in a
 * list and does not quit or run anything. Tests that need state or settings files first point an
 * XDG variable at a temporary folder, since the paths follow from it. Later steps in those tests
 * build on the files left by earlier ones, so their order matters.
 */
#include "PipeWatch.h"
#include "ScopedEnvironment.h"

#include <mixer/ProductDictionary.h>
#include <mixer/SaveRestore.h>
#include <mixer/app/ApplicationSettings.h>
#include <mixer/app/CommandLine.h>
#include <mixer/MarquenUpdate.h>
#include <gtest/gtest.h>
#include <testsupport/TempFolder.h>

using namespace marquen;
using mixertest::ScopedEnvironment;

namespace
{
/** What the options did, in order. */
struct Recorder
{
    juce::StringArray events;
    // The callbacks hold a pointer to this Recorder, so it must outlive them. They are given by
    // position: quit, tests, GUI type.
    CommandLineActions actions()
    {
        return { [this] { events.add ("quit"); }, [this] { events.add ("tests"); },
                 [this] (juce::StringRef type) { events.add ("gui " + juce::String (type)); } };
    }
};

// Splits at spaces with no quote characters, so an argument containing a space cannot be written
// in these lines.
CommandLineValues read (const juce::String& line, Recorder& recorder)
{
    return readCommandLine (juce::StringArray::fromTokens (line, " ", {}), recorder.actions());
}
} // namespace

// An option with a value swallows the next argument whatever it looks like: "--preset --tests"
// gives the path "--tests" and runs no tests, and "-exitall" after "--clock-correction" is read as
// a number and gives 0. The last value wins when an option is repeated, and a missing one leaves
// the default. Options are case-sensitive, "--gui-type" needs its equals sign, and unknown
// arguments are passed over.
TEST (CommandLine, OptionsActInOrderAndValuesTakeTheNextArgument)
{
    const struct
    {
        const char* line;
        const char* events;
        const char* preset;
        float clock;
    } cases[] = {
        { "", "", "", 0.0f },
        { "--preset", "", "", 0.0f },
        { "--preset --tests", "", "--tests", 0.0f },
        { "--tests --preset a.xml --preset b.xml", "tests", "b.xml", 0.0f },
        { "--clock-correction 1.5 --clock-correction 2", "", "", 2.0f },
        { "--clock-correction -0.25", "", "", -0.25f },
        { "--clock-correction", "", "", 0.0f },
        { "--clock-correction -exitall", "", "", 0.0f },
        { "--gui-type=classic -exitall --gui-type=modern", "gui classic,quit,gui modern", "", 0.0f },
        { "--gui-type=MODERN -Hide -hide -EXITALL --Tests --gui-type classic", "", "", 0.0f },
        { "-exitall --tests unknown --preset p.xml", "quit,tests", "p.xml", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        Recorder recorder;
        const auto values = read (c.line, recorder);
        EXPECT_EQ (recorder.events.joinIntoString (","), c.events);
        EXPECT_EQ (values.presetPath, c.preset);
        // Comparing floats exactly works because 1.5, 2 and -0.25 have exact binary forms.
        EXPECT_EQ (values.clockCorrection, c.clock);
    }
}

TEST (CommandLine, ClockCorrectionThatIsNoFiniteNumberReadsAsZero)
{
    // 1e999 is too large even for a double, while 1e300 fits a double but not a float; both must
    // give 0 and not infinity.
    const struct { const char* text; float value; } cases[] = {
        { "abc", 0.0f }, { "0", 0.0f }, { "1e999", 0.0f }, { "-1e999", 0.0f }, { "1e300", 0.0f },
        { "nan", 0.0f }, { "inf", 0.0f }, { "1.5", 1.5f }, { "2", 2.0f }, { "-3.25", -3.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (readClockCorrection (c.text), c.value);
        // The same text goes through the whole command line too, so the option cannot drift from
        // the function that reads its value.
        Recorder recorder;
        EXPECT_EQ (readCommandLine ({ "--clock-correction", c.text }, recorder.actions()).clockCorrection, c.value);
    }
}

TEST (CommandLine, PresetPathResolvesAgainstHomeOrWorkingFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (resolvePresetPath ("~/p.xml"), home.getChildFile ("p.xml"));
    EXPECT_EQ (resolvePresetPath ("/tmp/p.xml"), juce::File ("/tmp/p.xml"));
    EXPECT_EQ (resolvePresetPath ("p.xml"), cwd.getChildFile ("p.xml"));
    // The ".." is resolved in the text alone, so "sub" does not have to exist.
    EXPECT_EQ (resolvePresetPath ("sub/../p.xml"), cwd.getChildFile ("p.xml"));
    // An empty path gives the null File and not the working folder, so that no preset can be told
    // from one that was named.
    EXPECT_EQ (resolvePresetPath (""), juce::File());
}

// Unlike readCommandLine, this does not split the text: a leading space, another case or two
// options together make it differ from "-exitall" and "-hide", and whatever differs opens the
// window.
TEST (CommandLine, SecondStartComparesTheWholeText)
{
    const struct { const char* text; SecondStart action; } cases[] = {
        { "-exitall", SecondStart::quit },        { "-hide", SecondStart::closeWindow },
        { "-exitall -hide", SecondStart::openWindow }, { "", SecondStart::openWindow },
        { "-EXITALL", SecondStart::openWindow },  { "-Hide", SecondStart::openWindow },
        { " -exitall", SecondStart::openWindow }, { "--preset p.xml", SecondStart::openWindow },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (readSecondStart (c.text), c.action);
    }
}

TEST (CommandLine, GuiTypeRewritesOnlyStateFilesWithAGuiElement)
{
    testsupport::TempFolder data;
    // Has to come before a state path is asked for; otherwise the test would work on the user's
    // own state files.
    ScopedEnvironment environment ("XDG_DATA_HOME", data.getFolder().getFullPathName().toRawUTF8());
    const auto definitions = ProductDictionary::getInstance()->getDefinitions();
    ASSERT_FALSE (definitions.isEmpty());
    const auto& product = *definitions.getFirst();
    const juce::File state (SaveRestore::getStateFilePath (product));

    setAllGuiTypes ("classic");
    EXPECT_FALSE (state.exists()) << "no state file: nothing written";

    ASSERT_TRUE (SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"), nullptr, product));
    // Keeps the whole text, so even a rewrite that changed nothing but the layout would be
    // noticed.
    const auto deviceOnly = state.loadFileAsString();
    setAllGuiTypes ("classic");
    EXPECT_EQ (state.loadFileAsString(), deviceOnly) << "a device element alone is left untouched";

    // The "kept" and "window-open" attributes are there to show that only the GUI type is
    // replaced. The stored type starts as "modern", so a file left alone would fail the check for
    // "classic".
    auto device = std::make_unique<juce::XmlElement> ("device");
    device->createNewChildElement ("mixer")->setAttribute ("kept", "yes");
    auto gui = std::make_unique<juce::XmlElement> ("gui");
    gui->setAttribute ("gui-type", "modern");
    gui->setAttribute ("window-open", "1");
    ASSERT_TRUE (SaveRestore::saveToStateFile (std::move (device), std::move (gui), product));

    Recorder recorder;
    // This time the option really rewrites the state files, twice in a row. The quit and tests
    // actions are left empty, as no option here calls for them.
    readCommandLine ({ "--gui-type=modern", "--gui-type=classic" },
                     { {}, {}, [] (juce::StringRef type) { setAllGuiTypes (type); } });
    const auto storedGui = SaveRestore::getGuiElementFromPreviousState (product);
    // An ASSERT, because the lines after it dereference the pointer; an EXPECT would go on and
    // crash.
    ASSERT_NE (storedGui, nullptr);
    EXPECT_EQ (storedGui->getStringAttribute ("gui-type"), "classic") << "the last option wins";
    EXPECT_EQ (storedGui->getStringAttribute ("window-open"), "1");
    const auto storedDevice = SaveRestore::getDeviceElementFromFile (state.getFullPathName(), product);
    ASSERT_NE (storedDevice, nullptr);
    ASSERT_NE (storedDevice->getChildByName ("mixer"), nullptr);
    EXPECT_EQ (storedDevice->getChildByName ("mixer")->getStringAttribute ("kept"), "yes");
}

//==============================================================================
TEST (ApplicationSettings, FileValuesWinOverDefaultsAndEnvironmentOverBoth)
{
    testsupport::TempFolder config;
    ScopedEnvironment environment ("XDG_CONFIG_HOME", config.getFolder().getFullPathName().toRawUTF8());
    // The environment goes before the file, so variables from the shell that runs the tests must
    // stay out until the step that sets them on purpose.
    environment.set ("LYREL_FIRMWARE_FEED_URL", nullptr);
    environment.set ("LYREL_SOFTWARE_FEED_URL", nullptr);
    const auto file = ApplicationSettings::getDefaultFile();
    EXPECT_EQ (file, config.getChildFile ("Marquen/Lyrel/settings.xml"));

    {
        // Built while there is no file: both feeds show their defaults, and the manual path, which
        // has none, is empty.
        const ApplicationSettings missing;
        EXPECT_EQ (missing.getFirmwareFeedUrl(), MarquenUpdate::defaultUpdateServerURL);
        EXPECT_EQ (missing.getSoftwareFeedUrl(), ApplicationSettings::defaultSoftwareFeedUrl);
        EXPECT_TRUE (missing.getSoftwareFeedUrl().startsWith ("https://update.marquen.com/"));
        EXPECT_EQ (missing.getManualPath(), "");
    }

    // Two entries carry a value and the third is present but empty, which has to count as not set.
    config.writeFile ("Marquen/Lyrel/settings.xml",
                      "<?xml version=\"1.0\"?>\n<PROPERTIES>\n"
                      "  <VALUE name=\"firmware-feed-url\" val=\"https://firmware.example/feed.json\"/>\n"
                      "  <VALUE name=\"manual-path\" val=\"/opt/lyrel/manual.pdf\"/>\n"
                      "  <VALUE name=\"software-feed-url\" val=\"\"/>\n"
                      "</PROPERTIES>\n");
    const auto before = file.loadFileAsString();
    {
        const ApplicationSettings stored;
        EXPECT_EQ (stored.getFirmwareFeedUrl(), "https://firmware.example/feed.json");
        EXPECT_EQ (stored.getSoftwareFeedUrl(), ApplicationSettings::defaultSoftwareFeedUrl) << "empty keeps the default";
        EXPECT_EQ (stored.getManualPath(), "/opt/lyrel/manual.pdf");

        // The update server's address is shared by the whole program, so it is put back for the
        // tests that follow. The check between is an EXPECT, which does not return early and skip
        // that.
        const auto previousFeed = MarquenUpdate::getUpdateServerURL();
        stored.apply();
        EXPECT_EQ (MarquenUpdate::getUpdateServerURL(), "https://firmware.example/feed.json");
        MarquenUpdate::setUpdateServerURL (previousFeed);
    }
    EXPECT_EQ (file.loadFileAsString(), before) << "the program only reads the file";

    // The file still names a firmware feed, so this shows the environment beating the file; for
    // the software feed, whose entry is empty, it beats the default.
    environment.set ("LYREL_FIRMWARE_FEED_URL", "http://127.0.0.1:1/firmware.json");
    environment.set ("LYREL_SOFTWARE_FEED_URL", "http://127.0.0.1:1/lyrel.json");
    const ApplicationSettings overridden;
    EXPECT_EQ (overridden.getFirmwareFeedUrl(), "http://127.0.0.1:1/firmware.json");
    EXPECT_EQ (overridden.getSoftwareFeedUrl(), "http://127.0.0.1:1/lyrel.json");

    // The text breaks off inside a tag and cannot be parsed. Both feed variables are still set and
    // would hide the defaults, so the manual path is what shows that nothing was taken from the
    // file.
    config.writeFile ("Marquen/Lyrel/settings.xml", "<PROPERTIES><VALUE name=");
    EXPECT_EQ (ApplicationSettings().getManualPath(), "") << "a broken file keeps the defaults";
}

TEST (ApplicationSettings, APipeOrAFolderAtThePlaceOfTheSettingsKeepsTheDefaultsSaysWhyAndNeverWaits)
{
    testsupport::TempFolder config;
    ScopedEnvironment environment ("XDG_CONFIG_HOME", config.getFolder().getFullPathName().toRawUTF8());
    environment.set ("LYREL_FIRMWARE_FEED_URL", nullptr);
    const auto file = ApplicationSettings::getDefaultFile();
    for (const char* what : { "a named pipe", "a folder" })
    {
        SCOPED_TRACE (what);
        // Clears away what the last turn left, so the pipe or folder is made at an empty place.
        file.getParentDirectory().deleteRecursively();
        mixertest::PipeWatch pipes;
        ASSERT_TRUE (juce::String (what) == "a folder" ? file.createDirectory().wasOk() : pipes.make (file));

        // Captures just the construction, and the log is compared as a whole: an extra message
        // would fail as surely as a missing one.
        testing::internal::CaptureStderr();
        const ApplicationSettings settings;
        const auto log = juce::String (testing::internal::GetCapturedStderr());
        EXPECT_FALSE (pipes.someoneWaited()) << "the settings were read from the pipe, waiting on it";
        EXPECT_EQ (settings.getFirmwareFeedUrl(), MarquenUpdate::defaultUpdateServerURL);
        EXPECT_EQ (log, "Lyrel: the settings were not read: " + file.getFullPathName() + ": " + what + ", not a file\n");
    }

    // A link to a settings file is read as the file.
    file.getParentDirectory().deleteRecursively();
    // The real file lies in a folder of its own, outside the one just deleted, so the link has to
    // lead to another place.
    const auto real = config.writeFile ("elsewhere/settings.xml",
                                        "<PROPERTIES><VALUE name=\"manual-path\" val=\"/opt/manual.pdf\"/></PROPERTIES>");
    // The settings folder went with the deletion above and must be there before a link can be made
    // in it.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Called on the target, with the place of the link as the argument; false means that something
    // already there would not be replaced.
    ASSERT_TRUE (real.createSymbolicLink (file, false));
    EXPECT_EQ (ApplicationSettings().getManualPath(), "/opt/manual.pdf");
}
