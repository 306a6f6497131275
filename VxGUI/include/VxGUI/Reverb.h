#pragma once

#include <VxGUI/GestureRecognizer.h>
#include <VxGUI/ParameterSetComponent.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>

#include <JuceHeader.h>

#include <memory>

namespace gui
{
class Button;

/** The reverb section: its mockup with a screen, in the mockup's placeholder "screen", that
    names the room ("room") in the screen font and dims while the reverb is off ("on-off" 0).
    The wheel and, on tablets and phones, a horizontal swipe step through the rooms, wrapping
    around; a tap lists rooms 0 up to the highest while the reverb is on. */
class Reverb : public ParameterSetComponent
{
public:
    class Screen : public juce::Label, public common::Observer<model::ParameterValueChangedEvent>
    {
    public:
        /** The parameters must not be null. */
        Screen (model::NumericalParameter<int>& room, model::NumericalParameter<int>* onOff, const juce::String& resourceFolder);

        /** The user message "Common/RoomNames/<n>". */
        juce::String getRoomName (int n) const;

        /** Lists the rooms in a menu, while the reverb is on; the one chosen becomes the room. */
        void selectNewRoom();

        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;
        common::observer::ObserveResult observe (const model::ParameterValueChangedEvent& event) override;

        const HorizontalSwipeGestureRecognizer& getSwipeRecognizer() const noexcept { return gestureRecognizer_; }

        /** The opacity while the reverb is off: dimmed, yet the white name still reads on the
            screen's dark recess (about 5.3:1 on #0B0B0D, where 0.3 gave 2.6:1). */
        static constexpr float offOpacity = 0.5f;

    private:
        void applyOnOff();

        model::NumericalParameter<int>& room_;
        model::NumericalParameter<int>* onOff_;
        juce::Font screenFont_;
        HorizontalSwipeGestureRecognizer gestureRecognizer_;
        TapAndClickGestureRecognizer clickGestureRecognizer_;
    };

    Reverb (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, const juce::String& mockup);

    /** Null when the mockup or the set lacked what it needs. */
    Screen* getScreen() const noexcept { return screen_; }

private:
    Screen* screen_ = nullptr;
};

/** A translucent box that picks the room ("room"): arrows step through the rooms, wrapping
    around, the button in the middle lists them all, and the room's name shows below in large
    type. The wheel steps forwards on wheel up; on tablets and phones a swipe to the left steps
    forwards. */
class RoomSelector : public ParameterSetComponent
{
public:
    explicit RoomSelector (const model::ParameterSet& parameterSet);
    ~RoomSelector() override;

    /** The user message "Common/RoomNames/<n>". */
    juce::String getRoomName (int n) const;

    /** The label shows the current room's name. */
    void updateRoom();

    /** One room forwards (or backwards), wrapping around. */
    void scrollThroughRooms (bool forward);

    /** Lists the rooms from the lowest to the highest; the one chosen becomes the room. */
    void showPopupMenu();

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    Button& getChangeRoomButton() const noexcept { return *changeRoomButton_; }
    Button& getLeftArrow() const noexcept { return *leftArrow_; }
    Button& getRightArrow() const noexcept { return *rightArrow_; }
    juce::Label& getRoomLabel() const noexcept { return *roomLabel_; }
    const HorizontalSwipeGestureRecognizer& getSwipeRecognizer() const noexcept { return swipeGestureRecognizer_; }

private:
    model::NumericalParameter<int>* findRoom() const;

    Button* changeRoomButton_ = nullptr;
    Button* leftArrow_ = nullptr;
    Button* rightArrow_ = nullptr;
    juce::Label* roomLabel_ = nullptr;
    common::ObserverFunction<model::ParameterValueChangedEvent> onRoomChanged_;
    HorizontalSwipeGestureRecognizer swipeGestureRecognizer_;
    std::unique_ptr<TapAndClickGestureRecognizer> changeRoomTap_;
    std::unique_ptr<TapAndClickGestureRecognizer> leftArrowTap_;
    std::unique_ptr<TapAndClickGestureRecognizer> rightArrowTap_;
};
} // namespace gui
