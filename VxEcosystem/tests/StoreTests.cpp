/*
 * Drives a DefaultStore and its cart against a fake web server on the local machine. Data reaches
 * the store in two ways: update() fetches the service list, the cabinet list and, for a logged-in
 * user, the details over HTTP, while browse() takes the two XML documents directly as bytes. The
 * session and the store each own a web service client, and both clients talk to the fixture's one
 * server, whose recorded requests some tests inspect. The cart tests at the end rely on items
 * looking up their texts in the cabinets the store currently holds.
 */
#include "WebServiceFixture.h"

#include <VxEcosystem/Cabinet.h>
#include <VxEcosystem/Store.h>
#include <VxEcosystem/UserSession.h>

#include <gtest/gtest.h>

#include <vector>

using namespace ecosystem;
using ecosystem::testing::LogCapture;

namespace
{
// Beta's tags differ in case and must still be recognised, its file size is not a number, and
// Gamma sits in an element of another kind that must be skipped. So two cabinets are listed.
const char* const twoCabinets = "<products>"
                                "<vxcab><name>Alpha 4x12</name><filesize>1234</filesize><filechecksum>abc</filechecksum></vxcab>"
                                "<VXCAB><Name>Beta</Name><FILESIZE>12ab</FILESIZE></VXCAB>"
                                "<other><name>Gamma</name></other>"
                                "</products>";

// Describes Alpha and a name that is not listed, but not Beta, so joining it with the list above
// leaves Alpha alone. The rate "x" is there to fail as a number.
const char* const detailsOfAlpha = "<details>"
                                   "<cab fileName=\"Alpha 4x12\" cabDescription=\"Big\" cabID=\"12\" cabSize=\"4x12\" cabInstrument=\"0\""
                                   " imageID=\"7\" cabRate=\"x\" cabPrice=\"9.5\" cabBought=\"0\"/>"
                                   "<cab fileName=\"Unknown\" cabID=\"99\"/>"
                                   "</details>";

// The terminating zero is not counted, so the block holds exactly the text's bytes, as a
// downloaded reply would.
juce::MemoryBlock bytes (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

class StoreTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the clients exist before the routes do. That
    // works because the first request is sent only when a test logs in or updates. Three routes
    // share one path and are told apart by their "opt" parameter.
    StoreTest()
    {
        VxCommonLibrary::use();
        juce::StringPairArray services;
        services.set ("opt", "services");
        server.addRoute ("GET", "/ws/api.php", services, testsupport::WebReply::text (ecosystem::testing::serviceListXml (server.getBaseUrl())));
        juce::StringPairArray login;
        login.set ("opt", "clp");
        server.addRoute ("GET", "/ws/api.php", login, testsupport::WebReply::text ("OK"));
        server.addRoute ("/files/products.xml", testsupport::WebReply::text (twoCabinets));
        juce::StringPairArray details;
        details.set ("opt", "glcb");
        server.addRoute ("GET", "/ws/api.php", details, testsupport::WebReply::text (detailsOfAlpha));
    }

    // Gives a fresh client on each call, because the session and the store each take ownership of
    // theirs.
    std::unique_ptr<LegacyAPI> service() const
    {
        auto api = std::make_unique<LegacyAPI>();
        api->setBaseURI (common::URIInfo (server.urlFor ("/ws/")));
        return api;
    }

    void logIn()
    {
        // A failed ASSERT returns from this helper only; the calling test goes on with a session
        // that is not logged in.
        ASSERT_EQ (session.login ("me@x.fr", Password::fromForms ("m", "abc123")).code, 1);
    }

    juce::String root() const { return server.getBaseUrl(); }

    // Must stay the first member: the initialisers of session and store call service(), which asks
    // the server for its address.
    testsupport::FakeWebServer server;
    UserSession session { service() };
    DefaultStore store { service() };
};

// Records what the cart announces, in order. The callback captures this, so a recorder must stay
// where it was built and must not outlive its cart.
struct CartRecorder
{
    explicit CartRecorder (Cart& cart)
        : observer (cart, [this] (const CartEvent& event)
                    {
                        kinds.push_back (event.kind);
                        // A removed item can still be read while its observers run.
                        titles.add (event.item->getTitle());
                    })
    {
    }
    std::vector<int> kinds;
    juce::StringArray titles;
    // Declared last so that both lists exist before the first event can arrive and are still there
    // when the observer is destroyed.
    common::ObserverFunction<CartEvent> observer;
};
} // namespace

