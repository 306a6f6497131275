/*
 * Runs the mixer's main window around classic or modern content. The height is fixed by the
 * content and menu bar, and only the width varies, between limits the content supplies. Those
 * limits are stored without the native frame, while the constrainer needs them with it, so they
 * are worked out again when the frame becomes known and when a width animation ends. Width limits
 * are ignored until makeVisible has shown the window. Showing, hiding and minimising also decide
 * whether meters and quick polling are running.
 */
#include <mixer/gui/utility/ListenerWalk.h>
#include <mixer/windows/ClassicWindowContent.h>
#include <mixer/windows/ConsoleWindow.h>
#include <mixer/windows/ModernWindowContent.h>
#include <mixer/windows/WindowPlacement.h>
#include <uaclib/Diagnostics.h>

namespace
{
juce::String productName (MarquenInterface* interface)
{
    if (interface == nullptr)
        return {};
    return interface->getDefinition().getResource (ProductDefinition::Resource::DisplayName).asText();
}

/** The running application's name; the product's name when no application object runs. */
juce::String applicationName (MarquenInterface* interface)
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationName();
    return productName (interface);
}

/** The classic content for products that support the classic style, else the modern one. */
ConsoleWindow::ContentBuilder builderFor (MarquenInterface* interface, ProductFactory* factory, ZoTypes::GUI_STYLE style)
{
    // Without an interface the style cannot be checked, so the modern content is used.
    const auto classic = style == ZoTypes::GUI_STYLE::Classic && interface != nullptr
                      && interface->getDefinition().isGuiStyleSupported (ZoTypes::GUI_STYLE::Classic);
    return [interface, factory, classic] (ConsoleWindow& window, std::function<void (const juce::String&)> title) {
        if (classic)
            return std::unique_ptr<WindowContent> (
                std::make_unique<ClassicWindowContent> (&window, interface, factory, std::move (title)));
        return std::unique_ptr<WindowContent> (
            std::make_unique<ModernWindowContent> (&window, interface, factory, std::move (title)));
    };
}
} // namespace

ConsoleWindow::ConsoleWindow (MarquenInterface* interfaceToUse, ProductFactory* factoryToUse, ZoTypes::GUI_STYLE style)
    : ConsoleWindow (interfaceToUse, factoryToUse, style, builderFor (interfaceToUse, factoryToUse, style))
{
}

ConsoleWindow::ConsoleWindow (MarquenInterface* interfaceToUse, ProductFactory* factoryToUse, ZoTypes::GUI_STYLE style,
                              const ContentBuilder& build)
    : juce::DocumentWindow (applicationName (interfaceToUse), juce::Colour (0xff5b5b5b),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
      interface (interfaceToUse),
      factory (factoryToUse),
      guiStyle (style)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);

    // The window has no content while the builder runs, so a content's constructor must not ask
    // for the window height, which reads it.
    content = build (*this, [this] (const juce::String& presetName) { showPresetName (presetName); });
    auto* component = getContentAsComponent();
    jassert (component != nullptr);
    // The window only displays the component and does not take its size; the content member keeps
    // ownership.
    if (component != nullptr)
        setContentNonOwned (component, false);

    // Must come before the window is sized, since it settles what is visible and so the width used
    // below.
    content->initialise();
    centreWithSize (component != nullptr ? component->getWidth() : content->getMinimumWidth(), getFixedWindowHeight());
    windowplacement::keepOnDisplay (*this);

    setConstrainer (&constrainer);
    // The animator reports here when a slide ends, and changeListenerCallback then applies the
    // final limits.
    animator.addChangeListener (this);
}

ConsoleWindow::~ConsoleWindow()
{
    // Gives back the meter viewer and polling watcher while the window still knows it holds them.
    updateMeterViewing (false);
    removeFromDesktop();
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    listeners.clear();
    // The window lets go of the component before its owner deletes it.
    clearContentComponent();
    content.reset();
}

juce::Component* ConsoleWindow::getContentAsComponent() const noexcept
{
    return dynamic_cast<juce::Component*> (content.get());
}

// Gives "Name - Product", or the product alone when the name is empty.
void ConsoleWindow::showPresetName (const juce::String& name)
{
    presetName = name;
    const auto product = productName (interface);
    setName (name.isNotEmpty() ? name + " - " + product : product);
}

