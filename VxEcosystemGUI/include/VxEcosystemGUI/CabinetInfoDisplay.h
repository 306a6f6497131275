#pragma once

#include <VxEcosystemGUI/CabinetHandler.h>

#include <VxGUI/CompositeComponent.h>
#include <VxGUI/ImageWidgets.h>

#include <VxCommon/Observer.h>
#include <VxCommon/Property.h>

#include <cstdint>

namespace ecosystemgui
{
/** A translucent panel over the cabinet picture with the current cabinet's name, studio,
    description and microphones. The close button collapses it to an info button, which opens
    it again. A panel bound to the "showCabinetInformation" preference shows what the preference
    says, and its buttons change the preference, so every bound panel follows; an unbound panel
    keeps its own state and starts collapsed. While no cabinet is current there is nothing to
    tell: the panel shows nothing at all, neither its content nor its info button, and comes
    back in its state once a cabinet is chosen. Clicks on its empty parts reach what lies below. */
class CabinetInfoDisplay : public gui::CompositeComponent
{
public:
    enum Visibility : std::int32_t
    {
        collapsed = 0,
        open = 1
    };

    /** fontScale multiplies the texts' heights (32 description, 48 name, 28 studio). */
    CabinetInfoDisplay (CabinetHandler& handler, bool followsPreference, float fontScale);
    ~CabinetInfoDisplay() override;

    void setVisibility (Visibility visibility);

    /** Fills the texts from the current cabinet; without one they stay as they were and the
        panel shows nothing. */
    void updateCabinet();

    bool isOpen() const noexcept { return content_.isVisible(); }

    juce::TextEditor& getDescription() const noexcept { return *description_; }
    juce::Label& getNameLabel() const noexcept { return *nameLabel_; }
    juce::Label& getStudioLabel() const noexcept { return *byLabel_; }
    gui::Button& getCloseButton() const noexcept { return *closeButton_; }
    gui::Button& getInfoButton() const noexcept { return *infoButton_; }
    juce::Component& getContent() noexcept { return content_; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void applyPreference();
    /** Shows the content (open) or the info button (collapsed), or neither without a cabinet. */
    void show (bool open);

    common::ObserverFunction<common::PropertyChangeEvent> propertyChanged_;
    CabinetHandler& handler_;
    bool followsPreference_;
    juce::TextEditor* description_ = nullptr;
    juce::Label* nameLabel_ = nullptr;
    juce::Label* byLabel_ = nullptr;
    gui::Button* closeButton_ = nullptr;
    gui::CompositeComponent content_;
    gui::Button* infoButton_ = nullptr;
    bool open_ = false;
    common::ObserverFunction<CabinetHandler::CabinetChangedEvent> cabinetChanged_;
};
} // namespace ecosystemgui
