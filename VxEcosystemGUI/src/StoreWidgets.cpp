/*
 * Draws three overlays: cart shortcuts for the current cabinet, an upload button for a cabinet
 * held on the computer, and a banner shown while an integer parameter is 1. The first two observe
 * the cabinet handler and, if given, the impulse type getter; the cart shortcuts observe the cart
 * as well. Their events work out visibility afresh from handler, store and cart, and the click
 * handlers never touch the buttons' state themselves. The banner instead keeps a flag and a timer,
 * so that even a short silent spell stays readable.
 */
#include <VxEcosystemGUI/StoreWidgets.h>

#include <VxGUI/desktop/UrlLauncher.h>
#include <VxGUI/dialogs/DialogHelper.h>

#include <VxEcosystem/UserSession.h>

#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

#include <algorithm>

namespace ecosystemgui
{
namespace
{
void paintTranslucentBox (juce::Component& component, juce::Graphics& g)
{
    const auto area = component.getLocalBounds().toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x7F));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x7F));
    g.drawRoundedRectangle (area, 5.0f, 2.0f);
}

// A null getter means the owner has no impulse type to choose between, so the virtual cabinet
// counts as playing and the actions are not held back.
bool virtualCabinetPlays (const ImpulseResponseTypeGetter* typeGetter)
{
    return typeGetter == nullptr || typeGetter->getCurrentImpulseType() == ImpulseResponseTypeGetter::virtualCabinet;
}
} // namespace

//==============================================================================
CartActionsComponent::CartActionsComponent (juce::StringRef resourceFolder, CabinetHandler& handler,
                                            std::unique_ptr<ImpulseResponseTypeGetter> typeGetter, ecosystem::Store& store,
                                            bool drawBackground)
    : gui::CompositeComponent (resourceFolder),
      handler_ (handler),
      typeGetter_ (std::move (typeGetter)),
      store_ (store),
      drawBackground_ (drawBackground)
{
    // Cabinet and cart events share this handler because both feed the visibility: the cabinet
    // decides whether add or remove applies, the cart which of the two and whether checkout shows.
    const auto refresh = [this] (const auto&)
    {
        updateCheckoutTooltip();
        updateVisibility();
    };
    cabinetChanged_.setFunction (refresh);
    handler_.getCabinetChangedSubject().registerObserver (&cabinetChanged_);
    cartChanged_.setFunction (refresh);
    store_.getCart().registerObserver (&cartChanged_);

    addButton_ = &addChild<gui::Button> (getResource ("cart_add.png"));
    addButton_->onClick = [this] { add(); };
    removeButton_ = &addChild<gui::Button> (getResource ("cart_remove.png"));
    removeButton_->onClick = [this] { remove(); };
    checkoutButton_ = &addChild<gui::Button> (getResource ("cart_checkout.png"));
    // The add and remove buttons share one slot, as only one of them shows at a time; checkout
    // sits beside it. With equal button widths b the component becomes 2b + 15 wide, and resized()
    // then spreads the 15 px as three gaps of 5.
    checkoutButton_->setTopLeftPosition (removeButton_->getRight() + 15, 0);
    checkoutButton_->onClick = [this] { checkout(); };
    // A size change runs resized(), which dereferences the add, remove and checkout buttons, so
    // all three must exist by now.
    setBoundsToChildrenBounds();

    const common::UserMessageAccessor messages ("StoreComponents/ShortcutButtons");
    addButton_->setTooltip (messages ("AddTooltip"));
    removeButton_->setTooltip (messages ("RemoveTooltip"));

    if (typeGetter_ != nullptr)
    {
        impulseTypeChanged_.setFunction ([this] (const auto&) { updateVisibility(); });
        typeGetter_->getTypeChangedSubject().registerObserver (&impulseTypeChanged_);
    }

    // The observers only report later changes, so the starting state has to be set by hand.
    updateCheckoutTooltip();
    updateVisibility();
}

CartActionsComponent::~CartActionsComponent() = default;

