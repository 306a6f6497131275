// httplib before JuceHeader: JUCE's names would otherwise clash with the socket headers.
#include <httplib.h>

#include <testsupport/FakeWebServer.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsupport
{
//==============================================================================
WebReply WebReply::text (const juce::String& body, int status)
{
    WebReply r;
    r.status = status;
    // The size is that of the UTF-8 text without its closing zero, so the body holds just the
    // text.
    r.body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    return r;
}

WebReply WebReply::bytes (const juce::MemoryBlock& body, int status)
{
    WebReply r;
    r.status = status;
    r.body = body;
    r.contentType = "application/octet-stream";
    return r;
}

WebReply WebReply::withStatus (int status)
{
    WebReply r;
    r.status = status;
    return r;
}

WebReply WebReply::closed()
{
    WebReply r;
    // `handle` looks at this after the delay, so a closed reply can also be a late one.
    r.closeWithoutReply = true;
    return r;
}

WebReply& WebReply::withHeader (const juce::String& name, const juce::String& value)
{
    // Headers are added, not replaced: the same name given twice is sent twice.
    headers.emplace_back (name, value);
    return *this;
}

WebReply& WebReply::withDelay (int milliseconds)
{
    delayMs = milliseconds;
    return *this;
}

// Takes the first header of that name, whatever its case, in the order the client sent them. An
// absent header and one with an empty value both give an empty string.
juce::String WebRequestRecord::getHeader (const juce::String& name) const
{
    for (auto& h : headers)
        if (h.first.equalsIgnoreCase (name))
            return h.second;
    return {};
}

//==============================================================================
namespace
{
    // What a request must look like to be answered by `responder`. An empty method or an empty
    // query sets no condition; the path must be equal, case included.
    struct Route
    {
        juce::String method, path;
        juce::StringPairArray query;
        FakeWebServer::Responder responder;

        bool matches (const WebRequestRecord& r) const
        {
            if (method.isNotEmpty() && ! method.equalsIgnoreCase (r.method))
                return false;
            if (path != r.path)
                return false;
            // Parameters beyond the required ones do no harm: a route asking for a=1 takes
            // "?a=1&b=2" but not "?a=2" or a request without `a`.
            for (auto& key : query.getAllKeys())
                if (! r.params.containsKey (key) || r.params[key] != query[key])
                    return false;
            return true;
        }
    };

    juce::String fromStd (const std::string& s)
    {
        return juce::String::fromUTF8 (s.data(), (int) s.size());
    }

    // Gives the address of one end of the connection, the test's own when `local` is set. When the
    // system cannot tell, the address is empty and the port -1.
    void addressOf (int socket, bool local, std::string& ip, int& port)
    {
        // This type is large enough for an IPv4 and an IPv6 address alike; the family filled in
        // tells which one it is.
        sockaddr_storage address {};
        socklen_t length = sizeof (address);
        const int result = local ? getsockname (socket, reinterpret_cast<sockaddr*> (&address), &length)
                                 : getpeername (socket, reinterpret_cast<sockaddr*> (&address), &length);
        ip.clear();
        port = -1;
        if (result != 0)
            return;

        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET)
        {
            const auto& v4 = reinterpret_cast<const sockaddr_in&> (address);
            inet_ntop (AF_INET, &v4.sin_addr, text, sizeof (text));
            port = ntohs (v4.sin_port);
        }
        else if (address.ss_family == AF_INET6)
        {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&> (address);
            inet_ntop (AF_INET6, &v6.sin6_addr, text, sizeof (text));
            port = ntohs (v6.sin6_port);
        }
        ip = text;
    }

    bool waitFor (int socket, short events, time_t seconds, time_t microseconds)
    {
        pollfd p { socket, events, 0 };
        // poll counts in milliseconds: 0 s and 50000 µs make 50, and less than 1000 µs makes 0, a
        // look without waiting.
        const auto ms = (int) (seconds * 1000 + microseconds / 1000);
        // A connection hung up or broken also counts as ready; the recv or send that follows then
        // reports it.
        return ::poll (&p, 1, ms) > 0;
    }

    /** A connection's stream that keeps every byte it reads. The server reads a request's
        line and headers a byte at a time, so when the request is handed over the bytes kept
        are exactly its head as the client sent it. */
    class RecordingStream : public httplib::Stream
    {
    public:
        RecordingStream (int socket, time_t readSeconds, time_t readMicroseconds, time_t writeSeconds, time_t writeMicroseconds)
            : socket_ (socket), readSeconds_ (readSeconds), readMicroseconds_ (readMicroseconds),
              writeSeconds_ (writeSeconds), writeMicroseconds_ (writeMicroseconds)
        {
        }

        bool is_readable() const override { return waitFor (socket_, POLLIN, readSeconds_, readMicroseconds_); }
        bool is_writable() const override { return waitFor (socket_, POLLOUT, writeSeconds_, writeMicroseconds_); }

        ssize_t read (char* ptr, size_t size) override
        {
            // A client that stays silent for the whole read timeout ends the read with -1, as an
            // error would.
            if (! is_readable())
                return -1;
            const auto n = ::recv (socket_, ptr, size, 0);
            if (n > 0)
                received.append (ptr, (size_t) n);
            return n;
        }

        ssize_t write (const char* ptr, size_t size) override
        {
            if (! is_writable())
                return -1;
            // MSG_NOSIGNAL makes writing to a client that has gone an error result instead of a
            // SIGPIPE.
            return ::send (socket_, ptr, size, MSG_NOSIGNAL);
        }

        void get_remote_ip_and_port (std::string& ip, int& port) const override { addressOf (socket_, false, ip, port); }
        void get_local_ip_and_port (std::string& ip, int& port) const override { addressOf (socket_, true, ip, port); }
        socket_t socket() const override { return socket_; }

        // Goes on growing with the bytes of the body, so the head must be copied out before the
        // body is read.
        std::string received;

    private:
        int socket_;
        time_t readSeconds_, readMicroseconds_, writeSeconds_, writeMicroseconds_;
    };

    // What the handler of a request needs of its connection: it runs on the connection's thread.
    thread_local std::string currentRequestHead;
    // Set just while a request is processed, so that `handle` can shut down the connection it is
    // answering; -1 otherwise.
    thread_local int currentSocket = -1;

    /** The library's server, serving each connection through a recording stream. */
    class RecordingServer : public httplib::Server
    {
        // Serves one connection from its first request to its end, and owns the socket: it is
        // closed here on each way out of the loop. The loop ends when the client sends nothing
        // more in time, a request fails, the connection is to close, or the permitted number of
        // requests is used up.
        bool process_and_close_socket (socket_t socket) override
        {
            bool ok = true;
            for (auto remaining = keep_alive_max_count_; remaining > 0; --remaining)
            {
                // Between requests, wait for the next one, or for the server to stop.
                bool ready = false;
                // The wait is cut into slices of 50 ms, 20 to a second, so a timeout of 5 s makes
                // 100 slices. The server's socket is looked at before each slice, so an idle
                // connection holds up a stop for about one slice and not the whole timeout.
                for (int slice = 0; slice < (int) (keep_alive_timeout_sec_ * 20) && svr_sock_ != INVALID_SOCKET; ++slice)
                    if ((ready = waitFor (socket, POLLIN, 0, 50000)))
                        break;
                if (! ready)
                    break;

                // A new stream for each request: the bytes kept start empty, so a head never
                // begins with the request before it on the same connection.
                RecordingStream stream (socket, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
                bool closed = false;
                currentSocket = socket;
                // On the last permitted request the library is told to close the connection. The
                // callback runs once the headers are read, before the body, and copies the head to
                // where `record` finds it on this thread.
                ok = process_request (stream, remaining == 1, closed,
                                      [&stream] (httplib::Request&) { currentRequestHead = stream.received; });
                currentSocket = -1;
                if (! ok || closed)
                    break;
            }
            ::shutdown (socket, SHUT_RDWR);
            ::close (socket);
            return ok;
        }
    };

    /** The header lines of a request head as they were sent: the value is what follows the
        colon and the white space after it. */
    std::vector<std::pair<juce::String, juce::String>> parseHead (const std::string& head)
    {
        std::vector<std::pair<juce::String, juce::String>> headers;
        // The first line end closes the request line, which is skipped. "GET / HTTP/1.1", "Host: a
        // " and an empty line give one pair, "Host" and "a"; the empty line then ends the loop.
        size_t start = head.find ("\r\n");
        while (start != std::string::npos)
        {
            start += 2;
            const auto end = head.find ("\r\n", start);
            // A last line without a line end runs to the end of the text; `start` then becomes
            // npos and the loop stops.
            const auto line = head.substr (start, end == std::string::npos ? std::string::npos : end - start);
            const auto colon = line.find (':');
            if (line.empty() || colon == std::string::npos)
                break;
            auto value = colon + 1;
            while (value < line.size() && (line[value] == ' ' || line[value] == '\t'))
                ++value;
            auto valueEnd = line.size();
            // White space after the value is dropped too; a value of nothing but blanks becomes
            // empty.
            while (valueEnd > value && (line[valueEnd - 1] == ' ' || line[valueEnd - 1] == '\t'))
                --valueEnd;
            headers.emplace_back (fromStd (line.substr (0, colon)), fromStd (line.substr (value, valueEnd - value)));
            start = end;
        }
        return headers;
    }
} // namespace

// The server and what tests set up and read back. Requests are handled on the library's threads
// while the test calls from its own, so `lock` guards the routes, the default reply, the requests
// and `stopping`. `changed` is notified after a request is recorded and when the server stops; it
// wakes waiting tests and delayed replies alike.
struct FakeWebServer::Impl
{
    RecordingServer server;
    std::thread thread;
    int port = -1;
    // Lets the constructor's wait end when listening returns without the server ever having been
    // seen running.
    std::atomic<bool> listenEnded { false };

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<Route> routes;
    WebReply defaultReply = WebReply::text ("not found", 404);
    std::vector<WebRequestRecord> requests;
    bool stopping = false;

    // Must run on the connection's own thread while its request is processed, since the head comes
    // from `currentRequestHead`.
    static WebRequestRecord record (const httplib::Request& req)
    {
        WebRequestRecord r;
        r.method = fromStd (req.method);
        r.path = fromStd (req.path);
        // `query` keeps the text after the question mark as the target has it, while `params`
        // holds the names and values the library has taken apart.
        const auto q = req.target.find ('?');
        if (q != std::string::npos)
            r.query = fromStd (req.target.substr (q + 1));
        for (auto& p : req.params)
            r.params.set (fromStd (p.first), fromStd (p.second));
        r.head.append (currentRequestHead.data(), currentRequestHead.size());
        r.headers = parseHead (currentRequestHead);
        r.body.append (req.body.data(), req.body.size());
        for (auto& f : req.files)
        {
            WebFormPart part;
            part.name = fromStd (f.second.name);
            part.filename = fromStd (f.second.filename);
            part.contentType = fromStd (f.second.content_type);
            part.content.append (f.second.content.data(), f.second.content.size());
            r.formParts.push_back (std::move (part));
        }
        return r;
    }

    // Records the request and chooses its answer under one lock, so routes cannot change in
    // between. A request no route matches is recorded too and gets the default reply. Recording
    // comes before any delay or sending, so a test may see a request whose reply is still on its
    // way.
    WebReply replyFor (const WebRequestRecord& r)
    {
        Responder responder;
        WebReply reply;
        {
            std::lock_guard<std::mutex> g (lock);
            requests.push_back (r);
            reply = defaultReply;
            // Searched from the newest to the oldest, so a route added later overrides an earlier
            // one that matches the same request.
            for (auto it = routes.rbegin(); it != routes.rend(); ++it)
                if (it->matches (r))
                {
                    // Copied, so that it can still be called after the lock is released, even if
                    // the routes are cleared meanwhile.
                    responder = it->responder;
                    break;
                }
        }
        changed.notify_all();
        // The responder runs outside the lock so that it may inspect the server.
        return responder ? responder (r) : reply;
    }

    void handle (const httplib::Request& req, httplib::Response& res)
    {
        const auto reply = replyFor (record (req));

        if (reply.delayMs > 0)
        {
            std::unique_lock<std::mutex> g (lock);
            // The lock is released during the wait, so other requests go on. Their notices wake
            // this one early, but it waits on until the time is up or the server stops.
            changed.wait_for (g, std::chrono::milliseconds (reply.delayMs), [this] { return stopping; });
        }

        if (reply.closeWithoutReply)
        {
            // The server's own write then fails and it closes the socket: the client gets no
            // byte of reply.
            ::shutdown (currentSocket, SHUT_RDWR);
            // Gives the library a finished response to try to send; the client never sees this
            // status.
            res.status = 500;
            return;
        }

        res.status = reply.status;
        for (auto& h : reply.headers)
            res.set_header (h.first.toStdString(), h.second.toStdString());

        // A copy the content provider below can take along: the library calls it after this method
        // has returned and `reply` is gone.
        std::string body (static_cast<const char*> (reply.body.getData()), reply.body.getSize());
        const auto contentType = reply.contentType.toStdString();

        // A length larger than the body makes a reply that breaks off: with 100 announced and 10
        // bytes of body, the client gets 10 and then the end of the connection. A length not above
        // the body's size has no effect, and the body is sent whole.
        if (reply.announcedLength > (juce::int64) body.size())
        {
            res.set_content_provider ((size_t) reply.announcedLength, contentType,
                                      [body] (size_t offset, size_t, httplib::DataSink& sink)
                                      {
                                          // `offset` counts the bytes already sent, so a further
                                          // call does not send the body again.
                                          if (offset < body.size())
                                              sink.write (body.data() + offset, body.size() - offset);
                                          return false;   // end the connection short of the announced length
                                      });
        }
        else
        {
            res.set_content (body, contentType.c_str());
        }
    }
};

FakeWebServer::FakeWebServer()
    : impl_ (std::make_unique<Impl>())
{
    // A client that hangs up while a reply is written must not kill the test process.
    std::signal (SIGPIPE, SIG_IGN);

    // One handler takes each of these methods on any path, and the choice among routes is left to
    // `replyFor`. Routes can therefore be added and cleared while the server runs, without
    // touching the library's own tables.
    auto handler = [this] (const httplib::Request& req, httplib::Response& res) { impl_->handle (req, res); };
    impl_->server.Get (".*", handler);
    impl_->server.Post (".*", handler);
    impl_->server.Put (".*", handler);
    impl_->server.Delete (".*", handler);
    impl_->server.Patch (".*", handler);
    impl_->server.Options (".*", handler);

    // Bound to the local machine alone, on a free port the system picks, so several servers can
    // run side by side.
    impl_->port = impl_->server.bind_to_any_port ("127.0.0.1");
    jassert (impl_->port > 0);
    // The socket listens once bound, so clients may connect before the thread runs.
    impl_->thread = std::thread ([this]
                                 {
                                     impl_->server.listen_after_bind();
                                     // Set on each return from listening, also after a normal
                                     // stop.
                                     impl_->listenEnded = true;
                                 });

    // stop() is a no-op until the server runs; wait so that an early stop cannot be lost.
    while (impl_->port > 0 && ! impl_->server.is_running() && ! impl_->listenEnded)
        std::this_thread::yield();
}

FakeWebServer::~FakeWebServer()
{
    stop();
}

// The order matters: `stopping` is set and announced first, so delayed replies go out at once and
// do not hold up the join. The lock is released before the join because handlers still at work
// need it. A second call, such as the destructor's after an explicit stop, finds no thread left to
// join.
void FakeWebServer::stop()
{
    {
        std::lock_guard<std::mutex> g (impl_->lock);
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

int FakeWebServer::getPort() const noexcept { return impl_->port; }

juce::String FakeWebServer::getBaseUrl() const
{
    return "http://127.0.0.1:" + juce::String (impl_->port);
}

juce::String FakeWebServer::urlFor (const juce::String& pathAndQuery) const
{
    // The parts are joined as they are, so the text must begin with a slash.
    return getBaseUrl() + pathAndQuery;
}

void FakeWebServer::addRoute (const juce::String& path, const WebReply& reply)
{
    // The empty method and query make this route answer any method, whatever parameters come
    // along.
    addRoute ({}, path, {}, reply);
}

void FakeWebServer::addRoute (const juce::String& method, const juce::String& path,
                              const juce::StringPairArray& requiredQuery, const WebReply& reply)
{
    // The responder holds its own copy of the reply, so later changes to the caller's object do
    // not reach the route.
    addRoute (method, path, requiredQuery, Responder ([reply] (const WebRequestRecord&) { return reply; }));
}

void FakeWebServer::addRoute (const juce::String& method, const juce::String& path,
                              const juce::StringPairArray& requiredQuery, Responder responder)
{
    std::lock_guard<std::mutex> g (impl_->lock);
    impl_->routes.push_back ({ method, path, requiredQuery, std::move (responder) });
}

void FakeWebServer::setDefaultReply (const WebReply& reply)
{
    std::lock_guard<std::mutex> g (impl_->lock);
    // Read anew for each request, so it holds from the next one recorded.
    impl_->defaultReply = reply;
}

void FakeWebServer::clearRoutes()
{
    std::lock_guard<std::mutex> g (impl_->lock);
    impl_->routes.clear();
}

std::vector<WebRequestRecord> FakeWebServer::getRequests() const
{
    std::lock_guard<std::mutex> g (impl_->lock);
    // A copy made under the lock: requests that come in later do not change what the caller holds.
    return impl_->requests;
}

int FakeWebServer::getRequestCount() const
{
    std::lock_guard<std::mutex> g (impl_->lock);
    return (int) impl_->requests.size();
}

int FakeWebServer::getRequestCount (const juce::String& path) const
{
    std::lock_guard<std::mutex> g (impl_->lock);
    int n = 0;
    // Compares the path without its query, so "/a?x=1" counts for "/a".
    for (auto& r : impl_->requests)
        if (r.path == path)
            ++n;
    return n;
}

void FakeWebServer::clearRequests()
{
    std::lock_guard<std::mutex> g (impl_->lock);
    // Counting starts again from zero, for `waitForRequests` as well.
    impl_->requests.clear();
}

bool FakeWebServer::waitForRequests (int count, int maxMilliseconds) const
{
    std::unique_lock<std::mutex> g (impl_->lock);
    // `count` is the total recorded, not the number still to come: with 2 recorded, waiting for 2
    // returns at once. False means the time ran out first.
    return impl_->changed.wait_for (g, std::chrono::milliseconds (maxMilliseconds),
                                    [&] { return (int) impl_->requests.size() >= count; });
}
} // namespace testsupport
