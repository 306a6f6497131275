#include <VxDravonHardware/SafeXml.h>

namespace dravon
{
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::MemoryBlock& bytes)
{
    return parseUntrustedXml (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}
} // namespace dravon
