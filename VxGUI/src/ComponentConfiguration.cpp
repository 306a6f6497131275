#include <VxGUI/ComponentConfiguration.h>

#include <VxCommon/ServiceLocator.h>

namespace gui
{
namespace
{
const char* const boundsValue = "bounds";

/** Where the window manager's frame puts a window's client area, when the window has a frame
    the platform knows of: under X11 a window's bounds are its client area's, while a position
    given to a window whose frame is not known yet places the frame. */
juce::Point<int> clientOffsetOf (const juce::Component& component)
{
    if (auto* peer = component.isOnDesktop() ? component.getPeer() : nullptr)
        if (const auto frame = peer->getFrameSizeIfPresent())
            return { frame->getLeft(), frame->getTop() };
    return {};
}
} // namespace

ComponentConfiguration::ComponentConfiguration (juce::Component& component) : component_ (component) {}

ComponentConfiguration::~ComponentConfiguration()
{
    stopWatchingForTheFrame();
}

void ComponentConfiguration::stopWatchingForTheFrame()
{
    stopTimer();
    if (watched_ != nullptr)
        watched_->removeComponentListener (this);
    watched_ = nullptr;
}

bool ComponentConfiguration::checkPlacement()
{
    if (watched_ == nullptr)
        return true;
    if (placing_)
        return false;
    auto& component = *watched_;
    const auto position = component.getPosition();
    const auto offset = clientOffsetOf (component);
    if (offset == juce::Point<int>())
    {
        passedPositions_.addIfNotAlreadyThere (position);
        return false;
    }

    // JUCE takes a position asked for as granted and may read back a place the window passed
    // while the window manager has not moved it yet. So a window can get its client area at the
    // stored corner (the frame became known after the position went out), a frame's height too
    // high, or, once it stood where it was left, be read back at a place it passed: either way
    // it goes where it was left. Any other place is the user's or the manager's choice (a screen
    // that went away, say) and is kept.
    const auto target = pendingFrameCorner_ + offset;
    if (position == target)
    {
        reachedTarget_ = true;
        return false;
    }
    if (position == pendingFrameCorner_ || (reachedTarget_ && passedPositions_.contains (position)))
    {
        const juce::ScopedValueSetter<bool> placing (placing_, true);
        component.setTopLeftPosition (target);
        reachedTarget_ = true;
        return false;
    }
    if (reachedTarget_)
    {
        stopWatchingForTheFrame();
        return true;
    }
    passedPositions_.addIfNotAlreadyThere (position);
    return false;
}

void ComponentConfiguration::componentMovedOrResized (juce::Component&, bool wasMoved, bool)
{
    if (wasMoved)
        checkPlacement();
}

void ComponentConfiguration::componentVisibilityChanged (juce::Component& component)
{
    if (component.isShowing() && component.isOnDesktop())
        startTimer (50);
    else
        stopTimer();
}

void ComponentConfiguration::timerCallback()
{
    // The frame often becomes known without a move (the manager announces its extents apart),
    // so it is looked for while the window shows. After a while the window is left alone,
    // framed or not (no window manager).
    constexpr int checksBeforeGivingUp = 100;
    if (checkPlacement())
        return;
    if (++checksWhileShowing_ >= checksBeforeGivingUp)
        stopWatchingForTheFrame();
}

void ComponentConfiguration::initialize (juce::StringRef sectionName)
{
    sectionName_ = sectionName;

    auto* configuration = common::ServiceLocator::instance().getServiceInstance<common::Configuration> ("common::Configuration");
    if (configuration == nullptr)
        return;

    configuration->getNeedUpdateSubject().registerObserver (this);
    if (! configuration->hasSection (sectionName_))
        return;

    const auto& section = static_cast<const common::Configuration&> (*configuration).getSection (sectionName_);
    const auto bounds = parseBounds (section.getValue<juce::String> (boundsValue, {}));
    // The stored corner is the frame's: a window that knows its frame is given its client
    // area's place, one that does not yet is placed by its frame.
    if (bounds.isEmpty())
        return;
    const auto offset = clientOffsetOf (component_);
    if (component_.isOnDesktop() && watched_ == nullptr)
    {
        pendingFrameCorner_ = bounds.getPosition();
        passedPositions_.clear();
        reachedTarget_ = false;
        checksWhileShowing_ = 0;
        watched_ = &component_;
        component_.addComponentListener (this);
    }
    {
        const juce::ScopedValueSetter<bool> placing (placing_, true);
        component_.setBounds (bounds + offset);
    }
    // The frame may have become known while the window moved.
    if (watched_ != nullptr && offset == juce::Point<int>())
        checkPlacement();
    if (watched_ != nullptr)
        componentVisibilityChanged (component_);
}

common::observer::ObserveResult ComponentConfiguration::observe (const common::ConfigurationNeedUpdateEvent& event)
{
    auto& value = event.configuration.getSection (sectionName_).getElement (boundsValue);
    value.deleteAllChildElements();
    value.addTextElement (getStoredBounds (component_).toString());
    return {};
}

juce::Rectangle<int> ComponentConfiguration::getStoredBounds (const juce::Component& component)
{
    return component.getBounds() - clientOffsetOf (component);
}

juce::Rectangle<int> ComponentConfiguration::parseBounds (const juce::String& text)
{
    auto rest = text.getCharPointer();
    while (*rest == ' ' || (*rest >= 9 && *rest <= 13))
        ++rest;

    // Every separator ends a token: "10, 20" is "10", "", "20".
    juce::StringArray tokens;
    juce::String token;
    for (; ! rest.isEmpty(); ++rest)
    {
        if (juce::String (",; \t\r\n").containsChar (*rest))
        {
            tokens.add (token);
            token.clear();
        }
        else
        {
            token += *rest;
        }
    }
    tokens.add (token);

    const auto number = [&tokens] (int index) { return index < tokens.size() ? tokens[index].getIntValue() : 0; };
    const juce::Rectangle<int> bounds (number (0), number (1), number (2), number (3));
    return bounds.getWidth() > 0 && bounds.getHeight() > 0 ? bounds : juce::Rectangle<int>();
}
} // namespace gui
