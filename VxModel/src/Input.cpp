/*
 * Waits for something outside the command queue, be it a timer, a worker thread or a URL load, and
 * reports when it is over. Each start sets the wait going, and its end leads to complete, which
 * marks the input done and notifies observers. The completion function is separate: complete does
 * not call it, and it turns the stored outcome into a command status when it is invoked.
 */
#include <VxModel/Input.h>

#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

namespace model::edition
{
void Input::complete()
{
    // Set before the notification, so observers that look at the state already see it done.
    state_ = stateDone;
    notifyObservers (InputDoneEvent { *this });
}

//==============================================================================
TimerInput::TimerInput (int intervalMs, std::function<Command::Status()> completion)
    : Input (std::move (completion)),
      timer_ ([this]
              {
                  // A juce::Timer repeats until stopped; without this the input would complete
                  // again after each interval.
                  timer_.stopTimer();
                  complete();
              }),
      intervalMs_ (intervalMs)
{
}

void TimerInput::start()
{
    // juce::Timer needs a positive period; 0 ms still waits for the next timer callback.
    timer_.startTimer (juce::jmax (1, intervalMs_));
}

//==============================================================================
BackgroundProcessingInput::BackgroundProcessingInput (std::function<void()> work,
                                                      std::function<Command::Status()> processingDone,
                                                      NotificationType notificationType)
    : work_ (std::move (work)),
      processingDone_ (std::move (processingDone)),
      threadEventObserver_ ([this] (const common::Thread::Event& event) { onThreadEvent (event); }),
      notificationType_ (notificationType)
{
    // Installed here, not passed to the base class, because it needs this object's thread and
    // callbacks.
    setCompletion ([this] { return completeProcessing(); });
}

BackgroundProcessingInput::~BackgroundProcessingInput()
{
    // The worker must be gone before the caller and the observer it reaches are destroyed.
    workerThread_.reset();
}

void BackgroundProcessingInput::start()
{
    // A second start gets rid of the earlier worker first, as both would report to the same
    // observer.
    workerThread_.reset();
    workerThread_ = std::make_unique<common::Thread> ([this] { if (work_) work_(); }, &threadEventObserver_);
}

void BackgroundProcessingInput::onThreadEvent (const common::Thread::Event& event)
{
    if (event.type != common::Thread::Event::ended)
        return;

    switch (notificationType_)
    {
        // Observers run on whichever thread delivers the event, so they must be fit for that.
        case NotificationType::workerThread:
            complete();
            break;

        // The call goes through asyncCaller_, so observers are reached later and not from within
        // the thread's event.
        case NotificationType::messageThread:
            asyncCaller_.call ([this] { complete(); });
            break;

        default:
            break;
    }
}

Command::Status BackgroundProcessingInput::completeProcessing()
{
    if (workerThread_ != nullptr)
    {
        // The ended event can arrive before the thread has fully wound up, so the wait comes
        // before its result is read. An exception thrown by the work resurfaces here, in the
        // caller, and processingDone_ is then not run.
        workerThread_->waitUntilFinished();
        if (workerThread_->hasException())
            workerThread_->rethrowException();
    }
    return processingDone_ ? processingDone_() : Command::statusFinished;
}

//==============================================================================
URIInput::URIInput (juce::URL url, bool usePost, juce::String headers, SuccessFunction onSuccess, ErrorFunction onError,
                    common::ProgressBar* progressBar)
    : url_ (std::move (url)),
      usePost_ (usePost),
      headers_ (std::move (headers)),
      loaderObserver_ ([this] (const common::URILoadedEvent& event) { onLoaded (event); }),
      onSuccess_ (std::move (onSuccess)),
      onError_ (std::move (onError)),
      progressBar_ (progressBar)
{
    setCompletion ([this] { return completeLoad(); });
}

URIInput::~URIInput()
{
    // The loader drops its pending request when it goes, so it must go before the observer
    // that request would reach.
    loader_.reset();
}

void URIInput::start()
{
    // Drops a request still pending from an earlier start, so that it cannot report into this one.
    loader_.reset();

    auto* factory = common::ServiceLocator::instance().getServiceInstance<common::AsyncURILoaderFactory> (
        common::AsyncURILoaderFactory::serviceKey);
    if (factory == nullptr)
    {
        const juce::String reason ("The service " + juce::String (common::AsyncURILoaderFactory::serviceKey)
                                   + " is not registered");
        common::Logger::instance().log (common::Logger::Error, reason);
        // Takes the same path as a failed load, but deferred: start returns before observers hear
        // of the end.
        asyncCaller_.call ([this, reason]
                           {
                               common::URILoadedEvent failure;
                               failure.error = reason;
                               onLoaded (failure);
                           });
        return;
    }

    loader_ = factory->buildAsyncURILoader();
    loader_->request (url_, usePost_, headers_, &loaderObserver_, progressBar_);
}

void URIInput::onLoaded (const common::URILoadedEvent& event)
{
    // Only one of data_ and error_ is written per load; success_ tells completeLoad which one to
    // read.
    success_ = event.success;
    if (success_)
        data_ = event.data;
    else
        error_ = event.error;
    complete();
}

Command::Status URIInput::completeLoad()
{
    // Without callbacks a loaded URL finishes the command and a failed one fails it. An error
    // callback picks its own status, so a failed load need not fail the command.
    if (success_)
        return onSuccess_ ? onSuccess_ (data_) : Command::statusFinished;
    return onError_ ? onError_ (error_) : Command::statusFailed;
}
} // namespace model::edition
