#pragma once

// What the benchmarks share: timing of two contenders side by side, the peak resident size
// and a line about the machine. The benchmarks print ratios only: the machine is shared, so
// absolute times say little, while two contenders measured in turns in one run see the same
// load.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench
{
using Clock = std::chrono::steady_clock;

inline double secondsOf (const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double> (Clock::now() - start).count();
}

inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

/** Runs a and b in turns, each at least `rounds` times and until both have had about
    `budgetSeconds` in all, and gives median(a) / median(b). Each first run is a warm-up and
    not counted. */
inline double ratioSideBySide (const std::function<void()>& a, const std::function<void()>& b, int rounds = 7,
                               double budgetSeconds = 0.4)
{
    a();
    b();
    std::vector<double> timesA, timesB;
    double spent = 0.0;
    while ((int) timesA.size() < rounds || (spent < budgetSeconds && timesA.size() < 10000))
    {
        timesA.push_back (secondsOf (a));
        timesB.push_back (secondsOf (b));
        spent += timesA.back() + timesB.back();
    }
    return median (timesA) / median (timesB);
}

/** A size line of /proc/self/status ("VmHWM:", "VmRSS:"), in kilobytes; 0 when unknown. */
inline long statusKilobytes (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stol (line.substr (field.size()));
    return 0;
}

/** The peak resident size of this process so far, in kilobytes. */
inline long peakResidentKilobytes()
{
    return statusKilobytes ("VmHWM:");
}

/** The current resident size, in kilobytes. */
inline long residentKilobytes()
{
    return statusKilobytes ("VmRSS:");
}

/** One line about where the figures were taken: cores and load, to judge their noise. */
inline void printMachine()
{
    std::string load;
    std::ifstream ("/proc/loadavg") >> load;
    std::printf ("machine: %u cores, load average %s at start\n", std::thread::hardware_concurrency(), load.c_str());
}
} // namespace bench
