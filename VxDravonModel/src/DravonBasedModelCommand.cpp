/*
 * Sends a message to the unit on behalf of a model command and lets the command continue once the
 * outcome is known. postObserved parks the command on its observer and posts the message. The sent
 * event then reaches messageSent, which stores the result, marks a failure on the command and
 * completes the wait. Completion runs resume, which picks the next step from the command's status.
 */
#include <VxDravonModel/DravonBasedModelCommand.h>

#include <VxCommon/DebugUtil.h>
#include <VxCommon/Logger.h>

namespace dravonmodel
{
using common::typeNameOf;

DravonBasedModelCommand::~DravonBasedModelCommand()
{
    // The input (the observer of a message still queued on the unit) goes with the base
    // class, before anything it could reach; the handler goes first.
    failureHandler_ = nullptr;
}

// A unit set on the command itself wins over the one offered by the model; null means that neither
// has one.
dravon::Dravon* DravonBasedModelCommand::getDravon() const
{
    if (dravon_ != nullptr)
        return dravon_;
    if (auto* provider = dynamic_cast<const DravonModelInterface*> (getModel()))
        return provider->getDravon();
    return nullptr;
}

void DravonBasedModelCommand::postObserved (int timeoutMs, std::unique_ptr<dravon::protocol::OutgoingMessage> message,
                                            std::unique_ptr<MessageObserver> observer)
{
    // Taken before the move below empties the pointer, because both branches still need the
    // observer.
    auto& input = *observer;
    waitForInput (std::move (observer));

    auto* unit = getDravon();
    if (unit == nullptr)
    {
        // Nothing would ever answer: end the wait as a failed message would.
        message->fail ("Not connected");
        // The message was never posted, so no event will come: the observer is called by hand and
        // the message dies on return.
        input.messageSent (*message);
        return;
    }

    // Registered before the post, so that even an immediate outcome finds its observer.
    message->registerObserver (&input);
    unit->post (timeoutMs, message.release());
}

//==============================================================================
DravonBasedModelCommand::MessageObserver::MessageObserver (DravonBasedModelCommand& command) : command_ (command)
{
    setCompletion ([this] { return resume(); });
}

common::observer::ObserveResult DravonBasedModelCommand::MessageObserver::observe (const dravon::Dravon::SentMessageEvent& event)
{
    messageSent (event.getPayload());
    return {};
}

void DravonBasedModelCommand::MessageObserver::messageSent (const dravon::protocol::OutgoingMessage& message)
{
    // Runs for a failed message as well, so an implementation has to cope with one that carries no
    // result.
    fillResult (message);

    if (message.isFailed())
    {
        common::Logger::instance().log (common::Logger::Error,
                                        dravon::logPrefix ("observe", __LINE__) + typeNameOf (typeid (message)) + " failed:"
                                            + message.getErrorMessage() + " [in " + typeNameOf (typeid (command_)) + "]");
        // The status must be set before complete(), since resume decides by it.
        command_.failed (message.getErrorMessage());
    }

    complete();
}

// After a failure callFunction is skipped: the failure handler, if set, supplies the status,
// otherwise the command stays failed.
model::Command::Status DravonBasedModelCommand::MessageObserver::resume()
{
    if (command_.getStatus() != statusFailed)
        return callFunction();
    if (command_.failureHandler_)
        return command_.failureHandler_();
    return statusFailed;
}
} // namespace dravonmodel
