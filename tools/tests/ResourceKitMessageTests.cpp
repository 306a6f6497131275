/*
 * Checks that the user messages the program's sources ask for have texts in the resource pack, and
 * tries out the scanner that finds them on small snippets. scanProgram() feeds the source tree to
 * the scanner and program() keeps the result for the pack tests. Ids the scanner can name are
 * looked up directly, together with their number of arguments. Ids computed at run time go through
 * the hand-written table of computedIds(), which lists what each expression can ask for. The
 * snippet tests use scanSnippet() and idsOf() instead and need no pack.
 */
#include "MessageIdScanner.h"
#include "ResourceKitFixture.h"

#include <VxCommon/UserMessages.h>

#include <functional>

using kittest::PackTest;

namespace
{
/** The placeholder numbers a text holds, "{1}" to "{9}". */
std::set<int> placeholdersOf (const juce::String& text)
{
    // A set, so a placeholder used twice counts once: "{1} of {2}, {1}" gives 1 and 2. The pattern
    // wants exactly one character between the braces and that character must be a digit, so "{10}"
    // and "{x}" are passed over. A brace at the very end fails the pattern before the character
    // after it is read. "{0}" would be collected as well, and then matches no expected set, since
    // those start at 1.
    std::set<int> found;
    for (int i = text.indexOf ("{"); i >= 0; i = text.indexOf (i + 1, "{"))
        if (text.substring (i).matchesWildcard ("{?}*", true) && juce::CharacterFunctions::isDigit (text[i + 1]))
            found.insert (text[i + 1] - '0');
    return found;
}

/** Orrinet's own sources, without their tests and the simulated units. */
msgscan::Result scanProgram()
{
    const juce::File root (VX_SOURCE_ROOT);
    msgscan::Scanner scanner;
    // Only these folders are read, with their subfolders. A library that is not listed here has
    // none of its messages checked, so a new one must be added.
    for (const auto* folder : { "VxCommon", "VxModel", "VxUSB", "VxDravonHardware", "VxDravonModel", "VxAudio", "VxEcosystem", "VxGUI",
                                "VxEcosystemGUI", "VxOrrinet", "Apps/Orrinet" })
        for (const auto& entry : juce::RangedDirectoryIterator (root.getChildFile (folder), true, "*.cpp;*.h"))
        {
            // The path is made relative to the root and given forward slashes, so the filter below
            // works the same on Windows and does not depend on where the source tree lies.
            const auto path = entry.getFile().getRelativePathFrom (root).replaceCharacter ('\\', '/');
            // Both names are matched with their slashes, so only whole folder names count:
            // "VxGUI/tests/A.cpp" is skipped, "VxGUI/testsupport/A.cpp" is not.
            if (path.contains ("/tests/") || path.contains ("/sim/"))
                continue;
            scanner.addSource (path.toStdString(), entry.getFile().loadFileAsString().toStdString());
        }
    return scanner.scan();
}

// Scans on the first call and returns the same result afterwards, so the tests that need it read
// the source tree once per run. The reference stays valid until the program ends.
const msgscan::Result& program()
{
    static const auto result = scanProgram();
    return result;
}

// Puts the stem before each name and adds no separator, so a stem that names a group must end in
// "/": "FileExtensions/" with "vxf" gives "FileExtensions/vxf".
juce::StringArray expand (const juce::String& stem, const juce::StringArray& names)
{
    juce::StringArray ids;
    for (const auto& name : names)
        ids.add (stem + name);
    return ids;
}

// Counts from 0 to count - 1. The stem "Common/BankNames/Bank" with 4 gives
// "Common/BankNames/Bank0" to "Common/BankNames/Bank3", and a suffix such as "/Label" follows the
// number.
juce::StringArray numbered (const juce::String& stem, int count, const juce::String& suffix = {})
{
    juce::StringArray ids;
    for (int i = 0; i < count; ++i)
        ids.add (stem + juce::String (i) + suffix);
    return ids;
}

/** The places that compute an id at run time, and every id each can ask for. Ids that come
    from resources (mockups, unit models) are checked with those resources. */
struct Computed
{
    // The file name without folders, as msgscan::Dynamic::file holds it.
    const char* file;
    // Must be spelled as the scanner reports it, with a blank between tokens: "juce :: String ( n
    // )", not "juce::String (n)". Renaming a variable in the program's expression therefore means
    // changing the entry here.
    const char* expression;
    // Returns full ids, group included. An empty list marks the expression as known without
    // checking any id for it here.
    std::function<juce::StringArray()> ids;
};

// Returns a reference to one static table. The search in the test below calls this function
// separately for the begin and the end, which works only because both iterators then belong to the
// same vector.
const std::vector<Computed>& computedIds()
{
    // The lists shared by several entries are static, so the lambdas in the table can use them
    // without a capture and they outlive the call. The code asks for bank - 1, so bank 1 is
    // "Bank0" and bank 4 is "Bank3".
    static const juce::StringArray banks = numbered ("Common/BankNames/Bank", 4);
    // Used for the error codes of both Steps.cpp and LoginManager.cpp. A new code that either can
    // return belongs here, or its text goes unchecked.
    static const juce::StringArray signUpErrors = expand ("Dialogs/UserAccount/SignUp/Errors/",
        { "UnexpectedError", "ServerError", "InvalidEmail", "InvalidPassword", "InvalidPasswordConfirmation", "EmailAlreadyRegistered",
          "EmptyField", "InvalidBirthDate", "InvalidCountry", "InvalidState", "EmailNotValidated" });
    // The names are joined to the group unchanged, so their case and hyphens must agree with the
    // ids in the pack.
    static const juce::StringArray setupNames = expand ("Dialogs/SetupManager/",
        { "level", "mute", "on-off", "footswitch-a", "footswitch-hold-a", "footswitch-b", "footswitch-hold-b",
          "spdif-frequency", "spdif-mode", "midi-channel", "midi-cc", "midi-pc", "optimisation", "brightness",
          "white-led", "voicing", "sync", "space-pot", "space", "screensaver-type", "screensaver-time", "rate",
          "output", "load-box", "latency-mode", "input", "gain-mode", "fan", "aux-mute", "aux-level", "auto-gain" });
    // An entry is found by file and expression together, which is why the same bank expression
    // stands here once for each file that uses it. The entries with an empty list are those whose
    // ids come from a model or mockup.
    static const std::vector<Computed> table {
        { "WellKnownFileExtension.cpp", "extension_", [] { return expand ("FileExtensions/", { "vxtb", "vxfc", "vxf", "kfu" }); } },
        { "ParameterEditor.cpp", "\"Item\" + juce :: String ( value )", [] { return juce::StringArray(); } },  // the model's context
        { "WidgetBuilders.cpp", "id", [] { return juce::StringArray(); } },                     // the mockup's tooltip
        { "WidgetBuilders.cpp", "context . messagePath", [] { return juce::StringArray(); } },  // the mockup's message path
        { "Reverb.cpp", "juce :: String ( n )", [] { return numbered ("Common/RoomNames/", 9); } },
        { "SimulationSections.cpp", "juce :: String ( n )", [] { return numbered ("Common/PowerAmpNames/", 8); } },
        { "Steps.cpp", "result . errorCode", [] { return signUpErrors; } },
        { "LoginManager.cpp", "started . errorCode", [] { return signUpErrors; } },
        { "SessionInitializationCommand.cpp", "\"Bank\" + juce :: String ( bank - 1 )", [] { return banks; } },
        { "LoadBackupCommand.cpp", "\"Bank\" + juce :: String ( bank - 1 )", [] { return banks; } },
        { "BackupCommands.cpp", "\"Bank\" + juce :: String ( bank_ - 1 )", [] { return banks; } },
        { "DefaultIRPopupMenu.cpp", "\"Bank\" + position", [] { return numbered ("Windows/DravonWindow/UserIRManager/Bank", 4); } },
        { "UserIRSlotList.cpp", "\"Bank\" + juce :: String ( ( int ) i )", [] { return numbered ("Windows/DravonWindow/UserIRManager/Bank", 4); } },
        { "UserIROptionComponent.cpp", "id + \"/Label\"",
          [] { return numbered ("Windows/DravonWindow/UserIRManager/Options/definition_id_", 4, "/Label"); } },
        { "UserIROptionComponent.cpp", "id + \"/Tooltip\"",
          [] { return numbered ("Windows/DravonWindow/UserIRManager/Options/definition_id_", 4, "/Tooltip"); } },
        { "DravonWindowDeviceCustomization.cpp", "stem + \"/\" + what",
          [] { return expand ("Windows/DravonWindow/", { "Simulation/Name", "Simulation/Tooltip", "Arcade/Name", "Arcade/Tooltip",
                                                         "User IR/Name", "User IR/Tooltip" }); } },
        { "DravonWindowDeviceCustomization.cpp", "stem + \"/Title\"",
          [] { return expand ("Windows/DravonWindow/", { "Simulation/Title", "Arcade/Title", "User IR/Title" }); } },
        { "UnitSetupDialog.cpp", "parameter -> getRootParameter ( ) . getName ( )", [] { return setupNames; } },
        // The setting a change of which the unit did not take.
        { "UnitSetupDialog.cpp", "event . parameter . getRootParameter ( ) . getName ( )", [] { return setupNames; } },
        // What an empty unit lacks.
        { "RackedDravon.cpp", "title", [] { return expand ("Dialogs/LoadBackup/", { "TitlePresets", "TitleCabinetsAndPresets", "TitleCabinets" }); } },
    };
    return table;
}

// Scans texts given as pairs of path and source, without touching the disk. All files are added
// before the one scan, so a class declared in one snippet can be used in another.
msgscan::Result scanSnippet (const std::vector<std::pair<std::string, std::string>>& files)
{
    msgscan::Scanner scanner;
    for (const auto& [path, text] : files)
        scanner.addSource (path, text);
    return scanner.scan();
}

// Drops order, duplicates, argument counts and places, so a test can compare just which ids were
// found. Tests that care about the rest look at the uses themselves.
std::set<std::string> idsOf (const msgscan::Result& result)
{
    std::set<std::string> ids;
    for (const auto& use : result.uses)
        ids.insert (use.fullId);
    return ids;
}
} // namespace

