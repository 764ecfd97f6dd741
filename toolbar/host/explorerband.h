// The generic band object the browser sites in its rebar, and its borderless band form: the band
// reports its sizes, parents the form into the band site's window, shows and hides it with the
// band, routes focus and keys between the browser and the form, offers the form's popup menu as
// the band's context menu, and answers every call with an HRESULT (nothing raised crosses it).
#pragma once

#include "forms/framework/forms.h"
#include "forms/framework/menus.h"
#include "forms/framework/timers.h"
#include "forms/standardcontrols/toolbar.h"
#include "runtime/com/com.h"

#include <shlobj.h>

#include <functional>
#include <memory>
#include <vector>

// Lets band objects of this library in one band site chain the window procedures they replace
// in toolbar mode: the saved and replacement procedures of the rebar and of the site window,
// taking over a pair of saved procedures, and marking them handed over.
RT_INTERFACE(IBandFormProcInfo, IUnknown, "8563E822-D3C9-4F51-9765-242AE5D9169A")
{
    virtual WNDPROC STDMETHODCALLTYPE GetSavedRebarProc() = 0;
    virtual WNDPROC STDMETHODCALLTYPE GetRebarProc() = 0;
    virtual WNDPROC STDMETHODCALLTYPE GetSavedSiteProc() = 0;
    virtual WNDPROC STDMETHODCALLTYPE GetSiteProc() = 0;
    virtual void STDMETHODCALLTYPE TakeOverProcs(WNDPROC savedRebarProc, WNDPROC savedSiteProc) = 0;
    virtual void STDMETHODCALLTYPE SetProcsHandedOver() = 0;
};

class TBaseExplorerBand;

// Asked before the band offers the form's popup as its context menu; clearing allow vetoes.
using TBandPopupEvent = std::function<void(rt::TPersistent* sender, bool& allow)>;

class TBaseExplorerBandFrm : public forms::TForm {
    RT_PUBLISHED
public:
    // No border, key preview on, hidden until the band shows it.
    explicit TBaseExplorerBandFrm(forms::TComponent* owner);

    TBaseExplorerBand* Band() const { return band_; }
    void SetBand(TBaseExplorerBand* band) { band_ = band; }
    bool ToolbarMode() const { return toolbarMode_; }
    // Toolbar mode's single toolbar (re-parented into the band site's window), else nil.
    forms::TToolBar* Toolbar() const { return toolbarMode_ ? toolbar_ : nullptr; }
    // The menu of the buttons past the visible width, built when the chevron is pushed.
    forms::TPopupMenu* ChevronMenu() const { return chevronMenu_.get(); }
    // Fills the chevron menu from the toolbar's buttons that do not show.
    void BuildChevronMenu();

    // The popup menu the band offers as its context menu.
    forms::TPopupMenu* ActivePopup() const { return activePopup_; }
    void SetActivePopup(forms::TPopupMenu* popup) { activePopup_ = popup; }
    TBandPopupEvent OnPopup;
    forms::TNotifyEvent OnBandMoved;

    virtual void BandDestroying() {}
    virtual void BandHidden() {}
    virtual void BandShown() {}
    virtual void BandRemoved(int /*code*/) {}
    virtual void BandClosing() {}
    // The form's window got or lost the focus; true ends the message there.
    virtual bool FocusChanged(bool gotFocus, bool fromMouse, forms::TWinControl* control);
    virtual int MinWidth() { return 0; }
    // Toolbar mode: the last button's right edge less 25; else the form's width.
    virtual int IdealWidth();
    virtual bool WantsCommand(int /*identifier*/) { return false; }
    // False when the band sits in the taskbar (the site window's parent is "Shell_TrayWnd").
    virtual bool IsOutsideTaskbar();
    virtual void FormAttached() {}
    virtual int FocusDefaultControl() { return 0; }
    // Toolbar mode: cuts the toolbar to the buttons that fit the rebar band.
    virtual void AdjustToolbarWidth();

    // The form's shortcut check: an item of ActivePopup with this shortcut is clicked.
    virtual bool IsShortCut(WORD key, forms::TShiftState shift);

protected:
    void Dispatch(forms::TMessage& message) override;

private:
    friend class TBaseExplorerBand;
    TBaseExplorerBand* band_ = nullptr;
    bool toolbarMode_ = false;
    forms::TToolBar* toolbar_ = nullptr;
    forms::TPopupMenu* activePopup_ = nullptr;
    std::unique_ptr<forms::TPopupMenu> chevronMenu_;
};

