/*
 * Supplies catalogue tests with compressed documents, byte helpers, filled reference libraries and
 * a log recorder. The two structs act through their lifetime: construction hooks them into a
 * process-wide singleton and destruction unhooks them, so a test declares them as locals before
 * running the code that needs them. The byte helpers are independent of that state.
 */
#pragma once

#include <VxEcosystem/ReferenceLibraries.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

#include <JuceHeader.h>

#include <map>
#include <vector>

namespace catalogue_test
{
/** A cabinet document as the store serves it: zlib around UTF-8 XML with a trailing zero. */
inline juce::MemoryBlock compressDocument (const juce::String& xml)
{
    juce::MemoryBlock plain (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    // Appending one byte of an empty literal adds its terminating zero, which the UTF-8 byte count
    // above leaves out.
    plain.append ("", 1);
    juce::MemoryOutputStream out;
    {
        // The inner scope matters: the compressor writes its remaining data when it is destroyed,
        // and the block must not be taken from the stream before that.
        juce::GZIPCompressorOutputStream zlib (out);
        zlib.write (plain.getData(), plain.getSize());
    }
    return out.getMemoryBlock();
}

inline juce::String hexOf (const juce::MemoryBlock& data)
{
    // A group size of 0 leaves out the spaces JUCE would otherwise put between bytes.
    return juce::String::toHexString (data.getData(), (int) data.getSize(), 0);
}

// The terminator is not included, and text with an embedded zero would be cut there.
inline juce::MemoryBlock bytes (const char* text)
{
    return juce::MemoryBlock (text, strlen (text));
}

/** The reference libraries registered as services for the time of one test. */
struct ReferenceServices
{
    ReferenceServices()
    {
        sizes.addCabinetSize (ecosystem::EntryId (0), "4x12");
        sizes.addCabinetSize (ecosystem::EntryId (1), "2x12");
        sizes.addCabinetSize (ecosystem::EntryId (2), "1x12");
        sizes.addCabinetSize (ecosystem::EntryId (3), "Combo");
        microphones.addMicrophone (ecosystem::EntryId (0), "Dynamic 57", "SM57", ecosystem::MicrophoneType::Dynamic, { "D57" });
        microphones.addMicrophone (ecosystem::EntryId (1), "Ribbon 121", "R121", ecosystem::MicrophoneType::Ribbon, {});
        auto& locator = common::ServiceLocator::instance();
        // The registrations go into a scope of their own, so one popScope removes all three.
        // Nested instances must therefore end in reverse order.
        locator.pushScope();
        locator.registerServiceInstance<ecosystem::CabinetSizeLibrary> ("ecosystem::CabinetSizeLibrary", &sizes, false);
        locator.registerServiceInstance<ecosystem::MicrophoneLibrary> ("ecosystem::MicrophoneLibrary", &microphones, false);
        locator.registerServiceInstance<ecosystem::InstrumentLibrary> ("ecosystem::InstrumentLibrary", &instruments, false);
    }

    // The destructor body runs before the members are destroyed, so the locator drops its pointers
    // while the libraries still exist.
    ~ReferenceServices() { common::ServiceLocator::instance().popScope(); }

    ecosystem::DefaultCabinetSizeLibrary sizes;
    ecosystem::DefaultMicrophoneLibrary microphones;
    ecosystem::DefaultInstrumentLibrary instruments;
};

/** Records the log lines written while it exists. */
struct LogRecorder : common::Observer<common::Logger::Event>
{
    // The logger is handed this object's address, so the recorder must stay in place while it
    // lives.
    LogRecorder() { common::Logger::instance().registerObserver (this); }
    ~LogRecorder() override { common::Logger::instance().unregisterObserver (this); }

    common::observer::ObserveResult observe (const common::Logger::Event& event) override
    {
        lines.push_back ({ event.type, event.message });
        return {};
    }

    // Both the type and a case-sensitive part of the message must match in the same line.
    bool contains (common::Logger::LogType type, const juce::String& text) const
    {
        for (const auto& [t, message] : lines)
            if (t == type && message.contains (text))
                return true;
        return false;
    }

    int count (common::Logger::LogType type) const
    {
        int n = 0;
        for (const auto& line : lines)
            n += line.first == type ? 1 : 0;
        return n;
    }

    std::vector<std::pair<common::Logger::LogType, juce::String>> lines;
};
} // namespace catalogue_test