// Not a mere query: when no session service is registered or the user is not logged in, it also
// shows the sign-in message. Call it only in answer to a user action, not while refreshing.
bool CartActionsComponent::checkCartOperationAvailable() const
{
    const auto* session = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    if (session != nullptr && session->getUserStatus() == ecosystem::UserSession::LoggedIn)
        return true;

    const common::UserMessageAccessor messages ("StoreComponents/NotSignIn");
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, messages ("Title"), messages ("Message"),
                                       common::UserMessageAccessor ("Words") ("OK"));
    return false;
}

// Links the handler's current cabinet to the store by name, the first equal name winning. Returns
// null without a current cabinet or a match. The pointer refers into the store's own list, so use
// it at once and do not keep it.
const ecosystem::Store::Cabinet* CartActionsComponent::findStoreEntry() const
{
    const auto* cabinet = handler_.hasCurrentCabinet() ? handler_.getCurrentCabinet() : nullptr;
    if (cabinet == nullptr)
        return nullptr;
    for (const auto& entry : store_.getCabinets())
        if (entry.name == cabinet->name.get())
            return &entry;
    return nullptr;
}

void CartActionsComponent::add()
{
    if (! checkCartOperationAvailable())
        return;
    // A cabinet without a store entry is passed over silently; otherwise one unit is added.
    if (const auto* entry = findStoreEntry())
        store_.getCart().addItem (ecosystem::CartItem::ProductId (entry->productId), 1);
}

void CartActionsComponent::remove()
{
    if (! checkCartOperationAvailable())
        return;
    const auto* entry = findStoreEntry();
    if (entry == nullptr)
        return;
    auto& cart = store_.getCart();
    // Cart items are compared by product id, not by name. At most one item goes per click.
    for (const auto& item : cart.getItems())
    {
        if (item->getProductId().getValue() == entry->productId)
        {
            cart.removeItem (item.get());
            // Leave at once: removeItem may change the very list this loop walks, so the iterator
            // must not be used again.
            return;
        }
    }
}

void CartActionsComponent::checkout()
{
    if (checkCartOperationAvailable())
        checkoutOnWeb();
}

void CartActionsComponent::checkoutOnWeb()
{
    const common::UserMessageAccessor messages ("StoreComponents/ShortcutButtons/ConfirmCheckout");
    const common::UserMessageAccessor words ("Words");
    // The answer comes through a callback, and the component may be deleted before then. The safe
    // pointer turns null in that case, where a captured this would dangle.
    juce::Component::SafePointer<CartActionsComponent> self (this);
    // The checkout page carries the login and the password's RSA form: it goes to the launcher
    // alone, never into the log.
    gui::DialogHelper::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, messages ("Title"), messages ("Message"),
                                        words ("Yes"), words ("No"), getTopLevelComponent(),
                                        [self]
                                        {
                                            if (self != nullptr)
                                                gui::UrlLauncher::open (self->store_.getCartCheckoutURI().getURI());
                                        },
                                        {});
}

void CartActionsComponent::updateCheckoutTooltip()
{
    // Each title is preceded by a line break, so items A and B give "\nA\nB", a list below the
    // message text it is inserted into. An empty cart inserts nothing.
    juce::String items;
    for (const auto& item : store_.getCart().getItems())
        items << "\n" << item->getTitle();
    checkoutButton_->setTooltip (common::UserMessageAccessor ("StoreComponents/ShortcutButtons") ("CheckoutTooltip", items));
}

// Decides the buttons first and the whole component last. Example: a store cabinet that is not in
// the cart, while the cart holds another item, shows add and checkout and hides remove.
void CartActionsComponent::updateVisibility()
{
    if (! handler_.hasCurrentCabinet() || handler_.getCurrentCabinet() == nullptr)
    {
        setVisible (false);
        return;
    }

    const auto location = handler_.getCurrentCabinet()->location.get();
    const auto& items = store_.getCart().getItems();
    const auto* entry = findStoreEntry();
    // The null test must come first, since the lambda dereferences entry. A cabinet without a
    // store entry counts as not in the cart.
    const auto inCart = entry != nullptr && std::any_of (items.begin(), items.end(), [entry] (const auto& item)
                                                         { return item->getProductId().getValue() == entry->productId; });
    const auto inStore = location == ecosystem::Cabinet::Location::Store;

    addButton_->setVisible (inStore && ! inCart);
    removeButton_->setVisible (inStore && inCart);
    // Checkout depends on the cart alone, so it can show for a cabinet that does not come from the
    // store.
    checkoutButton_->setVisible (! items.empty());

    // isVisible() reads a button's own flag and ignores its parents, so this works even while the
    // component itself is hidden; isShowing() would keep it hidden for good.
    const auto anyButton = addButton_->isVisible() || removeButton_->isVisible() || checkoutButton_->isVisible();
    setVisible (anyButton && virtualCabinetPlays (typeGetter_.get()));
}

