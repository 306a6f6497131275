/*
 * Exercises saving, listing, renaming, deleting and restoring mixer settings against real files in
 * a temporary folder that stands in for the XDG data folder. The fixture builds an interface on
 * the base fixture's audio object and hands out a new SaveRestore for each call, so what passes
 * from one step to the next lives in files or in the interface's mixer model. Tests act through
 * SaveRestore, then check the result by listing preset names, parsing the files, reading the error
 * text or looking at the requests that were sent. The environment variable has to be set before a
 * path is asked for, and the interface has to go before the base fixture is torn down. Later tests
 * put pipes, sockets, links and read-only folders in the way, mostly to check that a refused write
 * names the place and the reason and leaves what was there.
 */
#include "HostileDocuments.h"
#include "LyrelSimFixture.h"
#include "PipeWatch.h"

#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenInterface.h>
#include <mixer/SaveRestore.h>
#include <mixer/WindowContent.h>
#include <testsupport/TempFolder.h>
#include <testsupport/UnixSocket.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace mixertest;

namespace
{
/** Points the XDG data folder at a temporary folder for the test's lifetime. */
class DataFolder
{
public:
    DataFolder()
    {
        // The value is copied into a string before setenv runs, because the pointer getenv returns
        // may no longer be valid once the environment changes.
        const char* previous = std::getenv ("XDG_DATA_HOME");
        if (previous != nullptr)
            saved = previous;
        hadPrevious = previous != nullptr;
        ::setenv ("XDG_DATA_HOME", temp.getFolder().getFullPathName().toRawUTF8(), 1);
    }

    ~DataFolder()
    {
        // This body runs before the members are destroyed, so the variable stops pointing at the
        // temporary folder before that folder's object goes.
        if (hadPrevious)
            ::setenv ("XDG_DATA_HOME", saved.c_str(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");
    }

    // Public because tests also put their own files beside the product folder here: link targets,
    // exports and documents that must not be picked up.
    testsupport::TempFolder temp;

private:
    std::string saved;
    // Tells a variable that was unset from one set to an empty string. Both leave the saved text
    // empty, but the first must be unset again and the second set again.
    bool hadPrevious = false;
};

// A window content that does nothing except keep the settings it is given, as text. A test can
// then check both that the GUI part of a preset arrived and how many times it did.
struct RecordingContent : WindowContent
{
    void initialise() override {}
    void serialiseSettings (juce::XmlElement*) override {}
    // Kept as a string, so a test can search for an attribute such as window-width="900" without
    // holding on to XML elements.
    void restoreSerialisedSettings (juce::XmlElement settings) override { restored.push_back (settings.toString()); }
    int getMinimumWidth() const override { return 0; }
    int getMaximumWidth() const override { return 0; }
    int getFixedHeight() const override { return 0; }
    bool setVisibility (GuiProperty, bool) override { return false; }
    bool getVisibility (GuiProperty) override { return false; }
    void addListener (WindowContentListener*) override {}
    void removeListener (WindowContentListener*) override {}
    void showLoadPresetUI() override {}
    void showSavePresetUI() override {}
    std::vector<juce::String> restored;
};

// Fixture for tests that need both the data folder and an interface. Its members are constructed
// before SetUp runs, so the environment variable already points at the temporary folder when SetUp
// asks for the preset path.
class SaveRestoreTest : public LyrelSimTest
{
protected:
    void SetUp() override
    {
        LyrelSimTest::SetUp();
        // Comes after the base SetUp because it dereferences the audio object the base fixture
        // provides.
        interface = std::make_unique<MarquenInterface> (definition, *audio);
        presets = juce::File (SaveRestore::getPresetPath (definition));
    }

    void TearDown() override
    {
        // The interface was given a reference to the audio object, so it is destroyed before the
        // base fixture takes its own parts down.
        interface.reset();
        LyrelSimTest::TearDown();
    }

    // Returns a new object on each call, so nothing kept inside a SaveRestore can carry over from
    // a save to a later restore. Without an argument there is no window content, and GUI settings
    // in a preset have nowhere to go.
    SaveRestore saveRestore (WindowContent* content = nullptr) { return SaveRestore (interface.get(), content, definition); }

    juce::StringArray names()
    {
        // Starts from a new array each time because listPresets appends to the array it gets; a
        // reused one would show names from an earlier call.
        juce::Array<juce::String> list;
        SaveRestore::listPresets (definition, list);
        return juce::StringArray (list);
    }

    // Writes a minimal preset by hand, for cases a save would not produce: another product or
    // maker, a file in a subfolder, or two files with one name. The texts are joined into the XML
    // without escaping, so they must not contain quotes, ampersands or angle brackets.
    juce::File writePreset (const juce::String& fileName, const juce::String& name, const juce::String& product = "lyrel",
                            const juce::String& company = "marquen ltd")
    {
        auto file = presets.getChildFile (fileName);
        // Creates missing parent folders too, so a file name such as sub/nested.xml works even
        // before the preset folder exists.
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<preset company=\"" + company + "\" product=\"" + product + "\" name=\"" + name
                              + "\"><device/></preset>");
        return file;
    }

    // Declared first among the members, so it is destroyed last and the variable stays redirected
    // while the others go.
    DataFolder data;
    lyrelProductDefinition definition;
    std::unique_ptr<MarquenInterface> interface;
    juce::File presets;
};

//==============================================================================
TEST_F (SaveRestoreTest, FoldersFollowTheXdgDataFolder)
{
    const auto product = data.temp.getFolder().getChildFile ("Marquen/Lyrel");
    EXPECT_EQ (SaveRestore::getProductFolder (definition), product);
    // The preset path ends in a slash while the state file path does not, so code that joins file
    // names to the preset path can rely on the separator.
    EXPECT_EQ (SaveRestore::getPresetPath (definition), product.getChildFile ("presets").getFullPathName() + "/");
    EXPECT_EQ (SaveRestore::getStateFilePath (definition), product.getChildFile ("state.xml").getFullPathName());
}

TEST_F (SaveRestoreTest, ASavedPresetHasTheDocumentedForm)
{
    ASSERT_TRUE (saveRestore().savePreset ("Saturday Drum Overdub Mix"));
    // The file name comes from the preset name in lower case without spaces, cut to 20 characters:
    // "saturdaydrumoverdubmix" becomes "saturdaydrumoverdubm". The cut comes after the spaces are
    // removed, and the name attribute checked below keeps the whole text.
    const auto file = presets.getChildFile ("saturdaydrumoverdubm.xml");
    ASSERT_TRUE (file.existsAsFile());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"));
    auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "preset");
    const juce::StringArray attributes { "company", "product", "schema-version", "software-version", "name" };
    const juce::StringArray values { "marquen ltd", "lyrel", "0.1.0", "4.1.2", "Saturday Drum Overdub Mix" };
    // The count is checked first, so an extra attribute fails the test as well. The loop then
    // compares by position, which makes the order of the attributes part of the expected form.
    ASSERT_EQ (root->getNumAttributes(), attributes.size());
    for (int i = 0; i < attributes.size(); ++i)
    {
        EXPECT_EQ (root->getAttributeName (i), attributes[i]);
        EXPECT_EQ (root->getAttributeValue (i), values[i]);
    }
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "device");
    EXPECT_NE (root->getChildElement (0)->getChildByName ("mixer"), nullptr);
}

