/*
 * Tests how raw reports from a unit are decoded into typed messages. The fixture describes a unit,
 * passes a report to TestDravon and looks at the message delivered. Type, firmware and embedded
 * product choose the layout, so the same mode byte is decoded differently from case to case. Some
 * messages need more than one report and read the rest from the in-memory channel, which also
 * records the acknowledgements written.
 */
#include "ProtocolFixtures.h"

#include <VxDravonHardware/Identification.h>
#include <VxDravonHardware/IncomingMessages.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>

using namespace dravon;
using namespace dravon::protocol;
using dravontest::LogCapture;
using dravontest::MemoryChannel;
using dravontest::reportOf;
using dravontest::TestDravon;
namespace sym = dravon::symbolic;

namespace
{
// A test calls describe before receive, because decoding depends on the description, and may call
// it again to switch to another unit.
struct Incoming : ::testing::Test
{
    void describe (int type, int major, int minor, int embedded = 0) { dravontest::describe (unit, type, major, minor, 0, embedded); }

    /** Runs the report through the unit as the communication loop does; the delivered message. */
    template <class M>
    const M* receive (const Report& report)
    {
        // Frees the previous message, so a pointer returned by an earlier receive is dead from
        // here on.
        unit.delivered.clear();
        unit.processIncomingMessage (report);
        // Null stands for no message, for more than one and, through the cast below, for a message
        // of another class.
        if (unit.delivered.size() != 1)
            return nullptr;
        return dynamic_cast<const M*> (unit.delivered[0].get());
    }

    // Declared before unit, which is constructed from it and has to be destroyed first.
    MemoryChannel channel;
    TestDravon unit { channel };
};
} // namespace

TEST_F (Incoming, TheFactoryKnowsExactlyTheUnitsKinds)
{
    VxDravonHardwareLibrary::use();
    // Compared with itself and not with a fixed number, so adding a kind does not break the test.
    const auto before = IncomingMessageFactory::instance().size();
    VxDravonHardwareLibrary::use();
    EXPECT_EQ (IncomingMessageFactory::instance().size(), before) << "registered once";
    // Mode 5 already belongs to the information message, so a second class for it must be refused.
    EXPECT_FALSE (IncomingMessageFactory::instance().registerBuilderClass<PingMessage> (IncomingMessageIdentifier::forMode (5)));

    struct Case { Report report; const char* kind; };
    // Modes 4 and 9 are told apart by the second byte, so { 9, 3 } has a kind and { 9, 2 } has
    // none. For mode 3 both 0 and 99 give a preset name.
    const Case cases[] = {
        { reportOf ({ 9, 3 }), "Error" },   { reportOf ({ 9, 2 }), nullptr },     { reportOf ({ 9, 4 }), nullptr },
        { reportOf ({ 4, 2 }), "Ping" },    { reportOf ({ 4, 3 }), nullptr },     { reportOf ({ 3, 0 }), "PresetName" },
        { reportOf ({ 3, 99 }), "PresetName" }, { reportOf ({ 5 }), "Information" }, { reportOf ({ 4, 15 }), "SpeakerName" },
        { reportOf ({ 4, 29 }), "Manufacturing" }, { reportOf ({ 4, 56 }), "NoiseGate" }, { reportOf ({ 4, 101 }), "ChangePreset" },
        { reportOf ({ 4, 116 }), "Compare" }, { reportOf ({ 4, 120 }), "Channel" }, { reportOf ({ 1, 0 }), "Parameter" },
        { reportOf ({ 2, 0 }), "FullPreset" }, { reportOf ({ 8, 1 }), "Status" }, { reportOf ({ 12, 0 }), "Setup" },
        { reportOf ({ 4, 13 }), nullptr },  { reportOf ({ 6 }), nullptr },        { reportOf ({ 11 }), nullptr },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<IncomingMessage> m (IncomingMessageFactory::instance().create (IncomingMessageIdentifier::forReport (c.report)));
        const juce::String kind = c.kind == nullptr ? "" : c.kind;
        // typeid is applied to the object to get the class really built. The text of name()
        // differs between toolchains, so it is searched and not compared.
        const juce::String name = m == nullptr ? "" : juce::String (typeid (*m).name());
        EXPECT_EQ (m == nullptr, c.kind == nullptr) << (int) c.report[0] << "," << (int) c.report[1];
        if (m != nullptr)
        {
            EXPECT_TRUE (name.contains (kind)) << name << " for " << (int) c.report[0] << "," << (int) c.report[1];
        }
    }
}

