#pragma once

#include <VxDravonSim/MemoryUnit.h>
#include <VxDravonSim/SimulatedBus.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace usbtest
{
/** A simulated unit written to and read straight from its wire: reports go out as the host
    would send them and come back as the unit answers, with nothing of the host's classes
    between. */
struct UnitWireFixture : ::testing::Test
{
    /** Plugs a unit of the model; its wire is opened by openWire. */
    void plugUnit (const std::string& model)
    {
        unit = std::dynamic_pointer_cast<dravonsim::MemoryUnit> (bus->plugProtocolModel (model));
        ASSERT_NE (unit, nullptr);
    }

    /** Opens (again) the wire to the unit plugged last. */
    void openWire()
    {
        connection = bus->open (unit->getRecord().path);
        ASSERT_NE (connection, nullptr);
    }

    void write (const dravonsim::Report& r) { ASSERT_EQ (connection->write (r.data(), r.size()), 64); }

    /** Every report the unit has queued, in order (none of them waited for). */
    std::vector<dravonsim::Report> drain()
    {
        std::vector<dravonsim::Report> out;
        dravonsim::Report r {};
        while (connection->read (r.data(), r.size(), 0) > 0)
            out.push_back (r);
        return out;
    }

    std::shared_ptr<dravonsim::Bus> bus = std::make_shared<dravonsim::Bus>();
    std::shared_ptr<dravonsim::MemoryUnit> unit;
    std::unique_ptr<dravonsim::Connection> connection;
};
} // namespace usbtest