TEST_F (SaveRestoreTest, ExportTakesTheFileNameAndReplacesAForeignDocument)
{
    auto evening = data.temp.getChildFile ("Evening Mix.xml");
    // With an empty name the export is named after its file without the extension, so "Evening
    // Mix.xml" gives "Evening Mix". The second export passes a name, but starts from a file whose
    // root element is not a preset.
    ASSERT_TRUE (saveRestore().saveToFile (evening, {}));
    EXPECT_EQ (juce::parseXML (evening)->getStringAttribute ("name"), "Evening Mix");

    auto foreign = data.temp.writeFile ("foreign.xml", "<song><track/></song>");
    ASSERT_TRUE (saveRestore().saveToFile (foreign, "Export"));
    auto root = juce::parseXML (foreign);
    EXPECT_EQ (root->getTagName(), "preset") << "read back as a preset of this product";
    EXPECT_NE (SaveRestore::getDeviceElementFromFile (foreign.getFullPathName(), definition), nullptr);
}

TEST_F (SaveRestoreTest, PresetsAreListedSortedByCodePointAndFoundByExactName)
{
    for (auto name : { "gamma", "alpha", "Beta", "Mix" })
        ASSERT_TRUE (saveRestore().savePreset (name));
    // Five files follow, four of which must stay out of the list: a wrong product, a wrong maker,
    // a wrong root element and XML that breaks off. The fifth lies in a subfolder and must be
    // found, since the listing goes through subfolders too.
    writePreset ("other-product.xml", "Zeta", "aplo");
    writePreset ("other-maker.xml", "Eta", "lyrel", "someone else");
    data.temp.writeFile ("Marquen/Lyrel/presets/notes.xml", "<notes/>");
    data.temp.writeFile ("Marquen/Lyrel/presets/broken.xml", "<preset");
    writePreset ("sub/nested.xml", "Nested");

    // Capital letters come before small ones in code point order, so "Nested" precedes "alpha". An
    // alphabetical order that ignores case would put "alpha" first.
    EXPECT_EQ (names(), juce::StringArray ({ "Beta", "Mix", "Nested", "alpha", "gamma" }));
    EXPECT_TRUE (SaveRestore::presetExists ("Mix", definition));
    EXPECT_FALSE (SaveRestore::presetExists ("mix", definition));
    EXPECT_FALSE (SaveRestore::presetExists ("Zeta", definition));

    // One entry is there already and five presets are added, which gives six.
    juce::Array<juce::String> kept { "zz" };
    SaveRestore::listPresets (definition, kept);
    EXPECT_EQ (kept.size(), 6) << "the array is not cleared";
}

TEST_F (SaveRestoreTest, NamesThatMapToOneFileKeepBothPresets)
{
    ASSERT_TRUE (saveRestore().savePreset ("My Mix"));
    // "My Mix" and "mymix" both reduce to the stem "mymix". The second save must see that the file
    // belongs to another preset and take "mymix-2.xml" instead of replacing it.
    ASSERT_TRUE (saveRestore().savePreset ("mymix"));
    EXPECT_EQ (names(), juce::StringArray ({ "My Mix", "mymix" }));
    EXPECT_TRUE (presets.getChildFile ("mymix.xml").existsAsFile());
    EXPECT_TRUE (presets.getChildFile ("mymix-2.xml").existsAsFile());

    // A preset that is already stored is found by its name and written to its own file again. If
    // the save just looked for a free file name, a third file would appear here.
    ASSERT_TRUE (saveRestore().savePreset ("My Mix"));
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, false, "*.xml").size(), 2) << "saving again keeps its file";
}

TEST_F (SaveRestoreTest, PresetNamesStayInsideThePresetFolder)
{
    // The names hold path separators and parent folder steps. They must be stored exactly as given
    // in the XML while the file names drop what could lead out of the preset folder.
    for (auto name : { "../../x", "..", "/etc/passwd", "a\\b" })
        ASSERT_TRUE (saveRestore().savePreset (name)) << name;
    EXPECT_EQ (names(), juce::StringArray ({ "..", "../../x", "/etc/passwd", "a\\b" }));
    // Searches the whole temporary folder rather than just the preset folder, so a file written
    // one or two levels up would be found.
    for (auto& f : data.temp.getFolder().findChildFiles (juce::File::findFiles, true, "*"))
        EXPECT_TRUE (f.isAChildOf (presets)) << f.getFullPathName();
    // Only the "x" of "../../x" is left for the file name. Nothing usable is left of "..", so the
    // stem falls back to "preset" rather than being empty.
    EXPECT_EQ (SaveRestore::presetFileStem ("../../x"), "x");
    EXPECT_EQ (SaveRestore::presetFileStem (".."), "preset");
}

