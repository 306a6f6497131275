/*
 * Shows the progress of long work in bars and in a window that frames them. Step and message
 * changes reach a bar through the callbacks of its common base; they mark it for repainting and
 * then flush() paints at once, at a limited rate, without waiting for the message loop. One
 * component stacks such a bar for each distinct context, and the window puts any content between
 * an upper and a lower image. The loader's bar instead counts queued and finished events, moves on
 * the message thread and hides itself when nothing is pending.
 */
#include <VxGUI/dialogs/ProgressComponents.h>
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/desktop/WindowPlacement.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/VelaruneLookAndFeel.h>

#include <chrono>

namespace gui
{
namespace
{
// Wall-clock time; flush() multiplies its interval in milliseconds by 1000 to compare in the same
// unit.
juce::int64 nowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
}

void setBarColours (juce::ProgressBar& bar)
{
    // The colour is looked up now and copied into the bar, so a later change of the look and feel
    // does not alter it by itself.
    bar.setColour (juce::ProgressBar::backgroundColourId, bar.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (VelaruneLookAndFeel::accentColour));
}

/** Items of a column, each at least 150 wide and the given height, centred along it. */
void layOutColumn (juce::Component& owner, const std::vector<juce::Component*>& components, float itemHeight)
{
    // Items do not grow and have a zero basis, so their height comes from the minimum. Two items
    // of 20 in an owner 100 high take 40 and, centred, start at 30.
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.flexWrap = juce::FlexBox::Wrap::noWrap;
    column.alignContent = juce::FlexBox::AlignContent::stretch;
    column.alignItems = juce::FlexBox::AlignItems::stretch;
    column.justifyContent = juce::FlexBox::JustifyContent::center;
    for (auto* component : components)
        column.items.add (juce::FlexItem (*component).withMinWidth (150.0f).withMinHeight (itemHeight)
                                                     .withFlex (0.0f, 1.0f, 0.0f));
    column.performLayout (owner.getLocalBounds());
}
} // namespace

//==============================================================================
ProgressBarComponent::ProgressBarComponent()
{
    // addChildComponent() leaves visibility as it finds it, so these flags decide whether the
    // children show.
    messageLabel_.setVisible (true);
    progressBar_.setVisible (true);
    addChildComponent (messageLabel_);
    addChildComponent (progressBar_);
    setBarColours (progressBar_);
}

// Integer division keeps the fraction at whole percents: step 1 of 3 gives 100 / 3 = 33, so 0.33.
// Zero steps give 0 and avoid the division.
void ProgressBarComponent::stepChanged()
{
    if (getMode() == stepped)
    {
        const int steps = getNumberOfSteps();
        progress_ = steps == 0 ? 0.0 : (double) (getCurrentStep() * 100 / steps) / 100.0;
    }
    // The repaint has to be requested first, since flush() only carries out repaints that are
    // already pending.
    progressBar_.repaint();
    flush();
}

void ProgressBarComponent::minMaxChanged()
{
    // A new range changes the number of steps, and with it the fraction for the same step.
    stepChanged();
}

void ProgressBarComponent::enableChanged()
{
    setVisible (common::ProgressBar::isEnabled());
}

// Changes how the bar displays; the fraction for stepped mode is worked out in stepChanged(). A
// mode other than these two leaves the bar as it was.
void ProgressBarComponent::modeChanged()
{
    if (getMode() == stepped)
        progressBar_.setPercentageDisplay (true);
    else if (getMode() == indeterminate)
    {
        progress_ = 2.0; // outside 0..1: the framework's bar shows its moving pattern
        progressBar_.setPercentageDisplay (false);
    }
    else
        return;
    progressBar_.repaint();
}

void ProgressBarComponent::setMessage (MessageType, const juce::String& text, MessageFormat)
{
    messageLabel_.setText (text, juce::dontSendNotification);
    progressBar_.repaint();
    flush();
}

