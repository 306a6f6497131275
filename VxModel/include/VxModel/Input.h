#pragma once

#include <VxCommon/AsyncURILoader.h>
#include <VxCommon/SafeASyncCaller.h>
#include <VxCommon/Thread.h>
#include <VxCommon/Timer.h>
#include <VxModel/Command.h>

#include <atomic>
#include <functional>
#include <memory>

namespace model::edition
{
class Input;

/** Sent by an input once it is done. */
struct InputDoneEvent
{
    Input& input;
};

/** Where a background input raises its done event. */
enum class NotificationType : int
{
    workerThread = 0,  // at once on the worker thread; not for command inputs
    messageThread = 1, // posted to the message thread, dropped if the input is gone
};

/** What an asynchronous command waits for. It is running (state 1) from construction until
    it sets state 2 and notifies its done event; the waiting command's next step then runs
    its completion. */
class Input : public common::Subject<InputDoneEvent>
{
public:
    static constexpr int stateRunning = 1;
    static constexpr int stateDone = 2;

    explicit Input (std::function<Command::Status()> completion = {}) : completion_ (std::move (completion)) {}
    virtual ~Input() = default;

    virtual void start() = 0;

    int getState() const noexcept { return state_.load(); }
    bool isRunning() const noexcept { return getState() == stateRunning; }

    /** Runs the completion; a missing completion fails nothing and returns finished. */
    Command::Status runCompletion() { return completion_ ? completion_() : Command::statusFinished; }

    Model* getModel() const noexcept { return model_; }
    void setModel (Model* model) noexcept { model_ = model; }

protected:
    /** Sets state 2, then notifies the done event, in that order. */
    void complete();

    void setCompletion (std::function<Command::Status()> completion) { completion_ = std::move (completion); }

private:
    std::atomic<int> state_ { stateRunning };
    std::function<Command::Status()> completion_;
    Model* model_ = nullptr;
};

/** Done when its timer first fires after start(), never synchronously. */
class TimerInput : public Input
{
public:
    TimerInput (int intervalMs, std::function<Command::Status()> completion);

    void start() override;

private:
    common::Timer timer_;
    int intervalMs_;
};

/** Runs work on a worker thread, then processingDone on the message thread in the waiting
    command's next step. An exception from the work is thrown again from that step.
    Deleting the input while the work runs waits for the worker and drops its completion. */
class BackgroundProcessingInput : public Input
{
public:
    BackgroundProcessingInput (std::function<void()> work,
                               std::function<Command::Status()> processingDone,
                               NotificationType notificationType = NotificationType::messageThread);
    ~BackgroundProcessingInput() override;

    void start() override;

private:
    void onThreadEvent (const common::Thread::Event& event);
    Command::Status completeProcessing();

    std::function<void()> work_;
    std::function<Command::Status()> processingDone_;
    std::unique_ptr<common::Thread> workerThread_;
    common::ObserverFunction<common::Thread::Event> threadEventObserver_;
    common::SafeASyncCaller asyncCaller_;
    NotificationType notificationType_;
};

/** Downloads one address through a loader of the registered "common::AsyncURILoaderFactory"
    service; the completion hands the content to onSuccess or the loader's error text to
    onError, whose status becomes the command's next status. Without that service the load
    fails (on the message thread, after start() has returned) with an error text naming it. */
class URIInput : public Input
{
public:
    using SuccessFunction = std::function<Command::Status (const juce::MemoryBlock&)>;
    using ErrorFunction = std::function<Command::Status (const juce::String&)>;

    URIInput (juce::URL url, bool usePost, juce::String headers, SuccessFunction onSuccess, ErrorFunction onError,
              common::ProgressBar* progressBar = nullptr);
    ~URIInput() override;

    void start() override;

    bool succeeded() const noexcept { return success_; }
    const juce::MemoryBlock& getData() const noexcept { return data_; }
    const juce::String& getError() const noexcept { return error_; }

private:
    void onLoaded (const common::URILoadedEvent& event);
    Command::Status completeLoad();

    juce::URL url_;
    bool usePost_;
    juce::String headers_;
    std::unique_ptr<common::AsyncURILoader> loader_;
    common::ObserverFunction<common::URILoadedEvent> loaderObserver_;
    SuccessFunction onSuccess_;
    ErrorFunction onError_;
    bool success_ = false;
    juce::MemoryBlock data_;
    juce::String error_;
    common::ProgressBar* progressBar_;
    common::SafeASyncCaller asyncCaller_;
};
} // namespace model::edition
