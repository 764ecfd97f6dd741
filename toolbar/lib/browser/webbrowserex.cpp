#include "toolbar/lib/browser/webbrowserex.h"

#include "forms/framework/application.h"
#include "forms/framework/forms.h"
#include "forms/framework/messages.h"
#include "foundation/system/versioninfo.h"
#include "toolbar/lib/browser/dispatchargs.h"

#include <mshtml.h>

namespace toolbarlib {

RT_PUBLISH(TWebBrowserEx, forms::TWebBrowser)

namespace {

constexpr DISPID kAmbientDownloadControl = -5512;
// The find command of the HTML engine's command group.
constexpr GUID kCommandGroupMSHTML = rt::detail::ParseGuid("DE4BA900-59CA-11CF-9592-444553540000");
constexpr DWORD kCommandFind = 67;

bool IsPageKey(WPARAM key)
{
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_RETURN;
}

void PostTabPress(HWND window)
{
    PostMessageA(window, WM_KEYDOWN, VK_TAB, 0);
    PostMessageA(window, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001));
}

} // namespace

uint32_t DownloadControlFlags(TDownloadControl set)
{
    uint32_t flags = 0;
    for (int member = DLCTL_DLIMAGES; member <= DLCTL_OFFLINE; ++member) {
        if (!(set & (TDownloadControl(1) << member)))
            continue;
        // The first fifteen flags are bits 4 to 18, the last four bits 28 to 31.
        const int bit = member < DLCTL_FORCEOFFLINE ? member + 4 : member - DLCTL_FORCEOFFLINE + 28;
        flags |= uint32_t(1) << bit;
    }
    return flags;
}

// --- the host object -----------------------------------------------------------------------

