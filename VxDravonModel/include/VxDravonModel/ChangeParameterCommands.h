#pragma once

#include <VxDravonModel/ParameterValues.h>
#include <VxModel/Command.h>
#include <VxModel/Parameter.h>

#include <memory>

namespace dravonmodel
{
class ParameterChangeManager;

/** Writes a value the unit reported into an integer parameter: not sent back to the unit, and
    an echo of a value the program sent does not pull the parameter back. Read-only parameters
    are written too. */
class ChangeParameterValue : public model::Command
{
public:
    /** @param owner the set holding the parameter; kept alive while the command waits in the
                     queue, since the model may be given another set meanwhile. */
    ChangeParameterValue (ParameterChangeManager& manager, model::NumericalParameter<int>& parameter, int value,
                          std::shared_ptr<model::ParameterSet> owner = {})
        : manager_ (manager), parameter_ (parameter), value_ (value), owner_ (std::move (owner))
    {
    }

    Status execute (model::Model& model, common::ProgressBarProvider& provider) override;
    /** A queued older report for the same parameter. */
    bool canReplace (const model::Command& other) const override;

    model::NumericalParameter<int>& getParameter() const noexcept { return parameter_; }
    int getValue() const noexcept { return value_; }

private:
    ParameterChangeManager& manager_;
    model::NumericalParameter<int>& parameter_;
    int value_;
    std::shared_ptr<model::ParameterSet> owner_;
};

/** Writes a text the unit reported (a speaker's file name) into a string value, without
    sending it back. */
class ChangeStringParameterValue : public model::Command
{
public:
    /** @param owner the set holding the value, kept alive while the command is queued. */
    ChangeStringParameterValue (ParameterChangeManager& manager, StringParameterValue& value, const juce::String& text,
                                std::shared_ptr<model::ParameterSet> owner = {})
        : manager_ (manager), value_ (value), text_ (text), owner_ (std::move (owner))
    {
    }

    Status execute (model::Model& model, common::ProgressBarProvider& provider) override;
    /** A queued older report for the same string value. */
    bool canReplace (const model::Command& other) const override;

    const juce::String& getText() const noexcept { return text_; }

private:
    ParameterChangeManager& manager_;
    StringParameterValue& value_;
    juce::String text_;
    std::shared_ptr<model::ParameterSet> owner_;
};
} // namespace dravonmodel
