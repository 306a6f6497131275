/*
 * Turns a unit's control reads and writes into class-specific USB control transfers. The three
 * senders fill a UsbRequest with a control and channel, or a memory offset, in wValue and the unit
 * id in the high byte of wIndex, then pass it through send. The two reads afterwards copy the
 * request's data back to the caller's buffer.
 */
#include <uaclib/UacUnits.h>

#include <algorithm>
#include <cstring>

namespace UacLib
{
namespace
{
constexpr uint8_t classInterfaceOut = 0x21;
constexpr uint8_t classInterfaceIn = 0xA1;
constexpr uint8_t requestCur = 0x01;
constexpr uint8_t requestMem = 0x03;

uint16_t controlValue (char controlSelector, char channel)
{
    // The uint8_t casts stop sign extension where char is signed: selector 1 with channel -1 gives
    // 0x01FF, not 0xFFFF.
    return (uint16_t) (((uint8_t) controlSelector << 8) | (uint8_t) channel);
}

void copyReply (const UsbRequest& request, unsigned char* buffer, unsigned int length)
{
    if (buffer == nullptr || length == 0)
        return;
    // Clearing first leaves zeros where the request holds fewer bytes: a 70000 byte buffer gets
    // 65535 bytes and 4465 zeros.
    std::memset (buffer, 0, length);
    std::memcpy (buffer, request.data.begin(), std::min<size_t> (length, (size_t) request.data.size()));
}
} // namespace

unsigned int UacUnitBase::send (UsbRequest& request)
{
    // A status other than 0 means the device is not open, so nothing is sent.
    if (device == nullptr || device->getStatus() != 0)
        return usbFailure;
    return device->sendRequest (request);
}

unsigned int UacUnitBase::sendSetRequest (char controlSelector, char channel, unsigned char* bytes, unsigned int length)
{
    UsbRequest request;
    request.bmRequestType = classInterfaceOut;
    request.bRequest = requestCur;
    request.wValue = controlValue (controlSelector, channel);
    request.wIndex = (uint16_t) (getUnitId() << 8);
    length = std::min (length, 0xFFFFu);
    if (bytes != nullptr && length > 0)
        request.data.addArray (bytes, (int) length);
    return send (request);
}

unsigned int UacUnitBase::sendGetRequest (char controlSelector, char channel, unsigned char* buffer, unsigned int length)
{
    UsbRequest request;
    request.bmRequestType = classInterfaceIn;
    request.bRequest = requestCur;
    request.wValue = controlValue (controlSelector, channel);
    request.wIndex = (uint16_t) (getUnitId() << 8);
    request.data.insertMultiple (0, 0, (int) std::min (length, 0xFFFFu));
    const auto result = send (request);
    // This runs on failure too, so the buffer is overwritten either way and only the result tells
    // whether it holds a reply.
    copyReply (request, buffer, length);
    return result;
}

unsigned int UacUnitBase::sendGetMemRequest (short offset, unsigned char* buffer, unsigned int length)
{
    UsbRequest request;
    request.bmRequestType = classInterfaceIn;
    request.bRequest = requestMem;
    request.wValue = (uint16_t) offset;
    request.wIndex = (uint16_t) (getUnitId() << 8);
    if ((int) length > 0)
        request.data.insertMultiple (0, 0, (int) std::min (length, 0xFFFFu));
    const auto result = send (request);
    if ((int) length > 0)
        copyReply (request, buffer, length);
    return result;
}
} // namespace UacLib