void ConsoleWindow::setMenuBarModel (juce::MenuBarModel* model)
{
    setMenuBar (model);
    // A hidden window skips the limits, as makeVisible sets them. For a visible one they change
    // before the size, so that the new height lies within them.
    if (isVisible())
    {
        constrainer.setMinimumHeight (getFixedWindowHeight() + getFrameBorder (false));
        constrainer.setMaximumHeight (getFixedWindowHeight() + getFrameBorder (false));
    }
    setSize (getWidth(), getFixedWindowHeight());
    // The menu bar adds to the height below a window already placed.
    windowplacement::keepOnDisplay (*this);
}

int ConsoleWindow::getFixedWindowHeight() const
{
    const auto* menuBar = getMenuBarComponent();
    // Content 600 high with a menu bar of 24 gives 624; the native frame is not included.
    return content->getFixedHeight() + (menuBar != nullptr ? menuBar->getHeight() : 0);
}

// Gives 0 until the window has a native peer that knows its frame, so callers must be ready for
// the value to change later.
int ConsoleWindow::getFrameBorder (bool horizontal) const
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return 0;
    const auto frame = peer->getFrameSizeIfPresent();
    if (! frame)
        return 0;
    const auto sum = horizontal ? frame->getLeftAndRight() : frame->getTopAndBottom();
    // Brings the frame to the scale of the component sizes: 30 at a scale of 1.5 becomes 20, with
    // fractions cut off.
    return (int) ((float) sum / juce::Desktop::getInstance().getGlobalScaleFactor());
}

void ConsoleWindow::makeVisible()
{
    setVisible (true);
    addToDesktop();

    const auto height = getFixedWindowHeight() + getFrameBorder (false);
    // Equal minimum and maximum keep the user from changing the height.
    constrainer.setMinimumHeight (height);
    constrainer.setMaximumHeight (height);

    // Must follow setVisible, because a hidden window ignores new width limits.
    setWindowMaxMinWidth (content->getMinimumWidth(), content->getMaximumWidth(), false);
    // On a first showing, visibilityChanged ran before the window was on the desktop and counted
    // it as unseen, so the check is repeated.
    updateMeterViewing (isVisible() && ! isMinimised());
    UacLib::debugLine ("Mixer window: the content and its menu bar need a client area "
                       + juce::String (getFixedWindowHeight()) + " pixels high");
}

void ConsoleWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();
    updateMeterViewing (isOnDesktop() && isVisible() && ! isMinimised());
}

void ConsoleWindow::minimisationStateChanged (bool isNowMinimised)
{
    juce::DocumentWindow::minimisationStateChanged (isNowMinimised);
    updateMeterViewing (isOnDesktop() && isVisible() && ! isNowMinimised);
}

void ConsoleWindow::broughtToFront()
{
    juce::DocumentWindow::broughtToFront();
    updateMeterViewing (isOnDesktop() && isVisible() && ! isMinimised());
}

// Safe to call repeatedly: each of the two flags lets its add or remove through only when the
// state changes, which keeps the counts balanced.
void ConsoleWindow::updateMeterViewing (bool showing)
{
    // What the window shows is polled at the quick pace only while it is on the screen.
    if (showing != watchingPolls)
    {
        watchingPolls = showing;
        if (showing)
            UacLib::PollingTimer::get()->addWatcher();
        else if (UacLib::pollingTimer != nullptr)
            UacLib::pollingTimer->removeWatcher();
    }

    if (showing == viewingMeters)
        return;
    // If no mixer model exists yet, viewingMeters stays false and the next call tries again. The
    // model is kept so that the viewer is removed from the one it was added to.
    if (showing && meterSource == nullptr && interface != nullptr)
        meterSource = interface->getMixerModel();
    if (meterSource == nullptr)
        return;
    viewingMeters = showing;
    if (showing)
        meterSource->addMeterViewer();
    else
        meterSource->removeMeterViewer();
}

void ConsoleWindow::moveWidthTowards (int width, bool animate)
{
    // A running slide stops where it is, and the new one starts from that width.
    animator.cancelAllAnimations (false);
    const juce::Rectangle<int> target (getX(), getY(), width, getFixedWindowHeight());
    if (animate)
        animator.animateComponent (this, target, 1.0f, animationMs, false, 0.0, 0.0);
    else
        setBounds (target);
}

