// httplib before JuceHeader: JUCE's names would otherwise clash with the socket headers.
#include <httplib.h>

#include <testsupport/FakeWebServer.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <dirent.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport
{
//==============================================================================
WebReply WebReply::text (const juce::String& body, int status)
{
    WebReply r;
    r.status = status;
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
    r.closeWithoutReply = true;
    return r;
}

WebReply& WebReply::withHeader (const juce::String& name, const juce::String& value)
{
    headers.emplace_back (name, value);
    return *this;
}

WebReply& WebReply::withDelay (int milliseconds)
{
    delayMs = milliseconds;
    return *this;
}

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

    int portOf (const sockaddr_storage& a)
    {
        if (a.ss_family == AF_INET)
            return ntohs (reinterpret_cast<const sockaddr_in&> (a).sin_port);
        if (a.ss_family == AF_INET6)
            return ntohs (reinterpret_cast<const sockaddr_in6&> (a).sin6_port);
        return -1;
    }

    // httplib does not hand its connection to a handler. The connection is found among the
    // process's open sockets by its two ports and shut down; httplib's own write then fails
    // and it closes the socket, so the client gets no byte of reply.
    void shutDownConnection (int localPort, int remotePort)
    {
        auto* dir = opendir ("/proc/self/fd");
        if (dir == nullptr)
            return;

        while (auto* entry = readdir (dir))
        {
            const int fd = atoi (entry->d_name);
            if (fd <= 2 || fd == dirfd (dir))
                continue;

            struct stat st {};
            if (fstat (fd, &st) != 0 || ! S_ISSOCK (st.st_mode))
                continue;

            sockaddr_storage local {}, peer {};
            socklen_t localLen = sizeof (local), peerLen = sizeof (peer);
            if (getsockname (fd, reinterpret_cast<sockaddr*> (&local), &localLen) != 0
                || getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &peerLen) != 0)
                continue;

            if (portOf (local) == localPort && portOf (peer) == remotePort)
            {
                ::shutdown (fd, SHUT_RDWR);
                break;
            }
        }
        closedir (dir);
    }
} // namespace

struct FakeWebServer::Impl
{
    httplib::Server server;
    std::thread thread;
    int port = -1;
    std::atomic<bool> listenEnded { false };

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<Route> routes;
    WebReply defaultReply = WebReply::text ("not found", 404);
    std::vector<WebRequestRecord> requests;
    bool stopping = false;

    static WebRequestRecord record (const httplib::Request& req)
    {
        WebRequestRecord r;
        r.method = fromStd (req.method);
        r.path = fromStd (req.path);
        const auto q = req.target.find ('?');
        if (q != std::string::npos)
            r.query = fromStd (req.target.substr (q + 1));
        for (auto& p : req.params)
            r.params.set (fromStd (p.first), fromStd (p.second));
        for (auto& h : req.headers)
            r.headers.emplace_back (fromStd (h.first), fromStd (h.second));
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

    WebReply replyFor (const WebRequestRecord& r)
    {
        Responder responder;
        WebReply reply;
        {
            std::lock_guard<std::mutex> g (lock);
            requests.push_back (r);
            reply = defaultReply;
            for (auto it = routes.rbegin(); it != routes.rend(); ++it)
                if (it->matches (r))
                {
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
            changed.wait_for (g, std::chrono::milliseconds (reply.delayMs), [this] { return stopping; });
        }

        if (reply.closeWithoutReply)
        {
            shutDownConnection (req.local_port, req.remote_port);
            res.status = 500;
            return;
        }

        res.status = reply.status;
        for (auto& h : reply.headers)
            res.set_header (h.first.toStdString(), h.second.toStdString());

        std::string body (static_cast<const char*> (reply.body.getData()), reply.body.getSize());
        const auto contentType = reply.contentType.toStdString();

        if (reply.announcedLength > (juce::int64) body.size())
        {
            res.set_content_provider ((size_t) reply.announcedLength, contentType,
                                      [body] (size_t offset, size_t, httplib::DataSink& sink)
                                      {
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

    auto handler = [this] (const httplib::Request& req, httplib::Response& res) { impl_->handle (req, res); };
    impl_->server.Get (".*", handler);
    impl_->server.Post (".*", handler);
    impl_->server.Put (".*", handler);
    impl_->server.Delete (".*", handler);
    impl_->server.Patch (".*", handler);
    impl_->server.Options (".*", handler);

    impl_->port = impl_->server.bind_to_any_port ("127.0.0.1");
    jassert (impl_->port > 0);
    // The socket listens once bound, so clients may connect before the thread runs.
    impl_->thread = std::thread ([this]
                                 {
                                     impl_->server.listen_after_bind();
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
    return getBaseUrl() + pathAndQuery;
}

void FakeWebServer::addRoute (const juce::String& path, const WebReply& reply)
{
    addRoute ({}, path, {}, reply);
}

void FakeWebServer::addRoute (const juce::String& method, const juce::String& path,
                              const juce::StringPairArray& requiredQuery, const WebReply& reply)
{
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
    for (auto& r : impl_->requests)
        if (r.path == path)
            ++n;
    return n;
}

void FakeWebServer::clearRequests()
{
    std::lock_guard<std::mutex> g (impl_->lock);
    impl_->requests.clear();
}

bool FakeWebServer::waitForRequests (int count, int maxMilliseconds) const
{
    std::unique_lock<std::mutex> g (impl_->lock);
    return impl_->changed.wait_for (g, std::chrono::milliseconds (maxMilliseconds),
                                    [&] { return (int) impl_->requests.size() >= count; });
}
} // namespace testsupport