// What the browser talks to. It lives as long as the browser holds it; the control clears
// control_ before it goes, and calls then answer as if no handler were set.
class TWebBrowserEx::THost
    : public rt::TInterfacedObject<IDocHostUIHandler, IDocHostShowUI, IServiceProvider, IDispatch> {
public:
    explicit THost(TWebBrowserEx* control) : control_(control) {}
    void Detach() { control_ = nullptr; }

    // IDocHostShowUI
    HRESULT STDMETHODCALLTYPE ShowMessage(HWND window, LPOLESTR text, LPOLESTR caption, DWORD type,
                                          LPOLESTR helpFile, DWORD helpContext,
                                          LRESULT* result) override
    {
        return Guard([&]() -> HRESULT {
            if (!control_->OnShowMessage || result == nullptr)
                return S_FALSE;
            return control_->OnShowMessage(window, text, caption, type, helpFile, helpContext,
                                           *result);
        });
    }
    HRESULT STDMETHODCALLTYPE ShowHelp(HWND window, LPOLESTR helpFile, UINT command, DWORD data,
                                       POINT mouse, IDispatch* hit) override
    {
        return Guard([&]() -> HRESULT {
            return control_->OnShowHelp
                       ? control_->OnShowHelp(window, helpFile, command, data, mouse, hit)
                       : S_FALSE;
        });
    }

    // IDocHostUIHandler
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT* point, IUnknown* target,
                                              IDispatch* object) override
    {
        return Guard([&]() -> HRESULT {
            return control_->OnShowContextMenu
                       ? control_->OnShowContextMenu(id, point, target, object)
                       : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override
    {
        if (info == nullptr)
            return E_POINTER;
        info->dwFlags |= DOCHOSTUIFLAG_THEME;
        const HRESULT hr = Guard([&]() -> HRESULT {
            return control_->OnGetHostInfo ? control_->OnGetHostInfo(*info) : S_FALSE;
        });
        // Themed whatever the handler left.
        info->dwFlags |= DOCHOSTUIFLAG_THEME;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject,
                                     IOleCommandTarget* target, IOleInPlaceFrame* frame,
                                     IOleInPlaceUIWindow* document) override
    {
        return Guard([&]() -> HRESULT {
            const HRESULT hr = control_->OnShowUI
                                   ? control_->OnShowUI(id, activeObject, target, frame, document)
                                   : S_FALSE;
            if (control_->CanFocus() && !(control_->ComponentState() & forms::csDesigning))
                if (forms::TCustomForm* form = forms::GetParentForm(control_); form != nullptr)
                    form->SetActiveControl(control_);
            return hr;
        });
    }
    HRESULT STDMETHODCALLTYPE HideUI() override { return Simple(&TWebBrowserEx::OnHideUI); }
    HRESULT STDMETHODCALLTYPE UpdateUI() override { return Simple(&TWebBrowserEx::OnUpdateUI); }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override
    {
        return WithBool(&TWebBrowserEx::OnEnableModeless, enable);
    }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override
    {
        return WithBool(&TWebBrowserEx::OnOnDocWindowActivate, activate);
    }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override
    {
        return WithBool(&TWebBrowserEx::OnOnFrameWindowActivate, activate);
    }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window,
                                           BOOL frameWindow) override
    {
        return Guard([&]() -> HRESULT {
            return control_->OnResizeBorder ? control_->OnResizeBorder(border, window, frameWindow)
                                            : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message, const GUID* group,
                                                   DWORD command) override
    {
        return Guard([&]() -> HRESULT {
            return control_->OnTranslateAccelerator
                       ? control_->OnTranslateAccelerator(message, group, command)
                       : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override
    {
        return Guard([&]() -> HRESULT {
            if (!control_->OnGetOptionKeyPath || key == nullptr)
                return S_FALSE;
            return control_->OnGetOptionKeyPath(*key, reserved);
        });
    }
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget* dropTarget, IDropTarget** result) override
    {
        if (result == nullptr)
            return E_POINTER;
        *result = nullptr;
        return Guard(
            [&]() -> HRESULT {
                return control_->OnGetDropTarget ? control_->OnGetDropTarget(dropTarget, *result)
                                                 : S_OK;
            },
            S_OK);
    }
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** dispatch) override
    {
        if (dispatch == nullptr)
            return E_POINTER;
        *dispatch = nullptr;
        if (control_ != nullptr && control_->OnGetExternal)
            return Guard([&]() -> HRESULT { return control_->OnGetExternal(*dispatch); });
        *dispatch = this;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD translate, LPOLESTR urlIn,
                                           LPOLESTR* urlOut) override
    {
        return Guard([&]() -> HRESULT {
            if (!control_->OnTranslateUrl || urlOut == nullptr)
                return S_FALSE;
            return control_->OnTranslateUrl(translate, urlIn, *urlOut);
        });
    }
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject* object, IDataObject** result) override
    {
        if (result == nullptr)
            return E_POINTER;
        *result = nullptr;
        return Guard([&]() -> HRESULT {
            return control_->OnFilterDataObject ? control_->OnFilterDataObject(object, *result)
                                                : S_FALSE;
        });
    }

    // IServiceProvider
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (control_ == nullptr || service != SID_SInternetSecurityManager ||
            iid != IID_IInternetSecurityManager || !control_->securityManagerClass_)
            return E_NOTIMPL;
        try {
            rt::ComPtr<IInternetSecurityManager> manager = control_->securityManagerClass_();
            if (!manager)
                return E_NOTIMPL;
            *object = manager.Detach();
            return S_OK;
        } catch (...) {
            return E_NOTIMPL; // a manager that cannot be made leaves the browser its own
        }
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return Guard(
            [&]() -> HRESULT {
                return control_->OnGetTypeInfoCount ? control_->OnGetTypeInfoCount(*count)
                                                    : E_NOTIMPL;
            },
            E_NOTIMPL);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        if (info == nullptr)
            return E_POINTER;
        *info = nullptr;
        return Guard(
            [&]() -> HRESULT {
                return control_->OnGetTypeInfo ? control_->OnGetTypeInfo(index, locale, *info)
                                               : E_NOTIMPL;
            },
            E_NOTIMPL);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override
    {
        return Guard([&]() { return control_->DispGetIDsOfNames(iid, names, count, locale, ids); },
                     E_NOTIMPL);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override
    {
        return Guard([&]() { return control_->DispInvoke(id, flags, params, result); },
                     DISP_E_MEMBERNOTFOUND);
    }

protected:
    // The browser's own in-place active object, so that the host's accelerator handling
    // reaches the browser.
    HRESULT QueryOtherInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IOleInPlaceActiveObject || control_ == nullptr || !control_->OleObject())
            return E_NOINTERFACE;
        return control_->OleObject()->QueryInterface(iid, object);
    }

private:
    // Runs a callback; a detached host or a handler that raises answers the fallback (S_FALSE,
    // the answer of an unset handler, unless told otherwise).
    template <typename F> HRESULT Guard(F&& call, HRESULT fallback = S_FALSE)
    {
        if (control_ == nullptr)
            return fallback;
        try {
            return call();
        } catch (...) {
            // Host callbacks never raise into the browser.
            return fallback;
        }
    }
    HRESULT Simple(THResultEvent TWebBrowserEx::*event)
    {
        return Guard(
            [&]() -> HRESULT { return (control_->*event) ? (control_->*event)() : S_FALSE; });
    }
    HRESULT WithBool(TBoolHResultEvent TWebBrowserEx::*event, BOOL value)
    {
        return Guard(
            [&]() -> HRESULT { return (control_->*event) ? (control_->*event)(value) : S_FALSE; });
    }

    TWebBrowserEx* control_;
};

// --- TWebBrowserEx -------------------------------------------------------------------------

int TWebBrowserEx::IEGeneration()
{
    static const int generation = [] {
        const uint32_t version = GetFileMajorMinorVersion("SHDOCVW.DLL");
        const unsigned major = GetHighWord(version);
        const unsigned minor = GetLowWord(version);
        if (major >= 5)
            return 5;
        if (major == 4 && minor >= 71)
            return 4;
        return -1;
    }();
    return generation;
}

TWebBrowserEx::TWebBrowserEx(forms::TComponent* owner)
    : forms::TWebBrowser(owner),
      downloadControl_(DownloadControlSet({DLCTL_DLIMAGES, DLCTL_VIDEOS, DLCTL_BGSOUNDS})),
      externalNames_(std::make_unique<rt::TStringList>())
{
    (void)IEGeneration();
    host_ = rt::MakeComObject<THost>(this);
}

TWebBrowserEx::~TWebBrowserEx()
{
    host_->Detach();
}

rt::ComPtr<IUnknown> TWebBrowserEx::Host() const
{
    return rt::ComPtr<IUnknown>(host_->GetUnknown());
}

HRESULT TWebBrowserEx::SiteQueryInterface(REFIID iid, void** object)
{
    if (host_ && (iid == __uuidof(IDocHostUIHandler) || iid == __uuidof(IDocHostShowUI) ||
                  iid == __uuidof(IServiceProvider) || iid == __uuidof(IDispatch)))
        return host_->QueryInterface(iid, object);
    return TWebBrowser::SiteQueryInterface(iid, object);
}

HRESULT TWebBrowserEx::DispGetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                         DISPID* ids)
{
    if (externalNames_->Count() > 0 && names != nullptr && count > 0 && names[0] != nullptr &&
        ids != nullptr) {
        const std::wstring wide(names[0]);
        const int index = externalNames_->IndexOf(rt::TBStr(std::wstring_view(wide)).ToString());
        if (index >= 0) {
            ids[0] = index + 1;
            return S_OK;
        }
    }
    return OnGetIDsOfNames ? OnGetIDsOfNames(iid, names, count, locale, ids) : E_NOTIMPL;
}

HRESULT TWebBrowserEx::DispInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (id == kAmbientDownloadControl && (flags & DISPATCH_PROPERTYGET) && result != nullptr) {
        VariantClear(result);
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(DownloadControlFlags(downloadControl_));
        return S_OK;
    }
    const bool external = id > 0 && id <= externalNames_->Count() && OnExternalCall;
    if (!external && !OnInvoke)
        return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{};
    DISPPARAMS& args = params != nullptr ? *params : none;
    std::vector<rt::Variant> values = DispParamsToArray(args);
    HRESULT hr = S_OK;
    if (external)
        OnExternalCall(this, id - 1, values);
    else
        hr = OnInvoke(id, values);
    WriteBackByRefArgs(args, values);
    return hr;
}