// Paints synchronously, so the bar can move while the message thread is busy with the work being
// measured. The wait counts from the last real paint, which paint() records, and not from the last
// call; calls that come too soon return and leave their repaint pending.
void ProgressBarComponent::flush()
{
    if (nowMicroseconds() - lastPaintTime_ <= repaintIntervalMs * 1000)
        return;
    // Before the component is part of a window on screen there is no peer, and nothing is painted.
    if (auto* peer = getPeer())
    {
        peer->performAnyPendingRepaintsNow();
        if (auto* barPeer = progressBar_.getPeer())
            barPeer->performAnyPendingRepaintsNow();
    }
}

// Draws nothing, as the label and the bar paint themselves; it only notes the time for flush().
void ProgressBarComponent::paint (juce::Graphics&)
{
    lastPaintTime_ = nowMicroseconds();
}

void ProgressBarComponent::resized()
{
    layOutColumn (*this, { &messageLabel_, &progressBar_ }, 20.0f);
}

//==============================================================================
ProgressComponent::ProgressComponent (const std::vector<common::ProgressBarContext>& contexts)
{
    setSize (300, 100);
    setLookAndFeel (UITheme::getInstance().getLookAndFeel());

    for (const auto& context : contexts)
    {
        // A context named twice keeps its first bar.
        if (progressBars_.count (context) != 0)
            continue;
        auto bar = std::make_unique<ProgressBarComponent>();
        // Reference and raw pointer are taken before the bar is moved into registerProgressBar(),
        // after which the local owner is empty. The list used for layout does not own the bars.
        auto& component = *bar;
        progressBarComponents_.push_back (&component);
        registerProgressBar (context, std::move (bar));
        component.setVisible (true);
        addChildComponent (component);
        performLayout();
    }
}

void ProgressComponent::resized()
{
    performLayout();
}

void ProgressComponent::performLayout()
{
    layOutColumn (*this, { progressBarComponents_.begin(), progressBarComponents_.end() }, 50.0f);
}

//==============================================================================
ProgressWindow::ProgressWindow (juce::StringRef resourceFolder, const juce::String& message, juce::Component* content,
                                const juce::Component* parent)
    // The window places itself; the content, which it does not own, is no anchor for it.
    : juce::AlertWindow (message, {}, juce::MessageBoxIconType::NoIcon, nullptr),
      resourceFolder_ (resourceFolder),
      content_ (content),
      upperImage_ (getResource (upperImage)),
      lowerImage_ (getResource (lowerImage))
{
    setEscapeKeyCancels (false);
    setLookAndFeel (UITheme::getInstance().getLookAndFeel());

    messageLabel_.setText (message, juce::dontSendNotification);
    messageLabel_.setJustificationType (juce::Justification::centred);
    messageLabel_.setFont (getLookAndFeel().getAlertWindowTitleFont());

    // Clicks on the upper image fall through to the window behind it.
    upperImage_.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (upperImage_);
    addAndMakeVisible (lowerImage_);
    if (content_ != nullptr)
        addAndMakeVisible (content_);
    addAndMakeVisible (messageLabel_);

    // Read before resized(), which stretches the image to whatever width the window has at this
    // moment.
    const int width = upperImage_.getWidth();
    // Called by hand to stack the children, because the window's height is the sum of theirs. With
    // images 60 and 20 high and content of 100 it comes to 60 + 40 + 100 + 20 = 220. The
    // setBounds() below then gives the window its real width.
    resized();
    const int height = lowerImage_.getBottom();

    const auto area = DialogHelper::getDialogArea (parent);
    const int w = juce::jmin (width, area.getWidth());
    const int h = juce::jmin (height, area.getHeight());
    // Centred in the dialog area and no larger than it: an area starting at 100 and 1000 wide puts
    // a window of 300 at 100 + 500 - 150 = 450.
    setBounds (area.getX() + area.getWidth() / 2 - w / 2, area.getY() + area.getHeight() / 2 - h / 2, w, h);
    WindowPlacement::keepInsideWorkArea (*this);
}

