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
    if (watched_ != nullptr)
        watched_->removeComponentListener (this);
    watched_ = nullptr;
}

void ComponentConfiguration::componentMovedOrResized (juce::Component& component, bool, bool)
{
    const auto offset = clientOffsetOf (component);
    if (watched_ == nullptr || offset == juce::Point<int>())
        return;

    // A window manager that framed the window before it read the position as the frame's puts
    // the client area at the stored corner, a frame's height too high; it goes where it was left.
    // Anywhere else is the manager's choice (a screen that went away, say) and is kept.
    const auto corner = pendingFrameCorner_;
    stopWatchingForTheFrame();
    if (component.getPosition() == corner)
        component.setTopLeftPosition (corner + offset);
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
    component_.setBounds (bounds + offset);
    if (offset == juce::Point<int>() && watched_ == nullptr)
    {
        pendingFrameCorner_ = bounds.getPosition();
        watched_ = &component_;
        component_.addComponentListener (this);
    }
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
