// Opening large libraries: a cabinet library of 1,000 cabinets in the catalogue's on-disk form
// (a compressed ".cabmeta" document and four pictures each) and a user impulse-response folder
// of 10,000 small WAV files in nested folders, both built here in a temporary folder.
//
// Each row prints the time to load and index the library divided by a plain recursive walk of
// the same folder that opens every file and reads its first bytes (a header's worth), both
// measured in turns in this run; and the peak resident size the load adds, per thousand
// entries, at two sizes, to show that it grows in proportion.

#include "BenchSupport.h"

#include <JuceHeader.h>

#include <VxEcosystem/CabinetLibrary.h>
#include <VxEcosystem/CatalogueFiles.h>
#include <VxEcosystem/ReferenceLibraries.h>
#include <VxEcosystem/UserIRLibrary.h>
#include <VxEcosystem/VxEcosystemLibrary.h>

#include "../VxEcosystem/tests/CatalogueFixtures.h"

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

/** A library folder of `count` cabinets: metadata as the library writes it, and pictures. */
void writeCabinets (const juce::File& folder, int count)
{
    folder.createDirectory();
    juce::MemoryBlock picture (2048);
    for (size_t i = 0; i < picture.getSize(); ++i)
        picture[i] = (char) (i * 31);
    for (int n = 0; n < count; ++n)
    {
        const auto name = "Cabinet " + juce::String (n).paddedLeft ('0', 4) + " " + juce::String (1 + n % 4) + "x12";
        const auto xml = "<DravonCab Version=\"2\" Instrument=\"" + juce::String (n % 2) + "\" Size=\"" + juce::String (n % 4)
                         + "\" Studio=\"Studio " + juce::String (n % 17) + "\"><CabDsc>A cabinet recorded with care, number "
                         + juce::String (n) + ".</CabDsc><mics><mic name=\"SM57\"/><mic name=\"R121\"/></mics></DravonCab>";
        // As the library writes it: the text with a terminating zero, deflated.
        namespace cf = ecosystem::catalogue_files;
        cf::replaceFileContent (folder.getChildFile (name + ".cabmeta"), cf::deflateZlib (cf::bytesWithTerminator (xml)));
        for (const auto* extension : { ".fim", ".bim", ".tim", ".cim" })
            folder.getChildFile (name + extension).replaceWithData (picture.getData(), picture.getSize());
    }
}

/** A folder tree of `count` small 16-bit mono WAV files, a hundred to a folder, folders ten
    to a parent. */
void writeImpulseResponses (const juce::File& root, int count)
{
    juce::MemoryOutputStream wav;
    const int samples = 960;
    wav.write ("RIFF", 4);
    wav.writeInt (36 + samples * 2);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1);
    wav.writeShort (1);
    wav.writeInt (48000);
    wav.writeInt (96000);
    wav.writeShort (2);
    wav.writeShort (16);
    wav.write ("data", 4);
    wav.writeInt (samples * 2);
    for (int i = 0; i < samples; ++i)
        wav.writeShort ((short) (i == 0 ? 30000 : 30000 / (i + 1)));

    for (int n = 0; n < count; ++n)
    {
        const auto folder = root.getChildFile ("set " + juce::String (n / 1000)).getChildFile ("group " + juce::String (n / 100 % 10));
        if (n % 100 == 0)
            folder.createDirectory();
        folder.getChildFile ("response " + juce::String (n) + ".wav").replaceWithData (wav.getData(), wav.getDataSize());
    }
}

/** The plain walk: every regular file below the folder opened and its first 64 bytes read. */
size_t walkAndReadHeaders (const juce::File& folder)
{
    size_t files = 0;
    char header[64];
    for (const auto& entry : fs::recursive_directory_iterator (folder.getFullPathName().toStdString()))
    {
        if (! entry.is_regular_file())
            continue;
        std::ifstream in (entry.path(), std::ios::binary);
        in.read (header, sizeof (header));
        files += in.gcount() > 0 ? 1 : 0;
    }
    return files;
}

/** The resident size the work adds at its peak, in kilobytes. */
long peakAddedKilobytes (const std::function<void()>& work)
{
    malloc_trim (0); // what earlier work freed goes back, so the work's own pages show
    std::ofstream ("/proc/self/clear_refs") << "5"; // the peak starts again from the current size
    const long before = bench::residentKilobytes();
    work();
    return bench::peakResidentKilobytes() - before;
}

void row (const char* name, const juce::File& folder, const std::function<size_t()>& load, int entries)
{
    size_t loaded = 0;
    const long added = peakAddedKilobytes ([&] { loaded = load(); });
    const double ratio = bench::ratioSideBySide ([&] { loaded = load(); }, [&] { walkAndReadHeaders (folder); }, 5, 1.0);
    std::printf ("%-40s %8d %10.2f %14.0f\n", name, entries, ratio, 1000.0 * (double) added / entries);
    if ((int) loaded != entries)
        std::printf ("  (loaded %zu of %d entries)\n", loaded, entries);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    VxEcosystemLibrary::use();
    catalogue_test::ReferenceServices services; // the reference libraries the cabinet order reads
    bench::printMachine();

    const juce::TemporaryFile temporary;
    const auto base = temporary.getFile();
    base.createDirectory();

    std::printf ("%-40s %8s %10s %14s\n", "library", "entries", "load/walk", "peak KB/1000");
    for (const int cabinets : { 500, 1000 })
    {
        const auto folder = base.getChildFile ("cabinets " + juce::String (cabinets));
        writeCabinets (folder, cabinets);
        row ("cabinet library", folder,
             [&]
             {
                 ecosystem::DefaultCabinetLibrary library;
                 library.initialize (folder);
                 return library.getCabinets().size();
             },
             cabinets);
    }
    for (const int responses : { 5000, 10000 })
    {
        const auto folder = base.getChildFile ("impulses " + juce::String (responses));
        writeImpulseResponses (folder, responses);
        row ("user impulse-response folder", folder,
             [&]
             {
                 ecosystem::DefaultUserIRLibrary library (folder.getFullPathName());
                 return library.getIRs()->size();
             },
             responses);
    }
    base.deleteRecursively();
    std::printf ("\ngoal: load/walk at most 2, and the peak per thousand about the same at both sizes\n");
    return 0;
}
