/*
 * Runs DravonBackup against a simulated unit and a temporary work folder. A test either lets
 * create write the details of the unit or writes BackupDetails.xml by hand, then opens the folder
 * with a fresh DravonBackup and checks the verdict, the listings or the file names it gets back.
 * Opening comes before isValidFor and the listings, because those work from the details that open
 * has read. The unit's description is shared, changeable state: tests alter its firmware or type
 * between calls to steer isValidFor. The signing test needs no details and works on plain files,
 * and the last fixture swaps the unit for one with two preset instances.
 */
#include "SessionTestEnvironment.h"

#include <VxOrrinet/DravonBackup.h>

#include <VxDravonModel/PresetFile.h>
#include <VxDravonModel/PresetWriter.h>

#include <VxEcosystem/Cabinet.h>

#include <VxCommon/SignedFile.h>

#include <gtest/gtest.h>

namespace
{
using remote::DravonBackup;

/** A unit (a simulated Tessel) and a backup work folder of its own. */
struct DravonBackupTest : ::testing::Test
{
    void SetUp() override
    {
        // Everything that calls unit() dereferences this session. A failed assertion in SetUp
        // makes the test framework skip the test body, so no test runs with a null session.
        session = environment.openSession ("tessel", 4, 22);
        ASSERT_NE (session, nullptr);
    }

    dravon::Dravon& unit() { return *session->getDravon(); }
    juce::File folder() const { return temp.getChildFile ("work"); }

    // Changes the description in memory and leaves the session open. isValidFor reads the version
    // when it is called, so a backup opened earlier is judged by the firmware set last.
    void setFirmware (int major, int minor, int release) { unit().getHardwareDescription().firmwareVersion = common::VersionNumber (major, minor, release); }

    /** A details file with this header content and this body. */
    void writeDetails (const juce::String& header, const juce::String& body = {})
    {
        // Header and body are inserted as they are, without escaping, so callers must pass
        // well-formed markup. The body sits beside the header under the root, where presets, user
        // IRs and cabinets are listed.
        temp.writeFile ("work/BackupDetails.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dravon-backup><header>" + header + "</header>" + body
                                                       + "</dravon-backup>");
    }

    // The default product has type 4, the type of the simulated Tessel, so a test that passes just
    // a firmware leaves the version as the deciding point. An empty product leaves the element out
    // altogether.
    static juce::String header (const juce::String& firmware, const juce::String& product = "<product type=\"4\">Tessel</product>")
    {
        return "<version>1</version><date>05/03/2021 14:07:00</date>" + product + "<firmware>" + firmware + "</firmware>";
    }

    // Members are destroyed in reverse order: the session goes first, then the environment that
    // opened it, and the folder last.
    testsupport::TempFolder temp;
    orrinettest::SessionTestEnvironment environment;
    std::unique_ptr<remote::DravonSession> session;
};

TEST_F (DravonBackupTest, CreateWritesTheHeaderOfTheUnit)
{
    DravonBackup backup (folder());
    ASSERT_TRUE (backup.create (environment.getUserSession(), unit()));
    EXPECT_TRUE (backup.isValid());

    // The raw text is checked before parsing, because a parsed tree no longer shows the CRLF line
    // ends or the two-space indent.
    const auto text = folder().getChildFile ("BackupDetails.xml").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("<dravon-backup>\r\n  <header>\r\n")) << text;

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    const auto* header = root->getChildByName ("header");
    ASSERT_NE (header, nullptr);
    // Joining the tag names in document order makes one comparison fail on a missing, an extra or
    // a misplaced element.
    juce::StringArray names;
    for (auto* child : header->getChildIterator())
        names.add (child->getTagName());
    EXPECT_EQ (names.joinIntoString (","), "version,date,product,backup-type,dravon-id,user-id,firmware");

