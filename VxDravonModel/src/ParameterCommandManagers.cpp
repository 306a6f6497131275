/*
 * Passes preset and compare changes to the two-channel unit one at a time. A changed parameter is
 * sent if nothing is in flight; otherwise its value waits in requested_. The value in flight is
 * released by a matching report from the unit or by a failed or cancelled command, and then the
 * waiting one is sent. Reports that arrive with nothing in flight are written to the parameter
 * instead.
 */
#include <VxDravonModel/ParameterCommandManagers.h>

#include <VxDravonModel/SendDravonCommandModelCommand.h>

#include <VxDravonHardware/IncomingMessages.h>
#include <VxDravonHardware/QueryMessages.h>
#include <VxModel/Parameter.h>

namespace dravonmodel
{
namespace orvel
{
ParameterCommandManagerBase::ParameterCommandManagerBase (model::Model& model, juce::String path)
    : model_ (model), path_ (std::move (path)), commandObserver_ ([this] (const model::CommandExecutionEvent& e) { commandEnded (e.command); })
{
}

// The observer leaves every command still queued as it goes.
ParameterCommandManagerBase::~ParameterCommandManagerBase() = default;

void ParameterCommandManagerBase::parameterChanged (const model::Parameter& parameter)
{
    const auto* numerical = dynamic_cast<const model::NumericalParameter<int>*> (&parameter);
    if (numerical == nullptr)
        return;

    // Just the newest request is kept. With 1 in flight, changes to 4 and then 7 leave 7 waiting,
    // and 4 is never sent.
    requested_ = numerical->getValue();
    if (inFlight_ != none || applyingDravonValue_)
        return;

    const int value = requested_;
    // Cleared before the send, so the same value is not sent again on confirmation.
    requested_ = none;
    send (value);
}

void ParameterCommandManagerBase::getFromMessageResult (int value)
{
    // The awaited report: the parameter already has this value, so nothing is written and the
    // waiting request may go.
    if (inFlight_ != none && inFlight_ == value)
    {
        inFlight_ = none;
        inFlightCommand_ = nullptr;
        sendRequested();
        return;
    }
    if (inFlight_ != none)
        return;  // an older state of the unit, overtaken by the command in flight

    // setValue may lead back into parameterChanged; the flag keeps the unit's own value from being
    // sent to it. It is reset on leaving the function.
    const juce::ScopedValueSetter<bool> applying (applyingDravonValue_, true);
    const auto set = model_.getParameterSet();
    const auto parameter = set != nullptr ? set->getParameter (path_) : nullptr;
    if (auto* numerical = dynamic_cast<model::NumericalParameter<int>*> (parameter.get()))
        numerical->setValue (value);
}

void ParameterCommandManagerBase::send (int value)
{
    // Holds the value the unit is expected to report, which may differ from the one requested. Set
    // before the command is posted, so an early end can already clear it.
    inFlight_ = confirmationOf (value);
    applyChangeToDravon (value);
}

void ParameterCommandManagerBase::sendRequested()
{
    if (requested_ != none && ! applyingDravonValue_)
    {
        // Copied and cleared first, because send starts a new round that may record another
        // request.
        const int waiting = requested_;
        requested_ = none;
        send (waiting);
    }
}

void ParameterCommandManagerBase::post (std::unique_ptr<model::Command> command)
{
    // Noted before the move and the post, as commandEnded recognises the command by this address.
    inFlightCommand_ = command.get();
    model::Editor editor (model_);
    editor.post (std::move (command), &commandObserver_);
}

void ParameterCommandManagerBase::commandEnded (const model::Command& command)
{
    // The end of an earlier command must not release the value now in flight.
    if (&command != inFlightCommand_)
        return;
    inFlightCommand_ = nullptr;

    const auto status = command.getStatus();
    if (status != model::Command::statusFailed && status != model::Command::statusCancelled)
        return;  // written: the unit's report will confirm it

    // Nothing reached the unit, so no report will ever confirm the value: send what waits.
    inFlight_ = none;
    sendRequested();
}

//==============================================================================
void PresetParameterCommandManager::applyChangeToDravon (int value)
{
    post (makeSendDravonCommand<dravon::protocol::orvel::SelectPresetCommand> (value));
}

void CompareParameterCommandManager::applyChangeToDravon (int value)
{
    // Any positive value switches compare on: 5 is sent as 1, 0 and below as 0. Reports are
    // reduced to 1 or 0 in the same way.
    post (makeSendDravonCommand<dravon::protocol::orvel::SetCompareCommand> (value > 0 ? 1 : 0));
}

//==============================================================================
void dispatchDravonMessage (const dravon::Dravon::IncomingMessageEvent& event, ParameterCommandManagerBase* presetManager,
                            ParameterCommandManagerBase* compareManager)
{
    const auto* message = event.get();
    // Both managers are required even though a message concerns just one, so nothing is dispatched
    // before modelBuilt has made the pair.
    if (presetManager == nullptr || compareManager == nullptr || message == nullptr)
        return;

    if (const auto* change = dynamic_cast<const dravon::protocol::orvel::ChangePresetMessage*> (message))
    {
        if (const auto* result = change->getResult())
            presetManager->getFromMessageResult (result->preset);
    }
    else if (const auto* compare = dynamic_cast<const dravon::protocol::orvel::CompareModeMessage*> (message))
    {
        if (const auto* result = compare->getResult())
            compareManager->getFromMessageResult (result->compare ? 1 : 0);
    }
}
} // namespace orvel
} // namespace dravonmodel
