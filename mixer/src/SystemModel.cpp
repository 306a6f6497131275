/*
 * Keeps a cached picture of a device's clock and optical port settings, and tells listeners when
 * it changes. Clock callbacks from the device and a timed check of the host's sample rate all end
 * in selectPreferredClockSource, which requests the preferred source or falls back to the internal
 * clock. The rate and validity checks share hostSampleRate, so it has to be refreshed before they
 * run. The clock in use is read back from the selector and not assumed from what was requested.
 */
#include <mixer/SystemModel.h>

#include <uaclib/ClockManager.h>

namespace
{
constexpr char selectorControl = 0x01;
constexpr char samplingFrequencyControl = 0x01;
constexpr char clockValidControl = 0x02;
constexpr char opticalInputFormatControl = 0x00;
constexpr char opticalOutputFormatControl = 0x01;
constexpr uint16_t opticalInputTerminalType = 0x0201;
constexpr uint16_t opticalOutputTerminalType = 0x0301;

/** GET CUR of a 4-byte sampling frequency; false when the request failed. */
bool readRate (UacLib::UacClockSource& source, int& rate)
{
    unsigned char bytes[4] = {};
    const bool ok = source.sendGetRequest (samplingFrequencyControl, 0, bytes, 4) == 0;
    // The bytes arrive lowest first: 0x80, 0xBB, 0, 0 gives 0xBB80, which is 48000. The rate is
    // written even when the request failed, and is 0 if the bytes were left untouched.
    rate = (int) ((uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24));
    return ok;
}

template <typename Terminal>
UacLib::UacTerminalBase* findTerminal (const juce::OwnedArray<Terminal>& terminals, uint16_t type)
{
    // The word at offset 4 takes up bytes 4 and 5, so a shorter descriptor is passed over. The
    // first match wins.
    for (auto* t : terminals)
        if (t->size > 5 && t->wordAt (4) == type)
            return t;
    return nullptr;
}
} // namespace

SystemModel::SystemModel (MarquenInterface* owner_, UacLib::UsbAudioDevice* device_, const ProductDefinition& definition)
    : device (device_), owner (owner_)
{
    jassert (device != nullptr);
    if (auto* routing = definition.getRoutingDefinition())
        RoutingModel::createForUnit (ExtensionUnitIds::find (*device, ExtensionUnitIds::routingMatrix), *routing, routingModels);

    clockSelector = device->clockSelectors.getFirst();
    opticalInputTerminal = findTerminal (device->inputTerminals, opticalInputTerminalType);
    opticalOutputTerminal = findTerminal (device->outputTerminals, opticalOutputTerminalType);

    numOpticalOutputs = definition.getNumberOfOpticalOutputs();
    // Each port starts as Spdif, through the same setter used later, so that the device is told as
    // well as the cache. The terminals must have been looked up by now: without one the setter
    // does nothing.
    for (int port = 0; port < numOpticalOutputs; ++port)
        setOpticalOutputMode (port, Spdif);
    numOpticalInputs = definition.getNumberOfOpticalInputs();
    for (int port = 0; port < numOpticalInputs; ++port)
        setOpticalInputMode (port, Spdif);

    if (clockSelector != nullptr)
        clockSelector->addListener (this);
    for (auto* source : device->clockSources)
    {
        source->addListener (this);
        // Noted once, so that selectPreferredClockSource knows whether optical1 stands for two
        // separate sources, one per optical format.
        if (source->getUnitId() == optical1Adat)
            hasAdatClockSource = true;
    }

    // A negative result means that nothing could be read, and leaves the initial value; 0 is
    // stored, as it means an answer that matches no known source.
    const auto selected = readSelectedSource();
    if (selected >= 0)
        currentClockSource = selected;

    // The timer may tick more often than the host rate needs checking, so elapsed time is added up
    // until hostRateCheckMs is reached. With a pace of 100 and a limit of 1000, say, each tenth
    // tick would check.
    polling = std::make_unique<UacLib::PollingTimer::Subscription> ([this]
    {
        msSinceHostRateCheck += UacLib::PollingTimer::get()->getPaceMs();
        if (msSinceHostRateCheck < hostRateCheckMs)
            return;
        msSinceHostRateCheck = 0;
        timerCallback();
    });
}