// For a logged-in user the store keeps the cabinets found in both documents: Beta is listed but
// not described, "Unknown" is described but not listed, and only Alpha remains.
TEST_F (StoreTest, ALoggedInUserGetsTheCabinetsTheDetailsDescribe)
{
    logIn();
    store.update (session);

    ASSERT_EQ (store.getCabinets().size(), 1u);
    const auto& alpha = store.getCabinets().front();
    EXPECT_EQ (alpha.name, "Alpha 4x12");
    EXPECT_EQ (alpha.fileSize, 1234u);
    EXPECT_EQ (alpha.fileChecksum, "abc");
    EXPECT_EQ (alpha.description, "Big");
    EXPECT_EQ (alpha.productId, 12);
    EXPECT_EQ (alpha.size, "4x12");
    EXPECT_EQ (alpha.instrument, 0);
    EXPECT_EQ (alpha.imageId, 7);
    // A value that does not parse becomes -1, the same as an absent one.
    EXPECT_EQ (alpha.rate, -1);
    EXPECT_FLOAT_EQ (alpha.price, 9.5f);
    EXPECT_FALSE (alpha.bought);
    EXPECT_EQ (alpha.fileURI.getURI(), root() + "/preview/Alpha%204x12.vxcab");
    EXPECT_EQ (alpha.infoURI.getURI(), root() + "/info/Alpha%204x12.infocab");
    EXPECT_EQ (store.getCabinetWithName ("Beta"), nullptr);

    // The details request carried the session's login.
    bool detailsAsked = false;
    // The server also recorded the login and service list requests, so the flag is gathered over
    // the whole log. The password travels in the second of the two forms given to fromForms().
    for (const auto& request : server.getRequests())
        detailsAsked |= request.params["opt"] == "glcb" && request.params["login"] == "me@x.fr" && request.params["pwdR"] == "abc123";
    EXPECT_TRUE (detailsAsked);
}

TEST_F (StoreTest, AGuestSeesEveryListedCabinetWithoutDetails)
{
    session.setUserStatus (UserSession::Guest);
    store.update (session);

    ASSERT_EQ (store.getCabinets().size(), 2u);
    for (const auto& cabinet : store.getCabinets())
    {
        EXPECT_EQ (cabinet.productId, -1) << cabinet.name;
        // Exact comparison is fine here, as -1 is a marker for "no price" and not a computed
        // value.
        EXPECT_EQ (cabinet.price, -1.0f) << cabinet.name;
        EXPECT_FALSE (cabinet.bought) << cabinet.name;
    }
    EXPECT_EQ (store.getCabinets().back().name, "Beta");
    EXPECT_EQ (store.getCabinets().back().fileSize, 0u); // "12ab" is no number
    EXPECT_EQ (server.getRequestCount(), 2);              // the service list and the cabinet list

    // Anyone else gets an empty store.
    session.setUserStatus (UserSession::NotLoggedIn);
    // The guest's two cabinets are still in the store at this point, so the empty result shows
    // that update() clears them.
    store.update (session);
    EXPECT_TRUE (store.getCabinets().empty());
}

TEST_F (StoreTest, WithoutTheServiceListTheStoreStaysEmptyAndOpensNoEmptyAddress)
{
    // A web service whose service list cannot be had, as when the computer is offline.
    auto unreachable = std::make_unique<LegacyAPI>();
    // The server has no route below this path, so the client gets no service list and knows no
    // address for the cabinets.
    unreachable->setBaseURI (common::URIInfo (server.urlFor ("/unknown/")));
    DefaultStore offline { std::move (unreachable) };

    LogCapture log;
    session.setUserStatus (UserSession::Guest);
    offline.update (session);
    EXPECT_TRUE (offline.getCabinets().empty());
    // A failed download is logged under loadURI, so its absence shows that no download was tried.
    EXPECT_FALSE (log.contains ("loadURI")) << log.all();
}

