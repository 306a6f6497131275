#pragma once

#include <VxDravonModel/ParameterValues.h>
#include <VxModel/Command.h>
#include <VxModel/Parameter.h>

namespace dravonmodel
{
class ParameterChangeManager;

/** Writes a value the unit reported into an integer parameter: not sent back to the unit, and
    an echo of a value the program sent does not pull the parameter back. Read-only parameters
    are written too. */
class ChangeParameterValue : public model::Command
{
public:
    ChangeParameterValue (ParameterChangeManager& manager, model::NumericalParameter<int>& parameter, int value)
        : manager_ (manager), parameter_ (parameter), value_ (value)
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
};

/** Writes a text the unit reported (a speaker's file name) into a string value, without
    sending it back. */
class ChangeStringParameterValue : public model::Command
{
public:
    ChangeStringParameterValue (ParameterChangeManager& manager, StringParameterValue& value, const juce::String& text)
        : manager_ (manager), value_ (value), text_ (text)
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
};
} // namespace dravonmodel
