#pragma once

#include <JuceHeader.h>

#include <memory>
#include <mutex>

/** Lets one thread abandon the web transfer another thread waits on. A server that accepts
    the connection and never answers would otherwise hold the reading thread until its
    time-outs run out, and whoever has to wait for that thread (a Cancel, the end of the
    program) with it. Shared by the reading thread and whoever may cancel it. */
class TransferCancellation
{
public:
    /** Ends the transfer in progress and refuses every later one. Any thread. */
    void cancel();
    bool isCancelled() const;

    /** A web stream whose wait on the server ends once the transfer is cancelled: its connect
        then fails and its reads end. */
    class Stream
    {
    public:
        Stream (std::shared_ptr<TransferCancellation> cancellation, const juce::URL& address);
        ~Stream();
        Stream (const Stream&) = delete;
        Stream& operator= (const Stream&) = delete;

        /** False when there was no connection, or the transfer is cancelled. */
        bool connect (int connectionTimeoutMs);
        int getStatusCode() { return stream.getStatusCode(); }
        juce::StringPairArray getResponseHeaders() { return stream.getResponseHeaders(); }
        juce::WebInputStream& getStream() noexcept { return stream; }

    private:
        std::shared_ptr<TransferCancellation> cancellation;
        juce::WebInputStream stream;
    };

private:
    mutable std::mutex lock;
    bool cancelled = false;
    juce::WebInputStream* current = nullptr;
};
