/*
 * Checks the addresses LegacyAPI builds, the service list it downloads and what it writes to the
 * log. Address tests call a getter and compare the text exactly, so parameter order, escaping and
 * even doubled ampersands are pinned. Tests of the service list first set up a route on the local
 * server, because the first getter that needs the list fetches it and the outcome is then kept.
 * Tests of user requests also need a context that points to a UserSession, and checkout needs both
 * the list and a login.
 */
#include "WebServiceFixture.h"

#include <VxEcosystem/Cart.h>
#include <VxEcosystem/LegacyAPI.h>
#include <VxEcosystem/UserSession.h>

#include <gtest/gtest.h>

using namespace ecosystem;
using ecosystem::testing::LogCapture;
using ecosystem::testing::WebServiceFixture;

namespace
{
// Ends with an ampersand so that an option can follow directly. It holds no server address, which
// varies between tests and is put in front.
const juce::String prefix ("api.php?device=remote&ver=5.0.0&");

// Fills in the pure virtual methods with empty values just so that items can be created; the
// checkout address is built from product ids, not from these texts.
class TestCartItem : public CartItem
{
public:
    using CartItem::CartItem;
    juce::String getTitle() const override { return {}; }
    juce::String getDescription() const override { return {}; }
    common::URIInfo getImageURI() const override { return {}; }
    common::URIInfo getThumbnailImageURI() const override { return {}; }
    common::URIInfo getIconURI() const override { return {}; }
};

class TestCart : public Cart
{
public:
    // Appends without merging equal products, so the order and number of items are exactly those
    // of the calls, which the numbered checkout parameters depend on.
    bool addItem (CartItem::ProductId productId, unsigned int quantity) override
    {
        items.push_back (std::make_unique<TestCartItem> (productId, quantity));
        return true;
    }
};

// Every test gets a fixture object of its own, so base addresses, extra parameters and a loaded or
// failed service list do not carry over from one test to the next.
class LegacyAPITest : public ::testing::Test, protected WebServiceFixture
{
};
} // namespace

TEST_F (LegacyAPITest, RequestsAreFormedByteForByte)
{
    VelaruneWebService::NewCustomerData customer;
    // The surrounding spaces must be gone from the expected address: values are trimmed before
    // they are escaped.
    customer.email = " jo@example.com ";
    customer.password = Password::fromForms ("m", "r0");
    customer.firstName = "Jo Ann";
    customer.lastName = "O'Neil";
    customer.birthDay = 3;
    customer.birthMonth = 12;
    // A negative year is sent as it stands; building the address does not check the date.
    customer.birthYear = -1;
    VelaruneWebService::CustomerContactData contact { "1 Main St", "", "Paris", "75001", "", "FR", "+33 1" };

    const juce::String customerParameters ("email=jo%40example.com&pwdR=r0&firstName=Jo%20Ann&lastName=O%27Neil"
                                           "&birthDay=3&birthMonth=12&birthYear=-1");
    // Cuts the address before its last "/ws/", because the confirmation page lies beside the
    // service folder and not inside it.
    const juce::String host = base().upToLastOccurrenceOf ("/ws/", false, false);

    // A space becomes %20 and never a plus sign, while a real plus becomes %2B, so "a b+c" turns
    // into a%20b%2Bc. Empty fields such as the state are still sent, with nothing after the equals
    // sign. The comparison is exact, so tidying up "&&" or "?&" in the builder would fail here.
    const std::pair<common::URIInfo, juce::String> cases[] = {
        { api.getLoginURI ("a b+c", "F"), base() + prefix + "opt=clp&login=a%20b%2Bc&pwdR=F" },
        { api.getIsValidEmailURI ("x@y.fr"), base() + prefix + "opt=iev&login=x%40y.fr&pwdR=dummy" },
        { api.getIsEmailRegisteredURI ("x@y.fr"), base() + prefix + "opt=iev&&email=x%40y.fr" },
        { api.getIsNewCustomerURI (customer), base() + prefix + "opt=cnc&" + customerParameters },
        { api.getCreateNewCustomerURI (customer, contact, true),
          base() + prefix + "opt=cna&" + customerParameters
              + "&phone=%2B33%201&country=FR&state=&address1=1%20Main%20St&address2=&city=Paris&postcode=75001"
                "&activationByUrl=true&newsletter=1" },
        { api.getCountryListURI(), base() + prefix + "opt=gac" },
        { api.getProductUpdatesURI(), base() + "update.php?device=remote&ver=5.0.0" },
        { api.getEmailConfirmationURI ("x@y.fr"), host + "/modules/emailverify/resend.php?&email=x%40y.fr" },
        { api.getFeatureUsageURI ("<usage/>"), base() + prefix + "opt=fsts" },
    };

    for (const auto& [uri, expected] : cases)
    {
        EXPECT_EQ (uri.getURI(), expected);
        EXPECT_TRUE (uri.isValid()) << expected;
    }

    // The usage document travels in the request body and does not appear in the address; a plain
    // query such as the country list has no body.
    EXPECT_TRUE (api.getFeatureUsageURI ("<usage/>").hasPostData());
    EXPECT_EQ (api.getFeatureUsageURI ("<usage/>").getPostData(), "<usage/>");
    EXPECT_FALSE (api.getCountryListURI().hasPostData());
    EXPECT_TRUE (api.getCreateNewCustomerURI (customer, contact, false).getURI().endsWith ("&newsletter=0"));
}

