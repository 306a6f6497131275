/*
 * Loads the bytes behind an address, going through a shared in-memory cache when one is
 * registered. A URILoader has to be opened before loadAll: open refuses the address, takes the
 * bytes from the cache, or picks a handler by scheme, and loadAll answers from what open left
 * behind. Bytes that a handler read without error are offered to the cache, so a later open of the
 * same address can skip the handler. The memory cache keeps its entries by address and a separate
 * list of keys in order of use, and drops the least recently used ones once their total size
 * passes the capacity.
 */
#include <VxCommon/URILoader.h>

#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/ServiceLocator.h>

namespace common
{
//==============================================================================
bool MemoryURIDataCache::hasData (const URIInfo& uri) const
{
    return entries_.find (uri.getURI()) != entries_.end();
}

// The reference leads into the stored entry, so it must not be kept across a later setData or
// clear. A miss returns the shared empty block and counts as no use.
const juce::MemoryBlock& MemoryURIDataCache::getData (const URIInfo& uri)
{
    const auto found = entries_.find (uri.getURI());
    if (found == entries_.end())
        return empty_;

    ++found->second.useCount;
    touch (found->first);
    return found->second.data;
}

juce::int64 MemoryURIDataCache::getUseCount (const URIInfo& uri) const
{
    const auto found = entries_.find (uri.getURI());
    return found == entries_.end() ? 0 : found->second.useCount;
}

juce::uint64 MemoryURIDataCache::getSize() const
{
    juce::uint64 total = 0;
    for (auto& e : entries_)
        total += e.second.data.getSize();
    return total;
}

void MemoryURIDataCache::clear()
{
    entries_.clear();
    recency_.clear();
}

void MemoryURIDataCache::setData (const URIInfo& uri, const juce::MemoryBlock& data)
{
    // Storing an address again replaces its bytes and starts its use count at 1 again.
    auto& entry = entries_[uri.getURI()];
    entry.useCount = 1;
    entry.data = data;
    touch (uri.getURI());
    // Runs after touch, so the new entry is the last to go. With a capacity of 100, an old entry
    // of 60 and a new one of 50, the total of 110 drops the old one and leaves 50.
    recycle();
}

void MemoryURIDataCache::touch (const juce::String& key)
{
    // Removing the key first keeps it in the list just once, which recycle relies on for its
    // order.
    recency_.remove (key);
    recency_.push_front (key);
}

void MemoryURIDataCache::recycle()
{
    auto total = getSize();
    while (total > capacity_ && ! recency_.empty())
    {
        const auto oldest = recency_.back();
        recency_.pop_back();
        const auto found = entries_.find (oldest);
        if (found != entries_.end())
        {
            total -= found->second.data.getSize();
            entries_.erase (found);
        }
    }
}

//==============================================================================
URILoader::URILoader (const URIInfo& uri)
    : uri_ (uri)
{
}

bool URILoader::isAllowedExternalAddress (const URIInfo& uri)
{
    const auto scheme = uri.getScheme().toLowerCase();
    if (scheme == "https")
        return true;
    if (scheme != "http")
        return false;

    const auto host = juce::URL (uri.getURI()).getDomain().toLowerCase();
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

bool URILoader::open()
{
    refusal_ = {};
    if (uri_.getURI().isEmpty())
        return false;

    if (uri_.isExternal() && ! isAllowedExternalAddress (uri_))
    {
        handler_.reset();
        refusal_ = "Address not allowed " + LogRedaction::redact (uri_.getURI());
        if (logErrors_)
            Logger::instance().log (Logger::Error, "open@" + juce::String (__LINE__) + ": " + LogRedaction::withoutQueries (refusal_));
        return false;
    }

    if (useCache_)
    {
        auto* cache = ServiceLocator::instance().getServiceInstance<URIDataCache> (URIDataCache::serviceKey);
        if (cache != nullptr && cache->hasData (uri_))
        {
            handler_.reset();
            data_ = cache->getData (uri_);
            return true;
        }
    }

    handler_ = URIHandlerFactory::instance().create (uri_.getScheme());
    if (handler_ == nullptr)
        return false;

    handler_->setLogErrors (logErrors_);
    handler_->setMaxContentBytes (maxContentBytes_);
    return handler_->open (uri_);
}

const juce::MemoryBlock& URILoader::loadAll()
{
    if (handler_ == nullptr)
        return data_; // from the cache, or nothing

    const auto& d = handler_->loadAll();
    if (handler_->isOnError() || ! useCache_)
        return d;

    auto* cache = ServiceLocator::instance().getServiceInstance<URIDataCache> (URIDataCache::serviceKey);
    if (cache == nullptr)
        return d;

    // An empty result is not kept, nor one larger than the whole cache, which would push out every
    // other entry and then itself.
    if (d.getSize() == 0 || (juce::uint64) d.getSize() > cache->getCapacity())
        return d;

    if (! cache->isCachedScheme (uri_.getScheme()))
        return d;

    cache->setData (uri_, d);
    return d;
}
} // namespace common
