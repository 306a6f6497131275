#pragma once

#include <VxGUI/CompositeComponent.h>
#include <VxGUI/ImageWidgets.h>

#include <JuceHeader.h>

#include <memory>

namespace gui
{
namespace helpdesk
{
/** Starts the creation of a helpdesk ticket over a component; implemented by the application. */
class TicketCreationService
{
public:
    static constexpr const char* serviceKey = "gui::helpdesk::TicketCreationService";

    virtual ~TicketCreationService() = default;

    virtual void createTicket (juce::Component* parent) = 0;
};
} // namespace helpdesk

/** The branded frame of the dialogs: the maker's logo with one button per social network, a
    separator above and below a content band of the caller's height, and a help row under it
    (a "Help" text, the knowledge-base link and the support link). Built and laid out once;
    its owner takes the frame's bounds and places its own children in the content area. */
class VelaruneDialogWindowComponent : public CompositeComponent
{
public:
    static constexpr const char* logoImage = "velarune_logo.png";
    static constexpr const char* separatorImage = "popup_separator.png";
    /** The frame's width when the separator picture cannot be found (the width it has). */
    static constexpr int widthWithoutPictures = 720;

    VelaruneDialogWindowComponent (juce::StringRef resourceFolder, int contentHeight);

    /** The band between the separators, full frame width, in the frame's coordinates. */
    juce::Rectangle<int> getContentArea() const noexcept { return contentArea_; }

    /** True when the dialog area was narrower than the separator image. */
    bool isNarrowLayout() const noexcept { return narrow_; }

    BackgroundImage& getLogo() const noexcept { return *logo_; }
    BackgroundImage& getTopSeparator() const noexcept { return *topSeparator_; }
    BackgroundImage& getBottomSeparator() const noexcept { return *bottomSeparator_; }
    ClickableLabel& getKnowledgeBaseLink() const noexcept { return *knowledgeBaseLink_; }
    ClickableLabel& getSupportLink() const noexcept { return *supportLink_; }
    const std::vector<Button*>& getSocialButtons() const noexcept { return socialButtons_; }

private:
    void addSocialButtons (juce::Rectangle<int> area);

    juce::Rectangle<int> contentArea_;
    bool narrow_ = false;
    BackgroundImage* logo_ = nullptr;
    BackgroundImage* topSeparator_ = nullptr;
    BackgroundImage* bottomSeparator_ = nullptr;
    ClickableLabel* knowledgeBaseLink_ = nullptr;
    ClickableLabel* supportLink_ = nullptr;
    std::vector<Button*> socialButtons_;
};

/** The branded modal window: a decoration image at the top and at the bottom, a title row
    and one content component between them, sized to the dialog area and centred on it.
    Escape and a close request end it with 0, and so does a click outside it when asked for;
    contents end it with their own codes (exitModalState of the window). It runs
    asynchronously (enterModalState) or in a modal loop (runModalLoop). */
class DialogWindow : public juce::AlertWindow
{
public:
    static constexpr const char* topImage = "progress_top.png";
    static constexpr const char* bottomImage = "progress_bottom.png";
    static constexpr int titleHeight = 40;

    /** The window does not own content unless it is handed over with setOwnedContent. A null
        content gives an empty one. Content that goes before the window is left out of the
        layout from then on. */
    DialogWindow (juce::StringRef resourceFolder, const juce::String& title, juce::Component* content,
                  juce::Component* associatedComponent, bool closeOnOutsideClick);
    ~DialogWindow() override;

    /** Takes the component over (normally the content); a component owned before is deleted. */
    void setOwnedContent (std::unique_ptr<juce::Component> content);

    /** The folder, "/" and name; the name alone without a folder. */
    juce::String getResource (const juce::String& name) const;

    /** The content; an empty component once the content has gone. */
    juce::Component& getContent() const noexcept { return content_ != nullptr ? *content_ : goneContent_; }
    juce::Label& getTitleLabel() noexcept { return titleLabel_; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    /** Keeps the window's own layout when the look-and-feel changes. */
    void lookAndFeelChanged() override;
    /** Names the window of the associated component as the window's owner to the window
        manager, for each desktop window it gets, as the boxes do. */
    void parentHierarchyChanged() override;
    /** Keeps the windows of the modal states beneath this one below it, as the boxes do. */
    void broughtToFront() override;

private:
    juce::String resourceFolder_;
    juce::Label titleLabel_;
    BackgroundImage topImage_;
    BackgroundImage bottomImage_;
    std::unique_ptr<juce::Component> ownedContent_;
    juce::Component::SafePointer<juce::Component> content_;
    mutable juce::Component goneContent_;
    juce::Component::SafePointer<juce::Component> associated_;
    bool closeOnOutsideClick_;
};

/** The push button of the dialogs: three slices from "dialogs/common/" (button_left,
    button_middle, button_right, "_up.png" or "_down.png" when pressed or toggled on), the
    middle one stretched, and the text in the theme's font. A side connected to a neighbour
    leaves its slice out. */
class DialogButton : public juce::Button
{
public:
    static constexpr int height = 31;

    explicit DialogButton (const juce::String& text);
    ~DialogButton() override;

    /** The text's width in the theme's font, rounded up, plus 31 pixels; the height is not used. */
    int getBestWidthForHeight (int height) const;

    /** "dialogs/common/" + name + "_down.png" or "_up.png"; null when missing. */
    juce::Image getImage (const juce::String& name, bool down) const;

    void resized() override {}
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

class DialogWindowPositioner
{
public:
    /** Centres the window, keeping its size, on the display area of the reference component. */
    static void setWindowPosition (const juce::Component* reference, juce::Component* window);
};

/** What AlertWindow-derived windows of the program share: they keep their own layout when
    the look-and-feel changes, taking only its window flags. */
void applyAlertWindowFlags (juce::AlertWindow& window);

/** What the program's windows fill themselves with: their look-and-feel's window background,
    black when it has none. */
juce::Colour getWindowBackground (const juce::Component& window);

/** The folder, "/" and name; the name alone without a folder. */
juce::String getResourcePath (const juce::String& folder, const juce::String& name);
} // namespace gui