TEST_F (LegacyAPITest, ExtraParametersComeFirst)
{
    api.setExtraParameters ("x=1");
    // The extra text goes straight after the question mark, ahead of the device, and the joining
    // ampersand is added by the builder. Both scripts, api.php and update.php, follow the same
    // rule.
    EXPECT_EQ (api.getCountryListURI().getURI(), base() + "api.php?x=1&device=remote&ver=5.0.0&opt=gac");
    EXPECT_EQ (api.getLoginURI ("l", "F").getURI(), base() + "api.php?x=1&device=remote&ver=5.0.0&opt=clp&login=l&pwdR=F");
    EXPECT_EQ (api.getProductUpdatesURI().getURI(), base() + "update.php?x=1&device=remote&ver=5.0.0");
}

TEST_F (LegacyAPITest, ParametersAreTrimmedAndEscaped)
{
    // Name and value are both trimmed, then the value is escaped byte by byte in UTF-8, so the
    // accented letter C3 A9 becomes %C3%A9 while ~._-() stay as they are. The explicit UTF-8
    // pointer is needed because juce::String expects plain ASCII from a bare char pointer.
    EXPECT_EQ (LegacyAPI::createParameter (" name ", juce::String (juce::CharPointer_UTF8 ("  a b&c=d/\xc3\xa9~._-()  ")), true),
               "name=a%20b%26c%3Dd%2F%C3%A9~._-()");
    // The flag says whether the parameter is the first one: true leaves out the leading ampersand,
    // false puts it in.
    EXPECT_EQ (LegacyAPI::createParameter ("n", "v", false), "&n=v");
}

TEST_F (LegacyAPITest, SessionTrackingEscapesItsValuesAndSkipsAnEmbeddedTypeOfZero)
{
    const auto plain = api.getDravonSessionTrackingURI (3, 0, "4.05").getURI();
    // The program name, system and version differ between machines, so the fixed start is compared
    // and the rest is just looked for.
    EXPECT_TRUE (plain.startsWith (base() + prefix + "opt=trk&idDravonType=3&fver=4.05&exe=")) << plain;
    EXPECT_FALSE (plain.contains ("idDravonEmbeddedType"));
    EXPECT_TRUE (plain.contains ("&os=")) << plain;
    EXPECT_TRUE (plain.contains ("&appVersion=")) << plain;

    // The version text contains an ampersand and an equals sign. Left unescaped, it would add a
    // parameter x of its own to the request; escaped, it stays one value.
    const auto embedded = api.getDravonSessionTrackingURI (9, 2, "1.0&x=y").getURI();
    EXPECT_TRUE (embedded.contains ("opt=trk&idDravonType=9&idDravonEmbeddedType=2&fver=1.0%26x%3Dy&exe=")) << embedded;
    EXPECT_FALSE (embedded.contains (" "));
}

TEST_F (LegacyAPITest, PersonalDataGoesOnlyToHttpsOrLoopback)
{
    LogCapture log;
    api.setBaseURI (common::URIInfo ("http://example.com/ws/"));
    // Refusal takes the form of an empty address, so a caller has nothing to send. The country
    // list carries no personal value and is still built for the same plain http host.
    EXPECT_TRUE (api.getLoginURI ("a@b.c", "F").getURI().isEmpty());
    EXPECT_TRUE (api.getIsValidEmailURI ("a@b.c").getURI().isEmpty());
    EXPECT_TRUE (api.getEmailConfirmationURI ("a@b.c").getURI().isEmpty());
    EXPECT_EQ (api.getCountryListURI().getURI(), "http://example.com/ws/" + prefix + "opt=gac"); // nothing personal

    api.setBaseURI (common::URIInfo ("https://example.com/ws/"));
    EXPECT_EQ (api.getLoginURI ("a@b.c", "F").getURI(), "https://example.com/ws/" + prefix + "opt=clp&login=a%40b.c&pwdR=F");
    // Both spellings are searched for, since the address could reach the log escaped or raw. The
    // capture covers the refused requests as well as the accepted one.
    EXPECT_FALSE (log.contains ("a%40b.c"));
    EXPECT_FALSE (log.contains ("a@b.c"));
}

