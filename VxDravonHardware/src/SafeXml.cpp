#include <VxDravonHardware/SafeXml.h>

namespace dravon
{
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return nullptr;

    // The framework's parser loops for ever on a processing instruction followed by text inside
    // an element; these documents have none past their XML declaration.
    auto body = text.trimStart();
    if (body.startsWith ("<?"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);
    if (body.contains ("<?"))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::MemoryBlock& bytes)
{
    return parseUntrustedXml (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}
} // namespace dravon
