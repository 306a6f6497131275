#pragma once

#include <VxCommon/Timer.h>
#include <VxDravonHardware/Dravon.h>
#include <VxDravonModel/ModelManager.h>
#include <VxDravonModel/ParameterValues.h>
#include <VxModel/Command.h>
#include <VxModel/Parameter.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace dravonmodel
{
class Model;

/** How a changed value of the program reaches the unit. */
class ParameterValueToDravonStrategy
{
public:
    virtual ~ParameterValueToDravonStrategy() = default;
    virtual void sendParameter (IntParameterValue& value) = 0;
};

/** Queues one send command per change on the model's editor, where a newer change of the
    same value replaces a queued older one. On the two-channel unit, values marked
    "never-ignore" are sent at once, outside the queue. */
class ParameterValueToDravonLowLatency : public ParameterValueToDravonStrategy
{
public:
    explicit ParameterValueToDravonLowLatency (Model& model) : model_ (model) {}
    void sendParameter (IntParameterValue& value) override;

private:
    Model& model_;
};

/** For channels with high latency: at most one send per index every sendPeriodMs, and none
    while the value equals the last one sent. */
class ParameterValueToDravonHighLatency : public ParameterValueToDravonStrategy
{
public:
    static constexpr int sendPeriodMs = 200;

    explicit ParameterValueToDravonHighLatency (Model& model) : model_ (model) {}
    void sendParameter (IntParameterValue& value) override;

    /** One step of the index's timer, as the timer runs it. */
    void timerTick (int index);
    bool isTimerRunning (int index) const;

private:
    struct DelayedParameter
    {
        IntParameterValue* value = nullptr;
        int lastSent = -1;
        std::unique_ptr<common::Timer> timer;
    };

    Model& model_;
    // Keyed by the symbolic index alone: values of other kinds or channels with the same
    // index share one entry, the latest change taking it over.
    std::map<int, DelayedParameter> parameters_;
};

/** A setup value the unit did not take: the value went back to the unit's own, and the
    failure's reason ("Not connected", "Timeout", ...). */
struct SetupNotSentEvent
{
    model::Parameter& parameter;
    int refusedValue;
    juce::String reason;
};

/** Sends one value to the unit with the blocking send (1000 ms per message). The value is
    read when the command runs, so a replaced queued command loses nothing. A setup value the
    unit did not take goes back to the unit's value, without being sent again, and the change
    manager's observers hear why; a parameter keeps what was sent. */
class SendParameterValueToDravon : public model::Command
{
public:
    static constexpr int timeoutMs = 1000;

    /** @param owner the set holding the value; kept alive while the command waits in the queue,
                     since the model may be given another set meanwhile. */
    SendParameterValueToDravon (dravon::Dravon& dravon, IntParameterValue& value, std::shared_ptr<model::ParameterSet> owner = {})
        : dravon_ (dravon), value_ (value), owner_ (std::move (owner))
    {
    }

    Status execute (model::Model& model, common::ProgressBarProvider& provider) override;
    /** Another send of a value with the same kind, index and channel. */
    bool canReplace (const model::Command& other) const override;

    const IntParameterValue& getValue() const noexcept { return value_; }

private:
    void putBackUnitValue (model::Model& model, int refused, const juce::String& reason);

    dravon::Dravon& dravon_;
    IntParameterValue& value_;
    std::shared_ptr<model::ParameterSet> owner_;
};

/** Keeps a unit's bound parameters and the unit in step, both ways: changes of the program
    are sent to the unit, changes the unit reports are written into the parameters without
    being sent back. Only parameters below "/raw/hardware" are bound when the set has it. */
class ParameterChangeManager : public ModelManager,
                               public common::Observer<dravon::Dravon::IncomingMessageEvent>,
                               public common::Observer<model::ParameterValueChangedEvent>
{
public:
    /** Name of the trigger function that starts the unit's noise-gate learning. */
    static constexpr const char* noiseGateLearnTrigger = "noise-gate-learn";
    static constexpr int noiseGateLearnTimeoutMs = 10000;

    ParameterChangeManager (Model& model, std::chrono::milliseconds delay);
    ~ParameterChangeManager() override;

    void initializeContext (model::InitializationContext& context) override;
    void modelBuilt() override;

    common::observer::ObserveResult observe (const dravon::Dravon::IncomingMessageEvent& event) override;
    common::observer::ObserveResult observe (const model::ParameterValueChangedEvent& event) override;

    /** Set while a value the unit reported is written; changes seen meanwhile are not sent. */
    bool isApplyingDravonChange() const noexcept { return applyingDravonChange_; }
    void setApplyingDravonChange (bool applying) noexcept { applyingDravonChange_ = applying; }

    Model& getModel() const noexcept { return model_; }
    std::chrono::milliseconds getDelay() const noexcept { return delay_; }
    ParameterValueToDravonStrategy* getSender() const noexcept { return sender_.get(); }
    /** The whole set whose parameters are bound; the commands made for them keep it alive. */
    const std::shared_ptr<model::ParameterSet>& getBoundSet() const noexcept { return boundSet_; }

    /** The bound integer parameters of one kind, by symbolic index. */
    const std::multimap<int, model::NumericalParameter<int>*>& getParameters (IntParameterValue::DravonType kind) const;
    const std::multimap<int, model::StringParameter*>& getStrings() const noexcept { return strings_; }

    /** Told when a setup value could not be sent; its value shows the unit's again. */
    common::Subject<SetupNotSentEvent>& getSetupNotSentSubject() noexcept { return setupNotSent_; }

    /** Applies the reported changes gathered so far, as the delay's timer does. */
    void applyPendingChanges();
    bool hasPendingChanges() const noexcept { return ! pendingChanges_.empty(); }

private:
    struct ChangeRecord
    {
        IntParameterValue::DravonType kind;
        int index;
        int value;
        int channel;
    };

    void unbind();
    void startNoiseGateLearning();
    static std::vector<ChangeRecord> recordsOf (const dravon::protocol::IncomingMessage& message, dravon::Dravon::Type type);
    void apply (const ChangeRecord& record);

    Model& model_;
    std::map<IntParameterValue::DravonType, std::multimap<int, model::NumericalParameter<int>*>> parameters_;
    std::multimap<int, model::StringParameter*> strings_;
    std::vector<model::Parameter*> observed_;
    // The model's whole set (not only its hardware part, since views may reach values
    // elsewhere in it), kept so that the bound parameters outlive their bindings when the set
    // is replaced.
    std::shared_ptr<model::ParameterSet> boundSet_;
    // The trigger functions live in the set's decorators, which may outlive the manager.
    std::shared_ptr<ParameterChangeManager*> self_;
    bool applyingDravonChange_ = false;
    std::unique_ptr<ParameterValueToDravonStrategy> sender_;
    common::Timer sendParameterTimer_;
    std::vector<std::pair<model::NumericalParameter<int>*, int>> pendingChanges_;
    std::chrono::milliseconds delay_;
    common::Subject<SetupNotSentEvent> setupNotSent_;
};
} // namespace dravonmodel
