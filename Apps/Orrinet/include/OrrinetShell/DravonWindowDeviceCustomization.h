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

/** The menu names, tooltips and window titles of the play modes a family names, from the
    unit window's messages. */
class DravonWindowNamedPlayModes : public DravonWindowDeviceCustomization
{
public:
    juce::String getPlayModeMenuName (PlayMode playMode) const override;
    juce::String getPlayModeTooltip (PlayMode playMode) const override;
    juce::String getPlayModeWindowTitle (PlayMode playMode, const juce::String& name) const override;

protected:
    /** Whether the family has texts for the play mode; every one by default (a mode outside
        0 to 2 never has). */
    virtual bool namesPlayMode (PlayMode) const { return true; }

    common::UserMessageAccessor messages_ { messageGroup };
};

/** Every unit that is neither an Orvel nor a Vostrel: the views of the play modes the unit
    reports, their labels from the start x of the room picture's top edge. */
class DravonWindowDefaultCustomization : public DravonWindowNamedPlayModes
{
public:
    /** description: owned by the unit object, which outlives the window. */
    explicit DravonWindowDefaultCustomization (const dravon::Dravon::HardwareDescription& description);

    bool hasComponentFor (PlayMode playMode) const override;
    std::unique_ptr<juce::Component> createPlayModeComponent (PlayMode playMode, remote::DravonSession& session,
                                                              const MenuFactory& menus) const override;
    int getMenuBarStartPosition() const override;

protected:
    const dravon::Dravon::HardwareDescription& description_;
};

/** The Vostrel: the play modes, names, tooltips and titles of the default family, with its
    own views and the menu row from x 0. */
class DravonWindowVostrelCustomization : public DravonWindowDefaultCustomization
{
public:
    using DravonWindowDefaultCustomization::DravonWindowDefaultCustomization;

    std::unique_ptr<juce::Component> createPlayModeComponent (PlayMode playMode, remote::DravonSession& session,
                                                              const MenuFactory& menus) const override;
    int getMenuBarStartPosition() const override;
};

/** The two-channel Orvel: simulation and arcade only, whatever the unit reports; no texts for
    any other mode. */
class DravonWindowOrvelCustomization : public DravonWindowNamedPlayModes
{
public:
    DravonWindowOrvelCustomization();

    bool hasComponentFor (PlayMode playMode) const override;
    std::unique_ptr<juce::Component> createPlayModeComponent (PlayMode playMode, remote::DravonSession& session,
                                                              const MenuFactory& menus) const override;
    int getMenuBarStartPosition() const override;

private:
    bool namesPlayMode (PlayMode playMode) const override;
};
} // namespace vx
