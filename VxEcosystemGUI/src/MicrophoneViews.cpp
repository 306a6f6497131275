/*
 * Shows which microphone stands in a slot of the current cabinet and lets the user change it by
 * wheel, swipe or menu. The selector and the screen keep no choice of their own: they pass the
 * chosen microphone to the CabinetHandler and redraw when its change event arrives. The switcher
 * instead steps the active-microphone parameter and shows both slots side by side. The strip
 * builds its controls from a layout file and places a screen among them. Without a current
 * cabinet, the selector and the screen ignore input and keep what they last showed, while the
 * switcher's view update hides it.
 */
#include <VxEcosystemGUI/MicrophoneViews.h>

#include <VxGUI/ResourceLoader.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>

#include <VxModel/ParameterEditor.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserMessages.h>

#include "IntParameterLookup.h"

namespace ecosystemgui
{
namespace
{
// The caller supplies the state names because the views use different ones: a ribbon microphone is
// "rib" in the selector and "ribbon" in the switcher. A null microphone is treated as having the
// value-initialised type.
juce::String stateOf (const ecosystem::Microphone* microphone, const char* ribbon, const char* dynamic, const char* other)
{
    const auto type = microphone != nullptr ? microphone->type.get() : ecosystem::Microphone::Type {};
    return type == ecosystem::Microphone::Type::Ribbon ? ribbon : type == ecosystem::Microphone::Type::Dynamic ? dynamic : other;
}

void showState (gui::MultiStateImage& image, const juce::String& state)
{
    // setState reloads the picture only when the state changes.
    image.setState (state);
}

juce::String aliasOf (const ecosystem::Microphone* microphone)
{
    return microphone != nullptr ? microphone->alias.get() : juce::String();
}
} // namespace

//==============================================================================
MicSelector::MicSelector (juce::StringRef resourceFolder, int slot, CabinetHandler& handler)
    : gui::ParameterSetComponent (resourceFolder), index_ (slot), handler_ (handler)
{
    image_ = &addChild<gui::MultiStateImage> (std::list<juce::String> { "dyn", "rib" }, getResource ("mic.png"));
    label_ = &addChild<gui::MouseOverLabel> (juce::StringRef(), static_cast<juce::Component*> (this));
    label_->setBounds (170, 50, 160, 60);
    label_->getLabel().setFont (juce::Font (36.0f));
    label_->setMouseCursor (getMouseCursor());
    // The selector takes its size from its children, so they are placed before this call.
    setBoundsToChildrenBounds();
    valueChanged();

    setInterceptsMouseClicks (false, true);
    // The picture lets the mouse through, so a wheel turn over it lands on the selector, whose
    // hitTest accepts just that area.
    image_->setInterceptsMouseClicks (false, false);
    handler_.getMicrophoneChangedSubject().registerObserver (this);
    auto& cursors = gui::UITheme::getInstance().getMouseCursorHandler();
    // A cursor already registered for this component is left alone.
    if (! cursors.getRegisteredType (*this).has_value())
        cursors.registerAndSetMouseCursor (*this, juce::MouseCursor::UpDownResizeCursor);
}

MicSelector::~MicSelector() = default;

void MicSelector::valueChanged()
{
    if (! handler_.hasCurrentCabinet())
        return;
    const auto* microphone = handler_.getCurrentMicrophone (index_);
    showState (*image_, stateOf (microphone, "rib", "dyn", ""));
    label_->setText (aliasOf (microphone));
    repaint();
}

// The event's slot is not checked. A change in another slot only shows the same microphone again.
common::observer::ObserveResult MicSelector::observe (const CabinetHandler::MicrophoneChangedEvent&)
{
    valueChanged();
    return {};
}

bool MicSelector::hitTest (int x, int y)
{
    // Nothing of the selector takes clicks, but the wheel over its picture must reach it.
    return image_->getBounds().contains (x, y);
}

void MicSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! handler_.hasCurrentCabinet())
        return;
    // Wheel up takes the previous microphone, anything else the next. A null neighbour changes
    // nothing. The view is not touched here; it follows when the handler's event reaches
    // observe().
    if (const auto* microphone = wheel.deltaY > 0 ? handler_.getPreviousMicrophone (index_) : handler_.getNextMicrophone (index_))
        handler_.setCurrentMicrophone (*microphone, index_);
}

