#pragma once

#include <VxGUI/ImageWidgets.h>

#include <VxCommon/AsyncURILoader.h>
#include <VxCommon/ProgressBar.h>

#include <JuceHeader.h>

#include <functional>
#include <list>
#include <vector>

namespace gui
{
/** A message label above a progress bar, showing what a long operation reports. */
class ProgressBarComponent : public juce::Component, public common::ProgressBar
{
public:
    /** Notifications more than this long after the last paint repaint at once, so that the
        bar moves while the message thread is busy with a long step. */
    static constexpr juce::int64 repaintIntervalMs = 300;

    ProgressBarComponent();

    /** 0..1 a fraction; 2 shows the busy pattern. */
    double getProgress() const noexcept { return progress_; }
    juce::Label& getMessageLabel() noexcept { return messageLabel_; }
    juce::ProgressBar& getBar() noexcept { return progressBar_; }

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    void stepChanged() override;
    void minMaxChanged() override;
    void enableChanged() override;
    void modeChanged() override;
    void setMessage (MessageType type, const juce::String& text, MessageFormat format) override;

private:
    void flush();

    double progress_ = 0.0;
    juce::Label messageLabel_;
    juce::ProgressBar progressBar_ { progress_ };
    juce::int64 lastPaintTime_ = 0;
};

/** A column of progress bars, one per context of an operation, which hands them out by
    context (a silent bar for a context it does not know). */
class ProgressComponent : public juce::Component, public common::DefaultProgressBarProvider
{
public:
    explicit ProgressComponent (const std::vector<common::ProgressBarContext>& contexts);

    const std::list<juce::Component*>& getBarComponents() const noexcept { return progressBarComponents_; }

    void resized() override;
    void performLayout();

    /** Called when the operation says its progress has ended (see ProgressBarProvider). */
    std::function<void()> onProgressEnded;
    void progressEnded() override
    {
        if (onProgressEnded)
            onProgressEnded();
    }

private:
    std::list<juce::Component*> progressBarComponents_;
};

/** The modal window of a modal operation: the upper skin image, the message, the content
    (the progress component) inset by 25 pixels, and the lower skin image; as wide as the upper
    image, within the dialog area, and centred on it. Escape does not close it: its owner
    ends its modal state. */
class ProgressWindow : public juce::AlertWindow
{
public:
    static constexpr const char* upperImage = "progress_top.png";
    static constexpr const char* lowerImage = "progress_bottom.png";

    ProgressWindow (juce::StringRef resourceFolder, const juce::String& message, juce::Component* content,
                    const juce::Component* parent);

    /** The folder, "/" and name; the name alone without a folder. */
    juce::String getResource (const juce::String& name) const;

    juce::Label& getMessageLabel() noexcept { return messageLabel_; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Keeps the window's own layout when the look-and-feel changes. */
    void lookAndFeelChanged() override;

    /** The desktop's scale, whatever the scale of the component it is attached to. */
    float getDesktopScaleFactor() const override { return juce::Desktop::getInstance().getGlobalScaleFactor(); }

private:
    juce::String resourceFolder_;
    juce::Label messageLabel_;
    juce::Component::SafePointer<juce::Component> content_;  // not owned: left out once it has gone
    BackgroundImage upperImage_;
    BackgroundImage lowerImage_;
};

/** A bar showing the share of the queued background downloads that have finished, with a text
    such as "Downloading cabinets... 33%"; hidden while nothing is downloading. */
class AsyncLoaderProgressComponent : public juce::Component
{
public:
    AsyncLoaderProgressComponent (common::AsyncURILoader& loader, const juce::String& text);
    ~AsyncLoaderProgressComponent() override;

    void refresh();

    double getProgress() const noexcept { return progress_; }
    juce::ProgressBar& getBar() noexcept { return progressBar_; }
    /** What the bar shows while a run is under way. */
    const juce::String& getDisplayedText() const noexcept { return displayedText_; }

    void resized() override;

private:
    void onLoaderEvent (const common::AsyncURILoaderEvent& event);

    double progress_ = 0.0;
    juce::ProgressBar progressBar_ { progress_ };
    common::AsyncURILoader* loader_;
    common::ObserverFunction<common::AsyncURILoaderEvent> eventObserver_;
    juce::String text_;
    juce::String displayedText_;
    int total_ = 0;
    int done_ = 0;
};
} // namespace gui
