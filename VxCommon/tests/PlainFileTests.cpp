/*
 * Checks how the library decides whether a path holds an ordinary file, and that its file readers
 * make that decision before they open anything. The first test runs three path queries over a
 * table of files, links, folders and special files. The second hands one named pipe to each reader
 * in turn and expects the shared reason in its error where it reports one. Both end by asking the
 * pipe whether any reader had opened it, because opening a pipe for reading can block until a
 * writer appears.
 */
#include <VxCommon/CipheredFile.h>
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/Scramblers.h>
#include <VxCommon/SignedFile.h>
#include <VxCommon/URILoader.h>
#include <VxCommon/UserFileProblems.h>
#include <VxCommon/VxCommonLibrary.h>

#include <testsupport/NamedPipe.h>
#include <testsupport/TempFolder.h>
#include <testsupport/UnixSocket.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

namespace common
{
TEST (PlainFile, TellsWhatStandsAtThePlaceWithoutOpeningIt)
{
    testsupport::TempFolder temp;
    const auto file = temp.writeFile ("file.dat", "x");
    const auto folder = temp.getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const testsupport::NamedPipe pipe (temp.getChildFile ("pipe.dat"));
    // The system limits a Unix socket's path to roughly a hundred characters, so a long name
    // inside the temporary folder could make the bind fail.
    const testsupport::UnixSocket socket (temp.getChildFile ("s"), false);
    ASSERT_TRUE (socket.isBound()) << socket.getProblem();
    // Makes a symbolic link in the temporary folder and returns its path. The target need not
    // exist, which is how the dangling link is made.
    const auto link = [&temp] (const juce::File& target, const char* name)
    {
        const auto place = temp.getChildFile (name);
        EXPECT_TRUE (target.createSymbolicLink (place, true));
        return place;
    };

    // The fields plain and why are separate because an empty reason does not mean a plain file: a
    // missing path and a dangling link are not plain, yet give no reason either.
    struct Case
    {
        const char* label;
        juce::File place;
        bool plain;
        juce::String why;
        bool folder = false;
    };
    const Case cases[] = {
        { "a file", file, true, "" },
        { "a link to a file", link (file, "link-to-file.dat"), true, "" },
        { "nothing", temp.getChildFile ("missing.dat"), false, "" },
        { "a link that leads nowhere", link (temp.getChildFile ("gone.dat"), "dangling.dat"), false, "" },
        { "a folder", folder, false, "it is a folder", true },
        { "a link to a folder", link (folder, "link-to-folder.dat"), false, "it is a folder", true },
        { "a named pipe", pipe.getFile(), false, "it is a named pipe, not a file" },
        { "a link to a named pipe", link (pipe.getFile(), "link-to-pipe.dat"), false, "it is a named pipe, not a file" },
        { "a socket", temp.getChildFile ("s"), false, "it is a socket, not a file" },
        { "a device", juce::File ("/dev/null"), false, "it is a device, not a file" },
        { "no place at all", juce::File(), false, "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isPlainFile (c.place), c.plain) << c.label;
        EXPECT_EQ (whyNotPlainFile (c.place), c.why) << c.label;
        // Differs from the query above only for folders: there the first gives "it is a folder"
        // and this one gives nothing.
        EXPECT_EQ (whyNeitherFileNorFolder (c.place), c.folder ? juce::String() : c.why) << c.label;
    }
    EXPECT_EQ (pipe.getReadersLetGo(), 0);
}

/** Each reader of the foundation given a named pipe where it expects its file: the pipe is not
    opened (an open to read would wait for a writer for ever), the read fails as one of a file
    that cannot be read does, saying why where the reader tells a reason, and the pipe stays. */
TEST (PlainFile, TheFoundationsReadersTakeANamedPipeForAFileTheyCannotRead)
{
    VxCommonLibrary::use();
    testsupport::TempFolder temp;
    // Named like a feature file beside the program, so the same pipe also serves the search for
    // the feature flags further down.
    const testsupport::NamedPipe pipe (temp.getChildFile ("bin/Orrinet.features"));
    const auto why = juce::String ("it is a named pipe, not a file");

    EXPECT_EQ (UserFileProblems::whyUnreadable (pipe.getFile()), why);

    juce::String xmlError;
    // A null document alone would not tell a pipe from broken XML; the error text checked next
    // does.
    EXPECT_EQ (GuardedXml::parse (pipe.getFile(), GuardedXml::Options ("a document").withoutLog(), &xmlError), nullptr);
    EXPECT_EQ (xmlError, why);

    // This reader hands back only data, so an empty result is the sole sign of failure.
    EXPECT_TRUE (CipheredFile::read<BitShiftingCiphering> (pipe.getFile(), BitShiftingCiphering::shiftWithLeadByte).isEmpty());

    const auto signature = file_signing::VelaruneSignature::validateFileSignature (pipe.getFile());
    EXPECT_EQ (signature.getErrorMessage(), pipe.getFile().getFullPathName() + " cannot be read: " + why);

    // Passes the pipe as a file URL, so the refusal is also checked on the way through the URI
    // layer.
    URILoader loader (URIInfo (juce::URL (pipe.getFile()).toString (false)));
    EXPECT_FALSE (loader.open());
    EXPECT_TRUE (loader.getLastError().contains (why)) << loader.getLastError();

    // A pipe beside the program counts as the folder there does: the flags come from the
    // application-data folder.
    const auto appData = temp.getChildFile ("data/Orrinet");
    // Both candidates are given: the program's path, whose neighbour is the pipe, and the data
    // folder. The second is chosen although nothing has been written there, so the result is a
    // place to look, not a promise that a file exists.
    EXPECT_EQ (FileBasedFeatureFlagChecker::locateFeaturesFile (temp.getChildFile ("bin/Orrinet"), appData).getFullPathName(),
               appData.getChildFile ("Orrinet.features").getFullPathName());
    FileBasedFeatureFlagChecker flags;
    EXPECT_FALSE (flags.load (pipe.getFile()));
    EXPECT_EQ (flags.getLastError(), "Cannot read " + pipe.getFile().getFullPathName() + ": " + why);

    // Checked once at the end, so it covers all the readers above. An open that did not block
    // would still be noticed here.
    EXPECT_EQ (pipe.getReadersLetGo(), 0) << "a reader opened the pipe";
    EXPECT_TRUE (pipe.isStillThere());
}
} // namespace common