TEST_F (StoreTest, DetailsAreReadStrictly)
{
    // The name A is listed twice on purpose; only the second entry has a file size, which tells
    // the two apart below.
    const auto list = bytes ("<l><vxcab><name>A</name></vxcab><vxcab><name>B</name></vxcab><vxcab><name>C</name></vxcab>"
                             "<vxcab><name>D</name></vxcab><vxcab><name>A</name><filesize>5</filesize></vxcab></l>");
    // Tag names match in any case, attribute names do not. B's price has trailing letters and must
    // be refused as a whole, not read as 1.5.
    const auto details = bytes ("<d>"
                                "<cab fileName=\"A\" cabID=\"1\" cabBought=\"1\" cabPrice=\"2\"/>"
                                "<CAB fileName=\"B\" cabID=\"2\" cabBought=\"true\" cabPrice=\"1.5eur\"/>"
                                "<cab fileName=\"C\" cabID=\"3x\" cabBought=\"1\"/>"
                                "<cab filename=\"D\" cabID=\"4\"/>"
                                "</d>");
    ASSERT_TRUE (store.browse (list, details));

    // C has no valid id and D's attribute name has the wrong case: both are dropped. The second
    // A stays listed but is never described.
    std::vector<juce::String> names;
    for (const auto& cabinet : store.getCabinets())
        names.push_back (cabinet.name);
    EXPECT_EQ (names, (std::vector<juce::String> { "A", "B", "A" }));

    const auto& a = store.getCabinets().front();
    EXPECT_TRUE (a.bought);
    EXPECT_FLOAT_EQ (a.price, 2.0f);
    EXPECT_EQ (a.fileURI.getURI(), root() + "/bought/A.vxcab"); // the full file of a bought cabinet
    // Asking by name gives the preview even though A is bought; only the cabinet's own fileURI
    // points to the full file.
    EXPECT_EQ (store.getVxcabURI ("A").getURI(), root() + "/preview/A.vxcab");

    const auto& b = *std::next (store.getCabinets().begin());
    EXPECT_FALSE (b.bought); // only "1" is bought
    EXPECT_EQ (b.price, -1.0f);
    EXPECT_EQ (b.fileURI.getURI(), root() + "/preview/B.vxcab");

    // Details go to the first listed cabinet of a name, so this one keeps -1 as its id.
    EXPECT_EQ (store.getCabinets().back().productId, -1);
    EXPECT_EQ (store.getCabinets().back().fileSize, 5u);
}

TEST_F (StoreTest, NamesFromTheServerStayOneSegmentOfTheDownloadFolder)
{
    // The dots stay, but each slash becomes %2F, so the name cannot climb out of the preview
    // folder.
    EXPECT_EQ (store.getVxcabURI ("../../etc/x y").getURI(), root() + "/preview/..%2F..%2Fetc%2Fx%20y.vxcab");
    // Left as they are, "?" would start a query and "#" a fragment, and the file name would be cut
    // short.
    EXPECT_EQ (store.getInfoURI ("a?b#c").getURI(), root() + "/info/a%3Fb%23c.infocab");

    Cabinet catalogueCabinet;
    catalogueCabinet.name.set ("Alpha 4x12");
    EXPECT_EQ (store.getVxcabURI (&catalogueCabinet).getURI(), root() + "/preview/Alpha%204x12.vxcab");
    EXPECT_EQ (store.getInfoURI (&catalogueCabinet).getURI(), root() + "/info/Alpha%204x12.infocab");
}

TEST_F (StoreTest, RepliesThatAreNoXmlLeaveTheStoreAsItWas)
{
    LogCapture log;
    EXPECT_FALSE (store.browse (bytes ("not xml <"), bytes (detailsOfAlpha)));
    EXPECT_TRUE (store.getCabinets().empty());
    EXPECT_TRUE (log.contains ("parseStoreCabinets@54: Failed to parse store: "));

    // An empty details block means "no details", not a failure: both listed cabinets are kept, and
    // they are the state the loop must find unchanged.
    ASSERT_TRUE (store.browse (bytes (twoCabinets), {}));
    // In turn: a broken list, a good list with broken details, and a good but different list with
    // broken details. The last shows that Z is not taken over before the details have been parsed.
    for (const auto& [list, details] : { std::pair<juce::String, juce::String> { "<l><vxcab", "" },
                                         { twoCabinets, "<d><cab" },
                                         { "<l><vxcab><name>Z</name></vxcab></l>", "<d><cab fileName='Z'/>" } })
    {
        EXPECT_FALSE (store.browse (bytes (list), details.isEmpty() ? juce::MemoryBlock() : bytes (details))) << list;
        ASSERT_EQ (store.getCabinets().size(), 2u) << list;
        EXPECT_EQ (store.getCabinets().front().name, "Alpha 4x12") << list;
    }
    EXPECT_TRUE (log.contains ("parseProductsDetails@90: Failed to parse store details : "));
    EXPECT_TRUE (log.contains ("browse@142: Failed to parse product details"));

    // An empty list also returns false, but unlike an unreadable one it clears the store.
    EXPECT_FALSE (store.browse ({}, {}));
    EXPECT_TRUE (store.getCabinets().empty());
}

TEST_F (StoreTest, ALoggedInUserWhoseListCannotBeLoadedKeepsTheCabinets)
{
    logIn();
    store.update (session);
    ASSERT_EQ (store.getCabinets().size(), 1u);

    // Registering the path again puts the error reply in place of the list served to the first
    // update.
    server.addRoute ("/files/products.xml", testsupport::WebReply::withStatus (500));
    LogCapture log;
    store.update (session);
    EXPECT_EQ (store.getCabinets().size(), 1u);
    EXPECT_TRUE (log.contains ("loadURI@")) << log.all();
}