//==============================================================================
MicrophoneScreen::MicrophoneScreen (int slot, model::NumericalParameter<int>& offParameter, juce::StringRef resourceFolder,
                                    CabinetHandler& handler)
    : gui::CompositeComponent (resourceFolder),
      offParameter_ (offParameter),
      handler_ (handler),
      index_ (slot),
      gestureRecognizer_ (this, [this] (const juce::MouseEvent& e) { swiped (e); }),
      clickGestureRecognizer_ (this, [this] (const juce::MouseEvent&) { showMenu(); })
{
    // The parameter means "off", so the screen is enabled only while its value is 0.
    parameterValueChanged_.setFunction ([this] (const auto&) { setEnabled (offParameter_.getValue() == 0); });
    offParameter_.registerObserver (&parameterValueChanged_);
    microphoneChanged_.setFunction ([this] (const CabinetHandler::MicrophoneChangedEvent& event)
    {
        if (event.slot == index_)
            showCurrentMicrophone();
    });
    handler_.getMicrophoneChangedSubject().registerObserver (&microphoneChanged_);

    // If the font file is missing or cannot be turned into a typeface, the default font of the
    // same height is used.
    const auto fontData = gui::ResourceLoader().load ("screen_font.ttf");
    juce::Font font (15.0f);
    if (fontData.getSize() > 0)
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize()))
            font = juce::Font (typeface).withHeight (15.0f);
    label_.setFont (font);
    label_.setJustificationType (juce::Justification::centred);

    showCurrentMicrophone();
    addAndMakeVisible (label_);
    label_.setInterceptsMouseClicks (false, false);
    label_.setColour (juce::Label::textColourId, juce::Colours::white);

    // JUCE calls enablementChanged() only when the flag really changes. A new component is already
    // enabled, so applyEnablement() is also called directly to set the first state.
    setEnabled (offParameter_.getValue() == 0);
    applyEnablement();
}

MicrophoneScreen::~MicrophoneScreen() = default;

void MicrophoneScreen::showCurrentMicrophone()
{
    if (handler_.hasCurrentCabinet())
        label_.setText (aliasOf (handler_.getCurrentMicrophone (index_)), juce::dontSendNotification);
}

// Shared condition of the wheel, swipe and menu handlers: there must be a cabinet, and the
// microphone must not be switched off.
bool MicrophoneScreen::acceptsInput() const
{
    return handler_.hasCurrentCabinet() && offParameter_.getValue() == 0;
}

// Accepts null so that callers can pass the result of a neighbour lookup straight in.
void MicrophoneScreen::select (const ecosystem::Microphone* microphone)
{
    if (microphone != nullptr)
        handler_.setCurrentMicrophone (*microphone, index_);
}

void MicrophoneScreen::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (acceptsInput())
        select (wheel.deltaY > 0 ? handler_.getPreviousMicrophone (index_) : handler_.getNextMicrophone (index_));
}

void MicrophoneScreen::swiped (const juce::MouseEvent& event)
{
    if (! acceptsInput())
        return;
    // A press at 100 released at 60 gives -40 and selects the next microphone; a move to the right
    // selects the previous one. A move that rounds to 0 counts as next.
    const auto dx = model::editing::roundHalfEven (event.position.x - event.mouseDownPosition.x);
    select (dx <= 0 ? handler_.getNextMicrophone (index_) : handler_.getPreviousMicrophone (index_));
}

void MicrophoneScreen::showMenu()
{
    if (! acceptsInput() || handler_.getCurrentCabinet() == nullptr)
        return;

    menu_.clear();
    // Items are numbered from 1, because a JUCE popup menu returns 0 when it is dismissed without
    // a choice.
    int result = 1;
    for (const auto* microphone : handler_.getCurrentCabinet()->microphones.get())
        menu_.addItem (result++, aliasOf (microphone), true, false);

    // The screen may be deleted before the callback runs; the safe pointer then reads as null and
    // the choice is dropped.
    juce::Component::SafePointer<MicrophoneScreen> self (this);
    gui::DialogHelper::showMenu (menu_, getScreenBounds(),
                                 [self] (int chosen)
                                 {
                                     if (self == nullptr || ! self->handler_.hasCurrentCabinet() || self->handler_.getCurrentCabinet() == nullptr)
                                         return;
                                     // The list of the cabinet current now: it may have changed while the menu was open.
                                     const auto& microphones = self->handler_.getCurrentCabinet()->microphones.get();
                                     // Choice 3 picks index 2. If the cabinet current now has only
                                     // two microphones, the choice is ignored.
                                     if (chosen >= 1 && chosen <= (int) microphones.size())
                                         self->select (microphones[(size_t) chosen - 1]);
                                 },
                                 nullptr, this);
}

