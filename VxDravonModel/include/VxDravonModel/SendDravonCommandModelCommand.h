#pragma once

#include <VxDravonModel/DravonBasedModelCommand.h>

#include <memory>
#include <utility>

namespace dravonmodel
{
/** Sends one ready-made unit command through the model's editor queue and finishes once the
    unit's communication thread has written it. Nothing the unit answers is awaited, so the
    creator learns of the effect only through the unit's later reports. */
template <class Msg>
class SendDravonCommandModelCommand : public DravonBasedModelCommand
{
public:
    explicit SendDravonCommandModelCommand (std::unique_ptr<Msg> message, int messageTimeoutMs = defaultTimeoutMs)
        : message_ (std::move (message)), messageTimeoutMs_ (messageTimeoutMs)
    {
        setTimeoutMs (messageTimeoutMs);
    }

    /** Every such command is sent: a later one never stands for an earlier one. */
    bool canReplace (const model::Command&) const override { return false; }

    Status start() override
    {
        if (message_ == nullptr)
        {
            // Started twice, or created without a message: there is nothing left to send.
            failed ("No message to send");
            return statusFailed;
        }

        auto& observer = postMessage (messageTimeoutMs_, std::move (message_), std::make_unique<ObserverWithResult<Msg>> (*this));
        observer.function_ = [this] (const typename ObserverWithResult<Msg>::Accessor&) {
            setStatus (statusFinished);
            return statusFinished;
        };
        return getStatus();
    }

    int getMessageTimeoutMs() const noexcept { return messageTimeoutMs_; }
    /** The message until it is posted; null afterwards. */
    const Msg* getMessage() const noexcept { return message_.get(); }

private:
    std::unique_ptr<Msg> message_;
    int messageTimeoutMs_;
};

/** Builds a command that sends a new Msg made from the arguments, with the model commands'
    time-out. */
template <class Msg, class... Args>
std::unique_ptr<SendDravonCommandModelCommand<Msg>> makeSendDravonCommand (Args&&... args)
{
    return std::make_unique<SendDravonCommandModelCommand<Msg>> (std::make_unique<Msg> (std::forward<Args> (args)...));
}
} // namespace dravonmodel
