#pragma once

#include <VxDravonHardware/Dravon.h>
#include <VxDravonHardware/Protocol.h>
#include <VxModel/ASyncCommand.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace dravonmodel
{
/** What a model offers to the commands that talk to its unit. */
class DravonModelInterface
{
public:
    virtual ~DravonModelInterface() = default;
    /** The unit of the model, or null when it has none. */
    virtual dravon::Dravon* getDravon() const = 0;
};

namespace detail
{
template <class Msg, class = void>
struct HasResultType : std::false_type
{
};
template <class Msg>
struct HasResultType<Msg, std::void_t<typename Msg::Result>> : std::true_type
{
};

template <class Msg, class = void>
struct HasGetResult : std::false_type
{
};
template <class Msg>
struct HasGetResult<Msg, std::void_t<decltype (std::declval<const Msg&>().getResult())>> : std::true_type
{
};

template <class Msg, bool = HasResultType<Msg>::value>
struct ResultOf
{
    using Type = std::nullptr_t;
};
template <class Msg>
struct ResultOf<Msg, true>
{
    using Type = typename Msg::Result;
};
} // namespace detail

/** Base of every model command that talks to a unit. Each message is posted to the unit
    with an observer that the command owns as its input; the message's sent event, on the
    message thread, resumes the command with the message's result, or fails it with the
    message's error text. The message thread never blocks on the unit. */
class DravonBasedModelCommand : public model::CommandSequenceCommand
{
public:
    using FailureHandler = std::function<Status()>;

    static constexpr int defaultTimeoutMs = 10000;

    DravonBasedModelCommand() = default;
    /** Destroys the current input first, so that the sent event of a message still in the
        unit's queue reaches nothing of this command. */
    ~DravonBasedModelCommand() override;

    /** The unit to talk to instead of the model's own. */
    void setDravon (dravon::Dravon* dravon) noexcept { dravon_ = dravon; }
    /** The unit set on the command, else the unit of the model it runs on, else null. */
    dravon::Dravon* getDravon() const;

    /** Takes over when a message of the command failed; its status becomes the next one. */
    void setFailureHandler (FailureHandler handler) { failureHandler_ = std::move (handler); }

    int getTimeoutMs() const noexcept { return timeoutMs_; }
    void setTimeoutMs (int timeoutMs) noexcept { timeoutMs_ = timeoutMs; }

    /** The input that waits for one posted message. */
    class MessageObserver : public common::Observer<dravon::Dravon::SentMessageEvent>, public model::edition::Input
    {
    public:
        explicit MessageObserver (DravonBasedModelCommand& command);

        common::observer::ObserveResult observe (const dravon::Dravon::SentMessageEvent& event) override;
        void start() override {}

        /** Takes the finished message's outcome and ends the wait. */
        void messageSent (const dravon::protocol::OutgoingMessage& message);

    protected:
        virtual Status callFunction() = 0;
        /** Copies what the continuation needs before the message is destroyed. */
        virtual void fillResult (const dravon::protocol::OutgoingMessage& message) = 0;

    private:
        Status resume();

        DravonBasedModelCommand& command_;
    };

    /** For messages whose result the continuation reads. */
    template <class Msg>
    class ObserverWithResult : public MessageObserver
    {
    public:
        using Result = typename detail::ResultOf<Msg>::Type;
        using Accessor = dravon::protocol::Message::ResultAccessor<Result>;
        using Function = std::function<Status (const Accessor&)>;

        using MessageObserver::MessageObserver;

        Function function_;
        Accessor result_;

    protected:
        Status callFunction() override
        {
            jassert (function_ != nullptr);
            return function_ ? function_ (result_) : Command::statusFailed;
        }

        void fillResult (const dravon::protocol::OutgoingMessage& message) override
        {
            result_.reset();
            const auto* typed = dynamic_cast<const Msg*> (&message);
            if (typed == nullptr || typed->isFailed())
                return;

            if constexpr (detail::HasGetResult<Msg>::value)
            {
                if (const auto* result = typed->getResult())
                    result_.set (*result);
            }
            else if constexpr (! std::is_same_v<Result, std::nullptr_t>)
            {
                // A message without a readable result tells by its success alone.
                result_.set (Result {});
            }
            else
            {
                result_.set (nullptr);
            }
        }
    };

    /** For messages whose continuation needs no result. */
    template <class Msg>
    class ObserverWithNoResult : public MessageObserver
    {
    public:
        using Function = std::function<Status()>;

        using MessageObserver::MessageObserver;

        Function function_;

    protected:
        Status callFunction() override
        {
            jassert (function_ != nullptr);
            return function_ ? function_() : Command::statusFailed;
        }
        void fillResult (const dravon::protocol::OutgoingMessage&) override {}
    };

protected:
    /** Builds the message, posts it to the unit with the time-out and makes the command wait
        for it. The caller sets the returned observer's function_ at once. */
    template <class Msg, class... Args>
    ObserverWithResult<Msg>& sendMessage (int timeoutMs, Args&&... args)
    {
        return postMessage (timeoutMs, std::make_unique<Msg> (std::forward<Args> (args)...),
                            std::make_unique<ObserverWithResult<Msg>> (*this));
    }

    /** Posts a message built elsewhere with the given observer and waits for it. */
    template <class Msg, class ObserverType>
    ObserverType& postMessage (int timeoutMs, std::unique_ptr<Msg> message, std::unique_ptr<ObserverType> observer)
    {
        auto& result = *observer;
        postObserved (timeoutMs, std::move (message), std::move (observer));
        return result;
    }

private:
    void postObserved (int timeoutMs, std::unique_ptr<dravon::protocol::OutgoingMessage> message,
                       std::unique_ptr<MessageObserver> observer);

    dravon::Dravon* dravon_ = nullptr;
    FailureHandler failureHandler_;
    int timeoutMs_ = defaultTimeoutMs;
};
} // namespace dravonmodel