TEST_F (Incoming, ParameterReportsSplitIntoInstancesThenSetup)
{
    describe (6, 4, 22);
    struct Case { int n; int channel; int index; };
    // One running number covers everything. An Orvel has 67 parameters in each of two instances,
    // then 19 setup items: 70 is parameter 70 - 67 = 3 of instance 1, 134 is setup item 0 and 152
    // is item 18, the last. Setup items have channel -1.
    for (const auto& c : { Case { 3, 0, sym::PARAM_SIMUAMP_GAIN }, Case { 70, 1, sym::PARAM_SIMUAMP_GAIN },
                           Case { 66, 0, sym::PARAM_PRESET_MODE }, Case { 134, -1, sym::SETUP_INPUT },
                           Case { 152, -1, sym::SETUP_FLAG_PRESET_MODIF } })
    {
        const auto* m = receive<ParameterChangedMessage> (reportOf ({ 1, (juce::uint8) c.n, 42 }));
        ASSERT_NE (m, nullptr) << c.n;
        ASSERT_NE (m->getResult(), nullptr);
        EXPECT_EQ (m->getResult()->channel, c.channel) << c.n;
        EXPECT_EQ (m->getResult()->index, c.index) << c.n;
        EXPECT_EQ (m->getResult()->value, 42);
    }

    LogCapture log;
    const auto acknowledged = channel.acknowledgements();
    EXPECT_EQ (receive<ParameterChangedMessage> (reportOf ({ 1, 153, 1 })), nullptr) << "no setup item 19 on an Orvel";
    EXPECT_EQ (channel.acknowledgements(), acknowledged + 1) << "acknowledged all the same";
    EXPECT_EQ (log.matching (common::Logger::Warning, "Report dropped: No setup item").size(), 1u);
    // A setup report gives the item directly, without the parameters in front, so 19 itself is out
    // of range and 17 is valid.
    EXPECT_EQ (receive<SetupChangedMessage> (reportOf ({ 12, 19, 1 })), nullptr);

    const auto* setup = receive<SetupChangedMessage> (reportOf ({ 12, 17, 1 }));
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getResult()->index, sym::SETUP_COMPARE);

    // With 51 parameters and one instance, number 51 is already setup item 0, which is SETUP_LEVEL
    // here but SETUP_INPUT on the Orvel.
    describe (7, 4, 22);
    const auto* pivar = receive<ParameterChangedMessage> (reportOf ({ 1, 51, 9 }));
    ASSERT_NE (pivar, nullptr);
    EXPECT_EQ (pivar->getResult()->channel, -1);
    EXPECT_EQ (pivar->getResult()->index, sym::SETUP_LEVEL);

    describe (1, 4, 22);  // no dictionaries: delivered without result
    const auto* bare = receive<ParameterChangedMessage> (reportOf ({ 1, 3, 9 }));
    ASSERT_NE (bare, nullptr);
    EXPECT_EQ (bare->getResult(), nullptr);
}

