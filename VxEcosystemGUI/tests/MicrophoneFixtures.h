/*
 * Gives the microphone tests a set of parameters and picture files to build real views on. The
 * parameters come from XML text, one set per microphone slot plus the shared controls, and the
 * pictures are plain coloured images written below "ui/default" in the base fixture's environment.
 * The constructor writes them before a test can create a view, and tests then reach the parameters
 * by slot through mic() and micSet().
 */
#pragma once

#include "CabinetViewFixtures.h"
#include "DeclarativeTestSupport.h"

#include <memory>

namespace ecosystemguitest
{
/** The unit's microphone sets ("mic-1" and, unless left out, "mic-2", each with "distance",
    "center" and "position" over their ranges and "mic-index") and its controls ("active-mic",
    "speaker_mode", "simulation/active-mic"). */
inline juce::String microphoneSetsXml (bool withMicB)
{
    // Slots count from 0 but the set names from 1: index 1 gives "mic-2" with "mic-index" 1. Tests
    // rely on the starting values, for example distance 25 and center 50 for the stand's first
    // position.
    const auto set = [] (int index)
    {
        return "<parameter-set name=\"mic-" + juce::String (index + 1) + "\">"
               "<parameter name=\"distance\" type=\"int\" min=\"0\" max=\"100\" value=\"25\"/>"
               "<parameter name=\"center\" type=\"int\" min=\"0\" max=\"100\" value=\"50\"/>"
               "<parameter name=\"position\" type=\"int\" min=\"0\" max=\"1\" value=\"1\"/>"
               "<parameter name=\"mute\" type=\"int\" min=\"0\" max=\"1\" value=\"0\"/>"
               "<parameter name=\"mic-index\" type=\"int\" min=\"0\" max=\"1\" value=\"" + juce::String (index) + "\"/>"
               "</parameter-set>";
    };
    return "<parameter-set name=\"miking\">" + set (0) + (withMicB ? set (1) : juce::String()) + "</parameter-set>";
}

// The two "active-mic" parameters are separate: the strip test uses the outer one, the switcher
// test the one under "simulation".
inline const char* const controlsXml = R"(<parameter-set name="controls">
    <parameter name="active-mic" type="int" min="0" max="1" value="0"/>
    <parameter name="speaker_mode" type="int" min="0" max="1" value="0"/>
    <parameter-set name="simulation"><parameter name="active-mic" type="int" min="0" max="1" value="0"/></parameter-set>
  </parameter-set>)";

/** The cabinet views' fixture with the microphone pictures of the room and the strips. */
struct MicrophoneFixture : CabinetViewFixture
{
    static constexpr const char* folder = "simulation-mic-placement";

    explicit MicrophoneFixture (bool withMicB = true) : microphones (microphoneSetsXml (withMicB))
    {
        // The sizes matter, because tests compare view bounds with them. The three microphones
        // differ in width so that a wrong picture is noticed.
        const struct { const char* name; int w, h; juce::uint32 colour; } pictures[] = {
            { "micstand-top.png", 300, 100, 0xff303030 },   { "micstand-middle.png", 300, 200, 0xff404040 },
            { "micstand-bottom.png", 300, 120, 0xff505050 }, { "mic_cond.png", 70, 160, 0xffc0c0c0 },
            { "mic_dyn.png", 56, 150, 0xffa0a0a0 },          { "mic_ribbon.png", 93, 160, 0xff808080 },
        };
        for (const auto& p : pictures)
            env.writeImage (juce::String ("ui/default/") + folder + "/" + p.name, testsupport::makeImage (p.w, p.h, juce::Colour (p.colour)));
        for (const auto* name : { "nav_left", "nav_right" })
            for (const auto* variant : { "", "_over", "_down" })
                env.writeImage (juce::String ("ui/default/") + folder + "/" + name + variant + ".png",
                                testsupport::makeImage (40, 40, juce::Colours::white));
    }

    guitest::ParameterSetFixture microphones;
    guitest::ParameterSetFixture controls { controlsXml };

    model::NumericalParameter<int>& mic (int index, const char* name) const
    {
        return microphones.intParameter ("mic-" + juce::String (index + 1) + "/" + name);
    }
    const model::ParameterSet& micSet (int index) const
    {
        // The lookup result is dereferenced, so index 1 may be used only when the fixture was
        // built with the second microphone.
        return *microphones.get().getParameterSetReference ("mic-" + juce::String (index + 1));
    }
};
} // namespace ecosystemguitest
