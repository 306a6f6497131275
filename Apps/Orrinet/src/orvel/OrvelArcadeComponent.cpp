/*
 * Builds the two-channel arcade view: a flight-case picture in the middle, a column of panels per
 * channel laid over it, and a room with cabinet and microphone at either side. The constructor
 * fixes the frame first (menu bar, preset panel, picture) and then runs createChannelUI() for both
 * channels, which takes its geometry from the view's size and the picture's bounds. Parameters are
 * looked up by path, and a missing one leaves out the parts that need it. The rooms place their
 * children in resized() and steer the session's cabinet handler from their buttons.
 */
#include <OrrinetShell/OrvelArcadeComponent.h>

#include "OrvelViewParts.h"

#include <OrrinetShell/SaveCompareButtonManager.h>

#include <VxOrrinet/CabinetAndIRPanel.h>
#include <VxOrrinet/CabinetHandler.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/PresetPanel.h>
#include <VxOrrinet/RoomComponent.h>

#include <VxEcosystemGUI/CabinetInfoDisplay.h>
#include <VxEcosystemGUI/CabinetSelector.h>
#include <VxEcosystemGUI/MicrophoneViews.h>
#include <VxEcosystemGUI/StoreWidgets.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/Reverb.h>
#include <VxGUI/arcade/ArcadeSections.h>

#include <VxEcosystem/Store.h>

#include <VxCommon/ServiceLocator.h>

