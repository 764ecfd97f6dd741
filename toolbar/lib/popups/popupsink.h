// The event sink of one attached browser: it hears the browser's events, the mouse presses in
// its pages and their Flash objects, keeps from them the expectation of whether a new window may
// open now and for which address, and judges new windows and a popup's first navigation by it.
// Its hidden window receives the notifications of every popup blocker (popupprotocol.h).
//
// Not reference counted: AddRef and Release answer -1 and the owning TPopupBlocker frees it.
// Everything runs on the browser window's thread; no exception leaves Invoke or the hidden
// window's procedure.
#pragma once

#include "runtime/com/com.h"
#include "runtime/variants/variant.h"
#include "toolbar/lib/browser/browserinterfaces.h"

#include <windows.h>

#include <exdisp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace toolbarlib {

class TPopupBlocker;

// DISPIDs the sink answers beyond the browser's own.
inline constexpr DISPID kWindowOnErrorDispId = 1002;
inline constexpr DISPID kFlashMouseOverDispId = static_cast<DISPID>(0x80010008);
inline constexpr DISPID kFlashMouseOutDispId = static_cast<DISPID>(0x80010009);

class TInternalPopupBlocker : public IDispatch {
public:
    // Registers the notification message and the hidden window class when needed, creates the
    // hidden window and takes over the new-window record when one is being handed on.
    TInternalPopupBlocker(TPopupBlocker* owner, const std::string& brandingId,
                          IWebBrowser2* browser);
    virtual ~TInternalPopupBlocker();
    TInternalPopupBlocker(const TInternalPopupBlocker&) = delete;
    TInternalPopupBlocker& operator=(const TInternalPopupBlocker&) = delete;

    // ---- IDispatch ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    // The handlers get the arguments in declaration order; by-reference arguments get back what
    // the handler left in their place, converted to the referenced type. Answers S_OK.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* error,
                                     UINT* badArgument) override;

    // Sets the expectation and forgets the opener found so far.
    void SetExpectation(HWND openerWindow, bool popupExpected, bool mouseOverFlash, bool formAction,
                        bool userClicked, const std::string& url);
    void ResetExpectation();
    bool NotifyAll(WPARAM code, const std::string& url);
    bool QueryFirst(WPARAM code, const std::string& url, LRESULT& answer);

    IWebBrowser2* Browser() const { return browser_.Get(); }
    // The browser's window; nil when it cannot be read.
    HWND BrowserWindow() const;
    HWND HiddenWindow() const { return hiddenWindow_; }
    HWND OpenerWindow() const { return openerWindow_; }
    bool PopupExpected() const { return popupExpected_; }
    const std::string& ExpectedUrl() const { return expectedUrl_; }
    bool UserClicked() const { return userClicked_; }
    bool FormAction() const { return formAction_; }
    bool MouseOverFlash() const { return mouseOverFlash_; }
    bool HasNavigated() const { return hasNavigated_; }
    bool AllowedByException() const { return allowedByException_; }
    DWORD WindowEventsCookie() const { return windowEventsCookie_; }
    size_t AttachedDocumentCount() const { return documents_.size(); }
    size_t AdvisedFlashCount() const { return flashObjects_.size(); }

private:
    // ---- browser events ----
    void DoNewWindow2(std::vector<rt::Variant>& args);
    void DoBeforeNavigate2(std::vector<rt::Variant>& args);
    void DoMouseDown(std::vector<rt::Variant>& args);
    void DoProgressChange();
    void DoNavigateComplete2();
    void DoQuit();
    void ResetUnlessAllowed();

    // ---- decisions ----
    // Steps 4-5 of a navigation; true when it is cancelled.
    bool JudgeNavigation(const std::string& url, const std::string& decodedUrl, bool& counted);
    bool OpenerLinksHold(const std::string& url);
    void OpenRequestedWindow(IDispatch* navigatingBrowser);
    void RecordBlockedWindow();
    IWebBrowser2* FindOpener();
    std::string LocationUrl() const;
    rt::ComPtr<IDispatch> Document() const;

    // ---- pages ----
    void AttachDocuments();
    void AttachBrowserDocuments(IWebBrowser2* browser, int depth);
    void AttachDocument(IDispatch* document);
    void DetachDocuments();
    void AdviseWindowEvents();
    void UnadviseWindowEvents();

    // ---- notifications ----
    static LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam);
    LRESULT HandleNotification(WPARAM code);
    void CreateHiddenWindow();
    void TakeNewWindowRecord();

    TPopupBlocker* owner_;
    std::string brandingId_;
    UINT notificationMessage_ = 0;
    rt::ComPtr<IWebBrowser2> browser_;
    rt::ComPtr<IWebBrowser2> opener_;
    HWND openerWindow_ = nullptr;
    bool openerSearched_ = false;

    bool popupExpected_ = false;
    std::string expectedUrl_;
    bool userClicked_ = false;
    bool formAction_ = false;
    bool mouseOverFlash_ = false;
    bool hasNavigated_ = false;
    bool allowedByException_ = false;

    std::vector<rt::ComPtr<IDispatch>> documents_;
    std::vector<rt::ComPtr<IUnknown>> flashObjects_;
    std::vector<DWORD> flashCookies_;
    DWORD windowEventsCookie_ = 0;
    HWND hiddenWindow_ = nullptr;
};

// "_all": a popup may open at any address.
inline constexpr char kAnyAddress[] = "_all";

} // namespace toolbarlib
