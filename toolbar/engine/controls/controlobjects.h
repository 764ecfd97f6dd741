// Control objects: the behaviour behind one CONTROL of a toolbar definition. The toolbar form
// creates one for each runtime control (by the control type table), places the visual ones on
// the bar, hands every one the hosting browser, and calls InitializeControl once all exist and
// FinalizeControl before releasing them. A control object offers its actions under the control's
// full identifier (through the runtime control, its engine link), publishes "<id>.Value" and
// "<id>.Width", and hears the browser's events.
//
// Control objects live on the user-interface thread of their browser window.
#pragma once

#include "forms/framework/controls.h"
#include "runtime/core/scopeexit.h"
#include "toolbar/engine/actionbase/actions.h"
#include "toolbar/engine/runtimecontrols/ieeventslistener.h"
#include "toolbar/engine/runtimecontrols/kvocontrols.h"
#include "toolbar/lib/httprequestmanager.h"

#include <memory>
#include <string>

namespace toolbarlib {
class TQPXDropDownButton;
}

namespace toolbarengine {

// Used inside the library only: plain C++ interfaces with their identifiers. No method lets an
// exception out (a failure is traced and answered E_FAIL).
struct IBaseControlObject : public IUnknown {
    // Once every control object of the toolbar exists.
    virtual HRESULT InitializeControl() = 0;
    // Before the toolbar releases the control object.
    virtual HRESULT FinalizeControl() = 0;
};

struct IBaseVisualControlObject : public IBaseControlObject {
    // The window control's width when it is visible, else 0 (also without one).
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual bool GetAutoSize() = 0;
    // The window control to place on the toolbar (nil for kinds without one).
    virtual forms::TWinControl* GetVisualControl() = 0;
    // The window control's parent becomes the control that owns the window (none when it is
    // not a control of this program) and its parent window the window.
    virtual void SetParentWindow(HWND window) = 0;
    virtual void SetLeft(int x) = 0;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IBaseControlObject, "FD14EC3F-AB59-4CA1-AD3B-1AD6D9D7DD4A")
RT_DECLARE_UUID(toolbarengine::IBaseVisualControlObject, "51774CEF-99CD-4238-965F-5DE277393A78")

namespace toolbarengine {

// What every control object holds: its HTTP request manager, the engine link, the live-content
// engine, and what the toolbar form hands it (browser, popup blocker, host form; stored only).
class TBaseControlObject {
public:
    // Raises when the control is not a runtime control or the request manager cannot be made.
    TBaseControlObject(ILiveContentEngine* liveContentEngine, IKVOControl* control);
    virtual ~TBaseControlObject();
    TBaseControlObject(const TBaseControlObject&) = delete;
    TBaseControlObject& operator=(const TBaseControlObject&) = delete;

    // Runs an engine action through the engine link; its answer. (The control object's own
    // actions are ExecuteControlAction.)
    HRESULT RunEngineAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result);

    // The engine link (the runtime control); never nil.
    IKVOControlInternal* Control() const { return control_.Get(); }
    ILiveContentEngine* LiveContentEngine() const { return liveContentEngine_.Get(); }
    // Made on first use: most kinds never send a request, and its hidden window costs every
    // toolbar start.
    toolbarlib::THTTPRequestManager& RequestManager();
    IWebBrowser2* WebBrowser() const { return browser_.Get(); }
    toolbarlib::TPopupBlocker* PopupBlocker() const { return popupBlocker_; }
    forms::TCustomForm* HostForm() const { return hostForm_; }
    // The runtime control's view for the image loader (its streams and integer PARAMs).
    toolbarlib::IResourceDefinition* Resources() const { return resources_.Get(); }

    // The class name traces give ("Failed to execute TTBButton OnRefresh event.").
    virtual const char* ClassName() const = 0;
    // The second step of creation, run by CreateControlObject once the object is complete (so
    // that the kind's own names, window control and menu are the ones used): registers the
    // actions, and for visual kinds makes the window control and applies the PARAMs. A raising
    // step leaves no registration behind.
    virtual void AfterConstruction() = 0;

protected:
    // The names appended to names, comma-separated; the own actions run by name (the result
    // cleared by the caller). An unknown name answers E_FAIL after its trace.
    virtual HRESULT GetControlActionNames(std::wstring& names) = 0;
    virtual HRESULT ExecuteControlAction(const std::wstring& name,
                                         toolbarlib::IPropertyList* parameters,
                                         rt::Variant& result) = 0;
    // FireEvent on the engine link; a failure (a negative answer or an exception) traced at
    // level 0 with the text, followed by what failed and why. Answers whether it succeeded.
    bool FireTracedEvent(const std::wstring& eventType, const std::string& failureText,
                         toolbarlib::IPropertyList* values = nullptr);
    rt::ComPtr<IWebBrowser2> browser_;
    toolbarlib::TPopupBlocker* popupBlocker_ = nullptr;
    forms::TCustomForm* hostForm_ = nullptr;

private:
    std::unique_ptr<toolbarlib::THTTPRequestManager> requestManager_;
    rt::ComPtr<IKVOControlInternal> control_;
    rt::ComPtr<ILiveContentEngine> liveContentEngine_;
    rt::ComPtr<toolbarlib::IResourceDefinition> resources_;
};

// The COM side shared by the non-visual and the visual bases: IActions over the own actions,
// and IIEEventsListener storing what the form hands in. The four browser hooks are the
// listener's methods; the base answers 0 (S_OK), kinds override them.
template <typename Primary>
class TControlObjectInterfaces : public rt::TInterfacedObject<Primary, IActions, IIEEventsListener>,
                                 public TBaseControlObject {
public:
    using TBaseControlObject::TBaseControlObject;

    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override
    {
        return ProvideActionNames(
            names, [this](std::wstring& text) { return GetControlActionNames(text); });
    }
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override
    {
        return ProvideAction(name, result, [&](const std::wstring& text, rt::Variant& value) {
            return ExecuteControlAction(text, parameters, value);
        });
    }
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR) override { return S_FALSE; }

