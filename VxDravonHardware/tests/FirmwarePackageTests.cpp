/*
 * Builds firmware packages in memory with FirmwarePackageBuilder and checks how they are read
 * back. A package is a zip, plain or ciphered, whose firmware.xml gives the unit type and lists
 * the part files in order. open() takes it from the file or from bytes handed to the constructor,
 * while initializeParts() takes loose part files without metadata. A part is described by its own
 * header bytes, or by its file name for .kfa and .kfb. The failure tests compare exact error
 * texts, so rewording a message means changing it here too.
 */
#include <VxDravonHardware/FirmwarePackage.h>

#include <testsupport/NamedPipe.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using namespace dravon;
using Builder = FirmwarePackageBuilder;

namespace
{
juce::MemoryBlock bytesOf (const juce::String& text)
{
    // The byte count leaves out the terminating zero, which would otherwise end up inside the XML
    // entry.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock payload (int size, juce::uint8 seed)
{
    juce::MemoryBlock block ((size_t) size);
    // Bytes advance by 7 modulo 256: seed 1 gives 1, 8, 15. Parts made with different seeds differ
    // from the first byte, so swapped parts do not compare equal.
    for (int i = 0; i < size; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) (seed + i * 7);
    return block;
}

// A Pivar package: a main part (id 7) and an add-on part (id 8), both at version 4.20.
struct PivarPackage
{
    // makePartFile puts a part header before the payload, so each file is longer than the 300 or
    // 120 bytes asked for.
    juce::MemoryBlock mainFile = Builder::makePartFile (7, { 4, 20 }, payload (300, 1));
    juce::MemoryBlock addOnFile = Builder::makePartFile (8, { 4, 20 }, payload (120, 9));
    // The order matters: getParts() has to follow it, and a main part has to come first.
    std::vector<std::pair<juce::String, juce::String>> listed { { "main", "pivar_main.bin" }, { "add-on", "pivar_addon.bin" } };

    juce::MemoryBlock zip() const
    {
        // The -1 leaves the embedded product type out of the metadata, which unit type 7 does not
        // need.
        return Builder::makeZip ({ { "firmware.xml", bytesOf (Builder::makeMetadata (7, -1, listed)) },
                                   { "pivar_main.bin", mainFile },
                                   { "pivar_addon.bin", addOnFile } });
    }
};

void expectPivarParts (const FirmwarePackage& package, const PivarPackage& source)
{
    // A failed ASSERT leaves only this helper, not the test that called it. Here it protects the
    // indexing and the pointer use below.
    ASSERT_TRUE (package.isValid());
    EXPECT_EQ (package.getType(), 7);
    EXPECT_FALSE (package.hasEmbeddedProductType());
    ASSERT_EQ (package.getParts().size(), 2u);
    EXPECT_EQ (package.getParts()[0].kind, FirmwarePart::main);
    EXPECT_EQ (package.getParts()[0].role, 1);
    // The stored data is the whole part file, header included, not just the payload.
    EXPECT_EQ (package.getParts()[0].data, source.mainFile);
    EXPECT_EQ (package.getParts()[1].kind, FirmwarePart::addOn);
    EXPECT_EQ (package.getParts()[1].role, 2);
    EXPECT_EQ (package.getParts()[1].data, source.addOnFile);
    ASSERT_NE (package.getMainHeader(), nullptr);
    EXPECT_EQ (package.getMainHeader()->firmwareVersion.toString(), "4.20.0");
    ASSERT_NE (package.getMetadata(), nullptr);
}
} // namespace

TEST (FirmwarePartHeader, MaskedHeaderBytesGiveTypeRoleVersionsAndLocalBuildTime)
{
    // juce::Time counts months from 0, so this is 17 May 2021, in local time. It has no
    // milliseconds, so a header that keeps whole seconds gives back the same value.
    const juce::Time built (2021, 4, 17, 13, 45, 30, 0, true);
    // 15 is a part id, not a unit type: it stands for a main part of unit type 7.
    const auto file = Builder::makePartHeader (15, { 4, 23 }, { 2, 1 }, built, 0x42);
    const auto header = FirmwarePartHeader::fromPartFile ("main.vxf", file);

    ASSERT_TRUE (header.valid);
    EXPECT_EQ (header.code, 0x42);
    EXPECT_EQ (header.unitType, 7);
    EXPECT_EQ (header.role, 1);
    EXPECT_EQ (header.headerVersion.toString(), "2.1.0");
    EXPECT_EQ (header.firmwareVersion.toString(), "4.23.0");
    EXPECT_EQ (header.buildTime, built.toMilliseconds());

    // The same bytes under another mask are another header.
    const auto wrongMask = FirmwarePartHeader::fromPartFile ("main.vxf", file, 0x00);
    EXPECT_NE (wrongMask.firmwareVersion.toString(), "4.23.0");
}

TEST (FirmwarePartHeader, PartIdTable)
{
    // A row is part id, unit type and role, with role 1 for a main part and 2 for an add-on.
    // Several ids lead to the same pair, as 7 and 15 both give (7, 1), so an id cannot be used as
    // a unit type. Unknown ids give 0 and 0, checked up to 255, the largest value of a byte.
    const std::vector<std::tuple<int, int, int>> table {
        { 2, 0, 0 }, { 3, 3, 1 }, { 4, 4, 1 }, { 5, 0, 0 }, { 6, 0, 0 }, { 7, 7, 1 }, { 8, 7, 2 },
        { 9, 9, 1 }, { 10, 9, 2 }, { 11, 7, 2 }, { 12, 3, 2 }, { 13, 4, 2 }, { 14, 0, 0 },
        { 15, 7, 1 }, { 16, 9, 1 }, { 17, 0, 0 }, { 255, 0, 0 }
    };
    for (const auto& [id, unitType, role] : table)
    {
        const auto header = FirmwarePartHeader::fromPartFile ("p.vxf", Builder::makePartHeader (id, { 1, 0 }));
        EXPECT_EQ (header.unitType, unitType) << id;
        EXPECT_EQ (header.role, role) << id;
    }
}

TEST (FirmwarePartHeader, HeaderlessPartsTakeTheirVersionFromTheName)
{
    // The extension picks the role in either case: .kfa is 1, .kfb is 2. "orvel_v2_3" holds the
    // letter v twice, and its major version follows the second one. A name without numbers is
    // still valid and gives 0.0.
    const std::vector<std::tuple<const char*, int, int, int>> table {
        { "x_v1_12.kfa", 1, 12, 1 },
        { "X_V1_12.KFB", 0, 12, 2 },   // no lower-case "v": the whole stem is not a number
        { "orvel_v2_3.kfb", 2, 3, 2 },
        { "plain.kfa", 0, 0, 1 }
    };
    for (const auto& [name, major, minor, role] : table)
    {
        // The contents are left empty: for these two extensions the header is made without looking
        // at any bytes.
        const auto header = FirmwarePartHeader::fromPartFile (name, {});
        ASSERT_TRUE (header.valid) << name;
        EXPECT_EQ (header.code, 0);
        // With no header bytes to read, the unit type, header version and build time are fixed
        // values, the same for each name.
        EXPECT_EQ (header.unitType, 6);
        EXPECT_EQ (header.role, role) << name;
        EXPECT_EQ (header.headerVersion.toString(), "1.6.0");
        EXPECT_EQ (header.firmwareVersion.getMajor(), major) << name;
        EXPECT_EQ (header.firmwareVersion.getMinor(), minor) << name;
        // Month 1 is February, as juce::Time counts from 0.
        EXPECT_EQ (header.buildTime, juce::Time (2019, 1, 1, 0, 0, 0, 0, true).toMilliseconds());
    }
}

TEST (FirmwarePackage, PlainPackageFileOpensWithItsPartsInOrder)
{
    testsupport::TempFolder temp;
    PivarPackage source;
    FirmwarePackage package (temp.writeFile ("pivar.vxf", source.zip()));

    const auto result = package.open();
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    expectPivarParts (package, source);
}

TEST (FirmwarePackage, CipheredPackageOpensFromFileAndFromMemory)
{
    testsupport::TempFolder temp;
    PivarPackage source;
    const auto ciphered = Builder::makeCiphered (source.zip());

    FirmwarePackage fromFile (temp.writeFile ("pivar.vxfc", ciphered));
    ASSERT_TRUE (fromFile.open().wasOk());
    expectPivarParts (fromFile, source);

    // Held bytes: the file is never read and need not exist.
    FirmwarePackage fromMemory (temp.getChildFile ("download.vxfc"), ciphered, true);
    ASSERT_TRUE (fromMemory.open().wasOk());
    expectPivarParts (fromMemory, source);

    // Plain held bytes are a zip whatever the extension; ".vxf" overrides the ciphered flag.
    FirmwarePackage plainHeld (temp.getChildFile ("download.bin"), source.zip(), false);
    ASSERT_TRUE (plainHeld.open().wasOk());
    FirmwarePackage flaggedButVxf (temp.getChildFile ("download.vxf"), source.zip(), true);
    ASSERT_TRUE (flaggedButVxf.open().wasOk());
}

TEST (FirmwarePackage, EmbeddedPackageNeedsItsProductType)
{
    // Part id 16 is a main part of unit type 9, a type that cannot be opened without an embedded
    // product type in the metadata.
    const auto part = Builder::makePartFile (16, { 1, 4 }, payload (64, 3));
    auto zipFor = [&] (int embedded)
    {
        return Builder::makeZip ({ { "firmware.xml", bytesOf (Builder::makeMetadata (9, embedded, { { "main", "e.bin" } })) },
                                   { "e.bin", part } });
    };

    FirmwarePackage withType (juce::File ("/nonexistent/e.vxf"), zipFor (8), false);
    ASSERT_TRUE (withType.open().wasOk());
    EXPECT_TRUE (withType.hasEmbeddedProductType());
    EXPECT_EQ (withType.getEmbeddedProductType(), 8);

    FirmwarePackage without (juce::File ("/nonexistent/e.vxf"), zipFor (-1), false);
    EXPECT_EQ (without.open().getErrorMessage(), "Cannot find Dravon embedded-product-type in firmware metadata");
    EXPECT_FALSE (without.isValid());
    EXPECT_EQ (without.getType(), 9);   // read before the failure, kept
}

TEST (FirmwarePackage, ContainerAndMetadataErrors)
{
    testsupport::TempFolder temp;
    PivarPackage source;
    auto ciphered = Builder::makeCiphered (source.zip());
    // One changed byte gives "Invalid file", a different failure from a file too short to read. It
    // has to be changed before the case list below writes the bytes to disk.
    static_cast<juce::uint8*> (ciphered.getData())[2] ^= 0xff;

    struct Case
    {
        juce::File file;
        juce::String error;
    };
    // The extension decides whatever the content: pack.zip holds a good archive and is still
    // refused. Bytes that are no zip get the same message as an archive without firmware.xml. The
    // last two cases do contain a 7, one through an entity and one after a processing instruction,
    // and both are refused as unparsable.
    const std::vector<Case> cases {
        { temp.writeFile ("bad.vxfc", ciphered), "Invalid file bad.vxfc" },
        { temp.writeFile ("short.vxfc", juce::MemoryBlock ("\x1d\xef\x27", 3)), "Failed to read short.vxfc" },
        { temp.getChildFile ("missing.vxfc"), "Failed to read missing.vxfc" },
        { temp.writeFile ("pack.zip", source.zip()), ".zip is not a valid firmware package file extension" },
        { temp.writeFile ("notzip.vxf", juce::String ("this is not an archive")), "Cannot find firmware metadata" },
        { temp.writeFile ("nometa.vxf", Builder::makeZip ({ { "other.xml", bytesOf ("<a/>") } })), "Cannot find firmware metadata" },
        { temp.writeFile ("badxml.vxf", Builder::makeZip ({ { "firmware.xml", bytesOf ("not xml <") } })), "Cannot parse firmware metadata" },
        { temp.writeFile ("dtd.vxf", Builder::makeZip ({ { "firmware.xml", bytesOf ("<!DOCTYPE f [<!ENTITY t \"7\">]><f><dravon-type>&t;</dravon-type></f>") } })),
          "Cannot parse firmware metadata" },
        { temp.writeFile ("pi.vxf", Builder::makeZip ({ { "firmware.xml", bytesOf ("<f><dravon-type> <?x?>7</dravon-type></f>") } })),
          "Cannot parse firmware metadata" },
    };

    for (const auto& c : cases)
    {
        FirmwarePackage package (c.file);
        EXPECT_EQ (package.open().getErrorMessage(), c.error) << c.file.getFileName();
        EXPECT_FALSE (package.isValid());
    }
}

/** A named pipe picked as a package, or found among the firmware, is never opened (the read
    would wait for ever): it fails as a file that cannot be read, saying why. */
TEST (FirmwarePackage, ANamedPipeIsNeverOpenedAndFailsSayingWhy)
{
    testsupport::TempFolder temp;
    // Ciphered and plain packages are opened in different ways, so the pipe is tried under both
    // extensions.
    for (const auto* name : { "piped.vxfc", "piped.vxf" })
    {
        const testsupport::NamedPipe pipe (temp.getChildFile (name));
        FirmwarePackage package (pipe.getFile());
        EXPECT_EQ (package.open().getErrorMessage(), juce::String ("Failed to read ") + name + ": it is a named pipe, not a file");
        EXPECT_FALSE (package.isValid());
        EXPECT_EQ (pipe.getReadersLetGo(), 0) << name;
    }
    // This name gives a valid header by itself, so the failure can only come from reading the
    // contents. The message for a loose part does not include the reason.
    const testsupport::NamedPipe part (temp.getChildFile ("x_v1_12.kfa"));
    FirmwarePackage loose (temp.getChildFile ("unused.vxf"));
    EXPECT_EQ (loose.initializeParts ({ part.getFile() }).getErrorMessage(), "Cannot read x_v1_12.kfa firmware part");
    EXPECT_EQ (part.getReadersLetGo(), 0);
}

TEST (FirmwarePackage, TypeTagRules)
{
    const auto part = Builder::makePartFile (7, { 4, 20 }, payload (50, 1));
    // An empty error text means that the package opens. A tag that holds 0 or no number has
    // another message than a missing tag, and the double space is part of that text. Tag names
    // match in any case, and the number is taken from the start of the text, so " 7 trailing"
    // gives 7.
    const std::vector<std::pair<juce::String, juce::String>> table {
        { "<f><dravon-type>0</dravon-type></f>", "Cannot find Dravon dravon-type  value in firmware metadata" },
        { "<f><dravon-type>abc</dravon-type></f>", "Cannot find Dravon dravon-type  value in firmware metadata" },
        { "<f><other>7</other></f>", "Cannot find Dravon dravon-type in firmware metadata" },
        { "<f><DRAVON-TYPE>7</DRAVON-TYPE><part type=\"main\">m.bin</part></f>", "" },
        { "<f><dravon-type> 7 trailing</dravon-type><PART type=\"main\">m.bin</PART></f>", "" },
    };

    for (const auto& [xml, error] : table)
    {
        FirmwarePackage package (juce::File ("/x/p.vxf"),
                                 Builder::makeZip ({ { "firmware.xml", bytesOf (xml) }, { "m.bin", part } }), false);
        const auto result = package.open();
        EXPECT_EQ (result.getErrorMessage(), error) << xml;
        EXPECT_EQ (package.isValid(), error.isEmpty());
    }
}

TEST (FirmwarePackage, PartListErrors)
{
    // Ids 7 and 8 are the main and add-on parts of unit type 7, and id 3 is the main part of unit
    // type 3. The add-on is made one minor version ahead on purpose.
    const auto main7 = Builder::makePartFile (7, { 4, 20 }, payload (50, 1));
    const auto addOn7v21 = Builder::makePartFile (8, { 4, 21 }, payload (50, 2));
    const auto main3 = Builder::makePartFile (3, { 4, 20 }, payload (50, 3));

    struct Case
    {
        std::vector<std::pair<juce::String, juce::String>> listed;
        std::vector<Builder::Entry> files;
        juce::String error;
    };
    // The listed type has to agree with the role in the part's header and be written exactly
    // "main" or "add-on". The first part sets the version for the rest, so 4.21 fails against
    // 4.20. A main part whose header gives unit type 3 fails under metadata that says 7. The last
    // case shows that entries in a subfolder are accepted.
    const std::vector<Case> cases {
        { { { "add-on", "m.bin" } }, { { "m.bin", main7 } }, "m.bin type is not valid" },
        { { { "Main", "m.bin" } }, { { "m.bin", main7 } }, "'Main' is not a valid firmware part type" },
        { { { "", "m.bin" } }, { { "m.bin", main7 } }, "'' is not a valid firmware part type" },
        { { { "main", "absent.bin" } }, { { "m.bin", main7 } }, "Cannot find absent.binfirmware file" },
        { {}, { { "m.bin", main7 } }, "Part files list is empty" },
        { { { "main", "m.bin" }, { "add-on", "a.bin" } }, { { "m.bin", main7 }, { "a.bin", addOn7v21 } },
          "Invalid version of a.bin: 4.21.0, expect: 4.20.0" },
        { { { "add-on", "a.bin" } }, { { "a.bin", Builder::makePartFile (8, { 4, 20 }, payload (9, 1)) } },
          "The first part should be a main part" },
        { { { "main", "l.bin" } }, { { "l.bin", main3 } }, "Type of firmware main file is same as metadata type" },
        { { { "main", "s.bin" } }, { { "s.bin", juce::MemoryBlock (18, true) } }, "Cannot read s.bin firmware part" },
        { { { "main", "dir/m.bin" } }, { { "dir/m.bin", main7 }, { "m.bin", main7 } }, "" },
    };

    for (const auto& c : cases)
    {
        auto entries = c.files;
        entries.insert (entries.begin(), { "firmware.xml", bytesOf (Builder::makeMetadata (7, -1, c.listed)) });
        FirmwarePackage package (juce::File ("/x/p.vxf"), Builder::makeZip (entries), false);
        EXPECT_EQ (package.open().getErrorMessage(), c.error);
        EXPECT_EQ (package.isValid(), c.error.isEmpty());
    }
}

TEST (FirmwarePackage, EntryNamesOutsideTheArchiveAreRefused)
{
    const auto main7 = Builder::makePartFile (7, { 4, 20 }, payload (50, 1));
    // The part itself is good and present, so only its name can cause the failure. A refused name
    // gives the same message as an absent entry.
    for (const juce::String name : { "../m.bin", "/m.bin", "dir\\m.bin", "a/../m.bin" })
    {
        // Even an archive that holds an entry of exactly that name does not serve it.
        FirmwarePackage package (juce::File ("/x/p.vxf"),
                                 Builder::makeZip ({ { "firmware.xml", bytesOf (Builder::makeMetadata (7, -1, { { "main", name } })) },
                                                     { name, main7 } }),
                                 false);
        EXPECT_EQ (package.open().getErrorMessage(), "Cannot find " + name + "firmware file") << name;
        EXPECT_FALSE (package.isValid());
    }
    EXPECT_TRUE (FirmwarePackage::isSafeEntryName ("dir/sub/m.bin"));
}

TEST (FirmwarePackage, EntriesAndPackagesBeyondTheLimitsAreNotRead)
{
    PivarPackage source;
    // Each settings object lowers a single limit and leaves the others at their defaults, so a
    // failure can be put down to that limit.
    FirmwareFormatSettings smallEntries;
    smallEntries.maxEntryBytes = 200;   // the add-on fits, the main part does not
    FirmwarePackage tooBigEntry (juce::File ("/x/p.vxf"), source.zip(), false, smallEntries);
    EXPECT_EQ (tooBigEntry.open().getErrorMessage(), "Cannot extract firmware main file");

    FirmwareFormatSettings smallTotal;
    // The payloads alone, 300 and 120 bytes, come to 420 and exceed the total. The message is the
    // same as for one oversized entry.
    smallTotal.maxTotalBytes = 400;
    FirmwarePackage tooMuch (juce::File ("/x/p.vxf"), source.zip(), false, smallTotal);
    EXPECT_EQ (tooMuch.open().getErrorMessage(), "Cannot extract firmware main file");

    FirmwareFormatSettings smallMetadata;
    // The metadata has a limit of its own and its own message, separate from those of the parts.
    smallMetadata.maxMetadataBytes = 10;
    FirmwarePackage bigMetadata (juce::File ("/x/p.vxf"), source.zip(), false, smallMetadata);
    EXPECT_EQ (bigMetadata.open().getErrorMessage(), "Cannot extract firmware metadata");

    FirmwareFormatSettings smallPackage;
    // A package over the whole-file limit fails as unreadable, not as wrongly ciphered.
    smallPackage.maxPackageBytes = 100;
    FirmwarePackage bigPackage (juce::File ("/x/p.vxfc"), Builder::makeCiphered (source.zip()), true, smallPackage);
    EXPECT_EQ (bigPackage.open().getErrorMessage(), "Failed to read p.vxfc");

    // A highly compressible entry that inflates past the limit.
    FirmwareFormatSettings bomb;
    bomb.maxEntryBytes = 64 * 1024;
    // 1 MiB of zeros is sixteen times the limit but takes little room once deflated. The limit
    // therefore has to hold for the bytes that come out, whatever size the entry has in the
    // archive.
    juce::MemoryBlock zeros (1024 * 1024, true);
    FirmwarePackage inflating (juce::File ("/x/p.vxf"),
                               Builder::makeZip ({ { "firmware.xml", bytesOf (Builder::makeMetadata (7, -1, { { "main", "z.bin" } })) },
                                                   { "z.bin", zeros } }),
                               false, bomb);
    EXPECT_EQ (inflating.open().getErrorMessage(), "Cannot extract firmware main file");
}

TEST (FirmwarePackage, LooseFiles)
{
    testsupport::TempFolder temp;
    const auto kfa = temp.writeFile ("x_v1_12.kfa", payload (40, 1));
    const auto kfb = temp.writeFile ("x_v1_12.kfb", payload (30, 2));

    // This constructor reads the parts at once, with no open() to follow. It has no way to return
    // an error, so the cases below call initializeParts() on a package whose own file is never
    // created.
    FirmwarePackage orvel (std::vector<juce::File> { kfa, kfb });
    ASSERT_TRUE (orvel.isValid());
    // Loose files bring no metadata, so the unit type comes from the parts' own headers, here made
    // from the names.
    EXPECT_EQ (orvel.getType(), 6);
    EXPECT_EQ (orvel.getMainHeader()->firmwareVersion.toString(), "1.12.0");
    ASSERT_EQ (orvel.getParts().size(), 2u);
    EXPECT_EQ (orvel.getParts()[0].kind, FirmwarePart::main);
    EXPECT_EQ (orvel.getParts()[1].kind, FirmwarePart::addOn);
    EXPECT_EQ (orvel.getParts()[1].data, payload (30, 2));

    // Part id 9 belongs to unit type 9, which needs an embedded product type, and a list of loose
    // files cannot supply one.
    FirmwarePackage embedded (std::vector<juce::File> { temp.writeFile ("e.vxf", Builder::makePartFile (9, { 1, 0 }, payload (5, 1))) });
    EXPECT_FALSE (embedded.isValid());
    // Reads the e.vxf written for the package above, this time to get the error text.
    FirmwarePackage probe (temp.getChildFile ("unused.vxf"));
    EXPECT_EQ (probe.initializeParts ({ temp.getChildFile ("e.vxf") }).getErrorMessage(),
               "Firmware package cannot be initialized with only a file lists (Embedded product type is missing in header file format)");

    struct Case
    {
        std::vector<juce::File> files;
        juce::String error;
    };
    // A folder, a missing file and an empty one all fail as unreadable, although "empty_v1_2.kfa"
    // has a name that gives a version. A .kfb is an add-on, so it cannot stand first.
    const std::vector<Case> cases {
        { {}, "Part files list is empty" },
        { { temp.writeFile ("short.vxf", juce::MemoryBlock (18, true)) }, "Cannot read short.vxf firmware part" },
        { { temp.getChildFile ("missing.vxf") }, "Cannot read missing.vxf firmware part" },
        { { temp.getFolder() }, "Cannot read " + temp.getFolder().getFileName() + " firmware part" },
        { { temp.writeFile ("empty_v1_2.kfa", juce::MemoryBlock()) }, "Cannot read empty_v1_2.kfa firmware part" },
        { { kfb }, "The first part should be a main part" },
    };
    for (const auto& c : cases)
    {
        FirmwarePackage package (temp.getChildFile ("unused.vxf"));
        EXPECT_EQ (package.initializeParts (c.files).getErrorMessage(), c.error);
    }

    // A failure keeps the parts read before it.
    FirmwarePackage partial (temp.getChildFile ("unused.vxf"));
    // Its name gives 1.13 while the .kfa before it has set the expected version to 1.12.
    const auto other = temp.writeFile ("x_v1_13.kfb", payload (30, 2));
    EXPECT_EQ (partial.initializeParts ({ kfa, other }).getErrorMessage(),
               "Invalid version of x_v1_13.kfb: 1.13.0, expect: 1.12.0");
    EXPECT_EQ (partial.getParts().size(), 1u);
}

TEST (FirmwarePackage, MovesKeepTheParts)
{
    PivarPackage source;
    FirmwarePackage package (juce::File ("/x/p.vxf"), source.zip(), false);
    ASSERT_TRUE (package.open().wasOk());
    // The held bytes have to move along with the parts: the second open() below has no file on
    // disk to fall back on.
    FirmwarePackage moved (std::move (package));
    expectPivarParts (moved, source);

    // Opening again reads the package afresh.
    ASSERT_TRUE (moved.open().wasOk());
    // Exactly two parts are expected again, so open() has to replace the earlier list instead of
    // adding to it.
    expectPivarParts (moved, source);
}
