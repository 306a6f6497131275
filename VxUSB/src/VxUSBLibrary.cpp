/*
 * Brings the USB library up after the common one and takes it down again. Initialisation prepares
 * the backend before the enumeration worker starts to use it; a failure is logged and the worker
 * starts all the same.
 */
#include <VxUSB/VxUSBLibrary.h>

#include <VxUSB/HIDBackend.h>
#include <VxUSB/HIDEnumerator.h>

#include <VxCommon/Logger.h>
#include <VxCommon/VxCommonLibrary.h>
#include <VxCommon/RuntimeEnvironment.h>

void VxUSBLibrary::use()
{
    VxUSBInitializer::use();
}

void VxUSBInitializer::initialize()
{
    if (! beginInitialization())
        return;

    VxCommonLibrary::use();

    auto backend = usb::HIDBackend::getInstance();
    if (! backend->initialise())
        common::Logger::instance().log (common::Logger::Error,
                                        "initialize@" + juce::String (__LINE__) + ": cannot initialise the HID library ("
                                            + backend->getName() + ")");
    usb::HIDEnumerator::getInstance().start();
}

VxUSBInitializer::~VxUSBInitializer()
{
    if (auto* environment = common::RuntimeEnvironment::getInstanceWithoutCreating())
        environment->removePackage (this);

    // The worker calls the backend, so it must have ended before the backend is shut down.
    usb::HIDEnumerator::getInstance().stop();
    usb::HIDBackend::getInstance()->shutdown();
}
