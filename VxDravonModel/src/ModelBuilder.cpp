/*
 * Builds the parameter model of a connected unit from an XML template and the unit's present
 * values. buildModel queries parameters and setup, collects them with the dictionaries in a
 * context, lets the model's managers add to that context and then has the set builder create the
 * parameters. Handing the finished set to the model comes last, because that makes the managers
 * bind to it. buildGenericModel skips the queries and gives an empty set.
 */
#include <VxDravonModel/ModelBuilder.h>

#include <VxCommon/Logger.h>
#include <VxDravonHardware/PresetMessages.h>
#include <VxDravonHardware/QueryMessages.h>
#include <VxDravonModel/ParameterValues.h>
#include <VxModel/ParameterSetBuilder.h>

namespace dravonmodel
{
namespace
{
void logError (const char* function, int line, const juce::String& text)
{
    common::Logger::instance().log (common::Logger::Error, dravon::logPrefix (function, line) + text);
}

/** Whether a query came back with a result. */
template <class Query>
bool answered (const Query& query)
{
    // Callers dereference getResult() right after this check, so a query without a failure but
    // also without a result must count as unanswered.
    return ! query.isFailed() && query.getResult() != nullptr;
}
} // namespace

ModelBuilder::Context::~Context() = default;

// The names registered here are the parameter types known to this factory. "int" and "string" use
// the value classes the change manager looks for when it binds; the "pod_" variants use the plain
// model values, which it passes over.
ModelBuilder::ModelBuilder (dravon::Dravon& dravon) : dravon_ (dravon)
{
    parameterFactory_.registerParameterType<model::NumericalParameterImpl<int, IntParameterValue>> ("int");
    parameterFactory_.registerParameterType<model::NumericalParameterImpl<int, model::NumericalParameterValue<int>>> ("pod_int");
    parameterFactory_.registerParameterType<model::StringParameterImpl<StringParameterValue>> ("string");
    parameterFactory_.registerParameterType<model::StringParameterImpl<model::StringParameterValue>> ("pod_string");
}

std::unique_ptr<Model> ModelBuilder::buildModel (const juce::XmlElement& templateElement, const model::ParameterSetTemplateLibrary& templates,
                                                 const dravon::ParameterDictionary& parameterDictionary,
                                                 const dravon::SetupDictionary& setupDictionary,
                                                 const dravon::InfoDictionary& infoDictionary,
                                                 const dravon::StringDictionary& stringDictionary, std::chrono::milliseconds delay) const
{
    // Created ahead of the queries, because its managers are needed for the context; an early
    // return destroys it again.
    auto result = std::make_unique<Model> (dravon_, delay);

    dravon::protocol::ParametersQuery parametersQuery;
    // The query lives on the stack and is read straight after, so this has to be the blocking send
    // and not a post.
    dravon_.send (&parametersQuery, timeoutMs_);
    if (! answered (parametersQuery))
    {
        logError ("buildModel", __LINE__, "Fail to receive parameters from Dravon: " + parametersQuery.getErrorMessage());
        return {};
    }

    dravon::protocol::SetupParametersQuery setupQuery;
    dravon_.send (&setupQuery, timeoutMs_);
    if (! answered (setupQuery))
    {
        logError ("buildModel", __LINE__, "Fail to receive setup from Dravon: " + setupQuery.getErrorMessage());
        return {};
    }

    Context context;
    getStringParameterInitialValues (context);

    // The dictionaries are held by address, so they must outlive the context; the values further
    // down are copied out of the queries.
    context.parameterDictionary = &parameterDictionary;
    context.setupDictionary = &setupDictionary;
    context.infoDictionary = &infoDictionary;
    context.stringDictionary = &stringDictionary;
    context.parameterValues = *parametersQuery.getResult();
    context.setupValues = *setupQuery.getResult();

    // Must come before the set builder, which receives the context: the managers register here the
    // trigger functions for parameters to call.
    for (auto& manager : result->getManagers())
        manager->initializeContext (context);

    // A template error is logged by the set builder; the model gets what could be built.
    model::ParameterSet::Builder builder (templateElement, parameterFactory_, templates, context, {});
    auto set = builder.getParameterSet();
    if (set == nullptr)
        set = std::make_shared<model::ParameterSet> ("dravon", "generic-dravon");

    // Also calls modelBuilt on the managers, which is why the set has to be complete by now.
    result->setParameterSet (std::move (set));
    return result;
}

void ModelBuilder::getStringParameterInitialValues (Context& context) const
{
    auto& values = context.stringValues;
    const auto& playModes = dravon_.getHardwareDescription().playModes;

    // Units without this play mode are not asked for speaker names and start with two empty ones.
    if (playModes.count (dravon::Dravon::userImpulseResponse) != 0)
    {
        for (int instance = 0; instance < 2; ++instance)
        {
            dravon::protocol::SpeakerFilenameQuery speaker (instance);
            dravon_.send (&speaker, timeoutMs_);
            if (! answered (speaker))
            {
                logError ("getStringParameterInitialValues", __LINE__,
                          "Fail to receive speaker name " + juce::String (instance) + " from Dravon: " + speaker.getErrorMessage());
                return;
            }
            // Instance 0 is stored under FILENAME0 and instance 1 under FILENAME1, the same
            // mapping the change manager uses for later name changes.
            values.emplace (instance == 0 ? dravon::symbolic::FILENAME0 : dravon::symbolic::FILENAME1, *speaker.getResult());
        }
    }
    else
    {
        values.emplace (dravon::symbolic::FILENAME0, juce::String());
        values.emplace (dravon::symbolic::FILENAME1, juce::String());
    }

    values.emplace (dravon::symbolic::PRESET_NAME, "Not yet defined");
}

// Sends no query and fills no context, so the managers register no trigger functions here, but
// modelBuilt still runs on them with the empty set.
std::unique_ptr<Model> ModelBuilder::buildGenericModel (std::chrono::milliseconds delay) const
{
    auto result = std::make_unique<Model> (dravon_, delay);
    result->setParameterSet (std::make_shared<model::ParameterSet> ("dravon", "generic-dravon"));
    return result;
}
} // namespace dravonmodel