//==============================================================================
TEST (MessageIdScanner, FollowsAccessorsAndGroupsHandedToCommandsThroughEveryCaller)
{
    // A command asks ids of the group it is handed; it is launched from two tabs, run next by a
    // restore that was itself handed a group, and built by a derived command that passes its
    // own accessor on. A second command takes the name of a group.
    const auto result = scanSnippet ({
        { "Send.h", R"(
            class SendCommand : public Command
            {
            public:
                SendCommand (common::UserMessageAccessor accessor, int slot, int timeoutMs = 10);
            private:
                common::UserMessageAccessor accessor_;
            };
            class Copy : public Command
            {
            public:
                Copy (const juce::File& folder, int bank, const juce::String& progressGroup, int timeoutMs = 5);
                Copy (const juce::File& folder, int bank, const std::list<Entry>& entries, const juce::String& progressGroup, int timeoutMs = 5);
            private:
                common::UserMessageAccessor progressTexts_;
            };)" },
        { "Send.cpp", R"(
            SendCommand::SendCommand (common::UserMessageAccessor accessor, int slot, int timeoutMs)
                : accessor_ (std::move (accessor)), slot_ (slot) {}
            Status SendCommand::start()
            {
                bar->putMessage (accessor_ ("OverallProgress/Sending"));
                detail->putMessage (accessor_ ("CabinetProgress/Extract", name));
            }
            Copy::Copy (const juce::File& folder, int bank, const juce::String& progressGroup, int timeoutMs) : progressTexts_ (progressGroup) {}
            Copy::Copy (const juce::File& folder, int bank, const std::list<Entry>& entries, const juce::String& progressGroup, int timeoutMs)
                : progressTexts_ (progressGroup) {}
            void Copy::next() { bar_->putMessage (progressTexts_ ("UserIRProgress/Title", a, b)); })" },
        { "Tabs.cpp", R"(
            void MemoryTab::send()
            {
                const common::UserMessageAccessor messages (sendMessageGroup);
                option.text = messages ("Title");
                context->launch<remote::SendCommand> (option, [self] (const remote::SendCommand& c) { }, messages, 3, 100);
            }
            void IRTab::send()
            {
                context->launch<SendCommand> (option, {}, common::UserMessageAccessor (sendGroup), 0);
            }
            void IRTab::backup()
            {
                commands.push_back (std::make_unique<Copy> (folder, bank, entries, backupGroup + "/Progress"));
            })" },
        { "Tabs.h", R"(
            class MemoryTab { static constexpr const char* sendMessageGroup = "Memory/SendCommand"; };
            class IRTab { static constexpr const char* sendGroup = "UserIR/SendCommand";
                          static constexpr const char* backupGroup = "Backup"; };)" },
        { "Restore.cpp", R"(
            Restore::Restore (juce::File& file, common::UserMessageAccessor& messages) : messages_ (messages) {}
            Status Restore::sendCabinets()
            {
                return executeNextCommand<SendCommand> ([this] (const Command&) { return done(); }, messages_, 0, 10);
            }
            Status Restore::copy()
            {
                return executeNextCommand<Copy> ([this] (const Command&) { return done(); }, folder_, bank_,
                                                 messages_.getResourceFullId ({}).upToLastOccurrenceOf ("/", false, false));
            })" },
        { "Restore.h", "class Restore : public Command { public: Restore (juce::File& file, common::UserMessageAccessor& messages);\n"
                       "private: common::UserMessageAccessor messages_; };" },
        { "Menu.cpp", R"(
            namespace {
            class MenuRestore : public Restore
            {
            public:
                MenuRestore (juce::File& file, common::UserMessageAccessor& messages) : Restore (file, messages) {}
            };
            }
            void Menu::load()
            {
                common::UserMessageAccessor messages ("Dialogs/LoadBackup");
                context->launch<MenuRestore> (option, {}, file, messages);
            })" },
    });

    // MemoryTab asks for its own "Title". The two ids of SendCommand then appear under each of its
    // three groups: the one from MemoryTab, the one from IRTab, and "Dialogs/LoadBackup", which
    // travels from Menu through MenuRestore and Restore. Copy asks for one id under two groups:
    // "Backup" joined with "/Progress", and the group Restore gets by cutting its accessor's id at
    // the last slash. That makes 1 + 6 + 2 = 9 ids.
    const std::set<std::string> expected {
        "Memory/SendCommand/Title",
        "Memory/SendCommand/OverallProgress/Sending",
        "Memory/SendCommand/CabinetProgress/Extract",
        "UserIR/SendCommand/OverallProgress/Sending",
        "UserIR/SendCommand/CabinetProgress/Extract",
        "Dialogs/LoadBackup/OverallProgress/Sending",
        "Dialogs/LoadBackup/CabinetProgress/Extract",
        "Backup/Progress/UserIRProgress/Title",
        "Dialogs/LoadBackup/UserIRProgress/Title",
    };
    EXPECT_EQ (idsOf (result), expected);
    // The streamed front() is evaluated only when the expectation fails, so it is not reached on
    // an empty list.
    EXPECT_TRUE (result.dynamics.empty()) << result.dynamics.front().expression;
    EXPECT_TRUE (result.unhanded.empty()) << result.unhanded.front();

    // Arguments are counted without the id: the call with "name" after the id has 1, the call with
    // "a, b" has 2. The set comparison above has already shown that both ids occur, so the loop
    // cannot pass by finding neither.
    for (const auto& use : result.uses)
    {
        if (use.fullId == "Memory/SendCommand/CabinetProgress/Extract")
        {
            EXPECT_EQ (use.arguments, 1);
        }
        else if (use.fullId == "Backup/Progress/UserIRProgress/Title")
        {
            EXPECT_EQ (use.arguments, 2);
        }
    }
}

