#pragma once

#include <JuceHeader.h>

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
};
