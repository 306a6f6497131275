/*
 * Checks the cart widget, the preview widget and the silence banner against a fake store, a user
 * session and a parameter that live in fixtures. The two store widgets take their state from the
 * handler's current cabinet and the type getter, the cart widget also from the store's cart; tests
 * change one of these and look at which parts show. Clicks go through an injector on a parent
 * component, and message boxes are answered by a driver set up before the click. The banner tests
 * set the parameter and then run the message loop, because fades and timers advance only there.
 */
#include "CabinetViewFixtures.h"

#include <VxEcosystemGUI/StoreWidgets.h>

#include <VxEcosystem/UserSession.h>

#include <VxCommon/ServiceLocator.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>

#include <gtest/gtest.h>

using ecosystemgui::CartActionsComponent;
using ecosystemgui::PreviewCabActionsComponent;
using ecosystemgui::SilenceIndicator;
using ecosystemguitest::CabinetViewFixture;
using Location = ecosystem::Cabinet::Location;
using testsupport::InputInjector;
using testsupport::ModalDriver;

namespace
{
/** A store of named products; its cart's items are titled after them. */
class FakeStore : public ecosystem::Store
{
public:
    class Item : public ecosystem::CartItem
    {
    public:
        // The quantity is fixed at 1, whatever number was passed to addItem().
        Item (ProductId id, juce::String title) : CartItem (id, 1), title_ (std::move (title)) {}
        juce::String getTitle() const override { return title_; }
        juce::String getDescription() const override { return {}; }
        common::URIInfo getImageURI() const override { return {}; }
        common::URIInfo getThumbnailImageURI() const override { return {}; }
        common::URIInfo getIconURI() const override { return {}; }

    private:
        juce::String title_;
    };

    // Only adding is replaced here; removal and the item list come from the base class, so the
    // remove button is tested against the real cart code.
    class FakeCart : public ecosystem::Cart
    {
    public:
        explicit FakeCart (FakeStore& store) : store_ (store) {}
        bool addItem (ecosystem::CartItem::ProductId id, unsigned int) override
        {
            for (const auto& cabinet : store_.cabinets)
            {
                // Products are found by id, and the item takes its title from the product. An id
                // the store does not offer adds nothing, notifies nobody and returns false.
                if (cabinet.productId == id.getValue())
                {
                    items.push_back (std::make_unique<Item> (id, cabinet.name));
                    // The item is stored before the observers are told, so an observer that reads
                    // the cart during the notification already finds it there.
                    notifyObservers ({ this, items.back().get(), ecosystem::CartEvent::added });
                    return true;
                }
            }
            return false;
        }

    private:
        FakeStore& store_;
    };

    // Makes a product known to the store. It has to come before addItem() with the same id, which
    // otherwise finds no match.
    void offer (const juce::String& name, int productId)
    {
        Cabinet cabinet;
        cabinet.name = name;
        cabinet.productId = productId;
        cabinets.push_back (cabinet);
    }

    const std::list<Cabinet>& getCabinets() const override { return cabinets; }
    ecosystem::Cart& getCart() override { return cart; }
    common::URIInfo getCartCheckoutURI() override { return checkoutAddress; }
    common::URIInfo getVxcabURI (const ecosystem::Cabinet*) override { return {}; }
    common::URIInfo getInfoURI (const ecosystem::Cabinet*) override { return {}; }

    std::list<Cabinet> cabinets;
    // The cart keeps a reference to this store and reads the product list at each addItem(), so
    // products offered later are found too.
    FakeCart cart { *this };
    // The host and the query name pwdR are the marks the checkout test searches the log for;
    // changing them here means changing that test as well.
    common::URIInfo checkoutAddress { "https://store.example/checkout?login=ann%40example.com&pwdR=c2VjcmV0" };
};

/** A type getter the test switches between virtual cabinet and user IR. */
class SwitchableTypeGetter : public ecosystemgui::ImpulseResponseTypeGetter
{
public:
    // Holds a reference to the caller's int, so several getters can share one type. The int has to
    // outlive them.
    explicit SwitchableTypeGetter (int& type) : type_ (type) {}
    int getCurrentImpulseType() const override { return type_; }
    common::Subject<TypeChangedEvent>& getTypeChangedSubject() override { return subject; }
    // A new value in the shared int reaches nobody by itself; observers hear of it only through
    // this call, and only those of this getter's own subject.
    void changed() { subject.notifyObservers ({ *this }); }