juce::String ProgressWindow::getResource (const juce::String& name) const
{
    return getResourcePath (resourceFolder_, name);
}

void ProgressWindow::paint (juce::Graphics& g)
{
    g.fillAll (getWindowBackground (*this));
}

// Stacks image, message, content and image from top to bottom. The content keeps its own height
// and gets a margin of 25 on both sides; without content the lower image follows the message
// directly.
void ProgressWindow::resized()
{
    const int width = getWidth();
    upperImage_.setBounds (upperImage_.getX(), upperImage_.getY(), width, upperImage_.getHeight());
    messageLabel_.setBounds (0, upperImage_.getHeight(), upperImage_.getWidth(), 40);
    int contentBottom = messageLabel_.getBottom();
    if (content_ != nullptr)
    {
        content_->setBounds (25, messageLabel_.getBottom(), upperImage_.getWidth() - 50, content_->getHeight());
        contentBottom = content_->getBottom();
    }
    lowerImage_.setBounds (0, contentBottom, width, lowerImage_.getHeight());
}

void ProgressWindow::lookAndFeelChanged()
{
    applyAlertWindowFlags (*this);
}

//==============================================================================
AsyncLoaderProgressComponent::AsyncLoaderProgressComponent (common::AsyncURILoader& loader, const juce::String& text)
    : loader_ (&loader),
      eventObserver_ ([this] (const common::AsyncURILoaderEvent& event) { onLoaderEvent (event); }),
      text_ (text)
{
    loader_->getEventSubject().registerObserver (&eventObserver_);
    // Downloads may already be pending when the bar is created, so the count does not wait for the
    // first event.
    total_ = loader_->getNumberOfPendingDownloads();

    progressBar_.setVisible (true);
    addChildComponent (progressBar_);
    setBarColours (progressBar_);
    progressBar_.setPercentageDisplay (true);
    refresh();
}

AsyncLoaderProgressComponent::~AsyncLoaderProgressComponent()
{
    // The callback captures this component, so it is taken out of the observer before the members
    // are destroyed.
    eventObserver_.setFunction ({});
}

void AsyncLoaderProgressComponent::onLoaderEvent (const common::AsyncURILoaderEvent& event)
{
    // A loader that hands its results over on its worker tells from there: the bar is moved
    // on the message thread, and only while it exists.
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // The event is copied into the message, as the reference may be gone by the time it runs.
        // The repeated call then passes the thread check.
        juce::Component::SafePointer<AsyncLoaderProgressComponent> self (this);
        juce::MessageManager::callAsync ([self, event]
        {
            if (self != nullptr)
                self->onLoaderEvent (event);
        });
        return;
    }

    if (event.type == common::AsyncURILoaderEvent::queued)
    {
        // A queued event starts the count afresh with what is pending now. If 3 of 4 are done and
        // the event reports 2 pending, the bar goes back to 0 of 2.
        total_ = event.pendingDownloads;
        done_ = 0;
    }
    else if (event.type == common::AsyncURILoaderEvent::finished)
        ++done_;
    refresh();
}

// Hides the bar when nothing is pending or everything is done, and otherwise shows a truncated
// percentage: 1 of 3 reads 33%.
void AsyncLoaderProgressComponent::refresh()
{
    if (total_ == 0)
    {
        progressBar_.setVisible (false);
        return;
    }
    if (done_ == total_)
    {
        // Both counts go back to zero, so later refreshes end at the check for an empty total
        // until downloads are queued again.
        total_ = done_ = 0;
        progressBar_.setVisible (false);
        return;
    }
    progressBar_.setVisible (true);
    progress_ = (double) ((float) done_ / (float) total_);
    displayedText_ = text_ + " " + juce::String ((int) (progress_ * 100.0)) + "%";
    progressBar_.setTextToDisplay (displayedText_);
}

void AsyncLoaderProgressComponent::resized()
{
    progressBar_.setBounds (getLocalBounds());
}
} // namespace gui
