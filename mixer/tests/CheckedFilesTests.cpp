/*
 * Puts different kinds of things at one path, from plain files to pipes, sockets and links, and
 * checks that CheckedFiles reads or replaces only what it should and names the reason otherwise.
 * Both tests walk a table whose entries build the thing themselves; the path is emptied before
 * each entry, so the entries do not depend on one another. PipeWatch makes the pipes and is asked
 * after the loop whether anybody waited on one.
 */
#include "PipeWatch.h"

#include <gtest/gtest.h>
#include <mixer/CheckedFiles.h>
#include <testsupport/TempFolder.h>
#include <testsupport/UnixSocket.h>

#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Outcome = CheckedFiles::Reading::Outcome;

// The target is stored as written, and a relative one is looked up from the link's own folder:
// "pipe" leads to the neighbour of that name, and "place" put at place leads to itself.
bool link (const juce::String& target, const juce::File& place)
{
    return ::symlink (target.toRawUTF8(), place.getFullPathName().toRawUTF8()) == 0;
}

// lstat looks at the link itself where stat would follow it, so a link to a device shows as
// S_IFLNK. A failed look gives 0, which is none of the types compared here.
mode_t typeAt (const juce::File& place)
{
    struct stat st {};
    return ::lstat (place.getFullPathName().toRawUTF8(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}
} // namespace

TEST (CheckedFiles, ReadingTakesPlainFilesAndLinksToThemAndRefusesAllElseWithoutWaiting)
{
    testsupport::TempFolder temp;
    const auto place = temp.getChildFile ("place");
    const auto plain = temp.writeFile ("plain.txt", "0123456789");
    const auto folder = temp.getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory());
    mixertest::PipeWatch pipes;
    const auto pipe = temp.getChildFile ("pipe");
    ASSERT_TRUE (pipes.make (pipe));
    // Held outside the table because a socket made by an entry has to live on while that entry is
    // checked.
    std::unique_ptr<testsupport::UnixSocket> socket;

    struct Case
    {
        const char* what;
        std::function<bool()> make;
        Outcome outcome;
        juce::String reason;
        // Ten is the exact length of plain.txt, so the entries without a bound of their own sit
        // right at the limit.
        juce::int64 bound = 10;
    };
    const Case cases[] = {
        { "a plain file", [&] { return plain.copyFileTo (place); }, Outcome::read, {} },
        { "a plain file as large as the bound", [&] { return plain.copyFileTo (place); }, Outcome::read, {}, 10 },
        { "a plain file over the bound", [&] { return plain.copyFileTo (place); }, Outcome::tooLarge, "larger than 9 bytes", 9 },
        { "a link to a plain file", [&] { return link (plain.getFullPathName(), place); }, Outcome::read, {} },
        { "nothing", [] { return true; }, Outcome::nothingThere, {} },
        { "a link that leads nowhere", [&] { return link ("gone.txt", place); }, Outcome::nothingThere, {} },
        { "a folder", [&] { return place.createDirectory().wasOk(); }, Outcome::notAFile, "a folder, not a file" },
        { "a link to a folder", [&] { return link (folder.getFullPathName(), place); }, Outcome::notAFile, "a link to a folder, not a file" },
        { "a named pipe", [&] { return pipes.make (place); }, Outcome::notAFile, "a named pipe, not a file" },
        { "a link to a named pipe", [&] { return link ("pipe", place); }, Outcome::notAFile, "a link to a named pipe, not a file" },
        { "a socket", [&] { socket = std::make_unique<testsupport::UnixSocket> (place); return socket->isBound(); }, Outcome::notAFile, "a socket, not a file" },
        // It would never end: what is read from it is endless.
        { "a link to a device", [&] { return link ("/dev/zero", place); }, Outcome::notAFile, "a link to a device, not a file" },
        { "a link that leads round", [&] { return link ("place", place); }, Outcome::unreadable, "Too many levels of symbolic links" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        socket.reset();
        std::error_code ignored;
        // remove_all takes away a link without following it, so plain.txt and the folder outlive
        // the entries that link to them.
        std::filesystem::remove_all (place.getFullPathName().toStdString(), ignored);
        ASSERT_TRUE (c.make());

        // Starts filled, so the check below also proves that a refused read empties the block and
        // does not leave old bytes in it.
        juce::MemoryBlock data ("left over", 9);
        const auto reading = CheckedFiles::readFile (place, c.bound, data);
        EXPECT_EQ ((int) reading.outcome, (int) c.outcome);
        EXPECT_EQ (reading.reason, c.reason);
        EXPECT_EQ (data.toString(), c.outcome == Outcome::read ? juce::String ("0123456789") : juce::String());
        // A file over the bound is still a plain file: the bound limits reading and says nothing
        // about the kind.
        EXPECT_EQ (CheckedFiles::isPlainFile (place), c.outcome == Outcome::read || c.outcome == Outcome::tooLarge);
        // An empty answer does not mean a plain file: nothing there, a dead link and a link that
        // leads round give one as well.
        EXPECT_EQ (CheckedFiles::whyNotAFile (place), c.outcome == Outcome::notAFile ? c.reason : juce::String())
            << "the look says what reading says";
    }
    socket.reset();
    EXPECT_FALSE (pipes.someoneWaited()) << "reading opened a pipe and waited on it";

    // Root may read a file whatever its mode, so the refusal can only be brought about as another
    // user.
    if (::geteuid() != 0)
    {
        const auto locked = temp.writeFile ("locked.txt", "mine");
        ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
        juce::MemoryBlock data;
        const auto reading = CheckedFiles::readFile (locked, 100, data);
        EXPECT_EQ ((int) reading.outcome, (int) Outcome::unreadable);
        EXPECT_EQ (reading.reason, "Permission denied");
        ::chmod (locked.getFullPathName().toRawUTF8(), 0600);
    }
}

TEST (CheckedFiles, AWriteLeavesWhatIsNotAPlainFileAsItIsAndSaysWhat)
{
    testsupport::TempFolder temp;
    const auto place = temp.getChildFile ("place");
    mixertest::PipeWatch pipes;
    std::unique_ptr<testsupport::UnixSocket> socket;
    struct Case
    {
        const char* what;
        std::function<bool()> make;
        // The type lstat must still find after the write; for the link that is the link itself,
        // not the device behind it.
        mode_t stays;
        const char* reason;
    };
    const Case cases[] = {
        { "a named pipe", [&] { return pipes.make (place); }, S_IFIFO, "a named pipe, not a file" },
        { "a socket", [&] { socket = std::make_unique<testsupport::UnixSocket> (place); return socket->isBound(); }, S_IFSOCK, "a socket, not a file" },
        { "a link to a device", [&] { return link ("/dev/null", place); }, S_IFLNK, "a link to a device, not a file" },
        { "a folder", [&] { return place.createDirectory().wasOk(); }, S_IFDIR, "a folder, not a file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        socket.reset();
        std::error_code ignored;
        std::filesystem::remove_all (place.getFullPathName().toStdString(), ignored);
        ASSERT_TRUE (c.make());

        const auto written = CheckedFiles::replaceWithData (place, "new", 3);
        EXPECT_EQ (written.getErrorMessage(), place.getFullPathName() + ": " + c.reason + "; it was left as it is");
        EXPECT_EQ (typeAt (place), c.stays);
        // The one child is the thing at place itself; a temporary file left by the refused write
        // would make it two.
        EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "nothing left beside it";
    }
    socket.reset();
    // Opening a pipe for writing normally blocks until a reader comes, so a write that skipped the
    // check would show up here.
    EXPECT_FALSE (pipes.someoneWaited());
}
