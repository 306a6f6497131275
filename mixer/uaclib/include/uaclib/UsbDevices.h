#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <JuceHeader.h>

#include <uaclib/UsbBackend.h>
#include <uaclib/UsbDescriptor.h>

namespace UacLib
{
/** One control transfer. The size of `data` is wLength; for IN transfers it is pre-sized
    and zero-filled, and receives the reply. */
struct UsbRequest
{
    uint8_t bmRequestType = 0;
    uint8_t bRequest = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    juce::Array<uint8_t> data;
    uint32_t lengthDone = 0;
};

/** Result codes of the device operations. */
enum UsbResult : unsigned int
{
    usbSuccess = 0,
    usbExclusiveAccess = 1,
    usbFailure = 2,
    /** The platform refused this user access to the device (open only). */
    usbNoPermission = 3,
    /** The device has left the bus (releasing an interface only: the claim went with it). */
    usbDeviceGone = 4
};

class UsbDeviceImplBase
{
public:
    virtual ~UsbDeviceImplBase() = default;

    virtual unsigned short getVid() = 0;
    virtual unsigned short getPid() = 0;
    virtual unsigned short getDeviceReleaseNumber() = 0;
    virtual juce::String getDeviceReleaseNumberString() = 0;
    virtual juce::String getProductName() = 0;
    virtual juce::String getSerialNumber() = 0;
    virtual UsbDeviceDescriptor* getDeviceDescriptor() = 0;
    virtual unsigned int getNumConfigurationDescriptors() = 0;
    virtual UsbConfigurationDescriptor* getConfigurationDescriptorAtIndex (unsigned int index) = 0;
    virtual UsbConfigurationDescriptor* getCurrentConfigurationDescriptor() = 0;
    virtual juce::String getStringDescriptorString (short langId, unsigned char index) = 0;
    virtual unsigned int open() = 0;
    virtual unsigned int close() = 0;
    virtual unsigned int sendRequest (UsbRequest& request) = 0;
    virtual unsigned int getStatus() = 0;

    /** Claims or releases one interface of the open device (0 success, 2 failure). Releasing
        gives usbDeviceGone for a device that has left the bus, and says in `whyNot` what any
        other failure was. */
    virtual unsigned int claimInterface (uint8_t) { return 2; }
    virtual unsigned int releaseInterface (uint8_t, juce::String& whyNot)
    {
        whyNot = "not supported";
        return 2;
    }
};

/** The handle the rest of the system passes around. Owned by the device list; its address
    identifies the device to listeners. Descriptor copies it returns belong to the caller. */
class UsbDevice
{
public:
    explicit UsbDevice (UsbDeviceImplBase* implementation) : impl (implementation) {}

    unsigned short getVid() { return impl->getVid(); }
    unsigned short getPid() { return impl->getPid(); }
    unsigned short getDeviceReleaseNumber() { return impl->getDeviceReleaseNumber(); }
    juce::String getDeviceReleaseNumberString() { return impl->getDeviceReleaseNumberString(); }
    juce::String getProductName() { return impl->getProductName(); }
    juce::String getSerialNumber() { return impl->getSerialNumber(); }
    UsbDeviceDescriptor* getDeviceDescriptor() { return impl->getDeviceDescriptor(); }
    unsigned int getNumConfigurationDescriptors() { return impl->getNumConfigurationDescriptors(); }
    UsbConfigurationDescriptor* getConfigurationDescriptorAtIndex (unsigned int index) { return impl->getConfigurationDescriptorAtIndex (index); }
    UsbConfigurationDescriptor* getCurrentConfigurationDescriptor() { return impl->getCurrentConfigurationDescriptor(); }
    juce::String getStringDescriptorString (short langId, unsigned char index) { return impl->getStringDescriptorString (langId, index); }
    unsigned int open() { return impl->open(); }
    unsigned int close() { return impl->close(); }
    unsigned int sendRequest (UsbRequest& request) { return impl->sendRequest (request); }
    unsigned int getStatus() { return impl->getStatus(); }
    unsigned int claimInterface (uint8_t number) { return impl->claimInterface (number); }
    unsigned int releaseInterface (uint8_t number, juce::String& whyNot) { return impl->releaseInterface (number, whyNot); }

private:
    UsbDeviceImplBase* impl;

    JUCE_DECLARE_NON_COPYABLE (UsbDevice)
};

/** A device found on the bus, with its cached descriptors. */
class UsbDeviceImpl : public UsbDeviceImplBase
{
public:
    /** The maker's vendor id: only its devices have their descriptors read. */
    static constexpr uint16_t makerVendorId = 0x2708;

    UsbDeviceImpl (const UsbLocation& where, std::unique_ptr<UsbPort> port);
    ~UsbDeviceImpl() override;

