#pragma once

#include "GuiTestEnvironment.h"

#include <VxGUI/desktop/DesktopService.h>
#include <VxGUI/desktop/UrlLauncher.h>
#include <VxGUI/dialogs/DialogHelper.h>

#include <VxCommon/Logger.h>
#include <VxCommon/SocialNetworks.h>

#include <JuceHeader.h>

#include <deque>
#include <mutex>
#include <vector>

namespace guitest
{
/** Display areas fixed by the test, whatever the component; remembers what it was asked. */
class FixedDesktopService : public gui::DesktopService
{
public:
    explicit FixedDesktopService (juce::Rectangle<int> area) : area_ (area) {}

    void setArea (juce::Rectangle<int> area) { area_ = area; }

    juce::Rectangle<int> getDisplayArea() const override { return getDisplayArea (nullptr); }
    juce::Rectangle<int> getDisplayArea (const juce::Component* component) const override;
    bool isPortraitMode (juce::Rectangle<int> area) const override { return area.getWidth() < area.getHeight(); }
    juce::Rectangle<int> getSafeArea() const override { return area_; }

    /** The components the areas were asked for, in order (null for none). */
    const std::vector<const juce::Component*>& getAskedFor() const noexcept { return askedFor_; }

private:
    juce::Rectangle<int> area_;
    mutable std::vector<const juce::Component*> askedFor_;
};

/** Records the pages the program asks to open, and opens nothing. */
class RecordingUrlLauncher : public gui::UrlLauncher
{
public:
    bool openUrl (const juce::String& address) override
    {
        opened.push_back (address);
        return true;
    }

    std::vector<juce::String> opened;
};

/** The lines logged at one level while it lives. */
class LogRecorder : public common::Observer<common::Logger::Event>
{
public:
    explicit LogRecorder (common::Logger::LogType type);
    ~LogRecorder() override;

    common::observer::ObserveResult observe (const common::Logger::Event& event) override;
    std::vector<juce::String> getLines() const;
    bool contains (const juce::String& text) const;

private:
    common::Logger::LogType type_;
    mutable std::mutex lock_;
    std::vector<juce::String> lines_;
};

/** What the dialog tests stand on: a GUI test environment with the theme initialised, the
    pictures of "dialogs/common" drawn in code (each slice, icon and band of its own colour),
    user messages for the dialogs, a fixed display area, a recording launcher and two social
    networks, all registered in the environment's scope. */
class DialogTestEnvironment : public GuiTestEnvironment
{
public:
    static constexpr int separatorWidth = 600;
    static constexpr int logoWidth = 200;
    static constexpr int logoHeight = 60;
    static constexpr int separatorHeight = 4;
    static constexpr int iconSize = 64;
    static constexpr int socialButtonSize = 30;

    // Colours of the button slices, up and pressed.
    static constexpr juce::uint32 leftUp = 0xff102030, middleUp = 0xff405060, rightUp = 0xff708090;
    static constexpr juce::uint32 leftDown = 0xffa01010, middleDown = 0xff10a010, rightDown = 0xff1010a0;

    explicit DialogTestEnvironment (juce::Rectangle<int> displayArea = { 0, 0, 1000, 700 });
    ~DialogTestEnvironment();

    FixedDesktopService& getDesktop() noexcept { return desktop_; }
    RecordingUrlLauncher& getLauncher() noexcept { return launcher_; }
    common::DefaultSocialNetworkService& getSocialNetworks() noexcept { return socialNetworks_; }

    /** The user messages every dialog test uses, with extra groups appended. */
    static juce::String userMessages (const juce::String& extraGroups = {});

private:
    void writeDialogImages() const;

    FixedDesktopService desktop_;
    RecordingUrlLauncher launcher_;
    common::DefaultSocialNetworkService socialNetworks_;
};

/** Replaces the way DialogHelper shows menus while it lives: each menu is noted with its
    options and answered, on the message thread after the call, with the next scripted id
    (0, a dismissal, when none is left). */
class ScriptedMenuPresenter
{
public:
    ScriptedMenuPresenter();
    ~ScriptedMenuPresenter();

    void answerWith (int itemId) { answers_.push_back (itemId); }

    int getNumShown() const noexcept { return shown_; }
    const juce::PopupMenu::Options& getLastOptions() const noexcept { return lastOptions_; }
    const juce::PopupMenu& getLastMenu() const noexcept { return lastMenu_; }

private:
    std::deque<int> answers_;
    int shown_ = 0;
    juce::PopupMenu lastMenu_;
    juce::PopupMenu::Options lastOptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool> (true);
};
} // namespace guitest