TEST (MessageIdScanner, ReadsGroupsAsTheCompilerFindsThemAndReportsWhatItCannotName)
{
    const auto result = scanSnippet ({
        { "Panels.h", R"(
            class Upper { public: static constexpr const char* messageGroup = "Windows/Upper"; };
            class Lower { public: static constexpr const char* messageGroup = "Windows/Lower";
                          common::UserMessageAccessor messages_ { messageGroup }; void paint(); };)" },
        { "Panels.cpp", R"(
            namespace
            {
            const juce::String backupGroup ("Dialogs/Backup");
            juce::String word (const char* id) { return common::UserMessageAccessor ("Words") (id); }
            common::UserMessageAccessor managerMessages() { return common::UserMessageAccessor ("Windows/Manager"); }
            void warn (const juce::String& group, const juce::String& message)
            {
                const common::UserMessageAccessor texts (group);
                show (texts ("Title"), texts (message), word ("Ok"));
            }
            }
            void Upper::build()
            {
                const common::UserMessageAccessor messages (messageGroup);
                setText (messages (on ? "On" : "Off"));
                setText (common::UserMessageAccessor (backupGroup + "/Done") ("Message", name));
                setText (common::UserMessageAccessor (Lower::messageGroup) ("Qualified"));
                setText (managerMessages() ("Bank" + juce::String (bank)));
                const char* const ids[] = { "Email", "Name" };
                for (int row = 0; row < 2; ++row)
                    add (messages (ids[row]));
                warn (backupGroup, "Failed");
                if (ask())
                    setText (word ("Yes"));
            }
            void Lower::paint() { draw (messages_ ("Empty")); })" },
    });

    // Both classes have a messageGroup; the plain name in Upper::build() must mean Upper's, and
    // Lower's is reached only when qualified or from Lower itself. Both branches of the "?:"
    // count, as do both entries of the ids array. The call of warn() hands over a group and an id,
    // giving "Title" and "Failed" under "Dialogs/Backup", while word() keeps its fixed group
    // "Words".
    const std::set<std::string> expected {
        "Windows/Upper/On",     "Windows/Upper/Off",  "Dialogs/Backup/Done/Message", "Windows/Lower/Qualified",
        "Windows/Upper/Email",  "Windows/Upper/Name", "Dialogs/Backup/Title",        "Dialogs/Backup/Failed",
        "Words/Ok",             "Words/Yes",          "Windows/Lower/Empty",
    };
    EXPECT_EQ (idsOf (result), expected);

    // Only the bank id is left unresolved, as it depends on a variable. Its group is known, but
    // the expression reported is that of the id.
    ASSERT_EQ (result.dynamics.size(), 1u);
    EXPECT_EQ (result.dynamics.front().file, "Panels.cpp");
    EXPECT_EQ (result.dynamics.front().expression, "\"Bank\" + juce :: String ( bank )");
    EXPECT_EQ (result.dynamics.front().where, "Panels.cpp:19");
}

