#include "UnitWireFixture.h"

#include <VxDravonSim/MemoryUnit.h>
#include <VxDravonSim/SimulatedBus.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace dravonsim;

namespace
{
const Report ack = makeReport ({ 4, 13 });

/** A unit of a model and firmware, written to and read straight from the wire: the full-preset
    report is [2, slot, instance, report number from 1, values] from 4.22 on (and on every
    Orvel), [2, slot, instance, values] below it. */
struct PresetWire : usbtest::UnitWireFixture
{
    /** parameterCount 0 keeps the positions the model has. */
    void plug (const std::string& model, int major, int minor, int parameterCount = 120)
    {
        ASSERT_NO_FATAL_FAILURE (plugUnit (model));
        auto identity = unit->getIdentity();
        identity.firmwareMajor = (std::uint8_t) major;
        identity.firmwareMinor = (std::uint8_t) minor;
        unit->setIdentity (identity);
        if (parameterCount > 0)
            unit->setParameterCount (parameterCount);
        ASSERT_NO_FATAL_FAILURE (openWire());
        longForm = model == "orvel" || major * 100 + minor >= 422;
    }

    /** The value a test preset holds at a position of an instance. */
    static std::uint8_t valueAt (int seed, int instance, std::size_t position)
    {
        return (std::uint8_t) (seed + instance * 50 + position * 3 + 1);
    }

    /** Writes one report of a preset's values for an instance: values from report × 60. */
    void writeReport (int slot, int instance, int report, int seed)
    {
        Report r = makeReport ({ 2, (std::uint8_t) slot, (std::uint8_t) instance });
        std::size_t at = 3;
        if (longForm)
            r[at++] = (std::uint8_t) (report + 1);
        for (std::size_t k = 0; k < 60 && at < r.size(); ++k)
            r[at++] = valueAt (seed, instance, (std::size_t) report * 60 + k);
        write (r);
    }

    /** Writes a whole preset as the host does: the name, then every report of each instance
        (only the first instance in the short form); returns what came back after each report. */
    std::vector<std::vector<Report>> writePreset (int slot, int seed, int reports, int instances = 1)
    {
        std::vector<std::vector<Report>> answers;
        Report name = makeReport ({ 3, (std::uint8_t) slot, 'P', (std::uint8_t) ('0' + seed % 10) });
        write (name);
        for (int instance = 0; instance < instances; ++instance)
            for (int report = 0; report < reports; ++report)
            {
                writeReport (slot, instance, report, seed);
                answers.push_back (drain());
            }
        return answers;
    }

    void expectValues (int slot, int instance, int seed, std::size_t count)
    {
        const auto preset = unit->getPreset (slot);
        ASSERT_GT (preset.values.size(), (std::size_t) instance);
        const auto& values = preset.values[(std::size_t) instance];
        ASSERT_GE (values.size(), count);
        for (std::size_t p = 0; p < count; ++p)
            ASSERT_EQ (values[p], valueAt (seed, instance, p)) << "position " << p << " of slot " << slot;
    }

    bool longForm = true;
};

struct Form
{
    const char* model;
    int major, minor;
};
} // namespace

TEST_F (PresetWire, EachReportLandsAtItsPlaceAndTheLastOneIsAcknowledgedInBothForms)
{
    for (const auto& form : { Form { "tessel", 4, 22 }, Form { "tessel", 4, 21 }, Form { "tessel", 3, 32 }, Form { "lunet", 4, 30 },
                              Form { "lunet", 3, 29 } })
    {
        SCOPED_TRACE (std::string (form.model) + " " + std::to_string (form.major) + "." + std::to_string (form.minor));
        plug (form.model, form.major, form.minor, 130);  // three reports, the last one partly used

        const auto answers = writePreset (7, 40, 3);
        EXPECT_EQ (answers, (std::vector<std::vector<Report>> { {}, {}, { ack } })) << "one answer, after the last value";
        expectValues (7, 0, 40, 130);
        EXPECT_EQ (unit->getPreset (7).name, "P0");

        // The next write of another slot counts from its own start.
        EXPECT_EQ (writePreset (8, 11, 3).back(), std::vector<Report> { ack });
        expectValues (8, 0, 11, 130);
        expectValues (7, 0, 40, 130);
        bus->unplugAll();
    }
}

