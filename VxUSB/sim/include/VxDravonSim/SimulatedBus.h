#pragma once

#include "ProtocolUnit.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dravonsim
{
/** An open handle on one simulated unit, as hidapi's device handle is on a real one.
    It dies when the unit is unplugged or reboots: every later transfer fails with -1. */
class Connection
{
public:
    Connection (std::shared_ptr<Unit> unit, std::uint64_t epoch);

    /** Returns the number of bytes written (all of them), or -1. */
    int write (const std::uint8_t* data, std::size_t length);
    /** Waits up to @p timeoutMs for a report (-1: until one comes, unless non-blocking).
        Returns the number of bytes copied, 0 when nothing came in time, -1 on failure. */
    int read (std::uint8_t* data, std::size_t length, int timeoutMs);
    void setNonBlocking (bool nonBlocking);
    bool isNonBlocking() const;
    std::string getLastError() const;

    const std::shared_ptr<Unit>& getUnit() const { return unit_; }

private:
    std::shared_ptr<Unit> unit_;
    std::uint64_t epoch_;
    bool nonBlocking_ = false;
    mutable std::mutex errorMutex_;
    std::string lastError_;
};

/** A USB bus on which simulated units are plugged and unplugged. Thread-safe. */
class Bus
{
public:
    Bus();
    ~Bus();

    /** Plugs a unit in. An empty path in its record gets a fresh one. */
    void plug (std::shared_ptr<Unit> unit);
    /** Plugs in a unit of a known model; returns null for an unknown model. */
    std::shared_ptr<Unit> plugModel (const std::string& model, const std::string& serialNumber = {});
    /** Plugs in a unit of a known model that answers the protocol; null for an unknown model. */
    std::shared_ptr<ProtocolUnit> plugProtocolModel (const std::string& model, const std::string& serialNumber = {});
    /** Unplugs every unit with this serial number; returns whether there was one. */
    bool unplug (const std::string& serialNumber);
    void unplugAll();

    std::shared_ptr<Unit> findUnit (const std::string& serialNumber) const;
    std::vector<std::shared_ptr<Unit>> getUnits() const;

    /** The records of the units present, in plugging order; vendor and product 0 match any. */
    std::vector<EnumerationRecord> enumerate (std::uint16_t vendorId, std::uint16_t productId) const;
    /** Opens the present unit with this path; null when there is none, or when the unit
        denies access (Unit::setAccessDenied). */
    std::unique_ptr<Connection> open (const std::string& path) const;
    /** Whether the present unit with this path denies access to its opener. */
    bool isAccessDenied (const std::string& path) const;

    /** Paces every unit on the bus, those plugged later too (Unit::setPaced). */
    void setPaced (bool paced);
    bool isPaced() const;

    /** Builds a bus with one protocol-speaking unit of each model named in a comma-separated
        list (blanks around names are ignored). Names that are not models are returned in @p unknown. */
    static std::shared_ptr<Bus> fromModelList (const std::string& commaSeparatedModels,
                                               std::vector<std::string>& unknown);

private:
    std::string freeSerialNumber (const std::string& model) const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Unit>> units_;
    std::uint64_t nextPath_ = 1;
    bool paced_ = false;
};
} // namespace dravonsim
