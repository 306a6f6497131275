/*
 * Finds a USB audio device's extension units by id and wraps them in models. Routing goes
 * outwards: choosing a source records it, sends one byte per output and then tells the listeners.
 * Blend and pan values come inwards, polled by a timer that runs only while debug output is on.
 */
#include <mixer/ExtensionUnitModels.h>
#include <uaclib/Diagnostics.h>

#include <iostream>

namespace
{
constexpr char routingSourceControl = 0x06;
constexpr char dawBlendControl = 0x00;
constexpr char monitorPanControl = 0x01;
} // namespace

// Returns the first match, still belonging to the device, or null.
UacLib::UacExtensionUnit* ExtensionUnitIds::find (const UacLib::UsbAudioDevice& device, uint8_t id)
{
    for (auto* unit : device.extensionUnits)
    {
        if (unit->getUnitId() != id)
            continue;
        // The size is tested first, so a unit shorter than 6 bytes matches on its id alone,
        // without its extension code being asked for.
        if (unit->size >= 6 && unit->getExtensionCode() != 0)
            continue;
        return unit;
    }
    return nullptr;
}

//==============================================================================
RoutingModel::RoutingModel (UacLib::UacExtensionUnit* unit, int left, int right, const ProductRoutingDefinition& definition)
    : routingUnit (unit), leftOutput (left), rightOutput (right), routingDefinition (definition)
{
}

// Makes one model per whole pair of outputs: 5 outputs give 0/1 and 2/3, and the last gets none.
// The array owns the models, which keep using the unit.
void RoutingModel::createForUnit (UacLib::UacExtensionUnit* unit, const ProductRoutingDefinition& definition,
                                  juce::OwnedArray<RoutingModel>& models)
{
    if (unit == nullptr)
        return;
    const auto outputs = (int) unit->getNumOutputChannels();
    for (int left = 0; left + 1 < outputs; left += 2)
    {
        auto* model = models.add (new RoutingModel (unit, left, left + 1, definition));
        // This already sends to the device, so creating the models sets its routing to the left
        // output's default for both sides.
        model->setSource (definition.getDefaultRoutingForOutput (left));
    }
}

// The index travels as a single byte, so it must lie within 0 to 255.
void RoutingModel::send (int output, int sourceIndex)
{
    auto byte = (unsigned char) sourceIndex;
    routingUnit->sendSetRequest (routingSourceControl, (char) output, &byte, 1);
}

void RoutingModel::notifyAll()
{
    listeners.call ([this] (Listener& l) { l.routingChanged (this); });
}

// One source feeds both outputs, yet the index is looked up for each, as it may differ between
// left and right. Listeners are called last and so see the new state.
void RoutingModel::setSource (ZoTypes::RoutingSource source)
{
    mode = Stereo;
    leftSource = rightSource = source;
    send (leftOutput, routingDefinition.getOutputSourceIndex (source, leftOutput, false));
    send (rightOutput, routingDefinition.getOutputSourceIndex (source, rightOutput, false));
    notifyAll();
}

void RoutingModel::setSource (ZoTypes::RoutingSource left, ZoTypes::RoutingSource right)
{
    mode = Mono;
    leftSource = left;
    rightSource = right;
    send (leftOutput, routingDefinition.getOutputSourceIndex (left, leftOutput, true));
    send (rightOutput, routingDefinition.getOutputSourceIndex (right, rightOutput, true));
    notifyAll();
}

// Adding a listener notifies those already registered too, so they must tolerate a call without a
// change.
void RoutingModel::addListener (Listener* l)
{
    if (l == nullptr)
        return;
    listeners.add (l);
    notifyAll();
}

//==============================================================================
BlendMixerModel::BlendMixerModel (const ProductDefinition& definition_, UacLib::UacExtensionUnit* unit)
    : definition (definition_), blendUnit (unit)
{
    // The poll only feeds trace lines: without them it would be two transfers every 100 ms
    // for nothing, all the time the program runs.
    if (UacLib::isDebugOutputOn())
        startTimer (100);
}

BlendMixerModel::~BlendMixerModel()
{
    // Stopped first, so that no poll starts during destruction; clearing the master reference then
    // turns weak references to this model null.
    stopTimer();
    masterReference.clear();
}

int BlendMixerModel::readValue (char controlSelector)
{
    unsigned char bytes[4] = {};
    if (blendUnit != nullptr)
        blendUnit->sendGetRequest (controlSelector, 0, bytes, 4);
    // Lowest byte first: 0x10, 0x01, 0, 0 gives 272. The casts to unsigned keep a top byte of 0x80
    // or more from overflowing a signed shift. Without a unit the zeroed bytes give 0.
    return (int) ((uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24));
}

void BlendMixerModel::timerCallback()
{
    const auto blend = readValue (dawBlendControl);
    if (blend != dawBlend)
    {
        UacLib::debugLine ("polled daw blend: " + juce::String (blend));
        dawBlend = blend;
    }
    const auto pan = readValue (monitorPanControl);
    if (pan != monitorPan)
    {
        UacLib::debugLine ("polled monitor pan: " + juce::String (pan));
        monitorPan = pan;
    }
}

//==============================================================================
InputControlModel::InputControlModel (UacLib::UacExtensionUnit* unit_)
    : numChannels (unit_ != nullptr ? (int) unit_->getNumOutputChannels() : 0), unit (unit_)
{
    UacLib::debugLine ("InputControlModel Ins: " + juce::String (numChannels));
}

OutputControlModel::OutputControlModel (UacLib::UacExtensionUnit* unit_)
    : numChannels (unit_ != nullptr ? (int) unit_->getNumOutputChannels() : 0), unit (unit_)
{
}
