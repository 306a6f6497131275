/*
 * Saves the state of an interface's mixer and system models to XML, restores it, and resets the
 * mixer to defaults. The serialiser and deserialiser share tag names, attribute names and source
 * names, so a change to one needs the same change in the other. Restoring works directly on the
 * live models: the monitor controller first, then inputs, outputs and the system settings. An
 * attribute that is missing gets a fallback, which for some settings is a fixed value and for
 * others the current one. Positions in the file that the models do not have are skipped.
 */
#include <mixer/LyrelSettings.h>

#include <mixer/MarquenInterface.h>

#include <cstdlib>

#include "XmlTags.h"

using ZoTypes::RoutingSource;
using ZoTypes::RoutingSourceType;

using xmltags::firstChildNamed;

namespace
{
// Rounds on saving, so a restored value can differ slightly from the live one. For example, 0.5 is
// stored as "0.50" and -128 as "-128.00".
juce::String twoDecimals (double value)
{
    return juce::String (value, 2);
}

int boolValue (bool b)
{
    return b ? 1 : 0;
}

/** Integers are read as C's atoi reads them: leading digits, 0 without any. */
int intAttribute (const juce::XmlElement& e, const char* name, int fallback)
{
    // The fallback covers only a missing attribute. One that is present but holds no number gives
    // 0, so a channel of "abc" means channel 0.
    if (! e.hasAttribute (name))
        return fallback;
    // The raw pointer belongs to a temporary string, which lives until this statement ends; it
    // must not be kept beyond the call.
    return std::atoi (e.getStringAttribute (name).toRawUTF8());
}

/** The element's "channel" when it names one of `count` positions, else -1. */
int positionIn (const juce::XmlElement& e, int count)
{
    // A missing attribute becomes -1 and fails the range test, as does an index equal to count.
    const int index = intAttribute (e, "channel", -1);
    return index >= 0 && index < count ? index : -1;
}

const juce::XmlElement* nextSiblingNamed (const juce::XmlElement& element, const char* name)
{
    for (auto* sibling = element.getNextElement(); sibling != nullptr; sibling = sibling->getNextElement())
        if (xmltags::hasTag (*sibling, name))
            return sibling;
    return nullptr;
}

// Positions of the DAW channels in the product's channel layout, where three analogue and eight
// digital channels come first. They have to follow any change to that table.
constexpr int daw1Channel = 11;
constexpr int daw2Channel = 12;
constexpr int daw3Channel = 13;
constexpr int daw4Channel = 14;
} // namespace

