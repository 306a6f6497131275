/*
 * Sets up a LegacyAPI that talks to a fake web server, for tests of the web service. A test serves
 * a service list, usually built by serviceListXml, lets the API work and can then count how often
 * the list was fetched.
 */
#pragma once

#include "LogCapture.h"

#include <VxCommon/VxCommonLibrary.h>
#include <VxEcosystem/LegacyAPI.h>
#include <testsupport/FakeWebServer.h>


namespace ecosystem::testing
{
/** A valid service list naming addresses under the given base. */
inline juce::String serviceListXml (const juce::String& base)
{
    // The base is inserted without XML escaping, so it must not contain characters such as & or <.
    // The entry for features.xml has an empty address on purpose of the list's variety.
    return "<services>"
           "<servers>"
           "<server type=\"cabinet-info\">" + base + "/info/</server>"
           "<server type=\"license-cabinet\">" + base + "/bought/</server>"
           "<server type=\"preview-cabinet\">" + base + "/preview/</server>"
           "<server type=\"fill-cart\">" + base + "/cart.php?action=fill</server>"
           "</servers>"
           "<uris>"
           "<uri file=\"mics.dat\">" + base + "/files/mics.dat</uri>"
           "<uri file=\"cabinet_sizes.xml\">" + base + "/files/cabinet_sizes.xml</uri>"
           "<uri file=\"products.xml\">" + base + "/files/products.xml</uri>"
           "<uri file=\"features.xml\"></uri>"
           "</uris>"
           "</services>";
}

/** A web service pointed at a fake server's "/ws/" folder. */
struct WebServiceFixture
{
    WebServiceFixture()
    {
        VxCommonLibrary::use();
        api.setBaseURI (common::URIInfo (server.urlFor ("/ws/")));
    }

    juce::String base() const { return server.urlFor ("/ws/"); }

    void serveServiceList (const juce::String& xml)
    {
        juce::StringPairArray query;
        query.set ("opt", "services");
        server.addRoute ("GET", "/ws/api.php", query, testsupport::WebReply::text (xml));
    }

    // Counts from the server's record of requests, so a repeated fetch shows up as a higher
    // number.
    int serviceListRequests() const
    {
        int count = 0;
        for (const auto& request : server.getRequests())
            if (request.path == "/ws/api.php" && request.params["opt"] == "services")
                ++count;
        return count;
    }

    // Declared before the API, so it exists when the constructor asks for its address and is
    // destroyed after the API.
    testsupport::FakeWebServer server;
    LegacyAPI api;
};
} // namespace ecosystem::testing
