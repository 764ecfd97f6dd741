#include "network/transfer/bindstatuscallback.h"

#include "foundation/core/errorlog.h"
#include "network/transfer/urlmonbinding.h"
#include "runtime/core/exceptions.h"

#include <cstring>

namespace {

std::wstring Text(LPCWSTR text)
{
    return text ? std::wstring(text) : std::wstring();
}

LPWSTR CopyOrNone(const std::wstring& text)
{
    return text.empty() ? nullptr : TaskMemWideCopy(text);
}

// The common rule of every operation: no event, E_NOTIMPL; an exception, E_UNEXPECTED (the error
// log keeps what it was). The
// system's references keep the object alive, but the client may drop its own inside an event, so
// the call holds one more for its duration.
// The event is called through a copy: the client empties the events inside some of them.
template <typename Event, typename Call>
HRESULT Forward(TBindStatusCallback* self, const Event& event, Call call)
{
    if (!event)
        return E_NOTIMPL;
    rt::ComPtr<TBindStatusCallback> keep(self);
    try {
        const Event handler = event;
        return call(handler);
    } catch (...) {
        LogUnexpectedException("A bind-status callback event");
        return E_UNEXPECTED;
    }
}

} // namespace

void TBindStatusCallback::ClearEvents()
{
    Events.OnStartBinding = nullptr;
    Events.OnGetPriority = nullptr;
    Events.OnProgress = nullptr;
    Events.OnStopBinding = nullptr;
    Events.OnGetBindInfo = nullptr;
    Events.OnDataAvailable = nullptr;
    Events.OnObjectAvailable = nullptr;
    Events.OnAuthenticate = nullptr;
    Events.OnBeginningTransaction = nullptr;
    Events.OnResponse = nullptr;
    Events.OnGetWindow = nullptr;
    Events.OnSecurityProblem = nullptr;
    Events.OnCodeInstallProblem = nullptr;
    Events.OnRedirect = nullptr;
}

void TBindStatusCallback::Detach()
{
    ClearEvents();
    detached_ = true;
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::QueryInterface(REFIID iid, void** object)
{
    bool refused = false;
    if (iid == IID_IAuthenticate)
        refused = !Events.OnAuthenticate;
    else if (iid == IID_IHttpNegotiate)
        refused = !Events.OnBeginningTransaction && !Events.OnResponse;
    else if (iid == IID_IHttpSecurity)
        refused = !Events.OnSecurityProblem;
    else if (iid == IID_ICodeInstall)
        refused = !Events.OnCodeInstallProblem;
    else if (iid == __uuidof(IBindCallbackRedirect))
        refused = !Events.OnRedirect && !detached_;
    else if (iid == IID_IWindowForBindingUI)
        refused = !Events.OnGetWindow && !Events.OnSecurityProblem && !Events.OnCodeInstallProblem;
    if (refused) {
        if (object)
            *object = nullptr;
        return object ? E_NOINTERFACE : E_POINTER;
    }
    return TInterfacedObject::QueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::OnStartBinding(DWORD, IBinding* binding)
{
    return Forward(this, Events.OnStartBinding,
                   [&](const auto& handler) { return handler(binding); });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::GetPriority(LONG* priority)
{
    return Forward(this, Events.OnGetPriority, [&](const auto& handler) {
        LONG value = priority ? *priority : 0;
        const HRESULT hr = handler(value);
        if (priority)
            *priority = value;
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::OnLowResource(DWORD)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::OnProgress(ULONG progress, ULONG progressMax,
                                                          ULONG statusCode, LPCWSTR statusText)
{
    if (detached_)
        return S_OK;
    return Forward(this, Events.OnProgress, [&](const auto& handler) {
        return handler(progress, progressMax, statusCode, Text(statusText));
    });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::OnStopBinding(HRESULT result, LPCWSTR error)
{
    if (detached_)
        return S_OK;
    return Forward(this, Events.OnStopBinding,
                   [&](const auto& handler) { return handler(result, Text(error)); });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo)
{
    return Forward(this, Events.OnGetBindInfo, [&](const auto& handler) -> HRESULT {
        if (!bindFlags || !bindInfo)
            return E_INVALIDARG;
        const DWORD size = bindInfo->cbSize;
        std::memset(bindInfo, 0, size);
        bindInfo->cbSize = size;
        return handler(*bindFlags, *bindInfo);
    });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::OnDataAvailable(DWORD flags, DWORD size,
                                                               FORMATETC* format, STGMEDIUM* medium)
{
    if (detached_)
        return S_OK;
    return Forward(this, Events.OnDataAvailable,
                   [&](const auto& handler) { return handler(flags, size, format, medium); });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::OnObjectAvailable(REFIID iid, IUnknown* object)
{
    return Forward(this, Events.OnObjectAvailable,
                   [&](const auto& handler) { return handler(iid, object); });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::Authenticate(HWND* window, LPWSTR* userName,
                                                            LPWSTR* password)
{
    return Forward(this, Events.OnAuthenticate, [&](const auto& handler) -> HRESULT {
        HWND handle = nullptr;
        std::wstring user;
        std::wstring pass;
        const HRESULT hr = handler(handle, user, pass);
        if (window)
            *window = handle;
        if (userName)
            *userName = CopyOrNone(user);
        if (password)
            *password = CopyOrNone(pass);
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::BeginningTransaction(LPCWSTR url, LPCWSTR headers,
                                                                    DWORD,
                                                                    LPWSTR* additionalHeaders)
{
    return Forward(this, Events.OnBeginningTransaction, [&](const auto& handler) {
        std::wstring additional;
        const HRESULT hr = handler(Text(url), Text(headers), additional);
        if (additionalHeaders)
            *additionalHeaders = CopyOrNone(additional);
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::OnResponse(DWORD responseCode,
                                                          LPCWSTR responseHeaders,
                                                          LPCWSTR requestHeaders,
                                                          LPWSTR* additionalRequestHeaders)
{
    return Forward(this, Events.OnResponse, [&](const auto& handler) {
        std::wstring additional;
        const HRESULT hr =
            handler(responseCode, Text(responseHeaders), Text(requestHeaders), additional);
        if (additionalRequestHeaders)
            *additionalRequestHeaders = CopyOrNone(additional);
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::GetWindow(REFGUID reason, HWND* window)
{
    return Forward(this, Events.OnGetWindow, [&](const auto& handler) {
        HWND handle = window ? *window : nullptr;
        const HRESULT hr = handler(reason, handle);
        if (window)
            *window = handle;
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::OnSecurityProblem(DWORD problem)
{
    return Forward(this, Events.OnSecurityProblem,
                   [&](const auto& handler) { return handler(problem); });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::OnCodeInstallProblem(ULONG statusCode,
                                                                    LPCWSTR destination,
                                                                    LPCWSTR source, DWORD)
{
    return Forward(this, Events.OnCodeInstallProblem, [&](const auto& handler) {
        return handler(statusCode, Text(destination), Text(source));
    });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::Redirect(LPCWSTR url, VARIANT_BOOL* cancel)
{
    if (!cancel)
        return E_POINTER;
    // A binding the client has let go of requests nothing more.
    *cancel = VARIANT_TRUE;
    if (detached_)
        return S_OK;
    return Forward(this, Events.OnRedirect, [&](const auto& handler) {
        bool refused = true;
        const HRESULT hr = handler(Text(url), refused);
        *cancel = refused ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE TBindStatusCallback::QueryService(REFGUID, REFIID iid, void** object)
{
    return QueryInterface(iid, object);
}