SystemModel::~SystemModel()
{
    // The callback captures this, so the subscription goes before anything the callback uses is
    // taken down.
    polling.reset();
    for (auto* source : device->clockSources)
        source->removeListener (this);
    if (clockSelector != nullptr)
        clockSelector->removeListener (this);
    masterReference.clear();
    while (! routingModels.isEmpty())
        routingModels.removeLast();
}

// Rounds to the nearest hundred, so that small deviations in a measured rate do not count as a
// change: 44099 has remainder 99 and becomes 44100, 48049 becomes 48000, and 48050 becomes 48100.
int SystemModel::roundRate (int r)
{
    const int m = r % 100;
    return m <= 49 ? r - m : r + 100 - m;
}

UacLib::UacClockSource* SystemModel::findClockSource (int id) const
{
    for (auto* source : device->clockSources)
        if (source->getUnitId() == id)
            return source;
    return nullptr;
}

// Returns -1 without a selector or when the request fails, 0 when the pin leads to no known
// source, and otherwise the source's id. Callers keep their old value only on -1.
int SystemModel::readSelectedSource() const
{
    if (clockSelector == nullptr)
        return -1;
    unsigned char pin = 0;
    if (clockSelector->sendGetRequest (selectorControl, 0, &pin, 1) != 0)
        return -1;
    const unsigned int pins = clockSelector->byteAt (4);
    // Pins count from 1 and their ids follow the pin count at byte 4, so pin 2 is read from byte
    // 6. Pin 0, a pin above the count or one past the descriptor's end gives id 0.
    const unsigned int at = 4u + pin;
    const int id = (pin >= 1 && pin <= pins && at < clockSelector->size) ? clockSelector->byteAt (at) : 0;
    return findClockSource (id) != nullptr ? id : 0;
}

void SystemModel::notify (Parameter p)
{
    listeners.call ([p] (Listener& l) { l.parameterChanged (p); });
}

void SystemModel::notify (Parameter p, int index)
{
    listeners.call ([p, index] (Listener& l) { l.parameterChanged (p, index); });
}

static void storeMode (juce::Array<int>& modes, int port, int mode)
{
    // Ports below this one that have no mode yet are filled with 0: storing port 2 in an empty
    // array leaves 0, 0, mode.
    while (modes.size() <= port)
        modes.add (0);
    modes.set (port, mode);
}

// Shared by both directions. Without a terminal, or with a negative port, nothing is stored or
// announced. A mode other than Adat or Spdif is stored and announced but not sent to the device.
void SystemModel::setOpticalMode (UacLib::UacTerminalBase* terminal, char control, juce::Array<int>& modes,
                                  Parameter parameter, int port, int mode)
{
    if (terminal == nullptr || port < 0)
        return;
    if (mode == Adat || mode == Spdif)
    {
        unsigned char bytes[4] = { (unsigned char) mode, 0, 0, 0 };
        terminal->sendSetRequest (control, (char) port, bytes, 4);
    }
    storeMode (modes, port, mode);
    notify (parameter, port);
}

void SystemModel::setOpticalInputMode (int port, int mode)
{
    setOpticalMode (opticalInputTerminal, opticalInputFormatControl, opticalInputModes, OpticalInputMode, port, mode);
}

void SystemModel::setOpticalOutputMode (int port, int mode)
{
    setOpticalMode (opticalOutputTerminal, opticalOutputFormatControl, opticalOutputModes, OpticalOutputMode, port, mode);
}

void SystemModel::setPreferredClockSource (int clockId)
{
    if (clockId == preferredClockSource)
        return;
    // Stored before the selection, which reads this member.
    preferredClockSource = clockId;
    selectPreferredClockSource();
    notify (PreferredClockSource);
}

void SystemModel::clockSourceChanged (UacLib::UacClockSelector*)
{
    // selectPreferredClockSource does not update currentClockSource itself; the value follows from
    // this read once the selector reports a change. A failed read keeps the last known source.
    const auto selected = readSelectedSource();
    if (selected >= 0)
        currentClockSource = selected;
    selectPreferredClockSource();
}

void SystemModel::sampleRateChanged (UacLib::UacClockSource*)
{
    // The host rate comes first, because the two calls after it compare the sources with
    // hostSampleRate.
    checkCurrentHostSampleRate();
    checkClockStatus();
    selectPreferredClockSource();
}

void SystemModel::validityChanged (UacLib::UacClockSource*)
{
    checkClockStatus();
    selectPreferredClockSource();
}

