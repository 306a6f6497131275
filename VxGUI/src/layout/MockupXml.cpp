#include <VxGUI/layout/MockupXml.h>

namespace gui::layout::xml
{
std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text, juce::String& error)
{
    // Made from the text alone: without an input source the parser has nowhere to load an
    // external entity from.
    juce::XmlDocument document (text);
    document.setEmptyTextElementsIgnored (true);
    auto root = document.getDocumentElement();
    error = root == nullptr ? document.getLastParseError() : juce::String();
    if (root == nullptr && error.isEmpty())
        error = "no element";
    return root;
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
