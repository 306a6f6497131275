/*
 * Checks the instrument, microphone and cabinet size libraries together with the XML readers that
 * fill them and the updaters that extend them. Small inline lists go through the readers to pin
 * down lookups, duplicates and malformed input. The start-up tests run the whole chain: a built-in
 * list comes first, then the local copy is merged, then the download, and the result is saved when
 * it brought something new. Loaders and addresses are lambdas, and files live in temporary
 * folders, so no network is used. Several tests reuse one library or updater, so their steps
 * depend on the order in which they stand.
 */
#include <VxEcosystem/CatalogueFiles.h>
#include <VxEcosystem/ReferenceLibraryUpdaters.h>

#include "CatalogueFixtures.h"

#include <testsupport/NamedPipe.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using namespace ecosystem;
using namespace catalogue_test;

namespace
{
// Gives the UTF-8 bytes without a terminating zero, because getNumBytesAsUTF8 does not count it.
// The lambdas use this to play the part of downloaded or built-in data.
juce::MemoryBlock textBytes (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Undoes the lead-byte shift that local copies are stored with, so tests can search the saved XML
// as text. The load result is ignored: a missing file leaves the block empty, and the caller's
// contains check then has to fail.
juce::String localCopyText (const juce::File& file)
{
    juce::MemoryBlock scrambled;
    file.loadFileAsData (scrambled);
    return catalogue_files::textFromBytes (common::BitShiftingCiphering (common::BitShiftingCiphering::shiftWithLeadByte).decipher (scrambled));
}

// Reads from the application's real resource folder, whose path comes in as a macro, so these
// tests depend on the lists that are actually delivered.
juce::File shippedList (const char* name)
{
    return juce::File (VXECOSYSTEM_APP_RESOURCES).getChildFile ("config").getChildFile (name);
}
} // namespace

TEST (ReferenceLibraries, InstrumentLookUpsNeverGiveNull)
{
    DefaultInstrumentLibrary instruments;
    // The library is filled by its constructor: nothing is added here, yet id 0 already answers
    // with Guitar.
    EXPECT_EQ (instruments.getInstrumentById (EntryId (0))->name.get(), "Guitar");
    EXPECT_EQ (instruments.getInstrumentByName ("Bass")->id.get().getValue(), 1);
    // Id 7 is unknown, and "guitar" differs from the stored "Guitar" only in case, so name lookup
    // is case-sensitive. Both misses must yield a placeholder with an undefined id and an empty
    // name, which callers can dereference without a null check.
    for (const auto* placeholder : { instruments.getInstrumentById (EntryId (7)), instruments.getInstrumentByName ("guitar") })
    {
        ASSERT_NE (placeholder, nullptr);
        EXPECT_FALSE (placeholder->id.isDefined());
        EXPECT_TRUE (placeholder->name.get().isEmpty());
    }
}

TEST (ReferenceLibraries, MicrophoneIndexesKeepTheFirstEntry)
{
    DefaultMicrophoneLibrary library;
    library.addMicrophone (EntryId (1), "Dynamic 57", "SM57", MicrophoneType::Dynamic, { "D57", "Shared" });
    library.addMicrophone (EntryId (2), "Ribbon 121", "R121", MicrophoneType::Ribbon, { "Shared" });
    // Reuses id 1 but brings a new alias, which separates what the id index does from what the
    // alias index does.
    library.addMicrophone (EntryId (1), "Duplicate", "DUP", MicrophoneType::Other, {});

    // A duplicate id is not rejected: the list keeps all three entries, while the id index still
    // points to the first one. The alias "Shared" follows the same rule.
    EXPECT_EQ (library.getMicrophones().size(), 3u);
    EXPECT_EQ (library.getMicrophoneWithId (EntryId (1))->name.get(), "Dynamic 57");
    EXPECT_EQ (library.getMicrophoneWithAlias ("Shared")->name.get(), "Dynamic 57");
    // Exact alias lookup respects case and, unlike the instrument lookups, reports a miss as
    // nullptr.
    EXPECT_EQ (library.getMicrophoneWithAlias ("sm57"), nullptr);
    // The entry hidden behind the duplicate id can still be reached through its own alias, since
    // "DUP" was not taken.
    EXPECT_EQ (library.getMicrophoneWithAlias ("DUP")->name.get(), "Duplicate");

    // The result runs parallel to the request: slot 0 answers "R121", slot 1 is nullptr for the
    // unknown alias, and slot 2 answers "D57". Callers may pair by position but must check each
    // slot for null.
    const auto found = library.getMicrophonesWithAliases ({ "R121", "nope", "D57" });
    ASSERT_EQ (found.size(), 3u);
    EXPECT_EQ (found[0]->id.get().getValue(), 2);
    EXPECT_EQ (found[1], nullptr);
    EXPECT_EQ (found[2]->id.get().getValue(), 1);

    // Both "SM57" and "D57" fit the pattern, but they belong to one microphone, which is counted
    // once.
    EXPECT_EQ (library.getMicrophonesWithMatchingAliases ("*57*").size(), 1u);
    // Pattern matching ignores case, so "sm57" finds here what the exact lookup above did not.
    EXPECT_EQ (library.getMicrophonesWithMatchingAliases ("sm57").size(), 1u);
    EXPECT_EQ (library.getMicrophonesWithMatchingAliases ("r?21").size(), 1u);
    // Matching looks at every microphone's aliases and not at the first-entry index, so both
    // owners of "Shared" are found.
    EXPECT_EQ (library.getMicrophonesWithMatchingAliases ("shared").size(), 2u);

    // Clearing has to empty the indexes along with the list, otherwise an alias lookup would
    // return a pointer to a removed entry.
    library.clear();
    EXPECT_TRUE (library.getMicrophones().empty());
    EXPECT_EQ (library.getMicrophoneWithAlias ("SM57"), nullptr);
}

TEST (ReferenceLibraries, ListReaders)
{
    DefaultCabinetSizeLibrary sizes;
    // Of the four children, the one named "other" is skipped and three are kept. The non-numeric
    // id "x" becomes -1, and the second entry with id 4 stays in the list without replacing "4x12"
    // in the id lookup.
    ASSERT_TRUE (CabinetSizeLibraryXmlReader::read (sizes, textBytes ("<cabinet-sizes><cabinet-size id=\"4\" name=\"4x12\"/>"
                                                                      "<other id=\"9\"/><cabinet-size id=\"x\" name=\"Odd\"/>"
                                                                      "<cabinet-size id=\"4\" name=\"Again\"/></cabinet-sizes>")));
    ASSERT_EQ (sizes.getCabinetSizes().size(), 3u);
    EXPECT_EQ (sizes.getCabinetSizes()[1]->id.get().getValue(), -1);
    EXPECT_EQ (sizes.getCabinetSizeWithId (EntryId (4))->name.get(), "4x12");

    LogRecorder log;
    // The root tag must be cabinet-sizes. The library still holds three sizes at this point, so
    // the empty list afterwards shows that a failed read discards the earlier content.
    EXPECT_FALSE (CabinetSizeLibraryXmlReader::read (sizes, textBytes ("<sizes><cabinet-size id=\"1\" name=\"1x12\"/></sizes>")));
    EXPECT_TRUE (sizes.getCabinetSizes().empty());
    EXPECT_TRUE (log.contains (common::Logger::Error, "Failed to parse cabinet size library: "));

    DefaultMicrophoneLibrary mics;
    // The microphone reader is more lenient: any root name will do, and MIC, mic, ALIAS and alias
    // are treated alike. Only the first Aliases element of a microphone counts, so "ignored" is
    // never indexed.
    ASSERT_TRUE (MicrophoneLibraryXmlReader::read (mics, "<anything><MIC Id=\"3\" Name=\"A\" Alias=\"a\" Type=\"7\">"
                                                         "<Aliases><alias>a1</alias><ALIAS>a2</ALIAS></Aliases>"
                                                         "<aliases><alias>ignored</alias></aliases></MIC>"
                                                         "<mic Id=\"4\" Type=\"-1\"/><mic Type=\"2\"/></anything>"));
    ASSERT_EQ (mics.getMicrophones().size(), 3u);
    // Type 7 and type -1 are both outside the known range and fall back to Other, while 2 is
    // Ribbon. The third microphone has no Id attribute and gets -1.
    EXPECT_EQ (mics.getMicrophones()[0]->type.get(), MicrophoneType::Other);
    EXPECT_EQ (mics.getMicrophones()[1]->type.get(), MicrophoneType::Other);
    EXPECT_EQ (mics.getMicrophones()[2]->type.get(), MicrophoneType::Ribbon);
    EXPECT_EQ (mics.getMicrophones()[2]->id.get().getValue(), -1);
    EXPECT_EQ (mics.getAliases (mics.getMicrophones()[0]), juce::StringArray ({ "a1", "a2" }));
    EXPECT_EQ (mics.getMicrophoneWithAlias ("ignored"), nullptr);

    // What the writer produces reads back the same.
    const auto written = MicrophoneLibraryXmlReader::write (mics);
    EXPECT_EQ (written->getTagName(), "micList");
    // The out-of-range 7 was turned into Other on reading, so it is written as 3 and not as the
    // number found in the source.
    EXPECT_EQ (written->getChildElement (0)->getStringAttribute ("Type"), "3");
    DefaultMicrophoneLibrary again;
    ASSERT_TRUE (MicrophoneLibraryXmlReader::read (again, written->toString()));
    // Comparing the second output with the first covers every attribute and alias that is written,
    // without listing them here.
    EXPECT_EQ (MicrophoneLibraryXmlReader::write (again)->toString(), written->toString());

    EXPECT_FALSE (MicrophoneLibraryXmlReader::read (mics, "not xml"));
    EXPECT_TRUE (mics.getMicrophones().empty());
}

TEST (ReferenceLibraries, ShippedListsAreWellFormed)
{
    DefaultCabinetSizeLibrary sizes;
    juce::MemoryBlock data;
    ASSERT_TRUE (shippedList ("cabinet_sizes.xml").loadFileAsData (data));
    ASSERT_TRUE (CabinetSizeLibraryXmlReader::read (sizes, data));
    EXPECT_GE (sizes.getCabinetSizes().size(), 5u);

    DefaultMicrophoneLibrary mics;
    ASSERT_TRUE (MicrophoneLibraryXmlReader::read (mics, shippedList ("microphones.xml").loadFileAsString()));
    EXPECT_GE (mics.getMicrophones().size(), 4u);
    // A set drops repeated ids, so equal sizes prove that each shipped microphone has its own. A
    // repeated id would hide the later entry from id lookup.
    std::set<int> ids;
    for (const auto* mic : mics.getMicrophones())
        ids.insert (mic->id.get().getValue());
    EXPECT_EQ (ids.size(), mics.getMicrophones().size());
}

//==============================================================================
TEST (ReferenceLibraryUpdaters, LocalCopyIsWrittenThenMergedAndKeptWhenUnchanged)
{
    testsupport::TempFolder temp;
    DefaultCabinetSizeLibrary library;
    library.addCabinetSize (EntryId (1), "1x12");
    DefaultCabinetSizeLibraryUpdater updater (library);
    updater.setLocalFile (temp.getChildFile ("cabinet_sizes.dat"));

    // The loader captures this counter and the list text by reference, so later steps can change
    // what is "downloaded" without installing a new loader.
    int remoteLoads = 0;
    juce::String remoteList = "<cabinet-sizes><cabinet-size id=\"1\" name=\"renamed\"/></cabinet-sizes>";
    updater.setRemoteAddressSource ([] { return std::optional<juce::String> ("http://127.0.0.1/sizes.xml"); });
    updater.setRemoteLoader ([&] (const juce::String& uri, bool& opened)
                             {
                                 ++remoteLoads;
                                 EXPECT_EQ (uri, "http://127.0.0.1/sizes.xml");
                                 opened = true;
                                 return textBytes (remoteList);
                             });

    LogRecorder log;
    // The local file does not exist yet. This first start writes the built-in list to it and then
    // downloads; the download has finished when start returns, which is why the counter can be
    // checked at once.
    updater.start();
    EXPECT_EQ (remoteLoads, 1);
    EXPECT_TRUE (localCopyText (updater.getLocalFile()).contains ("id=\"1\" name=\"1x12\""));
    // The download calls id 1 "renamed", but merging only adds unknown ids, so the existing name
    // stays.
    EXPECT_EQ (library.getCabinetSizeWithId (EntryId (1))->name.get(), "1x12");
    EXPECT_EQ (log.count (common::Logger::Information), 1); // written once, when it was missing

    // A known id changes nothing and the copy is not rewritten.
    const auto before = updater.getLocalFile().getLastModificationTime();
    updater.start();
    EXPECT_EQ (log.count (common::Logger::Information), 1);
    EXPECT_EQ (updater.getLocalFile().getLastModificationTime(), before);

    // A new id is added and saved.
    remoteList = "<cabinet-sizes><cabinet-size id=\"2\" name=\"4x12\"/></cabinet-sizes>";
    // Id 2 is unknown, so the library grows from one size to two and the copy is saved again; the
    // logged number is the total, not the number added.
    updater.start();
    EXPECT_EQ (library.getCabinetSizes().size(), 2u);
    EXPECT_TRUE (log.contains (common::Logger::Information, "Local cabinet size library updated (2 sizes)"));
    EXPECT_TRUE (localCopyText (updater.getLocalFile()).contains ("name=\"4x12\""));

    // A corrupt copy stops the sequence before the download and is kept.
    ASSERT_TRUE (updater.getLocalFile().replaceWithText ("corrupt"));
    // Set back to zero so that the check below sees only downloads made by the start with the
    // corrupt copy.
    remoteLoads = 0;
    updater.start();
    EXPECT_EQ (remoteLoads, 0);
    EXPECT_EQ (updater.getLocalFile().loadFileAsString(), "corrupt");
    EXPECT_TRUE (log.contains (common::Logger::Error, "Fail to use local file"));
}

/** A named pipe at the place of the local copy is neither opened (the start would wait on it
    for ever) nor replaced, as a folder there is not: the list stays the shipped one. */
TEST (ReferenceLibraryUpdaters, ANamedPipeForTheLocalCopyIsNeitherOpenedNorReplaced)
{
    // Declared before the pipe and therefore destroyed after it, so the folder outlives the pipe
    // inside it.
    testsupport::TempFolder temp;
    const testsupport::NamedPipe pipe (temp.getChildFile ("cabinet_sizes.dat"));
    DefaultCabinetSizeLibrary library;
    library.addCabinetSize (EntryId (1), "1x12");
    DefaultCabinetSizeLibraryUpdater updater (library);
    updater.setLocalFile (pipe.getFile());
    updater.setRemoteAddressSource ([] { return std::optional<juce::String> ("http://127.0.0.1/sizes.xml"); });
    // This loader would deliver a good list, so the pipe is the only obstacle in the set-up.
    updater.setRemoteLoader ([] (const juce::String&, bool& opened)
                             {
                                 opened = true;
                                 return textBytes ("<cabinet-sizes><cabinet-size id=\"2\" name=\"4x12\"/></cabinet-sizes>");
                             });
    updater.start();
    EXPECT_EQ (library.getCabinetSizeWithId (EntryId (1))->name.get(), "1x12");
    EXPECT_EQ (pipe.getReadersLetGo(), 0);
    EXPECT_TRUE (pipe.isStillThere());
}

TEST (ReferenceLibraryUpdaters, MicrophonesFromScrambledDownloadAndStartUp)
{
    testsupport::TempFolder temp;
    const auto appData = temp.getChildFile ("app");
    const auto cabinets = temp.getChildFile ("Cabinets");
    ASSERT_TRUE (appData.createDirectory());
    ASSERT_TRUE (cabinets.createDirectory());

    // An older local copy, left where earlier versions kept it, adds microphone 20.
    DefaultMicrophoneLibrary older;
    older.addMicrophone (EntryId (20), "Old", "OLD", MicrophoneType::Condenser, { "O1" });
    {
        const auto plain = catalogue_files::bytesWithTerminator (MicrophoneLibraryXmlReader::write (older)->toString());
        // Both ciphered temporaries live until the end of the full expression, so the pointer from
        // getData stays valid while the file is written.
        ASSERT_TRUE (appData.getChildFile ("microphones.dat")
                         .replaceWithData (common::BitShiftingCiphering (common::BitShiftingCiphering::shiftWithLeadByte).cipher (plain).getData(),
                                           common::BitShiftingCiphering (common::BitShiftingCiphering::shiftWithLeadByte).cipher (plain).getSize()));
    }

    ReferenceLibrariesStartup startup;
    startup.applicationDataFolder = appData;
    startup.cabinetsFolder = cabinets;
    // The start-up code asks for a resource by path; only the part after the last slash is used to
    // find the shipped file.
    startup.loadResource = [] (const juce::String& path)
    {
        juce::MemoryBlock data;
        shippedList (path.fromLastOccurrenceOf ("/", false, false).toRawUTF8()).loadFileAsData (data);
        return data;
    };

    DefaultMicrophoneLibrary library;
    DefaultMicrophoneLibraryUpdater updater (library);
    updater.setRemoteAddressSource ([] { return std::optional<juce::String> ("http://127.0.0.1/mics"); });
    // The download uses plainShift, while the local copy uses shiftWithLeadByte. The updater has
    // to decipher each source with its own scheme.
    updater.setRemoteLoader ([] (const juce::String&, bool& opened)
                             {
                                 opened = true;
                                 const auto list = textBytes ("<micList><mic Id=\"30\" Name=\"New\" Alias=\"NEW\" Type=\"1\"/></micList>");
                                 return common::BitShiftingCiphering (common::BitShiftingCiphering::plainShift).cipher (list);
                             });
    LogRecorder log;
    // One call has to bring three sources together: SM57 from the shipped list, O1 from the
    // migrated copy and NEW from the download. The old file leaves the application data folder,
    // and the merged list is saved in the cabinets folder.
    ASSERT_TRUE (startup.initializeMicrophonesLibrary (library, updater));
    EXPECT_TRUE (log.contains (common::Logger::Information, "Microphones file migrated."));
    EXPECT_FALSE (appData.getChildFile ("microphones.dat").exists());
    ASSERT_NE (library.getMicrophoneWithAlias ("O1"), nullptr);
    ASSERT_NE (library.getMicrophoneWithAlias ("NEW"), nullptr);
    EXPECT_NE (library.getMicrophoneWithAlias ("SM57"), nullptr);
    EXPECT_TRUE (localCopyText (cabinets.getChildFile ("microphones.dat")).contains ("Alias=\"NEW\""));

    // Without a web service: a warning, and the built-in list and local copy only.
    DefaultCabinetSizeLibrary sizes;
    // No address source or loader is set. That is only worth a warning: initialization still
    // succeeds and writes the local copy.
    DefaultCabinetSizeLibraryUpdater sizeUpdater (sizes);
    ASSERT_TRUE (startup.initializeCabinetSizesLibrary (sizes, sizeUpdater));
    EXPECT_TRUE (log.contains (common::Logger::Warning, "WebServiceProvider not initialized"));
    EXPECT_TRUE (cabinets.getChildFile ("cabinet_sizes.dat").existsAsFile());

    // A broken built-in list stops everything for that library.
    startup.loadResource = [] (const juce::String&) { return textBytes ("<broken"); };
    DefaultCabinetSizeLibrary broken;
    DefaultCabinetSizeLibraryUpdater brokenUpdater (broken);
    // The cabinets folder still holds the good copy written a moment ago, yet the library stays
    // empty. A broken built-in list therefore ends the sequence before the local copy is merged.
    EXPECT_FALSE (startup.initializeCabinetSizesLibrary (broken, brokenUpdater));
    EXPECT_TRUE (log.contains (common::Logger::Error, "Cannot initialize cabinet sizes resource"));
    EXPECT_TRUE (broken.getCabinetSizes().empty());
}
