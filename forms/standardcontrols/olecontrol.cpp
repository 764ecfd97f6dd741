#include "forms/standardcontrols/olecontrol.h"

#include "forms/framework/messages.h"

#include <exdisp.h>
#include <exdispid.h>

namespace forms {

RT_PUBLISH(TOleControl, TWinControl)
RT_PUBLISH(TWebBrowser, TOleControl)

// --- the site ------------------------------------------------------------------------------

// The container's side of the object: client site, in-place site and frame, and the ambient
// IDispatch. It outlives its control when the object keeps a reference; the control clears
// control_ before it goes, and every call then answers E_UNEXPECTED (or does nothing).
class TOleControlSite
    : public rt::TInterfacedObject<IOleClientSite, rt::ComChain<IOleInPlaceSite, IOleWindow>,
                                   rt::ComChain<IOleInPlaceFrame, IOleInPlaceUIWindow>, IDispatch> {
public:
    explicit TOleControlSite(TOleControl* control) : control_(control) {}
    void Detach() { control_ = nullptr; }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override
    {
        if (moniker != nullptr)
            *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override
    {
        if (container != nullptr)
            *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (of the in-place site and of the frame: the control's window for both)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        if (window == nullptr)
            return E_POINTER;
        *window = control_ != nullptr && control_->HandleAllocated() ? control_->Handle() : nullptr;
        return *window != nullptr ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override
    {
        return control_ != nullptr && control_->HandleAllocated() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override
    {
        if (frame == nullptr || doc == nullptr || position == nullptr || clip == nullptr ||
            info == nullptr)
            return E_POINTER;
        *doc = nullptr;
        *frame = this;
        AddRef();
        RECT r{};
        if (control_ != nullptr) {
            const TRect client = control_->ClientRect();
            r = {client.left, client.top, client.right, client.bottom};
        }
        *position = r;
        *clip = r;
        info->fMDIApp = FALSE;
        info->hwndFrame =
            control_ != nullptr && control_->HandleAllocated() ? control_->Handle() : nullptr;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override
    {
        if (control_ != nullptr)
            control_->inPlaceObject_.Reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT rect) override
    {
        if (control_ != nullptr && control_->inPlaceObject_ && rect != nullptr)
            control_->inPlaceObject_->SetObjectRects(rect, rect);
        return S_OK;
    }

    // IOleInPlaceUIWindow / IOleInPlaceFrame: the control has no tool space and no menus.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override
    {
        return INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDispatch: the ambient properties.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count != nullptr)
            *count = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info != nullptr)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                     VARIANT* result, EXCEPINFO*, UINT*) override
    {
        if (control_ == nullptr || !(flags & DISPATCH_PROPERTYGET) || result == nullptr)
            return DISP_E_MEMBERNOTFOUND;
        try {
            return control_->GetAmbientProperty(id, result);
        } catch (...) {
            // An ambient property the control cannot give is one the object does without.
            return DISP_E_MEMBERNOTFOUND;
        }
    }

protected:
    // QueryInterface of the entries comes first except for IDispatch, which the control may
    // answer with its own; everything else the entries lack goes to the control too.
    HRESULT QueryOtherInterface(REFIID iid, void** object) override
    {
        if (control_ == nullptr)
            return E_NOINTERFACE;
        try {
            return control_->SiteQueryInterface(iid, object);
        } catch (...) {
            // An interface the control cannot give is one the site lacks.
            *object = nullptr;
            return E_NOINTERFACE;
        }
    }

public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object != nullptr && iid == __uuidof(IDispatch) && control_ != nullptr &&
            QueryOtherInterface(iid, object) == S_OK)
            return S_OK;
        return TInterfacedObject::QueryInterface(iid, object);
    }

private:
    TOleControl* control_;
};

// --- TOleControl ---------------------------------------------------------------------------

TOleControl::TOleControl(TComponent* owner, const CLSID& classID)
    : TWinControl(owner), classID_(classID)
{
    SetTabStop(true);
    width_ = 100;
    height_ = 50;
    rt::OleCheck(CoCreateInstance(classID, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                  __uuidof(IOleObject),
                                  reinterpret_cast<void**>(oleObject_.GetAddressOf())),
                 "Creating the control's object");
    site_ = rt::MakeComObject<TOleControlSite>(this);
    HRESULT hr = oleObject_->SetClientSite(site_.Get());
    if (SUCCEEDED(hr)) {
        rt::ComPtr<IPersistStreamInit> persist;
        if (oleObject_.As(&persist) == S_OK)
            persist->InitNew();
    } else {
        site_->Detach();
        oleObject_.Reset();
        rt::OleCheck(hr, "Siting the control's object");
    }
}

TOleControl::~TOleControl()
{
    CloseObject();
}

void TOleControl::CloseObject()
{
    if (!oleObject_)
        return;
    DeactivateInPlace();
    oleObject_->Close(OLECLOSE_NOSAVE);
    oleObject_->SetClientSite(nullptr);
    site_->Detach();
    oleObject_.Reset();
}

HRESULT TOleControl::SiteQueryInterface(REFIID, void** object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TOleControl::GetAmbientProperty(DISPID, VARIANT*)
{
    return DISP_E_MEMBERNOTFOUND;
}

void TOleControl::CreateWnd()
{
    TWinControl::CreateWnd();
    ActivateInPlace();
}

void TOleControl::DestroyWnd()
{
    DeactivateInPlace();
    TWinControl::DestroyWnd();
}

void TOleControl::ActivateInPlace()
{
    if (!oleObject_ || inPlaceObject_ || !HandleAllocated())
        return;
    const TRect client = ClientRect();
    RECT r{client.left, client.top, client.right, client.bottom};
    if (SUCCEEDED(
            oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.Get(), 0, Handle(), &r)))
        oleObject_.As(&inPlaceObject_);
    UpdateObjectRects();
}

void TOleControl::DeactivateInPlace()
{
    if (rt::ComPtr<IOleInPlaceObject> inPlace = inPlaceObject_) {
        inPlaceObject_.Reset();
        inPlace->InPlaceDeactivate();
    }
}

void TOleControl::UpdateObjectRects()
{
    if (!inPlaceObject_)
        return;
    const TRect client = ClientRect();
    RECT r{client.left, client.top, client.right, client.bottom};
    inPlaceObject_->SetObjectRects(&r, &r);
}

HRESULT TOleControl::DoObjectVerb(LONG verb)
{
    if (!oleObject_ || !HandleAllocated())
        return E_FAIL;
    const TRect client = ClientRect();
    RECT r{client.left, client.top, client.right, client.bottom};
    return oleObject_->DoVerb(verb, nullptr, site_.Get(), 0, Handle(), &r);
}

void TOleControl::Dispatch(TMessage& message)
{
    TWinControl::Dispatch(message);
    if (message.Msg == WM_SIZE)
        UpdateObjectRects();
}

rt::ComPtr<IConnectionPoint> TOleControl::FindConnectionPoint(REFIID iid) const
{
    rt::ComPtr<IConnectionPointContainer> container;
    rt::ComPtr<IConnectionPoint> point;
    if (oleObject_ && oleObject_.As(&container) == S_OK)
        container->FindConnectionPoint(iid, point.GetAddressOf());
    return point;
}

DWORD TOleControl::ConnectEvents(REFIID iid, IUnknown* sink)
{
    rt::ComPtr<IConnectionPoint> point = FindConnectionPoint(iid);
    DWORD cookie = kNoCookie;
    if (!point || sink == nullptr || FAILED(point->Advise(sink, &cookie)))
        return kNoCookie;
    return cookie;
}

void TOleControl::DisconnectEvents(REFIID iid, DWORD cookie)
{
    if (cookie == kNoCookie)
        return;
    if (rt::ComPtr<IConnectionPoint> point = FindConnectionPoint(iid))
        point->Unadvise(cookie);
}

// --- TWebBrowser ---------------------------------------------------------------------------

// Receives one of the browser's event interfaces and hands each call to its control.
class TWebBrowser::TEventSink : public rt::TInterfacedObject<IDispatch> {
public:
    TEventSink(TWebBrowser* control, const IID& iid) : control_(control), iid_(iid) {}
    void Detach() { control_ = nullptr; }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count != nullptr)
            *count = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override
    {
        if (control_ == nullptr)
            return S_OK;
        DISPPARAMS none{};
        try {
            control_->BrowserEvent(id, params != nullptr ? *params : none,
                                   iid_ == DIID_DWebBrowserEvents2);
        } catch (...) {
            // Events are notices: a handler's failure must not reach the browser.
            return S_OK;
        }
        return S_OK;
    }

protected:
    HRESULT QueryOtherInterface(REFIID iid, void** object) override
    {
        if (iid != iid_)
            return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }

private:
    TWebBrowser* control_;
    IID iid_;
};

TWebBrowser::TWebBrowser(TComponent* owner) : TOleControl(owner, CLSID_WebBrowser)
{
    OleObject()->QueryInterface(__uuidof(IWebBrowser2),
                                reinterpret_cast<void**>(browser_.GetAddressOf()));
    sink2_ = rt::MakeComObject<TEventSink>(this, DIID_DWebBrowserEvents2);
    sink1_ = rt::MakeComObject<TEventSink>(this, DIID_DWebBrowserEvents);
    ConnectBrowserEvents();
}

TWebBrowser::~TWebBrowser()
{
    DisconnectBrowserEvents();
    sink2_->Detach();
    sink1_->Detach();
}

void TWebBrowser::ConnectBrowserEvents()
{
    DisconnectBrowserEvents();
    events2Cookie_ = ConnectEvents(DIID_DWebBrowserEvents2, sink2_->GetUnknown());
    eventsCookie_ = ConnectEvents(DIID_DWebBrowserEvents, sink1_->GetUnknown());
}

void TWebBrowser::DisconnectBrowserEvents()
{
    DisconnectEvents(DIID_DWebBrowserEvents2, events2Cookie_);
    DisconnectEvents(DIID_DWebBrowserEvents, eventsCookie_);
    events2Cookie_ = kNoCookie;
    eventsCookie_ = kNoCookie;
}

void TWebBrowser::BrowserEvent(DISPID id, DISPPARAMS& params, bool events2)
{
    if (OnBrowserEvent)
        OnBrowserEvent(id, params, events2);
}

HRESULT TWebBrowser::Navigate(const std::wstring& url)
{
    if (!browser_)
        return E_FAIL;
    rt::TBStr address(url);
    VARIANT empty;
    VariantInit(&empty);
    return browser_->Navigate(address.Get(), &empty, &empty, &empty, &empty);
}

rt::ComPtr<IDispatch> TWebBrowser::Document() const
{
    rt::ComPtr<IDispatch> document;
    if (browser_)
        browser_->get_Document(document.GetAddressOf());
    return document;
}

READYSTATE TWebBrowser::ReadyState() const
{
    READYSTATE state = READYSTATE_UNINITIALIZED;
    if (browser_ && FAILED(browser_->get_ReadyState(&state)))
        state = READYSTATE_UNINITIALIZED;
    return state;
}

bool TWebBrowser::Busy() const
{
    VARIANT_BOOL busy = VARIANT_FALSE;
    if (browser_)
        browser_->get_Busy(&busy);
    return busy != VARIANT_FALSE;
}

} // namespace forms
