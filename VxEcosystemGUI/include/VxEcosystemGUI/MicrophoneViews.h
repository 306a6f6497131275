#pragma once

#include <VxEcosystemGUI/CabinetHandler.h>

#include <VxGUI/GestureRecognizer.h>
#include <VxGUI/ImageWidgets.h>
#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/OverlayComponents.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <memory>
#include <vector>

namespace ecosystemgui
{
/** The picture of one slot's microphone ("mic.png", "mic_dyn.png" or "mic_rib.png" by kind)
    with its name shown briefly after each change; the wheel over the picture steps through the
    cabinet's microphones. */
class MicSelector : public gui::ParameterSetComponent, public common::Observer<CabinetHandler::MicrophoneChangedEvent>
{
public:
    MicSelector (juce::StringRef resourceFolder, int slot, CabinetHandler& handler);
    ~MicSelector() override;

    /** Picture and name of the slot's microphone; without a cabinet nothing changes. */
    void valueChanged();

    common::observer::ObserveResult observe (const CabinetHandler::MicrophoneChangedEvent&) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override;

    gui::MultiStateImage& getImage() const noexcept { return *image_; }
    gui::MouseOverLabel& getLabel() const noexcept { return *label_; }

private:
    int index_;
    CabinetHandler& handler_;
    gui::MultiStateImage* image_ = nullptr;
    gui::MouseOverLabel* label_ = nullptr;
};

/** A small screen with one slot's microphone name in the screen font. The wheel, a horizontal
    swipe (desktop only) and a menu of the cabinet's microphones change it; while its off
    parameter is not 0 it is dimmed and takes no input. */
class MicrophoneScreen : public gui::CompositeComponent
{
public:
    MicrophoneScreen (int slot, model::NumericalParameter<int>& offParameter, juce::StringRef resourceFolder,
                      CabinetHandler& handler);
    ~MicrophoneScreen() override;

    /** The menu of the current cabinet's microphones (nothing while off or without a cabinet). */
    void showMenu();

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void parentHierarchyChanged() override;
    void enablementChanged() override;
    void resized() override;

    juce::Label& getLabel() noexcept { return label_; }
    gui::HorizontalSwipeGestureRecognizer& getSwipeRecognizer() noexcept { return gestureRecognizer_; }

private:
    bool acceptsInput() const;
    void select (const ecosystem::Microphone* microphone);
    void swiped (const juce::MouseEvent& event);
    void applyEnablement();
    void showCurrentMicrophone();

    juce::Label label_;
    model::NumericalParameter<int>& offParameter_;
    CabinetHandler& handler_;
    int index_;
    gui::HorizontalSwipeGestureRecognizer gestureRecognizer_;
    gui::TapAndClickGestureRecognizer clickGestureRecognizer_;
    common::ObserverFunction<model::ParameterValueChangedEvent> parameterValueChanged_;
    common::ObserverFunction<CabinetHandler::MicrophoneChangedEvent> microphoneChanged_;
    juce::PopupMenu menu_;
};

/** The strip of one microphone, built from its mockup, with a microphone screen on it; a press
    or a wheel move on its placement controls makes this microphone the active one. */
class MicStrip : public gui::ParameterSetComponent
{
public:
    /** Makes its microphone the active one on any press or wheel move. */
    class MicSwitcher : public juce::MouseListener
    {
    public:
        MicSwitcher (model::NumericalParameter<int>& activeMicrophone, int microphoneIndex)
            : activeMic (activeMicrophone), micIndex (microphoneIndex)
        {
        }

        void mouseDown (const juce::MouseEvent&) override { activeMic.setValue (micIndex); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { activeMic.setValue (micIndex); }

        model::NumericalParameter<int>& activeMic;
        int micIndex;
    };

    MicStrip (const model::ParameterSet& microphoneSet, const model::ParameterSet& mockupSet, juce::StringRef resourceFolder,
              CabinetHandler& handler, model::NumericalParameter<int>& activeMicrophone,
              model::NumericalParameter<int>& offParameter, const juce::String& mockup);
    ~MicStrip() override;

    MicrophoneScreen* getScreen() const noexcept { return screen_; }

private:
    MicSwitcher micSwitcher_;
    std::vector<juce::Component::SafePointer<juce::Component>> listenedTo_;
    MicrophoneScreen* screen_ = nullptr;
};

/** The A/B switch of the two microphones: a picture of each ("mic.png" in the states "cond",
    "dyn", "ribbon"), their labels and a two-state knob on "simulation/active-mic". A click or
    the wheel switches; hidden without a cabinet or in a preview mode. */
class MicrophoneSwitcher : public gui::ParameterSetComponent
{
public:
    MicrophoneSwitcher (const model::ParameterSet& set, juce::StringRef resourceFolder, CabinetHandler& handler);
    ~MicrophoneSwitcher() override;

    /** Pictures of the slots, layout and visibility. */
    void updateView (const std::vector<int>& slots);

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    gui::MultiStateImage& getImageA() const noexcept { return *imageA_; }
    gui::MultiStateImage& getImageB() const noexcept { return *imageB_; }
    juce::Label& getLabelA() const noexcept { return *labelA_; }
    juce::Label& getLabelB() const noexcept { return *labelB_; }
    gui::IntParameterMultiStateKnob& getKnob() const noexcept { return *knob_; }

private:
    gui::MultiStateImage* createImage();
    juce::Label* createLabel (const juce::String& text);
    void step (int direction);

    model::NumericalParameterImpl<int> missing_; // stands for a parameter the set lacks
    model::NumericalParameter<int>& activeMic_;
    model::NumericalParameter<int>& speakerMode_;
    CabinetHandler& handler_;
    gui::MultiStateImage* imageA_ = nullptr;
    gui::MultiStateImage* imageB_ = nullptr;
    gui::IntParameterMultiStateKnob* knob_ = nullptr;
    juce::Label* labelA_ = nullptr;
    juce::Label* labelB_ = nullptr;
    gui::TapAndClickGestureRecognizer clickGestureRecognizer_;
    common::ObserverFunction<CabinetHandler::MicrophoneChangedEvent> microphoneObserver_;
    common::ObserverFunction<model::ParameterValueChangedEvent> speakerModeParameterChanged_;
};
} // namespace ecosystemgui
