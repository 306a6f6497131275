#pragma once

#include "LogLines.h"
#include "SessionTestEnvironment.h"

#include <VxOrrinet/UpgradeFirmwareCommand.h>

#include <VxDravonHardware/FirmwarePackage.h>

#include <VxModel/Command.h>

#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace firmwaretest
{
using Builder = dravon::FirmwarePackageBuilder;

inline juce::String word (const char* id)
{
    return common::UserMessageAccessor ("Words") (id);
}

/** What a test package holds. Orvel packages (type 6) carry two headerless parts named after
    the version ("orvel_v4_31.kfa", ".kfb"); the others a main part and `addOns` add-ons with
    part headers of the type (type 9 parts are those of embedded engines). */
struct PackageSpec
{
    int type = 4;
    common::VersionNumber version { 4, 5 };
    juce::Time buildTime { 2021, 1, 1, 10, 30, 0, 0, true };
    int addOns = 0;
    /** Negative: none. */
    int embeddedProductType = -1;
    /** Orvel only: how many of its two parts the package holds. */
    int orvelParts = 2;
};

inline int mainPartIdOf (int type)
{
    return type;  // 3, 4, 7 and 9 name their own main parts
}

inline int addOnPartIdOf (int type)
{
    switch (type)
    {
        case 3: return 12;
        case 4: return 13;
        case 7: return 8;
        default: return 10;
    }
}

inline juce::MemoryBlock payload (size_t size, int seed)
{
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (seed * 31 + (int) i * 7);
    return block;
}

/** The entries of the package's parts, main first. */
inline std::vector<Builder::Entry> partsOf (const PackageSpec& spec)
{
    std::vector<Builder::Entry> parts;
    if (spec.type == 6)
    {
        const auto stem = "orvel_v" + juce::String (spec.version.getMajor()) + "_" + juce::String (spec.version.getMinor());
        parts.push_back ({ stem + ".kfa", payload (300, 1) });
        if (spec.orvelParts > 1)
            parts.push_back ({ stem + ".kfb", payload (130, 2) });
        return parts;
    }
    auto part = [&spec] (int partId, int seed, size_t size)
    {
        auto block = Builder::makePartHeader (partId, spec.version, { 1, 0 }, spec.buildTime);
        const auto body = payload (size, seed);
        block.append (body.getData(), body.getSize());
        return block;
    };
    parts.push_back ({ "main.bin", part (mainPartIdOf (spec.type), 1, 250) });
    for (int i = 0; i < spec.addOns; ++i)
        parts.push_back ({ "addon" + juce::String (i + 1) + ".bin", part (addOnPartIdOf (spec.type), 2 + i, 90) });
    return parts;
}

/** The package's zip archive with its "firmware.xml". */
inline juce::MemoryBlock zipOf (const PackageSpec& spec)
{
    const auto parts = partsOf (spec);
    std::vector<std::pair<juce::String, juce::String>> listed;
    for (size_t i = 0; i < parts.size(); ++i)
        listed.emplace_back (i == 0 ? "main" : "add-on", parts[i].name);
    const auto xml = Builder::makeMetadata (spec.type, spec.embeddedProductType, listed);
    std::vector<Builder::Entry> entries { { dravon::FirmwarePackage::metadataFileName_, juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8()) } };
    entries.insert (entries.end(), parts.begin(), parts.end());
    return Builder::makeZip (entries);
}

/** Writes the package into the folder: ciphered for a ".vxfc" name, plain otherwise. */
inline juce::File writePackage (const juce::File& folder, const juce::String& name, const PackageSpec& spec)
{
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    const auto zip = zipOf (spec);
    const auto bytes = name.endsWithIgnoreCase (".vxfc") ? Builder::makeCiphered (zip) : zip;
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** The package of the file, opened. */
inline dravon::FirmwarePackage openPackage (const juce::File& file)
{
    dravon::FirmwarePackage package (file);
    const auto opened = package.open();
    EXPECT_TRUE (opened.wasOk()) << opened.getErrorMessage();
    return package;
}

/** A package held in memory, opened. */
inline dravon::FirmwarePackage openPackage (const PackageSpec& spec)
{
    dravon::FirmwarePackage package (juce::File ("/nowhere/test.vxf"), zipOf (spec), false);
    const auto opened = package.open();
    EXPECT_TRUE (opened.wasOk()) << opened.getErrorMessage();
    return package;
}

/** Lowers the command's waits for the simulated unit while it lives. */
struct QuickWaits
{
    explicit QuickWaits (int rebootMs = 8000)
    {
        auto waits = saved;
        waits.identificationMs = 3000;
        waits.rebootMs = rebootMs;
        waits.transferMs = 15000;
        remote::UpgradeFirmwareCommand::setWaits (waits);
    }
    ~QuickWaits() { remote::UpgradeFirmwareCommand::setWaits (saved); }

    const remote::UpgradeFirmwareCommand::Waits saved = remote::UpgradeFirmwareCommand::getWaits();
};

/** A session on a simulated unit that restarts quickly, a modal driver for the command's
    windows and the log. */
struct FirmwareSession
{
    bool open (const std::string& model, int major, int minor, int state = 2)
    {
        environment.getGui().initialiseTheme();
        plugged = environment.plug (model, major, minor, state);
        plugged.unit->getFirmwareReceiver().setRestartMilliseconds (50);
        session = environment.openSession (plugged);
        return session != nullptr;
    }

    dravon::Dravon& unit() { return *session->getDravon(); }
    dravonsim::MemoryUnit& sim() { return *plugged.unit; }
    model::Model& unitModel() { return *session->getDravonModel(); }

    /** Reports written of this mode (and command byte, unless 0). */
    int framesOf (std::uint8_t first, std::uint8_t second = 0)
    {
        int count = 0;
        for (const auto& frame : environment.framesWritten (sim()))
            if (frame[0] == first && (second == 0 || frame[1] == second))
                ++count;
        return count;
    }

    /** Scripts the answers (buttons clicked in order, one per window), posts the command and
        runs it to its end. */
    int run (std::unique_ptr<model::Command> command, std::initializer_list<juce::String> answers)
    {
        for (const auto& answer : answers)
            driver.answer().click (answer);
        ended = false;
        {
            model::Editor editor (unitModel());
            editor.post (std::move (command), &endObserver);
        }
        EXPECT_TRUE (driver.runUntilAnswered (60000));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ended; }, 60000)) << "the command never ended";
        return status;
    }

    juce::String lastMessage() const { return driver.getRecords().empty() ? juce::String() : driver.getRecords().back().message; }

    QuickWaits waits;
    orrinettest::SessionTestEnvironment environment;
    orrinettest::PluggedUnit plugged;
    std::unique_ptr<remote::DravonSession> session;
    orrinettest::LogLines log;
    testsupport::ModalDriver driver;
    bool ended = false;
    int status = 0;
    juce::String reason;
    common::ObserverFunction<model::CommandExecutionEvent> endObserver { [this] (const model::CommandExecutionEvent& event)
                                                                         {
                                                                             ended = true;
                                                                             status = event.command.getStatus();
                                                                             reason = event.command.getMessage();
                                                                         } };
};
} // namespace firmwaretest
