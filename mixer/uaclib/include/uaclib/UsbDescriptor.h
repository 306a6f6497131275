#pragma once

#include <cstdint>
#include <vector>

namespace UacLib
{
class UsbDevice;

/** A copy of raw descriptor bytes as they came from a device. */
class UsbDescriptor
{
public:
    UsbDescriptor (const uint8_t* bytes, unsigned int numBytes, UsbDevice* sourceDevice);
    virtual ~UsbDescriptor() = default;

    /** bDescriptorType, or 0 when the copy is too short or its bLength does not fit in it. */
    unsigned int type = 0;
    std::vector<uint8_t> data;
    unsigned int size = 0;
    UsbDevice* device = nullptr;

    /** Byte at `index`, or 0 beyond the copy. */
    uint8_t byteAt (unsigned int index) const noexcept { return index < size ? data[index] : 0; }
    /** Little-endian 16-bit value at `index`; bytes beyond the copy count as 0. */
    uint16_t wordAt (unsigned int index) const noexcept
    {
        return (uint16_t) (byteAt (index) | (byteAt (index + 1) << 8));
    }
};

class UsbDeviceDescriptor : public UsbDescriptor
{
public:
    using UsbDescriptor::UsbDescriptor;
};

/** A whole configuration: the configuration descriptor followed by every interface, endpoint
    and class-specific descriptor (wTotalLength bytes). */
class UsbConfigurationDescriptor : public UsbDescriptor
{
public:
    using UsbDescriptor::UsbDescriptor;
};

class UsbInterfaceDescriptor : public UsbDescriptor
{
public:
    using UsbDescriptor::UsbDescriptor;
};

/** Walks the descriptors of a configuration copy that follow the configuration descriptor.
    Descriptors come from the device, so every step is bounded by the copy: a bLength below 2
    ends the walk, and the last descriptor is clamped to the bytes that remain. */
class DescriptorWalker
{
public:
    explicit DescriptorWalker (const UsbDescriptor& configuration);

    /** Moves to the next descriptor; false when the walk has ended. */
    bool next();

    const uint8_t* current() const noexcept { return bytes + offset; }
    /** Bytes of the current descriptor that lie inside the copy. */
    unsigned int currentSize() const noexcept { return currentLength; }
    /** The current descriptor's own bLength. */
    unsigned int declaredLength() const noexcept { return bytes[offset]; }

private:
    const uint8_t* bytes;
    unsigned int total;
    unsigned int offset = 0;
    unsigned int nextOffset = 0;
    unsigned int currentLength = 0;
};
} // namespace UacLib
