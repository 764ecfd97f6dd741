#include "toolbar/host/toolbarform.h"

#include "forms/screen.h"
#include "foundation/core/stringtools.h"
#include "foundation/windows/methodthunks.h"
#include "foundation/windows/threadhints.h"
#include "network/livecontentengine.h"
#include "network/repositoryfiles.h"
#include "runtime/streams.h"
#include "runtime/sysutils.h"
#include "toolbar/controls/alertingcontrol.h"
#include "toolbar/controls/cookiemanagercontrol.h"
#include "toolbar/controls/custombuttons.h"
#include "toolbar/controls/favorites.h"
#include "toolbar/controls/highlight.h"
#include "toolbar/controls/popupblockercontrol.h"
#include "toolbar/controls/webpopupcontrol.h"
#include "toolbar/engine/componentengine.h"
#include "toolbar/engine/controlobjects.h"
#include "toolbar/engine/engineinterfaces.h"
#include "toolbar/engine/loadedtoolbars.h"
#include "toolbar/engine/toolbarconfig.h"
#include "toolbar/host/engineexports.h"
#include "toolbar/host/iebandinstall.h"
#include "toolbar/host/repositoryaccess.h"
#include "toolbar/lib/brandingmanager.h"
#include "toolbar/lib/checkboxdialog.h"
#include "toolbar/lib/dispatchcalls.h"
#include "toolbar/lib/dropdownbutton.h"
#include "toolbar/lib/ieregistry.h"
#include "toolbar/lib/popupblocker.h"
#include "toolbar/lib/utilities.h"
#include "toolbar/lib/skinnedcontrols.h"
#include "toolbar/lib/tracesink.h"
#include "ui/drawingtools.h"

#include <chrono>
#include <commctrl.h>

#include <mutex>

using toolbarlib::SendTraceMessage;

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

constexpr UINT kRecreateControls = 0x8001;
constexpr UINT kReservedMessage = 0x8002;
constexpr UINT kAdjustBand = 0x8003;
constexpr UINT kReleaseBranding = 0x040D;
constexpr int kOverflowButtonHeight = 22;
constexpr long kNavOpenInNewWindow = 0x1;
constexpr long kNavOpenInNewTab = 0x800;

const wchar_t* const kBrowserActions[] = {L"Navigate",           L"GetDocumentURL",
                                          L"GetDocumentTitle",   L"GetBrowserSelectedText",
                                          L"IsForegroundWindow", L"ShowIEGenericCheckboxDialog"};

WNDPROC SetWindowProc(HWND window, WNDPROC proc)
{
    const LONG_PTR value = reinterpret_cast<LONG_PTR>(proc);
    return reinterpret_cast<WNDPROC>(IsWindowUnicode(window)
                                         ? SetWindowLongPtrW(window, GWLP_WNDPROC, value)
                                         : SetWindowLongPtrA(window, GWLP_WNDPROC, value));
}

WNDPROC GetWindowProc(HWND window)
{
    return reinterpret_cast<WNDPROC>(IsWindowUnicode(window)
                                         ? GetWindowLongPtrW(window, GWLP_WNDPROC)
                                         : GetWindowLongPtrA(window, GWLP_WNDPROC));
}

// A string parameter: S_OK and its text, S_FALSE when absent, PROPERTY_E_WRONGTYPE when it is
// no text, another failure as the list answers it.
HRESULT StringParameter(toolbarlib::IPropertyList* parameters, const wchar_t* name,
                        std::wstring& text)
{
    BSTR raw = nullptr;
    const HRESULT answer = parameters->GetString(rt::TBStr(std::wstring_view(name)).Get(), &raw);
    rt::TBStr owned;
    owned.Attach(raw);
    text = raw != nullptr ? std::wstring(raw) : std::wstring();
    return answer;
}

// "^name^" replaced by the text of the parameter of that name (nothing for an absent one or one
// that is no text); "^^" and an unmatched "^" stay as they are.
std::wstring SubstituteParameters(const std::wstring& uri, toolbarlib::IPropertyList* parameters)
{
    std::wstring out;
    size_t pos = 0;
    while (pos < uri.size()) {
        const size_t open = uri.find(L'^', pos);
        if (open == std::wstring::npos) {
            out.append(uri, pos);
            break;
        }
        out.append(uri, pos, open - pos);
        const size_t close = uri.find(L'^', open + 1);
        if (close == std::wstring::npos) {
            out.append(uri, open);
            break;
        }
        if (close == open + 1) {
            out += L"^^";
            pos = close + 1;
            continue;
        }
        const std::wstring name = uri.substr(open + 1, close - open - 1);
        std::wstring text;
        const HRESULT read = StringParameter(parameters, name.c_str(), text);
        if (read == S_OK)
            out += text;
        else if (read == toolbarlib::PROPERTY_E_WRONGTYPE)
            SendTraceMessage(0, "Only string variants can be escaped.");
        pos = close + 1;
    }
    return out;
}

