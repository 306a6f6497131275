/*
 * Builds packs in memory and small folder trees on disk, then checks what the pack handler, the
 * folder handler and the manager that chooses between them make of them. makePack() writes
 * signature, index length, index and data in that order; the temporary folder stores the bytes and
 * openPack() hands the file to a handler, whose initialize() gives the verdict on the pack. The
 * manager is one shared instance, so a test that installs a handler in it ends with setHandler
 * (nullptr), and the next test does not meet a handler for a folder that belonged to this one.
 */
#include <VxCommon/ResourceManager.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

using namespace common;
using testsupport::TempFolder;

namespace
{
// Builds a pack straight from the file format, so that the reader is checked against the
// format and not against the project's own pack tool.
struct PackEntry
{
    juce::String path;
    juce::String content;
    juce::int64 offset = -1; // -1: right after the previous entry
    // Any negative number selects the default, so a pack that really declares a negative size has
    // to be written through makePack()'s indexOverride.
    juce::int64 size = -1;   // -1: the content's size
};

// XORs each byte with a four-byte key that starts again at the beginning of the block, so the
// length stays the same and a second call restores the input. The position counts from the start
// of the block passed in, not from the start of the pack.
juce::MemoryBlock scramble (const juce::MemoryBlock& clear)
{
    static const std::uint8_t key[] { 0x5a ^ 0x2d, 0xc3 ^ 0x91, 0x17 ^ 0x64, 0x8e ^ 0xb8 };
    juce::MemoryBlock out (clear);
    auto* b = static_cast<std::uint8_t*> (out.getData());
    for (size_t i = 0; i < out.getSize(); ++i)
        b[i] ^= key[i % 4];
    return out;
}

// Returns the bytes of a whole pack. When indexOverride is not empty it replaces the generated
// index, while the entries' content is still appended as data; this is how an index that the
// entries cannot express gets into a well-framed pack.
juce::MemoryBlock makePack (const std::vector<PackEntry>& entries, juce::String indexOverride = {})
{
    juce::MemoryBlock data;
    juce::Array<juce::var> list;
    for (auto& e : entries)
    {
        juce::MemoryBlock content (e.content.toRawUTF8(), e.content.getNumBytesAsUTF8());
        // The var made from this pointer below is reference counted and takes over the object, so
        // there is no delete.
        auto* obj = new juce::DynamicObject();
        obj->setProperty ("path", e.path);
        obj->setProperty ("size", e.size >= 0 ? e.size : (juce::int64) content.getSize());
        // Offsets count from the start of the data section, not of the file, and are read before
        // the content is appended. With "<strings/>" (10 bytes) followed by "A" and "B", the
        // offsets are 0, 10 and 11.
        obj->setProperty ("offset", e.offset >= 0 ? e.offset : (juce::int64) data.getSize());
        list.add (juce::var (obj));
        // Each entry is scrambled by itself, so the key starts afresh at its first byte.
        // Scrambling the joined data instead would start the entry at offset 10 with key[2].
        data.append (scramble (content).getData(), content.getSize());
    }
    juce::var root (new juce::DynamicObject());
    root.getDynamicObject()->setProperty ("resources", list);
    const auto indexText = indexOverride.isNotEmpty() ? indexOverride : juce::JSON::toString (root, true);
    const auto index = scramble (juce::MemoryBlock (indexText.toRawUTF8(), indexText.getNumBytesAsUTF8()));

    juce::MemoryOutputStream out;
    const std::uint8_t sig[] { 0x1D, 0xEF, 0x27, 0xBF, 0x01 };
    out.write (sig, 5);
    // The length field takes eight bytes after the five of the signature, so the index starts at
    // byte 13. The damage tests below rely on these positions.
    out.writeInt64 ((juce::int64) index.getSize()); // little-endian
    out.write (index.getData(), index.getSize());
    out.write (data.getData(), data.getSize());
    return out.getMemoryBlock();
}

// The handler owns the stream from here on. A damaged pack is not noticed at this point but by the
// false that initialize() returns.
std::unique_ptr<CipheredResourceHandler> openPack (const juce::File& file)
{
    return std::make_unique<CipheredResourceHandler> (std::make_unique<juce::FileInputStream> (file));
}

juce::String text (const juce::MemoryBlock& b) { return b.toString(); }

// Copies the list in its order and with its duplicates, so a comparison with a vector checks both.
std::vector<juce::String> asVector (const std::list<juce::String>& l) { return { l.begin(), l.end() }; }
} // namespace

