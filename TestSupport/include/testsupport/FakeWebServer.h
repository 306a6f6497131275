#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace testsupport
{
/** One scripted answer of the fake web server. */
struct WebReply
{
    int status = 200;
    std::vector<std::pair<juce::String, juce::String>> headers;
    juce::MemoryBlock body;
    juce::String contentType = "text/plain";

    /** Waited before answering; the wait ends early when the server stops. */
    int delayMs = 0;

    /** The connection is closed without a single byte of reply. */
    bool closeWithoutReply = false;

    /** When larger than the body, this length is announced in Content-Length, the body is
        sent, and the connection is closed: the client sees a short body. */
    juce::int64 announcedLength = -1;

    static WebReply text (const juce::String& body, int status = 200);
    static WebReply bytes (const juce::MemoryBlock& body, int status = 200);
    static WebReply withStatus (int status);
    static WebReply closed();

    WebReply& withHeader (const juce::String& name, const juce::String& value);
    WebReply& withDelay (int milliseconds);
};

/** One part of a multipart form the fake web server received. */
struct WebFormPart
{
    juce::String name;
    juce::String filename;    // empty for a plain field
    juce::String contentType;
    juce::MemoryBlock content;
};

/** What the fake web server received. */
struct WebRequestRecord
{
    juce::String method;
    juce::String path;
    juce::String query;   // the raw query text, without "?"
    juce::StringPairArray params;   // query and form parameters, decoded
    /** The request line and header lines exactly as the client sent them, up to and
        including the empty line that ends them. */
    juce::MemoryBlock head;
    /** The header lines of head, in order: each value as sent, never decoded. */
    std::vector<std::pair<juce::String, juce::String>> headers;
    juce::MemoryBlock body;   // empty for a multipart form: its parts are in formParts
    std::vector<WebFormPart> formParts;   // grouped by name, in name order

    juce::String getHeader (const juce::String& name) const;   // case-insensitive; empty when absent
};

/** An in-process HTTP server on 127.0.0.1 with an ephemeral port, for tests that reach the
    application's web code through its address overrides.

    Routes are matched on method (empty: any), exact path and a set of query parameters that
    must all be present with the given values (empty: any query). The route added last wins,
    so a test can override an earlier answer. A request that matches no route gets the default
    reply (404 unless changed). Every request is recorded, answered or not. */
class FakeWebServer
{
public:
    using Responder = std::function<WebReply (const WebRequestRecord&)>;

    FakeWebServer();
    ~FakeWebServer();

    FakeWebServer (const FakeWebServer&) = delete;
    FakeWebServer& operator= (const FakeWebServer&) = delete;

    int getPort() const noexcept;

    /** "http://127.0.0.1:<port>" */
    juce::String getBaseUrl() const;

    /** The base URL followed by the path (which should start with "/"). */
    juce::String urlFor (const juce::String& pathAndQuery) const;

    void addRoute (const juce::String& path, const WebReply& reply);
    void addRoute (const juce::String& method, const juce::String& path,
                   const juce::StringPairArray& requiredQuery, const WebReply& reply);
    void addRoute (const juce::String& method, const juce::String& path,
                   const juce::StringPairArray& requiredQuery, Responder responder);
    void setDefaultReply (const WebReply& reply);
    void clearRoutes();

    std::vector<WebRequestRecord> getRequests() const;
    int getRequestCount() const;
    int getRequestCount (const juce::String& path) const;
    void clearRequests();

    /** Waits (bounded) until at least this many requests were received. */
    bool waitForRequests (int count, int maxMilliseconds = 10000) const;

    /** Stops listening and wakes every delayed answer; called by the destructor. */
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
} // namespace testsupport