TEST_F (SaveRestoreTest, RenameCutsTheNameAndNamesTheFileAsASaveDoes)
{
    ASSERT_TRUE (saveRestore().savePreset ("Old"));
    ASSERT_TRUE (saveRestore().savePreset ("Other"));

    // Three refusals: the new name is taken, the new name is empty, and the old name does not
    // exist. The list afterwards shows that none of them changed a stored name.
    EXPECT_FALSE (SaveRestore::renamePreset ("Old", "Other", definition));
    EXPECT_FALSE (SaveRestore::renamePreset ("Old", "", definition));
    EXPECT_FALSE (SaveRestore::renamePreset ("Missing", "New", definition));
    EXPECT_EQ (names(), juce::StringArray ({ "Old", "Other" }));

    // The file takes the stored (cut) name, lower case and without spaces, as a save names it.
    ASSERT_TRUE (SaveRestore::renamePreset ("Old", "A Much Longer Name Than 20", definition));
    // The new name is cut to 20 characters, spaces included, which gives "A Much Longer Name T".
    // The file name is made from that cut name, so it is "amuchlongernamet" and has no trace of
    // the rest.
    EXPECT_EQ (names(), juce::StringArray ({ "A Much Longer Name T", "Other" }));
    EXPECT_TRUE (presets.getChildFile ("amuchlongernamet.xml").existsAsFile());
    EXPECT_FALSE (presets.getChildFile ("old.xml").existsAsFile());

    ASSERT_TRUE (SaveRestore::renamePreset ("Other", "Mix B", definition));
    EXPECT_TRUE (presets.getChildFile ("mixb.xml").existsAsFile());
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, false, "*.xml").size(), 2) << "the old files went";
    EXPECT_EQ (names(), juce::StringArray ({ "A Much Longer Name T", "Mix B" }));

    // A saved preset that takes the same file name keeps the renamed one's file.
    ASSERT_TRUE (saveRestore().savePreset ("mix b"));
    // "mix b" reduces to the stem "mixb", which the renamed "Mix B" already uses, so a third file
    // is needed. This works only if the rename left its file where a save looks for clashes.
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, false, "*.xml").size(), 3);
    EXPECT_EQ (names(), juce::StringArray ({ "A Much Longer Name T", "Mix B", "mix b" }));

    // The existence test takes the cut name, so no two presets come to share a name.
    EXPECT_FALSE (SaveRestore::renamePreset ("Mix B", "A Much Longer Name That Differs", definition));
}

//==============================================================================
namespace
{
/** Every file below the folder with its content. */
std::map<juce::String, juce::String> filesBelow (const juce::File& folder)
{
    // Comparing two of these maps shows files that were added, removed or changed. Folders are not
    // in the map, so a test that must notice a new empty folder has to check for it separately.
    std::map<juce::String, juce::String> files;
    for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        files[f.getFullPathName()] = f.loadFileAsString();
    return files;
}

bool runsAsRoot()
{
    // Uses the effective user, since that is what the system checks when it grants file access.
    // Root passes the permission checks that some tests rely on to make an operation fail.
    return ::geteuid() == 0;
}

/** A link at `place` with exactly this text as its target (relative or not). */
bool makeLink (const juce::String& target, const juce::File& place)
{
    // symlink does not look at the target, so links that lead nowhere or in a circle can be made
    // too. It fails, and this returns false, when something already stands at the place.
    return place.getParentDirectory().createDirectory() && ::symlink (target.toRawUTF8(), place.getFullPathName().toRawUTF8()) == 0;
}

/** The text of the link at the place; empty when no link stands there. */
juce::String linkText (const juce::File& place)
{
    char text[4096];
    // readlink does not add a terminating zero, so the returned length decides where the text
    // ends. It returns -1 when the place is missing or is no link, which gives the empty string.
    const auto length = ::readlink (place.getFullPathName().toRawUTF8(), text, sizeof (text));
    return length > 0 ? juce::String::fromUTF8 (text, (int) length) : juce::String();
}

/** Writes the text into a file, making its folder. */
bool writeText (const juce::File& file, const juce::String& text)
{
    return file.getParentDirectory().createDirectory() && file.replaceWithText (text);
}

/** Removes the folder with everything in it, sockets too (which juce::File takes for folders). */
void removeAll (const juce::File& folder)
{
    // With an error code, remove_all reports problems without throwing, and a folder that is not
    // there is no error. It removes links themselves and leaves what they lead to.
    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}

bool isPipe (const juce::File& place)
{
    struct stat st {};
    // lstat looks at the place itself and does not follow a link, so a link to a pipe does not
    // count as a pipe. It also does not open the pipe, which could block.
    return ::lstat (place.getFullPathName().toRawUTF8(), &st) == 0 && S_ISFIFO (st.st_mode);
}

} // namespace

