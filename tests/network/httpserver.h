// A small HTTP/1.1 server on 127.0.0.1 for the network tests and the HTTP benchmark: scripted
// routes, one thread per connection, every answer closes its connection, and a log of the
// requests it was sent.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TTestHttpRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string path;   // without the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The value of the first header of that name (any case); empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

class TTestHttpConnection {
public:
    TTestHttpConnection(SOCKET socket, const std::atomic<bool>& stopping)
        : socket_(socket), stopping_(stopping)
    {
    }
    // False once the peer has gone or the server stops.
    bool Send(const std::string& bytes);
    // Sleeps; false when the server stops meanwhile.
    bool Pause(DWORD milliseconds);
    // A Send that the peer leaves unread this long fails (a peer that stops reading would
    // otherwise hold the server's end past the test).
    void SetSendTimeout(DWORD milliseconds);
    // A whole answer: status line, Content-Length, Connection: close, the extra header lines
    // (each ending in "\r\n") and the body.
    void Respond(int status, const std::string& body, const std::string& extraHeaders = {});

private:
    SOCKET socket_;
    const std::atomic<bool>& stopping_;
};

using TTestHttpHandler = std::function<void(const TTestHttpRequest&, TTestHttpConnection&)>;

class TTestHttpServer {
public:
    // Listens on an ephemeral port of 127.0.0.1 at once.
    TTestHttpServer();
    // Stops listening, breaks open connections and waits for their threads.
    ~TTestHttpServer();
    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    // Exact path match (without the query); unknown paths answer 404 "not found".
    void Route(const std::string& path, TTestHttpHandler handler);
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path
    std::string Url(const std::string& path) const;
    std::vector<TTestHttpRequest> Requests();
    void ClearRequests();

private:
    void AcceptLoop();
    void Serve(SOCKET client);

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex lock_;
    std::map<std::string, TTestHttpHandler> routes_;
    std::vector<TTestHttpRequest> requests_;
    std::vector<std::thread> connections_;
    std::vector<SOCKET> openSockets_;
};
