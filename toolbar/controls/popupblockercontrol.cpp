#include "toolbar/controls/popupblockercontrol.h"

#include "foundation/files/filetools.h"
#include "forms/standardcontrols/dialogs.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/core/exceptions.h"
#include "runtime/streams/streams.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/controls/countformat.h"
#include "toolbar/lib/imageloader.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/branding/resourcestringsrepository.h"
#include "toolbar/lib/branding/tracesink.h"

#include <mmsystem.h>

#include <cmath>

namespace toolbarcontrols {

using namespace toolbarengine;
using toolbarlib::TPopupBlocker;

namespace {

constexpr unsigned kTimerInterval = 500;
// The animation and the alert cursor last about four seconds.
constexpr int kAnimationMilliseconds = 4000;
// Text 12 of the localised texts: "Could not add this site."
constexpr int kCouldNotAddSiteText = 12;

const wchar_t kOwnerProperty[] = L"TessaroPopupCursorOwner";
const wchar_t kProcProperty[] = L"TessaroPopupCursorProc";

struct TFindContentWindow {
    HWND found = nullptr;
};

BOOL CALLBACK FindContentWindow(HWND window, LPARAM data)
{
    char className[64] = {};
    if (GetClassNameA(window, className, sizeof(className)) > 0 &&
        lstrcmpA(className, "Internet Explorer_Server") == 0)
        reinterpret_cast<TFindContentWindow*>(data)->found = window;
    return TRUE;
}

WNDPROC WindowProcOf(HWND window)
{
    const LONG_PTR proc = IsWindowUnicode(window) ? GetWindowLongPtrW(window, GWLP_WNDPROC)
                                                  : GetWindowLongPtrA(window, GWLP_WNDPROC);
    return reinterpret_cast<WNDPROC>(proc);
}

void SetWindowProc(HWND window, WNDPROC proc)
{
    if (IsWindowUnicode(window))
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    else
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

} // namespace

TTBPopupBlockerControl::TTBPopupBlockerControl(ILiveContentEngine* liveContentEngine,
                                               IKVOControl* control)
    : TTBDropdownButton(liveContentEngine, control),
      timer_(std::make_unique<forms::TTimer>(nullptr))
{
    timer_->SetEnabled(false);
    timer_->SetInterval(kTimerInterval);
    timer_->SetOnTimer([this](rt::TPersistent*) { Tick(); });
}

TTBPopupBlockerControl::~TTBPopupBlockerControl()
{
    RestoreContentWindow();
    if (cursor_ != nullptr)
        DestroyCursor(cursor_);
    timer_->SetEnabled(false);
    timer_.reset();
    if (!soundFile_.empty()) {
        PlaySoundW(nullptr, nullptr, 0);
        DeleteFileWhereNamed(soundFile_);
    }
    // The base frees the menu before the button goes.
    if (Button() != nullptr)
        Button()->SetDropDownMenu(nullptr);
}

HRESULT TTBPopupBlockerControl::InitializeControl()
{
    TTBDropdownButton::InitializeControl();
    Button()->SetToggleButton(true);
    Button()->SetShowHint(true);
    SyncDown();
    Button()->OnToggle = [this](rt::TPersistent*) { Toggle(); };
    ApplyBlockerState();
    Button()->SetText(Caption(false));
    Button()->SetShortCaption(Caption(true));
    ShowPicture(PictureFor(""));
    return S_OK;
}

HRESULT TTBPopupBlockerControl::FinalizeControl()
{
    if (popupBlocker_ != nullptr && bound_) {
        popupBlocker_->OnPopupAllowed = nullptr;
        popupBlocker_->OnPopupBlocked = nullptr;
        bound_ = false;
    }
    return TTBDropdownButton::FinalizeControl();
}

void TTBPopupBlockerControl::ApplyParams()
{
    TTBDropdownButton::ApplyParams();
    if (popupBlocker_ != nullptr)
        CopySharedValues();
    ApplyBlockerState();
    SyncDown();
    if (Button()->Visible()) {
        Button()->SetText(Caption(false));
        Button()->SetShortCaption(Caption(true));
        ShowPicture(PictureFor(LocationUrl()));
    }
}

void TTBPopupBlockerControl::CopySharedValues()
{
    toolbarlib::TPopupConfigSection& config = popupBlocker_->Config();
    rt::Variant value;
    if (Control()->GetValue(L"BlockedCount", value) == S_OK && toolbarlib::VarIsIntegerValue(value))
        config.SetBlockedUrls(value.AsInteger());
    if (Control()->GetValue(L"BlockedURLs", value) == S_OK && toolbarlib::VarIsStringValue(value))
        popupBlocker_->BlockedSites().SetText(rt::VarToStr(value));
    if (Control()->GetValue(L"AllowedURLs", value) == S_OK && toolbarlib::VarIsStringValue(value)) {
        const std::string allowed = rt::Trim(rt::VarToStr(value));
        // The list in memory follows the stored one, so the pages allowed elsewhere are allowed
        // here too.
        if (allowed != config.Exceptions()) {
            config.SetExceptions(allowed);
            popupBlocker_->LoadExceptions();
        }
    }
}

HRESULT STDMETHODCALLTYPE TTBPopupBlockerControl::BeforeNavigate2(IUnknown*, IDispatch*,
                                                                  VARIANT* url, VARIANT*, VARIANT*,
                                                                  VARIANT*, VARIANT*, VARIANT_BOOL*)
{
    try {
        // The browser may pass the address by reference.
        VARIANT plain;
        VariantInit(&plain);
        if (url != nullptr && SUCCEEDED(VariantCopyInd(&plain, url)))
            pageAddress_ = rt::VarToStr(rt::Variant::Attach(plain));
        else
            pageAddress_.clear();
        Refresh();
    } catch (const std::exception& error) {
        toolbarlib::SendTraceMessage(0, std::string("Popup blocker button: ") + error.what());
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TTBPopupBlockerControl::DocumentComplete(IUnknown*, IDispatch*, VARIANT*)
{
    try {
        pageAddress_ = LocationUrl();
        Refresh();
    } catch (const std::exception& error) {
        toolbarlib::SendTraceMessage(0, std::string("Popup blocker button: ") + error.what());
    }
    return S_OK;
}

void TTBPopupBlockerControl::ApplyBlockerState()
{
    if (popupBlocker_ == nullptr)
        return;
    popupBlocker_->SetEnabled(BooleanValue(L"PopupBlockerEnabled"));
    if (Button()->Visible() && popupBlocker_->Enabled()) {
        popupBlocker_->OnPopupAllowed = [this](const std::string& url) { PopupAllowed(url); };
        popupBlocker_->OnPopupBlocked = [this](const std::string& url, int32_t count) {
            PopupBlocked(url, count);
        };
        bound_ = true;
        try {
            if (WebBrowser() != nullptr)
                popupBlocker_->Attach(WebBrowser());
        } catch (const std::exception&) { // the blocker stays detached
        }
    } else {
        popupBlocker_->OnPopupAllowed = nullptr;
        popupBlocker_->OnPopupBlocked = nullptr;
        bound_ = false;
        popupBlocker_->Detach();
    }
    ResetState();
}

void TTBPopupBlockerControl::ResetState()
{
    countdown_ = 0;
    if (popupBlocker_ == nullptr)
        return;
    popupBlocker_->SetEnabled(BooleanValue(L"PopupBlockerEnabled"));
    if (!pageAddress_.empty() && popupBlocker_->Enabled() &&
        (pageAddress_ == "about:blank" || !popupBlocker_->IsException(pageAddress_)))
        popupBlocker_->ResetExpectations();
    PublishCounts();
    PublishAllowedUrls();
    Refresh();
}

void TTBPopupBlockerControl::Refresh()
{
    if (popupBlocker_ == nullptr)
        return;
    const bool enabled = BooleanValue(L"PopupBlockerEnabled");
    SyncDown();
    if (enableItem_ != nullptr)
        enableItem_->SetChecked(enabled);
    Button()->SetText(Caption(false));
    Button()->SetShortCaption(Caption(true));
    ShowPicture(PictureFor(pageAddress_));
    const bool allow = popupBlocker_->Enabled() &&
                       (pageAddress_.empty() || !popupBlocker_->IsException(pageAddress_));
    if (allowSiteItem_ != nullptr)
        allowSiteItem_->SetEnabled(allow);
    if (allowPageItem_ != nullptr)
        allowPageItem_->SetEnabled(allow);
}

std::string TTBPopupBlockerControl::Caption(bool shortForm)
{
    if (popupBlocker_ == nullptr)
        return {};
    const auto text = [&](const wchar_t* longName, const wchar_t* shortName) {
        std::wstring value;
        if (shortForm && Control()->GetParamString(shortName, value) == S_OK)
            return rt::WideToAnsi(value);
        return ParamText(longName);
    };
    if (!popupBlocker_->Enabled())
        return text(L"PopupsAllowedCaption", L"PopupsAllowedShortCaption");
    const int32_t count = popupBlocker_->Config().BlockedUrls();
    if (!BooleanValue(L"ShowBlockedPopupCount") || count <= 0)
        return text(L"PopupsDisallowedCaption", L"PopupsDisallowedShortCaption");
    if (popupBlocker_->Config().HidePopupBlockerCount())
        return text(L"PopupsBlockedCaption", L"PopupsBlockedShortCaption");
    return FormatCount(text(L"PopupsCountBlockedCaption", L"PopupsCountBlockedShortCaption"),
                       count);
}

std::string TTBPopupBlockerControl::PictureFor(const std::string& address)
{
    if (timer_->Enabled() && BooleanValue(L"AnimateWhenPopupIsBlocked")) {
        frameName_ = frameName_ == "PopupBlocked" ? "PopupSiteOk" : "PopupBlocked";
        return frameName_;
    }
    if (popupBlocker_ == nullptr || !popupBlocker_->Enabled())
        return "PopupAllowed";
    if (!address.empty() && address != "about:blank" && popupBlocker_->IsException(address))
        return "PopupSiteOk";
    return "PopupBlocked";
}

void TTBPopupBlockerControl::ShowPicture(const std::string& name)
{
    if (name == pictureName_)
        return;
    pictureName_ = name;
    const std::unique_ptr<forms::TGraphic> graphic =
        toolbarlib::LoadGraphicByName(rt::AnsiToWide(name), Resources());
    if (graphic) {
        Button()->Image().Clear();
        Button()->Image().Assign(graphic.get());
    }
}

void TTBPopupBlockerControl::DoMenuPopup()
{
    TTBDropdownButton::DoMenuPopup();
    if (popupBlocker_ == nullptr || !popupBlocker_->IsException(LocationUrl()))
        return;
    if (allowSiteItem_ != nullptr)
        allowSiteItem_->SetEnabled(false);
    if (allowPageItem_ != nullptr)
        allowPageItem_->SetEnabled(false);
}

void TTBPopupBlockerControl::BuildMenu()
{
    TTBDropdownButton::BuildMenu();
    forms::TMenuItem* root = PopupMenu()->Items();
    const auto add = [&](const std::string& caption, void (TTBPopupBlockerControl::*command)()) {
        auto* item = new forms::TMenuItem(nullptr);
        item->SetCaption(caption);
        if (command != nullptr)
            item->OnClick = [this, command](rt::TPersistent*) { (this->*command)(); };
        root->Add(item);
        return item;
    };
    enableItem_ =
        add(ParamText(L"EnablePopupBlockerCaption"), &TTBPopupBlockerControl::EnableItemClick);
    enableItem_->SetChecked(BooleanValue(L"PopupBlockerEnabled"));
    add("-", nullptr);
    allowSiteItem_ =
        add(ParamText(L"AllowThisSiteCaption"), &TTBPopupBlockerControl::AllowThisSite);
    allowPageItem_ =
        add(ParamText(L"AllowThisPageOnlyCaption"), &TTBPopupBlockerControl::AllowThisPageOnly);
    add("-", nullptr);
    add(ParamText(L"PopupBlockerResetCountCaption"), &TTBPopupBlockerControl::ResetCount);
    add(ParamText(L"PopupBlockerPreferencesCaption"), &TTBPopupBlockerControl::ShowOptions);
}

// ---- commands ----------------------------------------------------------------------------------

void TTBPopupBlockerControl::SyncDown()
{
    // Only the user's toggle switches the blocker and reloads the page.
    syncingDown_ = true;
    Button()->SetDown(!BooleanValue(L"PopupBlockerEnabled"));
    syncingDown_ = false;
}

void TTBPopupBlockerControl::Toggle()
{
    if (syncingDown_)
        return;
    const bool enabled = !Button()->Down();
    Control()->SetValue(L"PopupBlockerEnabled", rt::Variant(enabled), true, 0);
    if (popupBlocker_ != nullptr)
        popupBlocker_->SetEnabled(enabled);
    Refresh();
    NavigateAgain();
    ApplyParams();
}

void TTBPopupBlockerControl::EnableItemClick()
{
    // The button's toggle event runs the toggle.
    Button()->SetDown(!Button()->Down());
}

void TTBPopupBlockerControl::AllowThisSite()
{
    try {
        AllowPage(toolbarlib::kSiteException);
    } catch (const std::exception& error) {
        // Told in the user's words rather than the raw error text.
        toolbarlib::SendTraceMessage(0, std::string("Could not allow the site: ") + error.what());
        forms::MessageDlg(toolbarlib::GetResourcestringsRepository()->Text(kCouldNotAddSiteText),
                          forms::mtInformation, forms::MsgDlgBtn(forms::mbOK));
        return;
    }
    PublishAllowedUrls();
}

void TTBPopupBlockerControl::AllowThisPageOnly()
{
    try {
        AllowPage(toolbarlib::kPageException);
    } catch (const std::exception&) { // the list is published as it stands
    }
    PublishAllowedUrls();
}

void TTBPopupBlockerControl::AllowPage(uint8_t kind)
{
    if (popupBlocker_ == nullptr)
        return;
    popupBlocker_->AddException(kind, LocationUrl());
    NavigateAgain();
}

void TTBPopupBlockerControl::ResetCount()
{
    if (popupBlocker_ == nullptr)
        return;
    popupBlocker_->Config().SetBlockedUrls(0);
    PublishCounts();
    Refresh();
}

void TTBPopupBlockerControl::ShowOptions()
{
    auto parameters = toolbarlib::NewPropertyList();
    AddProperty(
        parameters.Get(), L"ActiveSection",
        rt::Variant(Control()->GetParamStringDef(L"PopupBlockerPreferencesActiveSection", L"")));
    rt::Variant result;
    RunEngineAction(L"LoadPreferences", parameters.Get(), result);
}

// ---- notifications and the animation -----------------------------------------------------------

void TTBPopupBlockerControl::PopupBlocked(const std::string&, int32_t)
{
    FireTracedEvent(L"OnPopupBlocked", "Failed to execute OnPopupBlocked event.");
    PublishCounts();
    ApplyParams();
    if (Button()->Visible() && BooleanValue(L"AnimateWhenPopupIsBlocked"))
        StartAnimation();
    if (BooleanValue(L"SoundWhenPopupIsBlocked"))
        PlayAlertSound();
    if (BooleanValue(L"PointerWhenPopupIsBlocked"))
        ShowAlertCursor();
}

void TTBPopupBlockerControl::PopupAllowed(const std::string&)
{
    ApplyParams();
}

void TTBPopupBlockerControl::StartAnimation()
{
    countdown_ = static_cast<int>(std::lround(double(kAnimationMilliseconds) / timer_->Interval()));
    timer_->SetEnabled(true);
}

void TTBPopupBlockerControl::Tick()
{
    --countdown_;
    if (countdown_ <= 0) {
        timer_->SetEnabled(false);
        HideAlertCursor();
    }
    Refresh();
}

void TTBPopupBlockerControl::PlayAlertSound()
{
    const std::wstring file = StreamToTempFile(L"PopupAlertSound");
    if (file.empty())
        return;
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
        PlaySoundW(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC);
    // The new sound has stopped the previous one: its copy can go.
    if (!soundFile_.empty())
        DeleteFileWhereNamed(soundFile_);
    soundFile_ = file;
}

void TTBPopupBlockerControl::ShowAlertCursor()
{
    SubclassContentWindow();
    if (cursor_ == nullptr) {
        const std::wstring file = StreamToTempFile(L"PopupCursor");
        if (!file.empty()) {
            cursor_ = LoadCursorFromFileW(file.c_str());
            DeleteFileWhereNamed(file);
        }
    }
    cursorShown_ = true;
    StartAnimation();
}

void TTBPopupBlockerControl::HideAlertCursor()
{
    cursorShown_ = false;
    if (cursor_ != nullptr) {
        DestroyCursor(cursor_);
        cursor_ = nullptr;
    }
    RestoreContentWindow();
}

std::wstring TTBPopupBlockerControl::StreamToTempFile(const wchar_t* name)
{
    rt::ComPtr<IUnknown> content;
    rt::ComPtr<IStream> stream;
    if (Control()->GetStream(name, content) != S_OK || !rt::Supports(content.Get(), stream))
        return {};
    std::wstring file;
    try {
        rt::TOleStream source(stream.Get());
        CopyStreamToTempFile(source, L"Stream", file);
    } catch (const std::exception&) { // a half-written copy is no use
        if (!file.empty())
            DeleteFileWhereNamed(file);
        return {};
    }
    return file;
}

// ---- the page's content window -----------------------------------------------------------------

void TTBPopupBlockerControl::SubclassContentWindow()
{
    if (contentWindow_ != nullptr || WebBrowser() == nullptr)
        return;
    SHANDLE_PTR handle = 0;
    if (FAILED(WebBrowser()->get_HWND(&handle)) || handle == 0)
        return;
    TFindContentWindow search;
    EnumChildWindows(reinterpret_cast<HWND>(handle), FindContentWindow,
                     reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr)
        return;
    contentWindow_ = search.found;
    unicodeWindow_ = IsWindowUnicode(contentWindow_) != FALSE;
    previousProc_ = WindowProcOf(contentWindow_);
    SetPropW(contentWindow_, kOwnerProperty, this);
    SetPropW(contentWindow_, kProcProperty, reinterpret_cast<HANDLE>(previousProc_));
    SetWindowProc(contentWindow_, ContentWindowProc);
}

void TTBPopupBlockerControl::RestoreContentWindow()
{
    if (contentWindow_ == nullptr)
        return;
    const HWND window = contentWindow_;
    contentWindow_ = nullptr;
    if (!IsWindow(window))
        return;
    RemovePropW(window, kOwnerProperty);
    // A procedure hooked in after ours still calls ours: it then passes everything on.
    if (WindowProcOf(window) == ContentWindowProc) {
        SetWindowProc(window, previousProc_);
        RemovePropW(window, kProcProperty);
    }
}

LRESULT CALLBACK TTBPopupBlockerControl::ContentWindowProc(HWND window, UINT message, WPARAM wParam,
                                                           LPARAM lParam)
{
    auto* owner = static_cast<TTBPopupBlockerControl*>(GetPropW(window, kOwnerProperty));
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kProcProperty));
    if (owner != nullptr && message == WM_SETCURSOR && owner->cursorShown_) {
        SetCursor(owner->cursor_);
        return 1;
    }
    if (previous == nullptr)
        return IsWindowUnicode(window) ? DefWindowProcW(window, message, wParam, lParam)
                                       : DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        if (owner != nullptr)
            owner->contentWindow_ = nullptr;
        RemovePropW(window, kOwnerProperty);
        RemovePropW(window, kProcProperty);
        SetWindowProc(window, previous);
    }
    return IsWindowUnicode(window) ? CallWindowProcW(previous, window, message, wParam, lParam)
                                   : CallWindowProcA(previous, window, message, wParam, lParam);
}

// ---- helpers -----------------------------------------------------------------------------------

bool TTBPopupBlockerControl::BooleanValue(const wchar_t* name)
{
    rt::Variant value;
    if (Control()->GetValue(name, value) != S_OK || !toolbarlib::VarIsBooleanValue(value))
        return true;
    return value.AsBoolean();
}

std::string TTBPopupBlockerControl::ParamText(const wchar_t* name)
{
    return rt::WideToAnsi(Control()->GetParamStringDef(name, L""));
}

std::string TTBPopupBlockerControl::LocationUrl()
{
    if (WebBrowser() == nullptr)
        return {};
    rt::TBStr url;
    if (FAILED(WebBrowser()->get_LocationURL(url.Out())))
        return {};
    return url.ToString();
}

void TTBPopupBlockerControl::NavigateAgain()
{
    if (WebBrowser() == nullptr)
        return;
    const rt::TBStr url(rt::AnsiToWide(LocationUrl()));
    VARIANT empty[4];
    for (VARIANT& value : empty)
        VariantInit(&value);
    WebBrowser()->Navigate(url.Get(), &empty[0], &empty[1], &empty[2], &empty[3]);
}

void TTBPopupBlockerControl::PublishCounts()
{
    if (popupBlocker_ == nullptr)
        return;
    Control()->SetValue(L"BlockedCount", rt::Variant(popupBlocker_->Config().BlockedUrls()), false,
                        0);
    Control()->SetValue(L"BlockedURLs", rt::Variant(popupBlocker_->BlockedSites().Text()), true, 0);
}

void TTBPopupBlockerControl::PublishAllowedUrls()
{
    if (popupBlocker_ == nullptr)
        return;
    Control()->SetValue(L"AllowedURLs", rt::Variant(popupBlocker_->Config().Exceptions()), true, 0);
}

rt::ComPtr<IUnknown> NewPopupBlockerControl(ILiveContentEngine* liveContentEngine,
                                            IKVOControlInternal* control)
{
    return NewControlObject<TTBPopupBlockerControl>(liveContentEngine, control);
}

} // namespace toolbarcontrols
