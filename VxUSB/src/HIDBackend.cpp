/*
 * Holds the one backend through which HID devices are reached, and chooses it when it is first
 * asked for. A non-empty environment variable selects simulated units, otherwise hidapi is used.
 * The choice stays until another backend is set; setting null makes the next request read the
 * environment again.
 */
#include <VxUSB/HIDBackend.h>
#include <VxUSB/SimulatedHIDBackend.h>

#include <VxDravonSim/SimulatedBus.h>

#include <VxCommon/Logger.h>

#include <cstdlib>
#include <mutex>

namespace usb
{
const char* const HIDBackend::simulatedUnitsVariable = "VX_SIMULATED_UNITS";

namespace
{
std::mutex backendMutex;
std::shared_ptr<HIDBackend> backend;

std::shared_ptr<HIDBackend> chooseFromEnvironment()
{
    const char* const models = std::getenv (HIDBackend::simulatedUnitsVariable);
    if (models == nullptr || *models == '\0')
        return makeHidapiBackend();

    std::vector<std::string> unknown;
    auto bus = dravonsim::Bus::fromModelList (models, unknown);
    auto& logger = common::Logger::instance();
    for (const auto& name : unknown)
        logger.log (common::Logger::Warning, "Unknown simulated unit model '" + juce::String (name) + "' in " + HIDBackend::simulatedUnitsVariable);
    logger.log (common::Logger::Information, "Using simulated units: " + juce::String (models));
    const char* const control = std::getenv (SimulatedHIDBackend::controlFileVariable);
    juce::File controlFile;
    // A relative path is ignored, which leaves the units without a control file.
    if (control != nullptr && juce::File::isAbsolutePath (control))
    {
        controlFile = juce::File (control);
        logger.log (common::Logger::Information, "The simulated units follow " + controlFile.getFullPathName());
    }
    return std::make_shared<SimulatedHIDBackend> (std::move (bus), controlFile);
}
} // namespace

std::shared_ptr<HIDBackend> HIDBackend::getInstance()
{
    // Held while the backend is being made, so that two first callers get the same one. The mutex
    // is not recursive: nothing called from chooseFromEnvironment may come back here.
    const std::lock_guard<std::mutex> lock (backendMutex);
    if (backend == nullptr)
        backend = chooseFromEnvironment();
    return backend;
}

void HIDBackend::setInstance (std::shared_ptr<HIDBackend> newBackend)
{
    const std::lock_guard<std::mutex> lock (backendMutex);
    backend = std::move (newBackend);
}
} // namespace usb
