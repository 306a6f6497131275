/*
 * Supplies the doubles and surroundings for dialog tests. The environment writes plain coloured
 * images and user messages, starts the theme, and registers its own desktop, launcher and social
 * network services with the global locator. The log recorder and the menu presenter each hook into
 * a global facility when constructed and let go when destroyed, so a test controls them by scope.
 * Menu answers travel through the message queue and arrive only when the loop runs.
 */
#include "DialogTestSupport.h"

#include <VxCommon/ServiceLocator.h>

#include <testsupport/ImageFixtures.h>

namespace guitest
{
juce::Rectangle<int> FixedDesktopService::getDisplayArea (const juce::Component* component) const
{
    // The overload without arguments comes through here with null, so both are recorded;
    // getSafeArea is not. The list is mutable because the interface is const.
    askedFor_.push_back (component);
    return area_;
}

//==============================================================================
LogRecorder::LogRecorder (common::Logger::LogType type) : type_ (type)
{
    common::Logger::instance().registerObserver (this);
}

LogRecorder::~LogRecorder()
{
    // The logger is global and outlives the recorder, so it must not keep a pointer to it.
    common::Logger::instance().unregisterObserver (this);
}

common::observer::ObserveResult LogRecorder::observe (const common::Logger::Event& event)
{
    if (event.type == type_)
    {
        // Lines may be logged on one thread while the test reads on another. The type needs no
        // lock, as it never changes after construction.
        const std::lock_guard<std::mutex> guard (lock_);
        lines_.push_back (event.message);
    }
    return {};
}

std::vector<juce::String> LogRecorder::getLines() const
{
    const std::lock_guard<std::mutex> guard (lock_);
    // Copied under the lock, so the caller can go through the lines while more are being logged.
    return lines_;
}

bool LogRecorder::contains (const juce::String& text) const
{
    for (const auto& line : getLines())
        if (line.contains (text))
            return true;
    return false;
}

//==============================================================================
DialogTestEnvironment::DialogTestEnvironment (juce::Rectangle<int> displayArea)
    : desktop_ (displayArea)
{
    // The images and messages are put in place before the theme starts, so they are there for
    // whatever it loads.
    writeDialogImages();
    setUserMessages (userMessages());
    initialiseTheme();

    socialNetworks_.addSocialNetwork ("facebook", "https://facebook.example/maker");
    socialNetworks_.addSocialNetwork ("youtube", "https://youtube.example/maker");

    auto& locator = common::ServiceLocator::instance();
    // The locator receives addresses of members, so these services last only as long as this
    // environment.
    locator.registerServiceInstance<gui::DesktopService> (gui::DesktopService::serviceKey, &desktop_, false);
    locator.registerServiceInstance<gui::UrlLauncher> (gui::UrlLauncher::serviceKey, &launcher_, false);
    locator.registerServiceInstance<common::SocialNetworkService> (common::SocialNetworkService::serviceKey, &socialNetworks_, false);
}

DialogTestEnvironment::~DialogTestEnvironment()
{
    // Windows a test left behind go before the services they use.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // Cancelled windows finish closing through the message loop. At most 20 rounds of 5 ms are
    // run, so a window that will not close delays the end by about 100 ms instead of hanging it.
    for (int i = 0; i < 20 && juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

void DialogTestEnvironment::writeDialogImages() const
{
    using testsupport::makeImage;
    const juce::String folder ("ui/default/dialogs/common/");
    // Each width and colour differs, so a test can tell from the pixels which slice was drawn
    // where.
    const struct { const char* name; int width; juce::uint32 up, down; } slices[] = {
        { "button_left", 10, leftUp, leftDown },
        { "button_middle", 8, middleUp, middleDown },
        { "button_right", 12, rightUp, rightDown },
    };
    for (const auto& slice : slices)
    {
        writeImage (folder + slice.name + "_up.png", makeImage (slice.width, 31, juce::Colour (slice.up)));
        writeImage (folder + slice.name + "_down.png", makeImage (slice.width, 31, juce::Colour (slice.down)));
    }

    writeImage (folder + "velarune_logo.png", makeImage (logoWidth, logoHeight, juce::Colour (0xff3050a0)));
    writeImage (folder + "popup_separator.png", makeImage (separatorWidth, separatorHeight, juce::Colour (0xffc0c0c0)));
    for (const auto* icon : { "question-icon.png", "warning-icon.png", "info-icon.png" })
        writeImage (folder + icon, makeImage (iconSize, iconSize, juce::Colour (0xffe0a000)));
    // Each network gets three files; for the first these are "facebook.png", "facebook_over.png"
    // and "facebook_down.png".
    for (const auto* network : { "facebook", "youtube" })
        for (const auto* variant : { "", "_over", "_down" })
            writeImage (folder + network + variant + ".png", makeImage (socialButtonSize, socialButtonSize, juce::Colour (0xff2060c0)));
    writeImage (folder + "progress_top.png", makeImage (400, 50, juce::Colour (0xff602060)));
    writeImage (folder + "progress_bottom.png", makeImage (400, 30, juce::Colour (0xff206060)));
}

// The extra text is inserted as it is, after the "Dialogs" group and inside the root, so it must
// be complete, well-formed group elements.
juce::String DialogTestEnvironment::userMessages (const juce::String& extraGroups)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<strings>
  <group id="Dialogs">
    <group id="Common">
      <string id="Help">Help</string>
      <string id="VelaruneKB">Knowledge base</string>
      <string id="VelaruneSupport">Support</string>
    </group>
    <group id="UserAccount">
      <group id="Login">
        <string id="Title">Log in</string>
        <string id="Email">E-mail</string>
        <string id="Password">Password</string>
        <string id="Remember">Remember me</string>
        <string id="Forgot">Forgot your password?</string>
        <string id="Sign in">Sign in</string>
        <string id="Sign up">Sign up</string>
        <string id="Guest">Guest</string>
        <group id="InvalidLoginPassword">
          <string id="Title">Invalid login</string>
          <string id="Message">Please check your e-mail and password.</string>
          <string id="Button">OK</string>
        </group>
      </group>
    </group>
  </group>)" + extraGroups + R"(
</strings>
)";
}

//==============================================================================
ScriptedMenuPresenter::ScriptedMenuPresenter()
{
    // The function keeps a plain pointer to this object, which is why the destructor has to remove
    // it. The weak pointer serves the answers, which may still be queued by then.
    gui::DialogHelper::setMenuPresenter ([this, alive = std::weak_ptr<bool> (alive_)] (juce::PopupMenu& menu,
                                                                                    const juce::PopupMenu::Options& options,
                                                                                    std::function<void (int)> onResult)
    {
        ++shown_;
        // Copied because the menu and options belong to the caller and may be gone when the test
        // looks at them.
        lastMenu_ = menu;
        lastOptions_ = options;
        int answer = 0;
        if (! answers_.empty())
        {
            // Each menu shown uses up one answer, oldest first: after answerWith (3) and
            // answerWith (5) the first menu gets 3, the second 5 and a third 0.
            answer = answers_.front();
            answers_.pop_front();
        }
        // Menus answer later, as a user does.
        juce::MessageManager::callAsync ([alive, answer, onResult = std::move (onResult)]
        {
            // An answer still queued when the presenter is destroyed is dropped, so it cannot
            // reach into a test that has ended.
            if (! alive.expired())
                onResult (answer);
        });
    });
}

ScriptedMenuPresenter::~ScriptedMenuPresenter()
{
    gui::DialogHelper::setMenuPresenter ({});
}
} // namespace guitest
