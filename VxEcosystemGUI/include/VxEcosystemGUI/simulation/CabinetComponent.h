#pragma once

#include <VxEcosystemGUI/CabinetHandler.h>
#include <VxEcosystemGUI/CabinetPositioner.h>

#include <VxGUI/GestureRecognizer.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/OverlayComponents.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxCommon/Observer.h>

namespace ecosystemgui::simulation
{
/** The picture of the handler's current cabinet, drawn to real scale and placed so that the
    cabinet's microphone point falls on the anchor (in the parent's coordinates). The wheel (or,
    on tablet and phone hosts, a horizontal swipe) steps to the next or previous cabinet; hovering
    shows the cabinet's name. Only opaque parts of the picture take the mouse, so clicks on the
    transparent rest reach what lies behind.

    With an info component, an info button on the cabinet's upper right corner shows and hides
    it; the component is never deleted here. */
class CabinetComponent : public gui::ParameterSetComponent,
                         public common::Observer<CabinetHandler::CabinetChangedEvent>
{
public:
    CabinetComponent (juce::StringRef resourceFolder, CabinetHandler& handler, int anchorX, int anchorY,
                      juce::Component* infoComponent);
    ~CabinetComponent() override;

    /** Shows the handler's current cabinet; without one nothing changes. */
    void updateCabinet();

    common::observer::ObserveResult observe (const CabinetHandler::CabinetChangedEvent& event) override;

    /** Sizes and places the picture of the cabinet. */
    virtual void updateCabinetImage (const ecosystem::Cabinet& cabinet);

    /** Where the info button's centre goes: the visible cabinet's upper right corner. */
    juce::Point<int> getInfoButtonPosition() const;

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override;

    // The owner moves the anchor or turns the cabinet round, then calls updateCabinet().
    void setAnchor (int x, int y) noexcept { anchorX_ = x, anchorY_ = y; }
    juce::Point<int> getAnchor() const noexcept { return { anchorX_, anchorY_ }; }
    void setSide (CabinetPositioner::CabinetSide side) noexcept { side_ = side; }
    CabinetPositioner::CabinetSide getSide() const noexcept { return side_; }

    gui::BackgroundImage& getPicture() const noexcept { return *picture_; }
    gui::MouseOverLabel& getNameLabel() const noexcept { return *nameLabel_; }
    /** Null without an info component. */
    gui::Button* getInfoButton() const noexcept { return infoButton_; }
    gui::HorizontalSwipeGestureRecognizer& getSwipeRecognizer() noexcept { return gestureRecognizer_; }

protected:
    CabinetHandler& getHandler() const noexcept { return handler_; }

private:
    void createInfoButton();
    void swiped (const juce::MouseEvent& event);
    bool hitsPicture (int x, int y) const;

    CabinetHandler& handler_;
    int anchorX_;
    int anchorY_;
    gui::BackgroundImage* picture_ = nullptr;
    gui::MouseOverLabel* nameLabel_ = nullptr;
    CabinetPositioner::CabinetSide side_ = CabinetPositioner::front;
    gui::Button* infoButton_ = nullptr;
    juce::Component* infoComponent_;
    gui::HorizontalSwipeGestureRecognizer gestureRecognizer_;
};
} // namespace ecosystemgui::simulation