bool TWebBrowserEx::HasHTMLDocument() const
{
    rt::ComPtr<IHTMLDocument2> html;
    return rt::Supports(Document().Get(), html);
}

void TWebBrowserEx::SetFocus()
{
    try {
        if (!CanFocus() || (ComponentState() & forms::csDesigning))
            return;
        forms::TCustomForm* form = forms::GetParentForm(this);
        if (form != nullptr)
            form->SetActiveControl(this);
        else if (HandleAllocated() && GetFocus() != Handle())
            ::SetFocus(Handle());
        if (Document())
            DoObjectVerb(OLEIVERB_UIACTIVATE);
    } catch (...) {
        // Focus is a courtesy: a control that cannot take it keeps the state it has.
    }
}

void TWebBrowserEx::FocusFromDocument()
{
    rt::ComPtr<IHTMLDocument2> html;
    if (!rt::Supports(Document().Get(), html)) {
        SetFocus();
        return;
    }
    rt::ComPtr<IHTMLElement> active;
    html->get_activeElement(active.GetAddressOf());
    if (active) {
        rt::TBStr tag;
        active->get_tagName(tag.Out());
        if (_wcsicmp(tag.ToWString().c_str(), L"BODY") == 0 || IEGeneration() >= 5) {
            SetFocus();
        } else {
            if (forms::TCustomForm* form = forms::GetParentForm(this); form != nullptr)
                form->SetActiveControl(this);
            rt::ComPtr<IHTMLElement2> element;
            if (rt::Supports(active.Get(), element))
                element->focus();
        }
        return;
    }
    rt::ComPtr<IHTMLElement> body;
    html->get_body(body.GetAddressOf());
    rt::ComPtr<IHTMLElement2> body2;
    if (rt::Supports(body.Get(), body2)) {
        body2->focus();
        if (HandleAllocated())
            PostTabPress(Handle());
    }
    SetFocus();
}

