/*
 * Keeps the list of attached USB devices and tells listeners as it changes. The singleton is built
 * on first use with a backend, whose change notice leads to a rescan: vanished devices are removed
 * first, then new ones are wrapped and announced. A UsbDeviceLease counts one user of a handle,
 * and a device that vanishes while leased moves to the retired list until its last lease is
 * released. lock guards the device list and retainLock the counts; where both are needed, lock is
 * taken first.
 */
#include <uaclib/ListenerCalls.h>
#include <uaclib/Diagnostics.h>
#include <uaclib/UsbDevices.h>

#include <algorithm>
#include <iostream>
#include <utility>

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
    const juce::ScopedLock retainedLock (retainLock);
    devices.clear();
    retired.clear();
    backend.reset();
}

void UsbDevicesImpl::start()
{
    if (backend == nullptr)
        return;

    // A callback that comes after this object is destroyed finds the flag expired or false and
    // returns without touching the object.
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

bool UsbDevicesImpl::retain (UsbDevice* handle)
{
    // Both locks keep a rescan from moving or deleting the device between the check and the count.
    // A retired device can be retained again while someone still holds it.
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock retainedLock (retainLock);
    const auto listed = [handle] (UsbDeviceImpl* d) { return d->getHandle() == handle; };
    if (handle == nullptr
        || (std::none_of (devices.begin(), devices.end(), listed) && std::none_of (retired.begin(), retired.end(), listed)))
        return false;
    ++retainCounts[handle];
    return true;
}

void UsbDevicesImpl::release (UsbDevice* handle)
{
    // Takes retainLock alone, so a lease can be given up on another thread while a rescan holds
    // lock.
    const juce::ScopedLock retainedLock (retainLock);
    auto count = retainCounts.find (handle);
    if (count == retainCounts.end() || --count->second > 0)
        return;
    retainCounts.erase (count);
    // The device is deleted only if it was retired; one still attached stays in devices.
    for (int i = retired.size(); --i >= 0;)
        if (retired.getUnchecked (i)->getHandle() == handle)
            retired.remove (i);
}

UsbDevice* UsbDevicesImpl::retainDevice (short vid, short pid, const UsbDevice* excluding)
{
    // The message thread may be in a rescan whose listener waits for this very thread.
    while (! lock.tryEnter())
    {
        // A listener may be waiting for this thread to end, so a request to exit has to break the
        // wait for the lock.
        if (juce::Thread::currentThreadShouldExit())
            return nullptr;
        juce::Thread::sleep (5);
    }
    UsbDevice* found = nullptr;
    for (auto* handle : getDevice (vid, pid))
        if (handle != excluding && retain (handle))
        {
            found = handle;
            break;
        }
    lock.exit();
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
        // A failed enumeration counts every device as gone, so the list stays empty until a later
        // rescan can enumerate again.
        const bool stillThere = enumerated
                                && std::find (present.begin(), present.end(), device->getLocation()) != present.end();
        if (! stillThere)
            gone.add (device);
    }

    for (auto* device : gone)
    {
        auto* handle = device->getHandle();
        // Listeners hear of the removal while the handle is still valid, and a lease they release
        // here is already gone when inUse is read below.
        callLastAddedFirst (owner.listeners, [handle] (UsbDevices::Listener* l) { l->deviceRemoved (handle); });
        debugLine ("Removed: " + device->getProductName());
        const juce::ScopedLock retainedLock (retainLock);
        const bool inUse = retainCounts.count (handle) != 0;
        // The second argument decides on deletion: an unused device is deleted, while a leased one
        // is only taken out and passes to retired, which then owns it.
        devices.removeObject (device, ! inUse);
        if (inUse)
            retired.add (device);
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
        // instance is set before start, since the first rescan runs there and a call back to
        // getInstance must find this object rather than make a second one.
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
    // Takes effect the next time getInstance has to create the object; an existing one keeps its
    // backend.
    backendFactory() = std::move (factory);
}

//==============================================================================
UsbDeviceLease::UsbDeviceLease (UsbDeviceLease&& other) noexcept
    : owner (std::exchange (other.owner, nullptr)), device (std::exchange (other.device, nullptr))
{
}

UsbDeviceLease& UsbDeviceLease::operator= (UsbDeviceLease&& other) noexcept
{
    if (this != &other)
    {
        // The lease held so far is released first, and exchange leaves the source empty, so a
        // handle is not released twice. The self check above keeps a lease from dropping itself.
        reset();
        owner = std::exchange (other.owner, nullptr);
        device = std::exchange (other.device, nullptr);
    }
    return *this;
}

UsbDeviceLease UsbDeviceLease::retain (UsbDevice* handle)
{
    // The lease keeps a plain pointer to the list, so it must be reset before deleteInstance runs.
    auto* list = UsbDevices::getInstance()->getImpl();
    if (list != nullptr && list->retain (handle))
        return UsbDeviceLease (list, handle);
    return {};
}

UsbDeviceLease UsbDeviceLease::find (short vid, short pid, const UsbDevice* excluding)
{
    auto* list = UsbDevices::getInstance()->getImpl();
    if (list == nullptr)
        return {};
    auto* handle = list->retainDevice (vid, pid, excluding);
    return handle != nullptr ? UsbDeviceLease (list, handle) : UsbDeviceLease();
}

void UsbDeviceLease::reset()
{
    if (owner != nullptr && device != nullptr)
        owner->release (device);
    owner = nullptr;
    device = nullptr;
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