void SystemModel::timerCallback()
{
    checkCurrentHostSampleRate();
}

void SystemModel::checkCurrentHostSampleRate()
{
    unsigned int rate = 0;
    // Without a matching audio device there is no rate to compare against; keep the last one.
    if (UacLib::clockManager.impl == nullptr || UacLib::clockManager.impl->getCurrentSampleRate (device, rate) != 0)
        return;
    const int rounded = roundRate ((int) rate);
    // Comparing rounded values keeps a rate that wavers within the same hundred from setting off a
    // new selection and a notification at each check.
    if (rounded == hostSampleRate)
        return;
    hostSampleRate = rounded;
    checkClockStatus();
    selectPreferredClockSource();
    notify (SampleRate);
}

void SystemModel::checkClockStatus()
{
    for (auto* source : device->clockSources)
    {
        unsigned char valid = 0;
        if (source->sendGetRequest (clockValidControl, 0, &valid, 1) != 0)
            continue;
        // The status is 0 for no valid clock, 1 for a valid clock at another rate than the host,
        // and 2 for a matching one. A source at 44100 under a host at 48000 gets 1. A failed
        // request skips the source, so its last status stands.
        int status = 0;
        if (valid != 0)
        {
            int rate = 0;
            if (! readRate (*source, rate))
                continue;
            status = roundRate (rate) == hostSampleRate ? 2 : 1;
        }

        int entry = -1;
        // Three ids share entry 0. Of the two format-specific ones, only that of the port's
        // present format may write it; otherwise they would overwrite each other's status on each
        // pass.
        switch (source->getUnitId())
        {
            case optical1Spdif: entry = isOptical1Spdif() ? 0 : -1; break;
            case optical1Adat: entry = isOptical1Spdif() ? -1 : 0; break;
            case optical1: entry = 0; break;
            case optical2: entry = 1; break;
            default: break;
        }
        if (entry < 0)
            continue;
        // An entry not stored yet counts as 0, so a first status of 0 is not announced.
        const int stored = entry < clockStatus.size() ? clockStatus[entry] : 0;
        if (stored == status)
            continue;
        while (clockStatus.size() <= entry)
            clockStatus.add (0);
        clockStatus.set (entry, status);
        notify (entry == 0 ? Input1ClockStatus : Input2ClockStatus);
    }
}

void SystemModel::selectPreferredClockSource()
{
    int target = preferredClockSource;
    if (target == optical1 && hasAdatClockSource)
        target = isOptical1Spdif() ? optical1Spdif : optical1Adat;

    auto* source = findClockSource (target);
    // Already on the target, nothing is left to do for the internal clock or while the source
    // still runs at the host's rate. A rate that has moved away goes on to the fallback below.
    if (target == currentClockSource)
    {
        if (target == internalClock)
            return;
        int rate = 0;
        if (source != nullptr)
            readRate (*source, rate);
        if (rate == hostSampleRate)
            return;
    }
    if (source == nullptr || clockSelector == nullptr)
        return;

    unsigned char valid = 0;
    const bool validRead = source->sendGetRequest (clockValidControl, 0, &valid, 1) == 0;
    bool mismatch = false;
    if (target != internalClock)
    {
        int rate = 0;
        readRate (*source, rate);
        mismatch = rate != hostSampleRate;
    }

    // The preference itself stays as it was, so a later clock callback or host rate change tries
    // the source again. The request is left out when the internal clock is already in use.
    if (mismatch || ! validRead || valid == 0)
    {
        if (currentClockSource != internalClock)
            clockSelector->setClockSource ((uint8_t) internalClock);
    }
    else
    {
        clockSelector->setClockSource ((uint8_t) target);
    }
}

// Replays the present state through the same callbacks that report later changes, so the listener
// must be ready to be called before this returns.
void SystemModel::addListener (Listener* l)
{
    if (l == nullptr)
        return;
    listeners.add (l);
    for (int port = 0; port < numOpticalInputs; ++port)
        l->parameterChanged (OpticalInputMode, port);
    for (int port = 0; port < numOpticalOutputs; ++port)
        l->parameterChanged (OpticalOutputMode, port);
    for (auto p : { Input1ClockStatus, Input2ClockStatus, Unused4, PreferredClockSource, SampleRate })
        l->parameterChanged (p);
}