// Lonely is never constructed in the snippet, so its accessor has no group. The id "Title" must
// then show up as unhanded and not as a use with a half-known name.
TEST (MessageIdScanner, AGroupNoCallerHandsIsReported)
{
    const auto result = scanSnippet ({ { "Lonely.cpp", R"(
        Lonely::Lonely (common::UserMessageAccessor messages) : messages_ (messages) {}
        void Lonely::run() { show (messages_ ("Title")); })" },
                                       { "Lonely.h", "class Lonely { common::UserMessageAccessor messages_; };" } });
    EXPECT_TRUE (result.uses.empty());
    // Stops the test here if the list is empty, because the next line reads its first element.
    ASSERT_EQ (result.unhanded.size(), 1u);
    // Only the start is compared; what follows it in the report is left open.
    EXPECT_TRUE (juce::String (result.unhanded.front()).startsWith ("class:Lonely.messages")) << result.unhanded.front();
}

//==============================================================================
TEST_F (PackTest, EveryMessageTheProgramAsksForHasATextWithExactlyItsArguments)
{
    // Stops at once when the pack gave no messages, instead of reporting every id as missing.
    ASSERT_TRUE (messagesLoaded);
    const auto& found = program();
    // A lower bound, not an exact count. With a wrong source root the scan would find nothing, and
    // the loop over the uses would pass without having checked anything.
    ASSERT_GT (found.uses.size(), 400u) << "the sources were not read";

    // The texts the sending commands ask for under each group their callers hand them.
    std::set<std::string> ids;
    for (const auto& use : found.uses)
        ids.insert (use.fullId);
    // These ids are formed from a group handed over by a caller. If the scanner stopped following
    // such groups, the ids would just vanish from the uses and the loop below would not notice, so
    // a few are asked for by name.
    for (const auto* id : { "Windows/DravonWindow/MemoryManager/SendCommand/OverallProgress/WaitingDravon",
                            "Windows/DravonWindow/UserIRManager/SendCommand/IRProgress/Sending",
                            "Dialogs/Defragmentation/UserIRProgress/Title", "Dialogs/Defragmentation/OverallProgress/RefreshingRemote",
                            "Dialogs/FirmwareUpgrade/From4To3/SendCommand/CabinetProgress/Extract",
                            "Dialogs/LoadBackup/CabinetProgress/Sending" })
        EXPECT_EQ (ids.count (id), 1u) << id;

    // Goes through the uses, not the set of ids, because the same id can be asked for in several
    // places and each call must hand over the right number of arguments.
    for (const auto& use : found.uses)
    {
        const juce::String id (use.fullId);
        SCOPED_TRACE (use.where);
        if (! messages.hasString (id))
        {
            ADD_FAILURE() << id << " is asked for at " << use.where << " and missing from the pack";
            // A missing text is reported once; the checks on its content would only add further
            // failures.
            continue;
        }
        const auto& text = messages.getString (id);
        // A text of nothing but blanks counts as empty.
        EXPECT_TRUE (text.trim().isNotEmpty()) << id;

        // Two arguments expect exactly {1} and {2}: a text that leaves one out fails, and so does
        // one that also holds {3}. Without arguments the set is empty and the text may hold no
        // placeholder. Order and repetition in the text do not matter.
        std::set<int> expected;
        for (int i = 1; i <= use.arguments; ++i)
            expected.insert (i);
        EXPECT_EQ (placeholdersOf (text), expected) << id << ": " << text;
    }
}

