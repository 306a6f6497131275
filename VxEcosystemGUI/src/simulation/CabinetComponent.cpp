/*
 * Shows the current cabinet's picture with its name over it, and steps through the cabinets by
 * wheel or swipe. Input does not redraw anything itself: it sets the handler's current cabinet,
 * and the change event comes back through observe() to updateCabinet(). The component moves and
 * resizes with each cabinet so that its anchor point stays put in the parent. hitTest() limits the
 * mouse to the picture's shape and the info button.
 */
#include <VxEcosystemGUI/simulation/CabinetComponent.h>

#include <VxCommon/RuntimeEnvironment.h>

namespace ecosystemgui::simulation
{
CabinetComponent::CabinetComponent (juce::StringRef resourceFolder, CabinetHandler& handler, int anchorX, int anchorY,
                                    juce::Component* infoComponent)
    : gui::ParameterSetComponent (resourceFolder),
      handler_ (handler),
      anchorX_ (anchorX),
      anchorY_ (anchorY),
      infoComponent_ (infoComponent),
      gestureRecognizer_ (this, [this] (const juce::MouseEvent& e) { swiped (e); })
{
    picture_ = &addChild<gui::BackgroundImage> (common::URIInfo());
    // The picture and the name let the mouse through, so clicks and swipes on them reach this
    // component.
    picture_->setInterceptsMouseClicks (false, false);

    nameLabel_ = &addChild<gui::MouseOverLabel> (juce::StringRef(), static_cast<juce::Component*> (this));
    nameLabel_->getLabel().setFont (juce::Font (64.0f));
    nameLabel_->setInterceptsMouseClicks (false, false);

    // The button has to exist before updateCabinet(), which places it on the picture. That first
    // update is made by hand, as the observer is registered after it.
    createInfoButton();
    updateCabinet();
    handler_.getCabinetChangedSubject().registerObserver (this);
    setBoundsToChildrenBounds();

    // Swipes are for touch hosts; the desktop steps with the wheel.
    if (common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost)
        gestureRecognizer_.setEnabled (false);
}

CabinetComponent::~CabinetComponent() = default;

void CabinetComponent::createInfoButton()
{
    // Without an info component there is no button, so infoButton_ may be null and is tested
    // wherever it is used.
    if (infoComponent_ == nullptr)
        return;

    infoButton_ = &addChild<gui::Button> ("infos.png", true);
    infoButton_->onClick = [this]
    {
        if (infoComponent_ != nullptr)
            infoComponent_->setVisible (! infoComponent_->isVisible());
    };
}

void CabinetComponent::updateCabinet()
{
    // With no current cabinet, the last picture and name stay as they are.
    if (! handler_.hasCurrentCabinet() || handler_.getCurrentCabinet() == nullptr)
        return;

    const auto& cabinet = *handler_.getCurrentCabinet();
    // Goes first because it sets this component's size, which the label takes over below.
    updateCabinetImage (cabinet);

    nameLabel_->setSize (getWidth(), getHeight());
    const auto pictureBounds = picture_->getBounds();
    nameLabel_->setCentrePosition (pictureBounds.getX() + pictureBounds.getWidth() / 2,
                                   pictureBounds.getY() + pictureBounds.getHeight() / 2);
    nameLabel_->setText (cabinet.name.get());

    if (infoButton_ != nullptr)
        infoButton_->setCentrePosition (getInfoButtonPosition());
}

common::observer::ObserveResult CabinetComponent::observe (const CabinetHandler::CabinetChangedEvent&)
{
    updateCabinet();
    repaint();
    return {};
}

void CabinetComponent::updateCabinetImage (const ecosystem::Cabinet& cabinet)
{
    CabinetPositioner positioner (handler_, cabinet, side_);
    const auto width = positioner.scaled (CabinetPositioner::referenceWidth);
    const auto height = positioner.scaled (CabinetPositioner::referenceHeight);

    const auto& image = positioner.getImage();
    // An invalid image or an empty size gives a blank picture, so rescaled() is never asked for a
    // zero or negative size.
    picture_->setImage (image.isValid() && width > 0 && height > 0 ? image.rescaled (width, height) : juce::Image(), true);

    const auto microphoneX = (int) positioner.getMicrophonePosition().x;
    // Shifts the component so that the microphone's x and the cabinet's yOffset fall on the
    // anchor. With anchorX_ 400 and a scaled microphone x of 150, the left edge goes to 250.
    setTopLeftPosition (anchorX_ - positioner.scaled (microphoneX), anchorY_ - positioner.scaled (cabinet.yOffset.get()));
    repaint();
    setSize (width, height);
}

bool CabinetComponent::hitsPicture (int x, int y) const
{
    return gui::BackgroundImage::PixelTester::hitTest (this, x, y, *picture_);
}

// Finds the picture's visible edge by halving. lo keeps the answer of the starting point and hi
// closes in until the two are neighbours: from centre 100 to right edge 200 the first probe is
// 150. It expects the answer to change once along the line; with several changes it finds one of
// them.
juce::Point<int> CabinetComponent::getInfoButtonPosition() const
{
    const auto bounds = picture_->getBounds();
    const auto cx = bounds.getX() + bounds.getWidth() / 2;
    const auto cy = bounds.getY() + bounds.getHeight() / 2;

    // The right edge on the middle row, then the upper edge on the middle column.
    auto lo = cx, hi = bounds.getRight();
    auto reference = hitsPicture (cx, cy);
    while (hi > lo + 1)
    {
        const auto mid = (lo + hi) / 2;
        (hitsPicture (mid, cy) == reference ? lo : hi) = mid;
    }
    const auto x = hitsPicture (hi, cy) ? hi : lo;

    lo = bounds.getY();
    hi = bounds.getY() + bounds.getHeight() / 2;
    reference = hitsPicture (cx, bounds.getY());
    while (hi > lo + 1)
    {
        const auto mid = (lo + hi) / 2;
        (hitsPicture (cx, mid) == reference ? lo : hi) = mid;
    }
    const auto y = hitsPicture (cx, lo) ? lo : hi;

    const auto buttonWidth = infoButton_ != nullptr ? infoButton_->getWidth() : 0;
    const auto buttonHeight = infoButton_ != nullptr ? infoButton_->getHeight() : 0;
    // Keeps the button's centre half its size away from the right and upper edges: 40 wide in a
    // component of 300, it goes no further than 280.
    return { juce::jmin (x, getWidth() - buttonWidth / 2), juce::jmax (y, buttonHeight / 2) };
}

void CabinetComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A positive delta goes back and any other goes forward. A null answer leaves the current
    // cabinet in place.
    const auto* cabinet = wheel.deltaY > 0 ? handler_.getPreviousCabinet() : handler_.getNextCabinet();
    if (cabinet != nullptr)
        handler_.setCurrentCabinet (*cabinet);
}

void CabinetComponent::swiped (const juce::MouseEvent& event)
{
    // A drag to the right goes back: from x 300 to 380, dx is 80 and the previous cabinet is
    // chosen.
    const auto dx = juce::roundToInt (event.position.x - event.mouseDownPosition.x);
    const auto* cabinet = dx > 0 ? handler_.getPreviousCabinet() : handler_.getNextCabinet();
    if (cabinet != nullptr)
        handler_.setCurrentCabinet (*cabinet);
}

bool CabinetComponent::hitTest (int x, int y)
{
    // The button is asked in its own coordinates: asked with ours, a button answers yes for
    // any point, and the whole box would hide what lies behind the transparent picture.
    if (infoButton_ != nullptr && infoButton_->isVisible() && infoButton_->getBounds().contains (x, y)
        && infoButton_->hitTest (x - infoButton_->getX(), y - infoButton_->getY()))
        return true;
    return hitsPicture (x, y);
}
} // namespace ecosystemgui::simulation