class TBaseExplorerBand
    : public rt::TInterfacedObject<rt::ComChain<IDeskBand, IOleWindow>, IObjectWithSite,
                                   IInputObject, rt::ComChain<IPersistStream, IPersist>,
                                   IContextMenu, IBandFormProcInfo> {
public:
    TBaseExplorerBand();
    ~TBaseExplorerBand() override;

    // IOleWindow / IDockingWindow / IDeskBand
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) override;
    HRESULT STDMETHODCALLTYPE ShowDW(BOOL show) override;
    HRESULT STDMETHODCALLTYPE CloseDW(DWORD reserved) override;
    HRESULT STDMETHODCALLTYPE ResizeBorderDW(LPCRECT border, IUnknown* site,
                                             BOOL reserved) override;
    HRESULT STDMETHODCALLTYPE GetBandInfo(DWORD bandId, DWORD viewMode,
                                          DESKBANDINFO* info) override;
    // IObjectWithSite
    HRESULT STDMETHODCALLTYPE SetSite(IUnknown* site) override;
    HRESULT STDMETHODCALLTYPE GetSite(REFIID iid, void** site) override;
    // IInputObject
    HRESULT STDMETHODCALLTYPE UIActivateIO(BOOL activate, MSG* message) override;
    HRESULT STDMETHODCALLTYPE HasFocusIO() override;
    HRESULT STDMETHODCALLTYPE TranslateAcceleratorIO(MSG* message) override;
    // IPersist / IPersistStream
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* classID) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
    // IContextMenu
    HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId,
                                               UINT flags) override;
    HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR command, UINT type, UINT* reserved,
                                               CHAR* name, UINT size) override;
    // IBandFormProcInfo
    WNDPROC STDMETHODCALLTYPE GetSavedRebarProc() override { return savedRebarProc_; }
    WNDPROC STDMETHODCALLTYPE GetRebarProc() override { return rebarProc_; }
    WNDPROC STDMETHODCALLTYPE GetSavedSiteProc() override { return savedSiteProc_; }
    WNDPROC STDMETHODCALLTYPE GetSiteProc() override { return siteProc_; }
    void STDMETHODCALLTYPE TakeOverProcs(WNDPROC savedRebarProc, WNDPROC savedSiteProc) override;
    void STDMETHODCALLTYPE SetProcsHandedOver() override { procsHandedOver_ = true; }

    TBaseExplorerBandFrm* Form() const { return form_.get(); }
    HWND SiteWindow() const { return siteWindow_; }
    bool Hidden() const { return hidden_; }
    bool ShowTitle() const { return showTitle_; }
    void SetShowTitle(bool value) { showTitle_ = value; }
    IInputObjectSite* InputObjectSite() const { return inputSite_.Get(); }
    bool Activated() const { return activated_; }
    // Toolbar mode: the rebar band that holds the toolbar (-1 when none), its rectangle and
    // its header width.
    int ToolbarRebarBand() const;
    RECT RebarBandRect() const;
    int HeaderWidth() const { return headerWidth_; }
    // Toolbar mode: measures the rebar band anew (ideal width, chevron).
    void AdjustBand();

protected:
    // What the band does (the COM methods catch around these).
    virtual HRESULT DoContextSensitiveHelp(BOOL enterMode);
    virtual HRESULT DoShowDW(bool show);
    virtual HRESULT DoCloseDW();
    virtual HRESULT DoGetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO& info);
    virtual HRESULT DoSetSite(IUnknown* site);
    virtual HRESULT DoGetClassID(CLSID& classID) = 0;
    virtual HRESULT DoUIActivateIO(bool activate);
    virtual HRESULT DoTranslateAcceleratorIO(const MSG& message);
    virtual HRESULT DoQueryContextMenu(HMENU menu, UINT index, UINT firstId);
    virtual HRESULT DoInvokeCommand(const CMINVOKECOMMANDINFO& info);

    // Makes the band form (without owner), or nil.
    virtual TBaseExplorerBandFrm* CreateBandForm() = 0;
    virtual void DestroyBandForm();
    virtual void ViewModeChanged(DWORD /*viewMode*/) {}
    // The focused windowed control inside the toolbar (toolbar mode), else nil.
    virtual HWND GetFocusedToolbarWindow();
    virtual bool HasFocusInBand();
    virtual bool AllowToolbarMode() = 0;
    virtual HRESULT TabIntoBand() { return S_FALSE; }
    virtual bool AcceptFocusFrom(HWND /*window*/) { return false; }

    // The window that shows the band: the form's (toolbar mode: the toolbar's); made when asked
    // to, else nil while it does not exist.
    HWND BandWindow(bool create = true);
    // Toolbar mode's toolbar window, else nil.
    HWND ToolbarWindow() const;
    // Traces a failure that a COM method turned into an HRESULT.
    static void TraceFailure(const char* method);
    // Runs a COM method's work: anything raised is traced (level 1) and answers its own code
    // (E_FAIL for others), or E_FAIL whatever it was unless keepCode.
    template <typename F> static HRESULT Guarded(const char* method, F&& work, bool keepCode = true)
    {
        try {
            return work();
        } catch (...) {
            TraceFailure(method);
            return keepCode ? rt::ResultFromCaughtException(E_FAIL) : E_FAIL;
        }
    }

private:
    class TReplacedProc;
    void CreateForm();
    void EnterToolbarMode(forms::TToolBar* toolbar);
    void RestoreProcs();
    void RestoreToolbarProc();
    void HandOverProcs();
    bool TabToNextControl(bool forward, bool& wrapped);
    // The replacement procedures; false lets the message go to the replaced procedure.
    bool RebarProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool SiteProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool ToolbarProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // F1 in toolbar mode: the help of the control or of the form's popup menu item.
    void ToolbarHelp(const HELPINFO* info);
    bool RemoveBandFromSite(HWND bandWindow, LPARAM code);

    rt::ComPtr<IUnknown> site_;
    rt::ComPtr<IInputObjectSite> inputSite_;
    HWND siteWindow_ = nullptr;
    std::unique_ptr<TBaseExplorerBandFrm> form_;
    bool showTitle_ = true;
    bool adjust_ = true;
    bool closing_ = false;
    bool hidden_ = true;
    bool acceptFocus_ = true;
    bool activated_ = false;
    bool tabForward_ = false;
    bool procsHandedOver_ = false;
    WNDPROC savedRebarProc_ = nullptr;
    WNDPROC rebarProc_ = nullptr;
    WNDPROC savedSiteProc_ = nullptr;
    WNDPROC siteProc_ = nullptr;
    WNDPROC savedToolbarProc_ = nullptr;
    WNDPROC toolbarProc_ = nullptr;
    HWND rebarWindow_ = nullptr;
    HWND toolbarWindow_ = nullptr;
    int headerWidth_ = 0;
    std::unique_ptr<forms::TTimer> timer_;
    std::vector<std::unique_ptr<TReplacedProc>> replacedProcs_;
};
