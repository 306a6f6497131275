#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
/** ctest runs test processes side by side: the folder is claimed with mkdir, which fails
    when another process got the same name first, so no two tests ever share a folder. */
juce::File claimUniqueFolder()
{
    const auto parent = juce::File::getSpecialLocation (juce::File::tempDirectory);
    parent.createDirectory();
    juce::Random random;
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const auto candidate = parent.getChildFile ("vxtest-" + juce::String ((int) ::getpid()) + "-"
                                                    + juce::String::toHexString (random.nextInt64()));
        if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0700) == 0)
            return candidate;
        if (errno != EEXIST)
            break;
    }
    throw std::runtime_error ("cannot create a temporary test folder under " + parent.getFullPathName().toStdString());
}
} // namespace

TempFolder::TempFolder()
    : folder_ (claimUniqueFolder())
{
}

TempFolder::~TempFolder()
{
    folder_.deleteRecursively();
}

juce::File TempFolder::writeFile (const juce::String& relativePath, const juce::String& text) const
{
    auto f = folder_.getChildFile (relativePath);
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text, false, false, nullptr);
    return f;
}

juce::File TempFolder::writeFile (const juce::String& relativePath, const juce::MemoryBlock& data) const
{
    auto f = folder_.getChildFile (relativePath);
    f.getParentDirectory().createDirectory();
    f.replaceWithData (data.getData(), data.getSize());
    return f;
}

juce::File writeFileOrThrow (const juce::File& file, const juce::MemoryBlock& data)
{
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (data.getData(), data.getSize()))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    return file;
}

juce::File folderForPathLength (const juce::File& base, size_t length, size_t tail)
{
    auto folder = base;
    const auto used = [&] { return (size_t) folder.getFullPathName().getNumBytesAsUTF8() + tail; };
    // Each name costs its bytes and a slash; none is left with a single byte to fill.
    while (used() + 2 <= length)
    {
        const auto left = length - used();
        const auto name = left - 1 <= 100 ? left - 1 : std::min<size_t> (100, left - 3);
        folder = folder.getChildFile (juce::String::repeatedString ("d", (int) name));
    }
    EXPECT_TRUE (folder.createDirectory().wasOk()) << folder.getFullPathName();
    return folder;
}
} // namespace testsupport
