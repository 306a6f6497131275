/*
 * Builds models from small XML templates against a simulated unit and checks what each value ends
 * up holding: the unit's value, the template's value or a placeholder. Further tests vary what the
 * unit answers, by refusing queries, silencing it or changing its firmware, and check whether a
 * model comes out, which commands were written and which error was logged. Each test connects
 * first, because the build takes its dictionaries from the opened unit; connecting also clears the
 * written reports, so later checks see only the build's traffic.
 */
#include "DravonModelFixture.h"

#include <VxDravonModel/ParameterChangeManager.h>
#include <VxDravonModel/ParameterValues.h>
#include <VxDravonHardware/PresetMessages.h>
#include <VxDravonHardware/QueryMessages.h>

using namespace dravonmodel;
using dravonmodeltest::DravonModelTest;
using dravonmodeltest::ErrorLines;

namespace
{
// The integer values run from 100 to 106, so a value left from the template can be told from one
// read from the unit. The manager flags are spelled in different ways on purpose of coverage:
// "no", " false" with a leading space, and "yes".
const char* const unitTemplate = R"(
<parameter-set name="dravon" type="test-unit">
  <parameter-set name="raw">
    <parameter-set name="hardware">
      <parameter name="eqMode" type="int" dravon-index="PARAM_EQ_MODE" min="0" max="127" value="100"/>
      <parameter name="gain" type="int" dravon-index="PARAM_SIMUAMP_GAIN" dravon-channel="0" value="100">
        <PARAMETER-MANAGER from-dravon="no" to-dravon=" false" never-ignore="yes"/>
      </parameter>
      <parameter name="otherChannel" type="int" dravon-index="PARAM_SIMUAMP_GAIN" dravon-channel="1" value="101"/>
      <parameter name="anyChannel" type="int" dravon-index="PARAM_EQ_MODE" dravon-channel="left" value="102"/>
      <parameter name="level" type="int" dravon-index="SETUP_LEVEL" dravon-channel="1" value="103"/>
      <parameter name="meter" type="int" dravon-index="INFOS_DSP_VOLUME_IN" dravon-channel="0" value="104"/>
      <parameter name="unknown" type="int" dravon-index="PARAM_NOT_THERE" value="105"/>
      <parameter name="plain" type="pod_int" dravon-index="PARAM_EQ_MODE" value="106"/>
      <parameter name="speaker0" type="string" dravon-index="FILENAME0" value="template 0"/>
      <parameter name="speaker1" type="string" dravon-index="FILENAME1" value="template 1"/>
      <parameter name="presetName" type="string" dravon-index="PRESET_NAME" value="template name"/>
      <parameter name="plainText" type="pod_string" dravon-index="FILENAME0" value="plain"/>
    </parameter-set>
  </parameter-set>
</parameter-set>)";

// A missing parameter gives a marker text, so a wrong path shows up as a failed comparison instead
// of a null access.
juce::String textAt (const Model& model, const juce::String& path)
{
    auto parameter = model.getParameterSet()->getParameter (path);
    return parameter == nullptr ? juce::String ("<missing>") : parameter->getParameterValueReference().toString();
}

// Plain means that the parameter exists but its value is of neither unit-bound type. A missing
// parameter counts as not plain.
bool isPlain (const Model& model, const juce::String& path)
{
    auto parameter = model.getParameterSet()->getParameter (path);
    return parameter != nullptr && dynamic_cast<const IntParameterValue*> (&parameter->getParameterValueReference()) == nullptr
           && dynamic_cast<const StringParameterValue*> (&parameter->getParameterValueReference()) == nullptr;
}
} // namespace