TEST_F (StoreTest, LoadFailuresAreLoggedWithoutTheCredentials)
{
    LogCapture log;
    // Relies on nothing listening on port 1, so that the connection fails and the address gets
    // logged.
    const auto dead = "http://127.0.0.1:1/ws/api.php?opt=glcb&login=me%40x.fr&pwdR=abc123";
    EXPECT_TRUE (store.loadURI (common::URIInfo (dead)).isEmpty());
    EXPECT_TRUE (log.contains ("loadURI@35: Failed to open ")) << log.all();
    EXPECT_FALSE (log.contains ("me%40x.fr"));
    EXPECT_FALSE (log.contains ("abc123"));
}

TEST_F (StoreTest, TheCartTakesOfferedProductsAndChecksOutInOrder)
{
    logIn();
    ASSERT_TRUE (store.browse (bytes ("<l><vxcab><name>A</name></vxcab><vxcab><name>B</name></vxcab></l>"),
                               bytes ("<d><cab fileName=\"A\" cabID=\"12\" cabPrice=\"3\" cabDescription=\"first\"/>"
                                      "<cab fileName=\"B\" cabID=\"7\"/></d>")));
    auto& cart = store.getCart();
    CartRecorder events (cart);

    // No cabinet has this id, so the cart refuses it without an event.
    EXPECT_FALSE (cart.addItem (CartItem::ProductId (99), 1));
    EXPECT_TRUE (events.kinds.empty());
    EXPECT_TRUE (cart.getItems().empty());

    EXPECT_TRUE (cart.addItem (CartItem::ProductId (12), 1));
    EXPECT_TRUE (cart.addItem (CartItem::ProductId (7), 2));
    EXPECT_TRUE (cart.addItem (CartItem::ProductId (12), 1)); // a second entry, not merged
    EXPECT_EQ (events.kinds, (std::vector<int> { CartEvent::added, CartEvent::added, CartEvent::added }));
    ASSERT_EQ (cart.getItems().size(), 3u);
    const auto* first = dynamic_cast<const DefaultStoreCartItem*> (cart.getItems().front().get());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getTitle(), "A");
    EXPECT_EQ (first->getDescription(), "first");
    EXPECT_FLOAT_EQ (first->getPrice(), 3.0f);
    EXPECT_EQ (first->getQuantity(), 1u);

    // The last entry is the second one for product 12, which leaves 12 and 7 in the cart.
    EXPECT_TRUE (cart.removeItem (cart.getItems().back().get()));
    EXPECT_EQ (events.kinds.back(), (int) CartEvent::removed);
    EXPECT_EQ (events.titles[events.titles.size() - 1], "A");
    EXPECT_FALSE (cart.removeItem (nullptr));

    // The checkout carries the products in the order they were added.
    store.getWebService().setContext (std::make_unique<WebServiceContext> (WebServiceContext { 0, &session }));
    const auto checkout = store.getCartCheckoutURI().getURI();
    // The number after "id_" is the position in the cart. The quantity of 2 for product 7 does not
    // appear in this ending.
    EXPECT_TRUE (checkout.endsWith ("&add=0&id_0=12&id_1=7")) << checkout;

    // A product gone from a later list leaves its item without texts; clearing empties the cart.
    ASSERT_TRUE (store.browse (bytes ("<l><vxcab><name>B</name></vxcab></l>"), bytes ("<d><cab fileName=\"B\" cabID=\"7\"/></d>")));
    // A successful browse() empties the cart even though product 7 is still offered.
    EXPECT_TRUE (cart.getItems().empty());
    ASSERT_TRUE (cart.addItem (CartItem::ProductId (7), 1));
    // A well-formed list without cabinets succeeds, whereas a block of no bytes makes browse()
    // return false.
    ASSERT_TRUE (store.browse (bytes ("<l/>"), {}));
    EXPECT_TRUE (cart.getItems().empty());
    // Three additions, one removal and the later addition make five; the two clearings add none.
    EXPECT_EQ (events.kinds.size(), 5u); // clearing announces nothing
}

TEST_F (StoreTest, AnOrphanedCartItemHasNoTexts)
{
    ASSERT_TRUE (store.browse (bytes ("<l><vxcab><name>A</name></vxcab></l>"), bytes ("<d><cab fileName=\"A\" cabID=\"12\"/></d>")));
    // Built outside the cart, so it survives the next browse(), which would destroy an item the
    // cart owns.
    const DefaultStoreCartItem item (CartItem::ProductId (12), 1, 1.0f, store);
    EXPECT_EQ (item.getTitle(), "A");
    ASSERT_TRUE (store.browse (bytes ("<l><vxcab><name>B</name></vxcab></l>"), bytes ("<d><cab fileName=\"B\" cabID=\"7\"/></d>")));
    // The title is looked up by product id at each call, and id 12 is no longer in the store.
    EXPECT_EQ (item.getTitle(), "");
    EXPECT_EQ (item.getDescription(), "");
}
