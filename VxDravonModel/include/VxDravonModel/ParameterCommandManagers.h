#pragma once

#include <VxDravonHardware/Dravon.h>
#include <VxModel/Command.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <memory>

namespace dravonmodel
{
namespace orvel
{
/** Ties one integer parameter of a model to a unit command: a change of the parameter sends
    the command, and the unit's report of the value is written back into the parameter
    without being sent again. One command is in flight at a time; while it is, only the
    latest wish is kept and goes out once the unit confirms the value in flight, or at once
    when the command could not be sent. Message thread only. */
class ParameterCommandManagerBase
{
public:
    static constexpr int none = -1;

    ParameterCommandManagerBase (model::Model& model, juce::String path);
    virtual ~ParameterCommandManagerBase();

    ParameterCommandManagerBase (const ParameterCommandManagerBase&) = delete;
    ParameterCommandManagerBase& operator= (const ParameterCommandManagerBase&) = delete;

    /** The change handler: the parameter (read as an integer parameter) took a new value. */
    void parameterChanged (const model::Parameter& parameter);

    /** The unit reported this value of the managed parameter. */
    void getFromMessageResult (int value);

    const juce::String& getPath() const noexcept { return path_; }
    /** The latest wish waiting for the command in flight, or none. */
    int getRequested() const noexcept { return requested_; }
    /** The value sent and not yet confirmed by the unit, or none. */
    int getInFlight() const noexcept { return inFlight_; }

protected:
    /** Sends the value to the unit, normally by posting a command with post(). */
    virtual void applyChangeToDravon (int value) = 0;

    /** The value the unit reports once it has taken @p value. */
    virtual int confirmationOf (int value) const { return value; }

    /** Posts the command on the model's editor and watches whether it could be sent. */
    void post (std::unique_ptr<model::Command> command);

    model::Model& getModel() const noexcept { return model_; }

private:
    void send (int value);
    /** Sends the wish that waited for the command in flight, if any. */
    void sendRequested();
    void commandEnded (const model::Command& command);

    model::Model& model_;
    juce::String path_;
    int requested_ = none;
    int inFlight_ = none;
    bool applyingDravonValue_ = false;
    const model::Command* inFlightCommand_ = nullptr;
    common::ObserverFunction<model::CommandExecutionEvent> commandObserver_;
};

/** The unit's current preset: "raw/hardware/preset/current", sent with [4, 101, preset]. */
class PresetParameterCommandManager : public ParameterCommandManagerBase
{
public:
    static constexpr const char* path = "raw/hardware/preset/current";

    explicit PresetParameterCommandManager (model::Model& model) : ParameterCommandManagerBase (model, path) {}
    ~PresetParameterCommandManager() override = default;

protected:
    void applyChangeToDravon (int value) override;
};

/** The unit's compare state: "raw/hardware/preset/compare", sent with [4, 116, on]. */
class CompareParameterCommandManager : public ParameterCommandManagerBase
{
public:
    static constexpr const char* path = "raw/hardware/preset/compare";

    explicit CompareParameterCommandManager (model::Model& model) : ParameterCommandManagerBase (model, path) {}
    ~CompareParameterCommandManager() override = default;

protected:
    void applyChangeToDravon (int value) override;
    /** The unit reports compare as 0 or 1, whatever positive value turned it on. */
    int confirmationOf (int value) const override { return value > 0 ? 1 : 0; }
};

/** Hands the unit's report of a preset change to the preset manager and its report of the
    compare state to the compare manager; other messages, a missing message or a missing
    manager change nothing. */
void dispatchDravonMessage (const dravon::Dravon::IncomingMessageEvent& event, ParameterCommandManagerBase* presetManager,
                            ParameterCommandManagerBase* compareManager);
} // namespace orvel
} // namespace dravonmodel
