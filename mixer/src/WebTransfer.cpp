#include <mixer/WebTransfer.h>

#include <curl/curl.h>

#include <chrono>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/socket.h>

namespace
{
std::atomic<int> readsInProgress { 0 };

/** Above zero while the end of the program abandons every transfer under way. */
std::atomic<int> abandoningAll { 0 };

/** The abandon mark of the read of startDetached that runs on this thread, if any. */
thread_local const std::atomic<bool>* thisReaderAbandoned = nullptr;

bool isAbandoned (const TransferCancellation& cancellation) noexcept
{
    // A read that the end of the program gave up waiting for stays abandoned once that end
    // has moved on: it must not go back to the network while the program's statics go.
    return cancellation.isCancelled() || abandoningAll > 0 || (thisReaderAbandoned != nullptr && *thisReaderAbandoned);
}

/** A thread of startDetached, whether its read is through, and whether the end of the
    program abandoned it. */
struct Reader
{
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
    std::shared_ptr<std::atomic<bool>> abandoned;
};

std::mutex& readersLock()
{
    static std::mutex lock;
    return lock;
}

/** The threads of startDetached not joined yet. Those still there when the program's statics
    go (an end without endAll) are let go, as nobody waits for them. */
struct Readers
{
    ~Readers()
    {
        for (auto& reader : list)
            if (reader.thread.joinable())
                reader.thread.detach();
    }

    std::list<Reader> list;
};

std::list<Reader>& readers()
{
    static Readers readers;
    return readers.list;
}

/** Joins the threads whose read is through; readersLock held. Their ends are near: only
    what the thread library and OpenSSL free at a thread's exit is left to them. */
void joinFinishedReaders()
{
    auto& list = readers();
    for (auto it = list.begin(); it != list.end();)
    {
        if (*it->done)
        {
            it->thread.join();
            it = list.erase (it);
        }
        else
            ++it;
    }
}

std::mutex& hookLock()
{
    static std::mutex lock;
    return lock;
}

std::function<void (const juce::URL&)>& setUpHook()
{
    static std::function<void (const juce::URL&)> hook;
    return hook;
}

std::function<void()>& readerEndingHook()
{
    static std::function<void()> hook;
    return hook;
}

std::atomic<bool> protocolLimitRefused { false }, quickExitRefused { false };

/** Sets one of the options a transfer cannot do without safely, or that matter at the end of
    the program; a test may make it refused, as an older libcurl refuses what it does not
    know. */
template <typename Value>
CURLcode setGuardedOption (CURL* curl, CURLoption option, Value value)
{
    const bool refused = (option == CURLOPT_PROTOCOLS_STR && protocolLimitRefused)
                         || (option == CURLOPT_QUICK_EXIT && quickExitRefused);
    return refused ? CURLE_UNKNOWN_OPTION : curl_easy_setopt (curl, option, value);
}

/** What libcurl's callbacks of one transfer share. */
struct Transfer
{
    const TransferCancellation& cancellation;
    const juce::URL& address;
    juce::int64 maximumBytes;
    std::function<void (const juce::URL&)> hook;
    juce::MemoryBlock body;
    size_t bodySize = 0;
    bool tooLarge = false;
    juce::String location;
};

size_t onBody (char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*> (user);
    const auto bytes = size * count;
    if (isAbandoned (t.cancellation))
        return 0; // ends the transfer
    if ((juce::int64) (t.bodySize + bytes) > t.maximumBytes)
    {
        t.tooLarge = true;
        return 0;
    }
    if (t.body.getSize() < t.bodySize + bytes)
        t.body.setSize (juce::jmax (t.bodySize + bytes, t.body.getSize() * 2));
    t.body.copyFrom (data, (int) t.bodySize, bytes);
    t.bodySize += bytes;
    return bytes;
}

size_t onHeader (char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*> (user);
    const auto bytes = size * count;
    // The server's bytes, ended where a text ends.
    const std::string raw (data, bytes);
    const auto line = juce::String::fromUTF8 (raw.c_str()).trim();
    // Each answer (an interim one, say) starts afresh.
    if (line.startsWithIgnoreCase ("HTTP/"))
        t.location.clear();
    else if (line.startsWithIgnoreCase ("location:"))
        t.location = line.fromFirstOccurrenceOf (":", false, false).trim();
    return bytes;
}

/** Called by libcurl at least once a second while it waits, the name lookup included. */
int onProgress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return isAbandoned (static_cast<Transfer*> (user)->cancellation) ? 1 : 0;
}

curl_socket_t onOpenSocket (void* user, curlsocktype, curl_sockaddr* address)
{
    auto& t = *static_cast<Transfer*> (user);
    t.hook (t.address);
    // Abandoned meanwhile: nothing more is asked of the server.
    if (isAbandoned (t.cancellation))
        return CURL_SOCKET_BAD;
    return ::socket (address->family, address->socktype, address->protocol);
}
} // namespace