void MicrophoneScreen::applyEnablement()
{
    // isEnabled() also takes the parents into account, so the look and the mouse handling follow a
    // disabled parent too.
    const auto enabled = isEnabled();
    const auto alpha = enabled ? 1.0f : 0.3f;
    if (label_.getAlpha() != alpha)
        label_.setAlpha (alpha);
    setInterceptsMouseClicks (enabled, enabled);
    // The swipe recogniser runs only in the desktop host, and only while the screen is enabled.
    gestureRecognizer_.setEnabled (enabled && common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost);
}

void MicrophoneScreen::parentHierarchyChanged()
{
    // Moving to another parent can change isEnabled() without the component's own flag changing,
    // so the state is worked out again.
    applyEnablement();
}

void MicrophoneScreen::enablementChanged()
{
    applyEnablement();
}

void MicrophoneScreen::resized()
{
    label_.setBounds (0, 0, getWidth(), getHeight());
}

//==============================================================================
namespace
{
// Lets a reference member be bound even when the set has no such parameter: it then refers to the
// caller's own one.
model::NumericalParameter<int>& orMissing (model::NumericalParameter<int>* found, model::NumericalParameter<int>& missing)
{
    return found != nullptr ? *found : missing;
}

// A set without this parameter counts as slot 0.
int micIndexOf (const model::ParameterSet& set)
{
    return detail::valueOf (detail::findIntParameter (set, "mic-index"));
}
} // namespace

MicStrip::MicStrip (const model::ParameterSet& microphoneSet, const model::ParameterSet& mockupSet, juce::StringRef resourceFolder,
                    CabinetHandler& handler, model::NumericalParameter<int>& activeMicrophone,
                    model::NumericalParameter<int>& offParameter, const juce::String& mockup)
    : gui::ParameterSetComponent (resourceFolder, microphoneSet), micSwitcher_ (activeMicrophone, micIndexOf (microphoneSet))
{
    // The layout file creates the children that are looked up by name below, so it has to be
    // applied first.
    gui::layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*this, mockupSet, getResourceFolder(), getResource (mockup));
    if (auto* background = findChildByName ("background"))
        setBounds (background->getBounds());

    auto* mainGroup = findChildByName<gui::CompositeComponent> ("main-group");
    // A layout without this group gets neither the mouse listeners nor a screen.
    if (mainGroup == nullptr)
        return;
    for (const auto* name : { "placement/distance", "placement/center" })
    {
        if (auto* control = mainGroup->findChildByName (name))
        {
            // The flag includes nested children, so a press on a part inside the control is heard
            // as well.
            control->addMouseListener (&micSwitcher_, true);
            listenedTo_.emplace_back (control);
        }
    }
    if (auto* placement = mainGroup->findChildByName ("placement"))
        placement->toFront (false);

    screen_ = new MicrophoneScreen (micIndexOf (microphoneSet), offParameter, resourceFolder, handler);
    mainGroup->addUnnamedChild (screen_);
    if (auto* area = mainGroup->findChildByName ("screen"))
        screen_->setBounds (area->getBounds());
}

MicStrip::~MicStrip()
{
    // The listener is a member of the strip and is destroyed before the base class, which may
    // still hold the controls. It is therefore removed here from those that still exist.
    for (auto& control : listenedTo_)
        if (control != nullptr)
            control->removeMouseListener (&micSwitcher_);
}

