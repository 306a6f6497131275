/*
 * Checks how a value declared in a template's XML is tied to the unit's dictionaries, and how it
 * then treats values reported by the unit. The ValueInit tests build a parameter from a line of
 * XML and a small context, then compare the binding, the starting value and the synchronisation
 * flags. The remaining tests need no context: they feed numbers through addSentValue() and set()
 * to pin down when a report counts as an echo, and they clone a value.
 */
#include "DravonModelFixture.h"

#include <VxDravonModel/ModelBuilder.h>
#include <VxDravonModel/ParameterValues.h>

#include <VxCommon/Subject.h>
#include <VxModel/Parameter.h>

#include <gtest/gtest.h>

using namespace dravonmodel;
using namespace dravon::symbolic;
using dravonmodeltest::ChangeCounter;

namespace
{
using IntParameter = model::NumericalParameterImpl<int, IntParameterValue>;
using TextParameter = model::StringParameterImpl<StringParameterValue>;

/** A build context over small dictionaries of its own, with values for two instances. */
struct ValueInit : ::testing::Test
{
    // The last argument is the position in the unit's report. PARAM_EQ_MODE has a position and
    // received values, PARAM_GAIN_IN has a position but no value, and SETUP_NOISEGATE_LEARN has a
    // value but position -1, so the tables below can tell these situations apart.
    ValueInit()
    {
        parameters.registerIndex ("PARAM_EQ_MODE", PARAM_EQ_MODE, 4);
        parameters.registerIndex ("PARAM_GAIN_IN", PARAM_GAIN_IN, 5);
        setups.registerIndex ("SETUP_LEVEL", SETUP_LEVEL, 0);
        setups.registerIndex ("SETUP_NOISEGATE_LEARN", SETUP_NOISEGATE_LEARN, -1);
        infos.registerIndex ("INFOS_DSP_VOLUME_IN", INFOS_DSP_VOLUME_IN, 0);
        strings.registerIndex ("FILENAME0", FILENAME0, 0);
        strings.registerIndex ("PRESET_NAME", PRESET_NAME, 2);

        context.parameterDictionary = &parameters;
        context.setupDictionary = &setups;
        context.infoDictionary = &infos;
        context.stringDictionary = &strings;
        // One map per instance, picked by channel: channel 0 starts from 10 and channel 1 from 11.
        // Setup and text values have a single map and no channel.
        context.parameterValues = { { { PARAM_EQ_MODE, 10 } }, { { PARAM_EQ_MODE, 11 } } };
        context.setupValues = { { SETUP_LEVEL, 20 }, { SETUP_NOISEGATE_LEARN, 21 } };
        context.stringValues = { { FILENAME0, "speaker.wav" } };
    }

    // Replaces the fixture's parameter, so the returned reference is good only until the next
    // call. The dictionary context above is used unless @p other is given.
    IntParameterValue& init (const juce::String& xml, model::InitializationContext* other = nullptr)
    {
        auto element = juce::parseXML (xml);
        EXPECT_NE (element, nullptr) << xml;
        parameter = std::make_unique<IntParameter>();
        parameter->initialize (*element, other != nullptr ? *other : context);
        return parameter->getValueObject();
    }

    // The context points at these dictionaries, so they are declared before it and destroyed after
    // it.
    dravon::ParameterDictionary parameters;
    dravon::SetupDictionary setups;
    dravon::InfoDictionary infos;
    dravon::StringDictionary strings;
    ModelBuilder::Context context;
    std::unique_ptr<IntParameter> parameter;
};
} // namespace

