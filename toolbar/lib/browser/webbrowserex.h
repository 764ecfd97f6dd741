// The web browser control as the document host of its own page: it answers the browser's host
// callbacks (IDocHostUIHandler, IDocHostShowUI, IServiceProvider) and serves one IDispatch as
// both the ambient properties and the page's window.external, turning each callback into an
// event. It also keeps arrow keys and Enter for the page and mends focus inside toolbar windows.
// The toolbar's web popups show their pages in it.
#pragma once

#include "forms/standardcontrols/olecontrol.h"
#include "runtime/lists/stringlist.h"
#include "runtime/variants/variant.h"

#include <docobj.h>
#include <mshtmhst.h>
#include <servprov.h>
#include <urlmon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace toolbarlib {

// One member per download-control flag of the browser's host interface, in the flags' order.
// (The names are the flags' own; this header does not include mshtmdid.h, whose macros they
// would meet.)
enum TDownloadControlItems {
    DLCTL_DLIMAGES,
    DLCTL_VIDEOS,
    DLCTL_BGSOUNDS,
    DLCTL_NO_SCRIPTS,
    DLCTL_NO_JAVA,
    DLCTL_NO_RUNACTIVEXCTLS,
    DLCTL_NO_DLACTIVEXCTLS,
    DLCTL_DOWNLOADONLY,
    DLCTL_NO_FRAMEDOWNLOAD,
    DLCTL_RESYNCHRONIZE,
    DLCTL_PRAGMA_NO_CACHE,
    DLCTL_NO_BEHAVIORS,
    DLCTL_NO_METACHARSET,
    DLCTL_URL_ENCODING_DISABLE_UTF8,
    DLCTL_URL_ENCODING_ENABLE_UTF8,
    DLCTL_FORCEOFFLINE,
    DLCTL_NO_CLIENTPULL,
    DLCTL_SILENT,
    DLCTL_OFFLINE,
};
// A set of TDownloadControlItems (bit n = member n).
using TDownloadControl = uint32_t;
constexpr TDownloadControl DownloadControlSet(std::initializer_list<TDownloadControlItems> items)
{
    TDownloadControl set = 0;
    for (TDownloadControlItems item : items)
        set |= TDownloadControl(1) << item;
    return set;
}
// The flag value the browser expects for a set.
uint32_t DownloadControlFlags(TDownloadControl set);

enum TControlBorder { cb3D, cbNone };

class TWebBrowserEx;

using TShowMessageEvent =
    std::function<HRESULT(HWND window, LPOLESTR text, LPOLESTR caption, DWORD type,
                          LPOLESTR helpFile, DWORD helpContext, LRESULT& result)>;
using TShowHelpEvent = std::function<HRESULT(HWND window, LPOLESTR helpFile, UINT command,
                                             DWORD data, POINT mouse, IDispatch* objectHit)>;
using TShowContextMenuEvent =
    std::function<HRESULT(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object)>;
using TGetHostInfoEvent = std::function<HRESULT(DOCHOSTUIINFO& info)>;
using TShowUIEvent = std::function<HRESULT(DWORD id, IOleInPlaceActiveObject* activeObject,
                                           IOleCommandTarget* commandTarget,
                                           IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document)>;
using THResultEvent = std::function<HRESULT()>;
using TBoolHResultEvent = std::function<HRESULT(BOOL value)>;
using TResizeBorderEvent =
    std::function<HRESULT(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow)>;
using TTranslateAcceleratorEvent =
    std::function<HRESULT(LPMSG message, const GUID* commandGroup, DWORD commandId)>;
using TGetOptionKeyPathEvent = std::function<HRESULT(LPOLESTR& key, DWORD reserved)>;
using TGetDropTargetEvent = std::function<HRESULT(IDropTarget* dropTarget, IDropTarget*& result)>;
using TGetExternalEvent = std::function<HRESULT(IDispatch*& dispatch)>;
using TTranslateUrlEvent =
    std::function<HRESULT(DWORD translate, LPOLESTR urlIn, LPOLESTR& urlOut)>;
using TFilterDataObjectEvent = std::function<HRESULT(IDataObject* object, IDataObject*& result)>;
using TGetTypeInfoCountEvent = std::function<HRESULT(UINT& count)>;
using TGetTypeInfoEvent = std::function<HRESULT(UINT index, LCID locale, ITypeInfo*& info)>;
using TGetIDsOfNamesEvent =
    std::function<HRESULT(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids)>;
using TInvokeEvent = std::function<HRESULT(DISPID id, std::vector<rt::Variant>& params)>;
using TExternalCallEvent =
    std::function<void(TWebBrowserEx* sender, int eventIndex, std::vector<rt::Variant>& params)>;