WebTransfer::Result WebTransfer::get (const juce::URL& address, const Limits& limits,
                                      const TransferCancellation& cancellation)
{
    Result result;
    if (isAbandoned (cancellation))
    {
        result.ending = Ending::cancelled;
        return result;
    }

    Transfer transfer { cancellation, address, limits.maximumBytes, {}, {}, 0, false, {} };
    {
        const std::lock_guard<std::mutex> guard (hookLock());
        transfer.hook = setUpHook();
    }

    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return result;

    const auto text = address.toString (true);
    const auto* version = curl_version_info (CURLVERSION_NOW);
    const auto agent = juce::String ("curl/") + (version != nullptr ? version->version : "");
    const long stallSeconds = (limits.connectionTimeoutMs + 999) / 1000;
    // Without the limit to http and https, an address could make libcurl speak any protocol
    // it knows: nothing is read then.
    if (const auto refused = setGuardedOption (curl, CURLOPT_PROTOCOLS_STR, "http,https"); refused != CURLE_OK)
    {
        curl_easy_cleanup (curl);
        std::cerr << "Web transfer: not started, libcurl " << (version != nullptr ? version->version : "")
                  << " cannot limit it to http and https (" << curl_easy_strerror (refused) << ")" << std::endl;
        result.ending = Ending::notStarted;
        return result;
    }
    curl_easy_setopt (curl, CURLOPT_URL, text.toRawUTF8());
    curl_easy_setopt (curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (curl, CURLOPT_USERAGENT, agent.toRawUTF8());
    // An abandoned transfer ends without waiting for a name lookup still under way. Without
    // it the transfer still works, but its end may wait for that lookup: said, not hidden.
    if (const auto refused = setGuardedOption (curl, CURLOPT_QUICK_EXIT, 1L); refused != CURLE_OK)
        std::cerr << "Web transfer: libcurl " << (version != nullptr ? version->version : "") << " has no quick exit ("
                  << curl_easy_strerror (refused) << "): an abandoned read may wait for its name lookup before it ends"
                  << std::endl;
    curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT_MS, (long) limits.connectionTimeoutMs);
    // Less than 100 bytes a second for that long is a stall.
    curl_easy_setopt (curl, CURLOPT_LOW_SPEED_LIMIT, 100L);
    curl_easy_setopt (curl, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    if (limits.totalMs > 0)
        curl_easy_setopt (curl, CURLOPT_TIMEOUT_MS, (long) limits.totalMs);
    curl_easy_setopt (curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) limits.maximumBytes);
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt (curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt (curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt (curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt (curl, CURLOPT_XFERINFODATA, &transfer);
    if (transfer.hook != nullptr)
    {
        curl_easy_setopt (curl, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
        curl_easy_setopt (curl, CURLOPT_OPENSOCKETDATA, &transfer);
    }

    const auto code = curl_easy_perform (curl);
    long status = 0;
    curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup (curl);

    result.status = (int) status;
    result.location = transfer.location;
    transfer.body.setSize (transfer.bodySize);
    result.body = std::move (transfer.body);

    if (isAbandoned (cancellation))
        result.ending = Ending::cancelled;
    else if (code == CURLE_OK)
        result.ending = Ending::complete;
    else if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        result.ending = Ending::tooLarge;
    else if (status == 0)
        result.ending = Ending::noConnection;
    else if (code == CURLE_OPERATION_TIMEDOUT)
        result.ending = Ending::tooSlow;
    else
        result.ending = Ending::cutShort;
    return result;
}

void WebTransfer::startDetached (std::function<void()> read)
{
    const std::lock_guard<std::mutex> guard (readersLock());
    joinFinishedReaders();
    ++readsInProgress;
    auto done = std::make_shared<std::atomic<bool>> (false);
    auto abandoned = std::make_shared<std::atomic<bool>> (false);
    std::function<void()> ending;
    {
        const std::lock_guard<std::mutex> hookGuard (hookLock());
        ending = readerEndingHook();
    }
    std::thread thread ([read = std::move (read), done, abandoned, ending = std::move (ending)]() mutable {
        thisReaderAbandoned = abandoned.get();
        read();
        // What the read held goes before it counts as ended.
        read = nullptr;
        // Marked done before it stops counting: endAll, once the count is down, joins every
        // reader and leaves none running that it would take for unfinished.
        *done = true;
        if (ending != nullptr)
            ending();
        --readsInProgress;
    });
    readers().push_back ({ std::move (thread), std::move (done), std::move (abandoned) });
}

bool WebTransfer::endAll (int maxWaitMs)
{
    ++abandoningAll;
    {
        const std::lock_guard<std::mutex> guard (readersLock());
        for (auto& reader : readers())
            *reader.abandoned = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (maxWaitMs);
    // An abandoned read ends at its next step, within a second, a name lookup included.
    while (readsInProgress > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    bool allEnded = false;
    {
        const std::lock_guard<std::mutex> guard (readersLock());
        joinFinishedReaders();
        allEnded = readers().empty();
        // One still held where nothing looks at the abandon ends by itself, as before: the
        // program's end does not wait on the network any longer than this. Its own mark keeps
        // it abandoned after this returns.
        for (auto& reader : readers())
            reader.thread.detach();
        readers().clear();
    }
    --abandoningAll;
    return allEnded;
}

int WebTransfer::getNumReadsInProgress() noexcept
{
    return readsInProgress;
}

void WebTransfer::setReaderEndingHook (std::function<void()> hook)
{
    const std::lock_guard<std::mutex> guard (hookLock());
    readerEndingHook() = std::move (hook);
}

void WebTransfer::setOptionRefused (Option option, bool refused)
{
    (option == Option::protocolLimit ? protocolLimitRefused : quickExitRefused) = refused;
}

void WebTransfer::setConnectionSetUpHook (std::function<void (const juce::URL&)> hook)
{
    const std::lock_guard<std::mutex> guard (hookLock());
    setUpHook() = std::move (hook);
}