    common::Subject<TypeChangedEvent> subject;

private:
    int& type_;
};

// Puts two products on offer and a signed-in session in the service locator. The widget owns the
// getter it is given, while the raw pointer here lets the test trigger it; that pointer is valid
// only as long as the widget lives.
struct StoreFixture : CabinetViewFixture
{
    FakeStore store;
    ecosystem::UserSession session;
    int type = ecosystemgui::ImpulseResponseTypeGetter::virtualCabinet;
    SwitchableTypeGetter* getter = nullptr;

    StoreFixture()
    {
        store.offer ("Shop A", 501);
        store.offer ("Shop B", 502);
        session.setUserStatus (ecosystem::UserSession::LoggedIn);
        common::ServiceLocator::instance().registerServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey, &session, false);
    }
    // The session is a member of this fixture, so it has to leave the global locator before it is
    // destroyed. The destructor body runs ahead of the members' destruction, which gives that
    // order.
    ~StoreFixture() { common::ServiceLocator::instance().unregisterService (ecosystem::UserSession::serviceKey); }

    std::unique_ptr<ecosystemgui::ImpulseResponseTypeGetter> makeGetter()
    {
        auto made = std::make_unique<SwitchableTypeGetter> (type);
        // Each call replaces the pointer, so after two calls setType() notifies the second getter
        // only. A test that needs the first one again has to save the pointer and put it back.
        getter = made.get();
        return made;
    }

    // Needs a makeGetter() call first, since the pointer is null until then. The value is written
    // before the notification so that observers read the new type.
    void setType (int newType)
    {
        type = newType;
        getter->changed();
    }
};

struct Stage : juce::Component
{
    Stage() { setBounds (0, 0, 800, 400); }
};

/** Which of the cart widget's parts show: widget, add, remove, checkout. */
std::vector<bool> cartParts (const CartActionsComponent& cart)
{
    // isVisible() reports a component's own flag and not whether its parent shows. A button can
    // therefore count as visible inside a hidden widget, as in the table's row for a user IR with
    // a filled cart.
    return { cart.isVisible(), cart.getAddButton().isVisible(), cart.getRemoveButton().isVisible(), cart.getCheckoutButton().isVisible() };
}
} // namespace

TEST (StoreWidgets, CartAndPreviewShowWhatThereIsToDo)
{
    struct Case
    {
        const char* what;
        Location location;
        std::vector<const char*> inCart;
        int type;
        std::vector<bool> cart; // widget, add, remove, checkout
        bool preview;
    };
    const auto virtualCabinet = ecosystemgui::ImpulseResponseTypeGetter::virtualCabinet;
    const auto userIR = ecosystemgui::ImpulseResponseTypeGetter::userIR;
    // Add and remove depend on a store cabinet being out of or in the cart, and checkout on the
    // cart holding something. Preview needs a computer cabinet and the virtual cabinet type. In
    // the row "a user IR plays" the widget is hidden while add and checkout keep their flags,
    // because the type affects the widget as a whole and not its buttons.
    const Case cases[] = {
        { "store cabinet out of the cart", Location::Store, {}, virtualCabinet, { true, true, false, false }, false },
        { "store cabinet, another in the cart", Location::Store, { "Shop B" }, virtualCabinet, { true, true, false, true }, false },
        { "store cabinet in the cart", Location::Store, { "Shop A" }, virtualCabinet, { true, false, true, true }, false },
        { "computer cabinet, empty cart", Location::Computer, {}, virtualCabinet, { false, false, false, false }, true },
        { "computer cabinet, filled cart", Location::Computer, { "Shop B" }, virtualCabinet, { true, false, false, true }, true },
        { "unit cabinet", Location::Hardware, {}, virtualCabinet, { false, false, false, false }, false },
        { "a user IR plays", Location::Store, { "Shop B" }, userIR, { false, true, false, true }, false },
        { "a user IR plays, computer cabinet", Location::Computer, {}, userIR, { false, false, false, false }, false },
    };
    for (const auto& c : cases)
    {
        // A new fixture for each row starts with an empty cart, so no item carries over from the
        // row before.
        StoreFixture f;
        f.type = c.type;
        auto& cabinet = f.addCabinet ("Shop A", 60, 240, 330, {}, c.location);
        f.handler.setCurrentCabinet (cabinet);
        for (const auto* name : c.inCart)
            f.store.getCart().addItem (ecosystem::CartItem::ProductId (juce::String (name) == "Shop A" ? 501 : 502), 1);

        // The widgets are built last, with cabinet, cart and type already in place, so these
        // checks cover the state they work out on construction, without any change event.
        CartActionsComponent cart ("common/images", f.handler, f.makeGetter(), f.store, true);
        PreviewCabActionsComponent preview ("common/images", f.handler, std::make_unique<SwitchableTypeGetter> (f.type), true);
        EXPECT_EQ (cartParts (cart), c.cart) << c.what;
        EXPECT_EQ (preview.isVisible(), c.preview) << c.what;
        EXPECT_EQ (preview.getUploadButton().isVisible(), c.preview) << c.what;
    }
}