// Returns true when the window had to be moved to fit the new limits. A hidden window returns
// false and does not even store them.
bool ConsoleWindow::setWindowMaxMinWidth (int minimumWidth, int maximumWidth, bool animate)
{
    if (! isVisible())
        return false;

    // Stored without the frame, for changeListenerCallback and fitLimitsToFrame to add it later.
    minimumContentWidth = minimumWidth;
    maximumContentWidth = maximumWidth;

    const auto hasPeer = getPeer() != nullptr;
    const auto border = getFrameBorder (true);
    const auto frameMinimum = hasPeer ? minimumWidth + border : 0;
    const auto frameMaximum = hasPeer ? maximumWidth + border : 0;

    if (hasPeer)
    {
        // Going from 500-900 to 700-1200 with animation raises the maximum to 1200 at once but
        // leaves the minimum at 500, so a window 600 wide can grow to 700. The minimum becomes 700
        // when the slide ends.
        if (! animate)
        {
            constrainer.setMinimumWidth (frameMinimum);
            constrainer.setMaximumWidth (frameMaximum);
        }
        else
        {
            // Only ever widened while animating, so the limits never stop the animation.
            if (frameMaximum > constrainer.getMaximumWidth())
                constrainer.setMaximumWidth (frameMaximum);
            if (frameMinimum < constrainer.getMinimumWidth())
                constrainer.setMinimumWidth (frameMinimum);
        }
    }

    bool changed = false;
    if (getWidth() > maximumWidth)
    {
        moveWidthTowards (maximumWidth, animate);
        changed = true;
    }
    if (getWidth() < minimumWidth)
    {
        moveWidthTowards (minimumWidth, animate);
        changed = true;
    }

    // With no move there is no end of a slide to wait for, so the exact limits apply now.
    if (hasPeer && ! changed)
    {
        constrainer.setMinimumWidth (frameMinimum);
        constrainer.setMaximumWidth (frameMaximum);
    }
    return changed;
}

void ConsoleWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The animator also reports when a slide starts; the limits wait until nothing is moving.
    if (source != &animator || animator.isAnimating() || getPeer() == nullptr)
        return;
    const auto border = getFrameBorder (true);
    constrainer.setMinimumWidth (minimumContentWidth + border);
    constrainer.setMaximumWidth (maximumContentWidth + border);
}

void ConsoleWindow::resized()
{
    juce::DocumentWindow::resized();
    fitLimitsToFrame();
}

// The frame may become known with a move alone, so moving checks it as resizing does.
void ConsoleWindow::moved()
{
    juce::DocumentWindow::moved();
    fitLimitsToFrame();
}

void ConsoleWindow::fitLimitsToFrame()
{
    // The limits include the native frame, which the window manager takes off again. The
    // frame becomes known only after the window is on screen: limits made before then would
    // take the frame's height off the content, cutting its bottom (the faders' lowest marks,
    // the monitor buttons, the strip row's scroll bar).
    if (! isVisible() || getPeer() == nullptr)
        return;
    const std::pair<int, int> frame { getFrameBorder (true), getFrameBorder (false) };
    // Besides saving work, this ends the recursion: the size and position changes below can lead
    // back here through resized and moved.
    if (frame == limitsFrame)
        return;
    // Stored before the window is resized, so that a nested call finds the frame unchanged and
    // returns.
    limitsFrame = frame;

    const auto height = getFixedWindowHeight() + frame.second;
    constrainer.setMinimumHeight (height);
    constrainer.setMaximumHeight (height);
    // During a slide the widths are left to changeListenerCallback, as narrower limits could stop
    // it short.
    if (! animator.isAnimating())
    {
        constrainer.setMinimumWidth (minimumContentWidth + frame.first);
        constrainer.setMaximumWidth (maximumContentWidth + frame.first);
    }
    // A new size hands the corrected limits to the window manager.
    if (getHeight() != getFixedWindowHeight())
        setSize (getWidth(), getFixedWindowHeight());
    // Placed while its frame was unknown, the window may reach past the display's lower edge
    // by the title bar's height.
    windowplacement::keepOnDisplay (*this);
}

// Null is ignored, and a listener added twice is still called once.
void ConsoleWindow::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ConsoleWindow::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void ConsoleWindow::closeButtonPressed()
{
    // A listener may delete the window (the window manager does): the walk stops there.
    juce::Component::SafePointer<ConsoleWindow> alive (this);
    utility::callLastAddedFirst (
        listeners, [] (Listener& l) { l.guiCloseButtonPressed(); }, [&alive] { return alive == nullptr; });
}
