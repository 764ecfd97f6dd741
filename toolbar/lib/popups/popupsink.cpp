#include "toolbar/lib/popups/popupsink.h"

#include "foundation/core/errorlog.h"
#include "foundation/core/stringtools.h"
#include "foundation/encoders/escapers.h"
#include "foundation/system/browser.h"
#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/browser/dispatchargs.h"
#include "toolbar/lib/browser/dispatchcalls.h"
#include "toolbar/lib/popups/popupblocker.h"
#include "toolbar/lib/popups/popupprotocol.h"
#include "toolbar/lib/utilities.h"

#include <ocidl.h>
#include <oleidl.h>

#include <mutex>

namespace toolbarlib {

namespace {

constexpr DISPID kStatusTextChange = 102;
constexpr DISPID kDownloadComplete = 104;
constexpr DISPID kProgressChange = 108;
constexpr DISPID kBeforeNavigate2 = 250;
constexpr DISPID kNewWindow2 = 251;
constexpr DISPID kNavigateComplete2 = 252;
constexpr DISPID kOnQuit = 253;
constexpr DISPID kDocumentComplete = 259;
constexpr DISPID kMouseDownHandler = 0;

// How deep frames inside frames and the parents of a pressed element are followed.
constexpr int kMaxDepth = 64;

std::string DecodeUrl(const std::string& url)
{
    return TEscapeString::ConvertString(&CreateEscaper<TEscapeStringURLToIso>, url);
}

bool HoldsObject(const rt::Variant& value)
{
    const rt::TVarType type = value.VType();
    return (type == rt::varDispatch || type == rt::varUnknown) && value.AsUnknown() != nullptr;
}

rt::ComPtr<IDispatch> ObjectOf(const rt::Variant& value)
{
    rt::ComPtr<IDispatch> object;
    if (HoldsObject(value))
        rt::Supports(value.AsUnknown(), object);
    return object;
}

// Element properties the page may not offer on every element read as empty.
std::string ElementText(IDispatch* element, const wchar_t* name)
{
    try {
        return DispatchGetText(element, name);
    } catch (const std::exception&) { // no such property: nothing set
        return {};
    }
}

bool ElementIs(IDispatch* element, const char* tagName)
{
    return rt::SameText(ElementText(element, L"tagName"), tagName);
}

bool HasHandler(IDispatch* element, const wchar_t* name)
{
    try {
        return DispatchValueIsSet(DispatchGet(element, name));
    } catch (const std::exception&) { // no such property: no handler
        return false;
    }
}

rt::ComPtr<IDispatch> ElementObject(IDispatch* element, const wchar_t* name)
{
    try {
        return DispatchGetObject(element, name);
    } catch (const std::exception&) { // no such property: none
        return nullptr;
    }
}

rt::ComPtr<IConnectionPoint> FindPoint(IUnknown* object, const IID& iid)
{
    rt::ComPtr<IConnectionPointContainer> container;
    rt::ComPtr<IConnectionPoint> point;
    if (rt::Supports(object, container))
        container->FindConnectionPoint(iid, point.GetAddressOf());
    return point;
}

bool AsFlag(const rt::Variant& value)
{
    try {
        return value.AsBoolean();
    } catch (const std::exception&) { // not a Boolean: not set
        return false;
    }
}

std::mutex classLock;

} // namespace

// ---- life ---------------------------------------------------------------------------------------

TInternalPopupBlocker::TInternalPopupBlocker(TPopupBlocker* owner, const std::string& brandingId,
                                             IWebBrowser2* browser)
    : owner_(owner), brandingId_(brandingId), browser_(browser)
{
    notificationMessage_ = PopupNotificationMessage(brandingId_);
    CreateHiddenWindow();
    TakeNewWindowRecord();
}

TInternalPopupBlocker::~TInternalPopupBlocker()
{
    // The pages must not call a freed sink.
    UnadviseWindowEvents();
    DetachDocuments();
    if (hiddenWindow_) {
        SetWindowLongPtrA(hiddenWindow_, GWLP_USERDATA, 0);
        DestroyWindow(hiddenWindow_);
    }
}

void TInternalPopupBlocker::CreateHiddenWindow()
{
    const HINSTANCE instance = GetCurrentModuleHandle();
    {
        std::lock_guard<std::mutex> guard(classLock);
        WNDCLASSA windowClass{};
        if (!GetClassInfoA(instance, kPopupHiddenWindowClass, &windowClass)) {
            windowClass = WNDCLASSA{};
            windowClass.lpfnWndProc = DefWindowProcA;
            windowClass.hInstance = instance;
            windowClass.lpszClassName = kPopupHiddenWindowClass;
            RegisterClassA(&windowClass);
        }
    }
    hiddenWindow_ = CreateWindowExA(0, kPopupHiddenWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                    nullptr, instance, nullptr);
    if (!hiddenWindow_)
        rt::RaiseLastOSError("Creating the popup blocker's window");
    SetWindowLongPtrA(hiddenWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(hiddenWindow_, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(&TInternalPopupBlocker::HiddenWindowProc));
}

void TInternalPopupBlocker::TakeNewWindowRecord()
{
    const TMappedView view = TMappedView::OpenForReading(kNewWindowMappingName);
    TNewWindowRecord record;
    if (view.Valid() && ReadNewWindowRecord(view.Data(), view.Size(), record))
        SetExpectation(record.OpenerWindow, record.PopupExpected, record.MouseOverFlash,
                       record.FormAction, record.UserClicked, record.ExpectedUrl);
}

// ---- IDispatch ----------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE TInternalPopupBlocker::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The browser's event points may ask for their own dispinterface.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kWebBrowserEvents2IID ||
        iid == kWebBrowserEventsIID || iid == kHTMLWindowEvents2IID) {
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TInternalPopupBlocker::AddRef()
{
    return static_cast<ULONG>(-1);
}

ULONG STDMETHODCALLTYPE TInternalPopupBlocker::Release()
{
    return static_cast<ULONG>(-1);
}

HRESULT STDMETHODCALLTYPE TInternalPopupBlocker::GetTypeInfoCount(UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TInternalPopupBlocker::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TInternalPopupBlocker::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID,
                                                               DISPID*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TInternalPopupBlocker::Invoke(DISPID id, REFIID, LCID, WORD,
                                                        DISPPARAMS* params, VARIANT* result,
                                                        EXCEPINFO*, UINT*)
{
    std::vector<rt::Variant> args;
    try {
        if (params != nullptr)
            args = DispParamsToArray(*params);
        switch (id) {
        case kStatusTextChange:
        case kDownloadComplete:
            AttachDocuments();
            break;
        case kProgressChange:
            DoProgressChange();
            break;
        case kBeforeNavigate2:
            DoBeforeNavigate2(args);
            break;
        case kNewWindow2:
            DoNewWindow2(args);
            break;
        case kNavigateComplete2:
            DoNavigateComplete2();
            break;
        case kOnQuit:
            DoQuit();
            break;
        case kDocumentComplete:
            AdviseWindowEvents();
            AttachDocuments();
            break;
        case kWindowOnErrorDispId: {
            bool handled = false;
            try {
                handled = args.size() >= 3 && args[2].AsInteger() == 1;
            } catch (const std::exception&) { // a line that is no number is not 1
                handled = false;
            }
            if (result) {
                VariantClear(result);
                result->vt = VT_BOOL;
                result->boolVal = handled ? VARIANT_TRUE : VARIANT_FALSE;
            }
            break;
        }
        case kMouseDownHandler:
            DoMouseDown(args);
            break;
        case kFlashMouseOverDispId:
            mouseOverFlash_ = true;
            break;
        case kFlashMouseOutDispId:
            mouseOverFlash_ = false;
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        LogUnexpectedException("Popup blocker event " + std::to_string(id), &e);
    }
    // What the handler decided goes back to the browser, also after a failure.
    if (params != nullptr)
        WriteBackByRefArgs(*params, args);
    return S_OK;
}

// ---- the expectation ----------------------------------------------------------------------------

void TInternalPopupBlocker::SetExpectation(HWND openerWindow, bool popupExpected,
                                           bool mouseOverFlash, bool formAction, bool userClicked,
                                           const std::string& url)
{
    openerWindow_ = openerWindow;
    popupExpected_ = popupExpected;
    mouseOverFlash_ = mouseOverFlash;
    formAction_ = formAction;
    userClicked_ = userClicked;
    expectedUrl_ = url;
    opener_ = nullptr;
    openerSearched_ = false;
}

void TInternalPopupBlocker::ResetExpectation()
{
    popupExpected_ = false;
    expectedUrl_.clear();
    userClicked_ = false;
    mouseOverFlash_ = false;
}

void TInternalPopupBlocker::ResetUnlessAllowed()
{
    if (!allowedByException_)
        ResetExpectation();
}

bool TInternalPopupBlocker::NotifyAll(WPARAM code, const std::string& url)
{
    return NotifyPopupWindows(brandingId_, code, url);
}

bool TInternalPopupBlocker::QueryFirst(WPARAM code, const std::string& url, LRESULT& answer)
{
    return QueryFirstPopupWindow(brandingId_, code, url, answer);
}

HWND TInternalPopupBlocker::BrowserWindow() const
{
    SHANDLE_PTR window = 0;
    if (!browser_ || FAILED(browser_->get_HWND(&window)))
        return nullptr;
    return reinterpret_cast<HWND>(window);
}

std::string TInternalPopupBlocker::LocationUrl() const
{
    if (!browser_)
        return {};
    rt::TBStr url;
    rt::OleCheck(browser_->get_LocationURL(url.Out()), "LocationURL");
    return url.ToString();
}

rt::ComPtr<IDispatch> TInternalPopupBlocker::Document() const
{
    rt::ComPtr<IDispatch> document;
    if (browser_)
        browser_->get_Document(document.GetAddressOf());
    return document;
}

// ---- browser events -----------------------------------------------------------------------------

void TInternalPopupBlocker::DoProgressChange()
{
    if (!browser_)
        return;
    READYSTATE state = READYSTATE_UNINITIALIZED;
    if (FAILED(browser_->get_ReadyState(&state)) || state <= READYSTATE_UNINITIALIZED)
        return;
    const rt::ComPtr<IDispatch> document = Document();
    if (document && DispatchGetObject(document.Get(), L"body"))
        AttachDocuments();
}

void TInternalPopupBlocker::DoNavigateComplete2()
{
    if (TBlockerConnectionPoint* connection = owner_->Connection())
        connection->NavigationMark = false;
    ResetUnlessAllowed();
}

void TInternalPopupBlocker::DoQuit()
{
    UnadviseWindowEvents();
    browser_ = nullptr;
    opener_ = nullptr;
}

void TInternalPopupBlocker::RecordBlockedWindow()
{
    owner_->RecordBlocked(browser_ ? LocationUrl() : std::string("about:blank"));
}

void TInternalPopupBlocker::DoNewWindow2(std::vector<rt::Variant>& args)
{
    if (args.size() < 2)
        return;
    rt::Variant& newWindow = args[0];
    rt::Variant& cancel = args[1];
    cancel = false;
    if (!owner_->Enabled() || HoldsObject(newWindow))
        return;

    const bool ctrl = IsCtrlKeyDown();
    if (ctrl) {
        expectedUrl_ = kAnyAddress;
        popupExpected_ = true;
    }
    const std::string openerAddress = DecodeUrl(LocationUrl());
    const bool candidate =
        userClicked_ || popupExpected_ || !hasNavigated_ || mouseOverFlash_ || ctrl;
    if (!candidate) {
        const bool blocked = !owner_->IsException(openerAddress);
        cancel = blocked;
        if (blocked)
            RecordBlockedWindow();
        return;
    }
    if (!hasNavigated_ && !popupExpected_) {
        if (owner_->IsException(openerAddress) || openerAddress.empty() ||
            StringStartsWith(openerAddress, "res://")) {
            cancel = false;
            expectedUrl_ = kAnyAddress;
            popupExpected_ = true;
            allowedByException_ = true;
            NotifyAll(pnPopupAllowed, openerAddress);
            return;
        }
        if (LocationUrl() != "about:blank") {
            cancel = true;
            RecordBlockedWindow();
            return;
        }
        expectedUrl_ = kAnyAddress;
        popupExpected_ = true;
    }

    // The new window's toolbar takes the expectation over from the record while it starts.
    TNewWindowRecord record;
    record.OpenerWindow = BrowserWindow();
    record.PopupExpected = popupExpected_;
    record.ExpectedUrl = expectedUrl_;
    record.UserClicked = userClicked_;
    record.FormAction = formAction_;
    record.MouseOverFlash = mouseOverFlash_;
    const TMappedView mapping =
        TMappedView::Create(NewWindowMappingSize(record), kNewWindowMappingName);
    if (mapping.Valid())
        WriteNewWindowRecord(record, mapping.Data(), mapping.Size());

    if (NotifyAll(pnNewWindowQuery, expectedUrl_)) {
        cancel = true;
        return;
    }
    cancel = false;
    try {
        const rt::ComPtr<IWebBrowser2> created = CreatePopupBrowser();
        if (created)
            newWindow = rt::Variant(static_cast<IDispatch*>(created.Get()));
    } catch (const std::exception&) { // the browser then opens the window itself
    }
}

void TInternalPopupBlocker::DoBeforeNavigate2(std::vector<rt::Variant>& args)
{
    if (args.size() < 3)
        return;
    const rt::ComPtr<IDispatch> navigating = ObjectOf(args[0]);
    rt::Variant& cancel = args.back();
    DetachDocuments();
    UnadviseWindowEvents();

    const rt::TVarType urlType = args[1].VType();
    const std::string url =
        urlType == rt::varNull || urlType == rt::varEmpty ? std::string() : rt::VarToStr(args[1]);
    if (StringStartsWith(url, "res://"))
        return;
    const std::string decoded = DecodeUrl(url);
    bool excepted = false;
    try {
        excepted = owner_->IsException(decoded);
    } catch (const EInvalidAddress&) { // no match
        excepted = false;
    }
    if (excepted) {
        cancel = false;
        expectedUrl_ = kAnyAddress;
        popupExpected_ = true;
        allowedByException_ = true;
        NotifyAll(pnPopupAllowed, decoded);
        return;
    }
    allowedByException_ = false;

    try {
        if (FindOpener()) {
            // The first navigation of a popup: is it the one expected?
            const bool unexpected =
                !popupExpected_ || (expectedUrl_ != kAnyAddress && expectedUrl_ != decoded &&
                                    StringStartsWith(decoded, "http://") &&
                                    !StringStartsWith(decoded, expectedUrl_ + "?", true));
            bool blocked = !mouseOverFlash_ && unexpected;
            if (!blocked) {
                popupExpected_ = false;
                expectedUrl_.clear();
            }
            cancel = blocked;
            if (blocked && userClicked_ && OpenerLinksHold(url)) {
                blocked = false;
                cancel = false;
            }
            if (blocked) {
                owner_->RecordBlocked(decoded);
                return;
            }
            // Later navigations of this window are its own.
            opener_ = nullptr;
            ResetUnlessAllowed();
        } else {
            TBlockerConnectionPoint* connection = owner_->Connection();
            if (connection && connection->NavigationMark) {
                ResetUnlessAllowed();
            } else {
                if (StringStartsWith(rt::LowerCase(url), "javascript"))
                    expectedUrl_ = kAnyAddress;
                else if (userClicked_)
                    expectedUrl_ = url;
                popupExpected_ = !expectedUrl_.empty();
            }
        }
    } catch (const std::exception&) { // the decision taken so far stands
    }

    if (!AsFlag(cancel) && userClicked_) {
        LRESULT answer = 0;
        if (QueryFirst(pnNavigationQuery, expectedUrl_, answer)) {
            if (answer == 1) {
                if (!NotifyAll(pnNewWindowQuery, expectedUrl_))
                    OpenRequestedWindow(navigating.Get());
                cancel = true;
            } else if (answer == 2) {
                cancel = true;
                owner_->RecordBlocked(decoded);
            }
        }
    }
    hasNavigated_ = true;
}

bool TInternalPopupBlocker::OpenerLinksHold(const std::string& url)
{
    try {
        rt::ComPtr<IDispatch> document;
        if (!opener_ || FAILED(opener_->get_Document(document.GetAddressOf())) || !document)
            return false;
        const rt::ComPtr<IDispatch> links = DispatchGetObject(document.Get(), L"links");
        if (!links)
            return false;
        const int32_t length = DispatchGet(links.Get(), L"length").AsInteger();
        for (int32_t i = 0; i < length; ++i) {
            const rt::ComPtr<IDispatch> link =
                ObjectOf(DispatchCall(links.Get(), L"item", {rt::Variant(i)}));
            if (link && (ElementText(link.Get(), L"href") == url ||
                         ElementText(link.Get(), L"pathname") == url))
                return true;
        }
    } catch (const std::exception&) { // the opener's page cannot be searched: no link
    }
    return false;
}

void TInternalPopupBlocker::OpenRequestedWindow(IDispatch* navigatingBrowser)
{
    try {
        std::string address = expectedUrl_;
        const std::string folder = rt::ExtractFilePath(address);
        if (!folder.empty() && rt::DirectoryExists(folder) && !rt::FileExists(address)) {
            rt::ComPtr<IWebBrowser2> navigating;
            address.clear();
            if (rt::Supports(navigatingBrowser, navigating)) {
                rt::TBStr location;
                if (SUCCEEDED(navigating->get_LocationURL(location.Out())))
                    address = location.ToString();
            }
        }
        if (address.empty())
            return;
        const rt::ComPtr<IWebBrowser2> created = CreatePopupBrowser();
        if (!created)
            return;
        VARIANT target = rt::Variant(address).ToRaw();
        created->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
        VariantClear(&target);
        SHANDLE_PTR window = 0;
        if (SUCCEEDED(created->get_HWND(&window)))
            RestoreIEWindowPlacement(reinterpret_cast<HWND>(window));
    } catch (const std::exception&) { // the requested window just does not open
    }
}

IWebBrowser2* TInternalPopupBlocker::FindOpener()
{
    if (openerSearched_)
        return opener_.Get();
    openerSearched_ = true;
    if (!openerWindow_)
        return nullptr;
    std::vector<rt::ComPtr<IDispatch>> windows;
    try {
        windows = ListShellWindows();
    } catch (const std::exception&) { // no list: no opener
        return nullptr;
    }
    for (const rt::ComPtr<IDispatch>& item : windows) {
        try {
            rt::ComPtr<IWebBrowser2> candidate;
            if (!rt::Supports(item.Get(), candidate))
                continue;
            rt::TBStr fullName;
            SHANDLE_PTR window = 0;
            if (FAILED(candidate->get_FullName(fullName.Out())) ||
                rt::LowerCase(rt::ExtractFileName(fullName.ToString())) != "iexplore.exe" ||
                FAILED(candidate->get_HWND(&window)) ||
                reinterpret_cast<HWND>(window) != openerWindow_)
                continue;
            opener_ = candidate;
            break;
        } catch (const std::exception&) { // this item cannot be asked; the next may
        }
    }
    return opener_.Get();
}

// ---- mouse presses
// -------------------------------------------------------------------------------

namespace {

// The expected address of a link (anchor or area): its href as it stands, "_all" for a script
// link, or the decoded href when the link opens another window.
std::string LinkAddress(IDispatch* link)
{
    const std::string href = ElementText(link, L"href");
    if (!ElementText(link, L"target").empty())
        return DecodeUrl(href);
    return StringStartsWith(rt::LowerCase(href), "javascript") ? std::string(kAnyAddress) : href;
}

// From the element up through its parents: the first with an onclick handler, an anchor or an
// area.
rt::ComPtr<IDispatch> FindClickableElement(IDispatch* source)
{
    rt::ComPtr<IDispatch> element(source);
    for (int depth = 0; element && depth < kMaxDepth; ++depth) {
        if (HasHandler(element.Get(), L"onclick") || ElementIs(element.Get(), "A") ||
            ElementIs(element.Get(), "AREA"))
            return element;
        element = ElementObject(element.Get(), L"parentElement");
    }
    return nullptr;
}

} // namespace

void TInternalPopupBlocker::DoMouseDown(std::vector<rt::Variant>& args)
{
    if (args.size() != 1)
        return;
    const rt::ComPtr<IDispatch> event = ObjectOf(args[0]);
    const rt::ComPtr<IDispatch> document = Document();
    if (!event || !document || !DispatchGetObject(document.Get(), L"body"))
        return;
    if (DispatchGet(event.Get(), L"clientX").AsInteger() < 0 ||
        DispatchGet(event.Get(), L"clientY").AsInteger() < 0 ||
        DispatchGetText(event.Get(), L"type") != "mousedown")
        return;
    const rt::ComPtr<IDispatch> source = DispatchGetObject(event.Get(), L"srcElement");
    if (!source)
        return;

    if (HasHandler(source.Get(), L"onclick")) {
        expectedUrl_ = kAnyAddress;
        userClicked_ = true;
    } else if (ElementIs(source.Get(), "A")) {
        expectedUrl_ = LinkAddress(source.Get());
        userClicked_ = true;
    } else if (const rt::ComPtr<IDispatch> found = FindClickableElement(source.Get())) {
        if (HasHandler(found.Get(), L"onclick")) {
            expectedUrl_ = kAnyAddress;
        } else {
            expectedUrl_ = LinkAddress(found.Get());
            userClicked_ = true;
        }
    } else if (userClicked_ || expectedUrl_.empty()) {
        const rt::ComPtr<IDispatch> form =
            ElementIs(source.Get(), "INPUT") ? ElementObject(source.Get(), L"form") : nullptr;
        if (form) {
            userClicked_ = true;
            if (HasHandler(form.Get(), L"onsubmit")) {
                expectedUrl_ = kAnyAddress;
                formAction_ = true;
            } else {
                const std::string action = ElementText(form.Get(), L"action");
                if (!action.empty()) {
                    expectedUrl_ =
                        StringStartsWith(action, "http://") ? action : LocationUrl() + action;
                    formAction_ = true;
                }
            }
        }
    }
    popupExpected_ = userClicked_ || !expectedUrl_.empty();
    if (popupExpected_ && expectedUrl_.empty())
        expectedUrl_ = kAnyAddress;
}

// ---- pages
// ---------------------------------------------------------------------------------------

void TInternalPopupBlocker::AttachDocuments()
{
    DetachDocuments();
    if (browser_)
        AttachBrowserDocuments(browser_.Get(), 0);
}

void TInternalPopupBlocker::AttachBrowserDocuments(IWebBrowser2* browser, int depth)
{
    try {
        READYSTATE state = READYSTATE_UNINITIALIZED;
        if (depth > kMaxDepth || FAILED(browser->get_ReadyState(&state)) ||
            state <= READYSTATE_UNINITIALIZED)
            return;
        rt::ComPtr<IDispatch> document;
        if (FAILED(browser->get_Document(document.GetAddressOf())) || !document ||
            !DispatchGetObject(document.Get(), L"body"))
            return;
        if (DispatchGetText(document.Get(), L"URL") != "about:blank")
            AttachDocument(document.Get());

        rt::ComPtr<IOleContainer> container;
        rt::ComPtr<IEnumUnknown> embeddings;
        if (!rt::Supports(document.Get(), container) ||
            FAILED(container->EnumObjects(OLECONTF_EMBEDDINGS, embeddings.GetAddressOf())) ||
            !embeddings)
            return;
        IUnknown* item = nullptr;
        ULONG fetched = 0;
        while (embeddings->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            rt::ComPtr<IUnknown> owned;
            owned.Attach(item);
            rt::ComPtr<IWebBrowser2> frame;
            if (rt::Supports(owned.Get(), frame))
                AttachBrowserDocuments(frame.Get(), depth + 1);
        }
    } catch (const std::exception&) { // what was attached so far stays attached
    }
}

void TInternalPopupBlocker::AttachDocument(IDispatch* document)
{
    const rt::Variant self(static_cast<IDispatch*>(this));
    const rt::ComPtr<IDispatch> body = DispatchGetObject(document, L"body");
    DispatchCall(body.Get(), L"attachEvent", {rt::Variant("onmousedown"), self});
    documents_.emplace_back(document);

    const rt::ComPtr<IDispatch> all = DispatchGetObject(document, L"all");
    const int32_t length = all ? DispatchGet(all.Get(), L"length").AsInteger() : 0;
    for (int32_t i = 0; i < length; ++i) {
        try {
            const rt::ComPtr<IDispatch> element =
                ObjectOf(DispatchCall(all.Get(), L"item", {rt::Variant(i)}));
            rt::ComPtr<IUnknown> player;
            if (!element || FAILED(element->QueryInterface(
                                kFlashPlayerIID, reinterpret_cast<void**>(player.GetAddressOf()))))
                continue;
            const rt::ComPtr<IConnectionPoint> point = FindPoint(player.Get(), IID_IDispatch);
            DWORD cookie = 0;
            if (point && SUCCEEDED(point->Advise(static_cast<IDispatch*>(this), &cookie))) {
                flashObjects_.push_back(player);
                flashCookies_.push_back(cookie);
            }
        } catch (const std::exception&) { // this element is skipped
        }
    }
}

void TInternalPopupBlocker::DetachDocuments()
{
    const rt::Variant self(static_cast<IDispatch*>(this));
    for (auto it = documents_.rbegin(); it != documents_.rend(); ++it) {
        try {
            const rt::ComPtr<IDispatch> body = DispatchGetObject(it->Get(), L"body");
            if (body)
                DispatchCall(body.Get(), L"detachEvent", {rt::Variant("onmousedown"), self});
        } catch (const std::exception&) { // a page that went needs no detaching
        }
    }
    for (size_t i = flashObjects_.size(); i > 0; --i) {
        try {
            if (const rt::ComPtr<IConnectionPoint> point =
                    FindPoint(flashObjects_[i - 1].Get(), IID_IDispatch))
                point->Unadvise(flashCookies_[i - 1]);
        } catch (const std::exception&) { // a player that went needs no unadvising
        }
    }
    documents_.clear();
    flashObjects_.clear();
    flashCookies_.clear();
}

void TInternalPopupBlocker::AdviseWindowEvents()
{
    UnadviseWindowEvents();
    try {
        if (!owner_->Config().DisableScriptErrors() || windowEventsCookie_ != 0)
            return;
        const rt::ComPtr<IDispatch> document = Document();
        if (!document)
            return;
        const rt::ComPtr<IDispatch> window = DispatchGetObject(document.Get(), L"parentWindow");
        const rt::ComPtr<IConnectionPoint> point = FindPoint(window.Get(), kHTMLWindowEvents2IID);
        DWORD cookie = 0;
        if (point && SUCCEEDED(point->Advise(static_cast<IDispatch*>(this), &cookie)))
            windowEventsCookie_ = cookie;
    } catch (const std::exception&) { // script errors then take their normal course
    }
}

void TInternalPopupBlocker::UnadviseWindowEvents()
{
    if (windowEventsCookie_ == 0)
        return;
    try {
        if (const rt::ComPtr<IDispatch> document = Document()) {
            const rt::ComPtr<IDispatch> window = DispatchGetObject(document.Get(), L"parentWindow");
            if (const rt::ComPtr<IConnectionPoint> point =
                    FindPoint(window.Get(), kHTMLWindowEvents2IID))
                point->Unadvise(windowEventsCookie_);
        }
    } catch (const std::exception&) { // the page and its window are gone
    }
    windowEventsCookie_ = 0;
}

// ---- notifications ------------------------------------------------------------------------------

LRESULT CALLBACK TInternalPopupBlocker::HiddenWindowProc(HWND window, UINT message, WPARAM wParam,
                                                         LPARAM lParam)
{
    auto* sink = reinterpret_cast<TInternalPopupBlocker*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (sink && message != 0 && message == sink->notificationMessage_) {
        try {
            return sink->HandleNotification(wParam);
        } catch (const std::exception& e) {
            LogUnexpectedException("Popup blocker notification", &e);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT TInternalPopupBlocker::HandleNotification(WPARAM code)
{
    switch (code) {
    case pnPopupBlocked:
    case pnPopupAllowed:
    case pnNewWindowQuery:
    case pnNavigationQuery: {
        std::string url;
        if (!ReadNotificationUrl(url))
            return 1;
        if (code == pnPopupBlocked) {
            if (owner_->OnPopupBlocked)
                owner_->OnPopupBlocked(url, owner_->Config().BlockedUrls());
            return 0;
        }
        if (code == pnPopupAllowed) {
            if (owner_->OnPopupAllowed)
                owner_->OnPopupAllowed(url);
            return 0;
        }
        if (code == pnNewWindowQuery) {
            if (!owner_->OnNewWindowQuery)
                return 0;
            bool veto = false;
            owner_->OnNewWindowQuery(url, veto);
            return veto ? 1 : 0;
        }
        if (!owner_->OnNavigationQuery)
            return -1;
        uint8_t answer = 0;
        owner_->OnNavigationQuery(url, answer);
        return answer;
    }
    case pnSetNavigationMark: {
        TBlockerConnectionPoint* connection = owner_->Connection();
        if (connection && connection->Sink == this)
            connection->NavigationMark = true;
        return 1;
    }
    case pnExceptionsChanged:
        owner_->ReloadExceptionsFromOthers();
        return 1;
    default:
        return 0;
    }
}

} // namespace toolbarlib
