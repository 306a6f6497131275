#pragma once

#include "RecordingProgress.h"
#include "SessionTestEnvironment.h"

#include <VxOrrinet/CabinetHandler.h>
#include <VxOrrinet/SendCabinetsToDravonCommand.h>

#include <VxEcosystemGUI/preference/CabinetSearchPreferences.h>

#include <VxEcosystem/CatalogueFiles.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace cabinettest
{
using ecosystem::Cabinet;
using MicType = ecosystem::Microphone::Type;

/** A cabinet's IR data as the catalogue keeps it: one 1,148,376-byte 96 kHz image whose
    header names the cabinet (offset 2) and its microphones (offset 83, 12 bytes each), with
    a sample pattern of its own in every chunk. The sums are left for the transfer to make. */
inline juce::MemoryBlock patternImage (const juce::String& name, const juce::StringArray& aliases, int seed = 1)
{
    juce::MemoryBlock image (remote::SendCabinetsToDravonCommand::image96KSize, true);
    auto* bytes = static_cast<std::uint8_t*> (image.getData());
    for (int i = 0; i < name.length() && i < 61; ++i)
        bytes[2 + i] = (std::uint8_t) name[i];
    for (int k = 0; k < aliases.size() && k < 8; ++k)
        for (int i = 0; i < aliases[k].length() && i < 12; ++i)
            bytes[83 + 12 * k + i] = (std::uint8_t) aliases[k][i];
    for (size_t i = 216; i < image.getSize(); ++i)
        bytes[i] = (std::uint8_t) ((i * 7 + (size_t) seed * 13 + (i >> 9)) & 0xff);
    return image;
}

/** A complete cabinet of the computer's library for the user of the login: its document,
    four pictures and IR data, as the library reads them when a session starts. */
inline void placeOnComputer (const juce::String& name, const juce::String& login = {})
{
    namespace cf = ecosystem::catalogue_files;
    const auto library = common::RuntimeEnvironment::instance().getVelaruneDataSubDirectory ("Cabinets");
    library.createDirectory();
    cf::replaceFileContent (library.getChildFile (name + ".cabmeta"),
                            cf::deflateZlib (cf::bytesWithTerminator ("<DravonCab Version=\"2\" Instrument=\"0\" Size=\"0\"/>")));
    for (const auto* extension : { ".fim", ".bim", ".tim", ".cim" })
        cf::replaceFileContent (library.getChildFile (name + extension), juce::MemoryBlock ("picture", 7));
    const auto folder = library.getChildFile (cf::loginDigest (login));
    folder.createDirectory();
    cf::replaceFileContent (folder.getChildFile (name + ".zel"), patternImage (name, { "m57" }));
}

/** A listing entry as a unit sends it for one cabinet slot: the name from byte 3, the
    microphone aliases from byte 84. */
inline std::vector<std::uint8_t> listingEntry (const std::string& name, const std::vector<std::string>& aliases)
{
    std::vector<std::uint8_t> block (180, 0);
    std::copy (name.begin(), name.end(), block.begin() + 3);
    for (size_t k = 0; k < aliases.size(); ++k)
        std::copy (aliases[k].begin(), aliases[k].end(), block.begin() + 84 + 12 * (long) k);
    return block;
}

/** A unit session with a bank holding A (slot 0), B (1) and C (2), and a library that adds
    D (computer), E (store, on sale) and F (store, not on sale), the cabinets' microphones
    from four kinds ("m57" and "d441" dynamic, "r121" ribbon, "c414" condenser). D's IR data is
    in the signed-in user's folder; E's comes from the fake web server. The handler is the
    one the session builds. */
struct CabinetSession
{
    CabinetSession()
    {
        auto& microphones = environment.getMicrophones();
        microphones.addMicrophone (ecosystem::EntryId (1), "Dynamic 57", "m57", MicType::Dynamic, {});
        microphones.addMicrophone (ecosystem::EntryId (2), "Dynamic 441", "d441", MicType::Dynamic, {});
        microphones.addMicrophone (ecosystem::EntryId (3), "Ribbon 121", "r121", MicType::Ribbon, {});
        microphones.addMicrophone (ecosystem::EntryId (4), "Condenser 414", "c414", MicType::Condenser, {});
        auto& locator = common::ServiceLocator::instance();
        locator.registerServiceInstance<ecosystemgui::preference::CabinetSearchPreferences> (
            ecosystemgui::preference::CabinetSearchPreferences::serviceKey, &preferences, false);
        environment.getUserSession().setUserStatus (4); // offline: the user's IR data folder exists
        environment.getGui().initialiseTheme();
    }

    ~CabinetSession()
    {
        session.reset();
        testsupport::drainMessageQueue();
        common::ServiceLocator::instance().unregisterService (ecosystemgui::preference::CabinetSearchPreferences::serviceKey);
    }

    const ecosystem::Microphone* mic (const juce::String& alias) { return environment.getMicrophones().getMicrophoneWithAlias (alias); }

    /** Opens the session on a unit of the model, its bank listing as given. */
    bool open (const std::string& modelName, const std::vector<std::pair<std::string, std::vector<std::string>>>& bank = defaultBank())
    {
        plugged = environment.plug (modelName);
        for (size_t slot = 0; slot < bank.size(); ++slot)
            plugged.unit->setBankSlot (0, (int) slot, listingEntry (bank[slot].first, bank[slot].second));
        session = environment.openSession (plugged);
        if (session == nullptr || ! session->getDravon()->getCabinetBankManager().loadBank (5000)
            || ! session->initializeWithSession (environment.getUserSession()))
            return false;

        auto& library = session->getCabinetLibrary();
        for (const auto& entry : bank)
            if (auto* cabinet = library.getCabinet (juce::String (entry.first)))
                cabinet->status.set (Cabinet::Status::Ready);
        addCabinet ("D", Cabinet::Location::Computer, { "r121", "m57", "d441" }, 0);
        addCabinet ("E", Cabinet::Location::Store, { "c414", "d441" }, 1);
        addCabinet ("F", Cabinet::Location::Store, { "m57" }, 0)->onSale.set (false);
        library.getCabinet (juce::String ("E"))->zelUri.set (common::URIInfo (environment.getServer().urlFor ("/preview/E.vxcab")));
        writeZel ("D", patternImage ("D", { "r121", "m57", "d441" }, 4));
        environment.getServer().addRoute ("/preview/E.vxcab", testsupport::WebReply::bytes (vxcab (patternImage ("E", { "c414", "d441" }, 5))));

        session->synchronizeWithStore();
        handler = dynamic_cast<remote::CabinetHandler*> (session->getCabinetHandler (0));
        unitModel = session->getDravonModel();
        return handler != nullptr && waitForSearch();
    }

    static std::vector<std::pair<std::string, std::vector<std::string>>> defaultBank()
    {
        return { { "A", { "m57", "r121" } }, { "B", { "r121", "m57", "d441" } }, { "C", { "c414" } } };
    }

    Cabinet* addCabinet (const juce::String& name, Cabinet::Location location, const juce::StringArray& aliases, int instrument)
    {
        auto* cabinet = session->getCabinetLibrary().createEmptyCabinet (name);
        ecosystem::MicrophoneListProperty::List list;
        for (const auto& alias : aliases)
            list.push_back (mic (alias));
        cabinet->microphones.set (list);
        cabinet->location.set (location);
        cabinet->status.set (Cabinet::Status::Ready);
        cabinet->instrument.set (ecosystem::DefaultInstrumentLibrary::getInstance().getInstrumentById (ecosystem::EntryId (instrument)));
        return cabinet;
    }

    /** The IR data file of a computer cabinet in the signed-in user's folder. */
    static void writeZel (const juce::String& name, const juce::MemoryBlock& data)
    {
        namespace cf = ecosystem::catalogue_files;
        const auto folder = common::RuntimeEnvironment::instance().getVelaruneDataSubDirectory ("Cabinets").getChildFile (cf::loginDigest ({}));
        folder.createDirectory();
        folder.getChildFile (name + ".zel").replaceWithData (data.getData(), data.getSize());
    }

    /** A cabinet file as the store serves it: a compressed document carrying the IR data. */
    static juce::MemoryBlock vxcab (const juce::MemoryBlock& irData)
    {
        const auto xml = "<DravonCab Version=\"2\"><Zel Data=\"" + juce::String::toHexString (irData.getData(), (int) irData.getSize(), 0)
                         + "\"/></DravonCab>";
        juce::MemoryBlock plain (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
        juce::MemoryOutputStream out;
        {
            juce::GZIPCompressorOutputStream zlib (out);
            zlib.write (plain.getData(), plain.getSize());
        }
        return out.getMemoryBlock();
    }

    bool waitForSearch() { return testsupport::runMessageLoopUntil ([this] { return ! handler->isFiltering(); }, 5000); }

    juce::StringArray filteredNames()
    {
        waitForSearch();
        juce::StringArray names;
        for (const auto* cabinet : handler->getFilteredCabinets())
            names.add (cabinet->name.get());
        return names;
    }

    model::NumericalParameter<int>& unitInt (const juce::String& path)
    {
        return dynamic_cast<model::NumericalParameter<int>&> (*unitModel->getParameterSet()->getParameter (path));
    }

    model::NumericalParameter<int>& sessionInt (const juce::String& path)
    {
        return dynamic_cast<model::NumericalParameter<int>&> (*session->getSessionModel()->getParameterSet()->getParameter (path));
    }

    const Cabinet& cabinet (const juce::String& name) { return *session->getCabinetLibrary().getCabinet (name); }

    /** Runs the message loop until the unit model's queue and contexts are empty. */
    bool settle (int timeoutMs = 20000)
    {
        return testsupport::runMessageLoopUntil ([this] { return unitModel->getCommands().empty() && unitModel->getExecutionContexts().empty(); },
                                                 timeoutMs);
    }

    /** The audio-data header reports the host wrote: [110, target, kind, size x4, bank, slot]. */
    std::vector<dravonsim::Report> audioHeaders() const
    {
        std::vector<dravonsim::Report> headers;
        int previous = -1;
        for (const auto& frame : environment.framesWritten (*plugged.unit))
        {
            if (frame[0] == 110 && previous != 110)
                headers.push_back (frame);
            previous = frame[0];
        }
        return headers;
    }

    static size_t sizeOf (const dravonsim::Report& header)
    {
        return ((size_t) header[3] << 24) | ((size_t) header[4] << 16) | ((size_t) header[5] << 8) | header[6];
    }

    ecosystemgui::preference::CabinetSearchPreferences preferences;
    orrinettest::SessionTestEnvironment environment;
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    remote::CabinetHandler* handler = nullptr;
    model::Model* unitModel = nullptr;
};
} // namespace cabinettest
