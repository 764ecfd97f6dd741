// Internet Explorer's automation object for the tests: a class object registered for its ClassID in
// the test process. Each object has a real window (hidden at first) and records what it is asked
// to do: "Visible=true|false", "Busy" (asked), "Stop", "Navigate2 <url>".
#pragma once

#include "runtime/com/com.h"
#include "tests/webbrowserstub.h"

#include <windows.h>

#include <exdisp.h>

#include <memory>
#include <string>
#include <vector>

namespace fakeie {

struct TState {
    std::vector<std::string> Events;
    HWND Window = nullptr;
    bool Busy = false;
    // No toolbar, menu bar and address bar.
    bool Popup = false;
    // Every call fails, as with a window the user closed.
    bool Closed = false;
    // Asking for the bars fails.
    bool BarsFail = false;
    // put_Visible(true) has no effect.
    bool StaysHidden = false;
};

inline const char* WindowClass()
{
    return TestBrowserWindowClass();
}

class TBrowser
    : public rt::TInterfacedObject<
          rt::ComChain<TWebBrowserStub, IWebBrowser2, IWebBrowserApp, IWebBrowser, IDispatch>> {
public:
    // A child of the desktop rather than a top-level window: the test platform's X11 driver waits
    // two seconds for a window manager each time a top-level window is hidden or destroyed.
    explicit TBrowser(std::shared_ptr<TState> state) : state_(std::move(state))
    {
        state_->Window = CreateWindowExA(
            0, WindowClass(), "Test browser", WS_CHILD | WS_CAPTION | WS_SYSMENU, 20, 20, 320, 240,
            GetDesktopWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~TBrowser() override { DestroyWindow(state_->Window); }

    // ---- what the system uses ----

    HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT*,
                                        VARIANT*) override
    {
        if (state_->Closed)
            return RPC_E_DISCONNECTED;
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeType(&text, url, 0, VT_BSTR)))
            return E_INVALIDARG;
        rt::TBStr owned;
        owned.Attach(text.bstrVal);
        state_->Events.push_back("Navigate2 " + owned.ToString());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* value) override
    {
        if (state_->Closed)
            return RPC_E_DISCONNECTED;
        *value = IsWindowVisible(state_->Window) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL value) override
    {
        if (state_->Closed)
            return RPC_E_DISCONNECTED;
        state_->Events.push_back(value ? "Visible=true" : "Visible=false");
        if (!state_->StaysHidden || !value)
            ShowWindow(state_->Window, value ? SW_SHOW : SW_HIDE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* value) override
    {
        if (state_->Closed)
            return RPC_E_DISCONNECTED;
        state_->Events.push_back("Busy");
        *value = state_->Busy ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        if (state_->Closed)
            return RPC_E_DISCONNECTED;
        state_->Events.push_back("Stop");
        state_->Busy = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* window) override
    {
        if (state_->Closed)
            return RPC_E_DISCONNECTED;
        *window = reinterpret_cast<SHANDLE_PTR>(state_->Window);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch** application) override
    {
        if (state_->Closed)
            return RPC_E_DISCONNECTED;
        AddRef();
        *application = static_cast<IWebBrowser2*>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ToolBar(int* value) override { return Bar(value, 1); }
    HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL* value) override
    {
        return Bar(value, VARIANT_TRUE);
    }
    HRESULT STDMETHODCALLTYPE get_AddressBar(VARIANT_BOOL* value) override
    {
        return Bar(value, VARIANT_TRUE);
    }

private:
    template <typename T> HRESULT Bar(T* value, T shown)
    {
        if (state_->Closed)
            return RPC_E_DISCONNECTED;
        if (state_->BarsFail)
            return E_FAIL;
        *value = state_->Popup ? T{} : shown;
        return S_OK;
    }

    std::shared_ptr<TState> state_;
};

// Registered for Internet Explorer's ClassID while it lives. Created holds the state of every
// object made, in order; NewStaysHidden applies to the objects made from then on.
class TFactory : public rt::TInterfacedObject<IClassFactory> {
public:
    std::vector<std::shared_ptr<TState>> Created;
    bool NewStaysHidden = false;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto state = std::make_shared<TState>();
        state->StaysHidden = NewStaysHidden;
        Created.push_back(state);
        auto browser = rt::MakeComObject<TBrowser>(state);
        return browser->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

class TRegistration {
public:
    TRegistration() : factory_(rt::MakeComObject<TFactory>())
    {
        static constexpr CLSID classId = {
            0x0002DF01, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
        result_ = CoRegisterClassObject(classId, factory_.Get(), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie_);
    }
    ~TRegistration()
    {
        if (SUCCEEDED(result_))
            CoRevokeClassObject(cookie_);
    }
    TRegistration(const TRegistration&) = delete;
    TRegistration& operator=(const TRegistration&) = delete;

    HRESULT Result() const { return result_; }
    TFactory& Factory() { return *factory_.Get(); }

private:
    rt::ComPtr<TFactory> factory_;
    DWORD cookie_ = 0;
    HRESULT result_ = E_FAIL;
};

} // namespace fakeie
