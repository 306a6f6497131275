#pragma once

#include <VxCommon/URIInfo.h>

#include <JuceHeader.h>

namespace ecosystem
{
/** Reads the service list, the server's document that names the store's download servers and
    the reference-data files:

        <services>
          <servers><server type="cabinet-info">https://...</server> ...</servers>
          <uris><uri file="mics.dat">https://...</uri> ...</uris>
        </services>

    Every server and file below is required ("features.xml" may be empty); the first candidate
    of a key in document order counts. */
class ServiceListParser
{
public:
    /** Reads a list whose root element is given; true when every address was found. A failure
        keeps the addresses assigned so far but leaves the list not ready. */
    bool parse (const juce::XmlElement& root);

    bool isReady() const noexcept { return ready; }

    common::URIInfo cabinetInfoServer;
    common::URIInfo boughtCabinetServer;
    common::URIInfo previewCabinetServer;
    common::URIInfo fillCartServer;
    common::URIInfo microphonesFile;
    common::URIInfo cabinetSizesFile;
    common::URIInfo productsFile;
    common::URIInfo featuresFile;

private:
    bool parseServers (const juce::XmlElement& servers);
    bool parseURIs (const juce::XmlElement& uris);

    bool ready = false;
};
} // namespace ecosystem
