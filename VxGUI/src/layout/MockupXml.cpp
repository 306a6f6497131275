#include <VxGUI/layout/MockupXml.h>

#include <VxCommon/GuardedXml.h>

namespace gui::layout::xml
{
std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text, juce::String& error)
{
    // Layouts come from files a user may replace: they go through the guarded entry, which
    // refuses declarations, runaway nesting and cut documents before the framework parses
    // them. The callers write their own log line, naming the layout.
    return common::GuardedXml::parse (text, common::GuardedXml::Options ("layout").withoutLog(), &error);
}

juce::String escape (const juce::String& text)
{
    return text.replace ("&", "&amp;")
        .replace ("<", "&lt;")
        .replace (">", "&gt;")
        .replace ("\"", "&quot;")
        .replace ("'", "&apos;");
}

juce::String describe (const juce::XmlElement& element)
{
    const auto name = element.getStringAttribute ("name");
    if (name.isNotEmpty())
        return "the element " + quoted (name);
    return "an unnamed element " + quoted (element.getTagName());
}
} // namespace gui::layout::xml
