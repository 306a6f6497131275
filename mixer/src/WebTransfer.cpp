#include <mixer/WebTransfer.h>

void TransferCancellation::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;
    if (current != nullptr)
        current->cancel();
}

bool TransferCancellation::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}

TransferCancellation::Stream::Stream (std::shared_ptr<TransferCancellation> c, const juce::URL& address)
    : cancellation (std::move (c)), stream (address, false)
{
    stream.withNumRedirectsToFollow (0);
    const std::lock_guard<std::mutex> guard (cancellation->lock);
    cancellation->current = &stream;
}

TransferCancellation::Stream::~Stream()
{
    // No cancel may reach the stream once it starts going.
    const std::lock_guard<std::mutex> guard (cancellation->lock);
    if (cancellation->current == &stream)
        cancellation->current = nullptr;
}

bool TransferCancellation::Stream::connect (int connectionTimeoutMs)
{
    {
        const std::lock_guard<std::mutex> guard (cancellation->lock);
        if (cancellation->cancelled)
            return false;
    }
    stream.withConnectionTimeout (connectionTimeoutMs);
    // A cancel that came while the stream was being set up has found nothing to end yet;
    // it is looked at again once connect returns.
    const bool connected = stream.connect (nullptr);
    return connected && ! cancellation->isCancelled();
}
