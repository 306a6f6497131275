/*
 * Sets up a cabinet's properties with their starting values and gives its microphone list an XML
 * form. That form keeps the number of entries and not their identity: each entry is written as the
 * text nullptr and read back as a null pointer. A list that went through XML therefore has the
 * right length but points to no microphones.
 */
#include <VxEcosystem/Cabinet.h>

#include <VxCommon/GuardedXml.h>

namespace ecosystem
{
// Two entries give a sequence element of size 2 holding two value elements.
juce::String MicrophoneListProperty::toString() const
{
    juce::String text = "<sequence size=\"" + juce::String ((int) value_.size()) + "\">";
    for (size_t i = 0; i < value_.size(); ++i)
        text << "<value>nullptr</value>";
    return text + "</sequence>";
}

// Returns false, with the list untouched, when the text does not parse. Well-formed text with
// another root succeeds and leaves the property undefined, as fromXml does.
bool MicrophoneListProperty::fromString (const juce::String& text)
{
    const auto element = common::GuardedXml::parse (text, { "microphone list" });
    if (element == nullptr)
        return false;
    // fromXml looks for the sequence among an element's children, so the parsed root needs a
    // parent. The holder deletes its children, hence the copy: the original still belongs to the
    // parser's pointer.
    juce::XmlElement holder ("property");
    holder.addChildElement (new juce::XmlElement (*element));
    return fromXml (holder);
}

void MicrophoneListProperty::toXml (juce::XmlElement& element) const
{
    auto* sequence = element.createNewChildElement ("sequence");
    sequence->setAttribute ("size", (int) value_.size());
    for (size_t i = 0; i < value_.size(); ++i)
        sequence->createNewChildElement ("value")->addTextElement ("nullptr");
}

bool MicrophoneListProperty::fromXml (const juce::XmlElement& element)
{
    const juce::XmlElement* sequence = nullptr;
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement() && child->getTagName().equalsIgnoreCase ("sequence"))
        {
            sequence = child;
            break;
        }
    // Cleared before the test below, so old entries do not survive a document without a sequence.
    value_.clear();
    if (sequence == nullptr)
    {
        setDefined (false);
        return true;
    }
    // The size attribute merely helps to reserve memory, capped at 4096 so that a huge number
    // cannot force a huge allocation. The value children decide the length: size 5000 with two of
    // them gives two entries.
    const auto reserved = sequence->getIntAttribute ("size", 0);
    if (reserved > 0)
        value_.reserve ((size_t) juce::jmin (reserved, 4096));
    for (auto* child : sequence->getChildIterator())
        if (! child->isTextElement() && child->getTagName().equalsIgnoreCase ("value"))
            value_.push_back (nullptr);
    setDefined (true);
    return true;
}

//==============================================================================
Cabinet::Cabinet()
{
    __initializeProperties__();
    instrument.set (nullptr);
    size.set (nullptr);
    microphones.set ({});
    status.set (Status::Undef);
    location.set (Location::Undef);
    backType.set (BackType::Unknown);
}

// Ties each member to its name and a type text. A property added to the class needs a line here to
// be registered.
void Cabinet::__initializeProperties__()
{
    registerProperty ("id", id, "Id");
    registerProperty ("name", name, "vx::String");
    registerProperty ("description", description, "vx::String");
    registerProperty ("studio", studio, "vx::String");
    registerProperty ("heightInCm", heightInCm, "int");
    registerProperty ("heightInPx", heightInPx, "int");
    registerProperty ("yOffset", yOffset, "int");
    registerProperty ("instrument", instrument, "const Instrument*");
    registerProperty ("size", size, "const CabinetSize*");
    registerProperty ("micPosition", micPosition, "vx::Point");
    registerProperty ("micBackPosition", micBackPosition, "vx::Point");
    registerProperty ("location", location, "Location");
    registerProperty ("microphones", microphones, "Microphones");
    registerProperty ("backType", backType, "BackType");
    registerProperty ("date", date, "vx::DateTime");
    registerProperty ("lastUpdate", lastUpdate, "vx::DateTime");
    registerProperty ("status", status, "Status");
    registerProperty ("zelUri", zelUri, "common::URIInfo");
    registerProperty ("onSale", onSale, "bool");
}
} // namespace ecosystem