TEST_F (DravonModelTest, ABuiltModelHoldsTheUnitsValuesAndItsBindings)
{
    connect ("lunet");
    // The user impulse-response mode is left out here, which is what keeps the build from asking
    // for speaker names.
    dravon->getHardwareDescription().playModes = { dravon::Dravon::simulation, dravon::Dravon::arcade };
    // The planted values 33, 44 and 77 differ from the template's, so finding them in the model
    // proves that they were read.
    setUnitParameters ({ { positionOf ("PARAM_EQ_MODE"), 33 }, { positionOf ("PARAM_SIMUAMP_GAIN"), 44 } });
    unit->setSetup (0, 77); // SETUP_LEVEL

    built = build (unitTemplate);
    ASSERT_NE (built, nullptr);

    ASSERT_EQ (built->getManagers().size(), 1u);
    EXPECT_NE (dynamic_cast<ParameterChangeManager*> (built->getManagers().front().get()), nullptr);
    EXPECT_EQ (built->getDravon(), dravon.get());

    const juce::String hw = "raw/hardware/";
    struct Expected
    {
        const char* name;
        const char* text;
        IntParameterValue::DravonType kind;
        int index;
        int channel;
    };
    using dravon::symbolic::ParameterIndex;
    // Without a channel attribute eqMode gets channel 0, while "left" is no number and gives -1,
    // so anyChannel keeps 102. A setup has no channel: level ends with -1 although its template
    // says 1. An info value is bound but not filled by the build, so meter stays at 104. A name
    // found in no dictionary gives kind None and index -1.
    for (const auto& e : {
             Expected { "eqMode", "33", IntParameterValue::Parameter, dravon::symbolic::PARAM_EQ_MODE, 0 },
             Expected { "gain", "44", IntParameterValue::Parameter, dravon::symbolic::PARAM_SIMUAMP_GAIN, 0 },
             // The unit has one instance: a value of another keeps its template value.
             Expected { "otherChannel", "101", IntParameterValue::Parameter, dravon::symbolic::PARAM_SIMUAMP_GAIN, 1 },
             Expected { "anyChannel", "102", IntParameterValue::Parameter, dravon::symbolic::PARAM_EQ_MODE, -1 },
             Expected { "level", "77", IntParameterValue::Setup, dravon::symbolic::SETUP_LEVEL, -1 },
             Expected { "meter", "104", IntParameterValue::Info, dravon::symbolic::INFOS_DSP_VOLUME_IN, 0 },
             Expected { "unknown", "105", IntParameterValue::None, -1, -1 },
         })
    {
        SCOPED_TRACE (e.name);
        auto parameter = built->getParameterSet()->getParameter (hw + e.name);
        ASSERT_NE (parameter, nullptr);
        auto* value = dynamic_cast<IntParameterValue*> (&parameter->getParameterValueReference());
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->toString(), e.text);
        EXPECT_EQ (value->getKind(), e.kind);
        EXPECT_EQ (value->getIndex(), e.index);
        EXPECT_EQ (value->getChannel(), e.channel);
    }

    // The flags of gain come from its PARAMETER-MANAGER element. eqMode has no such element and
    // shows the defaults: both directions on, never-ignore off.
    const auto& gain = valueAt (hw + "gain");
    EXPECT_FALSE (gain.isFromDravon());
    EXPECT_FALSE (gain.isToDravon());
    EXPECT_TRUE (gain.isNeverIgnore());
    const auto& eqMode = valueAt (hw + "eqMode");
    EXPECT_TRUE (eqMode.isFromDravon());
    EXPECT_TRUE (eqMode.isToDravon());
    EXPECT_FALSE (eqMode.isNeverIgnore());

    // The pod types ignore dravon-index: plain names the same parameter as eqMode, which reads 33,
    // and still holds 106.
    EXPECT_EQ (textAt (*built, hw + "plain"), "106");
    EXPECT_TRUE (isPlain (*built, hw + "plain"));
    EXPECT_EQ (textAt (*built, hw + "plainText"), "plain");
    EXPECT_TRUE (isPlain (*built, hw + "plainText"));

    // Without the user impulse-response mode no speaker is asked for.
    EXPECT_EQ (textAt (*built, hw + "speaker0"), "");
    // An unread speaker name becomes empty instead of keeping the template text, yet the value
    // remains bound to its index, as the check on FILENAME1 shows.
    EXPECT_EQ (textAt (*built, hw + "speaker1"), "");
    EXPECT_EQ (textAt (*built, hw + "presetName"), "Not yet defined");
    EXPECT_EQ (valueAt<StringParameterValue> (hw + "speaker1").getIndex(), dravon::symbolic::FILENAME1);
    EXPECT_FALSE (wroteCommand (51));
    EXPECT_FALSE (wroteCommand (52));
}