void CartActionsComponent::paint (juce::Graphics& g)
{
    if (drawBackground_)
        paintTranslucentBox (*this, g);
}

void CartActionsComponent::resized()
{
    const auto b = addButton_->getWidth();
    // The width is split into two buttons and three equal gaps, taking the add button's width for
    // all. With b = 40 and a width of 110 the gap is 10, and the centres fall at 30 and 80.
    const auto gap = (getWidth() - 2 * b) / 3;
    const juce::Point<int> first (gap + b / 2, getHeight() / 2);
    addButton_->setCentrePosition (first);
    removeButton_->setCentrePosition (first);
    checkoutButton_->setCentrePosition (3 * b / 2 + 2 * gap, getHeight() / 2);
}

//==============================================================================
PreviewCabActionsComponent::PreviewCabActionsComponent (juce::StringRef resourceFolder, CabinetHandler& handler,
                                                        std::unique_ptr<ImpulseResponseTypeGetter> typeGetter, bool drawBackground)
    : gui::CompositeComponent (resourceFolder), handler_ (handler), typeGetter_ (std::move (typeGetter)), drawBackground_ (drawBackground)
{
    cabinetChanged_.setFunction ([this] (const auto&) { updateVisibility(); });
    handler_.getCabinetChangedSubject().registerObserver (&cabinetChanged_);

    uploadButton_ = &addChild<gui::Button> (getResource ("upload_cab.png"));
    uploadButton_->setTooltip (common::UserMessageAccessor ("SendToDravonComponent") ("Tooltip"));
    uploadButton_->onClick = [this] { send(); };

    setBoundsToChildrenBounds();
    if (typeGetter_ != nullptr)
    {
        impulseTypeChanged_.setFunction ([this] (const auto&) { updateVisibility(); });
        typeGetter_->getTypeChangedSubject().registerObserver (&impulseTypeChanged_);
    }
    updateVisibility();
}

PreviewCabActionsComponent::~PreviewCabActionsComponent() = default;

void PreviewCabActionsComponent::updateVisibility()
{
    const auto* cabinet = handler_.hasCurrentCabinet() ? handler_.getCurrentCabinet() : nullptr;
    // Only a cabinet located on the computer can be sent; without a current cabinet the location
    // is never read.
    const auto show = cabinet != nullptr && cabinet->location.get() == ecosystem::Cabinet::Location::Computer
                      && virtualCabinetPlays (typeGetter_.get());
    uploadButton_->setVisible (show);
    // The component follows its single button, so no empty background box is left behind.
    setVisible (uploadButton_->isVisible());
}

void PreviewCabActionsComponent::send()
{
    // Guests get a message and the location stays unchanged. Sending itself is just a change of
    // location to Hardware, carried out by the handler.
    if (handler_.isGuestSession())
    {
        const common::UserMessageAccessor messages ("AudioComponents/Upload");
        gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, messages ("Title"), messages ("GuestModeError"),
                                                common::UserMessageAccessor ("Words") ("Ok"), this, {});
        return;
    }
    handler_.changeCabinetLocation (ecosystem::Cabinet::Location::Hardware);
}

void PreviewCabActionsComponent::paint (juce::Graphics& g)
{
    if (drawBackground_)
        paintTranslucentBox (*this, g);
}

void PreviewCabActionsComponent::resized()
{
    uploadButton_->setCentrePosition (getLocalBounds().getCentre());
}

