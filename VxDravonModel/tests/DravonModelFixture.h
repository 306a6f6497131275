#pragma once

#include "../../VxDravonHardware/tests/SimulatedUnitFixture.h"
#include "ErrorLines.h"

#include <VxDravonModel/Model.h>
#include <VxDravonModel/ModelBuilder.h>
#include <VxDravonModel/ParameterValues.h>

#include <VxDravonHardware/ASyncDravon.h>
#include <VxDravonHardware/VxDravonHardwareLibrary.h>
#include <VxModel/ModelCommandRunner.h>
#include <VxModel/VxModelLibrary.h>
#include <VxUSB/SimulatedHIDBackend.h>
#include <VxUSB/USBChannel.h>

#include <VxDravonSim/MemoryUnit.h>
#include <VxDravonSim/SimulatedBus.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace dravonmodeltest
{
/** A running device object that can refuse chosen blocking sends, as a unit that never
    answers them would, without waiting for their time-out. */
class RefusingDravon : public dravon::ASyncDravon
{
public:
    using ASyncDravon::ASyncDravon;

    std::function<bool (const dravon::protocol::OutgoingMessage&)> refuse;

    void send (dravon::protocol::OutgoingMessage* message, int timeoutMs) override
    {
        if (refuse && refuse (*message))
        {
            message->fail ("Timeout");
            return;
        }
        ASyncDravon::send (message, timeoutMs);
    }
};

/** Counts the value-changed notifications of a parameter. */
struct ChangeCounter : common::Observer<model::ParameterValueChangedEvent>
{
    common::observer::ObserveResult observe (const model::ParameterValueChangedEvent&) override
    {
        ++count;
        return {};
    }
    int count = 0;
};

/** A simulated unit with memory reached through the HID seam, and the model built from a
    small template against it. */
struct DravonModelTest : ::testing::Test
{
    DravonModelTest()
    {
        VxModelLibrary::use();
        VxDravonHardwareLibrary::use();
        usb::HIDBackend::setInstance (backend);
    }
    ~DravonModelTest() override
    {
        runner.reset();
        built.reset();
        dravon.reset();
        testsupport::drainMessageQueue();
        usb::HIDBackend::setInstance (nullptr);
    }

    /** Plugs a unit of the model with this firmware, sized to its dictionaries, and opens it. */
    void connect (const std::string& modelName, int major = 4, int minor = 22)
    {
        dravon = dravontest::openSimulatedUnit<RefusingDravon> (*bus, *backend, modelName, {}, major, minor, unit);
        ASSERT_NE (unit, nullptr);
        // The communication loop may come up after the constructor stopped waiting for it.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return dravon->isConnected(); }, 5000));

        const auto& description = dravon->getHardwareDescription();
        int highest = -1;
        for (const auto& entry : description.parameterDictionary->getNamesWithIndices())
            highest = std::max (highest, entry.second);
        unit->setParameterCount (highest + 1);
        int highestSetup = -1;
        for (const auto& entry : description.setupDictionary->getNamesWithIndices())
            highestSetup = std::max (highestSetup, entry.second);
        unit->setSetupCount (highestSetup + 1);
        unit->clearWrittenReports();
    }

    /** Sets the current values of instance 0 (by report position) in the unit. */
    void setUnitParameters (const std::map<int, std::uint8_t>& positions, int instance = 0)
    {
        auto star = unit->getPreset (unit->getPresetCount());
        star.values.resize ((size_t) std::max ((int) star.values.size(), instance + 1));
        auto& values = star.values[(size_t) instance];
        values.resize (256);
        for (const auto& [position, value] : positions)
            values[(size_t) position] = value;
        unit->setPreset (unit->getPresetCount(), star);
    }

    /** The unit's position of a parameter name. */
    int positionOf (const juce::String& name) const
    {
        return dravon->getHardwareDescription().parameterDictionary->hardwareIndexOfName (name).value_or (-1);
    }

    /** Builds the model from the template text with the unit's own dictionaries, or with the
        given setup dictionary. */
    std::unique_ptr<dravonmodel::Model> build (const juce::String& xml, int delayMs = 0, const dravon::SetupDictionary* setups = nullptr)
    {
        auto element = juce::parseXML (xml);
        EXPECT_NE (element, nullptr) << xml;
        if (element == nullptr)
            return {};
        dravonmodel::ModelBuilder builder (*dravon);
        builder.setTimeoutMs (timeoutMs);
        const auto& d = dravon->getHardwareDescription();
        return builder.buildModel (*element, templates, *d.parameterDictionary, setups != nullptr ? *setups : *d.setupDictionary, *d.infoDictionary,
                                   *d.stringDictionary, std::chrono::milliseconds (delayMs));
    }

    /** Builds the model and runs its commands. */
    void buildAndRun (const juce::String& xml, int delayMs = 0, const dravon::SetupDictionary* setups = nullptr)
    {
        built = build (xml, delayMs, setups);
        ASSERT_NE (built, nullptr);
        runner = std::make_unique<model::ModelCommandRunner> (*built);
        runner->setEnabled (true);
    }

    /** The value object of the integer parameter at the path of the built model. */
    template <class Value = dravonmodel::IntParameterValue>
    Value& valueAt (const juce::String& path) const
    {
        auto parameter = built->getParameterSet()->getParameter (path);
        EXPECT_NE (parameter, nullptr) << path;
        return dynamic_cast<Value&> (parameter->getParameterValueReference());
    }

    /** Reports written by the host that are not acknowledgements. */
    std::vector<dravonsim::Report> framesWritten() const
    {
        std::vector<dravonsim::Report> frames;
        for (const auto& report : unit->getWrittenReports())
            if (report[0] != 0x7E)
                frames.push_back (report);
        return frames;
    }

    bool wroteCommand (std::uint8_t command) const
    {
        for (const auto& frame : framesWritten())
            if (frame[0] == 4 && frame[1] == command)
                return true;
        return false;
    }

    std::shared_ptr<dravonsim::Bus> bus = std::make_shared<dravonsim::Bus>();
    std::shared_ptr<usb::SimulatedHIDBackend> backend = std::make_shared<usb::SimulatedHIDBackend> (bus);
    std::shared_ptr<dravonsim::MemoryUnit> unit;
    std::unique_ptr<RefusingDravon> dravon;
    model::DefaultParameterSetTemplateLibrary templates;
    int timeoutMs = 5000;
    std::unique_ptr<dravonmodel::Model> built;
    std::unique_ptr<model::ModelCommandRunner> runner;
};
} // namespace dravonmodeltest
