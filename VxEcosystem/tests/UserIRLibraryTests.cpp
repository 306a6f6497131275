/*
 * Checks how a user IR library indexes a folder tree on disk. Each test fills a temporary folder
 * with small files, builds a library over it and compares the flat list from getIRs or the tree
 * from getFolder with what was written. Paths are made relative to the temporary folder, so the
 * expectations do not depend on where it lies. The last test takes its root from the shared
 * environment instead and follows its changes.
 */
#include <VxEcosystem/UserIRLibrary.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <filesystem>

using ecosystem::DefaultUserIRLibrary;
using ecosystem::UserIRLibrary;

namespace
{
// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
juce::StringArray relativePaths (const UserIRLibrary::IRList& irs, const juce::File& root)
{
    juce::StringArray paths;
    for (const auto* ir : irs)
        paths.add (ir->getFile().getRelativePathFrom (root));
    return paths;
}

// Covers the IRs directly in this folder and does not descend into its subFolders.
juce::StringArray names (const UserIRLibrary::Folder& folder)
{
    juce::StringArray result;
    for (const auto& ir : folder.irs)
        result.add (ir->getFile().getFileName());
    return result;
}

class UserIRFolder : public ::testing::Test
{
protected:
    // The content is a single character and no audio, so a file is expected in the index for its
    // name alone.
    void touch (const juce::String& relativePath) { folder.writeFile (relativePath, juce::String ("x")); }

    testsupport::TempFolder folder;
};
} // namespace

TEST_F (UserIRFolder, ListsTheTreeDepthFirstWithExtensionsAsWritten)
{
    touch ("A/x.wav");
    touch ("B/y.WAV");
    touch ("z.wav");
    touch (".hidden.wav");
    touch ("notes.txt");
    touch ("k.kuv");
    touch ("backup.irb");
    ASSERT_TRUE (folder.getChildFile ("Empty").createDirectory());

    DefaultUserIRLibrary library (folder.getFolder().getFullPathName());
    const auto irs = library.getIRs();
    // The IRs of subfolders come before those of the folder itself, so A/x.wav leads although a
    // dot sorts before a letter. The extension match is case-sensitive: y.WAV is left out, as are
    // .txt and .irb.
    EXPECT_EQ (relativePaths (*irs, folder.getFolder()), (juce::StringArray { "A/x.wav", ".hidden.wav", "k.kuv", "z.wav" }));

    const auto root = library.getFolder();
    EXPECT_EQ (root->name, folder.getFolder().getFileName());
    EXPECT_EQ (names (*root), (juce::StringArray { ".hidden.wav", "k.kuv", "z.wav" }));
    // Ends the test on a wrong count, before the lookups by name below. B and Empty are counted
    // too, as a folder stays in the tree without any listed IR.
    ASSERT_EQ (root->subFolders.size(), 3u);
    EXPECT_EQ (names (*root->subFolders.at ("A")), juce::StringArray { "x.wav" });
    EXPECT_TRUE (root->subFolders.at ("B")->irs.empty());
    EXPECT_EQ (root->subFolders.at ("B")->name, "B");
    EXPECT_TRUE (root->subFolders.at ("Empty")->irs.empty());
}

TEST_F (UserIRFolder, CapitalLettersSortBeforeSmallOnes)
{
    touch ("b/1.wav");
    touch ("C/2.wav");
    touch ("a.wav");
    touch ("B.wav");
    DefaultUserIRLibrary library (folder.getFolder().getFullPathName());
    // Names compare by character code: C (67) before b (98), B (66) before a (97). Folders still
    // go first, which puts b/1.wav ahead of B.wav.
    EXPECT_EQ (relativePaths (*library.getIRs(), folder.getFolder()), (juce::StringArray { "C/2.wav", "b/1.wav", "B.wav", "a.wav" }));
}

TEST_F (UserIRFolder, EveryAudioFormatExtensionAndKuvCount)
{
    for (auto name : { "1.wav", "2.bwf", "3.aiff", "4.aif", "5.flac", "6.ogg", "7.kuv", "8.mp3", "9.irb", "noext" })
        touch (name);
    DefaultUserIRLibrary library (folder.getFolder().getFullPathName());
    // Ten files less .mp3, .irb and the one without an extension leave seven.
    EXPECT_EQ (library.getIRs()->size(), 7u);
}

