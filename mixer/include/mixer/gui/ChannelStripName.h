#pragma once

#include <mixer/ZoTypes.h>
#include <mixer/gui/RestrictableLabel.h>

/** The editable name at the head of a channel strip, and under it, on request, a small line
    that tells the channel's kind: the name slides up while the line fades in. Owners set
    and follow the name through getNameLabel(). */
class ChannelStripName : public juce::Component
{
public:
    /** What a strip name may hold: 78 characters, the last a space. */
    static constexpr const char* allowedNameCharacters =
        "1234567890-=_+qwertyuiopQWERTYUIOPasdfghjklASDFGHJKL;:zxcvbnmZXCVBNM,./?!&*() ";
    static constexpr int maxNameLength = 16;

    ChannelStripName (const juce::String& name, ZoTypes::ChannelType type);
    ~ChannelStripName() override;

    /** Shows or hides the kind line, animated; does nothing when it is so already. */
    void showChannelInfo (bool show);

    bool isInfoShown() const noexcept { return infoShown; }
    bool isAnimating() const noexcept { return animator.isAnimating(); }

    RestrictableLabel& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getInfoLabel() noexcept { return infoLabel; }

    void resized() override;

private:
    RestrictableLabel nameLabel;
    juce::Label infoLabel;
    bool infoShown = false;
    juce::ComponentAnimator animator;
    juce::Rectangle<int> fullArea;
    juce::Rectangle<int> nameAreaWithInfo;
    juce::Rectangle<int> infoArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStripName)
};