//==============================================================================
MicrophoneSwitcher::MicrophoneSwitcher (const model::ParameterSet& set, juce::StringRef resourceFolder, CabinetHandler& handler)
    : gui::ParameterSetComponent (resourceFolder, set),
      activeMic_ (orMissing (detail::findIntParameter (set, "simulation/active-mic"), missing_)),
      speakerMode_ (orMissing (detail::findIntParameter (set, "speaker_mode"), missing_)),
      handler_ (handler),
      clickGestureRecognizer_ (this, [this] (const juce::MouseEvent&) { step (1); })
{
    // Only the slot named by the event gets a new state; the layout is worked out for both.
    microphoneObserver_.setFunction ([this] (const CabinetHandler::MicrophoneChangedEvent& event) { updateView ({ event.slot }); });
    handler_.getMicrophoneChangedSubject().registerObserver (&microphoneObserver_);
    speakerModeParameterChanged_.setFunction ([this] (const auto&)
    {
        setVisible (handler_.hasCurrentCabinet() && speakerMode_.getValue() == 0);
    });
    speakerMode_.registerObserver (&speakerModeParameterChanged_);

    const common::UserMessageAccessor messages ("UIComponents/MicrophoneSwitcher");
    imageA_ = createImage();
    // The pictures, labels and knob let the mouse through, so a click on one of them reaches the
    // switcher and steps it like a click beside it.
    imageA_->setInterceptsMouseClicks (false, false);
    labelA_ = createLabel (messages ("MicA"));
    labelA_->setInterceptsMouseClicks (false, false);
    imageB_ = createImage();
    imageB_->setInterceptsMouseClicks (false, false);
    labelB_ = createLabel (messages ("MicB"));
    labelB_->setInterceptsMouseClicks (false, false);

    knob_ = &addChild<gui::IntParameterMultiStateKnob> (activeMic_, getResourceFolder(),
                                                        std::vector<juce::String> { "horizontal_switch_left.png", "horizontal_switch_right.png" },
                                                        std::vector<juce::String> {}, juce::String());
    knob_->setInterceptsMouseClicks (false, false);

    setBoundsToChildrenBounds();
    // Needs the pictures, labels and knob to exist, since it measures and places them; hence it
    // comes last.
    updateView ({ 0, 1 });
}

MicrophoneSwitcher::~MicrophoneSwitcher() = default;

gui::MultiStateImage* MicrophoneSwitcher::createImage()
{
    return &addChild<gui::MultiStateImage> (std::list<juce::String> { "cond", "dyn", "ribbon" }, getResource ("mic.png"));
}

juce::Label* MicrophoneSwitcher::createLabel (const juce::String& text)
{
    auto& label = addChild<juce::Label> (juce::String(), text);
    label.setFont (juce::Font (24.0f));
    label.setSize (60, 24);
    label.setJustificationType (juce::Justification::centred);
    return &label;
}

// Refreshes the pictures of the given slots, then lays out the whole view. With pictures of 100 by
// 120 and a knob 60 wide, the view is 260 wide and the picture centres lie at x 50 and 210. The 60
// by 24 labels start at y 130, the left one at x 20, and the view becomes 164 high.
void MicrophoneSwitcher::updateView (const std::vector<int>& slots)
{
    const auto w = juce::jmax (80, imageA_->getWidth(), imageB_->getWidth());
    const auto width = 2 * w + knob_->getWidth();
    const auto h = juce::jmax (imageA_->getHeight(), imageB_->getHeight());

    if (! handler_.hasCurrentCabinet())
    {
        setVisible (false);
        repaint();
        return;
    }

    for (const auto slot : slots)
    {
        // Slots other than 0 and 1 have no picture here and are skipped.
        if (slot == 0 || slot == 1)
            showState (slot == 0 ? *imageA_ : *imageB_, stateOf (handler_.getCurrentMicrophone (slot), "ribbon", "dyn", "cond"));
    }

    imageA_->setCentrePosition (w / 2, h / 2 + 10);
    imageB_->setCentrePosition (width - w / 2, h / 2 + 10);
    for (auto [label, image] : { std::make_pair (labelA_, imageA_), std::make_pair (labelB_, imageB_) })
        if (label->getWidth() != 0 && label->getHeight() != 0)
            label->setTopLeftPosition (image->getX() + (image->getWidth() - label->getWidth()) / 2, h + 10);

    setVisible (speakerMode_.getValue() == 0);
    setSize (width, labelA_->getBottom() + 10);
    // Placed after setSize, because it is centred on the new size.
    knob_->setCentrePosition (getWidth() / 2, getHeight() / 2);
    repaint();
}

// Moves the active microphone by one and wraps at the ends: in a range of 0 to 1, a step up from 1
// gives 0 and a step down from 0 gives 1. Only the sign of the direction counts.
void MicrophoneSwitcher::step (int direction)
{
    const auto value = activeMic_.getValue();
    const auto minimum = activeMic_.getMin(), maximum = activeMic_.getMax();
    if (direction < 0)
        activeMic_.setValue (value > minimum ? value - 1 : maximum);
    else
        activeMic_.setValue (value < maximum ? value + 1 : minimum);
}

void MicrophoneSwitcher::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Wheel up steps back; any other movement steps forward, as a click does.
    step (wheel.deltaY > 0 ? -1 : 1);
}

void MicrophoneSwitcher::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    // The cast picks the overload that takes alpha from 0 to 255, where 0x7F is about half
    // transparent; the float overload expects 0 to 1.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x7F));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x7F));
    g.drawRoundedRectangle (area, 5.0f, 2.0f);
}
} // namespace ecosystemgui
