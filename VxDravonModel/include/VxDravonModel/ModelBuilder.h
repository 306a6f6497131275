#pragma once

#include <VxDravonHardware/Dravon.h>
#include <VxDravonModel/Model.h>
#include <VxModel/InitializationContext.h>
#include <VxModel/ParameterFactory.h>
#include <VxModel/ParameterSetTemplateLibrary.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace dravonmodel
{
/** Turns a unit's parameter-set template into the unit's model, whose bound parameters start
    with the values the unit reports at build time. The template binds a parameter of kind
    "int" or "string" with the attributes "dravon-index" and "dravon-channel" and an optional
    "parameter-manager" child ("from-dravon", "to-dravon", "never-ignore"); "pod_int" and
    "pod_string" are plain, unbound values. */
class ModelBuilder
{
public:
    static constexpr int defaultTimeoutMs = 20000;

    /** What every value of a build receives in its initialisation. */
    class Context : public model::InitializationContext
    {
    public:
        Context() = default;
        ~Context() override;

        const dravon::ParameterDictionary* parameterDictionary = nullptr;
        const dravon::SetupDictionary* setupDictionary = nullptr;
        const dravon::InfoDictionary* infoDictionary = nullptr;
        const dravon::StringDictionary* stringDictionary = nullptr;
        /** One map per preset instance, instance 0 first. */
        std::vector<std::map<dravon::symbolic::ParameterIndex, int>> parameterValues;
        std::map<dravon::symbolic::SetupIndex, int> setupValues;
        std::map<dravon::symbolic::StringIndex, juce::String> stringValues;
    };

    explicit ModelBuilder (dravon::Dravon& dravon);

    /** Reads the unit's parameters, setup and strings (blocking the calling message thread for
        each query), builds the template's set with them and hands it to a new model. Empty
        when the unit's parameters or setup cannot be read.
        @param delay handed to the model for grouping the unit's reported changes. */
    std::unique_ptr<Model> buildModel (const juce::XmlElement& templateElement, const model::ParameterSetTemplateLibrary& templates,
                                       const dravon::ParameterDictionary& parameterDictionary,
                                       const dravon::SetupDictionary& setupDictionary,
                                       const dravon::InfoDictionary& infoDictionary,
                                       const dravon::StringDictionary& stringDictionary, std::chrono::milliseconds delay) const;

    /** A model of the unit with an empty set named "dravon" of type "generic-dravon". */
    std::unique_ptr<Model> buildGenericModel (std::chrono::milliseconds delay) const;

    /** How long each query of buildModel waits for the unit. */
    int getTimeoutMs() const noexcept { return timeoutMs_; }
    void setTimeoutMs (int timeoutMs) noexcept { timeoutMs_ = timeoutMs; }

private:
    void getStringParameterInitialValues (Context& context) const;

    mutable model::ParameterFactory parameterFactory_;
    dravon::Dravon& dravon_;
    int timeoutMs_ = defaultTimeoutMs;
};
} // namespace dravonmodel
