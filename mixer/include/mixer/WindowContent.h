#pragma once

#include <JuceHeader.h>

#include <map>

/** Told when the window content shows or hides a group of channel strips. */
class WindowContentListener
{
public:
    virtual ~WindowContentListener() = default;
    virtual void WindowContentVisibilityChanged() = 0;
};

/** The content of the mixer window, whichever GUI style draws it. */
class WindowContent
{
public:
    enum GuiProperty
    {
        analogueInputsVisible = 0,
        digitalInputsVisible = 1,
        dawInputsVisible = 2,
        systemVisible = 3,
        channelInfoVisible = 4
    };

    virtual ~WindowContent() = default;

    virtual void initialise() = 0;
    /** Writes the GUI settings attributes into the given element. */
    virtual void serialiseSettings (juce::XmlElement*) = 0;
    /** Applies the GUI settings held in a copy of a preset's "gui" element. */
    virtual void restoreSerialisedSettings (juce::XmlElement settings) = 0;
    virtual int getMinimumWidth() const = 0;
    virtual int getMaximumWidth() const = 0;
    virtual int getFixedHeight() const = 0;
    /** False when the content does not have the property. */
    virtual bool setVisibility (GuiProperty, bool) = 0;
    virtual bool getVisibility (GuiProperty) = 0;
    virtual void addListener (WindowContentListener*) = 0;
    virtual void removeListener (WindowContentListener*) = 0;
    virtual void showLoadPresetUI() = 0;
    virtual void showSavePresetUI() = 0;

    /** The GUI settings element's attributes, as both styles write and read them. */
    struct Settings
    {
        bool analogueInputsVisible = true;
        bool digitalInputsVisible = false;
        bool dawInputsVisible = true;
        bool systemVisible = false; ///< the classic style's only
        int windowX = 0;
        int windowY = 0;
        int windowWidth = defaultWindowWidth;

        static constexpr int defaultWindowWidth = 14 * 100;

        /** Missing attributes take the defaults above; booleans are read by their first
            non-blank character, integers as their leading decimal number (0 without one). */
        static Settings read (const juce::XmlElement&);

        /** A content's settings: its visibility flags (a missing one reads as hidden), the
            position of its window on screen and its own width. */
        static Settings of (const std::map<GuiProperty, bool>& visibility, juce::Point<int> windowPosition,
                            int contentWidth);

        /** Writes the attributes in their order; "system-visible" only when asked for. */
        void write (juce::XmlElement&, bool withSystemVisible) const;
    };
};
