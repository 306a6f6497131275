/*
 * Waits for a worker thread whose result nobody collected and logs the exception it ended with, if
 * there is one, so that the failure leaves a trace.
 */
#include <VxCommon/Future.h>
#include <VxCommon/Logger.h>

namespace vx::detail
{
void abandonWorker (std::unique_ptr<common::Thread> thread) noexcept
{
    if (thread == nullptr)
        return;

    thread->waitUntilFinished();

    if (! thread->hasException())
        return;

    juce::String what ("an exception not derived from std::exception");
    try
    {
        thread->rethrowException();
    }
    catch (const std::exception& e)
    {
        what = e.what();
    }
    catch (...)
    {
    }

    // The function is noexcept, so an exception escaping from the logging would end the program.
    try
    {
        common::Logger::instance().log (common::Logger::Error,
                                        "abandonWorker@" + juce::String (__LINE__)
                                            + ": a worker's result was never collected; its exception is dropped: " + what);
    }
    catch (...)
    {
    }
}
} // namespace vx::detail
