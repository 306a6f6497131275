// Replays seed files through a fuzz target's entry, each as libFuzzer runs one input: in a heap
// block of exactly its size, after the target's own set-up. The test build compiles every
// target's source into this program, so that a target that no longer builds, or a seed that
// now fails (a crash, a trap, a sanitizer report), shows in the tests, without clang.
//
//   fuzz_replay <target> <seed file or folder>...     (a folder: each file in it, by name)
#include "SeedReplay.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
bool isFolder (const std::string& path)
{
    struct stat status {};
    return ::stat (path.c_str(), &status) == 0 && S_ISDIR (status.st_mode);
}

/** The files a folder holds, by name. */
std::vector<std::string> filesIn (const std::string& folder)
{
    std::vector<std::string> files;
    if (auto* listing = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (listing))
            if (entry->d_name[0] != '.' && ! isFolder (folder + "/" + entry->d_name))
                files.push_back (folder + "/" + entry->d_name);
        ::closedir (listing);
    }
    std::sort (files.begin(), files.end());
    return files;
}

/** The whole file, or false when it cannot be read. */
bool readFile (const std::string& path, std::vector<std::uint8_t>& bytes)
{
    auto* file = std::fopen (path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::uint8_t buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread (buffer, 1, sizeof (buffer), file)) > 0)
        bytes.insert (bytes.end(), buffer, buffer + count);
    const bool ok = std::ferror (file) == 0;
    std::fclose (file);
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    const FuzzTarget* target = nullptr;
    for (std::size_t i = 0; argc > 1 && i < fuzzTargetCount; ++i)
        if (std::strcmp (fuzzTargets[i].name, argv[1]) == 0)
            target = &fuzzTargets[i];
    if (target == nullptr)
    {
        std::fprintf (stderr, "usage: %s <target> <seed file or folder>...; the targets:", argv[0]);
        for (std::size_t i = 0; i < fuzzTargetCount; ++i)
            std::fprintf (stderr, " %s", fuzzTargets[i].name);
        std::fprintf (stderr, "\n");
        return 2;
    }

    std::vector<std::string> seeds;
    for (int i = 2; i < argc; ++i)
    {
        if (! isFolder (argv[i]))
        {
            seeds.emplace_back (argv[i]);
            continue;
        }
        const auto inFolder = filesIn (argv[i]);
        if (inFolder.empty())
            std::fprintf (stderr, "no seed files in %s\n", argv[i]);
        seeds.insert (seeds.end(), inFolder.begin(), inFolder.end());
    }
    if (seeds.empty())
    {
        std::fprintf (stderr, "%s: no seed files given\n", target->name);
        return 2;
    }

    if (target->initialize != nullptr)
        target->initialize (&argc, &argv);

    for (const auto& seed : seeds)
    {
        std::vector<std::uint8_t> bytes;
        if (! readFile (seed, bytes))
        {
            std::fprintf (stderr, "cannot read the seed %s: %s\n", seed.c_str(), std::strerror (errno));
            return 1;
        }
        // Exactly its size, so that a read past its end is a heap overflow.
        const std::unique_ptr<std::uint8_t[]> input (new std::uint8_t[bytes.size()]);
        std::copy (bytes.begin(), bytes.end(), input.get());
        std::printf ("%s: %s (%zu bytes)\n", target->name, seed.c_str(), bytes.size());
        std::fflush (stdout);
        target->testOneInput (input.get(), bytes.size());
    }
    std::printf ("%s: %zu seeds replayed\n", target->name, seeds.size());
    return 0;
}