TEST (CipheredResourceHandler, ReadsEntriesListsByWildcardAndKeepsTheFirstOfARepeatedPath)
{
    TempFolder tmp;
    auto pack = tmp.writeFile ("App.dat", makePack ({ { "config/usermessages.xml", "<strings/>" },
                                                       { "models/a.xml", "A" },
                                                       { "models/b.xml", "B" },
                                                       { "models/sub/c.xml", "C" },
                                                       { "models/.xml", "dot" },
                                                       { "models/a.xml", "second A" },
                                                       { "empty.txt", "" } }));
    auto handler = openPack (pack);
    ASSERT_TRUE (handler->initialize());

    EXPECT_EQ (text (handler->getResource ("config/usermessages.xml")), "<strings/>");
    EXPECT_EQ (text (handler->getResource ("models/a.xml")), "A");
    EXPECT_TRUE (handler->getResource ("Models/A.xml").isEmpty()); // case-sensitive
    // An empty entry and a missing one both give an empty block; resourceExists() is what tells
    // them apart.
    EXPECT_TRUE (handler->getResource ("empty.txt").isEmpty());
    EXPECT_TRUE (handler->resourceExists ("empty.txt"));
    EXPECT_FALSE (handler->resourceExists ("missing"));

    // In a pack the star needs at least one character and does not cross a slash, so "models/.xml"
    // and "models/sub/c.xml" are left out. The repeated "models/a.xml" is listed once.
    EXPECT_EQ (asVector (handler->listResources ("models/*.xml")), (std::vector<juce::String> { "models/a.xml", "models/b.xml" }));
    EXPECT_EQ (asVector (handler->listResources ("models/sub/*.xml")), (std::vector<juce::String> { "models/sub/c.xml" }));
    EXPECT_TRUE (handler->listResources ("models/*.json").empty());

    // The digest is that of the file as stored, with signature and scrambled bytes, not of the
    // readable content.
    EXPECT_EQ (handler->getResourcesMD5(), juce::MD5 (pack));
}

TEST (CipheredResourceHandler, RefusesDamagedPacks)
{
    TempFolder tmp;
    auto good = makePack ({ { "a.txt", "hello" } });

    struct Case { const char* name; juce::MemoryBlock bytes; };
    std::vector<Case> cases;

    auto badSignature = good;
    // Index 4 is the last of the five signature bytes, so a reader that compares only the first
    // four would let this pack through.
    static_cast<char*> (badSignature.getData())[4] = 0x02;
    cases.push_back ({ "signature", badSignature });
    // Nine bytes are the signature and four of the eight length bytes.
    cases.push_back ({ "cut in the length", juce::MemoryBlock (good.getData(), 9) });
    // Twenty bytes are the 13 of the header and the first seven of the index, so the length can be
    // read but asks for more than is there.
    cases.push_back ({ "cut in the index", juce::MemoryBlock (good.getData(), 20) });

    auto hugeLength = good;
    // Bytes 5 to 12 are the length field. Filled with 0xff it is -1 as a signed number and the
    // largest value as an unsigned one, so both a missing sign check and an overflowing sum would
    // show.
    for (int i = 5; i < 13; ++i)
        static_cast<std::uint8_t*> (hugeLength.getData())[i] = 0xff;
    cases.push_back ({ "index length beyond the file", hugeLength });

    // The text is scrambled and its length is right, so the refusal has to come from parsing the
    // index and not from the framing.
    cases.push_back ({ "index not JSON", makePack ({}, "not json") });
    cases.push_back ({ "no resources array", makePack ({}, "{\"other\": []}") });
    // The data section holds the five bytes of "hello"; six bytes from offset 0 end one past it,
    // the smallest possible overrun.
    cases.push_back ({ "entry beyond the end", makePack ({ { "a.txt", "hello", 0, 6 } }) });
    cases.push_back ({ "entry offset beyond the end", makePack ({ { "a.txt", "hello", 100, 1 } }) });
    cases.push_back ({ "negative size", makePack ({ { "a.txt", "hello", 0, -5 } }, "{\"resources\":[{\"path\":\"a.txt\",\"size\":-5,\"offset\":0}]}") });
    cases.push_back ({ "path leaving the pack", makePack ({ { "../a.txt", "hello" } }) });
    cases.push_back ({ "entry without size", makePack ({}, "{\"resources\":[{\"path\":\"a.txt\",\"offset\":0}]}") });

    for (auto& c : cases)
    {
        // The distance from the first element numbers the files p0.dat to p10.dat, which works
        // because c is a reference into the vector and not a copy.
        auto file = tmp.writeFile (juce::String ("p") + juce::String (&c - cases.data()) + ".dat", c.bytes);
        EXPECT_FALSE (openPack (file)->initialize()) << c.name;
    }

    EXPECT_FALSE (CipheredResourceHandler (nullptr).initialize());
    // The undamaged pack must be accepted, otherwise the refusals above could come from a mistake
    // in makePack().
    EXPECT_TRUE (openPack (tmp.writeFile ("good.dat", good))->initialize());
}

