#pragma once

#include <mixer/MarquenInterface.h>
#include <mixer/WindowContent.h>
#include <mixer/ZoTypes.h>

#include <functional>
#include <memory>
#include <utility>

/** The mixer's main window. It hosts one window content of its GUI style, keeps its height
    at the content's fixed height and its width between the content's limits (both widened
    by the native frame), animates width changes, offers minimise and close only, and reports
    the close button to its listeners instead of closing. Message thread only. */
class ConsoleWindow : public juce::DocumentWindow,
                      public juce::ChangeListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void guiCloseButtonPressed() = 0;
    };

    /** Makes the content the window hosts; given the window and its title callback. */
    using ContentBuilder = std::function<std::unique_ptr<WindowContent> (ConsoleWindow&,
                                                                          std::function<void (const juce::String&)>)>;

    static constexpr int animationMs = 800;

    /** Builds the window and the content of `style` (the modern one for a product that does
        not support the classic style); the window is not on the desktop yet. */
    ConsoleWindow (MarquenInterface*, ProductFactory*, ZoTypes::GUI_STYLE style);
    /** The same with a content of the caller's making (it must also be a juce::Component). */
    ConsoleWindow (MarquenInterface*, ProductFactory*, ZoTypes::GUI_STYLE style, const ContentBuilder&);
    ~ConsoleWindow() override;

    /** Puts the window on the desktop, fixes its height and applies the content's limits. */
    void makeVisible();

    /** Sets the content-width limits and brings the window's width inside them; true when
        the width was changed or an animation towards it started. False, forgetting the
        request, while the window is not visible. */
    bool setWindowMaxMinWidth (int minimumWidth, int maximumWidth, bool animate);

    WindowContent* getContent() const noexcept { return content.get(); }
    juce::Component* getContentAsComponent() const noexcept;
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }
    juce::ComponentBoundsConstrainer& getWindowConstrainer() noexcept { return constrainer; }

    void addListener (Listener*);
    void removeListener (Listener*);

    ZoTypes::GUI_STYLE getGuiStyle() const noexcept { return guiStyle; }
    /** Changes only what is saved; the content stays. */
    void setGuiStyle (ZoTypes::GUI_STYLE style) noexcept { guiStyle = style; }

    /** Shows the application's menus in the window (Linux has no global menu bar); the
        window's fixed height then includes the menu bar. */
    void setMenuBarModel (juce::MenuBarModel*);

    /** The height the window's own component keeps: the content's fixed height and the
        menu bar's, when there is one. */
    int getFixedWindowHeight() const;

    /** The native frame's left plus right (horizontal) or upper plus lower (vertical)
        thickness in desktop units; 0 without a peer or a frame (so far: a window manager
        tells it some time after the window is shown). */
    virtual int getFrameBorder (bool horizontal) const;

    /** The window's title for a preset name: "<name> - <product>", or the product alone. */
    void showPresetName (const juce::String& presetName);
    /** The preset name the title shows; empty when it shows the product alone. */
    const juce::String& getPresetName() const noexcept { return presetName; }

    void closeButtonPressed() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void moved() override;
    void visibilityChanged() override;
    void minimisationStateChanged (bool isNowMinimised) override;
    /** A window the window manager maps again after minimising comes here, not through
        minimisationStateChanged. */
    void broughtToFront() override;

private:
    void moveWidthTowards (int width, bool animate);
    /** Makes the limits again when the native frame is not the one they were made for. */
    void fitLimitsToFrame();
    /** Counts the window in with the interface's meters, and with the watchers of the polling
        timer, while it shows them. */
    void updateMeterViewing (bool showing);

    std::unique_ptr<WindowContent> content;
    MarquenInterface* interface;
    juce::Array<Listener*> listeners;
    ProductFactory* factory;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ComponentAnimator animator;
    int minimumContentWidth = 200;
    int maximumContentWidth = 200;
    /** The frame (horizontal, vertical thickness) the limits were last made for. */
    std::pair<int, int> limitsFrame { 0, 0 };
    ZoTypes::GUI_STYLE guiStyle;
    juce::String presetName;
    juce::WeakReference<MixerModel> meterSource;
    bool viewingMeters = false;
    bool watchingPolls = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConsoleWindow)
};