TEST_F (SaveRestoreTest, AWriteInTheWayOfAFileOrFolderNamesWhereAndWhyAndChangesNothing)
{
    // What stands in the way here stands in root's way too.
    const auto product = SaveRestore::getProductFolder (definition);
    const juce::File state (SaveRestore::getStateFilePath (definition));
    // Each case first puts an obstacle in place, then tries a write that must fail. The expected
    // path is that of the obstacle, not of the file wanted: an export to exports/Mix.xml must name
    // "exports", which is a file where a folder is needed.
    struct Case
    {
        const char* what;
        std::function<void()> block;
        std::function<juce::Result()> write;
        juce::File named;
        const char* reason;
    };
    const Case cases[] = {
        { "a file where the preset folder should be", [&] { data.temp.writeFile ("Marquen/Lyrel/presets", "mine"); },
          [&] { return saveRestore().savePreset ("Mix A"); }, presets, "a file of this name is in the way" },
        { "a file where the product folder should be", [&] { data.temp.writeFile ("Marquen/Lyrel", "mine"); },
          [&] { return SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"), nullptr, definition); },
          product, "a file of this name is in the way" },
        { "a folder where the state file should be", [&] { data.temp.writeFile ("Marquen/Lyrel/state.xml/mine", "mine"); },
          [&] { return SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"), nullptr, definition); },
          state, "a folder, not a file" },
        { "an export into a file's place", [&] { data.temp.writeFile ("exports", "mine"); },
          [&] { return saveRestore().saveToFile (data.temp.getChildFile ("exports/Mix.xml"), {}); },
          data.temp.getChildFile ("exports"), "a file of this name is in the way" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Empties the whole temporary folder between cases, so one case's obstacle cannot be what
        // stops the next.
        data.temp.getFolder().deleteRecursively();
        data.temp.getFolder().createDirectory();
        c.block();
        // Taken after the obstacle is placed, so the comparison at the end covers its content as
        // well as any file the failed write might have left.
        const auto before = filesBelow (data.temp.getFolder());

        const auto written = c.write();
        ASSERT_TRUE (written.failed());
        EXPECT_TRUE (written.getErrorMessage().startsWith (c.named.getFullPathName() + ": ")) << written.getErrorMessage();
        EXPECT_TRUE (written.getErrorMessage().contains (c.reason)) << written.getErrorMessage();
        EXPECT_EQ (filesBelow (data.temp.getFolder()), before);
    }
}

TEST_F (SaveRestoreTest, InAFolderTheUserCannotWriteEveryPresetOperationSaysWhyAndChangesNothing)
{
    if (runsAsRoot())
        GTEST_SKIP() << "root writes in any folder: run as an ordinary user (as scripts/test.sh does)";

    ASSERT_TRUE (saveRestore().savePreset ("Mix A"));
    const auto mixA = presets.getChildFile ("mixa.xml");
    struct Case
    {
        const char* what;
        std::function<juce::Result()> write;
        juce::File named;
    };
    // Only the folder is made read-only, not mixa.xml, so the second case expects that even saving
    // over a stored preset needs write access to the folder. A failed rename must name the new
    // file, mixc.xml, and a failed delete the existing one.
    const Case cases[] = {
        { "saving a new preset", [&] { return saveRestore().savePreset ("Mix B"); }, presets.getChildFile ("mixb.xml") },
        { "saving a stored preset again", [&] { return saveRestore().savePreset ("Mix A"); }, mixA },
        { "renaming", [&] {
              // renamePreset returns a bool and gives its reason through the pointer, so this
              // turns it into the Result the loop expects. If no reason were filled in, the
              // message would stay empty and the comparison in the loop would fail.
              auto problem = juce::Result::ok();
              EXPECT_FALSE (SaveRestore::renamePreset ("Mix A", "Mix C", definition, &problem));
              return problem;
          }, presets.getChildFile ("mixc.xml") },
        { "deleting", [&] { return SaveRestore::deletePreset ("Mix A", definition); }, mixA },
    };

    // With 0500 the owner can still list and read the presets but cannot add, remove or rename
    // entries. The mode is set back to 0700 after the loop so that the temporary folder can be
    // cleared.
    ASSERT_EQ (::chmod (presets.getFullPathName().toRawUTF8(), 0500), 0);
    const auto before = filesBelow (data.temp.getFolder());
    for (const auto& c : cases)
    {
        // The checks in this loop are EXPECT and not ASSERT, so a failure does not leave the test
        // before the folder's permissions are restored.
        SCOPED_TRACE (c.what);
        const auto written = c.write();
        EXPECT_EQ (written.getErrorMessage(), c.named.getFullPathName() + ": Permission denied");
        EXPECT_EQ (filesBelow (data.temp.getFolder()), before);
        EXPECT_EQ (names(), juce::StringArray ({ "Mix A" }));
    }
    ::chmod (presets.getFullPathName().toRawUTF8(), 0700);
}

TEST_F (SaveRestoreTest, AStateFileThatCannotBeReadIsNeverWrittenOver)
{
    if (runsAsRoot())
        GTEST_SKIP() << "root reads any file: run as an ordinary user (as scripts/test.sh does)";

    const juce::File state (SaveRestore::getStateFilePath (definition));
    // The first save stores a GUI element, whose window-open value is read back at the end to show
    // that the old state is still usable and not just present.
    ASSERT_TRUE (SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"),
                                               juce::parseXML ("<gui window-open=\"1\"/>"), definition));
    const auto before = state.loadFileAsString();

    ASSERT_EQ (::chmod (state.getFullPathName().toRawUTF8(), 0), 0);
    // The failing save runs between two permission changes, and its result is checked only after
    // the file is readable again. A failed assertion then cannot leave the file locked, and the
    // content can be compared.
    const auto written = SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"), nullptr, definition);
    ::chmod (state.getFullPathName().toRawUTF8(), 0600);

    ASSERT_TRUE (written.failed());
    EXPECT_TRUE (written.getErrorMessage().startsWith (state.getFullPathName() + ": Permission denied")) << written.getErrorMessage();
    EXPECT_EQ (state.loadFileAsString(), before) << "what it held is still there";
    auto gui = SaveRestore::getGuiElementFromPreviousState (definition);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->getBoolAttribute ("window-open"));
}

TEST_F (SaveRestoreTest, ADamagedStateFileIsNeverWrittenOver)
{
    const juce::File state (SaveRestore::getStateFilePath (definition));
    ASSERT_TRUE (state.getParentDirectory().createDirectory());
    // The first text begins like a real state document but breaks off inside its elements; the
    // second is not XML at all. Both must be refused, since replacing either would lose what the
    // user might still recover.
    for (const char* damaged : { "<presets><preset company=\"marquen ltd\" product=\"lyrel\"><device>", "\x01\x02 no XML" })
    {
        SCOPED_TRACE (damaged);
        ASSERT_TRUE (state.replaceWithText (damaged));
        // Keeps what the refusal prints out of the test output. The capture must be ended before
        // the next round, because GoogleTest allows just one capture of this stream at a time.
        testing::internal::CaptureStderr();
        const auto written = SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"), nullptr, definition);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE (written.failed());
        EXPECT_TRUE (written.getErrorMessage().startsWith (state.getFullPathName() + ": not a document Lyrel can read"))
            << written.getErrorMessage();
        EXPECT_EQ (state.loadFileAsString(), damaged) << "what it held is still there";
    }
}

TEST_F (SaveRestoreTest, DeleteRemovesEveryFileOfTheName)
{
    // Saving a name again reuses its file, so two files with one name have to be written by hand.
    // Deleting must go on after the first match, or "Twice" would still be listed.
    writePreset ("one.xml", "Twice");
    writePreset ("two.xml", "Twice");
    writePreset ("three.xml", "Once");
    SaveRestore::deletePreset ("Twice", definition);
    EXPECT_EQ (names(), juce::StringArray ({ "Once" }));
}

TEST_F (SaveRestoreTest, DiscoverySkipsLinksAndOversizedFiles)
{
    auto outside = data.temp.writeFile ("elsewhere/linked.xml",
                                        "<preset company=\"marquen ltd\" product=\"lyrel\" name=\"Linked\"><device/></preset>");
    presets.createDirectory();
    // The linked file is a valid preset, so it could be listed for no other reason than following
    // a link. It is reachable in two ways, by a link to the file and by a link to its folder, and
    // neither may be followed.
    ASSERT_TRUE (outside.createSymbolicLink (presets.getChildFile ("linked.xml"), true));
    ASSERT_TRUE (outside.getParentDirectory().createSymbolicLink (presets.getChildFile ("linkedfolder"), true));

    juce::String big ("<preset company=\"marquen ltd\" product=\"lyrel\" name=\"Big\"><device/>");
    // Each "<pad/>" is 6 bytes. Dividing the limit by 6 rounds down by at most 5 bytes, and the 10
    // extra elements add 60, so the file is over the limit whatever its value. The document is
    // otherwise valid, so size is the only reason to skip it.
    big << juce::String::repeatedString ("<pad/>", (int) (SaveRestore::maximumPresetFileSize / 6) + 10) << "</preset>";
    presets.getChildFile ("big.xml").replaceWithText (big);
    writePreset ("small.xml", "Small");

    EXPECT_EQ (names(), juce::StringArray ({ "Small" }));
}

TEST_F (SaveRestoreTest, RestoringAPresetSendsItsDeviceSettingsAndGivesTheGuiToTheContent)
{
    auto* mixer = interface->getMixerModel();
    mixer->getOutputChannel (0)->setVolume (-12.0);
    ASSERT_TRUE (saveRestore().savePreset ("Loud"));
    mixer->getOutputChannel (0)->setVolume (-60.0);

    // The file is called loud.xml but the stored name is "Loud", so this shows that presets are
    // looked up by their stored name with its case, not by file name.
    saveRestore().restorePreset ("loud");
    EXPECT_DOUBLE_EQ (mixer->getOutputChannel (0)->getVolume(), -60.0) << "names are compared exactly";
    // Cleared just before the restore, so the requests checked below come from the restore and not
    // from the volume changes above.
    lyrel->clearRequestLog();
    saveRestore().restorePreset ("Loud");
    EXPECT_DOUBLE_EQ (mixer->getOutputChannel (0)->getVolume(), -12.0);
    EXPECT_FALSE (setRequests().empty());

    // A preset file with GUI settings: they go to the window content only when there is one.
    auto file = presets.getChildFile ("withgui.xml");
    // Starts from the saved preset to get real device settings, then gives it another name and a
    // GUI element. That makes one file which tests both halves of a restore.
    auto root = juce::parseXML (presets.getChildFile ("loud.xml"));
    root->setAttribute ("name", "With Gui");
    root->createNewChildElement ("GUI")->setAttribute ("window-width", 900);
    root->writeTo (file);
    // Set away from the stored -12 again; otherwise the check after the restore would pass even if
    // nothing had been applied.
    mixer->getOutputChannel (0)->setVolume (-60.0);
    saveRestore().restoreFromFile (file);
    EXPECT_DOUBLE_EQ (mixer->getOutputChannel (0)->getVolume(), -12.0);

    RecordingContent content;
    // The same file that was restored without a content is now restored with one. The GUI element
    // must arrive exactly once.
    saveRestore (&content).restorePreset ("With Gui");
    ASSERT_EQ (content.restored.size(), 1u);
    EXPECT_TRUE (content.restored[0].contains ("window-width=\"900\""));
}

TEST_F (SaveRestoreTest, StateFileKeepsOtherProductsAndUpgradesALonePreset)
{
    const juce::File state (SaveRestore::getStateFilePath (definition));
    state.getParentDirectory().createDirectory();

    // An older state file: a lone preset of this product as the root.
    state.replaceWithText ("<preset company=\"marquen ltd\" product=\"lyrel\"><device><old/></device></preset>");
    ASSERT_TRUE (SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"),
                                               std::make_unique<juce::XmlElement> ("gui"), definition));
    auto root = juce::parseXML (state);
    // The lone preset is moved under a new "presets" root, which has room for several products.
    // The child count of one shows that the old preset was filled again and not left beside a
    // second one.
    ASSERT_EQ (root->getTagName(), "presets");
    ASSERT_EQ (root->getNumChildElements(), 1) << "its preset is reused";
    // The state entry carries no name, unlike a saved preset.
    EXPECT_FALSE (root->getChildElement (0)->hasAttribute ("name"));

    // Another product's state in the same file stays where it is.
    root->createNewChildElement ("preset")->setAttribute ("product", "aplo");
    root->getChildElement (1)->setAttribute ("company", "marquen ltd");
    root->getChildElement (1)->createNewChildElement ("device")->setAttribute ("keep", "me");
    root->writeTo (state);

    auto gui = std::make_unique<juce::XmlElement> ("gui");
    gui->setAttribute ("window-open", 1);
    ASSERT_TRUE (SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"), std::move (gui), definition));
    root = juce::parseXML (state);
    // Still two entries: the save replaced its own product's part and left the other in place and
    // in order. The "keep" attribute shows that the other product's device settings were not
    // rebuilt either.
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("product"), "lyrel");
    EXPECT_EQ (root->getChildElement (1)->getChildElement (0)->getStringAttribute ("keep"), "me");

    EXPECT_NE (SaveRestore::getDeviceElementFromFile (state.getFullPathName(), definition), nullptr);
    auto previousGui = SaveRestore::getGuiElementFromPreviousState (definition);
    ASSERT_NE (previousGui, nullptr);
    EXPECT_TRUE (previousGui->getBoolAttribute ("window-open"));
    // A file that does not exist gives null, the same answer as a file without a matching preset,
    // so callers need one check for both.
    EXPECT_EQ (SaveRestore::getDeviceElementFromFile (data.temp.getChildFile ("none.xml").getFullPathName(), definition), nullptr);
}

