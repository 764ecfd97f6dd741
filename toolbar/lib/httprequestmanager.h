// Asynchronous HTTP requests for control objects: each manager belongs to the thread that made
// it and calls a request's completion back on that thread, through a message to its hidden
// window, whatever thread the transfer ended on.
#pragma once

#include "network/transfer/urlmoniker.h"
#include "runtime/streams/stream.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace toolbarlib {

// What one response to the toolbar's requests may hold (a script's request, a weather document,
// a user file from the portal): all are read whole into memory and handed on as text, so a larger
// one, announced or sent, fails the request.
inline constexpr int64_t kMaxResponseSize = 4 * 1024 * 1024;

// Called with the request identifier and the HTTP status code.
using THTTPRequestDone = std::function<void(int32_t requestId, int32_t statusCode)>;

class THTTPRequest : public TUrlMoniker {
public:
    THTTPRequest(int32_t requestId, THTTPRequestDone onRequestDone)
        : requestId_(requestId), onRequestDone_(std::move(onRequestDone))
    {
    }
    int32_t RequestId() const { return requestId_; }
    const THTTPRequestDone& OnRequestDone() const { return onRequestDone_; }

private:
    int32_t requestId_;
    THTTPRequestDone onRequestDone_;
};

class THTTPRequestManager {
public:
    // The message a request's end posts to the manager's window (wParam: the request id).
    static constexpr UINT WM_REQUESTDONE = WM_USER + 1;

    // Raises EOSError when the hidden window cannot be made.
    THTTPRequestManager();
    // Frees every request (running ones are cancelled) and the window.
    ~THTTPRequestManager();
    THTTPRequestManager(const THTTPRequestManager&) = delete;
    THTTPRequestManager& operator=(const THTTPRequestManager&) = delete;

    // A new asynchronous request for url; with a parent window (not nil, not -1) it may ask for
    // proxy credentials over that window, otherwise it stays silent. Raises EUMkInvalidURL for a
    // URL the system refuses. Returns the request's identifier.
    int32_t AddRequest(const std::string& url, HWND parentWindow, THTTPRequestDone onDone);
    // Starts the transfer; an unknown identifier does nothing.
    void ExecuteRequest(int32_t requestId);
    // False, target untouched, for an unknown or running request or one without data; else
    // target holds exactly the response, positioned at its start.
    bool GetResponse(int32_t requestId, rt::TMemoryStream& target);
    // 0 for an unknown identifier.
    int32_t GetStatusCode(int32_t requestId);
    // An unknown identifier does nothing; a removed request is never called back.
    void RemoveRequest(int32_t requestId);

    HWND Window() const { return window_; }

private:
    THTTPRequest* Find(int32_t requestId);
    void RequestDone(int32_t requestId);

    HWND window_ = nullptr;
    std::map<int32_t, std::unique_ptr<THTTPRequest>> requests_;
};

} // namespace toolbarlib