    // The date differs from run to run, so its shape is checked: in "05/03/2021 14:07:00" the
    // slashes stand at 2 and 5, the first colon at 13, and the length is 19.
    const auto date = header->getChildElementAllSubText ("date", {});
    EXPECT_EQ (date.length(), 19) << date;
    EXPECT_TRUE (date.containsOnly ("0123456789/: ") && date[2] == '/' && date[5] == '/' && date[13] == ':') << date;
    EXPECT_EQ (header->getChildElementAllSubText ("version", {}), "1");
    EXPECT_EQ (header->getChildByName ("product")->getIntAttribute ("type"), 4);
    EXPECT_FALSE (header->getChildByName ("product")->hasAttribute ("sub-type")) << "only type 9 names its sub-type";
    EXPECT_EQ (header->getChildElementAllSubText ("product", {}), unit().getHardwareDescription().name);
    EXPECT_EQ (header->getChildElementAllSubText ("backup-type", {}), "dravon");
    // Both identifiers depend on the date in the header. The expected values must therefore use
    // the date read back from the file, not the present time.
    EXPECT_EQ (header->getChildElementAllSubText ("dravon-id", {}), backup.encodeId (date, unit().getHardwareDescription().serialNumber));
    EXPECT_EQ (header->getChildElementAllSubText ("user-id", {}), backup.encodeId (date, environment.getUserSession().getLogin()));
    EXPECT_EQ (header->getChildElementAllSubText ("firmware", {}), "4.22.0");

    // A second object knows nothing but the folder, so this shows that the written file alone is
    // enough to open the backup and match it to the unit.
    DravonBackup reopened (folder());
    EXPECT_TRUE (reopened.open());
    EXPECT_TRUE (reopened.isValidFor (unit()));
}

TEST_F (DravonBackupTest, TheIdentifierIsTheDigestOfBothTexts)
{
    // The header test computes its expected identifiers with encodeId itself and would accept a
    // changed digest. This fixed result is what catches such a change, which would make
    // identifiers differ from those in existing backups.
    EXPECT_EQ (DravonBackup (folder()).encodeId ("05/03/2021 14:07:00", "12345678"), "767ad6cc42414caf7c31af84c15bd8e4");
}