TEST (FolderResourceHandler, EarlierFoldersWinAndEveryCopyIsAvailable)
{
    TempFolder tmp;
    tmp.writeFile ("one/config/usermessages.xml", "first");
    tmp.writeFile ("two/config/usermessages.xml", "second");
    tmp.writeFile ("two/only-two.txt", "2");
    // The first folder has a directory of this name and the second a file, so the lookup must go
    // on to the next folder instead of stopping at the first match by name.
    tmp.getChildFile ("one/dir.txt").createDirectory(); // a folder is never a resource
    tmp.writeFile ("two/dir.txt", "file");

    FolderResourceHandler handler (tmp.getChildFile ("one"));
    handler.addFolder (tmp.getChildFile ("two"));
    ASSERT_TRUE (handler.initialize());

    EXPECT_EQ (text (handler.getResource ("config/usermessages.xml")), "first");
    EXPECT_EQ (text (handler.getResource ("only-two.txt")), "2");
    EXPECT_EQ (text (handler.getResource ("dir.txt")), "file");
    // The copies come in the order in which the folders were added, so the first one is what
    // getResource() returns.
    auto copies = handler.getResources ("config/usermessages.xml");
    ASSERT_EQ (copies.size(), 2u);
    EXPECT_EQ (text (copies[0]), "first");
    EXPECT_EQ (text (copies[1]), "second");
    EXPECT_EQ (handler.getResourcesMD5(), juce::MD5());
}

TEST (FolderResourceHandler, RefusesPathsThatLeaveTheFolder)
{
    TempFolder tmp;
    tmp.writeFile ("secret.txt", "outside");
    tmp.writeFile ("res/inside.txt", "inside");
    FolderResourceHandler handler (tmp.getChildFile ("res"));

    // "./inside.txt" leads to a file that exists inside the folder and is refused all the same:
    // the path must be in plain form, not merely end up in the right place. The backslash form is
    // refused too, although a backslash is an ordinary file name character on Linux.
    for (auto* path : { "../secret.txt", "sub/../../secret.txt", "/etc/passwd", "..\\secret.txt", "", "./inside.txt", "a//b" })
    {
        EXPECT_TRUE (handler.getResource (path).isEmpty()) << path;
        EXPECT_FALSE (handler.resourceExists (path)) << path;
        EXPECT_TRUE (handler.getResources (path).empty()) << path;
    }
    EXPECT_TRUE (handler.listResources ("../*.txt").empty());
    EXPECT_EQ (text (handler.getResource ("inside.txt")), "inside");
}

TEST (FolderResourceHandler, ListsFilesOfEveryFolderWithTheFileNameWildcard)
{
    TempFolder tmp;
    tmp.writeFile ("one/models/a.xml", "");
    tmp.writeFile ("one/models/.xml", "");
    tmp.writeFile ("one/models/sub/c.xml", "");
    tmp.writeFile ("one/models/b.txt", "");
    tmp.writeFile ("two/models/a.xml", "");
    tmp.writeFile ("two/top.xml", "");

    FolderResourceHandler handler (tmp.getChildFile ("one"));
    handler.addFolder (tmp.getChildFile ("two"));

    // Unlike in a pack, the star here also matches nothing, so "models/.xml" is listed, and
    // "models/a.xml" appears once for each folder that has it. Sub-folders are still not searched.
    EXPECT_EQ (asVector (handler.listResources ("models/*.xml")),
               (std::vector<juce::String> { "models/.xml", "models/a.xml", "models/a.xml" }));
    EXPECT_EQ (asVector (handler.listResources ("*.xml")), (std::vector<juce::String> { "top.xml" }));
    EXPECT_TRUE (handler.listResources ("models/a.xml").empty()); // no star
}