TEST_F (SaveRestoreTest, HostileFilesAreRefusedAndEveryReaderKeepsWhatItHad)
{
    auto* mixer = interface->getMixerModel();
    mixer->getOutputChannel (0)->setVolume (-12.0);
    ASSERT_TRUE (saveRestore().savePreset ("Good"));
    // Differs from the -12 stored in "Good", so a hostile document that changed the volume, or a
    // restore that fell back to the good preset, would show up in the checks below.
    mixer->getOutputChannel (0)->setVolume (-30.0);
    const juce::File state (SaveRestore::getStateFilePath (definition));
    const auto hostile = presets.getChildFile ("hostile.xml");

    for (const auto& document : hostileDocuments())
    {
        SCOPED_TRACE (document.name);
        // The null line ending makes JUCE write the text unchanged. By default it would turn line
        // breaks into CRLF, and the readers would not see the exact bytes of the document.
        ASSERT_TRUE (hostile.replaceWithText (document.text, false, false, nullptr));
        // The same document goes into the state file, since the state is read by calls of its own,
        // and these have to refuse it as well.
        ASSERT_TRUE (state.replaceWithText (document.text, false, false, nullptr));
        lyrel->clearRequestLog();

        testing::internal::CaptureStderr();
        EXPECT_EQ (names(), juce::StringArray ({ "Good" }));
        EXPECT_FALSE (SaveRestore::presetExists (document.name, definition));
        saveRestore().restorePreset (document.name);
        saveRestore().restoreFromFile (hostile);
        EXPECT_EQ (SaveRestore::getDeviceElementFromFile (hostile.getFullPathName(), definition), nullptr);
        EXPECT_EQ (SaveRestore::getDeviceElementFromFile (state.getFullPathName(), definition), nullptr);
        EXPECT_EQ (SaveRestore::getGuiElementFromPreviousState (definition), nullptr);
        const auto log = testing::internal::GetCapturedStderr();

        // The log must name both files, which shows that each was refused by the XML check and did
        // not just yield nothing for another reason.
        EXPECT_NE (log.find ("XML refused (" + hostile.getFullPathName().toStdString() + "): "), std::string::npos);
        EXPECT_NE (log.find ("XML refused (" + state.getFullPathName().toStdString() + "): "), std::string::npos);
        EXPECT_TRUE (setRequests().empty()) << "nothing reached the interface";
        EXPECT_DOUBLE_EQ (mixer->getOutputChannel (0)->getVolume(), -30.0);
    }

    // The good preset is still found and applied.
    saveRestore().restorePreset ("Good");
    EXPECT_DOUBLE_EQ (mixer->getOutputChannel (0)->getVolume(), -12.0);
}