    unsigned short getVid() override;
    unsigned short getPid() override;
    unsigned short getDeviceReleaseNumber() override;
    juce::String getDeviceReleaseNumberString() override;
    juce::String getProductName() override;
    juce::String getSerialNumber() override;
    UsbDeviceDescriptor* getDeviceDescriptor() override;
    unsigned int getNumConfigurationDescriptors() override;
    UsbConfigurationDescriptor* getConfigurationDescriptorAtIndex (unsigned int index) override;
    UsbConfigurationDescriptor* getCurrentConfigurationDescriptor() override;
    juce::String getStringDescriptorString (short langId, unsigned char index) override;
    unsigned int open() override;
    unsigned int close() override;
    unsigned int sendRequest (UsbRequest& request) override;
    unsigned int getStatus() override;
    unsigned int claimInterface (uint8_t number) override;
    unsigned int releaseInterface (uint8_t number, juce::String& whyNot) override;

    UsbDevice* getHandle() const noexcept { return handle.get(); }
    const UsbLocation& getLocation() const noexcept { return location; }

    /** Reads the product name and, for the maker's devices, the descriptors. */
    void readIdentityAndDescriptors();

private:
    void readDescriptors();

    UsbLocation location;
    std::unique_ptr<UsbDeviceDescriptor> deviceDescriptor;
    juce::OwnedArray<UsbConfigurationDescriptor> configurationDescriptors;
    std::unique_ptr<UsbDevice> handle;
    juce::String productName;
    std::unique_ptr<UsbPort> deviceInterface;
    unsigned int status = 1;

    JUCE_DECLARE_NON_COPYABLE (UsbDeviceImpl)
};

class UsbDevices;

class UsbDevicesImpl
{
public:
    UsbDevicesImpl (UsbDevices& owner, std::unique_ptr<UsbBackend> backend);
    ~UsbDevicesImpl();

    /** Every listed device with these ids, in discovery order. Safe from any thread: it never
        overlaps a rescan. */
    juce::Array<UsbDevice*> getDevice (short vid, short pid);

    void removeDisconnectedDevices();
    void addNewDevices();

    /** Keeps a listed device's handle valid until release(), even when the device leaves the
        bus meanwhile: a worker thread may then go on using it (its transfers fail) without the
        message thread's rescan deleting it underneath. False when the handle is not listed. */
    bool retain (UsbDevice* handle);
    /** Never waits for a rescan, so a worker can release while the message thread, in the
        middle of one, waits for that worker. */
    void release (UsbDevice* handle);

    /** Atomically finds the first listed device with these ids other than `excluding`, and
        retains it; null when there is none, or when the calling thread is asked to exit while
        a rescan holds the list. */
    UsbDevice* retainDevice (short vid, short pid, const UsbDevice* excluding);

    /** Both halves, as a change notification does. */
    void rescan();

    /** Starts the backend's notifications and enumerates the devices already present. */
    void start();

private:
    UsbDevices& owner;
    std::unique_ptr<UsbBackend> backend;
    juce::OwnedArray<UsbDeviceImpl> devices;
    juce::OwnedArray<UsbDeviceImpl> retired; // gone from the bus, still retained
    std::map<UsbDevice*, int> retainCounts;
    juce::CriticalSection lock;
    juce::CriticalSection retainLock; // retired and retainCounts; taken after `lock`, never before
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (UsbDevicesImpl)
};

/** The process-wide list of USB devices, followed as they arrive and leave. */
class UsbDevices : public juce::DeletedAtShutdown
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void deviceAdded (UsbDevice*) = 0;
        virtual void deviceRemoved (UsbDevice*) = 0;
    };

    ~UsbDevices() override;

    /** Creates the list on first call (enumerating the devices present) and returns it. */
    static UsbDevices* getInstance();

    /** Destroys the list; the next getInstance() builds a new one. */
    static void deleteInstance();

    using BackendFactory = std::function<std::unique_ptr<UsbBackend>()>;

    /** Chooses the bus that the next list is built on; an empty factory restores libusb. */
    static void setBackendFactory (BackendFactory factory);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    UsbDevicesImpl* getImpl() const noexcept { return impl.get(); }

private:
    friend class UsbDevicesImpl;
    UsbDevices();

    juce::Array<Listener*> listeners;
    std::unique_ptr<UsbDevicesImpl> impl;
};

/** A retained device handle (see UsbDevicesImpl::retain), released on destruction. */
class UsbDeviceLease
{
public:
    UsbDeviceLease() = default;
    ~UsbDeviceLease() { reset(); }

    UsbDeviceLease (UsbDeviceLease&& other) noexcept;
    UsbDeviceLease& operator= (UsbDeviceLease&& other) noexcept;

    /** Retains a listed handle of the current device list; empty when it is not listed. */
    static UsbDeviceLease retain (UsbDevice* handle);
    /** The first listed device with these ids other than `excluding`, retained; or empty. */
    static UsbDeviceLease find (short vid, short pid, const UsbDevice* excluding);

    UsbDevice* get() const noexcept { return device; }
    explicit operator bool() const noexcept { return device != nullptr; }
    void reset();

private:
    UsbDeviceLease (UsbDevicesImpl* list, UsbDevice* handle) : owner (list), device (handle) {}

    UsbDevicesImpl* owner = nullptr;
    UsbDevice* device = nullptr;

    JUCE_DECLARE_NON_COPYABLE (UsbDeviceLease)
};
} // namespace UacLib