TEST_F (Incoming, FullPresetReportsByFamilyAndFirmware)
{
    describe (6, 4, 22);
    // Bytes 2 and 3 are the instance and the part, with parts counted from 1 and 60 values in
    // each. Part 2 starts at position 60, which leaves 7 of the Orvel's 67 parameters. The value
    // 100 lands at position 60 and 106 at position 66.
    auto orvel = reportOf ({ 2, 9, 1, 2 });
    for (int i = 0; i < 60; ++i)
        orvel[(size_t) (4 + i)] = (juce::uint8) (100 + i);
    const auto* second = receive<FullPresetMessage> (orvel);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getResult()->channel, 1);
    ASSERT_EQ (second->getResult()->values.size(), 7u) << "positions 60 to 66";
    EXPECT_EQ (second->getResult()->values.at (sym::PARAM_ARCADE_TONE), 100);
    EXPECT_EQ (second->getResult()->values.at (sym::PARAM_PRESET_MODE), 106);
    // Part 3 would start at position 120. That still gives a message, only an empty one, while an
    // instance out of range is dropped.
    orvel[3] = 3;
    EXPECT_TRUE (receive<FullPresetMessage> (orvel)->getResult()->values.empty()) << "starts past the parameters";
    orvel[2] = 2;
    EXPECT_EQ (receive<FullPresetMessage> (orvel), nullptr) << "no third instance";

    describe (3, 4, 22);
    // All 60 value bytes are filled, but the Lunet has 51 parameters, so reading stops after
    // position 50.
    auto unified = reportOf ({ 2, 0, 0, 1 });
    for (int i = 0; i < 60; ++i)
        unified[(size_t) (4 + i)] = (juce::uint8) i;
    const auto* first = receive<FullPresetMessage> (unified);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getResult()->values.size(), 51u);
    EXPECT_EQ (first->getResult()->values.at (sym::PARAM_EQ_FREQ_F4), 50);

    // This older layout has no instance or part byte, and values start at byte 2. Only 35 are
    // mapped; as no byte is zero, a missing key means a skipped position, not a zero value.
    describe (3, 3, 5);
    auto old = reportOf ({ 2, 0 });
    for (int i = 0; i < 62; ++i)
        old[(size_t) (2 + i)] = (juce::uint8) (i + 1);
    const auto* legacy = receive<FullPresetMessage> (old);
    ASSERT_EQ (legacy->getResult()->values.size(), 35u);
    EXPECT_EQ (legacy->getResult()->values.at (sym::PARAM_SIMUAMP), 1);
    EXPECT_EQ (legacy->getResult()->values.count (sym::PARAM_SIMUHP_LEVEL), 0u);
}

TEST_F (Incoming, NamesStatusAndSmallReports)
{
    describe (7, 4, 22);
    // Byte 1 is the preset, byte 2 yields the mode, where 7 gives 3, and the name starts at byte
    // 3. Characters arrive as Latin-1, so 0xE9 must become the two UTF-8 bytes C3 A9.
    auto name = reportOf ({ 3, 12, 7, 'C', 0xE9, 'p' });
    const auto* renamed = receive<PresetNameChangedMessage> (name);
    ASSERT_NE (renamed, nullptr);
    EXPECT_EQ (renamed->getResult()->index, 12);
    EXPECT_EQ (renamed->getResult()->mode, 3);
    EXPECT_EQ (renamed->getResult()->name, juce::String (juce::CharPointer_UTF8 ("C\xc3\xa9p")));
    for (size_t i = 3; i < 43; ++i)
        name[i] = 'x';
    EXPECT_EQ (receive<PresetNameChangedMessage> (name)->getResult()->name.length(), 32);

    LogCapture log;
    int statuses = 0;
    // Stays subscribed to the end of the test, so the later statuses must carry code 5 as well.
    common::ObserverFunction<Dravon::StatusEvent> statusObserver (unit.getStatusSubject(), [&] (const Dravon::StatusEvent& e) {
        ++statuses;
        EXPECT_EQ (e.getPayload().code, 5);
    });
    // Byte 1 is the kind of status: 1 reaches the observers without being logged, 3 is logged as
    // an error and 9 as unknown.
    const auto* info = receive<StatusMessage> (reportOf ({ 8, 1, 5, 16 }));
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->getResult()->subCode, 16);
    EXPECT_EQ (statuses, 1);
    EXPECT_TRUE (log.matching (common::Logger::Information, "Dravon hardware message").empty());
    receive<StatusMessage> (reportOf ({ 8, 3, 5, 7 }));
    receive<StatusMessage> (reportOf ({ 8, 9, 5, 8 }));
    const auto lines = log.matching (common::Logger::Information, "Dravon hardware message -> ");
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_TRUE (lines[0].endsWith ("Dravon hardware message -> Error:5.7")) << lines[0];
    EXPECT_TRUE (lines[1].endsWith ("Dravon hardware message -> Unknown:5.8")) << lines[1];

    // 1 turns compare on and 2 turns it off, so the byte is not a plain nonzero flag.
    EXPECT_FALSE (receive<orvel::CompareModeMessage> (reportOf ({ 4, 116, 2 }))->getResult()->compare);
    EXPECT_TRUE (receive<orvel::CompareModeMessage> (reportOf ({ 4, 116, 1 }))->getResult()->compare);
    EXPECT_EQ (receive<orvel::ChangePresetMessage> (reportOf ({ 4, 101, 33 }))->getResult()->preset, 33);
    // Byte 3 goes to first and byte 2 to second, while the error message below keeps the order of
    // the report.
    const auto* test = receive<ManufacturingTestResultMessage> (reportOf ({ 4, 29, 1, 2 }))->getResult();
    EXPECT_EQ (test->first, 2);
    EXPECT_EQ (test->second, 1);
    const auto* error = receive<ErrorMessage> (reportOf ({ 9, 3, 1, 2 }))->getResult();
    EXPECT_EQ (error->first, 1);
    EXPECT_EQ (error->second, 2);
    const auto acknowledged = channel.acknowledgements();
    EXPECT_NE (receive<PingMessage> (reportOf ({ 4, 2 })), nullptr);
    EXPECT_EQ (channel.acknowledgements(), acknowledged + 1);
}