TEST_F (LegacyAPITest, PersonalRequestsAreLoggedScrambledWithEveryPersonalValueMasked)
{
    VelaruneWebService::NewCustomerData customer { "jo@example.com", Password::fromForms ("m", "r0"), "Jo", "Doe", 3, 12, 1980 };
    VelaruneWebService::CustomerContactData contact { "1 Main St", "", "Paris", "75001", "", "FR", "+33 1" };

    LogCapture log;
    // The returned addresses are dropped on purpose: building a request is what writes the log
    // line, and nothing is sent.
    api.getLoginURI ("a b+c", "F");
    api.getIsValidEmailURI ("x@y.fr");
    api.getIsEmailRegisteredURI ("x@y.fr");
    api.getIsNewCustomerURI (customer);
    api.getCreateNewCustomerURI (customer, contact, true);

    // Masking comes first and scrambling second, so unscrambling a log line still yields asterisks
    // instead of the values. Empty values such as the state stay empty, and the two switches at
    // the end, which say nothing about the person, stay readable.
    const juce::String maskedCustomer ("email=***&pwdR=***&firstName=***&lastName=***&birthDay=***&birthMonth=***&birthYear=***");
    const std::pair<const char*, juce::String> expected[] = {
        { "login:", base() + prefix + "opt=clp&login=***&pwdR=***" },
        { "isValidEmail:", base() + prefix + "opt=iev&login=***&pwdR=***" },
        { "isEmailRegistered:", base() + prefix + "opt=iev&&email=***" },
        { "isNewCustomer:", base() + prefix + "opt=cnc&" + maskedCustomer },
        { "createNewCustomer:", base() + prefix + "opt=cna&" + maskedCustomer
                                    + "&phone=***&country=***&state=&address1=***&address2=&city=***&postcode=***"
                                      "&activationByUrl=true&newsletter=1" },
    };
    for (const auto& [label, text] : expected)
        EXPECT_TRUE (log.contains (label + common::Logger::protectSecret (text))) << label << "\n" << log.all();
}

TEST_F (LegacyAPITest, ServiceListIsFetchedOnceAndHandsOutItsAddresses)
{
    // Before the list is known nothing is handed out.
    serveServiceList (ecosystem::testing::serviceListXml (server.getBaseUrl()));
    const auto root = server.getBaseUrl();

    // This first getter triggers the download; the ones after it use the list already in memory,
    // which is why a single request is counted at the end.
    EXPECT_EQ (api.getStoreCabinetInfoDownloadURI().getURI(), root + "/info/");
    EXPECT_EQ (api.getStoreCabinetZelDownloadURI().getURI(), root + "/bought/");
    EXPECT_EQ (api.getStoreCabinetPreviewZelDownloadURI().getURI(), root + "/preview/");
    EXPECT_EQ (api.getStoreCabinetListURI().getURI(), root + "/files/products.xml");
    EXPECT_EQ (api.getMicrophonesURI().getURI(), root + "/files/mics.dat");
    EXPECT_EQ (api.getCabinetSizesURI().getURI(), root + "/files/cabinet_sizes.xml");
    EXPECT_TRUE (api.getMicrophonesURI().isExternal());
    EXPECT_EQ (serviceListRequests(), 1);

    const auto request = server.getRequests().front();
    EXPECT_EQ (request.query, "device=remote&ver=5.0.0&opt=services");
}

TEST_F (LegacyAPITest, FailedDownloadIsNotRetried)
{
    juce::StringPairArray query;
    query.set ("opt", "services");
    server.addRoute ("GET", "/ws/api.php", query, testsupport::WebReply::withStatus (500));

    EXPECT_FALSE (api.ensureServiceListReady());
    EXPECT_TRUE (api.hasLoadFailed());
    EXPECT_FALSE (api.getLastError().isEmpty());
    // Getters fetch the list on demand, so they too could have started another download. The
    // request count of one covers them along with the second explicit call.
    EXPECT_TRUE (api.getMicrophonesURI().getURI().isEmpty());
    EXPECT_FALSE (api.getMicrophonesURI().isValid());
    EXPECT_FALSE (api.ensureServiceListReady());
    EXPECT_EQ (serviceListRequests(), 1);
}

TEST_F (LegacyAPITest, InvalidListIsReadFromTheCacheAgain)
{
    LogCapture log;
    serveServiceList ("<Services/>");
    EXPECT_FALSE (api.ensureServiceListReady());
    EXPECT_FALSE (api.ensureServiceListReady());
    // The download itself worked and just its content was unusable, so this does not count as a
    // failed load. The reply stays cached: two calls parse it twice but ask the server once.
    EXPECT_FALSE (api.hasLoadFailed());
    EXPECT_EQ (serviceListRequests(), 1);
    int invalid = 0;
    for (const auto& line : log.lines())
        invalid += line.contains ("parse@31: Invalid service list") ? 1 : 0;
    EXPECT_EQ (invalid, 2); // parsed again from the cached reply
}

