#pragma once

#include <VxEcosystemGUI/UserIRHandler.h>
#include <VxEcosystemGUI/UserIRMenuBuilder.h>
#include <VxEcosystemGUI/UserIRSelectorHelper.h>

#include <VxGUI/CompositeComponent.h>

#include <VxModel/Parameter.h>
#include <VxModel/ParameterSet.h>

#include <VxCommon/Observer.h>

#include <memory>

namespace ecosystemgui
{
/** The compact strip of a channel playing a user IR, built from its mockup; its screen, put
    where the mockup's "main-group/screen" lies, shows the IR's name and chooses IRs. */
class UserIRStrip : public gui::CompositeComponent
{
public:
    /** The IR's name in the screen font. While the channel's "mute" is not 0 the name is
        dimmed and taps and wheel moves do nothing: a muted channel cannot change its IR. */
    class Screen : public gui::CompositeComponent
    {
    public:
        Screen (juce::StringRef resourceFolder, const model::ParameterSet& parameterSet, UserIRHandler& handler,
                std::unique_ptr<UserIRMenuBuilder> builder);

        void resized() override;

        const juce::Label& getLabel() const noexcept { return label_; }

    private:
        bool isMuted() const { return mute_ != nullptr && mute_->getValue() != 0; }
        void showMute();

        const model::ParameterSet& parameterSet_;
        UserIRHandler& handler_;
        juce::Font font_;
        juce::Label label_;
        model::NumericalParameter<int>* mute_ = nullptr;
        common::ObserverFunction<model::ParameterValueChangedEvent> parameterValueChanged_;
        common::ObserverFunction<UserIRHandler::UserIRChangedEvent> irChanged_;
        UserIRSelectorHelper selector_;
    };

    UserIRStrip (const model::ParameterSet& parameterSet, juce::StringRef resourceFolder, UserIRHandler& handler,
                 std::unique_ptr<UserIRMenuBuilder> builder, const juce::String& mockupFile);

    Screen& getScreen() const noexcept { return *screen_; }

private:
    Screen* screen_ = nullptr;
};
} // namespace ecosystemgui