//==============================================================================
TEST_F (SaveRestoreTest, WhatIsNotAPlainFileIsNeverWaitedOnToldAsUnreadableAndNeverWrittenOver)
{
    const juce::File state (SaveRestore::getStateFilePath (definition));
    // A lambda, so the state file is looked at again on each call, after each case has put
    // something else in its place.
    const auto reasonAtState = [&] { return SaveRestore::checkStateFileReadable (definition).getErrorMessage(); };

    // What the start's look at the state file says of each thing that is no file.
    {
        mixertest::PipeWatch pipes;
        // Lies outside the product folder, so the clearing between cases leaves it alone and the
        // link to it still leads to a pipe.
        const auto elsewhere = data.temp.getChildFile ("elsewhere/pipe");
        ASSERT_TRUE (pipes.make (elsewhere));
        struct Case
        {
            const char* what;
            std::function<bool()> make;
            const char* reason;
        };
        // Declared outside the cases so that the socket stays open after the function that makes
        // it returns. It is released at the end of each round, before the folder is cleared for
        // the next case.
        std::unique_ptr<testsupport::UnixSocket> socket;
        const Case cases[] = {
            { "a named pipe", [&] { return pipes.make (state); }, "a named pipe, not a file" },
            { "a link to a named pipe", [&] { return makeLink (elsewhere.getFullPathName(), state); }, "a link to a named pipe, not a file" },
            { "a socket", [&] { socket = std::make_unique<testsupport::UnixSocket> (state); return socket->isBound(); }, "a socket, not a file" },
            { "a link to a device", [&] { return makeLink ("/dev/null", state); }, "a link to a device, not a file" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            removeAll (state.getParentDirectory());
            ASSERT_TRUE (state.getParentDirectory().createDirectory());
            ASSERT_TRUE (c.make());
            testing::internal::CaptureStderr();
            EXPECT_EQ (reasonAtState(), state.getFullPathName() + ": " + c.reason);
            // An empty problem means there was nothing to set aside. A thing that is not a file
            // must not be treated as a damaged document and moved away.
            EXPECT_EQ (SaveRestore::setAsideDamagedStateFile (definition).problem, "") << "it is not moved aside as damaged";
            testing::internal::GetCapturedStderr();
            socket.reset();
        }
        EXPECT_FALSE (pipes.someoneWaited()) << "something opened a pipe and waited on it";
    }

    // A pipe at the state file, among the presets (as x.xml) and chosen as a file: every reader
    // and writer passes it by or refuses it, without waiting on it, and it stays.
    removeAll (state.getParentDirectory());
    ASSERT_TRUE (saveRestore().savePreset ("Good"));
    mixertest::PipeWatch pipes;
    const auto stray = presets.getChildFile ("x.xml");
    const auto chosen = data.temp.getChildFile ("exports/chosen.xml");
    // One pipe for each way a path is reached: the fixed state path, the search through the preset
    // folder, and a path the user picks.
    for (const auto& pipe : { state, stray, chosen })
        ASSERT_TRUE (pipes.make (pipe));
    const auto stateText = state.getFullPathName() + ": a named pipe, not a file";
    const auto chosenText = chosen.getFullPathName() + ": a named pipe, not a file";
    // Only the refused writes add this ending; the readers give the plain reason. The two kinds of
    // message are therefore compared separately below.
    const juce::String leftAsItIs ("; it could not be read, so it was left as it is");

    testing::internal::CaptureStderr();
    EXPECT_EQ (reasonAtState(), stateText);
    EXPECT_EQ (SaveRestore::getGuiElementFromPreviousState (definition), nullptr);
    EXPECT_EQ (SaveRestore::getDeviceElementFromFile (state.getFullPathName(), definition), nullptr);
    EXPECT_EQ (SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"), nullptr, definition).getErrorMessage(),
               stateText + leftAsItIs);

    EXPECT_EQ (names(), juce::StringArray ({ "Good" })) << "the Load page's list passes the pipe by";
    // The name "x" would normally go to x.xml, where the pipe stands. The file name counts as
    // taken even though no preset is stored there, so the preset goes to x-2.xml.
    ASSERT_TRUE (saveRestore().savePreset ("x"));
    EXPECT_TRUE (presets.getChildFile ("x-2.xml").existsAsFile()) << "a new preset takes a file of its own";
    EXPECT_EQ (names(), juce::StringArray ({ "Good", "x" }));
    // Renaming and deleting search the folder for a stored name too, so they also have to pass the
    // pipe without opening it.
    EXPECT_TRUE (SaveRestore::renamePreset ("x", "y", definition));
    EXPECT_TRUE (SaveRestore::deletePreset ("y", definition));

    lyrel->clearRequestLog();
    EXPECT_EQ (saveRestore().restoreFromFile (chosen).getErrorMessage(), chosenText);
    EXPECT_EQ (saveRestore().saveToFile (chosen, {}).getErrorMessage(), chosenText + leftAsItIs);
    EXPECT_EQ (SaveRestore::getDeviceElementFromFile (chosen.getFullPathName(), definition), nullptr);
    testing::internal::GetCapturedStderr();

    EXPECT_FALSE (pipes.someoneWaited()) << "something opened a pipe and waited on it";
    // Checked on the places themselves, without opening them: a write that replaced a pipe by an
    // ordinary file would have succeeded, but would fail here.
    for (const auto& pipe : { state, stray, chosen })
        EXPECT_TRUE (isPipe (pipe)) << pipe.getFullPathName() << " stays as it was";
    EXPECT_TRUE (setRequests().empty()) << "nothing reached the interface";
}

TEST_F (SaveRestoreTest, AStateFileOrExportThatIsALinkIsWrittenWhereItLeadsAndTheLinkStays)
{
    const juce::File state (SaveRestore::getStateFilePath (definition));
    const auto product = state.getParentDirectory();
    const auto root = data.temp.getFolder();
    // Each case makes a link and names the file at its end. The write must change that file and
    // leave the link alone; replacing the link by a file would cut the user's own arrangement of
    // folders.
    struct Case
    {
        const char* what;
        juce::File place;                  // where the link stands
        std::function<bool()> make;        // the link, and what it leads to
        juce::File target;                 // the file it leads to
        bool targetWasThere;
    };
    const auto export_ = root.getChildFile ("exports/mine.xml");
    const Case cases[] = {
        { "a link naming its target in full", state,
          [&] { return writeText (root.getChildFile ("real/state.xml"), "<presets/>") && makeLink (root.getChildFile ("real/state.xml").getFullPathName(), state); },
          root.getChildFile ("real/state.xml"), true },
        { "a link naming its target from its own folder", state,
          [&] { return writeText (root.getChildFile ("real/state.xml"), "<presets/>") && makeLink ("../../real/state.xml", state); },
          root.getChildFile ("real/state.xml"), true },
        // "via/.." is the folder above the one via leads to, not the product folder.
        { "a chain of links through a linked folder", state,
          [&] {
              // The state file leads to hop.xml, and that to via/../target.xml. Since via leads to
              // deep/inner, the step up lands in deep and the file is deep/target.xml. Shortening
              // the text "via/.." before following the link would wrongly give target.xml in the
              // product folder.
              return root.getChildFile ("deep/inner").createDirectory() && writeText (root.getChildFile ("deep/target.xml"), "<presets/>")
                     && makeLink (root.getChildFile ("deep/inner").getFullPathName(), product.getChildFile ("via"))
                     && makeLink ("via/../target.xml", product.getChildFile ("hop.xml")) && makeLink ("hop.xml", state);
          },
          root.getChildFile ("deep/target.xml"), true },
        { "a link leading nowhere yet, into a folder that is there", state,
          [&] { return root.getChildFile ("real").createDirectory() && makeLink ("../../real/new.xml", state); },
          root.getChildFile ("real/new.xml"), false },
        { "an export chosen through a link", export_,
          [&] { return writeText (root.getChildFile ("real/mine.xml"), "<song/>") && makeLink ("../real/mine.xml", export_); },
          root.getChildFile ("real/mine.xml"), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        root.deleteRecursively();
        ASSERT_TRUE (product.createDirectory());
        ASSERT_TRUE (c.make());
        const auto text = linkText (c.place);
        if (c.targetWasThere)
        {
            // A mode set on purpose, so the check after the write can tell kept permissions from
            // those a newly made file would get.
            ASSERT_EQ (::chmod (c.target.getFullPathName().toRawUTF8(), 0640), 0);
        }
        // Hidden files are left out of this count but included in the one after the write. A
        // hidden helper file left beside the target would therefore make the numbers differ.
        const auto filesBefore = c.target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");

        juce::Result written = juce::Result::ok();
        if (c.place == state)
            written = SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"), juce::parseXML ("<gui window-open=\"1\"/>"), definition);
        else
            written = saveRestore().saveToFile (c.place, "Mine");
        ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();

        EXPECT_EQ (linkText (c.place), text) << "the link stays as it was";
        // Parses the target by its own path and not through the link, so a file written in place
        // of the link would not be mistaken for success.
        auto document = juce::parseXML (c.target);
        ASSERT_NE (document, nullptr) << "the file it leads to holds what was written";
        if (c.place == state)
        {
            EXPECT_EQ (document->getTagName(), "presets");
            auto gui = SaveRestore::getGuiElementFromPreviousState (definition);
            ASSERT_NE (gui, nullptr) << "read back through the link";
            EXPECT_TRUE (gui->getBoolAttribute ("window-open"));
        }
        else
        {
            EXPECT_EQ (document->getStringAttribute ("name"), "Mine");
        }
        struct stat st {};
        ASSERT_EQ (::stat (c.target.getFullPathName().toRawUTF8(), &st), 0);
        if (c.targetWasThere)
        {
            // The mask keeps the permission bits and drops the file type, which stat returns in
            // the same number.
            EXPECT_EQ (st.st_mode & 07777, 0640u) << "the file keeps its permissions";
        }
        // A target that was not there before adds one entry, so the link that led nowhere allows
        // one more; the other cases must end with the same count.
        EXPECT_EQ (c.target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"),
                   filesBefore + (c.targetWasThere ? 0 : 1))
            << "nothing left beside it";
    }
}