TEST_F (LegacyAPITest, ContextAndLoginRulesOfTheUserRequests)
{
    LogCapture log;
    TestCart cart;

    // No context.
    EXPECT_TRUE (api.getStoreProductDetailListURI().getURI().isEmpty());
    EXPECT_TRUE (api.getCheckoutURI (cart).getURI().isEmpty());
    EXPECT_TRUE (log.contains ("getStoreProductDetailListURI@215: WebService context not defined"));
    EXPECT_TRUE (log.contains ("WebService context not defined"));

    // A session that is not logged in: the detail list is still built, checkout is not.
    UserSession session (std::make_unique<LegacyAPI>());
    // The context takes the session by address and does not own it, so the session must live for
    // as long as the api makes use of it.
    api.setContext (std::make_unique<WebServiceContext> (WebServiceContext { 0, &session }));
    EXPECT_EQ (api.getStoreProductDetailListURI().getURI(), base() + prefix + "opt=glcb&login=&pwdR=");
    EXPECT_TRUE (log.contains ("getStoreProductDetailListURI@219: User not logged"));
    EXPECT_TRUE (api.getCheckoutURI (cart).getURI().isEmpty());
}

TEST_F (LegacyAPITest, CheckoutListsTheCartInOrder)
{
    serveServiceList (ecosystem::testing::serviceListXml (server.getBaseUrl()));
    juce::StringPairArray query;
    query.set ("opt", "clp");
    server.addRoute ("GET", "/ws/api.php", query, testsupport::WebReply::text ("OK"));

    // A session takes ownership of its service, so it cannot share the fixture's api and gets a
    // second instance pointed at the same server.
    auto sessionService = std::make_unique<LegacyAPI>();
    sessionService->setBaseURI (common::URIInfo (base()));
    UserSession session (std::move (sessionService));
    ASSERT_EQ (session.login ("me@x.fr", Password::fromForms ("m", "abc123")).code, 1);
    api.setContext (std::make_unique<WebServiceContext> (WebServiceContext { 0, &session }));

    TestCart cart;
    const auto login = juce::String ("&login=me%40x.fr&pwdR=abc123&add=0");
    EXPECT_EQ (api.getCheckoutURI (cart).getURI(), server.getBaseUrl() + "/cart.php?action=fill" + login);
    cart.addItem (CartItem::ProductId (12), 1);
    cart.addItem (CartItem::ProductId (7), 3);
    // The number in id_0 and id_1 is the position in the cart and the value is the product id. The
    // quantity of 3 for product 7 does not show up in the address.
    EXPECT_EQ (api.getCheckoutURI (cart).getURI(), server.getBaseUrl() + "/cart.php?action=fill" + login + "&id_0=12&id_1=7");
    EXPECT_EQ (api.getStoreProductDetailListURI().getURI(), base() + prefix + "opt=glcb&login=me%40x.fr&pwdR=abc123");

    // Without the list: "WebService not initialized".
    LogCapture log;
    LegacyAPI fresh;
    // A new instance has no list yet, and no route is set up at this address, so checkout fails
    // although the context and the login are good.
    fresh.setBaseURI (common::URIInfo ("http://127.0.0.1:1/ws/"));
    fresh.setContext (std::make_unique<WebServiceContext> (WebServiceContext { 0, &session }));
    EXPECT_TRUE (fresh.getCheckoutURI (cart).getURI().isEmpty());
    EXPECT_TRUE (log.contains ("WebService not initialized"));

    // A service list whose cart server is plain http to another host gets no credentials.
    WebServiceFixture plain;
    // The list itself comes from the local server, but the cart address inside it points
    // elsewhere. The rule for personal data is therefore applied to the address that would receive
    // the login, not to the one the list came from.
    plain.serveServiceList (ecosystem::testing::serviceListXml ("http://example.com"));
    plain.api.setContext (std::make_unique<WebServiceContext> (WebServiceContext { 0, &session }));
    EXPECT_TRUE (plain.api.getCheckoutURI (cart).getURI().isEmpty());
    EXPECT_TRUE (log.contains ("getCheckoutURI@0: Refusing to send personal data to an address that is not https")) << log.all();
    EXPECT_FALSE (log.contains ("abc123"));
}

TEST_F (LegacyAPITest, UserAccountPageIsUnderTheStore)
{
    api.setStoreURI (common::URIInfo ("https://shop.example/"));
    // The store address already ends with a slash, and the page name is joined without doubling
    // it.
    EXPECT_EQ (api.getUserAccountURI().getURI(), "https://shop.example/mon-compte");
}
