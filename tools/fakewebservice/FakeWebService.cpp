/*
 * Sets up a small web service whose replies are mostly worked out once, in the constructor, and
 * registered as routes on server_. Requests to "/ws/api.php" share one path and are told apart by
 * their "opt" parameter. The microphone list has to be read before the cabinets are built, since
 * its aliases go into their documents. Only the address checks, the account creation and the
 * ticket form run code for each request, and the first two share one list of addresses held in
 * memory.
 */
#include "FakeWebService.h"

#include "FakeCabinets.h"

#include <VxCommon/Scramblers.h>

namespace fakewebservice
{
namespace
{
const char* const noUpdates = "<velarune-updates><software-updates></software-updates>"
                              "<firmware-updates></firmware-updates></velarune-updates>";

const char* const countries = "<countries>"
                              "<country countryName=\"France\" countryHasStates=\"0\"/>"
                              "<country countryName=\"Germany\" countryHasStates=\"0\"/>"
                              "<country countryName=\"United States\" countryHasStates=\"1\">"
                              "<state state=\"California\"/><state state=\"New York\"/><state state=\"Texas\"/></country>"
                              "</countries>";

// An unreadable file is reported on stderr but does not stop the service. With an empty microphone
// list, microphoneAliases() finds nothing and the cabinets are built without aliases.
juce::MemoryBlock fileOrEmpty (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        std::fprintf (stderr, "orrinet-fakewebservice: cannot read %s; serving it empty\n", file.getFullPathName().toRawUTF8());
    return data;
}

/** The aliases of the reference microphone list, in its order. */
juce::StringArray microphoneAliases (const juce::MemoryBlock& list)
{
    juce::StringArray aliases;
    // parseXML() gives null for empty or malformed text, which leaves the list empty. Only direct
    // children of the root count, and a mic without an alias is skipped.
    if (const auto document = juce::parseXML (list.toString()))
        for (const auto* mic : document->getChildWithTagNameIterator ("mic"))
            if (mic->getStringAttribute ("Alias").isNotEmpty())
                aliases.add (mic->getStringAttribute ("Alias"));
    return aliases;
}

testsupport::WebReply xml (const juce::String& text)
{
    auto reply = testsupport::WebReply::text (text);
    reply.contentType = "text/xml";
    return reply;
}
} // namespace

FakeWebService::FakeWebService (const juce::File& resourceFolder, bool failingDownloads)
{
    const auto config = resourceFolder.getChildFile ("config");

    // Whatever matches no route registered below gets this 404.
    server_.setDefaultReply (testsupport::WebReply::withStatus (404));
    // The list embeds this server's own base address; server_ can give it here because members are
    // constructed before this body runs.
    addApiRoute ("services", xml (serviceList (server_.getBaseUrl())));
    addApiRoute ("clp", testsupport::WebReply::text ("OK"));
    addApiRoute ("glcb", xml (storeDetails()));
    addApiRoute ("trk", testsupport::WebReply::text ("OK"));
    addApiRoute ("fsts", testsupport::WebReply::text ("OK"));
    addApiRoute ("gac", xml (countries));
    addAccountCreation();

    server_.addRoute ("/ws/update.php", xml (noUpdates));
    server_.addRoute ("/files/cabinet_sizes.xml", testsupport::WebReply::bytes (fileOrEmpty (config.getChildFile ("cabinet_sizes.xml"))));
    // The service sends the microphone list scrambled.
    const auto microphones = fileOrEmpty (config.getChildFile ("microphones.xml"));
    // Only the served copy is scrambled: the plain bytes are still needed below, where
    // microphoneAliases() parses them as XML.
    server_.addRoute ("/files/mics.dat",
                      testsupport::WebReply::bytes (common::BitShiftingCiphering (common::BitShiftingCiphering::plainShift).cipher (microphones)));
    addCabinets (microphoneAliases (microphones), failingDownloads);

    server_.addRoute ("POST", "/helpdesk/submit_ticket.php", {},
                      [] (const testsupport::WebRequestRecord&)
                      {
                          // The padding guarantees the ten digits the substrings below take, as a
                          // small random number has fewer. 0xABC becomes "0000000ABC" and is shown
                          // as 000-000-0ABC; of a longer number only the first ten digits are
                          // used.
                          const auto id = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).toUpperCase().paddedLeft ('0', 10);
                          return testsupport::WebReply::text ("<p>Your ticket has been submitted.</p><p>Ticket ID: <b>" + id.substring (0, 3) + "-"
                                                              + id.substring (3, 6) + "-" + id.substring (6, 10) + "</b></p>");
                      });
}

void FakeWebService::addAccountCreation()
{
    // The accounts created while the service runs. No e-mail is sent: a new address counts as
    // confirmed at once, as if its owner had followed the link of the confirmation message.
    auto accounts = std::make_shared<Accounts>();
    juce::StringPairArray emailCheck;
    emailCheck.set ("opt", "iev");
    // Both checks arrive with "opt=iev". For an address already created, the login form answers
    // "Email validated" and the registration form "Email already registered". The handlers own the
    // list jointly through the captured pointer, so it outlives this method.
    server_.addRoute ({}, "/ws/api.php", emailCheck, [accounts] (const testsupport::WebRequestRecord& request)
    {
        // The address check names the address as a login (with the password "dummy"), the
        // registration check as "email".
        if (request.params.containsKey ("login"))
            return testsupport::WebReply::text (accounts->has (request.params["login"]) ? "Email validated" : "Email not registered");
        return testsupport::WebReply::text (accounts->has (request.params["email"]) ? "Email already registered" : "Email not registered");
    });
    addApiRoute ("cnc", testsupport::WebReply::text ("Customer OK"));
    juce::StringPairArray creation;
    creation.set ("opt", "cna");
    server_.addRoute ({}, "/ws/api.php", creation, [accounts] (const testsupport::WebRequestRecord& request)
    {
        // Stored before the reply goes out, so a check sent after that reply already finds the
        // address.
        accounts->add (request.params["email"]);
        return testsupport::WebReply::text ("Pending registration");
    });

    auto page = testsupport::WebReply::text ("<html><body><p>A new confirmation message is on its way.</p></body></html>");
    page.contentType = "text/html";
    server_.addRoute ("/modules/emailverify/resend.php", page);
}