void TWebBrowserEx::OpenFindDialog()
{
    rt::ComPtr<IOleCommandTarget> target;
    if (!rt::Supports(Document().Get(), target))
        return;
    OLECMD command{kCommandFind, 0};
    if (FAILED(target->QueryStatus(&kCommandGroupMSHTML, 1, &command, nullptr)) ||
        !(command.cmdf & OLECMDF_ENABLED))
        return;
    target->Exec(&kCommandGroupMSHTML, kCommandFind, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr);
}

void TWebBrowserEx::Dispatch(forms::TMessage& message)
{
    try {
        switch (message.Msg) {
        case WM_CLOSE:
            return;
        case WM_SETFOCUS:
            TWebBrowser::Dispatch(message);
            try {
                FocusFromDocument();
            } catch (...) {
                // A document that cannot say where its focus is keeps the browser's own.
            }
            return;
        case WM_MOUSEACTIVATE:
            if (!(ComponentState() & forms::csDesigning))
                SetFocus();
            message.Result = MA_ACTIVATE;
            return;
        case forms::CM_ENTER:
            if (IEGeneration() == 4) {
                rt::ComPtr<IHTMLDocument2> html;
                rt::ComPtr<IHTMLElement> active;
                if (rt::Supports(Document().Get(), html) &&
                    SUCCEEDED(html->get_activeElement(active.GetAddressOf())) && active) {
                    rt::TBStr tag;
                    active->get_tagName(tag.Out());
                    if (_wcsicmp(tag.ToWString().c_str(), L"BODY") != 0 && HandleAllocated())
                        PostTabPress(Handle());
                }
            }
            break;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case forms::CN_KEYDOWN:
        case forms::CN_KEYUP:
            if (IsPageKey(message.WParam)) {
                // The page's keys skip the form's key handling and dialog keys.
                if (message.Msg == WM_KEYDOWN || message.Msg == WM_KEYUP)
                    DefaultHandler(message);
                else
                    message.Result = 0;
                return;
            }
            break;
        case WM_CHAR:
        case forms::CN_CHAR:
            if ((message.WParam == 'F' || message.WParam == 'f' || message.WParam == 6) &&
                (GetKeyState(VK_CONTROL) & 0x8000))
                OpenFindDialog();
            message.Result = 0;
            return;
        default:
            break;
        }
        TWebBrowser::Dispatch(message);
    } catch (...) {
        // A message the control cannot handle must not end the message loop.
    }
}

void TWebBrowserEx::Loaded()
{
    TWebBrowser::Loaded();
    if (!(ComponentState() & forms::csDesigning))
        Navigate(L"about:blank");
}

// --- loading a page from a stream -----------------------------------------------------------

HRESULT LoadWebBrowserFromStream(TWebBrowserEx* control, IStream* stream)
{
    if (control == nullptr || stream == nullptr)
        return S_FALSE;
    try {
        if (!control->Document()) {
            control->Navigate(L"about:blank");
            const DWORD start = GetTickCount();
            for (;;) {
                const READYSTATE state = control->ReadyState();
                if (state == READYSTATE_INTERACTIVE || state == READYSTATE_COMPLETE)
                    break;
                if (GetTickCount() - start >= kLoadWebBrowserWaitMs)
                    break;
                forms::Application().ProcessMessages();
                Sleep(55);
            }
        }
        rt::ComPtr<IDispatch> document = control->Document();
        rt::ComPtr<IPersistStreamInit> persist;
        if (!rt::Supports(document.Get(), persist))
            return S_FALSE;
        const LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        return persist->Load(stream);
    } catch (...) {
        return S_FALSE; // the page stays as it was
    }
}

} // namespace toolbarlib