TEST_F (ValueInit, BindingKindChannelAndInitialValueFollowTheDictionariesAndTheReceivedValues)
{
    struct Case
    {
        const char* attributes;
        IntParameterValue::DravonType kind;
        int index;
        int channel;
        int value;
    };
    // 99 is the template's own value, so a row ending in 99 means that no received value was
    // taken. Channel 2 is such a row: the binding keeps the channel asked for, but there are
    // values for two instances only. A missing channel means 0, " +1st" reads as 1, and a setup
    // ends with -1 even when channel 1 is asked for. An integer naming an entry of the string
    // dictionary stays unbound.
    for (const auto& c : {
             Case { R"(dravon-index="PARAM_EQ_MODE")", IntParameterValue::Parameter, PARAM_EQ_MODE, 0, 10 },
             Case { R"(dravon-index="PARAM_EQ_MODE" dravon-channel="1")", IntParameterValue::Parameter, PARAM_EQ_MODE, 1, 11 },
             Case { R"(dravon-index="PARAM_EQ_MODE" dravon-channel=" +1st")", IntParameterValue::Parameter, PARAM_EQ_MODE, 1, 11 },
             // Not a number: every channel, and no received value to start from.
             Case { R"(dravon-index="PARAM_EQ_MODE" dravon-channel="right")", IntParameterValue::Parameter, PARAM_EQ_MODE, -1, 99 },
             Case { R"(dravon-index="PARAM_EQ_MODE" dravon-channel="2")", IntParameterValue::Parameter, PARAM_EQ_MODE, 2, 99 },
             Case { R"(dravon-index="PARAM_GAIN_IN")", IntParameterValue::Parameter, PARAM_GAIN_IN, 0, 99 },
             Case { R"(dravon-index="SETUP_LEVEL" dravon-channel="1")", IntParameterValue::Setup, SETUP_LEVEL, -1, 20 },
             // Not reported by position: the template's value stays.
             Case { R"(dravon-index="SETUP_NOISEGATE_LEARN")", IntParameterValue::Setup, SETUP_NOISEGATE_LEARN, -1, 99 },
             Case { R"(dravon-index="INFOS_DSP_VOLUME_IN" dravon-channel="1")", IntParameterValue::Info, INFOS_DSP_VOLUME_IN, 1, 99 },
             Case { R"(dravon-index="FILENAME0")", IntParameterValue::None, -1, -1, 99 },
             Case { R"()", IntParameterValue::None, -1, -1, 99 },
         })
    {
        SCOPED_TRACE (c.attributes);
        auto& value = init (juce::String (R"(<parameter name="p" type="int" value="99" )") + c.attributes + "/>");
        EXPECT_EQ (value.getKind(), c.kind);
        EXPECT_EQ (value.getIndex(), c.index);
        EXPECT_EQ (value.getChannel(), c.channel);
        EXPECT_EQ (value.getValue(), c.value);
    }
}

TEST_F (ValueInit, AnotherContextLeavesTheValueUnbound)
{
    // The base context carries no dictionaries, so PARAM_EQ_MODE cannot be looked up. The
    // parameter must still load with the 3 from its template.
    model::InitializationContext plain;
    auto& value = init (R"(<parameter name="p" type="int" value="3" dravon-index="PARAM_EQ_MODE"/>)", &plain);
    EXPECT_EQ (value.getKind(), IntParameterValue::None);
    EXPECT_EQ (value.getIndex(), -1);
    EXPECT_EQ (value.getValue(), 3);
}

TEST_F (ValueInit, TheParameterManagerChildSetsTheSynchronisationFlagsInAnyLetterCase)
{
    struct Case
    {
        const char* child;
        bool fromDravon, toDravon, neverIgnore;
    };
    // Without the child, or without its attributes, both directions are on and nothing is exempt
    // from ignoring. The last row has two such children: the first one counts, so to-dravon is off
    // while the from-dravon="false" of the second has no effect.
    for (const auto& c : {
             Case { "", true, true, false },
             Case { R"(<parameter-manager/>)", true, true, false },
             Case { R"(<Parameter-Manager from-dravon="false" to-dravon="0" never-ignore="true"/>)", false, false, true },
             Case { R"(<PARAMETER-MANAGER from-dravon="  yes" to-dravon="No" never-ignore="1"/>)", true, false, true },
             Case { R"(<other/><parameter-manager to-dravon="false"/><parameter-manager from-dravon="false"/>)", true, false, false },
         })
    {
        SCOPED_TRACE (c.child);
        auto& value = init (juce::String (R"(<parameter name="p" type="int" dravon-index="PARAM_EQ_MODE">)") + c.child + "</parameter>");
        EXPECT_EQ (value.isFromDravon(), c.fromDravon);
        EXPECT_EQ (value.isToDravon(), c.toDravon);
        EXPECT_EQ (value.isNeverIgnore(), c.neverIgnore);
    }
}