void FakeWebService::Accounts::add (const juce::String& email)
{
    const std::lock_guard<std::mutex> guard (lock_);
    // Trimmed and compared without regard to case, as has() does; the two must stay alike or a
    // created address might not be found again.
    emails_.addIfNotAlreadyThere (email.trim(), true);
}

bool FakeWebService::Accounts::has (const juce::String& email) const
{
    const std::lock_guard<std::mutex> guard (lock_);
    return emails_.contains (email.trim(), true);
}

void FakeWebService::addCabinets (const juce::StringArray& microphones, bool failingDownloads)
{
    // Bought or not, every cabinet is served at both addresses: the fake store checks no licence.
    juce::XmlElement products ("products");
    for (const auto& cabinet : fakeCabinets())
    {
        // Built even when downloads are to fail, because the product list still states the size
        // and checksum of the cabinet file.
        const auto documents = makeCabinetDocuments (cabinet, microphones);
        const auto unavailable = testsupport::WebReply::withStatus (503);
        const auto cabinetFile = failingDownloads ? unavailable : testsupport::WebReply::bytes (documents.cabinet);
        // The name goes into the path as it stands. The product list and storeDetails() give the
        // same name, so all three have to agree.
        server_.addRoute ("/store/info/" + cabinet.name + ".infocab", failingDownloads ? unavailable : testsupport::WebReply::bytes (documents.info));
        server_.addRoute ("/store/preview/" + cabinet.name + ".vxcab", cabinetFile);
        server_.addRoute ("/store/bought/" + cabinet.name + ".vxcab", cabinetFile);
        auto* product = products.createNewChildElement ("vxcab");
        product->createNewChildElement ("name")->addTextElement (cabinet.name);
        product->createNewChildElement ("filesize")->addTextElement (juce::String ((juce::int64) documents.cabinet.getSize()));
        // Size and checksum are taken over the compressed bytes exactly as they are served, not
        // over the XML inside.
        product->createNewChildElement ("filechecksum")->addTextElement (juce::MD5 (documents.cabinet).toHexString());
    }
    server_.addRoute ("/files/products.xml", xml (products.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine())));
}

juce::String FakeWebService::storeDetails()
{
    juce::XmlElement details ("details");
    for (const auto& cabinet : fakeCabinets())
    {
        auto* cab = details.createNewChildElement ("cab");
        cab->setAttribute ("fileName", cabinet.name);
        cab->setAttribute ("cabDescription", cabinet.description);
        cab->setAttribute ("cabID", cabinet.id);
        cab->setAttribute ("cabSize", cabinet.sizeName);
        cab->setAttribute ("cabInstrument", cabinet.instrument);
        // An id of 101 gives 1, while 100 or less gives zero or a negative number.
        cab->setAttribute ("imageID", cabinet.id - 100);
        cab->setAttribute ("cabRate", 4);
        cab->setAttribute ("cabPrice", "9.99");
        cab->setAttribute ("cabBought", cabinet.bought ? 1 : 0);
    }
    return details.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
}

void FakeWebService::addApiRoute (const juce::String& option, const testsupport::WebReply& reply)
{
    juce::StringPairArray query;
    query.set ("opt", option);
    server_.addRoute ({}, "/ws/api.php", query, reply);
}

juce::String FakeWebService::getServiceAddress() const
{
    return server_.urlFor ("/ws/");
}

juce::String FakeWebService::getHelpdeskAddress() const
{
    return server_.urlFor ("/helpdesk/");
}

juce::String FakeWebService::serviceList (const juce::String& base)
{
    // The base must come without a trailing slash, because each path begins with one. The three
    // cabinet entries end in a slash so that a file name can be appended, and the result has to
    // match the routes of addCabinets(), such as "/store/info/" followed by the name and
    // ".infocab".
    return "<services>"
           "<servers>"
           "<server type=\"cabinet-info\">" + base + "/store/info/</server>"
           "<server type=\"license-cabinet\">" + base + "/store/bought/</server>"
           "<server type=\"preview-cabinet\">" + base + "/store/preview/</server>"
           "<server type=\"fill-cart\">" + base + "/store/cart.php?action=fill</server>"
           "</servers>"
           "<uris>"
           "<uri file=\"mics.dat\">" + base + "/files/mics.dat</uri>"
           "<uri file=\"cabinet_sizes.xml\">" + base + "/files/cabinet_sizes.xml</uri>"
           "<uri file=\"products.xml\">" + base + "/files/products.xml</uri>"
           "<uri file=\"features.xml\"></uri>"
           "</uris>"
           "</services>";
}
} // namespace fakewebservice