TEST_F (SaveRestoreTest, AStateLinkThatLeadsNowhereWritableFailsSaysWhyAndChangesNothing)
{
    const juce::File state (SaveRestore::getStateFilePath (definition));
    const auto root = data.temp.getFolder();
    struct Case
    {
        const char* what;
        std::function<bool()> make;
        juce::String reason;
        bool needsOrdinaryUser;
    };
    const auto readOnly = root.getChildFile ("readonly");
    const Case cases[] = {
        { "a link into a folder that is not there", [&] { return makeLink ("../../missing/state.xml", state); },
          "a link to " + state.getParentDirectory().getFullPathName() + "/../../missing/state.xml: No such file or directory", false },
        { "a link into a folder the user cannot write", [&] {
              // The file has to be written and the link made before the folder is set to 0500,
              // since nothing can be added to it after that.
              return writeText (readOnly.getChildFile ("state.xml"), "<presets/>")
                     && makeLink (readOnly.getChildFile ("state.xml").getFullPathName(), state)
                     && ::chmod (readOnly.getFullPathName().toRawUTF8(), 0500) == 0;
          },
          "a link to " + readOnly.getChildFile ("state.xml").getFullPathName() + ": Permission denied", true },
        { "a link that leads back to itself", [&] { return makeLink ("loop.xml", state) && makeLink ("state.xml", state.getSiblingFile ("loop.xml")); },
          "Too many levels of symbolic links", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.needsOrdinaryUser && runsAsRoot())
            continue; // root writes in any folder: run as an ordinary user (as scripts/test.sh does)
        ::chmod (readOnly.getFullPathName().toRawUTF8(), 0700);
        // The folder is made writable just before this, as an earlier round may have left it at
        // 0500 and its content could then not be removed. In rounds where it does not exist, that
        // change fails without effect.
        root.deleteRecursively();
        ASSERT_TRUE (state.getParentDirectory().createDirectory());
        ASSERT_TRUE (c.make());
        const auto text = linkText (state);
        const auto before = filesBelow (root);

        const auto written = SaveRestore::saveToStateFile (std::make_unique<juce::XmlElement> ("device"), nullptr, definition);
        ASSERT_TRUE (written.failed());
        EXPECT_TRUE (written.getErrorMessage().startsWith (state.getFullPathName() + ": " + c.reason)) << written.getErrorMessage();
        EXPECT_EQ (linkText (state), text) << "the link stays as it was";
        EXPECT_EQ (filesBelow (root), before) << "nothing written, nothing made";
        // The comparison above covers files only, so an empty folder made on the way to the link's
        // target would escape it. This catches that.
        EXPECT_FALSE (root.getChildFile ("missing").exists());
    }
    ::chmod (readOnly.getFullPathName().toRawUTF8(), 0700);
}

