// The COM object the URL-moniker library talks to during a transfer. Every callback operation is
// forwarded to an assignable event; an interface is offered only while at least one of its events
// is set, so the system never meets an interface that can only answer "not implemented".
#pragma once

#include "runtime/com/com.h"

#include <servprov.h>
#include <urlmon.h>

#include <functional>
#include <string>

class TBindStatusCallback
    : public rt::TInterfacedObject<IBindStatusCallback, IAuthenticate, IHttpNegotiate,
                                   rt::ComChain<IHttpSecurity, IWindowForBindingUI>, ICodeInstall,
                                   IBindCallbackRedirect, IServiceProvider> {
public:
    // Made by rt::MakeComObject, which hands over the first reference.
    TBindStatusCallback() = default;

    struct TEvents {
        std::function<HRESULT(IBinding* binding)> OnStartBinding;
        std::function<HRESULT(LONG& priority)> OnGetPriority;
        std::function<HRESULT(ULONG progress, ULONG progressMax, ULONG statusCode,
                              const std::wstring& statusText)>
            OnProgress;
        std::function<HRESULT(HRESULT result, const std::wstring& error)> OnStopBinding;
        // The record arrives zero-filled with its size field kept.
        std::function<HRESULT(DWORD& bindFlags, BINDINFO& bindInfo)> OnGetBindInfo;
        std::function<HRESULT(DWORD flags, DWORD size, FORMATETC* format, STGMEDIUM* medium)>
            OnDataAvailable;
        std::function<HRESULT(REFIID iid, IUnknown* object)> OnObjectAvailable;
        // Empty texts go back to the system as no string.
        std::function<HRESULT(HWND& window, std::wstring& userName, std::wstring& password)>
            OnAuthenticate;
        std::function<HRESULT(const std::wstring& url, const std::wstring& headers,
                              std::wstring& additionalHeaders)>
            OnBeginningTransaction;
        std::function<HRESULT(DWORD responseCode, const std::wstring& responseHeaders,
                              const std::wstring& requestHeaders,
                              std::wstring& additionalRequestHeaders)>
            OnResponse;
        std::function<HRESULT(REFGUID reason, HWND& window)> OnGetWindow;
        std::function<HRESULT(DWORD problem)> OnSecurityProblem;
        std::function<HRESULT(ULONG statusCode, const std::wstring& destination,
                              const std::wstring& source)>
            OnCodeInstallProblem;
        // Asked before the library follows a redirection itself (the binding asks it to leave
        // redirections to it); cancel true ends the binding there, before a request is sent.
        std::function<HRESULT(const std::wstring& url, bool& cancel)> OnRedirect;
    };
    TEvents Events;

    // Empties every event, so that late calls from the system answer E_NOTIMPL. The client does
    // this before it drops its reference.
    void ClearEvents();
    // Empties every event and leaves the binding where it stands: data offered later is not read
    // and every later call is answered S_OK, so the system neither reads on nor closes the
    // transfer for us, and a redirection asked of it later is not followed. For a transfer the
    // client ends without aborting it.
    void Detach();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    // IBindStatusCallback
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD reserved, IBinding* binding) override;
    HRESULT STDMETHODCALLTYPE GetPriority(LONG* priority) override;
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD reserved) override;
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode,
                                         LPCWSTR statusText) override;
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR error) override;
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) override;
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD flags, DWORD size, FORMATETC* format,
                                              STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID iid, IUnknown* object) override;
    // IAuthenticate
    HRESULT STDMETHODCALLTYPE Authenticate(HWND* window, LPWSTR* userName,
                                           LPWSTR* password) override;
    // IHttpNegotiate
    HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR url, LPCWSTR headers, DWORD reserved,
                                                   LPWSTR* additionalHeaders) override;
    HRESULT STDMETHODCALLTYPE OnResponse(DWORD responseCode, LPCWSTR responseHeaders,
                                         LPCWSTR requestHeaders,
                                         LPWSTR* additionalRequestHeaders) override;
    // IWindowForBindingUI (also reached through IHttpSecurity and ICodeInstall)
    HRESULT STDMETHODCALLTYPE GetWindow(REFGUID reason, HWND* window) override;
    // IHttpSecurity
    HRESULT STDMETHODCALLTYPE OnSecurityProblem(DWORD problem) override;
    // ICodeInstall
    HRESULT STDMETHODCALLTYPE OnCodeInstallProblem(ULONG statusCode, LPCWSTR destination,
                                                   LPCWSTR source, DWORD reserved) override;
    // IBindCallbackRedirect: without an event (or once detached) nothing is followed.
    HRESULT STDMETHODCALLTYPE Redirect(LPCWSTR url, VARIANT_BOOL* cancel) override;
    // IServiceProvider: the services are the object's own interfaces.
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** object) override;

private:
    bool detached_ = false;
};
