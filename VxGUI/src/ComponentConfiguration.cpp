#include <VxGUI/ComponentConfiguration.h>

#include <VxCommon/ServiceLocator.h>

namespace gui
{
namespace
{
const char* const boundsValue = "bounds";
}

ComponentConfiguration::ComponentConfiguration (juce::Component& component) : component_ (component) {}

ComponentConfiguration::~ComponentConfiguration() = default;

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
    if (! bounds.isEmpty())
        component_.setBounds (bounds);
}

common::observer::ObserveResult ComponentConfiguration::observe (const common::ConfigurationNeedUpdateEvent& event)
{
    auto& value = event.configuration.getSection (sectionName_).getElement (boundsValue);
    value.deleteAllChildElements();
    value.addTextElement (component_.getBounds().toString());
    return {};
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
