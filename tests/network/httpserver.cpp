#include "tests/network/httpserver.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

const char* Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Reads one request; false when the peer sent none or the text is not HTTP.
bool ReadRequest(SOCKET socket, TTestHttpRequest& request)
{
    std::string received;
    char buffer[4096];
    size_t headerEnd;
    while ((headerEnd = received.find("\r\n\r\n")) == std::string::npos) {
        const int count = recv(socket, buffer, sizeof(buffer), 0);
        if (count <= 0 || received.size() > 65536)
            return false;
        received.append(buffer, count);
    }
    const std::string head = received.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = requestLine.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos)
        return false;
    request.method = requestLine.substr(0, space1);
    request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    request.path = request.target.substr(0, request.target.find('?'));
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    request.body = received.substr(headerEnd + 4);
    const size_t length = static_cast<size_t>(atoi(request.Header("Content-Length").c_str()));
    while (request.body.size() < length) {
        const int count = recv(socket, buffer, sizeof(buffer), 0);
        if (count <= 0)
            return false;
        request.body.append(buffer, count);
    }
    return true;
}

} // namespace

std::string TTestHttpRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (SameName(key, name))
            return value;
    return {};
}

bool TTestHttpRequest::HasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return SameName(header.first, name); });
}

bool TTestHttpConnection::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (stopping_)
            return false;
        const int count = send(socket_, bytes.data() + sent,
                               static_cast<int>(std::min<size_t>(bytes.size() - sent, 1 << 20)), 0);
        if (count <= 0)
            return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

void TTestHttpConnection::SetSendTimeout(DWORD milliseconds)
{
    setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&milliseconds),
               sizeof(milliseconds));
}

bool TTestHttpConnection::Pause(DWORD milliseconds)
{
    for (DWORD waited = 0; waited < milliseconds && !stopping_; waited += 10)
        Sleep(10);
    return !stopping_;
}

void TTestHttpConnection::Respond(int status, const std::string& body,
                                  const std::string& extraHeaders)
{
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    if (status != 304)
        answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    answer += "Connection: close\r\n" + extraHeaders + "\r\n";
    if (status != 304)
        answer += body;
    Send(answer);
}

TTestHttpServer::TTestHttpServer()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw std::runtime_error("WSAStartup failed");
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof(address);
    if (listener_ == INVALID_SOCKET ||
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_, SOMAXCONN) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ != INVALID_SOCKET)
            closesocket(listener_);
        WSACleanup();
        throw std::runtime_error("the test server cannot listen");
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TTestHttpServer::~TTestHttpServer()
{
    stopping_ = true;
    closesocket(listener_);
    acceptThread_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (SOCKET socket : openSockets_)
            shutdown(socket, SD_BOTH);
        connections.swap(connections_);
    }
    for (auto& thread : connections)
        thread.join();
    WSACleanup();
}

void TTestHttpServer::Route(const std::string& path, TTestHttpHandler handler)
{
    std::lock_guard<std::mutex> guard(lock_);
    routes_[path] = std::move(handler);
}

std::string TTestHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<TTestHttpRequest> TTestHttpServer::Requests()
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void TTestHttpServer::ClearRequests()
{
    std::lock_guard<std::mutex> guard(lock_);
    requests_.clear();
}

void TTestHttpServer::AcceptLoop()
{
    while (!stopping_) {
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            break;
        std::lock_guard<std::mutex> guard(lock_);
        openSockets_.push_back(client);
        connections_.emplace_back([this, client] { Serve(client); });
    }
}

void TTestHttpServer::Serve(SOCKET client)
{
    TTestHttpRequest request;
    if (ReadRequest(client, request)) {
        TTestHttpHandler handler;
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(request);
            auto found = routes_.find(request.path);
            if (found != routes_.end())
                handler = found->second;
        }
        TTestHttpConnection connection(client, stopping_);
        if (handler)
            handler(request, connection);
        else
            connection.Respond(404, "not found");
    }
    shutdown(client, SD_SEND);
    const DWORD drainTimeout = 2000;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&drainTimeout),
               sizeof(drainTimeout));
    // Let the peer read the rest before the socket goes.
    char scrap[256];
    while (!stopping_ && recv(client, scrap, sizeof(scrap), 0) > 0) {
    }
    std::lock_guard<std::mutex> guard(lock_);
    openSockets_.erase(std::remove(openSockets_.begin(), openSockets_.end(), client),
                       openSockets_.end());
    closesocket(client);
}
