/*
 * Finds where a cabinet's impulse data is kept and reads it into memory, in two steps. locate
 * turns a cabinet into a Source that names either a store address or a local file, and fetch works
 * from that Source alone and reports an Outcome. What the store delivers is a cabinet file from
 * which the zel part must be extracted, while a local file is taken as it is.
 */
#include <VxOrrinet/CabinetIRData.h>

#include <VxEcosystem/CabinetLibrary.h>
#include <VxEcosystem/CatalogueFiles.h>
#include <VxEcosystem/Store.h>
#include <VxEcosystem/VxcabReader.h>

#include <VxCommon/PlainFile.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

namespace remote::cabinet_ir_data
{
namespace
{
namespace cf = ecosystem::catalogue_files;

// An empty file gives notObtained, while a file that is there but yields nothing to extractZel
// gives notDeciphered.
Outcome fromCabinetFile (const juce::MemoryBlock& file, juce::MemoryBlock& data)
{
    if (file.isEmpty())
        return Outcome::notObtained;
    ecosystem::VxcabReader reader;
    data = reader.extractZel (file);
    return data.isEmpty() ? Outcome::notDeciphered : Outcome::obtained;
}

/** The address the store synchronisation gave the cabinet, else the store's own. */
common::URIInfo storeAddress (const ecosystem::Cabinet& cabinet)
{
    auto* store = dynamic_cast<ecosystem::DefaultStore*> (
        common::ServiceLocator::instance().getServiceInstance<ecosystem::Store> (ecosystem::DefaultStore::serviceKey));
    if (store == nullptr)
        return {};

    common::URIInfo address = cabinet.zelUri.get();
    // The store is searched by name only when the cabinet has no address of its own; a name it
    // does not offer leaves the address empty for the last resort below.
    if (const auto* offered = address.getURI().isEmpty() ? store->getCabinetWithName (cabinet.name.get()) : nullptr)
        address = offered->fileURI;
    if (address.getURI().isEmpty())
        address = store->getVxcabURI (cabinet.name.get());
    return address;
}

/** The ".zel" file the cabinet library keeps for the signed-in user. */
juce::File userZelFile (const ecosystem::Cabinet& cabinet)
{
    const auto user = ecosystem::DefaultCabinetLibrary::getSessionUser();
    // With any status but 1 or 4 the result is an empty juce::File, which fetch cannot load and
    // reports as notObtained.
    if (user.status != 1 && user.status != 4)
        return {};
    const auto library = common::RuntimeEnvironment::instance().getVelaruneDataSubDirectory ("Cabinets");
    const auto folder = cf::getChildForName (library, cf::loginDigest (user.login), {});
    return folder == juce::File() ? juce::File() : cf::getChildForName (folder, cabinet.name.get(), ".zel");
}
} // namespace

Source locate (const ecosystem::Cabinet& cabinet)
{
    Source source;
    if (cabinet.location.get() == ecosystem::Cabinet::Location::Store)
    {
        source.fromStore = true;
        source.address = storeAddress (cabinet);
        return source;
    }

    const auto& address = cabinet.zelUri.get();
    if (address.getScheme() == "file")
        source.file = juce::File (juce::URL (address.getURI()).getLocalFile());
    // A file address that leads nowhere falls back to the user's copy, whose existence is left for
    // fetch to find out.
    if (! source.file.existsAsFile())
        source.file = userZelFile (cabinet);
    return source;
}

Outcome fetch (const Source& source, juce::MemoryBlock& data)
{
    data.reset();
    if (source.fromStore)
    {
        if (source.address.getURI().isEmpty())
            return Outcome::notObtained;
        return fromCabinetFile (ecosystem::DefaultStore::loadURI (source.address), data);
    }

    if (! common::isPlainFile (source.file) || ! source.file.loadFileAsData (data))
    {
        // A read that fails halfway can leave bytes behind, and callers of get have only the
        // emptiness of the block to tell them about a failure.
        data.reset();
        return Outcome::notObtained;
    }
    return data.isEmpty() ? Outcome::notObtained : Outcome::obtained;
}

juce::MemoryBlock get (const Source& source)
{
    juce::MemoryBlock data;
    fetch (source, data);
    return data;
}
} // namespace remote::cabinet_ir_data