namespace vx
{
namespace
{
constexpr const char* arcadeView = "OrvelArcadeComponent";
constexpr const char* arcadeRoom = "OrvelArcadeRoomComponent";

/** The picture's border around the columns: 59 pixels left and right, 58 above and below. */
constexpr int columnInsetX = 59, columnInsetY = 58;
/** The power amplifier's bottom edge lies this far below the picture's top. */
constexpr int powerAmpOverlap = 29;
constexpr int sectionGap = 3;

// Halves a length, counting a negative one as 0 and dropping the odd pixel: 7 gives 3, -5 gives 0.
int half (int value)
{
    return juce::jmax (value, 0) / 2;
}
} // namespace

//==============================================================================
OrvelArcadeFlightCase::OrvelArcadeFlightCase (remote::DravonSession& session, const model::ParameterSet& arcadeSet)
    : gui::ParameterSetComponent ("", arcadeSet), session_ (session)
{
}

OrvelArcadeFlightCase::~OrvelArcadeFlightCase() = default;

//==============================================================================
OrvelArcadeRoomComponent::OrvelArcadeRoomComponent (remote::DravonSession& session, const model::ParameterSet& arcadeSet, int centre,
                                                    bool isSecondChannel)
    : gui::ParameterSetComponent ("", arcadeSet), centre_ (centre), isSecondChannel_ (isSecondChannel)
{
    setOpaque (true);
    auto* channel = orvel::findInt (arcadeSet, "channel", arcadeRoom);
    auto* linked = orvel::findSet (arcadeSet, "linked-data", arcadeRoom);
    auto* room = orvel::findInt (arcadeSet, "linked-data/room", arcadeRoom);
    // The handler is chosen by the channel number stored in the set. If it, the linked data or the
    // room is missing, the constructor ends before a child is made, and resized() recognises that
    // by room_.
    cabinetHandler_ = channel != nullptr ? orvel::cabinetHandlerOf (session, channel->getValue(), arcadeRoom) : nullptr;
    if (linked == nullptr || room == nullptr || cabinetHandler_ == nullptr)
        return;

    room_ = &addChild<remote::RoomComponent> (*room);
    const auto roomBounds = room_->getBounds().toDouble() * 0.8;
    room_->setBounds (juce::roundToInt (roomBounds.getX()), juce::roundToInt (roomBounds.getY()), juce::roundToInt (roomBounds.getWidth()),
                      juce::roundToInt (roomBounds.getHeight()));

    roomSelector_ = &addChild<gui::RoomSelector> (*linked);
    roomSelector_->setBounds (roomSelector_->getX(), roomSelector_->getY(), 250, roomSelector_->getHeight());

    cabinetSelector_ = &addChild<ecosystemgui::CabinetSelector> (getResource ("."), *cabinetHandler_, 1.1);
    cabinetSelector_->setBounds (cabinetSelector_->getX(), cabinetSelector_->getY(), ecosystemgui::CabinetSelector::boxWidth,
                                 ecosystemgui::CabinetSelector::boxHeight);
    cabinetSelector_->updateCabinet();

    // The lambdas capture the handler object through this reference, so they stay valid after the
    // constructor returns; the handler must exist as long as the buttons do.
    auto& handler = *cabinetHandler_;
    previousCabinetButton_ = &addChild<gui::Button> (getResource ("nav_left.png"));
    nextCabinetButton_ = &addChild<gui::Button> (getResource ("nav_right.png"));
    // The handler has no neighbour to offer with an empty list.
    previousCabinetButton_->onClick = [&handler] {
        if (auto* cabinet = handler.getPreviousCabinet())
            handler.setCurrentCabinet (*cabinet);
    };
    nextCabinetButton_->onClick = [&handler] {
        if (auto* cabinet = handler.getNextCabinet())
            handler.setCurrentCabinet (*cabinet);
    };

    micSelector_ = &addChild<ecosystemgui::MicSelector> (getResource ("arcade-cab-and-mic"), 0, handler);
    previousMicButton_ = &addChild<gui::Button> (getResource ("nav_left.png"));
    nextMicButton_ = &addChild<gui::Button> (getResource ("nav_right.png"));
    previousMicButton_->onClick = [this] { stepMicrophone (false); };
    nextMicButton_->onClick = [this] { stepMicrophone (true); };
}

OrvelArcadeRoomComponent::~OrvelArcadeRoomComponent() = default;

// Moves slot 0 to the next or previous microphone. cabinetHandler_ is dereferenced unchecked
// because the buttons calling this are made only once the constructor has found it. When the
// handler returns no neighbour, the selection stays as it is.
void OrvelArcadeRoomComponent::stepMicrophone (bool forward)
{
    // The selector shows the first microphone of the cabinet.
    constexpr int slot = 0;
    auto& handler = *cabinetHandler_;
    if (! handler.hasCurrentCabinet())
        return;
    if (auto* microphone = forward ? handler.getNextMicrophone (slot) : handler.getPreviousMicrophone (slot))
        handler.setCurrentMicrophone (*microphone, slot);
}

void OrvelArcadeRoomComponent::resized()
{
    if (room_ == nullptr)
        return;
    const int w = getWidth();
    // cx is the middle of the strip the picture leaves free. With a room 956 wide and centre_ 400,
    // channel 0 gets 556 / 2 = 278 and channel 1 gets 400 + 278 = 678, since there the picture
    // covers the room's left part.
    const int cx = (isSecondChannel_ ? centre_ : 0) + half (w - centre_);

    // The room starts left of this component, which clips it: at w = 956 it sits at -722, or at
    // -622 for channel 1, which thus shows a stretch 100 pixels further left.
    room_->setTopLeftPosition (w / 2 - (isSecondChannel_ ? 1100 : 1200), 0);
    roomSelector_->setCentrePosition (w / 2, 100);

    // The cabinet stands centred on cx with its bottom edge on the floor line at 931.
    auto cabinet = cabinetSelector_->getBounds();
    // The cast cuts towards zero: width 400 gives (int) -199.5 = -199, so the left edge is cx -
    // 199. A selector without a size stays where it is.
    if (cabinet.getWidth() != 0 && cabinet.getHeight() != 0)
        cabinetSelector_->setTopLeftPosition (cx + (int) ((1.0 - cabinet.getWidth()) * 0.5), 931 - cabinet.getHeight());
    cabinet = cabinetSelector_->getBounds();
    // Puts the arrows' middle 80 pixels above the cabinet's bottom: with 931 and a button 40 high,
    // y is 931 - 20 - 80 = 831.
    const int arrowsY = cabinet.getBottom() - previousCabinetButton_->getHeight() / 2 - 80;
    previousCabinetButton_->setTopLeftPosition (cabinet.getX(), arrowsY);
    nextCabinetButton_->setTopLeftPosition (cabinet.getRight() - nextCabinetButton_->getWidth(), arrowsY);

    micSelector_->setTopLeftPosition (cx - 250, 797);
    previousMicButton_->setTopLeftPosition (cx - 120, 860);
    nextMicButton_->setTopLeftPosition (cx + 120 - nextMicButton_->getWidth(), 860);
}

//==============================================================================
OrvelArcadeComponent::OrvelArcadeComponent (remote::DravonSession& session, const MenuFactory& menus)
    : gui::ParameterSetComponent ("", orvel::unitSetOf (session)), session_ (session)
{
    setOpaque (true);
    const auto menubar = orvel::addMenuBarAndMask (*this, menus, "orvel/arcade_soft_mask.png");
    const int menubarBottom = menubar.getBottom();

    auto* preset = orvel::addPresetPanel (*this, session_, "orvel/preset_arcade_orvel.vxcd", menubarBottom, arcadeView);
    if (auto* knob = orvel::findCompareKnob (preset, arcadeView))
        compareButtonManager_ = std::make_unique<SaveCompareButtonManager> (session_, *knob);

    // Centred under the menu bar and standing on the view's bottom edge.
    flightCaseImage_ = &addChild<gui::BackgroundImage> (0, menubarBottom, getResource ("orvel/flightcase-arcade.png"));
    // getHeight() is read before setBoundsToChildrenBounds(), so the view must have its height by
    // now. Across, a bar 1920 wide at 0 and a picture 800 wide give x = 960 - 400 = 560.
    flightCaseImage_->setTopLeftPosition (menubar.getX() + menubar.getWidth() / 2 - flightCaseImage_->getWidth() / 2,
                                          getHeight() - flightCaseImage_->getHeight());

    const int top = preset != nullptr ? preset->getBottom() : menubarBottom;
    // Both calls measure the picture and the view, so they come after the picture is placed and
    // before the view is fitted to its children.
    createChannelUI (0, top);
    createChannelUI (1, top);
    setBoundsToChildrenBounds();
}

OrvelArcadeComponent::~OrvelArcadeComponent()
{
    // The blink must stop before the knob goes with the preset panel.
    compareButtonManager_.reset();
}

void OrvelArcadeComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void OrvelArcadeComponent::createChannelUI (int channel, int top)
{
    const auto view = getBounds();
    const auto picture = flightCaseImage_->getBounds();

    // Every width and height is kept at 0 or more, whatever the picture measures.
    const int innerWidth = juce::jmax (picture.getWidth() - 2 * columnInsetX, 0);
    const int innerHeight = juce::jmax (picture.getHeight() - 2 * columnInsetY, 0);
    // For a picture 800 pixels wide at x = 560, innerWidth is 682 and a column 682 - 345 = 337
    // wide. Channel 0 spans 619 to 956 and channel 1 spans 964 to 1301, with 8 pixels between
    // them.
    const int columnWidth = juce::jmax (innerWidth - (innerWidth / 2 + 4), 0);
    const int columnX = picture.getX() + columnInsetX + (channel == 1 ? innerWidth / 2 + 4 : 0);
    const int columnY = picture.getY() + columnInsetY;
    const int halfX = channel == 1 ? half (view.getWidth()) + 4 : 0;
    const int halfWidth = juce::jmax (view.getWidth() - (half (view.getWidth()) + 4), 0);
    // The side areas reach 2 pixels under the picture: view 1920 and picture 800 give s = 1358,
    // while the picture ends at 1360. Both areas are then 562 wide.
    const int s = half (view.getWidth()) + picture.getWidth() / 2 - 2;
    const int sideX = channel == 1 ? s : 0;
    const int sideWidth = juce::jmax (view.getWidth() - s, 0);

    const auto path = "channel-" + juce::String (channel);
    // Each lookup starts in the set found before it, so linked is null when any step failed and
    // one test covers all three.
    auto* channelSet = orvel::findSet (getParameterSet(), path, arcadeView);
    auto* arcade = channelSet != nullptr ? orvel::findSet (*channelSet, "data/arcade", arcadeView) : nullptr;
    auto* linked = arcade != nullptr ? orvel::findSet (*arcade, "linked-data", arcadeView) : nullptr;
    if (linked == nullptr)
        return;

    auto flightCase = std::make_unique<OrvelArcadeFlightCase> (session_, *arcade);
    auto& boost = flightCase->addChild<gui::arcade::Boost> (*arcade, flightCase->getResource ("arcade-flightcase/boost"));
    auto& tone = flightCase->addChild<gui::arcade::ToneSelector> (*linked, flightCase->getResource ("arcade-flightcase/tone"),
                                                                 "tone_orvel.vxcd");
    auto& contour = flightCase->addChild<gui::arcade::Contour> (*linked, flightCase->getResource ("arcade-flightcase/contour"),
                                                               "contour_orvel.vxcd");
    auto& harmonics = flightCase->addChild<gui::arcade::Harmonics> (*arcade, flightCase->getResource ("arcade-flightcase/harmonics"));
    harmonics.updateVisibility();
    auto& distance = flightCase->addChild<gui::arcade::DistancePanel> (*linked, flightCase->getResource ("arcade-flightcase/distance"),
                                                                      "distance_orvel.vxcd");
    auto& compressor = flightCase->addChild<gui::arcade::CompressorArcade> (*arcade, flightCase->getResource ("arcade-flightcase/compressor"));
    auto& level = flightCase->addChild<gui::arcade::MasterLevel> (*arcade, flightCase->getResource ("arcade-flightcase/level"),
                                                                 "level_orvel.vxcd");
    // The compressor goes above the distance panel, unlike the order they are made in.
    int y = 0;
    for (juce::Component* panel : { (juce::Component*) &boost, (juce::Component*) &tone, (juce::Component*) &contour,
                                    (juce::Component*) &harmonics, (juce::Component*) &compressor, (juce::Component*) &distance,
                                    (juce::Component*) &level })
    {
        panel->setTopLeftPosition (0, y);
        y = panel->getBottom() + sectionGap;
    }
    // The size comes from the picture, not from the panels, so a stack taller than innerHeight is
    // clipped at the bottom.
    flightCase->setBounds (0, 0, columnWidth, innerHeight);
    addUnnamedChild (flightCase.get())->setTopLeftPosition (columnX, columnY);
    flightCase.release();

    // Added to the view, not to the column: its bottom edge lies 29 pixels below the picture's top
    // and the column begins at 58, so the column would clip it away.
    auto& amplifier = addChild<gui::arcade::PowerAmplifier> (*arcade, getResource ("arcade-flightcase/power-amp"), "p_amp_orvel.vxcd");
    amplifier.setTopLeftPosition (columnX + columnWidth / 2 - amplifier.getWidth() / 2, picture.getY() + powerAmpOverlap - amplifier.getHeight());

    auto& room = addChild<OrvelArcadeRoomComponent> (session_, *arcade, picture.getWidth() / 2, channel == 1);
    room.setBounds (halfX, 0, halfWidth, view.getHeight());
    // The room was added after the picture and the column and would cover them if it stayed in
    // front.
    room.toBack();

    auto* handler = orvel::cabinetHandlerOf (session_, channel, arcadeView);
    auto* miking = orvel::findInt (*arcade, "linked-data/miking/on-off", arcadeView);
    auto* sessionModel = session_.getSessionModel();
    // The column, the amplifier and the room stay when this fails; the side widgets and the
    // silence indicator are left out.
    if (handler == nullptr || miking == nullptr || sessionModel == nullptr || sessionModel->getParameterSet() == nullptr)
        return;

    // One handler fills both handler parameters and the user IR one is null, where the simulation
    // view passes separate objects.
    auto& panel = addChild<remote::CabinetAndIRPanel> ("orvel/cabinet_arcade.vxcd", *sessionModel->getParameterSet(), *handler, *handler,
                                                       nullptr, *arcade, *miking, getResource ("cab-preset-panel"));
    if (panel.getWidth() != 0 && panel.getHeight() != 0)
        panel.setTopLeftPosition (sideX + (int) ((sideWidth - panel.getWidth()) * 0.5), view.getHeight() - panel.getHeight());

    // The 200 pixel strip keeps 20 pixels from the panel's outer edge, left for channel 0 and
    // right for channel 1. Its height of 0 is replaced by the cart's own.
    const juce::Rectangle<int> cartArea (channel == 1 ? panel.getRight() - 220 : panel.getX() + 20, top + 40, 200, 0);
    // Without a store the send panel starts at top + 60; a cart 90 high pushes it down to top +
    // 150.
    int cartBottom = cartArea.getY();
    if (auto* store = common::ServiceLocator::instance().getServiceInstance<ecosystem::Store> (ecosystem::DefaultStore::serviceKey))
    {
        auto& cart = addChildNotVisible<ecosystemgui::CartActionsComponent> (getResource ("cart"), *handler, nullptr, *store, true);
        cart.setBounds (cartArea.withHeight (cart.getHeight()));
        cartBottom = cart.getBottom();
    }
    else
        orvel::logMissing (arcadeView, "no store for the cart");

    auto& send = addChildNotVisible<ecosystemgui::PreviewCabActionsComponent> ("", *handler, nullptr, true);
    send.setBounds (cartArea.getX(), cartBottom + 20, 200, send.getHeight() + 25);

    // Ends 600 pixels above the view's bottom: height 1080 and top 150 give y = 120 and a height
    // of 960 - 600 = 360.
    addChild<ecosystemgui::CabinetInfoDisplay> (*handler, false, 0.8f)
        .setBounds (sideX + 5, top - 30, juce::jmax (sideWidth - 10, 0), juce::jmax (juce::jmax (view.getHeight() - (top - 30), 0) - 600, 0));

    if (auto* silence = orvel::findInt (*arcade, "linked-data/output/store-silence", arcadeView))
    {
        auto& indicator = addChild<ecosystemgui::SilenceIndicator> (*silence, getResource ("common/images"));
        indicator.setCentrePosition (sideX + sideWidth / 2, view.getHeight() / 2 + 150);
        // It shows itself while the unit stores silence.
        indicator.setVisible (false);
    }
}
} // namespace vx
