#pragma once

#include <mixer/MixerModel.h>
#include <mixer/gui/ChannelIndicatorColour.h>
#include <mixer/gui/ChannelStripName.h>
#include <mixer/gui/IlluminatedButton.h>
#include <mixer/gui/MeterGroupComponent.h>
#include <mixer/gui/ZoModernLookAndFeel.h>

/** What the three modern strips share: their head, their rows, their paint and their meters. */
namespace modernstrip
{
/** The area under the name where the base and the rows go. */
struct BaseArea
{
    int y0, height;
};

/** Colour indicator and name at the head of a strip of width w and height h. */
inline BaseArea layOutHead (int w, int h, ChannelIndicatorColour& indicator, ChannelStripName& name)
{
    indicator.setBounds (0, 0, w, 80);
    auto r = h - juce::jmin (h, 8);
    const auto pad = juce::jmin (r, 4);
    r -= pad;
    const auto nh = juce::jmin (r, 51);
    r -= nh;
    name.setBounds (0, pad, w, nh);
    return { pad + nh, r };
}

/** The row of buttons (solo and mute, or talkback) and what is left below it. */
struct ButtonRow
{
    int third;          // the part of the base above the row
    int y, rest;        // where the meters go, and their height
    int x0, by, bw, bh; // the row's buttons
};

inline ButtonRow buttonRow (int w, BaseArea base, bool withRow)
{
    ButtonRow row {};
    row.third = juce::jmin (base.height / 3, base.height);
    row.y = base.y0 + row.third;
    row.rest = base.height - row.third;
    if (! withRow)
        return row;

    const auto height = juce::jmin (row.rest / 6, row.rest);
    row.rest -= height;
    row.bw = (int) (0.8 * w);
    row.bh = height / 2;
    row.x0 = (w - row.bw) / 2;
    row.by = row.y + (height - row.bh) / 2;
    row.y += height;
    return row;
}

/** The meters under the row in the left part `share` of the width, after a pad of at most
    `maxPad`, `widthShare` of what is left wide and centred in it. */
inline juce::Rectangle<int> meterBounds (int w, const ButtonRow& row, double share, int maxPad, double widthShare)
{
    auto m = juce::jmin ((int) (share * w), w);
    const auto p = juce::jmin (m, maxPad);
    m -= p;
    const auto mw = (int) (widthShare * m);
    return { (m - mw) / 2 + p, row.y, mw, row.rest };
}

/** Solo on the left half of the row, mute on the right. */
inline void placeSoloAndMute (const ButtonRow& row, juce::Component& solo, juce::Component& mute)
{
    const auto s = juce::jmin (row.bw / 2, row.bw);
    solo.setBounds (row.x0, row.by, s, row.bh);
    mute.setBounds (row.x0 + s, row.by, row.bw - s, row.bh);
}

/** The background, the line under the name and the line at the left edge. */
inline void paintStrip (juce::Component& strip, juce::Graphics& g)
{
    g.fillAll (strip.findColour (ZoModernLookAndFeel::backgroundColourId));
    g.setColour (strip.findColour (ZoModernLookAndFeel::outlineColourId));
    if (strip.getWidth() > 0)
        g.fillRect (0, 55, strip.getWidth(), 1);
    if (strip.getBottom() > 0)
        g.fillRect (0, 0, 1, strip.getBottom());
}

/** A channel's meter level and peak status on meter `index` of the group. */
inline void showMeterParameter (MeterGroupComponent& meters, int index, InputChannelModel::Parameters parameter,
                                const juce::var& value)
{
    auto* meter = meters.getMeter (index);
    if (meter == nullptr)
        return;

    if (parameter == InputChannelModel::Parameters::MeterLevel)
    {
        const auto level = (double) value;
        meter->pushLevel ((float) level);
        meter->pushPeak (level);
    }
    else if (parameter == InputChannelModel::Parameters::PeakStatus)
    {
        // A channel without a new peak leaves the lamp as it is.
        const auto status = (int) value;
        if (status == MixerModel::PeakCleared)
            meter->setClipped (false);
        else if (status == MixerModel::Peak)
            meter->setClipped (true);
    }
}
/** A strip's own channel's name, cut, solo, meter level and peak status. */
inline void showChannelParameter (ChannelStripName& name, juce::Button& solo, juce::Button& mute, MeterGroupComponent& meters,
                                  InputChannelModel::Parameters parameter, const juce::var& value)
{
    switch (parameter)
    {
        case InputChannelModel::Parameters::Name:
            name.getNameLabel().setText (value.toString(), juce::dontSendNotification);
            break;
        case InputChannelModel::Parameters::Cut: mute.setToggleState ((bool) value, juce::dontSendNotification); break;
        case InputChannelModel::Parameters::Solo: solo.setToggleState ((bool) value, juce::dontSendNotification); break;
        default: showMeterParameter (meters, 0, parameter, value); break;
    }
}

/** Texts, listener and place among the strip's children of the solo and mute buttons. */
inline void addSoloAndMute (juce::Component& strip, ModifierKeyButton::Listener& listener, IlluminatedButton& solo,
                            const char* soloText, IlluminatedButton& mute, const char* muteText)
{
    solo.setButtonText (juce::translate (soloText));
    mute.setButtonText (juce::translate (muteText));
    solo.addListener (&listener);
    mute.addListener (&listener);
    strip.addAndMakeVisible (solo);
    strip.addAndMakeVisible (mute);
}
} // namespace modernstrip
