/*
 * Keeps the model's parameters and the unit's values in step in both directions. A change in the
 * model reaches observe, goes through the sender chosen for the channel's latency and becomes a
 * SendParameterValueToDravon command. A message from the unit is split into change records, which
 * apply matches to the bound parameters and turns into change commands, at once or gathered by a
 * timer. The applyingDravonChange_ flag, shared by both directions, stops a value taken from the
 * unit from being sent back. modelBuilt must run before anything flows, as it creates the bindings
 * and the sender.
 */
#include <VxDravonModel/ParameterChangeManager.h>

#include <VxDravonHardware/IncomingMessages.h>
#include <VxDravonHardware/PresetMessages.h>
#include <VxDravonHardware/QueryMessages.h>
#include <VxDravonModel/ChangeParameterCommands.h>
#include <VxDravonModel/Model.h>
#include <VxDravonModel/SendDravonCommandModelCommand.h>
#include <VxModel/ParameterSet.h>

namespace dravonmodel
{
namespace
{
constexpr dravon::Dravon::Type twoChannelUnit = dravon::Dravon::Orvel.type;

// Gives null when the parameter is backed by another kind of value, so callers have to check.
IntParameterValue* intValueOf (model::Parameter& parameter)
{
    return dynamic_cast<IntParameterValue*> (&parameter.getParameterValueReference());
}

void post (Model& model, std::unique_ptr<model::Command> command)
{
    model::Editor editor (model);
    editor.post (std::move (command));
}
} // namespace

//==============================================================================
void ParameterValueToDravonLowLatency::sendParameter (IntParameterValue& value)
{
    auto& unit = model_.getUnit();
    auto command = std::make_unique<SendParameterValueToDravon> (unit, value, model_.getParameterChangeManager().getBoundSet());

    // Such a value is sent here and now instead of being queued, where canReplace could let a
    // later write take its place. The caller waits until the send has ended.
    if (unit.getHardwareDescription().type == twoChannelUnit && value.isNeverIgnore())
    {
        common::DefaultProgressBarProvider provider;
        command->execute (model_, provider);
        return;
    }

    post (model_, std::move (command));
}

//==============================================================================
void ParameterValueToDravonHighLatency::sendParameter (IntParameterValue& value)
{
    // observe makes the same check; this one covers direct callers.
    if (! value.isToDravon())
        return;

    const int index = value.getIndex();
    auto& entry = parameters_[index];
    // One timer for each index, made on first use. It captures the index and not the entry, so
    // timerTick looks the entry up again.
    if (entry.timer == nullptr)
        entry.timer = std::make_unique<common::Timer> ([this, index] { timerTick (index); });

    // The value is kept by address and read at the tick, not now.
    entry.value = &value;
    // A running timer is not restarted, so a steady stream of changes cannot keep postponing the
    // send. Changes to 3, 5 and 9 within one period go out as a single 9.
    if (! entry.timer->isTimerRunning())
        entry.timer->startTimer (sendPeriodMs);
}

void ParameterValueToDravonHighLatency::timerTick (int index)
{
    const auto found = parameters_.find (index);
    if (found == parameters_.end() || found->second.value == nullptr)
        return;

    auto& entry = found->second;
    const int current = entry.value->getValue();
    // A value that moved away and back before the tick, say from 5 to 7 to 5 with 5 sent last,
    // costs no message.
    if (current == entry.lastSent)
        return;

    // Noted when the command is posted, not when the unit has taken the value.
    entry.lastSent = current;
    entry.timer->stopTimer();
    post (model_, std::make_unique<SendParameterValueToDravon> (model_.getUnit(), *entry.value, model_.getParameterChangeManager().getBoundSet()));
}

// An index that never had a change has no entry and counts as not running.
bool ParameterValueToDravonHighLatency::isTimerRunning (int index) const
{
    const auto found = parameters_.find (index);
    return found != parameters_.end() && found->second.timer != nullptr && found->second.timer->isTimerRunning();
}

//==============================================================================
model::Command::Status SendParameterValueToDravon::execute (model::Model& model, common::ProgressBarProvider&)
{
    // Read when the command runs, not when it was posted, so a command that waited in the queue
    // sends the newest value.
    const int value = value_.getValue();
    // Recorded before the send, so the value is already on record when the unit reports it.
    // putBackUnitValue removes the record of a refused setting.
    value_.addSentValue (value);

    switch (value_.getKind())
    {
        case IntParameterValue::Setup:
        {
            dravon::protocol::SetSetupCommand message ((dravon::symbolic::SetupIndex) value_.getIndex(), value);
            dravon_.send (&message, timeoutMs);
            if (message.isFailed())
            {
                // Comes before failed(), so the parameter shows the unit's value again by the time
                // the command reports its failure.
                putBackUnitValue (model, value, message.getErrorMessage());
                return failed ("Fail to send setup to dravon: " + message.getErrorMessage());
            }
            value_.setUnitValue (value);
            break;
        }
        case IntParameterValue::Parameter:
        {
            // A value tied to no channel has -1 and is written to channel 0.
            const int channel = value_.getChannel() < 0 ? 0 : value_.getChannel();
            dravon::protocol::SetParameterCommand message ((dravon::symbolic::ParameterIndex) value_.getIndex(), value, channel);
            dravon_.send (&message, timeoutMs);
            if (message.isFailed())
                return failed ("Fail to send parameter to dravon: " + message.getErrorMessage());
            // Reached only after a successful send, so the unit value is not moved to something
            // the unit refused.
            value_.setUnitValue (value);
            break;
        }
        // There is nothing to write for these kinds; the command still ends as finished.
        case IntParameterValue::None:
        case IntParameterValue::Info:
        default:
            break;
    }

    status_ = statusFinished;
    return statusFinished;
}

// Takes back a refused setting. With 7 refused and 4 known from the unit, the record of 7 is
// dropped, the value returns to 4 without a new send, and the observers learn that 7 was refused
// and why.
void SendParameterValueToDravon::putBackUnitValue (model::Model& model, int refused, const juce::String& reason)
{
    // A setting the unit did not take must not show as made.
    value_.forgetSentValue (refused);
    // The manager is needed for the flag and the subject. With any other model just the sent
    // record is removed and the value stays.
    auto* unitModel = dynamic_cast<Model*> (&model);
    if (unitModel == nullptr)
        return;
    auto& manager = unitModel->getParameterChangeManager();
    {
        // The unit's own value: nothing to send back.
        const bool applying = manager.isApplyingDravonChange();
        // While this is set, observe ignores the change that set() causes; otherwise the old value
        // would be posted to the unit.
        manager.setApplyingDravonChange (true);
        value_.set (value_.getUnitValue());
        // The earlier state is restored instead of a plain false, because the caller may already
        // be applying a change.
        manager.setApplyingDravonChange (applying);
    }
    // Sent after the value is back, so observers that read the parameter see the unit's value. A
    // value without an owner gives no event.
    if (auto* parameter = value_.getOwner())
        manager.getSetupNotSentSubject().notifyObservers (SetupNotSentEvent { *parameter, refused, reason });
}

// Two sends are interchangeable when kind, index and channel agree, whatever their values. Nothing
// is lost by that, since execute reads the current value.
bool SendParameterValueToDravon::canReplace (const model::Command& other) const
{
    const auto* send = dynamic_cast<const SendParameterValueToDravon*> (&other);
    if (send == nullptr)
        return false;
    const auto& a = send->value_;
    return a.getKind() == value_.getKind() && a.getIndex() == value_.getIndex() && a.getChannel() == value_.getChannel();
}

//==============================================================================
ParameterChangeManager::ParameterChangeManager (Model& model, std::chrono::milliseconds delay)
    : model_ (model), self_ (std::make_shared<ParameterChangeManager*> (this)), sendParameterTimer_ ([this] { applyPendingChanges(); }), delay_ (delay)
{
}

// Every way in is closed before the state behind it goes: first the trigger functions through
// self_, then the timer, the unit's messages and the parameters. The sender goes last, when no
// notification can reach it.
ParameterChangeManager::~ParameterChangeManager()
{
    *self_ = nullptr;
    sendParameterTimer_.stopTimer();
    pendingChanges_.clear();
    model_.getUnit().getIncomingMessageSubject().unregisterLocked (this);
    unbind();
    sender_.reset();
}

void ParameterChangeManager::initializeContext (model::InitializationContext& context)
{
    // Weak, because the registered function may be called after this manager has gone.
    const std::weak_ptr<ParameterChangeManager*> self = self_;
    context.getTriggerFunctions().registerFunction (noiseGateLearnTrigger, [self] (const model::Parameter& parameter)
    {
        const auto* number = dynamic_cast<const model::NumericalParameter<int>*> (&parameter);
        // Learning starts on 1 alone. The 0 written when the unit reports the end of learning
        // passes through here without starting it again.
        if (number == nullptr || number->getValue() != 1)
            return;
        if (const auto manager = self.lock())
            if (*manager != nullptr)
                (*manager)->startNoiseGateLearning();
    });
}

// Queued like any other command, but with a timeout of its own.
void ParameterChangeManager::startNoiseGateLearning()
{
    using LearnCommand = SendDravonCommandModelCommand<dravon::protocol::NoiseGateLearnCommand>;
    post (model_, std::make_unique<LearnCommand> (std::make_unique<dravon::protocol::NoiseGateLearnCommand>(), noiseGateLearnTimeoutMs));
}

// Leaves the manager without bindings, ready for the next modelBuilt or for destruction. Pending
// changes must go too, as they point to parameters of the old set.
void ParameterChangeManager::unbind()
{
    // observed_ is the record of where this observer is registered, so it is walked before being
    // cleared.
    for (auto* parameter : observed_)
        parameter->unregisterObserver (this);
    observed_.clear();
    parameters_.clear();
    strings_.clear();
    pendingChanges_.clear();
    // Released last, because the containers above hold raw pointers into this set.
    boundSet_.reset();
}

void ParameterChangeManager::modelBuilt()
{
    // A new set replaces the bindings of the previous one.
    unbind();
    // Creates an entry for each kind that can be reported, so a lookup finds an empty range rather
    // than no kind at all.
    for (auto kind : { IntParameterValue::Parameter, IntParameterValue::Setup, IntParameterValue::Info })
        parameters_[kind];

    auto& unit = model_.getUnit();
    unit.getIncomingMessageSubject().registerLocked (this);

    auto* channel = unit.getChannel();
    // A missing channel is treated as low latency. The sender is chosen anew for each set.
    if (channel != nullptr && channel->hasHighLatency())
        sender_ = std::make_unique<ParameterValueToDravonHighLatency> (model_);
    else
        sender_ = std::make_unique<ParameterValueToDravonLowLatency> (model_);

    auto set = model_.getParameterSet();
    // Without a set the sender is in place but no parameter is bound.
    if (set == nullptr)
        return;
    // The whole set is kept, even if just its hardware part is bound below.
    boundSet_ = set;
    if (set->hasParameterSet ("/raw/hardware"))
        if (auto hardware = set->getParameterSetReference ("raw/hardware"))
            set = hardware;

    for (auto* parameter : set->getAllParameters())
    {
        auto& source = parameter->getParameterValueReference();
        if (auto* value = dynamic_cast<IntParameterValue*> (&source))
        {
            auto* number = dynamic_cast<model::NumericalParameter<int>*> (parameter);
            // An integer value under another parameter type is skipped entirely, observer
            // included.
            if (number == nullptr)
                continue;
            // A None value has no place in the unit, so it is not indexed for incoming reports,
            // but it is still observed below. The map allows duplicates: one index may serve
            // several parameters, for instance one for each channel.
            if (value->getKind() != IntParameterValue::None)
                parameters_[value->getKind()].emplace (value->getIndex(), number);
        }
        else if (auto* text = dynamic_cast<StringParameterValue*> (&source))
        {
            auto* stringParameter = dynamic_cast<model::StringParameter*> (parameter);
            if (stringParameter == nullptr)
                continue;
            strings_.emplace (text->getIndex(), stringParameter);
        }
        else
        {
            continue;
        }

        // Reached by the integer and string parameters accepted above; others left the loop
        // through continue.
        parameter->registerObserver (this);
        observed_.push_back (parameter);
    }
}

// Passes a change made in the model on to the sender. Changes that come from the unit are stopped
// by the flag, and those before modelBuilt by the missing sender.
common::observer::ObserveResult ParameterChangeManager::observe (const model::ParameterValueChangedEvent& event)
{
    if (applyingDravonChange_ || sender_ == nullptr)
        return {};

    // String parameters are observed as well, but nothing is sent for them here.
    if (dynamic_cast<model::NumericalParameter<int>*> (&event.parameter) == nullptr)
        return {};
    auto* value = intValueOf (event.parameter);
    if (value == nullptr)
        return {};

    // Info values are measurements reported by the unit and are never written to it.
    if (value->isToDravon() && value->getKind() != IntParameterValue::Info)
        sender_->sendParameter (*value);
    return {};
}

// Translates a message into records of kind, index, value and channel, so that apply needs no
// knowledge of message types. A message without a result, or of a type not handled here, gives an
// empty list.
std::vector<ParameterChangeManager::ChangeRecord> ParameterChangeManager::recordsOf (const dravon::protocol::IncomingMessage& message,
                                                                                     dravon::Dravon::Type type)
{
    using namespace dravon::protocol;
    using namespace dravon::symbolic;
    std::vector<ChangeRecord> records;

    if (const auto* parameter = dynamic_cast<const ParameterChangedMessage*> (&message))
    {
        if (const auto* r = parameter->getResult())
        {
            // A negative channel marks a setup value delivered in a parameter report.
            if (r->channel < 0)
                records.push_back ({ IntParameterValue::Setup, r->index, r->value, -1 });
            else
                records.push_back ({ IntParameterValue::Parameter, r->index, r->value, r->channel });
        }
    }
    else if (const auto* setup = dynamic_cast<const SetupChangedMessage*> (&message))
    {
        if (const auto* r = setup->getResult())
            records.push_back ({ IntParameterValue::Setup, r->index, r->value, -1 });
    }
    else if (const auto* information = dynamic_cast<const InformationMessage*> (&message))
    {
        const auto* blocks = information->getResult();
        if (blocks == nullptr)
            return records;
        auto info = [&records] (int index, int value, int channel)
        { records.push_back ({ IntParameterValue::Info, index, value, channel }); };
        // The levels every unit reports, per channel.
        auto levels = [&info] (const auto& b, int channel)
        {
            info (INFOS_DSP_VOLUME_IN, b.volumeIn, channel);
            info (INFOS_DSP_INPUT_CLIP, b.inputClip ? 1 : 0, channel);
            info (INFOS_DSP_VOLUME_OUT, b.volumeOut, channel);
            info (INFOS_DSP_OUTPUT_CLIP, b.outputClip ? 1 : 0, channel);
            info (INFOS_DSP_SILENCE, b.silence ? 1 : 0, channel);
        };

        // Here block k describes channel k. Each block gives six records, five levels and the
        // attenuation, so two blocks give twelve, the second half with channel 1.
        if (type == twoChannelUnit)
        {
            for (size_t k = 0; k < blocks->size(); ++k)
            {
                levels ((*blocks)[k], (int) k);
                info (INFOS_OUTPUT_ATTENUATION, (*blocks)[k].attenuation, (int) k);
            }
        }
        else if (! blocks->empty())
        {
            // Other units are read from the first block alone, under channel 0: nine records, or
            // eleven with a right output.
            const auto& b = blocks->front();
            levels (b, 0);
            info (INFO_DSP_ERROR, b.error, 0);
            info (INFOS_DSP_TUNER_NOTE, b.tunerNote, 0);
            info (INFOS_DSP_TUNER_DIFF, b.tunerDiff, 0);
            info (INFOS_DSP_DEBUG_PROC_USAGE, b.processorUsage, 0);
            if (b.hasRightOutput)
            {
                info (INFOS_DSP_VOLUME_OUT_R, b.volumeOutRight, 0);
                info (INFOS_DSP_OUTPUT_R_CLIP, b.outputRightClip ? 1 : 0, 0);
            }
        }
    }
    else if (const auto* preset = dynamic_cast<const FullPresetMessage*> (&message))
    {
        // One record for each value in the preset, all with the channel of the message.
        if (const auto* r = preset->getResult())
            for (const auto& [index, value] : r->values)
                records.push_back ({ IntParameterValue::Parameter, (int) index, value, r->channel });
    }
    else if (const auto* change = dynamic_cast<const orvel::ChangePresetMessage*> (&message))
    {
        // A preset change is treated as a change of the setup value SETUP_PRESET, so parameters
        // bound to that index follow it.
        if (const auto* r = change->getResult())
            records.push_back ({ IntParameterValue::Setup, SETUP_PRESET, r->preset, -1 });
    }
    else if (dynamic_cast<const NoiseGateLearnChangedMessage*> (&message) != nullptr)
    {
        // The message's type is all that counts; the learn setting is reset to 0.
        records.push_back ({ IntParameterValue::Setup, SETUP_NOISEGATE_LEARN, 0, -1 });
    }
    return records;
}

// Brings one record to all parameters bound to its kind and index. One without a match is dropped.
void ParameterChangeManager::apply (const ChangeRecord& record)
{
    const auto kind = parameters_.find (record.kind);
    if (kind == parameters_.end())
        return;

    const auto range = kind->second.equal_range (record.index);
    for (auto it = range.first; it != range.second; ++it)
    {
        auto* parameter = it->second;
        auto* value = intValueOf (*parameter);
        if (value == nullptr || ! value->isFromDravon())
            continue;
        // A parameter with channel -1 takes a record from any channel; one with channel 1 takes
        // just those for channel 1. Setup records carry -1 and so reach no parameter tied to a
        // channel.
        if (value->getChannel() != -1 && value->getChannel() != record.channel)
            continue;

        // Info values skip the delay and are posted at once.
        if (delay_.count() != 0 && value->getKind() != IntParameterValue::Info)
        {
            pendingChanges_.emplace_back (parameter, record.value);
            // The first change starts the timer and later ones join it without a restart, so no
            // change waits for the stream to pause.
            if (! sendParameterTimer_.isTimerRunning())
                sendParameterTimer_.startTimer ((int) delay_.count());
        }
        else
        {
            // The bound set goes along with the command, which refers to a parameter of that set.
            post (model_, std::make_unique<ChangeParameterValue> (*this, *parameter, record.value, boundSet_));
        }
    }
}

// Entry point for messages from the unit. They are ignored while a unit value is being applied,
// and an event without a message is skipped.
common::observer::ObserveResult ParameterChangeManager::observe (const dravon::Dravon::IncomingMessageEvent& event)
{
    if (applyingDravonChange_ || event.get() == nullptr)
        return {};

    const auto& message = event.getPayload();
    for (const auto& record : recordsOf (message, model_.getUnit().getHardwareDescription().type))
        apply (record);

    // Speaker names are text and do not fit a ChangeRecord, so they are handled apart and posted
    // without the delay.
    if (const auto* speaker = dynamic_cast<const dravon::protocol::SpeakerNameChangedMessage*> (&message))
    {
        if (const auto* r = speaker->getResult())
        {
            // Instance 0 means FILENAME0; any other instance is taken as FILENAME1.
            const int index = r->instance == 0 ? dravon::symbolic::FILENAME0 : dravon::symbolic::FILENAME1;
            const auto range = strings_.equal_range (index);
            for (auto it = range.first; it != range.second; ++it)
                if (auto* text = dynamic_cast<StringParameterValue*> (&it->second->getParameterValueReference()))
                    post (model_, std::make_unique<ChangeStringParameterValue> (*this, *text, r->name, boundSet_));
        }
    }
    return {};
}

const std::multimap<int, model::NumericalParameter<int>*>& ParameterChangeManager::getParameters (IntParameterValue::DravonType kind) const
{
    // Static, because the function returns a reference that must stay valid when the kind has no
    // entry.
    static const std::multimap<int, model::NumericalParameter<int>*> none;
    const auto found = parameters_.find (kind);
    return found == parameters_.end() ? none : found->second;
}

void ParameterChangeManager::applyPendingChanges()
{
    // Stopped first, so the next change recorded by apply starts a new delay.
    sendParameterTimer_.stopTimer();

    std::vector<std::unique_ptr<model::Command>> commands;
    // Commands follow the order of arrival and are not merged: reports of 3 and then 5 for one
    // parameter give two commands, 3 before 5.
    for (const auto& [parameter, value] : pendingChanges_)
        commands.push_back (std::make_unique<ChangeParameterValue> (*this, *parameter, value, boundSet_));
    // Emptied before the post, so changes recorded as a consequence of it start a new list.
    pendingChanges_.clear();

    post (model_, std::make_unique<model::CommandBatch> (std::move (commands)));
}
} // namespace dravonmodel
