/*
 * Two ways of choosing a reverb room: a small screen inside the reverb section, and a larger
 * standalone selector with arrows and a button. Both turn swipes and wheel moves into single steps
 * of the room parameter, and open a popup menu for a direct choice. They write to the parameter
 * and do not touch their text then; the parameter's change event comes back and updates the
 * displayed name. The screen also follows an optional on-off parameter, which dims it and blocks
 * its menu.
 */
#include <VxGUI/Reverb.h>

#include <VxGUI/FrontPanelSection.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/ListedValues.h>
#include <VxGUI/ResourceLoader.h>
#include <VxGUI/dialogs/DialogHelper.h>

#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserMessages.h>

namespace gui
{
namespace
{
// Decides whether swipe recognition stays on; on the desktop the wheel and clicks do the work.
bool isDesktopHost()
{
    return common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost;
}

juce::String roomName (int n)
{
    return common::UserMessageAccessor ("Common/RoomNames") (juce::String (n));
}

/** The screen font of the folder, 19 high; the default font when it cannot be loaded (the
    loader has logged why). */
juce::Font loadScreenFont (const juce::String& resourceFolder)
{
    constexpr float height = 19.0f;
    const auto data = ResourceLoader (resourceFolder).load ("screen_font.ttf");
    if (data.getSize() > 0)
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
            return juce::Font (typeface).withHeight (height);
    return juce::Font (height);
}
} // namespace

//==============================================================================
Reverb::Screen::Screen (model::NumericalParameter<int>& room, model::NumericalParameter<int>* onOff,
                        const juce::String& resourceFolder)
    : room_ (room),
      onOff_ (onOff),
      screenFont_ (loadScreenFont (resourceFolder)),
      gestureRecognizer_ (this,
                          [this] (const juce::MouseEvent& e) {
                              // A positive swipe distance steps back, otherwise the step is
                              // forward.
                              frontpanel::stepParameter (room_, ! (frontpanel::swipeDistance (e) > 0));
                          }),
      clickGestureRecognizer_ (this, [this] (const juce::MouseEvent&) { selectNewRoom(); })
{
    setJustificationType (juce::Justification::centred);
    room_.registerObserver (this);
    if (onOff_ != nullptr)
        onOff_->registerObserver (this);
    setFont (screenFont_);
    setText (getRoomName (room_.getValue()), juce::dontSendNotification);
    if (isDesktopHost())
        gestureRecognizer_.setEnabled (false);
    setColour (juce::Label::textColourId, juce::Colours::white);
    applyOnOff();
}

juce::String Reverb::Screen::getRoomName (int n) const
{
    return roomName (n);
}

void Reverb::Screen::applyOnOff()
{
    // Without an on-off parameter the screen counts as switched on.
    const bool on = onOff_ == nullptr || onOff_->getValue() != 0;
    setAlpha (on ? 1.0f : offOpacity);
    setEnabled (on);
}

common::observer::ObserveResult Reverb::Screen::observe (const model::ParameterValueChangedEvent& event)
{
    // One observer serves both parameters, so the event's address tells them apart. The cast makes
    // both sides pointers to the same base, since the typed pointer could differ from it. What is
    // not the switch is taken as a room change.
    if (onOff_ != nullptr && &event.parameter == static_cast<model::Parameter*> (onOff_))
    {
        setColour (juce::Label::textColourId, juce::Colours::white);
        applyOnOff();
    }
    else
    {
        setText (getRoomName (room_.getValue()), juce::dontSendNotification);
    }
    return {};
}

void Reverb::Screen::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Wheel up goes to the room before.
    frontpanel::stepParameter (room_, ! (wheel.deltaY > 0));
}

void Reverb::Screen::paint (juce::Graphics& g)
{
    // Switched off, the screen is dimmed by its own opacity. The look-and-feel would halve a
    // disabled label's text once more, which left the room's name all but invisible on the
    // dark screen, so the name is drawn here at its own colour.
    g.fillAll (findColour (backgroundColourId));
    g.setColour (findColour (textColourId));
    g.setFont (getFont());
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    // The number of lines allowed is what fits the height, but at least one: with a font height of
    // 19, an area 60 high gives 3 and one 15 high gives 0, raised to 1.
    g.drawFittedText (getText(), area, getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / getFont().getHeight())), getMinimumHorizontalScale());
}