TEST (ResourceManager, ChoosesAFolderOrAPackAndKeepsTheHandlerOnFailure)
{
    TempFolder tmp;
    tmp.writeFile ("res/a.txt", "from folder");
    auto pack = tmp.writeFile ("App.dat", makePack ({ { "a.txt", "from pack" } }));
    tmp.writeFile ("bad.dat", juce::MemoryBlock ("junk", 4));
    tmp.writeFile ("other.zip", makePack ({ { "a.txt", "zip" } }));

    auto& manager = ResourceManager::instance();
    ASSERT_TRUE (manager.initialize (tmp.getChildFile ("res").getFullPathName(), {}));
    EXPECT_EQ (text (manager.getResource ("a.txt")), "from folder");
    // For a resource that exists the answer is the path as it was asked for, not a place on disk;
    // for a missing one it is empty.
    EXPECT_EQ (manager.getResourceRealPath ("a.txt"), "a.txt");
    EXPECT_EQ (manager.getResourceRealPath ("b.txt"), "");

    ASSERT_TRUE (manager.initialize (pack.getFullPathName(), {}));
    EXPECT_EQ (text (manager.getResource ("a.txt")), "from pack");
    EXPECT_EQ (manager.getAllCopies ("a.txt").size(), 1u);

    // Three ways to fail: nothing at that path, a .dat file that is not a pack, and a well-formed
    // pack whose name does not end in .dat. A new handler may replace the old one only once it has
    // been initialized, so "from pack" must still be readable after each.
    for (auto* name : { "missing", "bad.dat", "other.zip" })
    {
        EXPECT_FALSE (manager.initialize (tmp.getChildFile (name).getFullPathName(), {})) << name;
        EXPECT_EQ (text (manager.getResource ("a.txt")), "from pack") << name;
    }
    EXPECT_FALSE (manager.initialize ("", {}));

    // With no handler installed the queries give empty results, so callers need not check for one
    // first.
    manager.setHandler (nullptr);
    EXPECT_TRUE (manager.getResource ("a.txt").isEmpty());
    EXPECT_TRUE (manager.listResources ("*.txt").empty());
    EXPECT_TRUE (manager.getAllCopies ("a.txt").empty());
}

TEST (ResourceManager, AddsTheLibraryFoldersOfADevelopmentTree)
{
    TempFolder tmp;
    auto root = tmp.getChildFile ("suite");
    for (auto* d : { "DevTools", "UnitTestFiles", "ContinuousIntegration", "Src/Libs/VxModel/Resources", "Src/Libs/VxGUI/Resources", "App/Resources" })
        root.getChildFile (d).createDirectory();
    // This folder lies beside the suite folder, not in it, and serves for the second half of the
    // test.
    tmp.getChildFile ("outside/Resources").createDirectory();

    EXPECT_TRUE (ResourceManagerInitializer::isVelaruneSuiteFolder (root));
    EXPECT_FALSE (ResourceManagerInitializer::isVelaruneSuiteFolder (tmp.getFolder()));

    auto& manager = ResourceManager::instance();
    ASSERT_TRUE (manager.initialize (root.getChildFile ("App/Resources").getFullPathName(), { "VxGUI", "VxNoResources", "VxModel" }));
    auto* folders = dynamic_cast<const FolderResourceHandler*> (manager.getHandler());
    ASSERT_NE (folders, nullptr);
    // The application's own folder comes first, so its copy of a resource wins over a library's.
    // The libraries follow in the order of the request, VxGUI before VxModel, and the one without
    // a Resources folder is skipped.
    EXPECT_EQ (folders->getFolders(), (std::vector<juce::File> { root.getChildFile ("App/Resources"),
                                                                 root.getChildFile ("Src/Libs/VxGUI/Resources"),
                                                                 root.getChildFile ("Src/Libs/VxModel/Resources") }));

    ASSERT_TRUE (manager.initialize (tmp.getChildFile ("outside/Resources").getFullPathName(), { "VxModel" }));
    folders = dynamic_cast<const FolderResourceHandler*> (manager.getHandler());
    ASSERT_NE (folders, nullptr);
    // Outside a suite folder the library names have no effect and the given folder stays alone.
    EXPECT_EQ (folders->getFolders().size(), 1u);
    manager.setHandler (nullptr);
}