TEST_F (DravonModelTest, SpeakerNamesAreReadUntilAQueryFails)
{
    const char* const strings = R"(
      <parameter-set name="dravon" type="t">
        <parameter name="s0" type="string" dravon-index="FILENAME0" value="t0"/>
        <parameter name="s1" type="string" dravon-index="FILENAME1" value="t1"/>
        <parameter name="name" type="string" dravon-index="PRESET_NAME" value="tn"/>
        <parameter name="nowhere" type="string" dravon-index="FILENAME7" value="tx"/>
      </parameter-set>)";

    struct Case
    {
        // Zero-based position of the speaker query to refuse, in the order the build sends them.
        int failingSpeaker; // -1: none
        const char* s0;
        const char* s1;
        const char* name;
        const char* error;
    };
    // The first failure ends the reading of strings. If query 0 fails, all texts stay as in the
    // template. If query 1 fails, s0 already holds "left.wav", while s1 and even the preset name
    // keep "t1" and "tn".
    for (const auto& c : { Case { -1, "left.wav", "right.wav", "Not yet defined", nullptr },
                           Case { 0, "t0", "t1", "tn", "Fail to receive speaker name 0 from Dravon: Timeout" },
                           Case { 1, "left.wav", "t1", "tn", "Fail to receive speaker name 1 from Dravon: Timeout" } })
    {
        SCOPED_TRACE (c.failingSpeaker);
        // The device object of the previous pass goes before a new one is opened, and its refuse
        // function goes with it.
        dravon.reset();
        connect ("lunet");
        dravon->getHardwareDescription().playModes = { dravon::Dravon::simulation, dravon::Dravon::userImpulseResponse };
        unit->setCurrentSpeakerName (0, "left.wav");
        unit->setCurrentSpeakerName (1, "right.wav");
        int speakerQueries = 0;
        // Set after connecting, so it acts only on the build's own sends.
        dravon->refuse = [&] (const dravon::protocol::OutgoingMessage& message)
        {
            if (dynamic_cast<const dravon::protocol::SpeakerFilenameQuery*> (&message) == nullptr)
                return false;
            // Compares the count before this query and then raises it. With 1 the first query
            // passes (0 == 1 is false) and the second is refused. With -1 none matches.
            return speakerQueries++ == c.failingSpeaker;
        };

        // Created after connecting, so only lines logged from the build onwards are counted.
        ErrorLines errors;
        auto built = build (strings);
        ASSERT_NE (built, nullptr) << "a speaker name that cannot be read does not stop the build";
        EXPECT_EQ (textAt (*built, "s0"), c.s0);
        EXPECT_EQ (textAt (*built, "s1"), c.s1);
        EXPECT_EQ (textAt (*built, "name"), c.name);
        EXPECT_EQ (textAt (*built, "nowhere"), "tx");
        // A refused first query leaves the count at 1; otherwise both speakers are asked for.
        // FILENAME7 adds no query and keeps its template text.
        EXPECT_EQ (speakerQueries, c.failingSpeaker == 0 ? 1 : 2);

        const auto lines = errors.get();
        if (c.error == nullptr)
        {
            EXPECT_TRUE (lines.isEmpty()) << lines.joinIntoString ("\n");
        }
        else
        {
            ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
            EXPECT_TRUE (lines[0].startsWith ("getStringParameterInitialValues@")) << lines[0];
            EXPECT_TRUE (lines[0].endsWith (c.error)) << lines[0];
        }
    }
}

