#include <uaclib/ListenerCalls.h>
#include <uaclib/UsbDevices.h>

#include <iostream>

namespace UacLib
{
namespace
{
UsbDevices* instance = nullptr;

UsbDevices::BackendFactory& backendFactory()
{
    static UsbDevices::BackendFactory factory;
    return factory;
}
} // namespace

//==============================================================================
UsbDevicesImpl::UsbDevicesImpl (UsbDevices& ownerToUse, std::unique_ptr<UsbBackend> backendToUse)
    : owner (ownerToUse), backend (std::move (backendToUse))
{
}

UsbDevicesImpl::~UsbDevicesImpl()
{
    *alive = false;
    const juce::ScopedLock sl (lock);
    devices.clear();
    backend.reset();
}

void UsbDevicesImpl::start()
{
    if (backend == nullptr)
        return;

    std::weak_ptr<bool> stillAlive = alive;
    const bool started = backend->start ([this, stillAlive]
                                         {
                                             if (auto flag = stillAlive.lock(); flag && *flag)
                                                 rescan();
                                         });
    if (started)
        rescan();
}

juce::Array<UsbDevice*> UsbDevicesImpl::getDevice (short vid, short pid)
{
    const juce::ScopedLock sl (lock);
    juce::Array<UsbDevice*> found;
    for (auto* device : devices)
        if (device->getVid() == (unsigned short) vid && device->getPid() == (unsigned short) pid)
            found.add (device->getHandle());
    return found;
}

void UsbDevicesImpl::rescan()
{
    // Held for the whole rescan so that a worker thread looking devices up never sees a
    // device that is being taken away.
    const juce::ScopedLock sl (lock);
    removeDisconnectedDevices();
    addNewDevices();
}

void UsbDevicesImpl::removeDisconnectedDevices()
{
    const juce::ScopedLock sl (lock);
    if (backend == nullptr)
        return;

    std::vector<UsbLocation> present;
    const bool enumerated = backend->listPresent (present);

    juce::Array<UsbDeviceImpl*> gone;
    for (auto* device : devices)
    {
        const bool stillThere = enumerated
                                && std::find (present.begin(), present.end(), device->getLocation()) != present.end();
        if (! stillThere)
            gone.add (device);
    }

    for (auto* device : gone)
    {
        auto* handle = device->getHandle();
        callLastAddedFirst (owner.listeners, [handle] (UsbDevices::Listener* l) { l->deviceRemoved (handle); });
        std::cerr << "Removed: " << device->getProductName() << std::endl;
        devices.removeObject (device);
    }
}

void UsbDevicesImpl::addNewDevices()
{
    const juce::ScopedLock sl (lock);
    if (backend == nullptr)
        return;

    std::vector<UsbLocation> present;
    if (! backend->listPresent (present))
        return;

    for (const auto& location : present)
    {
        const bool listed = std::any_of (devices.begin(), devices.end(),
                                         [&] (UsbDeviceImpl* d) { return d->getLocation() == location; });
        if (listed)
            continue;

        // A device that cannot be reached has no identity; it is left out until the next rescan.
        auto port = backend->createPort (location);
        if (port == nullptr)
            continue;

        auto* device = devices.add (new UsbDeviceImpl (location, std::move (port)));
        device->readIdentityAndDescriptors();

        auto* handle = device->getHandle();
        callLastAddedFirst (owner.listeners, [handle] (UsbDevices::Listener* l) { l->deviceAdded (handle); });
    }
}

//==============================================================================
UsbDevices::UsbDevices() = default;

UsbDevices::~UsbDevices()
{
    impl.reset();
    if (instance == this)
        instance = nullptr;
}

UsbDevices* UsbDevices::getInstance()
{
    if (instance == nullptr)
    {
        instance = new UsbDevices();
        auto& factory = backendFactory();
        auto backend = factory ? factory() : createLibUsbBackend();
        instance->impl = std::make_unique<UsbDevicesImpl> (*instance, std::move (backend));
        instance->impl->start();
    }
    return instance;
}

void UsbDevices::deleteInstance()
{
    delete instance;
    instance = nullptr;
}

void UsbDevices::setBackendFactory (BackendFactory factory)
{
    backendFactory() = std::move (factory);
}

void UsbDevices::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void UsbDevices::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}
} // namespace UacLib
