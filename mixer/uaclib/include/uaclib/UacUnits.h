#pragma once

#include <uaclib/UsbDevices.h>

namespace UacLib
{
class UsbAudioDevice;

/** A class-specific audio-control descriptor of one audio device. */
class UacDescriptor : public UsbDescriptor
{
public:
    UacDescriptor (const uint8_t* bytes, unsigned int numBytes, UsbDevice* sourceDevice, UsbAudioDevice* owner)
        : UsbDescriptor (bytes, numBytes, sourceDevice), audioDevice (owner)
    {
    }

    /** The string-index byte of an audio-control entity is its last byte. */
    virtual unsigned int getStringDescriptorIndexOffset() { return size - 1; }

    UsbAudioDevice* audioDevice = nullptr;
};

class UacHeader : public UacDescriptor
{
public:
    using UacDescriptor::UacDescriptor;
};

/** An addressable entity: the target of UAC2 class requests. Results are 0 on success and
    2 when the device is not open (nothing is sent) or the transfer failed. */
class UacUnitBase : public UacDescriptor
{
public:
    using UacDescriptor::UacDescriptor;

    /** bUnitID, bTerminalID or bClockID; 0 for a descriptor shorter than 4 bytes. */
    uint8_t getUnitId() const noexcept { return byteAt (3); }

    unsigned int sendSetRequest (char controlSelector, char channel, unsigned char* data, unsigned int length);
    unsigned int sendGetRequest (char controlSelector, char channel, unsigned char* buffer, unsigned int length);
    unsigned int sendGetMemRequest (short offset, unsigned char* buffer, unsigned int length);

private:
    unsigned int send (UsbRequest& request);
};

class UacAudioUnitBase : public UacUnitBase
{
public:
    using UacUnitBase::UacUnitBase;
    virtual unsigned int getNumOutputChannels() const = 0;
};

class UacTerminalBase : public UacAudioUnitBase
{
public:
    using UacAudioUnitBase::UacAudioUnitBase;
    virtual unsigned int getClockSourceDataIndex() const = 0;
};

class UacInputTerminal : public UacTerminalBase
{
public:
    using UacTerminalBase::UacTerminalBase;
    unsigned int getNumOutputChannels() const override { return size >= 9 ? data[8] : 0; }
    unsigned int getClockSourceDataIndex() const override { return 7; }
};

class UacOutputTerminal : public UacTerminalBase
{
public:
    using UacTerminalBase::UacTerminalBase;
    unsigned int getNumOutputChannels() const override { return 0; }
    unsigned int getClockSourceDataIndex() const override { return 8; }
};

/** A unit with several input pins. */
class UacAudioDestinationMultipleSources : public UacAudioUnitBase
{
public:
    using UacAudioUnitBase::UacAudioUnitBase;

    virtual unsigned int numSourceDataIndex() const = 0;
    virtual unsigned int sourceIdDataIndex() const = 0;

    /** The channels arriving on all input pins together. */
    unsigned int getNumInputChannels() const;

protected:
    /** bNrChannels, which follows the pin list. */
    unsigned int channelsAfterPins() const
    {
        const unsigned int pins = size > numSourceDataIndex() ? data[numSourceDataIndex()] : 0;
        const unsigned int at = sourceIdDataIndex() + pins;
        return at < size ? data[at] : 0;
    }
};

class UacMixerUnit : public UacAudioDestinationMultipleSources
{
public:
    using UacAudioDestinationMultipleSources::UacAudioDestinationMultipleSources;
    unsigned int numSourceDataIndex() const override { return 4; }
    unsigned int sourceIdDataIndex() const override { return 5; }
    unsigned int getNumOutputChannels() const override { return channelsAfterPins(); }
};

class UacFeatureUnit : public UacAudioUnitBase
{
public:
    using UacAudioUnitBase::UacAudioUnitBase;

    uint8_t getSourceId() const noexcept { return size >= 5 ? data[4] : 0; }

    /** The channel count of the source entity. A chain of feature units that leads back to
        itself (a malformed device) counts as 0 channels. */
    unsigned int getNumOutputChannels() const override;
};

class UacExtensionUnit : public UacAudioDestinationMultipleSources
{
public:
    using UacAudioDestinationMultipleSources::UacAudioDestinationMultipleSources;
    unsigned int numSourceDataIndex() const override { return 6; }
    unsigned int sourceIdDataIndex() const override { return 7; }
    unsigned int getNumOutputChannels() const override { return channelsAfterPins(); }

    uint16_t getExtensionCode() const noexcept { return wordAt (4); }
};
} // namespace UacLib