TEST_F (Incoming, InformationLayoutsByFamilyAndFirmware)
{
    describe (3, 4, 21);
    auto report = reportOf ({ 5, 10, 20, 0x08, 3 });  // in, out, binary, error on this dictionary
    // The blocks are copied, so they outlive the message that the next receive frees.
    auto blocks = *receive<InformationMessage> (report)->getResult();
    ASSERT_EQ (blocks.size(), 1u);
    EXPECT_EQ (blocks[0].volumeIn, 10);
    EXPECT_EQ (blocks[0].volumeOut, 20);
    EXPECT_EQ (blocks[0].error, 3);
    EXPECT_TRUE (blocks[0].silence);
    EXPECT_FALSE (blocks[0].hasRightOutput);

    describe (9, 4, 22, 8);  // Vostrel: right output and tuner
    // The right output takes byte 3 and moves the flags to byte 4. Their meaning changes too: 0x08
    // is silence on the Lunet but right output clip here, where silence is 0x10.
    report = reportOf ({ 5, 1, 2, 3, 0x08, 5, 6, 7, 8 });
    blocks = *receive<InformationMessage> (report)->getResult();
    EXPECT_TRUE (blocks[0].hasRightOutput);
    EXPECT_EQ (blocks[0].volumeOutRight, 3);
    EXPECT_TRUE (blocks[0].outputRightClip);
    EXPECT_FALSE (blocks[0].silence);
    EXPECT_EQ (blocks[0].error, 5);
    EXPECT_EQ (blocks[0].tunerNote, 6);
    EXPECT_EQ (blocks[0].tunerDiff, 7);
    EXPECT_EQ (blocks[0].processorUsage, 8);
    report[4] = 0x10;
    EXPECT_TRUE (receive<InformationMessage> (report)->getResult()->at (0).silence);

    describe (3, 4, 9);
    // At firmware 4.9 the output volume is at byte 3, the flags at byte 7 and the error at byte 8.
    // 0x0B is 0x01 + 0x02 + 0x08, which sets both clips and silence.
    report = reportOf ({ 5, 11, 0, 22, 0, 0, 0, 0x0B, 4 });
    blocks = *receive<InformationMessage> (report)->getResult();
    EXPECT_EQ (blocks[0].volumeOut, 22);
    EXPECT_TRUE (blocks[0].inputClip && blocks[0].outputClip && blocks[0].silence);
    EXPECT_EQ (blocks[0].error, 4);

    describe (6, 4, 22);
    // The Orvel gives one block for each instance and spends whole bytes on its flags. Input
    // volumes are at bytes 1 and 3, output volumes start at byte 5, and byte 14 is the second
    // attenuation.
    report = reportOf ({ 5, 1, 0, 2, 0, 3, 0, 4, 0, 1, 0, 0, 1, 13, 14, 0, 0, 1, 0, 1 });
    blocks = *receive<InformationMessage> (report)->getResult();
    ASSERT_EQ (blocks.size(), 2u);
    EXPECT_EQ (blocks[0].volumeIn, 1);
    EXPECT_EQ (blocks[1].volumeIn, 2);
    EXPECT_EQ (blocks[0].volumeOut, 3);
    EXPECT_TRUE (blocks[0].inputClip);
    EXPECT_TRUE (blocks[1].outputClip);
    EXPECT_EQ (blocks[1].attenuation, 14);
    EXPECT_EQ (blocks[0].error, 1);
    EXPECT_TRUE (blocks[1].silence);

    // Without an identified type there is no layout to choose, so the message arrives without
    // blocks.
    unit.getHardwareDescription() = Dravon::HardwareDescription();
    const auto* unidentified = receive<InformationMessage> (report);
    ASSERT_NE (unidentified, nullptr);
    EXPECT_EQ (unidentified->getResult(), nullptr);
}