// The text of the page's selection when it is of type "Text"; empty otherwise.
std::wstring DocumentSelectionText(IDispatch* document)
{
    using toolbarlib::DispatchGetObject;
    const rt::ComPtr<IDispatch> selection = DispatchGetObject(document, L"selection");
    if (!selection || toolbarlib::DispatchGetText(selection.Get(), L"type") != "Text")
        return {};
    const rt::Variant range = toolbarlib::DispatchCall(selection.Get(), L"createRange", {});
    if (range.VType() != rt::varDispatch || range.AsDispatch() == nullptr)
        return {};
    const rt::Variant text = toolbarlib::DispatchGet(range.AsDispatch(), L"text");
    return rt::VarIsEmpty(text) || rt::VarIsNull(text) ? std::wstring() : text.AsWideString();
}

// The frames' documents of a page, in order.
std::vector<rt::ComPtr<IDispatch>> FrameDocuments(IDispatch* document)
{
    std::vector<rt::ComPtr<IDispatch>> documents;
    rt::ComPtr<IOleContainer> container;
    rt::ComPtr<IEnumUnknown> embeddings;
    if (!rt::Supports(document, container) ||
        FAILED(container->EnumObjects(OLECONTF_EMBEDDINGS, embeddings.GetAddressOf())) ||
        !embeddings)
        return documents;
    IUnknown* item = nullptr;
    ULONG fetched = 0;
    while (embeddings->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        rt::ComPtr<IUnknown> owned;
        owned.Attach(item);
        rt::ComPtr<IWebBrowser2> frame;
        rt::ComPtr<IDispatch> frameDocument;
        if (rt::Supports(owned.Get(), frame) &&
            SUCCEEDED(frame->get_Document(frameDocument.GetAddressOf())) && frameDocument)
            documents.push_back(frameDocument);
    }
    return documents;
}

const char* BoolWord(bool value)
{
    return value ? "True" : "False";
}

} // namespace

// ---- the browser actions as the engine sees them --------------------------------------------

