/*
 * Packs the resource folder given first into the pack file given second, both resolved against the
 * working directory, and exits 0 on success, 1 on a writer error, 2 on wrong usage.
 */
#include "ResourcePackWriter.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: vxrespack <resource folder> <pack file>\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto output = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));

    const auto error = respack::writeResourcePack (folder, output);
    if (error.isNotEmpty())
    {
        std::cerr << "vxrespack: " << error << "\n";
        return 1;
    }
    return 0;
}
