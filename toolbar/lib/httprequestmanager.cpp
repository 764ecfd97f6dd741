#include "toolbar/lib/httprequestmanager.h"

#include "runtime/threads/hiddenwindow.h"

#include <atomic>

namespace toolbarlib {

namespace {

// One counter for every manager of the process, so identifiers never repeat across managers.
std::atomic<int32_t> g_lastRequestId{0};

} // namespace

THTTPRequestManager::THTTPRequestManager()
{
    window_ = rt::AllocateMessageHWnd(
        [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_REQUESTDONE)
                return std::nullopt;
            RequestDone(static_cast<int32_t>(wParam));
            return 0;
        });
}

THTTPRequestManager::~THTTPRequestManager()
{
    requests_.clear();
    rt::DeallocateHWnd(window_);
}

int32_t THTTPRequestManager::AddRequest(const std::string& url, HWND parentWindow,
                                        THTTPRequestDone onDone)
{
    const int32_t requestId = ++g_lastRequestId;
    auto request = std::make_unique<THTTPRequest>(requestId, std::move(onDone));
    request->Asynchronous = true;
    request->MaxDataSize = kMaxResponseSize;
    request->SetURL(url);
    if (parentWindow != nullptr && parentWindow != reinterpret_cast<HWND>(-1)) {
        request->Silent = false;
        request->ProxyCredentialRequestParentWindowHandle = parentWindow;
    }
    const HWND window = window_;
    // The end may be reported on another thread: only the posted message crosses over.
    request->OnDone = [window, requestId](TUrlMoniker&, HRESULT) {
        PostMessageA(window, WM_REQUESTDONE, static_cast<WPARAM>(requestId), 0);
    };
    requests_[requestId] = std::move(request);
    return requestId;
}

THTTPRequest* THTTPRequestManager::Find(int32_t requestId)
{
    const auto found = requests_.find(requestId);
    return found == requests_.end() ? nullptr : found->second.get();
}

void THTTPRequestManager::ExecuteRequest(int32_t requestId)
{
    if (THTTPRequest* request = Find(requestId))
        request->Execute();
}

bool THTTPRequestManager::GetResponse(int32_t requestId, rt::TMemoryStream& target)
{
    THTTPRequest* request = Find(requestId);
    if (request == nullptr || request->Running())
        return false;
    rt::TStream& data = request->Data();
    const int64_t size = data.Size();
    if (size == 0)
        return false;
    data.SetPosition(0);
    target.SetSize(0);
    target.CopyFrom(data, size);
    target.SetPosition(0);
    data.SetPosition(0);
    return true;
}

int32_t THTTPRequestManager::GetStatusCode(int32_t requestId)
{
    THTTPRequest* request = Find(requestId);
    return request == nullptr ? 0 : request->StatusCode();
}

void THTTPRequestManager::RemoveRequest(int32_t requestId)
{
    const auto found = requests_.find(requestId);
    if (found == requests_.end())
        return;
    // Taken out first: the request's own teardown may run handlers that look it up.
    std::unique_ptr<THTTPRequest> request = std::move(found->second);
    requests_.erase(found);
}

void THTTPRequestManager::RequestDone(int32_t requestId)
{
    THTTPRequest* request = Find(requestId);
    if (request == nullptr || !request->OnRequestDone())
        return;
    // A copy: the callback may remove the request.
    const THTTPRequestDone callback = request->OnRequestDone();
    callback(requestId, request->StatusCode());
}

} // namespace toolbarlib