TEST_F (Incoming, SpeakerNamesReadTheirContinuationReports)
{
    describe (3, 4, 13);  // extended names: three continuations
    auto first = reportOf ({ 4, 15, 1 });
    for (size_t i = 3; i < 61; ++i)
        first[i] = 'a';
    // Makes a continuation, whose text starts at byte 4, one byte later than in the first part.
    const auto part = [] (juce::uint8 c, size_t length) {
        auto r = reportOf ({ 4, 49 });
        for (size_t i = 0; i < length; ++i)
            r[4 + i] = c;
        return r;
    };
    // 58 + 58 + 58 + 10 gives the 184 characters expected below.
    channel.toRead = { part ('b', 58), part ('c', 58), part ('d', 10) };
    const auto* m = receive<SpeakerNameChangedMessage> (first);
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (m->getResult()->instance, 1);
    EXPECT_EQ (m->getResult()->name.length(), 184);
    EXPECT_TRUE (m->getResult()->name.endsWith ("dddddddddd"));
    EXPECT_EQ (channel.acknowledgements(), 5u) << "the report twice, then each continuation";

    channel.written.clear();
    first[10] = 0;  // a first part of 7 characters
    channel.toRead = { part ('b', 58), part ('c', 58), part ('d', 10) };
    EXPECT_EQ (receive<SpeakerNameChangedMessage> (first)->getResult()->name, "aaaaaaa");
    EXPECT_TRUE (channel.toRead.empty()) << "read and acknowledged, not appended";

    // Another report in a continuation's place ends the name unacknowledged and is read next.
    channel.written.clear();
    first[10] = 'a';
    channel.toRead = { part ('b', 58), reportOf ({ 11, 2 }), part ('c', 58) };
    EXPECT_EQ (receive<SpeakerNameChangedMessage> (first)->getResult()->name, juce::String::repeatedString ("a", 58) + juce::String::repeatedString ("b", 58));
    EXPECT_EQ (channel.acknowledgements(), 3u) << "the report twice, then the one continuation";
    Report next {};
    // The foreign report was kept for the next reader, so it comes before the continuation still
    // waiting in the channel.
    ASSERT_GT (unit.readReport (next, 0), 0);
    EXPECT_EQ (next, reportOf ({ 11, 2 }));
    ASSERT_GT (unit.readReport (next, 0), 0);
    EXPECT_EQ (next[1], 49) << "then the channel again";
    first[10] = 0;

    describe (6, 4, 22);
    // The Orvel has the instance at byte 3 and the text from byte 4. The old firmware below has no
    // instance byte, so its text starts at byte 2 and the instance is 0.
    const auto* orvel = receive<SpeakerNameChangedMessage> (reportOf ({ 4, 15, 0, 1, 'o', 'k' }));
    EXPECT_EQ (orvel->getResult()->instance, 1);
    EXPECT_EQ (orvel->getResult()->name, "ok");

    describe (3, 3, 1);
    const auto* legacy = receive<SpeakerNameChangedMessage> (reportOf ({ 4, 15, 'o', 'l', 'd' }));
    EXPECT_EQ (legacy->getResult()->instance, 0);
    EXPECT_EQ (legacy->getResult()->name, "old");

    LogCapture log;
    describe (14, 4, 13);  // one continuation, which never comes
    channel.toRead.clear();
    // A continuation that cannot be read is logged but does not lose the message; the first part
    // is delivered as the name.
    EXPECT_EQ (receive<SpeakerNameChangedMessage> (first)->getResult()->name, "aaaaaaa");
    EXPECT_EQ (log.matching (common::Logger::Error, "Error while reading channel").size(), 1u);
}

TEST_F (Incoming, EndOfBatchIsAnsweredByThirteen)
{
    describe (7, 4, 22);
    EndOfBatchCommand endOfBatch;
    // A { 4, 14 } from the unit does not complete the command. It has to read on to { 4, 13 }, for
    // which the factory builds no message.
    channel.queue ({ 4, 14 });
    channel.queue ({ 4, 13 });
    EXPECT_EQ (endOfBatch.process (unit, 100), Done);
    EXPECT_EQ (channel.written.front(), reportOf ({ 4, 14 }));
}
