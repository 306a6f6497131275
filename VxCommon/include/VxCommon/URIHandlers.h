#pragma once

#include <VxCommon/Factory.h>
#include <VxCommon/URIInfo.h>

#include <JuceHeader.h>

#include <atomic>
#include <memory>

namespace common
{
/** Reads the content of one address of the scheme it handles. Created per load, opened
    once, read once. Errors are recorded (and logged unless the owner turned that off);
    nothing is thrown. */
class URIHandler
{
public:
    /** The largest content a handler accepts unless its owner says otherwise. */
    static constexpr juce::int64 defaultMaxContentBytes = 256 * 1024 * 1024;

    virtual ~URIHandler() = default;

    virtual bool open (const URIInfo& uri) = 0;
    virtual const juce::MemoryBlock& loadAll() = 0;
    virtual juce::String getHandledScheme() const = 0;

    void setLastError (const juce::String& text);
    const juce::String& getLastError() const noexcept { return lastError_; }
    bool isOnError() const noexcept { return onError_; }

    void setLogErrors (bool shouldLog) noexcept { logErrors_ = shouldLog; }
    bool getLogErrors() const noexcept { return logErrors_; }

    /** The largest content the owner accepts; larger content is an error. Set before open. */
    void setMaxContentBytes (juce::int64 bytes) noexcept { maxContentBytes_ = bytes; }
    juce::int64 getMaxContentBytes() const noexcept { return maxContentBytes_; }

    /** Appends the rest of the stream to out. Returns false, with out holding more than
        maxBytes, when the content goes past the limit. */
    static bool readAll (juce::InputStream& stream, juce::int64 maxBytes, juce::MemoryBlock& out);

protected:
    /** The error text for content over the limit. */
    juce::String tooLargeError (const juce::String& uri) const;

private:
    juce::String lastError_;
    bool onError_ = false;
    bool logErrors_ = true;
    juce::int64 maxContentBytes_ = defaultMaxContentBytes;
};

/** Local files ("file://..."). */
class FileHandler : public URIHandler
{
public:
    bool open (const URIInfo& uri) override;
    const juce::MemoryBlock& loadAll() override { return data_; }
    juce::String getHandledScheme() const override { return "file"; }

private:
    juce::MemoryBlock data_;
};

/** Web requests. POST data goes in the form parameter "data"; only status 200 is success.
    Every request has a connection and stall time-out (see setTimeoutMs). */
class HttpHandler : public URIHandler, public juce::WebInputStream::Listener
{
public:
    bool open (const URIInfo& uri) override;
    const juce::MemoryBlock& loadAll() override;
    juce::String getHandledScheme() const override { return "http"; }

    bool postDataSendProgress (juce::WebInputStream&, int bytesSent, int totalBytes) override;

    /** The time-out of every web request of the process, in milliseconds: the longest wait for
        a connection, and for the transfer to move again once it stalls. */
    static void setTimeoutMs (int milliseconds) noexcept;
    static int getTimeoutMs() noexcept;

    /** Reads a whole reply (status not checked) within the time-out and the size limit.
        Returns false on a connection failure, a transfer error or content over the limit. */
    static bool readWholeReply (const juce::URL& url, bool usePost, juce::int64 maxBytes, juce::MemoryBlock& out);

    /** "HTTP error [status] on <uri>\n   Header:\n" and a line per response header, with
        cookie and authorization headers left out. */
    static juce::String httpErrorText (int status, const juce::String& uri, const juce::StringPairArray& headers);

private:
    std::unique_ptr<juce::WebInputStream> stream_;
    URIInfo currentURI_;
    juce::MemoryBlock data_;
    bool useURLForDownload_ = false;
    bool readDone_ = false;

    static std::atomic<int> timeoutMs_;
};

class HttpsHandler : public HttpHandler
{
public:
    juce::String getHandledScheme() const override { return "https"; }
};

/** Resources of the resource manager ("resource://config/usermessages.xml"). */
class ResourceURIHandler : public URIHandler
{
public:
    bool open (const URIInfo& uri) override;
    const juce::MemoryBlock& loadAll() override { return data_; }
    juce::String getHandledScheme() const override { return "resource"; }

private:
    juce::MemoryBlock data_;
};

class FtpHandler : public URIHandler
{
public:
    bool open (const URIInfo& uri) override;
    const juce::MemoryBlock& loadAll() override { return data_; }
    juce::String getHandledScheme() const override { return "ftp"; }

private:
    juce::MemoryBlock data_;
};

/** The process-wide factory of handlers, keyed by scheme. */
class URIHandlerFactory : public FactoryOfUnique<juce::String, URIHandler, URIHandlerFactory>
{
};

struct ZipHandler
{
    /** Inflates zlib-format data (zlib header) and appends it to out. True when at least one
        byte came out; out is left as it was otherwise. */
    static bool uncompress (const juce::MemoryBlock& in, juce::MemoryBlock& out);
};
} // namespace common