TEST (StoreWidgets, TheWidgetsFollowTheCabinetTheCartAndThePlayingType)
{
    StoreFixture f;
    auto& shop = f.addCabinet ("Shop A", 60, 240, 330, {}, Location::Store);
    auto& local = f.addCabinet ("Local", 60, 240, 330, {}, Location::Computer);
    CartActionsComponent cart ("common/images", f.handler, f.makeGetter(), f.store, true);
    // The next makeGetter() overwrites the fixture's pointer, so the cart's getter is kept here
    // for the second half of the test.
    auto* cartGetter = f.getter;
    PreviewCabActionsComponent preview ("common/images", f.handler, f.makeGetter(), true);
    EXPECT_FALSE (cart.isVisible()) << "no cabinet";
    EXPECT_FALSE (preview.isVisible());

    f.handler.setCurrentCabinet (shop);
    EXPECT_EQ (cartParts (cart), (std::vector<bool> { true, true, false, false }));
    f.store.getCart().addItem (ecosystem::CartItem::ProductId (501), 1);
    EXPECT_EQ (cartParts (cart), (std::vector<bool> { true, false, true, true }));

    // Shop A is still in the cart, so checkout stays, but the computer cabinet offers nothing to
    // add or remove.
    f.handler.setCurrentCabinet (local);
    EXPECT_EQ (cartParts (cart), (std::vector<bool> { true, false, false, true }));
    EXPECT_TRUE (preview.isVisible());

    // This writes the shared type but notifies only the preview's getter, the last one made. The
    // cart widget therefore stays until its own getter reports the change below.
    f.setType (ecosystemgui::ImpulseResponseTypeGetter::userIR);
    EXPECT_TRUE (cart.isVisible()) << "only its own getter counts";
    f.getter = cartGetter;
    f.setType (ecosystemgui::ImpulseResponseTypeGetter::userIR);
    EXPECT_FALSE (cart.isVisible());
}

TEST (CartActionsComponent, AddsAndRemovesTheCurrentCabinetAndListsTheCartInTheTooltip)
{
    StoreFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("Shop A", 60, 240, 330, {}, Location::Store));
    Stage stage;
    // The widget also works without a type getter; its buttons then follow the cabinet and the
    // cart alone.
    CartActionsComponent cart ("common/images", f.handler, nullptr, f.store, true);
    cart.setBounds (0, 0, 200, 60);
    stage.addAndMakeVisible (cart);
    InputInjector input (stage);

    // Laid out in thirds: the add and remove buttons share the first place.
    EXPECT_EQ (cart.getAddButton().getBounds().getCentre(), juce::Point<int> (59, 30)); // gap (200 - 88) / 3 = 37
    EXPECT_EQ (cart.getRemoveButton().getBounds().getCentre(), juce::Point<int> (59, 30));
    // Two places of 44 share the width with three gaps of 37. The second starts at 37 + 44 + 37 =
    // 118, which puts its centre at 140; the first has its centre at 37 + 22 = 59.
    EXPECT_EQ (cart.getCheckoutButton().getBounds().getCentre(), juce::Point<int> (140, 30));
    EXPECT_EQ (cart.getAddButton().getTooltip(), "Add to cart");
    EXPECT_EQ (cart.getRemoveButton().getTooltip(), "Remove from cart");
    EXPECT_EQ (cart.getCheckoutButton().getTooltip(), "Check out:");

    input.click (cart.getAddButton());
    // A fatal check, because front() on an empty list in the next line would be undefined.
    ASSERT_EQ (f.store.getCart().getItems().size(), 1u);
    EXPECT_EQ (f.store.getCart().getItems().front()->getProductId().getValue(), 501);
    EXPECT_TRUE (cart.getRemoveButton().isVisible());
    // Added straight to the cart and not by a click, so the tooltip has to follow the cart's own
    // notification.
    f.store.getCart().addItem (ecosystem::CartItem::ProductId (502), 1);
    EXPECT_EQ (cart.getCheckoutButton().getTooltip(), "Check out:\nShop A\nShop B");

    // The current cabinet is still Shop A, so its item goes and Shop B's stays, although B was
    // added last.
    input.click (cart.getRemoveButton());
    ASSERT_EQ (f.store.getCart().getItems().size(), 1u);
    EXPECT_EQ (f.store.getCart().getItems().front()->getTitle(), "Shop B");
    EXPECT_TRUE (cart.getAddButton().isVisible());
    EXPECT_EQ (cart.getCheckoutButton().getTooltip(), "Check out:\nShop B");
}