TEST_F (PresetWire, AShortFormWriteCutShortDoesNotShiftTheNextWriteOfTheSlot)
{
    plug ("tessel", 4, 2);
    write (makeReport ({ 3, 4, 'X' }));
    writeReport (4, 0, 0, 9);  // the host gave up after the first of two reports
    EXPECT_TRUE (drain().empty());

    EXPECT_EQ (writePreset (4, 23, 2), (std::vector<std::vector<Report>> { {}, { ack } }));
    expectValues (4, 0, 23, 120);
}

TEST_F (PresetWire, AcknowledgementsFollowTheSettingAndSkipTheStarPreset)
{
    for (const auto& form : { Form { "tessel", 4, 22 }, Form { "tessel", 3, 32 } })
    {
        SCOPED_TRACE (form.minor);
        plug (form.model, form.major, form.minor);
        const int star = unit->getPresetCount();
        EXPECT_TRUE (writePreset (star, 5, 2).back().empty()) << "the star preset's write is never answered";
        expectValues (star, 0, 5, 120);

        unit->setPresetWriteAcknowledgements (1);
        EXPECT_EQ (writePreset (1, 6, 2).back(), std::vector<Report> { ack });
        EXPECT_TRUE (writePreset (2, 7, 2).back().empty()) << "only the next write was to be answered";
        expectValues (2, 0, 7, 120);

        unit->setPresetWriteAcknowledgements (0);
        EXPECT_TRUE (writePreset (3, 8, 2).back().empty());
        bus->unplugAll();
    }
}

TEST_F (PresetWire, AnOrvelAnswersAfterItsSecondInstance)
{
    plug ("orvel", 4, 10, 67);
    const auto answers = writePreset (12, 3, 2, 2);
    EXPECT_EQ (answers, (std::vector<std::vector<Report>> { {}, {}, {}, { ack } }));
    expectValues (12, 0, 3, 67);
    expectValues (12, 1, 3, 67);
}

TEST_F (PresetWire, AModelAsPluggedAcknowledgesAfterAsManyReportsAsItsParameterPositionsFill)
{
    // As plugged: no acknowledgement setting made, as the program's units from the model list.
    // 51 positions fit in one report of 60 values; a Vostrel's 83 take two.
    for (const auto& [model, reports] : std::vector<std::pair<std::string, int>> { { "tessel", 1 }, { "lunet", 1 }, { "pivar", 1 }, { "vostrel", 2 } })
    {
        SCOPED_TRACE (model);
        plug (model, 4, 22, 0);
        std::vector<std::vector<Report>> expected ((std::size_t) reports);
        expected.back() = { ack };
        EXPECT_EQ (writePreset (3, 2, reports), expected);
        bus->unplugAll();
    }
}

TEST_F (PresetWire, ASpeakerNameGoesToItsSlotFromGenerationFourAndToThePresetBeingWrittenBefore)
{
    auto nameFrame = [] (std::initializer_list<std::uint8_t> head, const std::string& text)
    {
        Report r = makeReport (head);
        std::copy (text.begin(), text.end(), r.begin() + (long) head.size());
        return r;
    };

    // Generation 4: [4, 15, slot, speaker, name]; the name report before it plays no part.
    plug ("tessel", 4, 22);
    write (makeReport ({ 3, 2, 'A' }));
    write (nameFrame ({ 4, 15, 5, 1 }, "Two.wav"));
    EXPECT_EQ (unit->getPreset (5).speakerNames[1], "Two.wav");
    EXPECT_EQ (unit->getPreset (2).speakerNames[0], "");
    bus->unplugAll();

    // Generation 3: [4, 15, name], as the unit sends it back; it names the preset whose write
    // began with its name report, and nothing while no write has begun.
    plug ("tessel", 3, 32);
    write (nameFrame ({ 4, 15 }, "Stray.wav"));
    for (int slot : { 0, 2, 83 })
        EXPECT_EQ (unit->getPreset (slot).speakerNames[0], "") << slot;
    write (makeReport ({ 3, 2, 'A' }));
    write (nameFrame ({ 4, 15 }, "Cab-m57.wav"));
    writeReport (2, 0, 0, 9);
    drain();
    const auto stored = unit->getPreset (2);
    EXPECT_EQ (stored.speakerNames[0], "Cab-m57.wav");
    EXPECT_EQ (stored.speakerNames[1], "");

    write (makeReport ({ 4, 107, 2 }));
    const auto answers = drain();
    const auto speaker = std::find_if (answers.begin(), answers.end(), [] (const Report& r) { return r[0] == 4 && r[1] == 15; });
    ASSERT_NE (speaker, answers.end());
    EXPECT_EQ (*speaker, nameFrame ({ 4, 15 }, "Cab-m57.wav")) << "read back as it was written";
}
