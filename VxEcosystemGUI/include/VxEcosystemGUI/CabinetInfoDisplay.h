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
    keeps its own state and starts collapsed. Clicks on its empty parts reach what lies below. */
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

    /** Fills the texts from the current cabinet; without one they stay as they were. */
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

    common::ObserverFunction<common::PropertyChangeEvent> propertyChanged_;
    CabinetHandler& handler_;
    bool followsPreference_;
    juce::TextEditor* description_ = nullptr;
    juce::Label* nameLabel_ = nullptr;
    juce::Label* byLabel_ = nullptr;
    gui::Button* closeButton_ = nullptr;
    gui::CompositeComponent content_;
    gui::Button* infoButton_ = nullptr;
    common::ObserverFunction<CabinetHandler::CabinetChangedEvent> cabinetChanged_;
};
} // namespace ecosystemgui