TEST_F (UserIRFolder, ASymbolicLinkLoopEndsTheWalk)
{
    touch ("A/x.wav");
    std::error_code error;
    // The link A/up points back to the root, so a walk that followed it would find A/x.wav again
    // as A/up/A/x.wav, and so on. The error_code overload reports a failure through the assertion
    // below instead of throwing.
    std::filesystem::create_directory_symlink (folder.getFolder().getFullPathName().toStdString(),
                                               folder.getChildFile ("A/up").getFullPathName().toStdString(), error);
    ASSERT_FALSE (error) << error.message();

    DefaultUserIRLibrary library (folder.getFolder().getFullPathName());
    EXPECT_EQ (relativePaths (*library.getIRs(), folder.getFolder()), juce::StringArray { "A/x.wav" });
    // The link itself remains in the tree as a folder without IRs.
    EXPECT_TRUE (library.getFolder()->subFolders.at ("A")->subFolders.at ("up")->irs.empty());
}

TEST_F (UserIRFolder, EmptyPathsAndFoldersGiveEmptyLibraries)
{
    // The explicit empty string selects the constructor that takes a path; without an argument the
    // library would follow the environment, as in the last test.
    DefaultUserIRLibrary none (juce::String {});
    EXPECT_TRUE (none.getIRs()->empty());
    EXPECT_EQ (none.getFolder()->name, juce::String());

    touch ("readme.txt");
    DefaultUserIRLibrary noFiles (folder.getFolder().getFullPathName());
    EXPECT_TRUE (noFiles.getIRs()->empty());
    EXPECT_TRUE (noFiles.getFolder()->irs.empty());

    DefaultUserIRLibrary missing (folder.getChildFile ("missing").getFullPathName());
    EXPECT_TRUE (missing.getIRs()->empty());
}

TEST_F (UserIRFolder, WhatWasHandedOutStaysValidAfterARescan)
{
    touch ("one.wav");
    DefaultUserIRLibrary library (folder.getFolder().getFullPathName());
    const auto before = library.getIRs();
    const auto rootBefore = library.getFolder();
    EXPECT_EQ (library.getFolder().get(), rootBefore.get()); // no scan in between: the same index

    touch ("two.wav");
    library.browseFolder();
    const auto after = library.getIRs();

    // The old list is read through its IR pointers after the rescan, so the rescan must neither
    // free nor change those objects.
    EXPECT_EQ (relativePaths (*before, folder.getFolder()), juce::StringArray { "one.wav" });
    EXPECT_EQ (names (*rootBefore), juce::StringArray { "one.wav" });
    EXPECT_EQ (relativePaths (*after, folder.getFolder()), (juce::StringArray { "one.wav", "two.wav" }));
}

TEST_F (UserIRFolder, ReadsWaitForALargeScan)
{
    for (int f = 0; f < 40; ++f)
        for (int i = 0; i < 25; ++i)
            touch ("f" + juce::String (f).paddedLeft ('0', 2) + "/" + juce::String (i) + ".wav");
    DefaultUserIRLibrary library (folder.getFolder().getFullPathName());
    library.browseFolder();
    // 40 folders of 25 files make 1000. The test does not wait after browseFolder, so a read that
    // returned a partly built index would show a smaller number.
    EXPECT_EQ (library.getIRs()->size(), 1000u);
    EXPECT_EQ (library.getFolder()->subFolders.size(), 40u);
}

TEST_F (UserIRFolder, FollowsTheEnvironmentsImpulseFolder)
{
    auto& environment = common::RuntimeEnvironment::instance();
    // The environment is a single shared instance, so its path is remembered here and a non-empty
    // one is put back at the end.
    const auto previous = environment.getImpulsesDirectoryPath();
    touch ("first/a.wav");
    touch ("second/b.wav");
    touch ("third/c.wav");
    environment.setImpulsesDirectoryPath (folder.getChildFile ("first").getFullPathName());

    DefaultUserIRLibrary library;
    EXPECT_EQ (library.getRootPath(), folder.getChildFile ("first").getFullPathName());
    int events = 0;
    common::ObserverFunction<UserIRLibrary::LibraryUpdatedEvent> observer (
        library.getLibraryUpdatedEventSubject(), [&] (const UserIRLibrary::LibraryUpdatedEvent& event) {
            EXPECT_EQ (&event.library, &library);
            ++events;
        });
    EXPECT_EQ (library.getIRs()->front()->getFile().getFileName(), "a.wav");
    EXPECT_EQ (events, 0);

    // Moved twice quickly: one result, that of the last folder.
    environment.setImpulsesDirectoryPath (folder.getChildFile ("second").getFullPathName());
    environment.setImpulsesDirectoryPath (folder.getChildFile ("third").getFullPathName());
    // Each change of path sends its own event. The count is read without waiting, so both must
    // have arrived by the time the second call returns.
    EXPECT_EQ (events, 2);
    const auto irs = library.getIRs();
    ASSERT_EQ (irs->size(), 1u);
    EXPECT_EQ (irs->front()->getFile().getFileName(), "c.wav");
    EXPECT_EQ (library.getFolder()->name, "third");

    if (previous.isNotEmpty())
        environment.setImpulsesDirectoryPath (previous);
}
