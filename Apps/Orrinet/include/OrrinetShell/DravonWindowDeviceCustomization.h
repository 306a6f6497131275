#pragma once

#include <VxDravonHardware/Dravon.h>

#include <VxCommon/UserMessages.h>

#include <JuceHeader.h>

#include <memory>

namespace remote
{
class DravonSession;
}

namespace vx
{
class MenuFactory;

/** What differs between model families in a unit window: which play modes get a view, the
    views themselves, their menu names, tooltips and window titles, and where the menu row's
    labels start. Answers never change the object; a play mode outside 0 to 2 gets false, no
    view and empty texts. */
class DravonWindowDeviceCustomization
{
public:
    using PlayMode = dravon::Dravon::PlayMode;

    virtual ~DravonWindowDeviceCustomization() = default;

    virtual bool hasComponentFor (PlayMode playMode) const = 0;
    /** A new view the caller owns, or none. Does not consult hasComponentFor. */
    virtual std::unique_ptr<juce::Component> createPlayModeComponent (PlayMode playMode, remote::DravonSession& session,
                                                                      const MenuFactory& menus) const = 0;
    virtual juce::String getPlayModeMenuName (PlayMode playMode) const = 0;
    virtual juce::String getPlayModeTooltip (PlayMode playMode) const = 0;
    /** The title with the window's base title substituted. */
    virtual juce::String getPlayModeWindowTitle (PlayMode playMode, const juce::String& name) const = 0;
    /** x, in the menu row's 2412-pixel width, where its first label starts. */
    virtual int getMenuBarStartPosition() const = 0;

    /** The family of the unit: Orvel (6, 0), Vostrel (9, 8), else the default family. */
    static std::unique_ptr<DravonWindowDeviceCustomization> create (const dravon::Dravon::HardwareDescription& description);

    static constexpr const char* messageGroup = "Windows/DravonWindow";
};

/** Every unit that is neither an Orvel nor a Vostrel: the views of the play modes the unit
    reports, their labels from the start x of the room picture's top edge. */
class DravonWindowDefaultCustomization : public DravonWindowDeviceCustomization
{
public:
    /** description: owned by the unit object, which outlives the window. */
    explicit DravonWindowDefaultCustomization (const dravon::Dravon::HardwareDescription& description);

    bool hasComponentFor (PlayMode playMode) const override;
    std::unique_ptr<juce::Component> createPlayModeComponent (PlayMode playMode, remote::DravonSession& session,
                                                              const MenuFactory& menus) const override;
    juce::String getPlayModeMenuName (PlayMode playMode) const override;
    juce::String getPlayModeTooltip (PlayMode playMode) const override;
    juce::String getPlayModeWindowTitle (PlayMode playMode, const juce::String& name) const override;
    int getMenuBarStartPosition() const override;

protected:
    common::UserMessageAccessor messages_;
    const dravon::Dravon::HardwareDescription& description_;
};

/** The Vostrel: its own views, the menu row from x 0. */
class DravonWindowVostrelCustomization : public DravonWindowDeviceCustomization
{
public:
    explicit DravonWindowVostrelCustomization (const dravon::Dravon::HardwareDescription& description);

    bool hasComponentFor (PlayMode playMode) const override;
    std::unique_ptr<juce::Component> createPlayModeComponent (PlayMode playMode, remote::DravonSession& session,
                                                              const MenuFactory& menus) const override;
    juce::String getPlayModeMenuName (PlayMode playMode) const override;
    juce::String getPlayModeTooltip (PlayMode playMode) const override;
    juce::String getPlayModeWindowTitle (PlayMode playMode, const juce::String& name) const override;
    int getMenuBarStartPosition() const override;

private:
    common::UserMessageAccessor messages_;
    const dravon::Dravon::HardwareDescription& description_;
};

/** The two-channel Orvel: simulation and arcade only, whatever the unit reports. */
class DravonWindowOrvelCustomization : public DravonWindowDeviceCustomization
{
public:
    DravonWindowOrvelCustomization();

    bool hasComponentFor (PlayMode playMode) const override;
    std::unique_ptr<juce::Component> createPlayModeComponent (PlayMode playMode, remote::DravonSession& session,
                                                              const MenuFactory& menus) const override;
    juce::String getPlayModeMenuName (PlayMode playMode) const override;
    juce::String getPlayModeTooltip (PlayMode playMode) const override;
    juce::String getPlayModeWindowTitle (PlayMode playMode, const juce::String& name) const override;
    int getMenuBarStartPosition() const override;

private:
    common::UserMessageAccessor messages_;
};
} // namespace vx
