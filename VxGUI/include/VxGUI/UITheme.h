#pragma once

#include <VxGUI/MouseCursorHandler.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace gui
{
class MenuNavigator;

/** The application's theme: its look-and-feel, the four fonts of the skin, the active skin's
    name and the shared cursor handler. One instance, created on first use on the message
    thread and kept until the process ends. */
class UITheme
{
public:
    static constexpr const char* mediumFontFile = "futura_lt_medium.ttf";
    static constexpr const char* boldFontFile = "futura_lt_bold.ttf";
    static constexpr const char* lightFontFile = "futura_lt_light.ttf";
    static constexpr const char* mediumObliqueFontFile = "futura_lt_medium_oblique.ttf";
    static constexpr float fontPointHeight = 16.0f;

    static UITheme& getInstance();

    /** Loads the fonts and creates the look-and-feel, once; later calls do nothing. */
    void initialize();
    bool isInitialized() const noexcept { return initialized_; }

    /** Null before initialize(). */
    juce::LookAndFeel* getLookAndFeel() const noexcept { return lookAndFeel_.get(); }

    juce::Font getMediumFont() const { return mediumFont_; }
    juce::Font getBoldFont() const { return boldFont_; }
    juce::Font getLightFont() const { return lightFont_; }
    juce::Font getMediumObliqueFont() const { return mediumObliqueFont_; }

    const juce::String& getSkin() const noexcept { return skin_; }
    void setSkin (const juce::String& skin) { skin_ = skin; }

    /** Created on first call. */
    MouseCursorHandler& getMouseCursorHandler();

    /** Shows the menu without blocking: a popup menu against the target area on a desktop
        host, else a menu navigator (rooted at rootName) in a modal dialog with the title. A
        choice calls onResult, a dismissal onDismiss. Either form belongs to the parent it
        was opened from, as DialogHelper::showMenu tells: it goes when the parent or its
        window goes, and then calls nothing. */
    static void showPopupMenuAsync (juce::PopupMenu& menu, const juce::Rectangle<int>& targetArea,
                                    const juce::String& title, const juce::String& rootName,
                                    std::function<void (int)> onResult, std::function<void()> onDismiss,
                                    juce::Component* parent);

    /** Shows a ready navigator in a modal dialog, no larger than the main display's user area,
        over the parent's outermost ancestor: a result other than 0 calls onResult, 0 onDismiss.
        The dialog is dismissed when the parent, or its window, is deleted or hidden; once the
        parent is gone neither function is called. */
    static void showMenuNavigatorDialog (std::unique_ptr<MenuNavigator> navigator, const juce::String& title,
                                         std::function<void (int)> onResult, std::function<void()> onDismiss,
                                         juce::Component* parent);

    UITheme (const UITheme&) = delete;
    UITheme& operator= (const UITheme&) = delete;

private:
    UITheme() = default;
    ~UITheme() = default; // lives until the process ends

    static UITheme* instance_;

    std::unique_ptr<juce::LookAndFeel> lookAndFeel_;
    juce::Font mediumFont_;
    juce::Font boldFont_;
    juce::Font lightFont_;
    juce::Font mediumObliqueFont_;
    juce::String skin_ { "default" };
    bool initialized_ = false;
    std::unique_ptr<MouseCursorHandler> mouseCursorHandler_;
};

/** Fonts made from font files of the resources. */
struct FontBuilder
{
    /** A missing file is logged by the resource loader and gives the framework's default font
        at that height. */
    static juce::Font createFont (const juce::String& fileName, float pointHeight);
};

/** Attaches an OpenGL context to a component for the component's life, unless the feature
    flag "DisableOpenGL" is set. */
class OpenGLActivator : private juce::OpenGLRenderer
{
public:
    explicit OpenGLActivator (juce::Component& component);
    ~OpenGLActivator() override;

    bool isAttached() const { return context_.isAttached(); }

    OpenGLActivator (const OpenGLActivator&) = delete;
    OpenGLActivator& operator= (const OpenGLActivator&) = delete;

private:
    // The component paints itself; the renderer only hands a new context back (see the .cpp).
    void newOpenGLContextCreated() override;
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    juce::OpenGLContext context_;
};
} // namespace gui