//==============================================================================
SilenceIndicator::SilenceIndicator (model::NumericalParameter<int>& parameter, juce::StringRef resourceFolder)
    : gui::CompositeComponent (resourceFolder), displayTimer_ ([this] { displayTimeElapsed(); })
{
    onParamChanged_.setFunction ([this] (const model::ParameterValueChangedEvent& event) { updateVisibility (event.parameter); });

    setSize (700, 200);
    parameter.registerObserver (&onParamChanged_);

    // Laid out in the banner's own space: 30 px margin, a 100 px picture column, 10 px gap.
    const int x = 0, y = 0;
    picture_ = &addChild<gui::BackgroundImage> (getResource ("store_silence.png"));
    // The centre of the picture column is 30 + 50 = 80, and 100 is half the banner's height.
    picture_->setCentrePosition (x + 80, y + 100);

    const common::UserMessageAccessor messages ("AudioComponents/SilentMode");
    // The text starts at 30 + 100 + 10 = 140 and its 560 px reach the right edge at 700. The title
    // takes y 10 to 50, the subtitle 50 to 200.
    title_ = &addChild<juce::Label> (juce::Rectangle<int> (x + 140, y + 10, 560, 40));
    title_->setText (messages ("Title"), juce::dontSendNotification);
    title_->setFont (juce::Font (36.0f));
    title_->setJustificationType (juce::Justification::centredLeft);

    subtitle_ = &addChild<juce::Label> (juce::Rectangle<int> (x + 140, y + 50, 560, 150));
    subtitle_->setText (messages ("Subtitle"), juce::dontSendNotification);
    subtitle_->setFont (juce::Font (28.0f));
    subtitle_->setJustificationType (juce::Justification::centredLeft);

    // The banner may lie over other controls, so mouse clicks pass through it and its children.
    setInterceptsMouseClicks (false, false);
    // Applies the current value, as the observer reports only changes. If it is not 1, the timer
    // is idle and fadeOut() simply hides the banner, which is not on screen yet.
    updateVisibility (parameter);
}

SilenceIndicator::~SilenceIndicator()
{
    // Stop the timer and the animator before the members go, as both could still act on this
    // component. The false leaves it where it is instead of jumping to the end of the animation.
    displayTimer_.stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
}

void SilenceIndicator::updateVisibility (const model::Parameter& parameter)
{
    // A parameter of another type counts as 0, hence not silent.
    const auto* number = dynamic_cast<const model::NumericalParameter<int>*> (&parameter);
    const auto value = number != nullptr ? number->getValue() : 0;
    silent_ = value == 1;

    if (silent_)
    {
        // Already fully shown: only the minimum time starts again, as a new fade-in would make the
        // banner flicker.
        if (isVisible() && getAlpha() == 1.0f)
        {
            displayTimer_.startTimer (minimumDisplayMilliseconds);
            return;
        }
        // Start transparent before becoming visible, or the banner would flash at its old alpha
        // before fading in.
        setAlpha (0.0f);
        setVisible (true);
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 1.0f, fadeMilliseconds, false, 1.0, 1.0);
        displayTimer_.startTimer (minimumDisplayMilliseconds);
        return;
    }

    // The timer hides it once the banner was up long enough.
    if (! displayTimer_.isTimerRunning())
        fadeOut();
}

void SilenceIndicator::displayTimeElapsed()
{
    // A JUCE timer repeats until stopped. Stopping it also tells updateVisibility() that the
    // minimum time is over: if the parameter is still 1 here, the banner stays, and the later
    // change away from 1 fades it at once.
    displayTimer_.stopTimer();
    if (! silent_)
        fadeOut();
}

void SilenceIndicator::fadeOut()
{
    // The true makes the animator fade a snapshot in place of the component, so the component can
    // be hidden right away below. When it is not on screen there is nothing to fade.
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 0.0f, fadeMilliseconds, true, 1.0, 1.0);
    setVisible (false);
}

void SilenceIndicator::paint (juce::Graphics& g)
{
    paintTranslucentBox (*this, g);
}
} // namespace ecosystemgui
