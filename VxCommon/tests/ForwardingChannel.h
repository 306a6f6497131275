#pragma once

#include <VxCommon/CommunicationChannel.h>

#include <memory>

namespace common::testing
{
/** A channel that hands every call to the one it wraps: tests derive from it to change or
    watch one call of a real channel and keep the rest as they are. */
class ForwardingChannel : public CommunicationChannel
{
public:
    explicit ForwardingChannel (std::unique_ptr<CommunicationChannel> inner) : inner_ (std::move (inner)) {}

    bool allowLargeTransfers() const override { return inner_->allowLargeTransfers(); }
    bool hasHighLatency() const override { return inner_->hasHighLatency(); }
    juce::String getLastError() const override { return inner_->getLastError(); }
    bool isOnError() const override { return inner_->isOnError(); }
    int getTimeoutMultiplier() const override { return inner_->getTimeoutMultiplier(); }
    void setNonBlocking (bool nonBlocking) override { inner_->setNonBlocking (nonBlocking); }
    bool isNonBlocking() const override { return inner_->isNonBlocking(); }
    juce::String getIdentifier() const override { return inner_->getIdentifier(); }
    int waitDownUpConnection (int timeoutMs) override { return inner_->waitDownUpConnection (timeoutMs); }
    bool writeData (const uint8_t* data, size_t size) override { return inner_->writeData (data, size); }
    int readData (uint8_t* buffer, size_t size) override { return inner_->readData (buffer, size); }
    int readData (uint8_t* buffer, size_t size, int timeoutMs) override { return inner_->readData (buffer, size, timeoutMs); }

private:
    std::unique_ptr<CommunicationChannel> inner_;
};
} // namespace common::testing