TEST_F (SaveRestoreTest, ANewPresetNeverTakesTheFileNameOfALink)
{
    // A link leading nowhere where the new preset's file would go: the preset gets a file of
    // its own in the folder, the link stays and nothing is made where it leads.
    const auto elsewhere = data.temp.getChildFile ("elsewhere/mix.xml");
    // The folder the link leads into exists, so writing through the link would succeed. That makes
    // the missing file below proof that the link was not followed.
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE (makeLink (elsewhere.getFullPathName(), presets.getChildFile ("mix.xml")));

    ASSERT_TRUE (saveRestore().savePreset ("Mix"));
    // A link that leads nowhere looks absent to a check that follows it. The save must still count
    // the name mix.xml as taken and move on to the next number.
    EXPECT_TRUE (presets.getChildFile ("mix-2.xml").existsAsFile());
    EXPECT_EQ (linkText (presets.getChildFile ("mix.xml")), elsewhere.getFullPathName());
    EXPECT_FALSE (elsewhere.exists());
    EXPECT_EQ (names(), juce::StringArray ({ "Mix" }));

    ASSERT_TRUE (saveRestore().savePreset ("Other"));
    // "mix" differs from the stored "Mix" by case, so the rename is allowed, but it wants the same
    // file name. Both mix.xml and mix-2.xml are taken by now, so it must find another without
    // touching the link.
    ASSERT_TRUE (SaveRestore::renamePreset ("Other", "mix", definition));
    EXPECT_EQ (linkText (presets.getChildFile ("mix.xml")), elsewhere.getFullPathName()) << "nor does a renamed one";
    EXPECT_FALSE (elsewhere.exists());
    EXPECT_EQ (names(), juce::StringArray ({ "Mix", "mix" }));
}
} // namespace