TEST_F (DravonBackupTest, OpenAcceptsOnlyAVersionOneHeaderWithDateAndFirmware)
{
    struct Case { const char* what; juce::String header; bool accepted; };
    // The accepted rows show how lenient open is: space around the version is ignored, tag names
    // match in either case, a missing product is no obstacle, and a date of "d" passes because it
    // just has to be there and not be empty.
    const Case cases[] = {
        { "complete", header ("4.2.0"), true },
        { "space before the version", "<version> 1</version><date>d</date><firmware>4.2.0</firmware>", true },
        { "element names in capitals", "<VERSION>1</VERSION><Date>d</Date><FIRMWARE>4.2.0</FIRMWARE>", true },
        { "version 2", "<version>2</version><date>d</date><firmware>4.2.0</firmware>", false },
        { "version a word", "<version>one</version><date>d</date><firmware>4.2.0</firmware>", false },
        { "version empty", "<version></version><date>d</date><firmware>4.2.0</firmware>", false },
        { "no date", "<version>1</version><firmware>4.2.0</firmware>", false },
        { "empty date", "<version>1</version><date></date><firmware>4.2.0</firmware>", false },
        { "no firmware", "<version>1</version><date>d</date>", false },
        { "empty firmware", "<version>1</version><date>d</date><firmware/>", false },
    };
    for (const auto& c : cases)
    {
        writeDetails (c.header);
        // A new object for each row keeps the details of the row before from influencing the
        // result.
        DravonBackup backup (folder());
        EXPECT_EQ (backup.open(), c.accepted) << c.what;
        EXPECT_EQ (backup.isValid(), c.accepted) << c.what;
    }

    DravonBackup missing (temp.getChildFile ("none"));
    EXPECT_FALSE (missing.open());

    // Text that does not parse leaves no tree behind, so getDetails is null. The headless case
    // below does parse and keeps its tree although open refuses it, so details that are not null
    // do not mean an accepted backup.
    temp.writeFile ("work/BackupDetails.xml", "<dravon-backup><header>");
    DravonBackup broken (folder());
    EXPECT_FALSE (broken.open());
    EXPECT_EQ (broken.getDetails(), nullptr);

    temp.writeFile ("work/BackupDetails.xml", "<dravon-backup/>");
    DravonBackup headless (folder());
    EXPECT_FALSE (headless.open());
    ASSERT_NE (headless.getDetails(), nullptr);
    EXPECT_NE (headless.getDetails()->getChildByName ("header"), nullptr) << "an empty header is added in memory";

    temp.writeFile ("work/BackupDetails.xml", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><dravon-backup>&a;</dravon-backup>");
    EXPECT_FALSE (DravonBackup (folder()).open()) << "shared backups are read as outside input";
}

TEST_F (DravonBackupTest, ABackupFitsUnitsOfItsTypeWithFirmwareNotOlder)
{
    struct Case { const char* backupFirmware; int major, minor, release; bool fits; };
    // Parts are compared as numbers from the left. 4.1.5 is older than 4.2.0 because 1 < 2,
    // whatever the release; 4.10.0 is newer because 10 > 2, though it would sort first as text;
    // 4.0.0 beats 3.99.0 on the major number. A firmware text that is no version does not keep a
    // 3.0.0 unit out.
    const Case cases[] = {
        { "4.2.0", 4, 1, 5, false },
        { "4.2.0", 4, 2, 0, true },
        { "4.2.0", 4, 10, 0, true },
        { "3.99.0", 4, 0, 0, true },
        { "not a version", 3, 0, 0, true },
    };
    for (const auto& c : cases)
    {
        writeDetails (header (c.backupFirmware));
        DravonBackup backup (folder());
        ASSERT_TRUE (backup.open());
        setFirmware (c.major, c.minor, c.release);
        EXPECT_EQ (backup.isValidFor (unit()), c.fits) << c.backupFirmware << " on " << c.major << "." << c.minor << "." << c.release;
    }

    environment.getGui().clearLoggedErrors();
    writeDetails (header ("4.2.0"));
    DravonBackup newer (folder());
    ASSERT_TRUE (newer.open());
    setFirmware (4, 1, 5);
    EXPECT_FALSE (newer.isValidFor (unit()));
    const auto warnings = environment.getGui().getLoggedWarnings();
    ASSERT_FALSE (warnings.empty());
    // The message shows major and two-digit minor and drops the release, so 4.2.0 reads 4.02 and
    // 4.1.5 reads 4.01. Comparing the end leaves room for a prefix from the logger.
    EXPECT_TRUE (warnings.back().endsWith ("Backup cannot be loaded because version number 4.02 is greated than Dravon firmware version 4.01"))
        << warnings.back();

    // The unit is still at 4.1.5 here, older than 9.0.0, and the backup fits all the same: without
    // a product the firmware does not count either.
    writeDetails (header ("9.0.0", ""));
    DravonBackup anyUnit (folder());
    ASSERT_TRUE (anyUnit.open());
    EXPECT_TRUE (anyUnit.isValidFor (unit())) << "without a product";

    writeDetails (header ("4.2.0", "<product type=\"6\">Orvel</product>"));
    DravonBackup otherType (folder());
    ASSERT_TRUE (otherType.open());
    // At 4.1.5 the firmware would refuse this 4.2.0 backup by itself. Raising it to 4.22.0 leaves
    // type 6 against type 4 as the reason.
    setFirmware (4, 22, 0);
    EXPECT_FALSE (otherType.isValidFor (unit()));

    auto& description = unit().getHardwareDescription();
    // For type 9 the sub-type must match as well. The same open backup fits while the unit's
    // embedded type is 0 and no longer once it is 8, so the description is read anew on each call.
    description.type = 9;
    description.embeddedProductType = 0;
    writeDetails (header ("4.2.0", "<product type=\"9\">Engine</product>"));
    DravonBackup noSubType (folder());
    ASSERT_TRUE (noSubType.open());
    EXPECT_TRUE (noSubType.isValidFor (unit())) << "a missing sub-type reads 0";
    description.embeddedProductType = 8;
    EXPECT_FALSE (noSubType.isValidFor (unit()));
    writeDetails (header ("4.2.0", "<product type=\"9\" sub-type=\"8\">Engine</product>"));
    DravonBackup subType (folder());
    ASSERT_TRUE (subType.open());
    EXPECT_TRUE (subType.isValidFor (unit()));
    // Puts back the Tessel's own type before the fixture closes the session.
    description.type = 4;
}

TEST_F (DravonBackupTest, ListingsReadTheDetails)
{
    // The user IRs cover three forms: a record named after its IR, one without a bank, and one
    // whose file attribute overrides the name. No record file is written, since the listing gives
    // paths for missing files too.
    writeDetails (header ("4.2.0"), "<model><parameters name=\"setup\"/></model>"
                                    "<user-irs><ir bank=\"1\" slot=\"5\"><name>A</name></ir><ir slot=\"2\"><name>NoBank</name></ir>"
                                    "<ir bank=\"1\" slot=\"6\" file=\"1-Clean.kib\"><name>Clean</name></ir></user-irs>"
                                    "<cabinets><cabinet slot=\"0\"><name>Here</name></cabinet><cabinet slot=\"1\"><name>Pending</name></cabinet>"
                                    "<cabinet slot=\"2\"><name>Unknown</name></cabinet></cabinets>");
    DravonBackup backup (folder());
    ASSERT_TRUE (backup.open());
    EXPECT_TRUE (backup.hasParameters ("setup"));
    EXPECT_FALSE (backup.hasParameters ("Setup"));

    const auto irs = backup.getBackedUpIRs();
    // The keys are the bank attribute plus one: bank "1" is found under 2, and 0 is left for
    // entries that name no bank.
    ASSERT_EQ (irs.size(), 2u);
    const auto userIRs = folder().getChildFile ("UserIRs");
    ASSERT_EQ (irs.at (2).size(), 2u);
    EXPECT_EQ (irs.at (2)[0], DravonBackup::UserIR ("A", userIRs.getChildFile ("A.kib").getFullPathName()));
    EXPECT_EQ (irs.at (2)[1], DravonBackup::UserIR ("Clean", userIRs.getChildFile ("1-Clean.kib").getFullPathName()));
    ASSERT_EQ (irs.at (0).size(), 1u) << "an entry without a bank is listed under bank 0";
    EXPECT_EQ (irs.at (0)[0].first, "NoBank");

    auto& library = session->getCabinetLibrary();
    // "Here" is ready, "Pending" is in the library but not ready, and "Unknown" is not added at
    // all. Both of the latter must come back as missing, so being known to the library is not
    // enough.
    for (const auto& [name, status] : { std::pair<const char*, ecosystem::CabinetStatus> { "Here", ecosystem::CabinetStatus::Ready },
                                        { "Pending", ecosystem::CabinetStatus::Pending } })
    {
        auto* cabinet = library.createEmptyCabinet (name);
        cabinet->location.set (ecosystem::CabinetLocation::Computer);
        cabinet->status.set (status);
    }
    const auto [present, missing] = backup.getBackedupCabinets (library);
    ASSERT_EQ (present.size(), 1u);
    EXPECT_EQ (present[0]->name.get(), "Here");
    EXPECT_EQ (missing, juce::StringArray ("Pending", "Unknown"));
}

TEST_F (DravonBackupTest, NamesFromTheDetailsNeverReachOutsideTheFolder)
{
    // Both targets exist, one level above the work folder. From work/UserIRs the name ../../x.kib
    // leads straight to this file, so a name followed literally would find something rather than
    // fail by chance.
    temp.writeFile ("x.kib", "outside");
    temp.writeFile ("x.kop", "outside");
    ASSERT_TRUE (folder().getChildFile ("UserIRs").createDirectory());
    // The link's own path lies inside UserIRs, so a check of the path text alone would let it
    // through. Its target has to be looked at.
    ASSERT_TRUE (temp.getChildFile ("x.kib").createSymbolicLink (folder().getChildFile ("UserIRs/Link.kib"), true));
    writeDetails (header ("4.2.0"), "<presets><preset position=\"1\"><name>../../x</name></preset></presets>"
                                    "<user-irs><ir bank=\"0\" slot=\"1\"><name>../../x</name></ir>"
                                    "<ir bank=\"0\" slot=\"2\" file=\"../../x.kib\"><name>y</name></ir>"
                                    "<ir bank=\"0\" slot=\"3\"><name>Link</name></ir></user-irs>");
    DravonBackup backup (folder());
    ASSERT_TRUE (backup.open());
    EXPECT_TRUE (backup.getPresets (unit()).empty());

    const auto irs = backup.getBackedUpIRs();
    ASSERT_EQ (irs.at (1).size(), 3u);
    // The three entries try the name, the file attribute and the link. An empty path stands for no
    // usable file and is passed over; one that is given must lie under UserIRs.
    for (const auto& [name, path] : irs.at (1))
        if (path.isNotEmpty())
        {
            EXPECT_TRUE (juce::File (path).isAChildOf (folder().getChildFile ("UserIRs"))) << name << ": " << path;
        }
    EXPECT_EQ (irs.at (1)[0].first, "../../x") << "the details keep the original name";
    EXPECT_TRUE (irs.at (1)[2].second.isEmpty()) << "a record linked to outside reads as missing";
}

TEST_F (DravonBackupTest, PresetAndRecordFileNames)
{
    // Positions are padded with zeros to three digits and longer ones are kept whole: 7 gives 007,
    // 1000 stays 1000. A slash in the name becomes an underscore, so a name cannot open a
    // subfolder.
    EXPECT_EQ (DravonBackup::presetFileName (7, "Lead"), "007-Lead.kop");
    EXPECT_EQ (DravonBackup::presetFileName (42, "Lead"), "042-Lead.kop");
    EXPECT_EQ (DravonBackup::presetFileName (123, "Lead"), "123-Lead.kop");
    EXPECT_EQ (DravonBackup::presetFileName (1000, "a/b"), "1000-a_b.kop");
    // With no file attribute the file name comes from the name element. Its leading dot is
    // replaced, since a dot file would be hidden on Unix systems.
    juce::XmlElement ir ("ir");
    ir.createNewChildElement ("name")->addTextElement (".hidden");
    EXPECT_EQ (DravonBackup::userIRFileName (ir), "_hidden.kib");
}

TEST_F (DravonBackupTest, SigningAppendsAChecksumTrailerOnce)
{
    using common::file_signing::VelaruneSignature;
    const auto empty = temp.writeFile ("empty.vxtb", juce::MemoryBlock());
    auto result = DravonBackup::appendChecksumTrailer (empty);
    EXPECT_EQ (result.getErrorMessage(), empty.getFullPathName() + " is empty or does not exist");
    EXPECT_EQ (empty.getSize(), 0);
    EXPECT_EQ (DravonBackup::appendChecksumTrailer (temp.getChildFile ("none.vxtb")).getErrorMessage(),
               temp.getChildFile ("none.vxtb").getFullPathName() + " is empty or does not exist");

    juce::MemoryBlock payload;
    // Takes the first byte of the counter in memory, which on a little-endian machine is its low
    // byte, so the payload runs 0 to 255 over and over.
    for (int i = 0; i < 3000; ++i)
        payload.append (&i, 1);
    const auto packed = temp.writeFile ("backup.vxtb", payload);
    ASSERT_TRUE (DravonBackup::appendChecksumTrailer (packed).wasOk());
    juce::MemoryBlock signedBytes;
    ASSERT_TRUE (packed.loadFileAsData (signedBytes));
    // The trailer adds 41 bytes, 3000 becoming 3041, and ends in 0x01. The payload in front of it
    // must stay byte for byte the same.
    ASSERT_EQ (signedBytes.getSize(), payload.getSize() + 41);
    EXPECT_EQ (signedBytes[signedBytes.getSize() - 1], 0x01);
    EXPECT_EQ (juce::MemoryBlock (signedBytes.getData(), payload.getSize()), payload);
    EXPECT_TRUE (VelaruneSignature::validateFileSignature (packed).wasOk());

    EXPECT_EQ (DravonBackup::appendChecksumTrailer (packed).getErrorMessage(), packed.getFullPathName() + " is already signed");
    EXPECT_EQ (packed.getSize(), (juce::int64) payload.getSize() + 41);

    // Flips one bit well inside the payload and leaves the trailer whole, so the file still counts
    // as signed and the checksum is what fails.
    signedBytes[100] ^= 0x10;
    ASSERT_TRUE (packed.replaceWithData (signedBytes.getData(), signedBytes.getSize()));
    EXPECT_EQ (VelaruneSignature::validateFileSignature (packed).getErrorMessage(), packed.getFullPathName() + " is corrupted");
}
/** An Orvel, which plays two instances of a preset at once, and a backup of it. */
struct OrvelBackupTest : DravonBackupTest
{
    // Does not call the base SetUp, which would open a Tessel first. The tests here rest on the
    // unit having two instances, so that is asserted as well.
    void SetUp() override
    {
        session = environment.openSession ("orvel", 4, 22);
        ASSERT_NE (session, nullptr);
        ASSERT_EQ (unit().getHardwareDescription().presetInstanceCount, 2);
    }

    /** A preset file of the unit in the backup's "Presets" folder, holding this many instances. */
    void writePreset (int position, const juce::String& name, int instances)
    {
        // The values are keyed by symbolic index, so each hardware index of the dictionary is
        // translated first. Each instance gets a full set of zeros, which leaves the number of
        // instances as the difference between the files.
        const auto& description = unit().getHardwareDescription();
        dravon::FullPresetDescription preset;
        preset.descriptor = { 0, name };
        preset.speakerName0 = "A";
        for (int instance = 0; instance < instances; ++instance)
        {
            dravon::FullPresetDescription::Values values;
            for (const auto& entry : description.parameterDictionary->getNamesWithIndices())
                values[*description.parameterDictionary->symbolicOf (entry.second)] = 0;
            preset.values.push_back (values);
        }
        const auto document = dravonmodel::PresetWriter (description).createXmlDocument (preset);
        ASSERT_NE (document, nullptr);
        // The name must be built from the same position and name as the details give, or the
        // backup would not find the file: position 0 and "ONE" give 000-ONE.kop.
        const auto file = folder().getChildFile ("Presets").getChildFile (DravonBackup::presetFileName (position, name));
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (dravonmodel::PresetFile::save (file, *document).wasOk());
    }
};

TEST_F (OrvelBackupTest, APresetFileWithOneInstanceIsLeftOutNotFilledWithCopies)
{
    writeDetails (header ("4.2.0", "<product type=\"6\">Orvel</product>"),
                  "<presets><preset position=\"0\"><name>ONE</name></preset><preset position=\"1\"><name>BOTH</name></preset></presets>");
    writePreset (0, "ONE", 1);
    writePreset (1, "BOTH", 2);
    DravonBackup backup (folder());
    ASSERT_TRUE (backup.open());

    juce::StringArray leftOut;
    const auto presets = backup.getPresets (unit(), &leftOut);
    ASSERT_EQ (presets.size(), 1u) << "the one-instance preset is refused as a preset file is";
    EXPECT_EQ (leftOut, juce::StringArray ("ONE")) << "and named, for the restore to tell";
    const auto& kept = presets.front();
    // The kept preset stays at position 1, its place in the details, although it is now the first
    // in the list.
    EXPECT_EQ (kept.position, 1);
    EXPECT_EQ (kept.description.descriptor.name, "BOTH");
    EXPECT_EQ (kept.description.values.size(), 2u);
}
} // namespace