void Reverb::Screen::selectNewRoom()
{
    // Checked here as well as through setEnabled(), so that a click on a dimmed screen opens no
    // menu.
    if (onOff_ != nullptr && onOff_->getValue() == 0)
        return;

    // Item k + 1 is the k-th room listed.
    juce::PopupMenu menu;
    const auto rooms = listedValues (0, room_.getMax(), "Reverb: the room list");
    for (size_t k = 0; k < rooms.size(); ++k)
        menu.addItem ((int) k + 1, getRoomName (rooms[k]), true, false);

    // The answer can arrive after the screen has been deleted; the safe pointer is null then and
    // the choice is dropped.
    juce::Component::SafePointer<Screen> self (this);
    DialogHelper::showMenu (
        menu, getScreenBounds(),
        [self, rooms] (int item) {
            // Item 0 means the menu was dismissed. The list is captured by value, so the numbers
            // still match what was shown: with rooms { 0, 1, 2 }, item 3 sets rooms[2] = 2.
            if (self != nullptr && item >= 1 && item <= (int) rooms.size())
                self->room_.setValue (rooms[(size_t) item - 1]);
        },
        {}, this);
}

//==============================================================================
Reverb::Reverb (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup)
    : ParameterSetComponent (resourceFolder, parameterSet)
{
    frontpanel::SectionBuilder builder (*this, "Reverb", mockup);
    // The mockup has to be built before findChild() can look for the screen's placeholder in it.
    builder.buildMockup();
    builder.takeSizeOfBackground();

    auto* placeholder = builder.findChild ("screen");
    auto* room = builder.findIntParameter ("room");
    auto* onOff = builder.findIntParameter ("on-off");
    // The placeholder supplies the bounds of the real screen. Without it or the room parameter no
    // screen is added; the on-off parameter may be absent, which leaves the screen permanently on.
    if (placeholder != nullptr && room != nullptr)
        screen_ = &addChild<Screen> (placeholder->getBounds(), *room, onOff, getResourceFolder());
}

//==============================================================================
RoomSelector::RoomSelector (const model::ParameterSet& parameterSet)
    : ParameterSetComponent ("", parameterSet),
      swipeGestureRecognizer_ (this, [this] (const juce::MouseEvent& e) { scrollThroughRooms (frontpanel::swipeDistance (e) < 0); })
{
    if (auto* room = findRoom())
    {
        // The function is set before registering, so that an event cannot find the observer
        // without one.
        onRoomChanged_.setFunction ([this] (const model::ParameterValueChangedEvent&) { updateRoom(); });
        room->registerObserver (&onRoomChanged_);
    }

    changeRoomButton_ = &addChild<Button> ("buttons/change_room.png", true);
    // The buttons have to exist before their recognizers, which are attached to them.
    changeRoomTap_ = std::make_unique<TapAndClickGestureRecognizer> (changeRoomButton_, [this] (const juce::MouseEvent&) {
        showPopupMenu();
    });
    leftArrow_ = &addChild<Button> ("nav_left.png");
    leftArrowTap_ = std::make_unique<TapAndClickGestureRecognizer> (leftArrow_, [this] (const juce::MouseEvent&) {
        scrollThroughRooms (false);
    });
    rightArrow_ = &addChild<Button> ("nav_right.png");
    rightArrowTap_ = std::make_unique<TapAndClickGestureRecognizer> (rightArrow_, [this] (const juce::MouseEvent&) {
        scrollThroughRooms (true);
    });

    roomLabel_ = &addChild<juce::Label>();
    roomLabel_->setFont (juce::Font (36.0f, juce::Font::plain));
    roomLabel_->setJustificationType (juce::Justification::centred);
    // The label would otherwise keep swipes and wheel moves on the room's name from reaching the
    // selector.
    roomLabel_->setInterceptsMouseClicks (false, false);

    // Needs the label created above; the observer reports later changes, not the present value.
    updateRoom();
    if (isDesktopHost())
        swipeGestureRecognizer_.setEnabled (false);
    // Has to stay after the children are created: the new size triggers resized(), which uses them
    // unchecked.
    setBounds (0, 0, 400, 100);
}

