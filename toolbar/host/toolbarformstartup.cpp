// The toolbar form's start-up: the repository, the engine from the two definitions, the
// browser actions registered, the control objects in one row, the start-up events.
#include "toolbar/host/toolbarform.h"

#include "foundation/files/filetools.h"
#include "network/repository/livecontentengine.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/core/exceptions.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "toolbar/controls/alertingcontrol.h"
#include "toolbar/controls/session/cookiemanagercontrol.h"
#include "toolbar/controls/custombuttons.h"
#include "toolbar/controls/favorites.h"
#include "toolbar/controls/highlight.h"
#include "toolbar/controls/popupblockercontrol.h"
#include "toolbar/controls/webpopupcontrol.h"
#include "toolbar/engine/componentengine.h"
#include "toolbar/engine/controls/controlobjects.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/engine/namedvalues/loadedtoolbars.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/host/engineexports.h"
#include "toolbar/host/repositoryaccess.h"
#include "toolbar/host/toolbarformparts.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/controls/dropdownbutton.h"
#include "toolbar/lib/popups/popupblocker.h"
#include "toolbar/lib/skinning/skinnedcontrols.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/utilities.h"

#include <mutex>

using toolbarlib::SendTraceMessage;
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
            DeleteFileWhereNamed(file);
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
    // Dressed before it gets its parent: each change of a parented button measures and paints.
    // Both get their parent, and so their windows, from the first layout that overflows.
    overflowButton_ = std::make_unique<toolbarlib::TQPXDropDownButton>(nullptr);
    overflowButton_->SetVisible(false);
    overflowButton_->SetCaption("\xBB");
    overflowButton_->Font().SetStyle(forms::FontStyle(forms::fsBold));
    overflowButton_->Font().SetSize(10);
    overflowButton_->SetShowDropDownArrow(false);
    overflowButton_->SetHeight(10);
    overflowButton_->SetAutoSize(true);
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
