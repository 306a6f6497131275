/*
 * Runs the generator from the command line: parses the manifest, draws the artwork, then writes
 * the reference kernel into the same folder. Exit code 2 means a wrong argument count, 1 a
 * reported failure and 0 success.
 */
#include "Artwork.h"
#include "ReferenceKernel.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: assetgen <manifest> <output folder>\n";
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto manifest = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto folder = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
    if (! manifest.existsAsFile())
    {
        std::cerr << "assetgen: no manifest at " << manifest.getFullPathName() << "\n";
        return 1;
    }
    try
    {
        // The manifest is parsed in full before writeAll starts, so a malformed line leaves the
        // output folder untouched.
        auto error = assetgen::writeAll (assetgen::parseManifest (manifest.loadFileAsString()), folder);
        if (error.isEmpty())
            error = assetgen::writeReferenceKernel (folder);
        if (error.isNotEmpty())
        {
            std::cerr << "assetgen: " << error << "\n";
            return 1;
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "assetgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