TEST (CartActionsComponent, SomeoneNotLoggedInIsOnlyToldToSignIn)
{
    StoreFixture f;
    // The fixture signs the user in, so the status is changed back before the click.
    f.session.setUserStatus (ecosystem::UserSession::Guest);
    f.handler.setCurrentCabinet (f.addCabinet ("Shop A", 60, 240, 330, {}, Location::Store));
    Stage stage;
    CartActionsComponent cart ("common/images", f.handler, nullptr, f.store, true);
    stage.addAndMakeVisible (cart);
    InputInjector input (stage);

    ModalDriver driver;
    // The answer is prepared before the click that brings up the box; runUntilAnswered() then
    // waits until it has been given.
    driver.answer().click ("OK");
    input.click (cart.getAddButton());
    ASSERT_TRUE (driver.runUntilAnswered());
    ASSERT_EQ (driver.getRecords().size(), 1u);
    EXPECT_EQ (driver.getRecords()[0].title, "Not signed in");
    EXPECT_EQ (driver.getRecords()[0].message, "Sign in to use the cart.");
    EXPECT_TRUE (f.store.getCart().getItems().empty());
}

TEST (CartActionsComponent, CheckoutAfterConfirmationOpensThePageWithoutLoggingItsAddress)
{
    StoreFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("Shop A", 60, 240, 330, {}, Location::Store));
    f.store.getCart().addItem (ecosystem::CartItem::ProductId (501), 1);
    Stage stage;
    CartActionsComponent cart ("common/images", f.handler, nullptr, f.store, true);
    stage.addAndMakeVisible (cart);
    InputInjector input (stage);
    // The recorders exist before the first click, so they cover the declined checkout as well as
    // the confirmed one.
    guitest::LogRecorder information (common::Logger::Information), warnings (common::Logger::Warning),
        errors (common::Logger::Error);

    ModalDriver driver;
    // Declining has to leave the launcher untouched, which also makes sure that the page opened
    // later comes from the second click.
    driver.answer().click ("No");
    input.click (cart.getCheckoutButton());
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_TRUE (f.env.getLauncher().opened.empty());

    driver.answer().click ("Yes");
    input.click (cart.getCheckoutButton());
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (driver.getRecords().back().title, "Check out");
    // Comparing the whole list proves that the page opened exactly once, and with the full
    // address, query included.
    EXPECT_EQ (f.env.getLauncher().opened, std::vector<juce::String> { f.store.checkoutAddress.getURI() });
    for (const auto* recorder : { &information, &warnings, &errors })
        for (const auto& line : recorder->getLines())
            EXPECT_FALSE (line.contains ("pwdR") || line.contains ("store.example")) << line;
}

TEST (PreviewCabActionsComponent, SendsTheCabinetToTheUnitButAGuestOnlyHearsWhy)
{
    StoreFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("Local", 60, 240, 330, {}, Location::Computer));
    Stage stage;
    PreviewCabActionsComponent preview ("common/images", f.handler, nullptr, true);
    preview.setBounds (0, 0, 100, 80);
    stage.addAndMakeVisible (preview);
    InputInjector input (stage);
    EXPECT_EQ (preview.getUploadButton().getBounds().getCentre(), juce::Point<int> (50, 40));
    EXPECT_EQ (preview.getUploadButton().getTooltip(), "Send this cabinet to the unit");

    // The guest state is read from the handler here. The session still says logged in, so it is
    // not what stops the upload.
    f.handler.guest = true;
    ModalDriver driver;
    driver.answer().click ("Ok");
    input.click (preview.getUploadButton());
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_EQ (driver.getRecords()[0].title, "Upload");
    EXPECT_EQ (driver.getRecords()[0].message, "Guests cannot send cabinets.");
    EXPECT_TRUE (f.handler.locationRequests.empty());

    f.handler.guest = false;
    input.click (preview.getUploadButton());
    // The list holds a single request, so the guest's click left nothing behind that was sent
    // later.
    EXPECT_EQ (f.handler.locationRequests, std::vector<Location> { Location::Hardware });
}

