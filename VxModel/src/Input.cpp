#include <VxModel/Input.h>

namespace model::edition
{
void Input::complete()
{
    state_ = stateDone;
    notifyObservers (InputDoneEvent { *this });
}

//==============================================================================
TimerInput::TimerInput (int intervalMs, std::function<Command::Status()> completion)
    : Input (std::move (completion)),
      timer_ ([this]
              {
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
    setCompletion ([this] { return completeProcessing(); });
}

BackgroundProcessingInput::~BackgroundProcessingInput()
{
    // The worker must be gone before the caller and the observer it reaches are destroyed.
    workerThread_.reset();
}

void BackgroundProcessingInput::start()
{
    workerThread_.reset();
    workerThread_ = std::make_unique<common::Thread> ([this] { if (work_) work_(); }, &threadEventObserver_);
}

void BackgroundProcessingInput::onThreadEvent (const common::Thread::Event& event)
{
    if (event.type != common::Thread::Event::ended)
        return;

    switch (notificationType_)
    {
        case NotificationType::workerThread:
            complete();
            break;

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
        workerThread_->waitUntilFinished();
        if (workerThread_->hasException())
            workerThread_->rethrowException();
    }
    return processingDone_ ? processingDone_() : Command::statusFinished;
}
} // namespace model::edition
