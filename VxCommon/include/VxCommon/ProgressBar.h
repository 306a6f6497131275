#pragma once

#include <VxCommon/SafeASyncCaller.h>

#include <JuceHeader.h>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace common
{
/** Progress of a long operation, driven from any thread.

    Each operation changes the bar's fields at once on the calling thread; the matching
    notification runs at once on the thread that created the bar, and is otherwise posted
    to the message thread (in posting order, dropped when the bar is gone by then).
    One bar is driven by one thread at a time. A display implements the five
    notifications. */
class ProgressBar
{
public:
    enum Mode : int
    {
        stepped = 0,       // shows currentStep out of numberOfSteps
        indeterminate = 1, // shows activity only; tick does nothing
    };

    /** Passed through to setMessage; the program's messages are all of type 1, format 0. */
    enum MessageType : int
    {
        textMessage = 1,
    };
    enum MessageFormat : int
    {
        plainFormat = 0,
    };

    ProgressBar();
    virtual ~ProgressBar() = default;

    ProgressBar (const ProgressBar&) = delete;
    ProgressBar& operator= (const ProgressBar&) = delete;

    /** Range min..max (max - min + 1 steps), current step 0, message cleared; a bar in
        another mode returns to stepped mode before the new range is announced. */
    void reset (int minimum, int maximum);

    /** One step more, unless the integer percentage has reached 100 (with a non-zero step
        count) or the bar is indeterminate. */
    void tick();

    void setMode (Mode mode);
    void setEnabled (bool enabled);

    void putMessage (MessageType type, const juce::String& text, MessageFormat format);
    void putMessage (const juce::String& text) { putMessage (textMessage, text, plainFormat); }

    int getMinimum() const noexcept { return minimum_; }
    int getMaximum() const noexcept { return maximum_; }
    int getNumberOfSteps() const noexcept { return numberOfSteps_; }
    int getCurrentStep() const noexcept { return currentStep_; }
    bool isEnabled() const noexcept { return enabled_; }
    Mode getMode() const noexcept { return mode_; }
    juce::Thread::ThreadID getOwnerThread() const noexcept { return ownerThread_; }

    /** Integer percentage as the display shows it: 0 without steps. */
    int getPercentage() const noexcept;

protected:
    virtual void stepChanged() = 0;
    virtual void minMaxChanged() = 0;
    virtual void enableChanged() = 0;
    virtual void modeChanged() = 0;
    virtual void setMessage (MessageType type, const juce::String& text, MessageFormat format) = 0;

    /** Runs the function at once on the owner thread, else posts it to the message thread. */
    void threadSafeCall (std::function<void()> function);

private:
    std::atomic<int> minimum_ { 0 };
    std::atomic<int> maximum_ { 0 };
    std::atomic<int> numberOfSteps_ { 0 };
    std::atomic<int> currentStep_ { 0 };
    std::atomic<bool> enabled_ { true };
    const juce::Thread::ThreadID ownerThread_;
    SafeASyncCaller asyncCaller_;
    std::atomic<Mode> mode_ { stepped };
    std::recursive_mutex mutex_;
};

/** Names one bar of an operation ("overall", "detail", ...); ordered by its text. */
struct ProgressBarContext
{
    ProgressBarContext() = default;
    ProgressBarContext (const juce::String& contextName) : name (contextName) {}
    ProgressBarContext (const char* contextName) : name (contextName) {}

    bool operator< (const ProgressBarContext& other) const { return name.compare (other.name) < 0; }
    bool operator== (const ProgressBarContext& other) const { return name == other.name; }

    juce::String name;
};

class ProgressBarProvider
{
public:
    virtual ~ProgressBarProvider() = default;

    /** The bar stays valid as long as the provider. */
    virtual ProgressBar& getProgressBar (const ProgressBarContext& context) const = 0;

    /** The operation has no more progress to show: its last word to the user comes next. A
        provider that shows its bars in a window of their own may close it now, so that the
        last box is not read over a progress that looks stuck. The bars stay valid. */
    virtual void progressEnded() {}
};

/** Another provider's bars for a step of a larger operation: the step's end is not the
    operation's, so the end of its progress goes no further. */
class NestedProgressBarProvider : public ProgressBarProvider
{
public:
    explicit NestedProgressBarProvider (ProgressBarProvider& outer) : outer_ (outer) {}

    ProgressBar& getProgressBar (const ProgressBarContext& context) const override { return outer_.getProgressBar (context); }

private:
    ProgressBarProvider& outer_;
};

/** Bars registered by context, and for any other context a silent bar, so that an
    operation never has to ask whether anyone watches. Owns every bar it hands out. */
class DefaultProgressBarProvider : public ProgressBarProvider
{
public:
    class NullProgressBar : public ProgressBar
    {
    protected:
        void stepChanged() override {}
        void minMaxChanged() override {}
        void enableChanged() override {}
        void modeChanged() override {}
        void setMessage (MessageType, const juce::String&, MessageFormat) override {}
    };

    DefaultProgressBarProvider() = default;
    ~DefaultProgressBarProvider() override = default;

    ProgressBar& getProgressBar (const ProgressBarContext& context) const override;

protected:
    /** Takes ownership; replaces (and deletes) a bar registered under the same context. */
    void registerProgressBar (const ProgressBarContext& context, std::unique_ptr<ProgressBar> bar);

    std::map<ProgressBarContext, std::unique_ptr<ProgressBar>> progressBars_;

private:
    mutable std::map<ProgressBarContext, std::unique_ptr<NullProgressBar>> nullProgressBars_;
    mutable std::mutex nullBarsMutex_;
};
} // namespace common