//==============================================================================
namespace
{
/** The unit's "store-silence" parameter. */
struct SilenceParameter : model::NumericalParameterImpl<int>
{
    SilenceParameter() : model::NumericalParameterImpl<int> ("store-silence", "int", "")
    {
        // The tests use both ends of this range: 1 shows the banner and 0 lets it go.
        getValueObject().setMin (0);
        getValueObject().setMax (1);
    }
};

// The parameter is declared before the banner, which takes it in its initializer, and so it is
// also destroyed after the banner.
struct SilenceFixture : CabinetViewFixture
{
    SilenceParameter silence;
    Stage stage;
    SilenceIndicator banner { silence, "common/images" };
    std::unique_ptr<InputInjector> input;

    SilenceFixture()
    {
        // addChildComponent() leaves the banner's visibility alone, where addAndMakeVisible()
        // would show it before the parameter asks for it.
        stage.addChildComponent (banner);
        input = std::make_unique<InputInjector> (stage);
    }

    // Visibility alone is not enough: the banner is visible from the start of the fade, when its
    // alpha is still 0.
    bool fullyShown() const { return banner.isVisible() && banner.getAlpha() == 1.0f; }
};
} // namespace

TEST (SilenceIndicator, IsABannerOfPictureTitleAndSubtitleThatTakesNoClicks)
{
    SilenceFixture f;
    EXPECT_EQ (f.banner.getBounds().getWidth(), 700);
    EXPECT_EQ (f.banner.getBounds().getHeight(), 200);
    EXPECT_FALSE (f.banner.isVisible());
    EXPECT_EQ (f.banner.getPicture().getBounds(), juce::Rectangle<int> (32, 52, 96, 96));
    // Title and subtitle fill the banner to the right of x 140: 140 + 560 = 700, and the subtitle
    // runs from the title's lower edge at 50 down to 200.
    EXPECT_EQ (f.banner.getTitle().getBounds(), juce::Rectangle<int> (140, 10, 560, 40));
    EXPECT_EQ (f.banner.getSubtitle().getBounds(), juce::Rectangle<int> (140, 50, 560, 150));
    EXPECT_EQ (f.banner.getTitle().getText(), "Preview paused");
    EXPECT_FLOAT_EQ (f.banner.getSubtitle().getFont().getHeight(), 28.0f);
    // Both start as true, so the check passes only if the call really sets them to false.
    bool self = true, children = true;
    f.banner.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST (SilenceIndicator, FadesInAndOutAtLeastFourSecondsAfterItShowed)
{
    SilenceFixture f;
    f.silence.setValue (1);
    EXPECT_TRUE (f.banner.isVisible());
    EXPECT_EQ (f.banner.getAlpha(), 0.0f) << "fades in";
    EXPECT_TRUE (f.banner.isDisplayTimerRunning());
    // The fade runs on the message loop, so the test has to keep the loop going. The number is a
    // limit, and the wait ends as soon as the condition holds.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.fullyShown(); }, 3000));

    f.silence.setValue (0);
    EXPECT_TRUE (f.banner.isVisible()) << "stays until the display time is over";
    EXPECT_TRUE (f.banner.isDisplayTimerRunning());
    // The limit is longer here because the rest of the display time has to pass before the banner
    // goes.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! f.banner.isVisible(); }, 10000));
    EXPECT_FALSE (f.banner.isDisplayTimerRunning());
}

TEST (SilenceIndicator, StaysWhileSilentAndAConfirmationOnlyRestartsTheTime)
{
    SilenceFixture f;
    f.silence.setValue (1);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.fullyShown(); }, 3000));

    // Back to 1 while fully shown: no new fade, the display time starts again.
    f.silence.setValue (0);
    // No message loop runs between the two values, so the checks below see what the parameter
    // changes do at once, before any timer or fade can advance.
    f.silence.setValue (1);
    EXPECT_TRUE (f.fullyShown());
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&f.banner));
    EXPECT_TRUE (f.banner.isDisplayTimerRunning());

    // The end of the display time hides the banner only if the parameter is 0 by then; here it is
    // 1, so the timer stops and the banner stays.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! f.banner.isDisplayTimerRunning(); }, 10000));
    EXPECT_TRUE (f.fullyShown()) << "the parameter is still 1";

    // The opposite order to the fading test: the time ran out first, so no timer is left to wait
    // for and the banner is gone without the loop running again.
    f.silence.setValue (0);
    EXPECT_FALSE (f.banner.isVisible()) << "with the display time over, it goes at once";
}
