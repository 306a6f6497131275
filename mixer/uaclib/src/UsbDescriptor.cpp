/*
 * Holds a private copy of one descriptor's bytes, and steps through the descriptors packed inside
 * a configuration by their length bytes. The walker keeps a pointer into the configuration's data,
 * so the configuration must outlive it.
 */
#include <uaclib/UsbDescriptor.h>

#include <algorithm>
#include <cstring>

namespace UacLib
{
UsbDescriptor::UsbDescriptor (const uint8_t* bytes, unsigned int numBytes, UsbDevice* sourceDevice)
    : data (numBytes, 0), size (numBytes), device (sourceDevice)
{
    if (bytes != nullptr && numBytes > 0)
        std::memcpy (data.data(), bytes, numBytes);

    if (size >= 2 && data[0] <= size)
        type = data[1];
}

DescriptorWalker::DescriptorWalker (const UsbDescriptor& configuration)
    : bytes (configuration.data.data()), total (configuration.size)
{
    // The walk begins after the configuration descriptor itself.
    if (total >= 2 && configuration.data[0] >= 2)
        nextOffset = configuration.data[0];
    else
        nextOffset = total;
}

bool DescriptorWalker::next()
{
    if (nextOffset >= total)
        return false;

    offset = nextOffset;
    const unsigned int remaining = total - offset;
    const unsigned int length = bytes[offset];

    // A length below 2 cannot cover its own length and type bytes, and 0 would never move the walk
    // on, so it ends here.
    if (length < 2)
    {
        nextOffset = total;
        return false;
    }

    // A descriptor that claims 9 bytes with 5 left is offered as 5, and the next call returns
    // false.
    currentLength = std::min (length, remaining);
    nextOffset = offset + currentLength;
    return true;
}
} // namespace UacLib
