/*
 * Fetches the content behind an address into memory from a local file, an FTP or HTTP server or
 * the program's resources, and inflates zlib data. The file, FTP and resource handlers have
 * everything once open returns true. The HTTP handler normally just connects in open and reads the
 * body at the first loadAll, unless a feature flag makes it read at once. A size limit is applied
 * on each of these ways, and failures leave a text through setLastError.
 */
#include <VxCommon/URIHandlers.h>

#include <VxCommon/FeatureFlags.h>
#include <VxCommon/LogRedaction.h>
#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/ResourceManager.h>

namespace common
{
namespace
{
    // Error texts name the address with its secrets masked: they are logged and may be shown.
    juce::String shown (const juce::String& uri)
    {
        return LogRedaction::redact (uri);
    }

} // namespace

//==============================================================================
bool URIHandler::readAll (juce::InputStream& stream, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    // Large reads: the web stream hands out its buffered data per read, and many small
    // reads of a big reply make it move the remaining data over and over.
    constexpr juce::int64 chunk = 4 * 1024 * 1024;
    for (;;)
    {
        const auto size = (juce::int64) out.getSize();
        // With a limit of 10 and an empty block, 11 bytes are asked for: a reply of 10 fits and
        // the next read finds the end, while an eleventh byte makes the result false.
        const auto wanted = (int) std::min (chunk, maxBytes + 1 - size); // one byte past the limit shows an overrun
        out.setSize ((size_t) (size + wanted));
        const auto n = stream.read (static_cast<char*> (out.getData()) + size, wanted);
        out.setSize ((size_t) (size + std::max (0, n)));
        // An error and the normal end both stop the loop with true, so callers must compare the
        // length or ask the stream for errors afterwards.
        if (n <= 0)
            return true;
        if ((juce::int64) out.getSize() > maxBytes)
            return false;
    }
}

// The flag and the text are set whether or not logging is on. The stored text stays as given; just
// the logged copy loses its queries and is redacted.
void URIHandler::setLastError (const juce::String& text)
{
    onError_ = true;
    lastError_ = text;
    if (logErrors_)
        Logger::instance().cipherLog (Logger::Error, "setLastError@" + juce::String (__LINE__) + ": Download error:",
                                      LogRedaction::redact (LogRedaction::withoutQueries (text)));
}

juce::String URIHandler::tooLargeError (const juce::String& uri) const
{
    return "Failed to read " + shown (uri) + ": more than " + juce::String (maxContentBytes_) + " bytes";
}

//==============================================================================
bool FileHandler::open (const URIInfo& uri)
{
    std::unique_ptr<juce::InputStream> stream;
    const juce::URL url (uri.getURI());
    if (url.isLocalFile())
    {
        const auto file = url.getLocalFile();
        if (const auto why = whyNeitherFileNorFolder (file); why.isNotEmpty())
        {
            setLastError ("Failed to open " + shown (uri.getURI()) + ": " + why);
            return false;
        }
        stream = file.createInputStream();
    }

    // Still null for an address that is not a local file as well as for a file that would not
    // open; both get the same text.
    if (stream == nullptr)
    {
        setLastError ("Failed to open " + shown (uri.getURI()));
        return false;
    }

    const auto size = stream->getTotalLength();
    // Tested before the buffer is sized, so a file over the limit costs no memory.
    if (size > getMaxContentBytes())
    {
        setLastError (tooLargeError (uri.getURI()));
        return false;
    }

    // One read with a 32-bit count: a file beyond that is reported as short.
    const auto wanted = (int) std::min<juce::int64> (size, std::numeric_limits<int>::max());
    data_.setSize ((size_t) juce::jmax (0, wanted));
    const auto got = wanted > 0 ? stream->read (data_.getData(), wanted) : 0;
    stream.reset();

    // An empty file passes, as 0 bytes wanted and got equal its size. An unknown size of -1 fails
    // here, since nothing is read for it.
    if ((juce::int64) got != size)
    {
        data_.reset();
        setLastError ("Failed to read " + shown (uri.getURI()));
        return false;
    }
    return true;
}

//==============================================================================
bool FtpHandler::open (const URIInfo& uri)
{
    if (! HttpHandler::readWholeReply (juce::URL (uri.getURI()), false, getMaxContentBytes(), data_))
    {
        // readWholeReply leaves its output alone on failure, so what an earlier open loaded has to
        // be dropped here.
        data_.reset();
        setLastError ("Failed to open " + shown (uri.getURI()));
        return false;
    }
    return true;
}

//==============================================================================
bool ResourceURIHandler::open (const URIInfo& uri)
{
    const auto path = uri.getWithoutScheme();
    data_ = ResourceManager::instance().getResource (path);
    // An empty block is the sign for "not found", so a resource without content is reported as
    // missing too.
    if (data_.isEmpty())
    {
        setLastError ("Cannot find resource " + path);
        return false;
    }
    if ((juce::int64) data_.getSize() > getMaxContentBytes())
    {
        data_.reset();
        setLastError (tooLargeError (uri.getURI()));
        return false;
    }
    return true;
}

//==============================================================================
std::atomic<int> HttpHandler::timeoutMs_ { 20000 };

void HttpHandler::setTimeoutMs (int milliseconds) noexcept
{
    // Kept at 1 or more because JUCE takes zero as its default time-out and a negative value as no
    // time-out. The value is shared by the HTTP and FTP handlers and applies to connections made
    // afterwards.
    timeoutMs_ = juce::jmax (1, milliseconds);
}

int HttpHandler::getTimeoutMs() noexcept
{
    return timeoutMs_;
}

// Reads into a block of its own and moves it to out at the very end, so a failure at any step
// leaves out unchanged.
bool HttpHandler::readWholeReply (const juce::URL& url, bool usePost, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    juce::WebInputStream stream (url, usePost);
    stream.withConnectionTimeout (getTimeoutMs());
    if (! stream.connect (nullptr) || stream.getStatusCode() == 0)
        return false;

    const auto total = stream.getTotalLength();
    if (total > maxBytes)
        return false;

    juce::MemoryBlock data;
    // A negative total means that no length was announced; then the limit and the stream's error
    // state are the remaining tests. With 100 bytes announced and 60 received the result is false.
    if (! readAll (stream, maxBytes, data) || stream.isError() || (total >= 0 && (juce::int64) data.getSize() != total))
        return false;

    out = std::move (data);
    return true;
}

juce::String HttpHandler::httpErrorText (int status, const juce::String& uri, const juce::StringPairArray& headers)
{
    juce::String text;
    text << "HTTP error [" << status << "] on " << shown (uri) << "\n" << "   Header:\n";
    for (int i = 0; i < headers.size(); ++i)
    {
        const auto name = headers.getAllKeys()[i];
        // Headers judged sensitive are left out completely, name and value, because this text ends
        // up as the last error.
        if (! LogRedaction::isSensitiveHeader (name))
            text << "\n     -  " << name << ": " << headers.getAllValues()[i];
    }
    return text;
}

bool HttpHandler::open (const URIInfo& uri)
{
    useURLForDownload_ = FeatureFlagCheckerAccessor::hasFeature ("UseURLForDownload");
    currentURI_ = uri;
    // The kept copy serves the error texts of loadAll, which need the address but not the posted
    // data.
    currentURI_.clearPostData();
    data_.reset();
    readDone_ = false;

    // A GET goes out with the address text exactly as given: parsing it into parameters and
    // back would drop the "=" of empty values and fold repeated separators.
    const bool post = uri.hasPostData();
    auto url = post ? juce::URL (uri.getURI()).withParameter ("data", uri.getPostData())
                    : juce::URL::createWithoutParsing (uri.getURI());

    if (useURLForDownload_)
    {
        // Dropping the old stream and marking the read as done makes loadAll return the data
        // loaded here instead of reading again.
        stream_.reset();
        readDone_ = true;
        if (readWholeReply (url, post, getMaxContentBytes(), data_))
            return true;
        data_.reset();
        setLastError ("Failed to open " + shown (uri.getURI()));
        return false;
    }

    stream_ = std::make_unique<juce::WebInputStream> (url, post);
    stream_->withConnectionTimeout (getTimeoutMs());
    const bool connected = stream_->connect (this);
    const auto status = stream_->getStatusCode();

    // Other success codes, such as 204, count as failures as well and go on to the error texts
    // below.
    if (connected && status == 200)
        return true;

    const auto headers = stream_->getResponseHeaders();
    // A status with headers proves that a server answered, so the text quotes them; otherwise the
    // failure is reported as one of connecting.
    if (status != 0 && headers.size() > 0)
        setLastError (httpErrorText (status, uri.getURI(), headers));
    else
        setLastError ("Failed to connect " + shown (uri.getURI()));
    return false;
}

const juce::MemoryBlock& HttpHandler::loadAll()
{
    if (readDone_ || stream_ == nullptr)
        return data_;
    // Set before the read, so a failed read is not tried again: later calls return the same empty
    // block until the next open.
    readDone_ = true;

    const auto total = stream_->getTotalLength();
    if (total > getMaxContentBytes() || ! readAll (*stream_, getMaxContentBytes(), data_))
    {
        data_.reset();
        setLastError (tooLargeError (currentURI_.getURI()));
        return data_;
    }

    // Taken before the data is dropped, as the error text still needs it, for example "60/100
    // bytes read".
    const auto bytesRead = (juce::int64) data_.getSize();
    // A transfer that broke off (a stall past the time-out, a dropped connection) is short
    // even when the server announced no length.
    if ((total != -1 && bytesRead != total) || stream_->isError())
    {
        data_.reset();
        setLastError ("Failed to read " + shown (currentURI_.getURI()) + " " + juce::String (bytesRead) + "/"
                      + juce::String (total) + " bytes read");
    }
    return data_;
}

bool HttpHandler::postDataSendProgress (juce::WebInputStream&, int, int)
{
    // Returning false would make JUCE break off the upload.
    return true;
}

//==============================================================================
bool ZipHandler::uncompress (const juce::MemoryBlock& in, juce::MemoryBlock& out)
{
    // Reads straight from the input without copying it, and the inflater does not own this stream,
    // which must therefore be declared first and outlive it.
    juce::MemoryInputStream source (in, false);
    juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    juce::MemoryBlock produced;
    char buffer[8192];
    for (;;)
    {
        const auto n = inflater.read (buffer, sizeof (buffer));
        if (n <= 0)
            break;
        produced.append (buffer, (size_t) n);
    }

    // Input that inflates to nothing counts as a failure and leaves out untouched. On success the
    // bytes are added behind what out already holds, not put in its place.
    if (produced.isEmpty())
        return false;
    out.append (produced.getData(), produced.getSize());
    return true;
}
} // namespace common