    HRESULT STDMETHODCALLTYPE SetHostForm(forms::TCustomForm* form) override
    {
        hostForm_ = form;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetWebBrowser(IWebBrowser2* browser) override
    {
        browser_ = browser;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPopupBlocker(toolbarlib::TPopupBlocker* blocker) override
    {
        popupBlocker_ = blocker;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BeforeNavigate2(IUnknown*, IDispatch*, VARIANT*, VARIANT*, VARIANT*,
                                              VARIANT*, VARIANT*, VARIANT_BOOL*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DocumentComplete(IUnknown*, IDispatch*, VARIANT*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DownloadComplete(IUnknown*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NavigateComplete2(IUnknown*, IDispatch*, VARIANT*) override
    {
        return S_OK;
    }

protected:
    // Registers the own actions with the engine link.
    void RegisterOwnActions() { Control()->RegisterControlActions(static_cast<IActions*>(this)); }
};

// A control object without a window: actions "Refresh" and "Execute".
class TBaseNonVisualObject : public TControlObjectInterfaces<IBaseControlObject> {
public:
    TBaseNonVisualObject(ILiveContentEngine* liveContentEngine, IKVOControl* control);

    const char* ClassName() const override { return "TBaseNonVisualObject"; }
    void AfterConstruction() override;
    // Nothing in the base.
    HRESULT InitializeControl() override { return S_OK; }
    // Unregisters the actions.
    HRESULT FinalizeControl() override;

protected:
    // "Refresh" runs it after "OnRefresh"; empty in the base.
    virtual void DoRefresh() {}
    // "Execute": fires "OnExecute" without parameters in the base.
    virtual void DoExecute(toolbarlib::IPropertyList* parameters, rt::Variant& result);
    HRESULT GetControlActionNames(std::wstring& names) override;
    HRESULT ExecuteControlAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                 rt::Variant& result) override;
};

// A control object with a window control (or, for some kinds, none: every operation on it then
// does nothing and sizes read 0).
class TBaseVisualObject
    : public TControlObjectInterfaces<rt::ComChain<IBaseVisualControlObject, IBaseControlObject>> {
public:
    TBaseVisualObject(ILiveContentEngine* liveContentEngine, IKVOControl* control);
    ~TBaseVisualObject() override;

    const char* ClassName() const override { return "TBaseVisualObject"; }
    // Registers the actions, makes the window control, then this base's ApplyParams.
    void AfterConstruction() override;

    // Publishes ".Value" (GetValue) and ".Width" (GetWidth).
    HRESULT InitializeControl() override;
    // Unregisters the actions and takes the window control off its parent window.
    HRESULT FinalizeControl() override;
    int GetWidth() override;
    int GetHeight() override;
    bool GetAutoSize() override;
    forms::TWinControl* GetVisualControl() override { return visualControl_.get(); }
    void SetParentWindow(HWND window) override;
    void SetLeft(int x) override;

    // The window control's visibility := PARAM "Visible" (default True), set only when it
    // differs. Kinds apply their own PARAMs after calling it.
    virtual void ApplyParams();
    virtual void Enable();
    virtual void Disable();
    virtual void Show();
    virtual void Hide();

protected:
    // The window control, or nil for kinds without one.
    virtual std::unique_ptr<forms::TWinControl> CreateVisualControl() = 0;
    // The value published as ".Value" (the empty text in the base).
    virtual rt::Variant GetValue();
    HRESULT GetControlActionNames(std::wstring& names) override;
    HRESULT ExecuteControlAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                 rt::Variant& result) override;

private:
    std::unique_ptr<forms::TWinControl> visualControl_;
};

// Creates a control object of a kind and runs its AfterConstruction; raises what creation
// raises (the object is then gone, its actions unregistered).
template <typename T, typename... Args>
rt::ComPtr<T> CreateControlObject(ILiveContentEngine* liveContentEngine, IKVOControl* control,
                                  Args&&... args)
{
    rt::ComPtr<T> object =
        rt::MakeComObject<T>(liveContentEngine, control, std::forward<Args>(args)...);
    auto unregister = rt::ScopeExit([&object] { object->Control()->UnregisterControlActions(); });
    object->AfterConstruction();
    unregister.Release();
    return object;
}

// The same as a row of the control type table hands it out.
template <typename T, typename... Args>
rt::ComPtr<IUnknown> NewControlObject(ILiveContentEngine* liveContentEngine, IKVOControl* control,
                                      Args&&... args)
{
    const rt::ComPtr<T> object =
        CreateControlObject<T>(liveContentEngine, control, std::forward<Args>(args)...);
    return rt::ComPtr<IUnknown>(object->GetUnknown());
}

// The button's caption and picture from the PARAMs "Caption", "Image" (a picture resource of
// the control) and "AlternateImageText" (the text of a button with neither).
void ApplyButtonImageParams(TBaseControlObject& object, toolbarlib::TQPXDropDownButton& button);
// The button's ShowCaption := PARAM "ShowCaption" (default True).
void ApplyShowCaption(TBaseControlObject& object, toolbarlib::TQPXDropDownButton& button);

} // namespace toolbarengine