TEST_F (DravonModelTest, AUnitThatDoesNotAnswerGivesNoModel)
{
    connect ("lunet");
    // Silenced only after connecting, because opening the unit needs its answers.
    unit->setSilent (true);
    // The fixture hands this to the builder, so the build gives up after 200 ms instead of 5000.
    timeoutMs = 200;

    ErrorLines errors;
    EXPECT_EQ (build (unitTemplate), nullptr);

    const auto lines = errors.get();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("buildModel@")) << lines[0];
    EXPECT_TRUE (lines[0].contains (": Fail to receive parameters from Dravon: ")) << lines[0];
    // The wording of the reason is left open; the line only must not stop at the colon.
    EXPECT_FALSE (lines[0].endsWith ("from Dravon: ")) << "the reason follows";
    // The parameter query went out, but neither form of the setup query did: 11 and 58 are the two
    // that depend on the firmware.
    EXPECT_TRUE (wroteCommand (10));
    EXPECT_FALSE (wroteCommand (11)) << "no setup query after the parameters failed";
    EXPECT_FALSE (wroteCommand (58));
}

TEST_F (DravonModelTest, AFailedSetupQueryGivesNoModel)
{
    connect ("lunet");
    // Refusing by message type lets the parameter query succeed, so the failure belongs to the
    // setup alone. The fixture fails the message with "Timeout" at once, which gives the end of
    // the expected line.
    dravon->refuse = [] (const dravon::protocol::OutgoingMessage& message)
    { return dynamic_cast<const dravon::protocol::SetupParametersQuery*> (&message) != nullptr; };

    ErrorLines errors;
    EXPECT_EQ (build (unitTemplate), nullptr);
    const auto lines = errors.get();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].endsWith ("Fail to receive setup from Dravon: Timeout")) << lines[0];
}

TEST_F (DravonModelTest, TheSetupIsReadInTheFormOfTheUnitsFirmware)
{
    const char* const setupTemplate = R"(
      <parameter-set name="dravon" type="t">
        <parameter name="level" type="int" dravon-index="SETUP_LEVEL" value="1"/>
        <parameter name="mute" type="int" dravon-index="SETUP_MUTE" value="1"/>
      </parameter-set>)";

    struct Case
    {
        int major, minor, release;
        std::uint8_t command;
    };
    // The two versions sit on either side of the switch: 4.22.99 still uses command 11, and 4.23.0
    // is the first to use 58.
    for (const auto& c : { Case { 4, 22, 99, 11 }, Case { 4, 23, 0, 58 } })
    {
        SCOPED_TRACE (juce::String (c.major) + "." + juce::String (c.minor) + "." + juce::String (c.release));
        dravon.reset();
        connect ("lunet", c.major, c.minor);
        // connect() takes only major and minor, so the release number is put into the description
        // afterwards, before the build reads it.
        dravon->getHardwareDescription().firmwareVersion = common::VersionNumber (c.major, c.minor, c.release);
        unit->setSetup (0, 64);
        unit->setSetup (1, 1);

        auto built = build (setupTemplate);
        ASSERT_NE (built, nullptr);
        EXPECT_TRUE (wroteCommand (c.command));
        // The other form must be absent, so the build may not try both commands and keep whichever
        // is answered.
        EXPECT_FALSE (wroteCommand (c.command == 11 ? 58 : 11));
        EXPECT_EQ (textAt (*built, "level"), "64");
        EXPECT_EQ (textAt (*built, "mute"), "1");
    }
}

TEST_F (DravonModelTest, AGenericModelHasAnEmptySetAndAsksTheUnitNothing)
{
    connect ("pivar");
    // The builder is used directly because the fixture's build() needs a template, and a generic
    // model has none.
    ModelBuilder builder (*dravon);
    auto generic = builder.buildGenericModel (std::chrono::milliseconds (100));
    ASSERT_NE (generic, nullptr);
    auto set = generic->getParameterSet();
    ASSERT_NE (set, nullptr);
    EXPECT_EQ (set->getName(), "dravon");
    EXPECT_EQ (set->getType(), "generic-dravon");
    EXPECT_TRUE (set->getAllParameters().empty());
    EXPECT_TRUE (set->getParameterSets().empty());
    // Even an empty model gets its change manager, with the delay given to the builder.
    EXPECT_EQ (generic->getManagers().size(), 1u);
    EXPECT_EQ (generic->getParameterChangeManager().getDelay(), std::chrono::milliseconds (100));
    // Acknowledgements are filtered out by framesWritten(), so an empty list means that no query
    // was sent.
    EXPECT_TRUE (framesWritten().empty());
}
