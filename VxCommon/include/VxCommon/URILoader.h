#pragma once

#include <VxCommon/URIHandlers.h>
#include <VxCommon/URIInfo.h>

#include <JuceHeader.h>

#include <list>
#include <map>
#include <memory>
#include <set>

namespace common
{
/** Loaded content kept by address text, found through the service locator under
    "common::URIDataCache". */
class URIDataCache
{
public:
    static constexpr const char* serviceKey = "common::URIDataCache";
    static constexpr juce::uint64 defaultCapacity = 52428800; // 50 MiB

    virtual ~URIDataCache() = default;

    virtual bool hasData (const URIInfo& uri) const = 0;

    /** Only for an address for which hasData is true. Marks the entry used. */
    virtual const juce::MemoryBlock& getData (const URIInfo& uri) = 0;
    virtual juce::uint64 getSize() const = 0;
    virtual void clear() = 0;
    virtual void setData (const URIInfo& uri, const juce::MemoryBlock& data) = 0;
    virtual void capacityChanged() = 0;

    juce::uint64 getCapacity() const noexcept { return capacity_; }
    void setCapacity (juce::uint64 bytes)
    {
        capacity_ = bytes;
        capacityChanged();
    }

    /** Schemes whose loads may be cached (exact match). */
    bool isCachedScheme (const juce::String& scheme) const { return cachedSchemes_.count (scheme) > 0; }

protected:
    juce::uint64 capacity_ = defaultCapacity;
    std::set<juce::String> cachedSchemes_ { "http", "ftp", "https" };
};

/** The cache in memory; the least recently used entries go first. No lock: used from one
    thread at a time. */
class MemoryURIDataCache : public URIDataCache
{
public:
    struct CacheEntry
    {
        juce::int64 useCount = 1;
        juce::MemoryBlock data;
    };

    bool hasData (const URIInfo& uri) const override;
    const juce::MemoryBlock& getData (const URIInfo& uri) override;
    juce::uint64 getSize() const override;
    void clear() override;
    void setData (const URIInfo& uri, const juce::MemoryBlock& data) override;
    void capacityChanged() override { recycle(); }

    /** Cached address texts, most recently used first. */
    const std::list<juce::String>& getRecency() const noexcept { return recency_; }
    juce::int64 getUseCount (const URIInfo& uri) const;

private:
    void recycle();
    void touch (const juce::String& key);

    std::list<juce::String> recency_;
    std::map<juce::String, CacheEntry> entries_;
    const juce::MemoryBlock empty_;
};

/** Reads one address synchronously through the handler of its scheme:
    construct, open(), loadAll(), read the error state, destroy. */
class URILoader
{
public:
    explicit URILoader (const URIInfo& uri);

    void setUseCache (bool shouldUse) noexcept { useCache_ = shouldUse; }
    void setLogErrors (bool shouldLog) noexcept { logErrors_ = shouldLog; }

    /** The largest content the caller accepts; larger content fails. */
    void setMaxContentBytes (juce::int64 bytes) noexcept { maxContentBytes_ = bytes; }

    /** False for an empty address, an unknown scheme, a scheme an external address may not
        use, or a failed handler. */
    bool open();

    /** The content; only after open() returned true. Valid while the loader exists. */
    const juce::MemoryBlock& loadAll();

    const URIHandler* getHandler() const noexcept { return handler_.get(); }
    bool isOnError() const noexcept { return handler_ != nullptr && handler_->isOnError(); }
    juce::String getLastError() const { return handler_ != nullptr ? handler_->getLastError() : refusal_; }

    /** Whether an external address (from a server reply or a file) may be loaded: https, or
        http to this computer only. */
    static bool isAllowedExternalAddress (const URIInfo& uri);

private:
    URIInfo uri_;
    std::unique_ptr<URIHandler> handler_;
    bool useCache_ = false;
    juce::MemoryBlock data_;
    bool logErrors_ = true;
    juce::int64 maxContentBytes_ = URIHandler::defaultMaxContentBytes;
    juce::String refusal_;
};
} // namespace common