// Makes the security manager the browser asks the host for.
using TSecurityManagerClass = std::function<rt::ComPtr<IInternetSecurityManager>()>;

class TWebBrowserEx : public forms::TWebBrowser {
    RT_PUBLISHED
public:
    explicit TWebBrowserEx(forms::TComponent* owner);
    ~TWebBrowserEx() override;

    TDownloadControl DownloadControl() const { return downloadControl_; }
    void SetDownloadControl(TDownloadControl value) { downloadControl_ = value; }
    // The page's window.external methods: the name at index i has dispatch identifier i + 1.
    rt::TStringList& ExternalNames() { return *externalNames_; }
    const TSecurityManagerClass& SecurityManagerClass() const { return securityManagerClass_; }
    void SetSecurityManagerClass(TSecurityManagerClass value)
    {
        securityManagerClass_ = std::move(value);
    }

    // Kept for the page's host settings; nothing reads them.
    bool AutoComplete() const { return autoComplete_; }
    void SetAutoComplete(bool value) { autoComplete_ = value; }
    TControlBorder ControlBorder() const { return controlBorder_; }
    void SetControlBorder(TControlBorder value) { controlBorder_ = value; }
    bool UserMode() const { return userMode_; }
    void SetUserMode(bool value) { userMode_ = value; }
    bool UseDivBlock() const { return useDivBlock_; }
    void SetUseDivBlock(bool value) { useDivBlock_ = value; }
    bool UseTheme() const { return useTheme_; }
    void SetUseTheme(bool value) { useTheme_ = value; }

    // The browser's generation from SHDOCVW.DLL's file version: 5 (5.0 and later), 4 (from
    // 4.71) or -1; worked out once per process.
    static int IEGeneration();

    // The host object the browser talks to (IDocHostUIHandler, IDocHostShowUI,
    // IServiceProvider, IDispatch, IOleInPlaceActiveObject), with a reference.
    rt::ComPtr<IUnknown> Host() const;

    // Focuses the control and UI-activates the browser when a document is loaded.
    void SetFocus() override;

    TShowMessageEvent OnShowMessage;
    TShowHelpEvent OnShowHelp;
    TShowContextMenuEvent OnShowContextMenu;
    TGetHostInfoEvent OnGetHostInfo;
    TShowUIEvent OnShowUI;
    THResultEvent OnHideUI;
    THResultEvent OnUpdateUI;
    TBoolHResultEvent OnEnableModeless;
    TBoolHResultEvent OnOnDocWindowActivate;
    TBoolHResultEvent OnOnFrameWindowActivate;
    TResizeBorderEvent OnResizeBorder;
    TTranslateAcceleratorEvent OnTranslateAccelerator;
    TGetOptionKeyPathEvent OnGetOptionKeyPath;
    TGetDropTargetEvent OnGetDropTarget;
    TGetExternalEvent OnGetExternal;
    TTranslateUrlEvent OnTranslateUrl;
    TFilterDataObjectEvent OnFilterDataObject;
    TGetTypeInfoCountEvent OnGetTypeInfoCount;
    TGetTypeInfoEvent OnGetTypeInfo;
    TGetIDsOfNamesEvent OnGetIDsOfNames;
    TInvokeEvent OnInvoke;
    TExternalCallEvent OnExternalCall;

protected:
    HRESULT SiteQueryInterface(REFIID iid, void** object) override;
    void Dispatch(forms::TMessage& message) override;
    void Loaded() override;

private:
    class THost;
    friend class THost;
    // The IDispatch calls (ambient properties and window.external).
    HRESULT DispGetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids);
    HRESULT DispInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
    // The active element of the loaded HTML document and its body (nil when none).
    void FocusFromDocument();
    bool HasHTMLDocument() const;
    void OpenFindDialog();

    TDownloadControl downloadControl_;
    std::unique_ptr<rt::TStringList> externalNames_;
    TSecurityManagerClass securityManagerClass_;
    bool autoComplete_ = false;
    TControlBorder controlBorder_ = cb3D;
    bool userMode_ = false;
    bool useDivBlock_ = false;
    bool useTheme_ = false;
    rt::ComPtr<THost> host_;
};

// Loads HTML from the stream into the control's document, first navigating to "about:blank" when
// there is none and waiting (a few seconds at most) until the page is interactive. The load's
// result, or S_FALSE when no document came or anything failed.
HRESULT LoadWebBrowserFromStream(TWebBrowserEx* control, IStream* stream);
// How long LoadWebBrowserFromStream waits for the blank page.
constexpr DWORD kLoadWebBrowserWaitMs = 3000;

} // namespace toolbarlib