// The form's IActions: the engine keeps it registered while the toolbar runs; the form cuts the
// link before it goes.
class TToolbarFormActions final : public rt::TInterfacedObject<toolbarengine::IActions> {
public:
    explicit TToolbarFormActions(TWebBrowserToolbarForm* form) : form_(form) {}
    void Detach() { form_ = nullptr; }

    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override
    {
        return toolbarengine::ProvideActionNames(names, [](std::wstring& text) {
            text = toolbarengine::AppendToCommaText(
                text,
                std::vector<std::wstring>(std::begin(kBrowserActions), std::end(kBrowserActions)));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override
    {
        return toolbarengine::ProvideAction(
            name, result, [&](const std::wstring& text, rt::Variant& value) {
                return form_ != nullptr ? form_->ExecuteBrowserAction(text, parameters, value)
                                        : E_FAIL;
            });
    }
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR) override { return S_FALSE; }

private:
    TWebBrowserToolbarForm* form_;
};

// Raises the update counter for a scope; lowering it may lay the controls out.
class TWebBrowserToolbarForm::TUpdateGuard {
public:
    explicit TUpdateGuard(TWebBrowserToolbarForm& form) : form_(form) { form_.BeginUpdate(); }
    ~TUpdateGuard() { form_.EndUpdate(); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TWebBrowserToolbarForm& form_;
};

// The replacement of the form window's procedure.
class TWebBrowserToolbarForm::TFormProc {
public:
    TFormProc(TWebBrowserToolbarForm* form, HWND window)
        : Form(form), Window(window), Thunk(AllocWndProcThunk({&Proc, this}))
    {
        Saved = SetWindowProc(window, Thunk);
    }
    ~TFormProc() { FreeWndProcThunk(Thunk); }
    TFormProc(const TFormProc&) = delete;
    TFormProc& operator=(const TFormProc&) = delete;

    // Puts the replaced procedure back while the window still runs this one.
    void Restore()
    {
        if (Saved != nullptr && IsWindow(Window) && GetWindowProc(Window) == Thunk)
            SetWindowProc(Window, Saved);
        Saved = nullptr;
    }
    bool Active() const { return Saved != nullptr; }

    TWebBrowserToolbarForm* Form;
    HWND Window;
    WNDPROC Thunk;
    WNDPROC Saved = nullptr;

private:
    static LRESULT Proc(void* object, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = static_cast<TFormProc*>(object);
        const HWND window = self->Window;
        const WNDPROC previous = self->Saved;
        LRESULT result = 0;
        try {
            if (self->Form->FormProc(message, wParam, lParam, result))
                return result;
        } catch (...) {
            SendTraceMessage(1, "The toolbar form's window procedure failed.");
        }
        if (previous == nullptr)
            return DefWindowProcW(window, message, wParam, lParam);
        return IsWindowUnicode(window) ? CallWindowProcW(previous, window, message, wParam, lParam)
                                       : CallWindowProcA(previous, window, message, wParam, lParam);
    }
};

// ---- the form ---------------------------------------------------------------------------------

RT_PUBLISH(TWebBrowserToolbarForm, TWebBrowserExplorerBandFrm)

TWebBrowserToolbarForm::TWebBrowserToolbarForm(forms::TComponent* owner)
    : TWebBrowserExplorerBandFrm(owner)
{
    SetCaption("WebBrowserToolbarForm");
    SetClientWidth(794);
    SetClientHeight(30);
    SetColor(forms::clBtnFace);
    SetTransparentColorValue(forms::clBtnFace);
    initTimer_ = std::make_unique<forms::TTimer>(nullptr);
    initTimer_->SetInterval(55);
    initTimer_->SetOnTimer([this](rt::TPersistent*) { InitTimerTimer(); });
    initTimer_->SetEnabled(true);
}

TWebBrowserToolbarForm::~TWebBrowserToolbarForm()
{
    initTimer_.reset();
    try {
        // A band freed while shown, or after a start-up that stopped half-way.
        if (engine_ || liveContentEngine_ || !controls_.empty())
            BandHidden();
    } catch (...) {
        SendTraceMessage(1, "The toolbar form's teardown failed.");
    }
    if (actions_)
        actions_->Detach();
    if (formProc_)
        formProc_->Restore();
    formProc_.reset();
    if (hintsAcquired_)
        UnregisterThreadHints();
}

void TWebBrowserToolbarForm::CreateParams(forms::TCreateParams& params)
{
    TWebBrowserExplorerBandFrm::CreateParams(params);
    params.Style |= WS_TABSTOP;
}

forms::TWinControl* TWebBrowserToolbarForm::FocusControlWindow() const
{
    rt::ComPtr<toolbarengine::IBaseVisualControlObject> visual;
    return rt::Supports(focusControl_.Get(), visual) ? visual->GetVisualControl() : nullptr;
}

void TWebBrowserToolbarForm::EndUpdate()
{
    if (--updateCount_ == 0 && layoutPending_) {
        layoutPending_ = false;
        LayoutControls();
    }
}

// ---- start-up -------------------------------------------------------------------------------

bool TWebBrowserToolbarForm::StartEngines()
{
    const auto branding = toolbarlib::GetBrandingManager();
    const toolbarlib::TApplicationCoreConfig* core = branding ? branding->Section() : nullptr;
    if (core == nullptr) {
        SendTraceMessage(1, "Unable to initialize file repository.");
        return false;
    }
    liveContentEngine_ =
        rt::MakeComObject<TLiveContentEngine>(true, toolbarhost::RepositoryPublicKey(*branding));
    if (FAILED(toolbarhost::InitializeRepository(liveContentEngine_.Get(), *branding))) {
        SendTraceMessage(1, "Unable to initialize file repository.");
        return false;
    }
    if (FAILED(liveContentEngine_->CheckIntegrity())) {
        SendTraceMessage(1, "File repository integrity check failed.");
        return false;
    }
    rt::ComPtr<IStream> toolbarStream, preferencesStream;
    if (FAILED(liveContentEngine_->OpenFile(rt::AnsiToWide(core->BarConfigFileName()).c_str(),
                                            toolbarStream.GetAddressOf())) ||
        !toolbarStream) {
        SendTraceMessage(
            1, "Unable to retrieve the Toolbar Config file path from the live content engine.");
        return false;
    }
    if (FAILED(
            liveContentEngine_->OpenFile(rt::AnsiToWide(core->PreferencesConfigFileName()).c_str(),
                                         preferencesStream.GetAddressOf())) ||
        !preferencesStream) {
        SendTraceMessage(
            1, "Unable to retrieve the Preferences Config file path from the live content engine.");
        return false;
    }
    const std::wstring toolbarFile = WriteStreamToTempFile(toolbarStream.Get(), L"TempConfig");
    const std::wstring preferencesFile =
        WriteStreamToTempFile(preferencesStream.Get(), L"TempConfig");
    HRESULT startResult = E_FAIL;
    rt::ComPtr<IComponentEngine> engine;
    if (!toolbarFile.empty() && !preferencesFile.empty())
        CreateComponentEngine(toolbarFile.c_str(), preferencesFile.c_str(),
                              liveContentEngine_.Get(), &startResult, nullptr,
                              engine.GetAddressOf());
    // The definitions live on in the engine; the files never outlive its start.
    for (const std::wstring& file : {toolbarFile, preferencesFile})
        if (!file.empty())
            DeleteFileW(file.c_str());
    if (startResult != S_OK) {
        if (engine)
            engine->Finalize();
        SendTraceMessage(1, "Unable to start the component engine.");
        return false;
    }
    engine_ = engine;
    if (!core->DisableLCEUpdate())
        liveContentEngine_->StartUpdate();
    return true;
}

void TWebBrowserToolbarForm::BandShown()
{
    startTimes_ = {};
    TUpdateGuard update(*this);
    if (!dispatcher_)
        dispatcher_ = rt::MakeComObject<TIEEventsDispatcher>();
    const auto enginesStart = std::chrono::steady_clock::now();
    const bool started = StartEngines();
    startTimes_.Engines = MillisecondsSince(enginesStart);
    if (!started)
        return;

    actions_ = rt::MakeComObject<TToolbarFormActions>(this);
    if (FAILED(engine_->RegisterActions(actions_->GetUnknown())))
        SendTraceMessage(1, "Unable to register browser actions.");
    CreateControls();
    toolbarlib::SetDoubleBufferedRecursive(*this, true);
    toolbarengine::AddUserLoadedIEToolbar(Handle());
    const auto config = toolbarengine::GetToolbarConfig();
    if (!config->UserConfig().IsToolbarActivationEventCalled()) {
        RaiseEngineEvent(L"OnToolbarActivate");
        config->UserConfig().SetIsToolbarActivationEventCalled(true);
    }
    RaiseEngineEvent(L"OnLoad");
}

void FillControlTypeTable()
{
    static std::once_flag filled;
    std::call_once(filled, [] {
        using namespace toolbarcontrols;
        toolbarengine::SetControlPluginFactory(L"TTBFavoritesControl", NewFavoritesControl);
        toolbarengine::SetControlPluginFactory(L"TTBAlertingControl", NewAlertingControl);
        toolbarengine::SetControlPluginFactory(L"TTBCustomButtonsControl", NewCustomButtonsControl);
        toolbarengine::SetControlPluginFactory(L"TCookieManagerControl", NewCookieManagerControl);
        toolbarengine::SetControlPluginFactory(L"TTBHighlightControl", NewHighlightControl);
        toolbarengine::SetControlPluginFactory(L"TTBPopupBlockerControl", NewPopupBlockerControl);
        toolbarengine::SetControlPluginFactory(L"TWebPopupControl", NewWebPopupControl);
    });
}

void TWebBrowserToolbarForm::CreateControls()
{
    const auto branding = toolbarlib::GetBrandingManager();
    const toolbarlib::TApplicationCoreConfig* core = branding ? branding->Section() : nullptr;
    if (core != nullptr && !popupBlocker_)
        popupBlocker_ = std::make_unique<toolbarlib::TPopupBlocker>(
            core->UserValuePersistenceKeyLocation() + "\\PopupBlocker", core->BrandingID());
    controlsWindow_ = Handle();

    TUpdateGuard update(*this);
    FillControlTypeTable();
    rt::ComPtr<toolbarengine::IKVOControls> list;
    int x = 0;
    const auto objectsStart = std::chrono::steady_clock::now();
    if (toolbarengine::GetEngineControls(engine_.Get(), false, list)) {
        int count = 0;
        list->GetCount(count);
        for (int i = 0; i < count; ++i) {
            rt::ComPtr<toolbarengine::IKVOControl> control;
            rt::ComPtr<toolbarengine::IKVOControlInternal> internal;
            if (list->GetItem(i, control) == S_OK && rt::Supports(control.Get(), internal))
                CreateControlObject(internal.Get(), x);
            dispatcher_->SetWebBrowser(WebBrowser());
            dispatcher_->SetPopupBlocker(popupBlocker_.get());
            dispatcher_->SetHostForm(this);
        }
    }
    startTimes_.ControlObjects = MillisecondsSince(objectsStart);
    const auto initializeStart = std::chrono::steady_clock::now();
    for (const auto& object : controls_)
        if (rt::ComPtr<toolbarengine::IBaseControlObject> base; rt::Supports(object.Get(), base))
            base->InitializeControl();
    startTimes_.InitializeControls = MillisecondsSince(initializeStart);

    overflowPanel_ = std::make_unique<toolbarlib::TSkinnedFrm>(nullptr);
    overflowPanel_->SetBounds(0, 0, 0, 0);
    overflowPanel_->SetColor(forms::clMenu);
    overflowPanel_->SetParent(this);
    // Dressed before it gets its parent: each change of a parented button measures and paints.
    overflowButton_ = std::make_unique<toolbarlib::TQPXDropDownButton>(nullptr);
    overflowButton_->SetVisible(false);
    overflowButton_->SetCaption("\xBB");
    overflowButton_->Font().SetStyle(forms::FontStyle(forms::fsBold));
    overflowButton_->Font().SetSize(10);
    overflowButton_->SetShowDropDownArrow(false);
    overflowButton_->SetHeight(10);
    overflowButton_->SetAutoSize(true);
    overflowButton_->SetParent(this);
    overflowButton_->OnGetDropDownControl = [this](rt::TPersistent*, forms::TWinControl*& control) {
        control = overflowPanel_.get();
        overflowButton_->SetDropDownControlWidth(panelSize_.cx + 2 * GetSystemMetrics(SM_CXEDGE));
        overflowButton_->SetDropDownControlHeight(panelSize_.cy + 2 * GetSystemMetrics(SM_CYEDGE));
    };
    layoutPending_ = true;
}

void TWebBrowserToolbarForm::CreateControlObject(toolbarengine::IKVOControlInternal* control,
                                                 int& x)
{
    std::wstring type;
    control->GetControlType(type);
    const toolbarengine::TControlPluginInfo* row = toolbarengine::FindControlPlugin(type);
    if (row == nullptr || !row->Create)
        return;
    // One control that cannot be made (a PARAM out of range, say) is left out; the rest of the
    // toolbar still comes up.
    rt::ComPtr<IUnknown> object;
    try {
        object = row->Create(liveContentEngine_.Get(), control);
    } catch (...) {
        SendTraceMessage(1, L"Unable to create the control object of type " + type + L": " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
        return;
    }
    if (!object)
        return;
    if (rt::ComPtr<toolbarengine::IBaseVisualControlObject> visual;
        rt::Supports(object.Get(), visual)) {
        visual->SetParentWindow(controlsWindow_);
        visual->SetLeft(x);
        if (control->GetParamBooleanDef(L"FocusControl", false))
            focusControl_ = object;
        x += visual->GetWidth();
    }
    controls_.push_back(object);
    if (rt::ComPtr<toolbarengine::IIEEventsListener> listener; rt::Supports(object.Get(), listener))
        dispatcher_->AddListener(listener.Get());
}

// ---- layout ---------------------------------------------------------------------------------

void TWebBrowserToolbarForm::Resize()
{
    TWebBrowserExplorerBandFrm::Resize();
    LayoutControls();
}

void TWebBrowserToolbarForm::AlignControls(forms::TControl* control, forms::TRect& rect)
{
    TWebBrowserExplorerBandFrm::AlignControls(control, rect);
    LayoutControls();
}

void TWebBrowserToolbarForm::LayoutControls()
{
    if ((ComponentState() & (forms::csLoading | forms::csDestroying)) != 0)
        return;
    if (updateCount_ > 0) {
        layoutPending_ = true;
        return;
    }
    if (layoutRunning_ > 0 || controls_.empty() || !overflowButton_)
        return;
    const auto layoutStart = std::chrono::steady_clock::now();
    ++layoutRunning_;
    try {
        std::vector<rt::ComPtr<toolbarengine::IBaseVisualControlObject>> visuals;
        int total = 0;
        for (const auto& object : controls_)
            if (rt::ComPtr<toolbarengine::IBaseVisualControlObject> visual;
                rt::Supports(object.Get(), visual)) {
                total += visual->GetWidth();
                visuals.push_back(visual);
            }
        const bool overflow = Width() < total;
        const int buttonWidth = overflowButton_->Width();
        panelSize_ = {0, 0};
        int x = 0;
        int formHeight = 0;
        bool fits = true;
        for (const auto& visual : visuals) {
            const int width = visual->GetWidth();
            if (fits && overflow && Width() - buttonWidth < x + width)
                fits = false;
            if (fits) {
                visual->SetParentWindow(controlsWindow_);
                visual->SetLeft(x);
                if (forms::TWinControl* window = visual->GetVisualControl())
                    window->SetTop(0);
                x += width;
                formHeight = std::max(formHeight, visual->GetHeight());
            } else {
                visual->SetParentWindow(overflowPanel_->Handle());
                visual->SetLeft(0);
                if (forms::TWinControl* window = visual->GetVisualControl())
                    window->SetTop(panelSize_.cy);
                if (width > 0) {
                    panelSize_.cx = std::max<int>(panelSize_.cx, width);
                    panelSize_.cy += visual->GetHeight();
                }
            }
        }
        if (formHeight > 0 && formHeight != Height())
            SetHeight(formHeight);
        overflowButton_->SetHeight(forms::Screen().PixelsPerInch() * kOverflowButtonHeight / 96);
        overflowButton_->SetLeft(Width() - overflowButton_->Width());
        overflowButton_->SetTop(0);
        overflowButton_->SetVisible(overflow);
        if (!overflow)
            overflowButton_->CloseDropDown();
    } catch (...) {
        SendTraceMessage(1, "The toolbar's layout failed.");
    }
    --layoutRunning_;
    startTimes_.Layout += MillisecondsSince(layoutStart);
}

// ---- teardown -------------------------------------------------------------------------------

void TWebBrowserToolbarForm::FreeControls()
{
    for (const auto& object : controls_) {
        if (rt::ComPtr<toolbarengine::IBaseControlObject> base; rt::Supports(object.Get(), base))
            base->FinalizeControl();
        if (rt::ComPtr<toolbarengine::IIEEventsListener> listener;
            dispatcher_ && rt::Supports(object.Get(), listener))
            dispatcher_->RemoveListener(listener.Get());
    }
    controls_.clear();
    focusControl_.Reset();
    if (overflowButton_)
        overflowButton_->CloseDropDown();
    overflowButton_.reset();
    overflowPanel_.reset();
    popupBlocker_.reset();
}

void TWebBrowserToolbarForm::BandHidden()
{
    TUpdateGuard update(*this);
    shown_ = false;
    if (engine_) {
        RaiseEngineEvent(L"OnUnload");
        if (HandleAllocated())
            toolbarengine::RemoveUserLoadedIEToolbar(Handle());
        if (!closing_) {
            const auto config = toolbarengine::GetToolbarConfig();
            config->UserConfig().SetIsToolbarMovedByUser(false);
            config->UserConfig().SetIsToolbarActivationEventCalled(false);
            RaiseEngineEvent(L"OnToolbarDeactivate");
        }
        if (actions_ && FAILED(engine_->UnregisterActions(actions_->GetUnknown())))
            SendTraceMessage(1, "Unable to unregister browser actions.");
        FreeControls();
        RaiseEngineEvent(L"OnUnload");
        FreeControls();
        engine_->Finalize();
    }
    if (actions_)
        actions_->Detach();
    actions_.Reset();
    dispatcher_.Reset();
    engine_.Reset();
    if (liveContentEngine_)
        liveContentEngine_->Uninitialize();
    liveContentEngine_.Reset();
    toolbarlib::ReleaseBrandingManager();
    CoFreeUnusedLibraries();
}

void TWebBrowserToolbarForm::BandClosing()
{
    closing_ = true;
    if (HandleAllocated()) {
        ShowWindow(Handle(), SW_HIDE);
        SetParentWindow(GetDesktopWindow());
    }
    if (formProc_)
        formProc_->Restore();
    shown_ = false;
    toolbarlib::DisableTraceSink();
}

void TWebBrowserToolbarForm::BandDestroying()
{
    if (IWebBrowser2* browser = WebBrowser())
        browser->Stop();
}

// ---- engine events and values -----------------------------------------------------------------

void TWebBrowserToolbarForm::RaiseEngineEvent(const wchar_t* name)
{
    if (!engine_)
        return;
    rt::Variant ignored;
    toolbarengine::ExecuteEngineAction(engine_.Get(), name, toolbarlib::NewPropertyList().Get(),
                                       ignored);
}

void TWebBrowserToolbarForm::SetEngineValue(const std::wstring& name, const std::wstring& value)
{
    const auto parameters = toolbarlib::NewPropertyList();
    toolbarengine::AddProperty(parameters.Get(), name, rt::Variant(value));
    rt::Variant ignored;
    toolbarengine::ExecuteEngineAction(engine_.Get(), L"SetValue", parameters.Get(), ignored);
}

std::wstring TWebBrowserToolbarForm::EngineValue(const std::wstring& name)
{
    const auto parameters = toolbarlib::NewPropertyList();
    toolbarengine::AddProperty(parameters.Get(), L"ValueName", rt::Variant(name));
    rt::Variant value;
    if (FAILED(toolbarengine::ExecuteEngineAction(engine_.Get(), L"GetValue", parameters.Get(),
                                                  value)) ||
        rt::VarIsEmpty(value) || rt::VarIsNull(value))
        return {};
    return rt::VarToWideStr(value);
}

// ---- window, timer, focus -----------------------------------------------------------------------

void TWebBrowserToolbarForm::FormAttached()
{
    if (!hintsAcquired_) {
        RegisterThreadHints();
        hintsAcquired_ = true;
    }
    OnBandMoved = [this](rt::TPersistent*) { BandMoved(); };
    if (!formProc_)
        formProc_ = std::make_unique<TFormProc>(this, Handle());
}

bool TWebBrowserToolbarForm::FormProc(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    switch (message) {
    case kRecreateControls:
        if (engine_) {
            TUpdateGuard update(*this);
            FreeControls();
            CreateControls();
        }
        result = 1;
        return true;
    case kReservedMessage:
        result = 1;
        return true;
    case kAdjustBand:
        if (Band() != nullptr)
            Band()->AdjustBand();
        AdjustToolbarWidth();
        result = 1;
        return true;
    case kReleaseBranding:
        toolbarlib::ReleaseBrandingManager();
        return false;
    case WM_SHOWWINDOW:
        if (wParam == FALSE)
            shown_ = false;
        return false;
    case WM_ERASEBKGND: {
        // Once painted, a double-buffered form draws its own background into its buffer.
        const HDC dc = reinterpret_cast<HDC>(wParam);
        if (!(DoubleBuffered() && backgroundPainted_ && WindowFromDC(dc) == Handle()))
            PaintParentBackground(Handle(), dc);
        backgroundPainted_ = true;
        result = 1;
        return true;
    }
    default:
        return false;
    }
}

void TWebBrowserToolbarForm::InitTimerTimer()
{
    initTimer_->SetEnabled(false);
    if (!startupRowDone_ &&
        !toolbarengine::GetToolbarConfig()->UserConfig().IsToolbarMovedByUser() &&
        HandleAllocated()) {
        const HWND rebar = GetParent(Handle());
        const int count = rebar ? static_cast<int>(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0)) : 0;
        for (int i = count - 1; i >= 0; --i) {
            REBARBANDINFOW band{};
            band.cbSize = sizeof band;
            band.fMask = RBBIM_CHILD | RBBIM_STYLE;
            if (!SendMessageW(rebar, RB_GETBANDINFOW, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(&band)) ||
                band.hwndChild != Handle())
                continue;
            band.fMask = RBBIM_STYLE;
            band.fStyle |= RBBS_BREAK;
            SendMessageW(rebar, RB_SETBANDINFOW, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&band));
            break;
        }
    }
    startupRowDone_ = true;
    shown_ = true;
}

void TWebBrowserToolbarForm::BandMoved()
{
    if (shown_)
        toolbarengine::GetToolbarConfig()->UserConfig().SetIsToolbarMovedByUser(true);
}

void TWebBrowserToolbarForm::DoHide()
{
    TWebBrowserExplorerBandFrm::DoHide();
    if (!closing_)
        startupRowDone_ = false;
}

bool TWebBrowserToolbarForm::FocusChanged(bool gotFocus, bool fromMouse,
                                          forms::TWinControl* control)
{
    const HWND focus = GetFocus();
    if (HandleAllocated() && focus != nullptr && IsChild(Handle(), focus))
        return true;
    TWebBrowserExplorerBandFrm::FocusChanged(gotFocus, fromMouse, control);
    // A click gives the focus to what was clicked; only the keyboard lands on the focus control.
    if (gotFocus && !fromMouse)
        if (forms::TWinControl* target = FocusControlWindow(); target && target->CanFocus())
            target->SetFocus();
    return true;
}

int TWebBrowserToolbarForm::FocusDefaultControl()
{
    if (forms::TWinControl* target = FocusControlWindow(); target && target->CanFocus())
        target->SetFocus();
    return 0;
}

// ---- browser events -----------------------------------------------------------------------------

void TWebBrowserToolbarForm::BandBeforeNavigate2(IUnknown* sender, IDispatch* dispatch,
                                                 VARIANT* url, VARIANT* flags,
                                                 VARIANT* targetFrameName, VARIANT* postData,
                                                 VARIANT* headers, VARIANT_BOOL* cancel)
{
    RaiseEngineEvent(L"OnBeforeNavigate");
    if (dispatcher_)
        dispatcher_->BeforeNavigate2(sender, dispatch, url, flags, targetFrameName, postData,
                                     headers, cancel);
}

void TWebBrowserToolbarForm::BandDocumentComplete(IUnknown* sender, IDispatch* dispatch,
                                                  VARIANT* url)
{
    if (dispatcher_)
        dispatcher_->DocumentComplete(sender, dispatch, url);
}

void TWebBrowserToolbarForm::BandDownloadComplete(IUnknown* sender)
{
    if (dispatcher_)
        dispatcher_->DownloadComplete(sender);
}

void TWebBrowserToolbarForm::BandNavigateComplete2(IUnknown* sender, IDispatch* dispatch,
                                                   VARIANT* url)
{
    if (dispatcher_)
        dispatcher_->NavigateComplete2(sender, dispatch, url);
}

// ---- browser actions ----------------------------------------------------------------------------

HRESULT TWebBrowserToolbarForm::ExecuteBrowserAction(const std::wstring& name,
                                                     toolbarlib::IPropertyList* parameters,
                                                     rt::Variant& result)
{
    using toolbarengine::SameActionName;
    IWebBrowser2* browser = WebBrowser();
    if (SameActionName(name, L"Navigate"))
        return Navigate(parameters);
    if (SameActionName(name, L"GetDocumentURL") || SameActionName(name, L"GetDocumentTitle")) {
        if (browser == nullptr)
            return E_FAIL;
        BSTR text = nullptr;
        const HRESULT answer = SameActionName(name, L"GetDocumentURL")
                                   ? browser->get_LocationURL(&text)
                                   : browser->get_LocationName(&text);
        rt::TBStr owned;
        owned.Attach(text);
        if (FAILED(answer))
            return E_FAIL;
        result = rt::Variant(std::wstring(text != nullptr ? text : L""));
        return S_OK;
    }
    if (SameActionName(name, L"GetBrowserSelectedText"))
        return GetBrowserSelectedText(result);
    if (SameActionName(name, L"IsForegroundWindow")) {
        const HWND foreground = GetForegroundWindow();
        result = rt::Variant(HandleAllocated() && foreground != nullptr &&
                             IsChild(foreground, Handle()));
        return S_OK;
    }
    if (SameActionName(name, L"ShowIEGenericCheckboxDialog"))
        return ShowCheckboxDialog(parameters);
    SendTraceMessage(0, L"Unknown browser action name: " + name);
    return E_FAIL;
}

HRESULT TWebBrowserToolbarForm::Navigate(toolbarlib::IPropertyList* parameters)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> typed;
    if (!rt::Supports(parameters, typed))
        return E_FAIL;
    std::wstring uri;
    const HRESULT read = StringParameter(typed.Get(), L"Uri", uri);
    if (read == toolbarlib::PROPERTY_E_WRONGTYPE) {
        SendTraceMessage(0, "Invalid parameter type for action navigate.");
        return E_FAIL;
    }
    if (read == S_FALSE) {
        SendTraceMessage(1, "Not enough parameter for action navigate. URL is mandatory.");
        return E_FAIL;
    }
    if (read != S_OK)
        return E_FAIL;
    uri = SubstituteParameters(uri, typed.Get());
    IWebBrowser2* browser = WebBrowser();
    if (browser == nullptr)
        return E_FAIL;

    const bool newWindow =
        typed->GetBooleanDef(rt::TBStr(std::wstring_view(L"OpenInNewWindow")).Get(), FALSE) != 0;
    std::wstring target;
    if (StringParameter(typed.Get(), L"Target", target) != S_OK)
        target.clear();
    long flags = 0;
    if (newWindow || rt::WideSameText(target, L"_blank"))
        flags = kNavOpenInNewWindow;
    else if (rt::WideSameText(target, L"_tab"))
        flags = toolbarlib::IsIEVersionAtLeast({7, 0, 5730, 11}) ? kNavOpenInNewTab
                                                                 : kNavOpenInNewWindow;
    if (flags != 0 && popupBlocker_)
        popupBlocker_->AllowNewWindow(rt::WideToAnsi(uri));

    rt::Variant url(uri), flagValue(static_cast<int32_t>(flags)), frame{std::wstring()};
    VARIANT rawUrl = url.ToRaw(), rawFlags = flagValue.ToRaw(), rawFrame = frame.ToRaw();
    VARIANT empty;
    VariantInit(&empty);
    VARIANT empty2;
    VariantInit(&empty2);
    const HRESULT answer = browser->Navigate2(&rawUrl, &rawFlags, &rawFrame, &empty, &empty2);
    for (VARIANT* value : {&rawUrl, &rawFlags, &rawFrame})
        VariantClear(value);
    return FAILED(answer) ? E_FAIL : S_OK;
}

HRESULT TWebBrowserToolbarForm::GetBrowserSelectedText(rt::Variant& result)
{
    result = rt::Variant(std::wstring());
    IWebBrowser2* browser = WebBrowser();
    READYSTATE state = READYSTATE_UNINITIALIZED;
    VARIANT_BOOL busy = VARIANT_TRUE;
    if (browser == nullptr || FAILED(browser->get_ReadyState(&state)) ||
        state != READYSTATE_COMPLETE || FAILED(browser->get_Busy(&busy)) || busy != VARIANT_FALSE)
        return S_OK;
    rt::ComPtr<IDispatch> document;
    if (FAILED(browser->get_Document(document.GetAddressOf())) || !document)
        return S_OK;
    std::wstring text = DocumentSelectionText(document.Get());
    if (text.empty()) {
        for (const auto& frame : FrameDocuments(document.Get())) {
            text = DocumentSelectionText(frame.Get());
            if (!text.empty())
                break;
        }
    }
    result = rt::Variant(text);
    return S_OK;
}

HRESULT TWebBrowserToolbarForm::ShowCheckboxDialog(toolbarlib::IPropertyList* parameters)
{
    static const wchar_t* const names[] = {L"Title",
                                           L"Text",
                                           L"CheckboxText",
                                           L"CheckedValueName",
                                           L"DisplayCompleteValueName",
                                           L"AnswerValueName"};
    std::wstring values[6];
    for (size_t i = 0; i < 6; ++i) {
        if (parameters == nullptr || StringParameter(parameters, names[i], values[i]) != S_OK) {
            SendTraceMessage(1, "Invalid parameters for action ShowGenericCheckboxDialog.");
            return E_FAIL;
        }
    }
    const auto& [title, text, checkboxText, checkedName, completeName, answerName] = values;
    VARIANT_BOOL silent = VARIANT_FALSE;
    IWebBrowser2* browser = WebBrowser();
    if ((browser != nullptr && SUCCEEDED(browser->get_Silent(&silent)) &&
         silent != VARIANT_FALSE) ||
        toolbarhost::IsIESilentFlagSet()) {
        SetEngineValue(answerName, L"False");
        SetEngineValue(completeName, L"True");
        return S_OK;
    }
    const std::wstring stored = EngineValue(checkedName);
    bool checked = true;
    if (!stored.empty())
        checked = StrToBoolDef(rt::WideToAnsi(stored), false);
    const bool wasChecked = checked;
    bool answer = false;
    toolbarlib::ShowGenericCheckBoxDialog(this, rt::WideToAnsi(title), rt::WideToAnsi(text),
                                          checked, answer, toolbarlib::gcdInformation,
                                          rt::WideToAnsi(checkboxText));
    if (checked != wasChecked)
        SetEngineValue(checkedName, rt::AnsiToWide(BoolWord(checked)));
    SetEngineValue(answerName, rt::AnsiToWide(BoolWord(answer)));
    SetEngineValue(completeName, L"True");
    return S_OK;
}

// ---- creators -----------------------------------------------------------------------------------

TWebBrowserExplorerBandFrm* NewToolbarForm(TIEToolbarBand&)
{
    return new TWebBrowserToolbarForm(nullptr);
}

TWebBrowserExplorerBandFrm* CreateToolbarForm()
{
    return new TWebBrowserToolbarForm(nullptr);
}