// The candidates are created from the weakest to the strongest, so each new file must displace the
// previous answer. Writing them in another order would hide which place takes precedence.
TEST (ResourceManager, LocatesThePackBesideTheExecutableThenInShareThenAtTheTopOfItsBuildFolder)
{
    TempFolder tmp;
    auto exe = tmp.getChildFile ("prefix/bin/Orrinet");
    tmp.writeFile ("prefix/bin/Orrinet", "exe");

    EXPECT_EQ (ResourceManager::locatePackFile ("Orrinet", exe), juce::File());

    // A pack in a folder above that no build marked is not the program's.
    auto above = tmp.writeFile ("Orrinet.dat", "x");
    EXPECT_EQ (ResourceManager::locatePackFile ("Orrinet", exe), juce::File());
    EXPECT_EQ (ResourceManager::findBuildTree ("Orrinet", exe), juce::File());

    // The line break after the folder name must not spoil the comparison with the marker's own
    // folder.
    tmp.writeFile ("Orrinet.buildtree", tmp.getFolder().getFullPathName() + "\n");
    EXPECT_EQ (ResourceManager::findBuildTree ("Orrinet", exe), tmp.getFolder());
    EXPECT_EQ (ResourceManager::locatePackFile ("Orrinet", exe), above);

    // The folder under share has the program's name in lower case, while the pack keeps its
    // capital.
    auto share = tmp.writeFile ("prefix/share/orrinet/Orrinet.dat", "x");
    EXPECT_EQ (ResourceManager::locatePackFile ("Orrinet", exe), share);

    auto beside = tmp.writeFile ("prefix/bin/Orrinet.dat", "x");
    EXPECT_EQ (ResourceManager::locatePackFile ("Orrinet", exe), beside);
}

TEST (ResourceManager, OnlyAMarkerNamingItsOwnFolderAFewLevelsUpMakesABuildFolder)
{
    TempFolder tmp;
    const auto root = tmp.getFolder();
    // Counted from bin, g is one level up and a is seven, beyond the reach of the search.
    auto exe = tmp.getChildFile ("a/b/c/d/e/f/g/bin/Orrinet");
    tmp.writeFile ("a/b/c/d/e/f/g/bin/Orrinet", "exe");

    // A marker that names another folder: copied, not written by a build here.
    const auto g = root.getChildFile ("a/b/c/d/e/f/g");
    g.getChildFile ("Orrinet.buildtree").replaceWithText (root.getFullPathName());
    g.getChildFile ("Orrinet.dat").replaceWithText ("x");
    EXPECT_EQ (ResourceManager::findBuildTree ("Orrinet", exe), juce::File());
    EXPECT_EQ (ResourceManager::locatePackFile ("Orrinet", exe), juce::File());

    // A relative name, and a marker further up than a build puts it, do not count either.
    g.getChildFile ("Orrinet.buildtree").replaceWithText ("g");
    // This marker does name its own folder, so what rules it out is first the nearer marker in g
    // and then, once that one is deleted, the distance.
    root.getChildFile ("a/Orrinet.buildtree").replaceWithText (root.getChildFile ("a").getFullPathName());
    root.getChildFile ("a/Orrinet.dat").replaceWithText ("x");
    EXPECT_EQ (ResourceManager::findBuildTree ("Orrinet", exe), juce::File()) << "the nearest marker decides";
    g.getChildFile ("Orrinet.buildtree").deleteFile();
    EXPECT_EQ (ResourceManager::findBuildTree ("Orrinet", exe), juce::File()) << "seven levels up is too far";
    EXPECT_EQ (ResourceManager::locatePackFile ("Orrinet", exe), juce::File());

    // The build's own marker, through a linked path too.
    g.getChildFile ("Orrinet.buildtree").replaceWithText (g.getFullPathName());
    EXPECT_EQ (ResourceManager::findBuildTree ("Orrinet", exe), g);
    EXPECT_EQ (ResourceManager::locatePackFile ("Orrinet", exe), g.getChildFile ("Orrinet.dat"));
    const auto link = root.getChildFile ("link");
    ASSERT_TRUE (g.createSymbolicLink (link, true));
    // The marker's text now differs from g's path but leads to the same folder, so links are
    // resolved before comparing, and the result is g itself rather than the link.
    g.getChildFile ("Orrinet.buildtree").replaceWithText (link.getFullPathName());
    EXPECT_EQ (ResourceManager::findBuildTree ("Orrinet", exe), g);
}