TEST_F (ValueInit, StringValuesTakeTheUnitsTextOrKeepTheTemplates)
{
    struct Case
    {
        const char* index;
        int expectedIndex;
        const char* text;
    };
    // PRESET_NAME is bound although no text was received for it, so the index and the text are
    // checked separately. FILENAME1 is not registered, and PARAM_EQ_MODE is known to the parameter
    // dictionary only, which a string value does not consult.
    for (const auto& c : { Case { "FILENAME0", FILENAME0, "speaker.wav" }, Case { "PRESET_NAME", PRESET_NAME, "template" },
                           Case { "FILENAME1", -1, "template" }, Case { "PARAM_EQ_MODE", -1, "template" } })
    {
        SCOPED_TRACE (c.index);
        auto element = juce::parseXML (juce::String (R"(<parameter name="s" type="string" value="template" dravon-index=")") + c.index + "\"/>");
        TextParameter text;
        text.initialize (*element, context);
        EXPECT_EQ (text.getValueObject().getIndex(), c.expectedIndex);
        EXPECT_EQ (text.getValue(), c.text);
    }
}

TEST (IntParameterValue, IgnoredEchoesAreDroppedOldestFirstAndOnlyWhileIgnoring)
{
    IntParameter parameter;
    auto& value = parameter.getValueObject();
    value.set (1);
    ChangeCounter changes;
    parameter.registerObserver (&changes);

    // Stands for three values sent to the unit whose echoes are still to come, oldest first.
    for (int sent : { 3, 5, 7 })
        value.addSentValue (sent);

    // Not ignoring: an ordinary write that leaves the sent list alone.
    value.set (5);
    EXPECT_EQ (value.getValue(), 5);
    EXPECT_EQ (value.getSentValues(), (std::deque<int> { 3, 5, 7 }));
    EXPECT_EQ (changes.count, 1);

    // Back to 1, so that an echo of 5 that got through would show as a change. The count restarts
    // because this write notifies too.
    value.set (1);
    changes.count = 0;
    value.setIgnoreEchoes (true);
    // The match is the second entry of { 3, 5, 7 }. It is removed together with the older 3, whose
    // echo is no longer expected, and 7 goes on waiting.
    value.set (5);
    EXPECT_EQ (value.getValue(), 1) << "the echo of a sent value changes nothing";
    EXPECT_EQ (value.getSentValues(), (std::deque<int> { 7 }));
    EXPECT_EQ (changes.count, 0);

    // 9 was never sent, so the search uses up the remaining 7 without a match and the report is
    // taken as a real change.
    value.set (9);
    EXPECT_EQ (value.getValue(), 9);
    EXPECT_TRUE (value.getSentValues().empty());
    EXPECT_EQ (changes.count, 1);

    // With the list empty, a report equal to the current value changes nothing either.
    value.set (9);
    EXPECT_EQ (changes.count, 1);
}

TEST (IntParameterValue, TheSentListIsBoundedSoAGenuineReportIsNotSwallowed)
{
    IntParameter parameter;
    auto& value = parameter.getValueObject();
    value.set (0);
    // A unit that never echoes: 40 sends, none reported back.
    for (int sent = 1; sent <= 40; ++sent)
        value.addSentValue (sent);
    // Adding to a full list pushes out the oldest entry, so what remains is the last maxSentValues
    // numbers up to 40. The front is therefore 41 - maxSentValues.
    ASSERT_EQ (value.getSentValues().size(), IntParameterValue::maxSentValues);
    EXPECT_EQ (value.getSentValues().front(), 40 - (int) IntParameterValue::maxSentValues + 1);

    // The unit's knob reaches 5, a value sent long ago and forgotten since.
    value.setIgnoreEchoes (true);
    // This works only while 5 has been pushed out, which means maxSentValues must stay below 36.
    // With a longer list the 5 would be taken for an echo and the value would stay 0.
    value.set (5);
    EXPECT_EQ (value.getValue(), 5);
}

TEST (IntParameterValue, ACloneIsAPlainValueWithoutTheBinding)
{
    IntParameter parameter;
    parameter.getValueObject().set (12);
    auto copy = parameter.getValueObject().clone();
    // The copy keeps the content but not the type, so code holding a clone cannot reach the
    // dictionary index, the channel or the sent list through it.
    EXPECT_EQ (dynamic_cast<IntParameterValue*> (copy.get()), nullptr);
    EXPECT_EQ (copy->toString(), "12");
}
