#pragma once

#include <mixer/MarquenInterface.h>
#include <mixer/MixerModel.h>
#include <mixer/MonitorControllerModel.h>
#include <mixer/SystemModel.h>
#include <mixer/WindowContent.h>
#include <mixer/gui/utility/FlexBoxAnimated.h>
#include <mixer/windows/ClockErrorDialogues.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class ConsoleWindow;

/** What the mixer window's contents of both styles do alike: a horizontally scrolling row of
    input strip containers (of the style's `Container` type) left of the product's fixed
    sections, shown and hidden per input kind; the visibility flags, their listeners and the
    GUI settings element; a window width that follows the strips unless the user chose one;
    the digital strips rebuilt when the rate or an optical port's format changes; and the
    clock-error notices. Each style builds its sections, sets its width limits, decides when a
    clock error concerns it and shows its own preset pages. */
template <typename Container>
class StripRowWindowContent : public WindowContent,
                              public juce::Component,
                              public SystemModel::Listener,
                              public MonitorControllerModel::Listener
{
public:
    /** Orders containers by channel type, then by the index of their first channel among the
        channels of that type. */
    struct channlStripKey
    {
        int32_t type;
        uint32_t index;

        bool operator< (const channlStripKey& other) const noexcept
        {
            return type != other.type ? type < other.type : index < other.index;
        }
    };

    using ContainerMap = std::map<channlStripKey, std::unique_ptr<Container>>;

    static constexpr int scrollBarThickness = 13;
    static constexpr int stripWidth = 100;
    static constexpr int initialMaximumWidth = 1800;

    ~StripRowWindowContent() override;

    //==============================================================================
    void serialiseSettings (juce::XmlElement*) override;
    void restoreSerialisedSettings (juce::XmlElement) override;
    int getMinimumWidth() const override { return minimumWidth; }
    int getMaximumWidth() const override { return maximumWidth; }
    int getFixedHeight() const override { return stripHeight + scrollBarThickness; }
    /** The stored flag; false for a property the content does not have. */
    bool getVisibility (GuiProperty) override;
    void addListener (WindowContentListener*) override;
    void removeListener (WindowContentListener*) override;

    //==============================================================================
    void setChannelTypeVisibility (ZoTypes::ChannelType, bool visible);
    virtual std::unique_ptr<Container> buildInputChannelsContainer (InputChannelModel* model,
                                                                    InputChannelModel* partner) = 0;
    /** Digital containers outside the ports' active channels are dropped. */
    void addChannelContainer (ZoTypes::ChannelType, unsigned index, std::unique_ptr<Container>);
    void updateInputsViewport();
    void updateWindowConstraintsAndSize();

    /** The fixed sections' widths and the widths of all containers. */
    int getNaturalWidth() const;
    int getCustomWidth() const noexcept { return customWidth; }
    int getStripHeight() const noexcept { return stripHeight; }

    /** The containers shown, in key order. */
    const ContainerMap& getContainers() const noexcept { return containers; }
    juce::Viewport& getInputsViewport() noexcept { return inputsViewport; }
    juce::Component& getInputsComponent() noexcept { return inputsComponent; }
    utility::FlexBoxAnimated& getLayout() noexcept { return layout; }
    ClockErrorDialogues& getClockErrorDialogues() noexcept { return clockErrors; }

    //==============================================================================
    void parameterChanged (SystemModel::Parameter) override;
    void parameterChanged (SystemModel::Parameter, int) override;
    void parameterChanged (MonitorControllerModel::Parameter, const juce::var&) override;

protected:
    /** What differs between the styles in how a container joins the row. */
    enum class OnSecondContainer
    {
        replaceShown, ///< a container built for a shown key takes its place
        keepShown     ///< the shown one stays and the new one is discarded
    };

    /** `window` may be null (the content then sizes only itself); `onPresetName` is told the
        name of a preset just loaded or saved. The visibility map holds the properties the
        style has, all hidden. An interface without a system model or monitor controller gets
        the row without what those models drive (clock notices, talkback); one without a
        mixer model gets no strips. */
    StripRowWindowContent (const juce::String& componentName, ConsoleWindow* window, MarquenInterface*,
                           ProductFactory*, ZoTypes::GUI_STYLE, std::initializer_list<GuiProperty> properties,
                           OnSecondContainer, std::function<void (const juce::String&)> onPresetName);

    /** Sets the strip height and the viewport at the row's left, and makes the viewport the
        layout's first, growing column. Called once the sections fixing the height exist. */
    void setUpRow (int heightOfStrips);
    /** Adds a fixed section's column right of the row. */
    void addSectionColumn (juce::Component&, int minimumWidth, float minimumHeight, float maximumHeight);
    /** Starts following the system and monitor-controller models. Both replay their state at
        once, so the reactions to it (digital strips, clock notices) already run here. */
    void startListening();
    void stopListening();
    /** Takes the strip row down; a style whose look must outlive its strips calls it first. */
    void removeStrips();

    /** Shows or hides the strips of an input kind (properties 0 to 2) and tells the
        listeners: the part of `setVisibility` both styles share. */
    void setInputsVisibility (GuiProperty, bool visible);
    void notifyListeners();

    /** Sets minimumWidth and maximumWidth from the strips, the sections and the displays. */
    virtual void updateWidthLimits() = 0;
    /** The width the window takes while it follows the strips. */
    virtual int followingWidth (juce::Component& sized) = 0;
    /** Whether a change of the digital input's clock status of this port concerns the user. */
    virtual bool isClockErrorShownFor (int port) const = 0;

    /** The widest the window can be on its display (its user area's width less 2), once the
        content has a peer. */
    std::optional<int> roomOnDisplay (juce::Component& sized) const;
    /** Where the window's left edge goes for a width: where it is, or as far left as the
        window needs to keep within its display. */
    int leftEdgeFor (juce::Component& sized, int width) const;

    /** Takes the content's width as the user's, unless it is the natural one or the window
        is still moving towards a width of the content's choosing. */
    void updateCustomWidth();
    /** A stored preset was renamed: the window that names it takes its new name. */
    void presetRenamed (const juce::String& oldName, const juce::String& newName);
    /** A stored preset was deleted: the window that names it names none any more. */
    void presetDeleted (const juce::String& name);
    /** The window (or, without one, this content) the sizing works on. */
    juce::Component& sizedComponent();

    std::map<GuiProperty, bool> visibility;
    ContainerMap containers;
    int stripHeight = 0;
    /** The widths of the sections right of the strip row that count in the natural width. */
    int sectionsWidth = 0;
    ConsoleWindow* window;
    ProductFactory* factory;
    MarquenInterface* interface;
    MixerModel* mixerModel;
    SystemModel* systemModel;
    MonitorControllerModel* monitorController;
    juce::Component inputsComponent;
    juce::Viewport inputsViewport { "Input Channels Viewport" };
    utility::FlexBoxAnimated layout;
    ClockErrorDialogues clockErrors;
    juce::Array<WindowContentListener*> listeners;
    int minimumWidth = 0;
    int maximumWidth = initialMaximumWidth;
    int totalDisplayWidth = 0;
    int customWidth = 0;
    bool initialised = false;
    std::function<void (const juce::String&)> presetNameChanged;

private:
    using MonitorControllerModel::Listener::parameterChanged;

    void resynchroniseDigitalStrips();
    void showClockStatus (int port);

    const OnSecondContainer onSecondContainer;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (StripRowWindowContent)
};
