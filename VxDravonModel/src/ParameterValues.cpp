/*
 * Ties the model's values to a unit. While a model is built, the name in "dravon-index" is looked
 * up in the builder's dictionaries, and a value the unit reported replaces the template's. Later
 * changes to an integer value go through set(), which compares them with the list of values sent
 * to the unit to tell an echo from a real change. addSentValue() and forgetSentValue() keep that
 * list.
 */
#include <VxDravonModel/ParameterValues.h>

#include <VxCommon/Converter.h>
#include <VxDravonModel/ModelBuilder.h>
#include <VxModel/XmlTags.h>

#include <iterator>
#include <optional>

namespace dravonmodel
{
namespace
{
/** The symbolic index of a value name, when the dictionary has the name. */
template <class Symbolic>
std::optional<Symbolic> symbolicIndexOf (const dravon::HardwareIndexDictionary<Symbolic>* dictionary, const juce::String& name)
{
    if (dictionary == nullptr)
        return std::nullopt;
    const auto hardwareIndex = dictionary->hardwareIndexOfName (name);
    if (! hardwareIndex)
        return std::nullopt;
    return dictionary->symbolicOf (*hardwareIndex);
}

/** "dravon-channel": 0 when absent, -1 (every channel) when it is not a number. */
int readChannel (const juce::XmlElement& element)
{
    if (! element.hasAttribute ("dravon-channel"))
        return 0;
    bool ok = false;
    const int channel = vx::Converter::stringToInt (element.getStringAttribute ("dravon-channel"), ok);
    return ok ? channel : -1;
}
} // namespace

//==============================================================================
void IntParameterValue::initialize (const juce::XmlElement& element, model::InitializationContext& context)
{
    model::NumericalParameterValue<int>::initialize (element, context);

    index_ = -1;
    channel_ = -1;
    kind_ = None;

    // With another kind of context the value stays untied: index_ is -1 and kind_ is None, and the
    // flags below are still read.
    if (auto* build = dynamic_cast<ModelBuilder::Context*> (&context))
    {
        const auto name = element.getStringAttribute ("dravon-index");

        // The dictionaries are tried in a fixed order, parameters, setup, then info, and the first
        // one that knows the name decides kind_.
        if (const auto parameter = symbolicIndexOf (build->parameterDictionary, name))
        {
            // A channel of -1 or one beyond the reported channels is still stored, but no reported
            // value is looked up for it. The sign is tested before the cast, which would turn -1
            // into a huge index.
            channel_ = readChannel (element);
            index_ = (int) *parameter;
            kind_ = Parameter;

            // A value the unit did not report keeps the template's value.
            if (channel_ >= 0 && (size_t) channel_ < build->parameterValues.size())
            {
                const auto& values = build->parameterValues[(size_t) channel_];
                const auto found = values.find (*parameter);
                if (found != values.end())
                    set (found->second);
            }
        }
        else if (const auto setup = symbolicIndexOf (build->setupDictionary, name))
        {
            index_ = (int) *setup;
            kind_ = Setup;

            const auto hardwareIndex = build->setupDictionary->hardwareIndexOf (*setup);
            if (hardwareIndex && *hardwareIndex >= 0)
            {
                const auto found = build->setupValues.find (*setup);
                if (found != build->setupValues.end())
                    set (found->second);
            }
        }
        else if (const auto info = symbolicIndexOf (build->infoDictionary, name))
        {
            channel_ = readChannel (element);
            index_ = (int) *info;
            kind_ = Info;
        }
    }

    // A flag whose attribute is absent keeps the value it had before this call.
    if (const auto* manager = model::xml::findChild (element, "parameter-manager"))
    {
        if (manager->hasAttribute ("from-dravon"))
            fromDravon_ = manager->getBoolAttribute ("from-dravon");
        if (manager->hasAttribute ("to-dravon"))
            toDravon_ = manager->getBoolAttribute ("to-dravon");
        if (manager->hasAttribute ("never-ignore"))
            neverIgnore_ = manager->getBoolAttribute ("never-ignore");
    }

    // The model is built from what the unit reported; a value it did not report has the
    // template's value on both sides.
    unitValue_ = getValue();
}

void IntParameterValue::set (int newValue)
{
    if (ignoreEchoes_)
    {
        // Written from the unit's report: the unit holds it, echo or not.
        unitValue_ = newValue;
        // Older entries are dropped on the way to a match, as the unit has moved past them. With
        // 5, 7, 9 sent, a report of 7 removes 5 and 7, keeps 9 and leaves the model alone. A
        // report of 8 empties the list and is then stored as a real change.
        while (! sentValues_.empty())
        {
            const int sent = sentValues_.front();
            sentValues_.pop_front();
            if (sent == newValue)
                return; // the unit reports back what this program sent
        }
    }

    model::NumericalParameterValue<int>::set (newValue);
}

void IntParameterValue::addSentValue (int value)
{
    sentValues_.push_back (value);
    // The list is bounded, so values whose echo does not come cannot pile up; the oldest go first.
    while (sentValues_.size() > maxSentValues)
        sentValues_.pop_front();
}

void IntParameterValue::forgetSentValue (int value)
{
    // The search runs from the newest entry, so of two equal values the later one is removed.
    for (auto sent = sentValues_.rbegin(); sent != sentValues_.rend(); ++sent)
        if (*sent == value)
        {
            // The base() of a reverse iterator points one past its element, hence the step with
            // next() before erasing.
            sentValues_.erase (std::next (sent).base());
            return;
        }
}

//==============================================================================
void StringParameterValue::initialize (const juce::XmlElement& element, model::InitializationContext& context)
{
    model::StringParameterValue::initialize (element, context);

    index_ = -1;
    auto* build = dynamic_cast<ModelBuilder::Context*> (&context);
    if (build == nullptr)
        return;

    const auto index = symbolicIndexOf (build->stringDictionary, element.getStringAttribute ("dravon-index"));
    if (! index)
        return;

    index_ = (int) *index;
    const auto found = build->stringValues.find (*index);
    if (found != build->stringValues.end())
        set (found->second);
}
} // namespace dravonmodel
