/*
 * Brings up the two libraries this one builds on, then registers the incoming message types and
 * the two converter builders under their registration names.
 */
#include <VxDravonHardware/VxDravonHardwareLibrary.h>

#include <VxDravonHardware/Converters.h>
#include <VxDravonHardware/IncomingMessages.h>

#include <VxUSB/VxUSBLibrary.h>

#include <VxCommon/VxCommonLibrary.h>

void VxDravonHardwareLibrary::use()
{
    VxDravonHardwareInitializer::use();
}

void VxDravonHardwareInitializer::initialize()
{
    // When this returns false nothing below runs, neither the dependencies nor the registrations.
    if (! beginInitialization())
        return;

    VxCommonLibrary::use();
    VxUSBLibrary::use();

    using namespace dravon;
    protocol::registerIncomingMessages();
    SerialNumberConverterFactory::instance().registerBuilderClass<lyrel::SerialNumberConverter> (lyrel::SerialNumberConverter::registrationName_);
    PresetIdToNameConverterFactory::instance().registerBuilderClass<lyrel::PresetIdToNameConverter> (
        lyrel::PresetIdToNameConverter::registrationName_);
}