TEST_F (PackTest, EveryIdComputedAtRunTimeIsKnownAndEachItCanAskForHasAText)
{
    ASSERT_TRUE (messagesLoaded);
    const auto& found = program();
    // Ids asked for through an accessor that no caller fills have no full name, so they could not
    // be looked up in the pack and must not pass silently.
    EXPECT_TRUE (found.unhanded.empty()) << "no caller hands a group to: " << found.unhanded.front();

    for (const auto& dynamic : found.dynamics)
    {
        // File and expression must both match exactly, so a known expression that moves to another
        // file is reported as new.
        const auto known = std::find_if (computedIds().begin(), computedIds().end(), [&dynamic] (const Computed& c)
                                         { return dynamic.file == c.file && dynamic.expression == c.expression; });
        // An expectation and not an assertion, so one run lists all unknown expressions.
        EXPECT_NE (known, computedIds().end()) << "the id or group " << dynamic.expression << " at " << dynamic.where
                                               << " is computed: write it out, or name what it can be in this test";
    }
    // Runs over the whole table, whether or not the scan met the expression. An entry left behind
    // after its code is gone still demands its texts from the pack.
    for (const auto& computed : computedIds())
        for (const auto& id : computed.ids())
            EXPECT_TRUE (messages.hasString (id)) << id << " (computed in " << computed.file << ")";
}

TEST_F (PackTest, ListValuesHaveANamePerValue)
{
    ASSERT_TRUE (messagesLoaded);
    const auto& library = messages;
    struct List
    {
        // Put directly before the number, so it ends in "/" or, for the banks, in the start of the
        // name itself.
        const char* group;
        // Values run from 0 to count - 1. The same counts of 9, 8 and 4 stand in computedIds(), so
        // a list that grows must be changed in both places.
        int count;
    };
    for (const auto& list : { List { "Common/RoomNames/", 9 }, List { "Common/PowerAmpNames/", 8 }, List { "Common/BankNames/Bank", 4 } })
        for (int value = 0; value < list.count; ++value)
            EXPECT_TRUE (library.hasString (list.group + juce::String (value))) << list.group << value;
    // Has no number and is therefore checked by its full id.
    EXPECT_TRUE (library.hasString ("Dialogs/CabinetSelection/Other"));
}
