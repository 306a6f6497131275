/*
 * Reads the service list XML into the parser's address members and sets ready once the whole list
 * has passed. parse() checks the root tag, then hands the servers section to parseServers() and,
 * if that succeeds, the uris section to parseURIs(). Both walk a table of key and target member,
 * and the first entry that fails is logged and ends the parse. Members filled before a failure
 * keep their new values, so they mean a complete list only while ready is true.
 */
#include <VxEcosystem/ServiceListParser.h>

#include "LogLine.h"
#include "XmlChildren.h"

#include <VxCommon/Logger.h>

namespace ecosystem
{
namespace
{
// The tag name is not looked at here, so the callers can report a missing entry and an entry in
// the wrong tag separately. The value must match exactly, and of several matching children the
// first in document order wins.
const juce::XmlElement* findChildWithAttribute (const juce::XmlElement& parent, const juce::String& attribute, const juce::String& value)
{
    for (const auto* child : parent.getChildIterator())
        if (child->hasAttribute (attribute) && child->getStringAttribute (attribute) == value)
            return child;
    return nullptr;
}
} // namespace

bool ServiceListParser::parse (const juce::XmlElement& root)
{
    // Lowered before any check, so that a failed second parse does not leave the flag of an
    // earlier success standing.
    ready = false;

    if (root.getTagName() != "services")
    {
        logError ("parse", 31, "Invalid service list");
        return false;
    }

    const auto* servers = firstChildIgnoringCase (root, "servers");
    if (servers == nullptr)
    {
        logError ("parse", 38, "Servers missing");
        return false;
    }
    if (! parseServers (*servers))
        return false;

    const auto* uris = firstChildIgnoringCase (root, "uris");
    if (uris == nullptr)
    {
        logError ("parse", 47, "URIs missing");
        return false;
    }
    if (! parseURIs (*uris))
        return false;

    ready = true;
    return true;
}

bool ServiceListParser::parseServers (const juce::XmlElement& servers)
{
    // Keys in ascending text order: a failure names the first missing one.
    const std::pair<const char*, common::URIInfo*> keys[] = {
        { "cabinet-info", &cabinetInfoServer },
        { "fill-cart", &fillCartServer },
        { "license-cabinet", &boughtCabinetServer },
        { "preview-cabinet", &previewCabinetServer },
    };

    for (const auto& [key, member] : keys)
    {
        const auto* element = findChildWithAttribute (servers, "type", key);
        if (element == nullptr)
        {
            logError ("parseServers", 72, "Server " + juce::String (key) + " missing");
            return false;
        }
        if (element->getTagName() != "server")
        {
            logError ("parseServers", 77, "Server " + juce::String (key) + " not in server tag");
            return false;
        }
        *member = common::URIInfo::external (element->getAllSubText());
        // The member has already been overwritten when this test runs, so an empty element
        // replaces an earlier address as well as failing the parse.
        if (member->getURI().isEmpty())
        {
            logError ("parseServers", 83, "Server " + juce::String (key) + " not properly defined");
            return false;
        }
    }
    return true;
}

bool ServiceListParser::parseURIs (const juce::XmlElement& uris)
{
    const std::pair<const char*, common::URIInfo*> keys[] = {
        { "cabinet_sizes.xml", &cabinetSizesFile },
        { "features.xml", &featuresFile },
        { "mics.dat", &microphonesFile },
        { "products.xml", &productsFile },
    };

    // The table order decides which error is logged when several entries are bad: with both
    // mics.dat and products.xml missing, only mics.dat is named.
    for (const auto& [key, member] : keys)
    {
        const auto* element = findChildWithAttribute (uris, "file", key);
        if (element == nullptr)
        {
            logError ("parseURIs", 104, "URI " + juce::String (key) + " missing");
            return false;
        }
        if (element->getTagName() != "uri")
        {
            logError ("parseURIs", 109, "URI " + juce::String (key) + " not in uri tag");
            return false;
        }
        *member = common::URIInfo::external (element->getAllSubText());
        // The features file may be left empty by the server.
        if (member->getURI().isEmpty() && juce::String (key) != "features.xml")
        {
            logError ("parseURIs", 116, "URI " + juce::String (key) + " cannot be empty");
            return false;
        }
    }
    return true;
}
} // namespace ecosystem