RoomSelector::~RoomSelector() = default;

model::NumericalParameter<int>* RoomSelector::findRoom() const
{
    // Null covers two cases, a missing parameter and one of another type, because dynamic_cast
    // passes a null pointer on. The lookup and its error message are repeated at each call, so
    // callers test the result and need not log.
    auto* room = dynamic_cast<model::NumericalParameter<int>*> (getParameterSet().getParameter ("room").get());
    if (room == nullptr)
        common::Logger::instance().log (common::Logger::Error, "RoomSelector: no integer parameter \"room\"; it selects nothing");
    return room;
}

juce::String RoomSelector::getRoomName (int n) const
{
    return roomName (n);
}

void RoomSelector::updateRoom()
{
    if (auto* room = findRoom())
        roomLabel_->setText (getRoomName (room->getValue()), juce::dontSendNotification);
}

void RoomSelector::scrollThroughRooms (bool forward)
{
    if (auto* room = findRoom())
        frontpanel::stepParameter (*room, forward);
}

void RoomSelector::showPopupMenu()
{
    auto* room = findRoom();
    if (room == nullptr)
        return;

    // Item k + 1 is the k-th room listed.
    juce::PopupMenu menu;
    // The list runs from the parameter's own minimum, so an item number is a position in it and
    // not a room value: with a minimum of 5, if 5 is listed first, item 1 stands for room 5.
    const auto rooms = listedValues (room->getMin(), room->getMax(), "RoomSelector: the room list");
    for (size_t k = 0; k < rooms.size(); ++k)
        menu.addItem ((int) k + 1, getRoomName (rooms[k]), true, false);

    juce::Component::SafePointer<RoomSelector> self (this);
    DialogHelper::showMenu (
        menu, changeRoomButton_->getScreenBounds(),
        [self, rooms] (int item) {
            if (self != nullptr && item >= 1 && item <= (int) rooms.size())
                if (auto* current = self->findRoom())
                    current->setValue (rooms[(size_t) item - 1]);
        },
        {}, this);
}

void RoomSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Wheel up steps forward here, the opposite of Reverb::Screen.
    scrollThroughRooms (wheel.deltaY > 0);
}

void RoomSelector::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0x7f000000));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (juce::Colour (0x7fffffff));
    // The line is centred on the edge of the component, so about half of its 2 pixels is clipped
    // away.
    g.drawRoundedRectangle (area, 5.0f, 2.0f);
}

void RoomSelector::resized()
{
    const auto w = getWidth();
    // Placed first, because the arrows and the label take their positions from this button. If it
    // is 40 high it spans y 20 to 60; arrows 20 high then start at 40 - 10 = 30, and the label is
    // centred at 60 + 10 = 70, spanning 45 to 95 of the height of 100.
    changeRoomButton_->setCentrePosition (w / 2, 40);
    const auto buttonCentreY = changeRoomButton_->getY() + changeRoomButton_->getHeight() / 2;
    leftArrow_->setTopLeftPosition (0, buttonCentreY - leftArrow_->getHeight() / 2);
    rightArrow_->setTopLeftPosition (w - rightArrow_->getWidth(), buttonCentreY - rightArrow_->getHeight() / 2);
    // The width leaves room for both arrows. It is set before the centre, since
    // setCentrePosition() works from the current size.
    roomLabel_->setSize (w - leftArrow_->getWidth() - rightArrow_->getWidth(), 50);
    roomLabel_->setCentrePosition (w / 2, changeRoomButton_->getY() + changeRoomButton_->getHeight() + 10);
}
} // namespace gui
