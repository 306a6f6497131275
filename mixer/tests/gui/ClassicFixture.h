#pragma once

#include "../LyrelSimFixture.h"
#include "ModernGuiFixture.h"

#include <mixer/LyrelProductDefinition.h>
#include <mixer/MarquenInterface.h>
#include <mixer/windows/ClassicChannelStripComponent.h>

#include <map>
#include <vector>

namespace mixertest
{
/** The Lyrel's channels with a talkback-kind input (channel type 3) in place of the third
    analogue one: an analogue pair, the talkback input, four digital pairs, two DAW pairs. */
struct ClassicTestLayout : ProductChannelLayoutDefinition
{
    std::vector<ZoTypes::ChannelDefinition> channels;

    ClassicTestLayout() : channels (lyrelChannelLayoutDefinition::_channelDefinitions)
    {
        channels[2] = { 0, ZoTypes::ChannelType::Talkback, 0, "Talkback", "Talkback", false, false };
    }

    const ZoTypes::ChannelDefinition& getChannelDefinition (unsigned int i) const override { return channels.at (i); }
    const std::vector<ZoTypes::ChannelDefinition>& getChannelDefinitions() const override { return channels; }
};

/** A product that supports both styles, with the test layout and a chosen number of optical
    inputs. Nothing of it ships: no registered product uses the classic style. */
struct ClassicTestDefinition : lyrelProductDefinition
{
    int opticalInputs = 1;
    ClassicTestLayout layout;

    ZoTypes::GUI_STYLE getDefaultGuiStyle() const override { return ZoTypes::GUI_STYLE::Classic; }
    bool isGuiStyleSupported (ZoTypes::GUI_STYLE) const override { return true; }
    int getNumberOfOpticalInputs() const override { return opticalInputs; }
    const ProductChannelLayoutDefinition* getChannelLayoutDefinition() const override { return &layout; }
};

inline void paintSection (juce::Graphics&, juce::Component&, juce::uint32 colour);

/** A classic strip of a fixed size that names its channels (by number) and says where the link goes. */
struct TestClassicStrip : ClassicChannelStripComponent
{
    TestClassicStrip (const juce::String& name, int width, int linkY) : ClassicChannelStripComponent (name), linkY (linkY)
    {
        setSize (width, 640);
    }

    int getLinkButtonY() const override { return linkY; }

    /** A stand-in strip's face: its colour, an outline and its name at the top. */
    void paint (juce::Graphics& g) override { paintSection (g, *this, colour); }

    static constexpr juce::uint32 colour = 0xff204060;
    const int linkY;
};

/** Paints a stand-in section or strip so that a picture of the window shows what stands where. */
inline void paintSection (juce::Graphics& g, juce::Component& c, juce::uint32 colour)
{
    g.fillAll (juce::Colour (colour));
    g.setColour (juce::Colour (colour).brighter (0.6f));
    g.drawRect (c.getLocalBounds());
    g.setColour (juce::Colours::white);
    g.setFont (13.0f);
    g.drawFittedText (c.getName(), c.getLocalBounds().reduced (4).removeFromTop (20), juce::Justification::centred, 1);
}

/** A classic master section or system panel of the test factory: a named panel of its colour. */
struct TestClassicSection : juce::Component
{
    TestClassicSection (const juce::String& name, juce::uint32 colourToUse, int width, int height)
        : juce::Component (name), colour (colourToUse)
    {
        setSize (width, height);
    }

    void paint (juce::Graphics& g) override { paintSection (g, *this, colour); }

    const juce::uint32 colour;
};

/** Builds plain classic sections and strips of fixed sizes, and counts the strips built. */
struct ClassicTestFactory : ProductFactory
{
    static constexpr int masterWidth = 300, systemPanelWidth = 250, sectionHeight = 560;
    static constexpr int monoLinkY = 300, stereoLinkY = 420, talkbackLinkY = 200;
    static constexpr juce::uint32 masterColour = 0xff604020, systemPanelColour = 0xff206040;

    std::map<juce::String, int> built;

    ClassicTestFactory() : ProductFactory (nullptr) {}

    std::unique_ptr<juce::Component> buildMasterSection() override
    {
        return std::make_unique<TestClassicSection> ("Classic Master Section", masterColour, masterWidth, sectionHeight);
    }

    std::unique_ptr<juce::Component> buildSystemPanel() override
    {
        return std::make_unique<TestClassicSection> ("Classic System Panel", systemPanelColour, systemPanelWidth,
                                                     sectionHeight);
    }

    std::unique_ptr<juce::Component> buildMonoChannelStrip (InputChannelModel* m) override
    {
        return strip ("Mono " + juce::String (m->getChannel()), 100, monoLinkY);
    }

    std::unique_ptr<juce::Component> buildTalkbackChannelStrip (InputChannelModel* m) override
    {
        return strip ("Talkback " + juce::String (m->getChannel()), 100, talkbackLinkY);
    }

    std::unique_ptr<juce::Component> buildStereoChannelStrip (InputChannelModel* a, InputChannelModel* b) override
    {
        return strip ("Stereo " + juce::String (a->getChannel()) + "+" + juce::String (b->getChannel()), 200, stereoLinkY);
    }

private:
    std::unique_ptr<juce::Component> strip (const juce::String& name, int width, int linkY)
    {
        ++built[name.upToFirstOccurrenceOf (" ", false, false)];
        return std::make_unique<TestClassicStrip> (name, width, linkY);
    }
};

/** A simulated interface of the classic test product, at 48 kHz, with the modern look and
    feel installed the way the application installs one before any window exists. */
class ClassicSimTest : public LyrelSimTest
{
protected:
    void SetUp() override
    {
        LyrelSimTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&modernLookAndFeel);
        hardware = installSimulatedAudioHardware (48000);
        for (auto id : { SimulatedInterface::internalClockId, SimulatedInterface::opticalClockId })
            lyrel->setSampleRate (id, 48000);
        makeInterface();
    }

    void TearDown() override
    {
        interface.reset();
        uninstallSimulatedAudioHardware();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        LyrelSimTest::TearDown();
    }

    void makeInterface()
    {
        interface.reset();
        interface = std::make_unique<MarquenInterface> (definition, *audio);
        system()->timerCallback();
    }

    SystemModel* system() const { return interface->getSystemModel(); }
    MixerModel* mixer() const { return interface->getMixerModel(); }

    /** The first input channel of a type, and the `n`th after it. */
    InputChannelModel* channel (ZoTypes::ChannelType type, int n = 0) const
    {
        for (int i = 0; i < mixer()->getNumInputChannels(); ++i)
            if (mixer()->getInputChannel (i)->getType() == type)
                return mixer()->getInputChannel (i + n);
        return nullptr;
    }

    void setHostRate (double rate)
    {
        hardware->setActualSampleRate (0, rate);
        lyrel->setSampleRate (SimulatedInterface::opticalClockId, (int32_t) rate);
        system()->timerCallback();
    }

    ZoModernLookAndFeel modernLookAndFeel;
    ClassicTestDefinition definition;
    UacSim::SimulatedAudioHardware* hardware = nullptr;
    std::unique_ptr<MarquenInterface> interface;
    ClassicTestFactory factory;
};
} // namespace mixertest