namespace Product
{
//==============================================================================
juce::String lyrelSettingsSerialiser::routingSourceName (const RoutingSource& source)
{
    switch (source.type)
    {
        case RoutingSourceType::Daw: return "direct";
        case RoutingSourceType::AltSpeakers: return "alt-speakers";
        case RoutingSourceType::CueMix: return source.index == 0 ? "cuea" : "cueb";
        case RoutingSourceType::MainMix:
        default: return "main-speakers";
    }
}

void lyrelSettingsSerialiser::serialiseDeviceSettings (juce::XmlElement& device)
{
    // Both elements are created before the interface is tested, so a device without models still
    // gets them, empty. The deserialiser takes a mixer element without children as nothing to
    // restore.
    auto* mixerElement = device.createNewChildElement ("mixer");
    auto* systemElement = device.createNewChildElement ("system");
    if (interface == nullptr)
        return;

    if (auto* mixer = interface->getMixerModel())
    {
        for (int i = 0; i < mixer->getNumInputChannels(); ++i)
        {
            auto* channel = mixer->getInputChannel (i);
            auto* e = mixerElement->createNewChildElement ("input");
            e->setAttribute ("channel", i);
            e->setAttribute ("mode", channel->getMode());
            e->setAttribute ("name", channel->getName());
            e->setAttribute ("cut", boolValue (channel->getCut()));
            // Written only where the channel has the feature. restoreInput() makes the same test
            // on the live channel, so a missing attribute does no harm there.
            if (channel->isGainBoostAvailable())
                e->setAttribute ("gain-boost", boolValue (channel->getGainBoost()));
            if (channel->isPolarityAvailable())
                e->setAttribute ("polarity", boolValue (channel->getPolarity()));
            // One child per mix node. Its index is what ties it to the node again, so the order of
            // these children does not matter on restore.
            for (int k = 0; k < channel->getNumMixNodes(); ++k)
            {
                auto* node = channel->getMixNode (k);
                auto* mix = e->createNewChildElement ("mix");
                mix->setAttribute ("index", k);
                mix->setAttribute ("volume", twoDecimals (node->getVolumeDB()));
                mix->setAttribute ("pan", twoDecimals (node->getPan()));
            }
        }

        for (int o = 0; o < mixer->getNumOutputChannels(); ++o)
        {
            auto* output = mixer->getOutputChannel (o);
            auto* e = mixerElement->createNewChildElement ("output");
            e->setAttribute ("channel", o);
            e->setAttribute ("volume", twoDecimals (output->getVolume()));
            e->setAttribute ("name", output->getName());
        }

        if (auto* monitor = mixer->getMonitorController())
        {
            auto* e = mixerElement->createNewChildElement ("monitor-controller");
            e->setAttribute ("monitor-mix-mode", boolValue (monitor->getHwMonitorMode()));
            e->setAttribute ("cut", boolValue (monitor->getCut()));
            e->setAttribute ("dim", boolValue (monitor->getDim()));
            e->setAttribute ("dim-attenuation", twoDecimals (monitor->getDimAttenuation()));
            e->setAttribute ("active-monitor-output", monitor->getActiveMonitorOutput());
            e->setAttribute ("talkback-input", monitor->getTalkbackInput());
            e->setAttribute ("alt-monitor-trim", twoDecimals (monitor->getAltMonitorTrim()));
            e->setAttribute ("mono-mode", monitor->getMonoMode());
            e->setAttribute ("headphone-cut", boolValue (monitor->getHeadphoneCut()));

            // The parent element takes ownership of the child, hence release(). On restore, a
            // child tagged DEVICESETUP is taken as the capture settings.
            if (auto snapshot = monitor->getTalkbackPath().getCaptureSettingsSnapshot())
                e->addChildElement (snapshot.release());
            // Written even when the controller has no function keys, with mode 0 in that case.
            auto* key = e->createNewChildElement ("function-key");
            key->setAttribute ("id", 0);
            key->setAttribute ("mode", monitor->getNumFunctionKeys() > 0 ? monitor->getFunctionKeyMode (0) : 0);
        }
    }

    if (auto* system = interface->getSystemModel())
    {
        // Any mode other than 0 is saved as "spdif".
        systemElement->setAttribute ("optical-input-mode", system->getOpticalInputMode (0) != 0 ? "spdif" : "adat");
        // Any preferred source other than the internal clock is saved as "optical".
        systemElement->setAttribute ("preferred-clock",
                                     system->getPreferredClockSource() == SystemModel::internalClock ? "internal" : "optical");
        for (int k = 0; k < system->getNumRoutingModels(); ++k)
        {
            auto* routing = system->getRoutingModel (k);
            auto* e = systemElement->createNewChildElement ("routing");
            // The id is the even output that starts the pair, so model 1 is saved as 2.
            // restoreSystem() halves it to find the model again.
            e->setAttribute ("id", 2 * k);
            // In stereo the left source stands for the pair, and the right one is not saved.
            if (routing->mode == RoutingModel::Stereo)
            {
                e->setAttribute ("mode", "stereo");
                e->setAttribute ("source", routingSourceName (routing->leftSource));
            }
            else
            {
                e->setAttribute ("mode", "mono");
                e->setAttribute ("left-source", routingSourceName (routing->leftSource));
                e->setAttribute ("right-source", routingSourceName (routing->rightSource));
            }
        }
    }
}

//==============================================================================
bool lyrelSettingsDeserialiser::parseRoutingSource (const juce::String& name, RoutingSource& source)
{
    if (name == "direct")
        source = { RoutingSourceType::Daw, 0 };
    else if (name == "main-speakers")
        source = { RoutingSourceType::MainMix, 0 };
    else if (name == "alt-speakers")
        source = { RoutingSourceType::AltSpeakers, 0 };
    else if (name == "cuea")
        source = { RoutingSourceType::CueMix, 0 };
    else if (name == "cueb")
        source = { RoutingSourceType::CueMix, 1 };
    else
        return false;
    return true;
}

void lyrelSettingsDeserialiser::deserialiseDeviceSettings (const juce::XmlElement& device)
{
    if (interface == nullptr)
        return;

    auto* mixerElement = firstChildNamed (device, "mixer");
    auto* mixer = interface->getMixerModel();
    // An empty mixer element is what the serialiser leaves when it had no mixer to save, so the
    // live mixer stays as it is.
    if (mixerElement != nullptr && mixerElement->getNumChildElements() > 0 && mixer != nullptr)
    {
        // The controller is restored ahead of the channels although the serialiser writes it after
        // them. Only the first such element counts, while each input and output element is applied
        // in document order, so a later duplicate wins.
        if (auto* monitor = firstChildNamed (*mixerElement, "monitor-controller"))
            restoreMonitorController (*monitor);
        for (auto* child : mixerElement->getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("input"))
                restoreInput (*child);
        for (auto* child : mixerElement->getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("output"))
                restoreOutput (*child);
    }

    if (auto* systemElement = firstChildNamed (device, "system"))
        restoreSystem (*systemElement);
}

void lyrelSettingsDeserialiser::restoreMonitorController (const juce::XmlElement& e)
{
    // The mixer was tested before this call, but the controller is optional and needs its own
    // test.
    auto* monitor = interface->getMonitorController();
    if (monitor == nullptr)
        return;

    // The capture settings come first, so that a talkback path opened below uses them.
    if (auto* setup = firstChildNamed (e, "DEVICESETUP"))
        monitor->setSavedCaptureSettings (std::make_unique<juce::XmlElement> (*setup));
    else
        monitor->setSavedCaptureSettings (nullptr);

    // Quiet: restoring the mode must neither save nor restore the state again.
    monitor->setHwMonitorMode (e.getBoolAttribute ("monitor-mix-mode", false), true);

    // A missing attribute sets the fixed value given here and does not keep the current one. The
    // dim attenuation of -15 and the talkback input of -1 are the same values that
    // lyrelDefaults::restore() sets.
    monitor->setCut (e.getBoolAttribute ("cut", false));
    monitor->setDim (e.getBoolAttribute ("dim", false));
    monitor->setDimAttenuation (e.getDoubleAttribute ("dim-attenuation", -15.0));
    monitor->setActiveMonitorOutput (intAttribute (e, "active-monitor-output", 0));
    monitor->setTalkbackInput (intAttribute (e, "talkback-input", -1));
    monitor->setAltMonTrim (e.getDoubleAttribute ("alt-monitor-trim", 0.0));
    monitor->setMonoMode (intAttribute (e, "mono-mode", 0));
    monitor->setHeadphoneCut (0, e.getBoolAttribute ("headphone-cut", false));

    // An element without an id, or with id -1, is ignored. A missing mode is passed on as -1.
    if (auto* key = firstChildNamed (e, "function-key"))
        if (key->hasAttribute ("id") && intAttribute (*key, "id", -1) != -1)
            monitor->setFunctionKeyMode (0, intAttribute (*key, "mode", -1));
}

// Relies on deserialiseDeviceSettings() having tested the interface and the mixer model; neither
// is tested again here.
void lyrelSettingsDeserialiser::restoreInput (const juce::XmlElement& e)
{
    auto* mixer = interface->getMixerModel();
    const int index = positionIn (e, mixer->getNumInputChannels());
    if (index < 0)
        return;
    auto* channel = mixer->getInputChannel (index);

    // The mode has to be set before the mix nodes, because the pan fallback below reads it.
    // Without the attribute the current mode stays, whereas a missing name becomes an empty one.
    channel->setMode (intAttribute (e, "mode", channel->getMode()));
    channel->setName (e.getStringAttribute ("name"));
    if (channel->isGainBoostAvailable())
        channel->setInputGainBoost (e.getBoolAttribute ("gain-boost", false));
    if (channel->isPolarityAvailable())
        channel->setPolarity (e.getBoolAttribute ("polarity", false));

    for (auto* mix : e.getChildIterator())
    {
        if (! mix->getTagName().equalsIgnoreCase ("mix") || ! mix->hasAttribute ("index"))
            continue;
        const int k = intAttribute (*mix, "index", -1);
        // A negative index never reaches the channel, and an index without a node is skipped.
        auto* node = k >= 0 ? channel->getMixNode (k) : nullptr;
        if (node == nullptr)
            continue;

        // Used only where the file lacks a volume or pan. On mix 0, channel 11 falls back to 0 dB
        // and, in mode StereoLeft, to pan 0.0, fully left; on mix 1 the same channel falls back to
        // -128 dB and the centre, 0.5.
        double volume = -128.0, pan = 0.5;
        if (k == 0)
        {
            if (index == daw1Channel || index == daw2Channel)
                volume = 0.0;
            if (channel->getMode() == InputChannelModel::StereoLeft)
                pan = 0.0;
            else if (channel->getMode() == InputChannelModel::StereoRight)
                pan = 1.0;
        }
        node->setVolumeDB (mix->getDoubleAttribute ("volume", volume));
        node->setPan (mix->getDoubleAttribute ("pan", pan));
    }

    // The cut is applied once the levels are in place; without the attribute the channel ends up
    // uncut.
    channel->setCut (e.getBoolAttribute ("cut", false));
}

void lyrelSettingsDeserialiser::restoreOutput (const juce::XmlElement& e)
{
    auto* mixer = interface->getMixerModel();
    const int index = positionIn (e, mixer->getNumOutputChannels());
    if (index < 0)
        return;
    auto* output = mixer->getOutputChannel (index);
    // Without a volume the output goes to 0 dB, not to silence.
    output->setVolume (e.getDoubleAttribute ("volume", 0.0));
    output->setName (e.getStringAttribute ("name"));
}

void lyrelSettingsDeserialiser::restoreSystem (const juce::XmlElement& e)
{
    auto* system = interface->getSystemModel();
    if (system == nullptr)
        return;

    const auto optical = e.getStringAttribute ("optical-input-mode");
    // Any other text, or none, leaves the current mode alone.
    if (optical == "adat")
        system->setOpticalInputMode (0, SystemModel::Adat);
    else if (optical == "spdif")
        system->setOpticalInputMode (0, SystemModel::Spdif);

    // Reads at most as many routing elements as there are models and ignores the rest. The id, not
    // the order in the file, decides which model is set.
    auto* routingElement = firstChildNamed (e, "routing");
    for (int k = 0; k < system->getNumRoutingModels() && routingElement != nullptr; ++k)
    {
        // Ids 2 and 3 both give position 1. A missing id counts as 0 and so addresses the first
        // pair.
        const int position = intAttribute (*routingElement, "id", 0) / 2;
        if (auto* routing = position >= 0 ? system->getRoutingModel (position) : nullptr)
        {
            const auto mode = routingElement->getStringAttribute ("mode");
            RoutingSource left, right;
            if (mode == "stereo")
            {
                // An unknown source name leaves the pair as it is.
                if (parseRoutingSource (routingElement->getStringAttribute ("source"), left))
                    routing->setSource (left);
            }
            else if (mode == "mono")
            {
                // Both names must be known. Since they are read into locals first, one bad name
                // leaves both sides of the pair unchanged.
                if (parseRoutingSource (routingElement->getStringAttribute ("left-source"), left)
                    && parseRoutingSource (routingElement->getStringAttribute ("right-source"), right))
                    routing->setSource (left, right);
            }
            else
            {
                // A missing or unknown mode returns the pair to the product's default for its left
                // output, which is the main mix for outputs 0 to 3.
                routing->setSource (routing->routingDefinition.getDefaultRoutingForOutput (routing->leftOutput));
            }
        }
        routingElement = nextSiblingNamed (*routingElement, "routing");
    }

    // Without the attribute the clock stays as it is; with any text other than "optical" it
    // becomes internal.
    if (e.hasAttribute ("preferred-clock"))
        system->setPreferredClockSource (e.getStringAttribute ("preferred-clock") == "optical" ? SystemModel::optical1
                                                                                                : SystemModel::internalClock);
}

//==============================================================================
void lyrelDefaults::restore()
{
    auto* mixer = interface != nullptr ? interface->getMixerModel() : nullptr;
    if (mixer == nullptr)
        return;

    for (int i = 0; i < mixer->getNumInputChannels(); ++i)
    {
        auto* channel = mixer->getInputChannel (i);
        for (int k = 0; k < 2; ++k)
            if (auto* node = channel->getMixNode (k))
            {
                node->setVolumeDB (-128.0);
                node->setPan (0.5);
            }
    }

    // Puts each DAW pair hard left and right: channels 11 and 13 at 0.0, channels 12 and 14 at
    // 1.0.
    const std::pair<int, double> dawPans[] = { { daw1Channel, 0.0 }, { daw2Channel, 1.0 }, { daw3Channel, 0.0 }, { daw4Channel, 1.0 } };
    for (auto& [index, pan] : dawPans)
    {
        auto* channel = mixer->getInputChannel (index);
        if (channel == nullptr)
            continue;
        // Only the first DAW pair is audible after a reset, and only in mix 0. Channels 13 and 14
        // keep the -128 dB set above.
        if (index == daw1Channel || index == daw2Channel)
            if (auto* main = channel->getMixNode (0))
                main->setVolumeDB (0.0);
        for (int k = 0; k < channel->getNumMixNodes(); ++k)
            channel->getMixNode (k)->setPan (pan);
    }

    if (auto* monitor = mixer->getMonitorController())
    {
        monitor->setMono (false);
        monitor->setMonoMode (MonitorControllerModel::Centre);
        monitor->setPolarity (false);
        monitor->setTalkback (false);
        monitor->setTalkbackInput (-1);
        monitor->setHeadphoneCut (0, false);
        monitor->setCut (false);
        monitor->setDeviceLevel (-128.0);
        monitor->setCueSolo (0, false);
        monitor->setDim (false);
        monitor->setDimAttenuation (-15.0);
        // The second argument makes the change quiet, as in restoreMonitorController().
        monitor->setHwMonitorMode (true, true);
    }

    // Speaker outputs 0 and 1 go to 0 dB, while headphone outputs 2 and 3 start at -128 dB. An
    // output the mixer does not have is skipped.
    const std::pair<int, double> outputVolumes[] = { { 0, 0.0 }, { 1, 0.0 }, { 2, -128.0 }, { 3, -128.0 } };
    for (auto& [index, volume] : outputVolumes)
        if (auto* output = mixer->getOutputChannel (index))
            output->setVolume (volume);
}
} // namespace Product
