#include "toolbar/engine/providers/applicationactions.h"

#include "foundation/system/browser.h"
#include "foundation/system/productversion.h"
#include "forms/drawing/icon.h"
#include "runtime/text/datetime.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actionparameters.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/engine/providers/toolbardialogs.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/skinning/dynamicskin.h"
#include "toolbar/lib/imageloader.h"
#include "toolbar/lib/branding/resourcestringsrepository.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/utilities.h"

#include <shellapi.h>

#include <mutex>
#include <optional>
#include <utility>

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

std::mutex& DialogsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<IToolbarDialogs>& DialogsSlot()
{
    static std::shared_ptr<IToolbarDialogs> dialogs;
    return dialogs;
}

// The typed view of the list, or nil when it offers none.
rt::ComPtr<toolbarlib::ITypedPropertyList> TypedList(toolbarlib::IPropertyList* parameters)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> typed;
    if (parameters != nullptr)
        rt::Supports(parameters, typed);
    return typed;
}

std::wstring StringDef(toolbarlib::ITypedPropertyList* list, const wchar_t* name)
{
    if (list == nullptr)
        return {};
    rt::TBStr value;
    value.Attach(list->GetStringDef(rt::TBStr(std::wstring_view(name)).Get(), nullptr));
    return value.ToWString();
}

// The running module's version record; nil when it has none.
std::optional<TVeltraneVersionInfo> ModuleVersion()
{
    try {
        return TVeltraneVersionInfo();
    } catch (const rt::Exception&) {
        return std::nullopt;
    }
}

// The localised format filled with the texts; the format itself when it does not take them.
std::string FormatText(const std::string& format, std::initializer_list<rt::TVarRec> args)
{
    try {
        return rt::Format(format, args);
    } catch (const rt::Exception&) {
        return format;
    }
}

} // namespace

std::shared_ptr<IToolbarDialogs> SetToolbarDialogs(std::shared_ptr<IToolbarDialogs> dialogs)
{
    std::lock_guard<std::mutex> guard(DialogsMutex());
    return std::exchange(DialogsSlot(), std::move(dialogs));
}

std::shared_ptr<IToolbarDialogs> GetToolbarDialogs()
{
    std::lock_guard<std::mutex> guard(DialogsMutex());
    return DialogsSlot();
}

namespace {

enum class TApplicationAction {
    UninstallToolbar,
    LoadPreferences,
    DisplayAbout,
    RefreshToolbar,
    LogMessage,
    Unknown
};

const TActionTable<TApplicationAction> kApplicationActions = {
    {L"UninstallToolbar", TApplicationAction::UninstallToolbar},
    {L"LoadPreferences", TApplicationAction::LoadPreferences},
    {L"DisplayAbout", TApplicationAction::DisplayAbout},
    {L"RefreshToolbar", TApplicationAction::RefreshToolbar},
    {L"LogMessage", TApplicationAction::LogMessage},
};

} // namespace

HRESULT TApplicationActions::DoGetActionNames(std::wstring& names)
{
    kApplicationActions.AppendNames(names);
    return S_OK;
}

HRESULT TApplicationActions::DoExecuteAction(const std::wstring& name,
                                             toolbarlib::IPropertyList* parameters,
                                             rt::Variant& result)
{
    result.Clear();
    using Action = TApplicationAction;
    switch (kApplicationActions.Find(name, Action::Unknown)) {
    case Action::UninstallToolbar:
        return UninstallToolbar();
    case Action::LoadPreferences:
        return LoadPreferences(parameters);
    case Action::DisplayAbout:
        return DisplayAbout(parameters);
    case Action::RefreshToolbar:
        return RefreshToolbar();
    case Action::LogMessage:
        return LogMessage(parameters);
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown Application action name: " + name);
    return E_FAIL;
}

HRESULT TApplicationActions::UninstallToolbar()
{
    const std::shared_ptr<toolbarlib::TBrandingManager> branding = toolbarlib::GetBrandingManager();
    const std::string file =
        toolbarlib::GetBrandingFolder() +
        (branding && branding->Section() ? branding->Section()->UninstallToolbarExecutableName()
                                         : std::string());
    const HINSTANCE started =
        ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(started) <= 32 ? E_FAIL : S_OK;
}

HRESULT TApplicationActions::LoadPreferences(toolbarlib::IPropertyList* parameters)
{
    const std::wstring section = StringDef(TypedList(parameters).Get(), L"ActiveSection");
    const std::shared_ptr<IToolbarDialogs> dialogs = GetToolbarDialogs();
    if (!dialogs) {
        SendTraceMessage(1, L"No options dialog for action LoadPreferences");
        return E_FAIL;
    }

    const std::shared_ptr<toolbarlib::TBrandingManager> branding = toolbarlib::GetBrandingManager();
    const rt::ComPtr<IStorage> skinStorage =
        branding ? branding->OpenSubStorage("DefaultSkin") : rt::ComPtr<IStorage>();
    const auto skin =
        rt::MakeComObject<toolbarlib::TQPXStorageDynamicSkin>(skinStorage.Get(), "DefaultSkin");
    skin->RegisterSkinFile("OptionFormToolbar.skin", "OptionFormToolbar.skin",
                           toolbarlib::skTabControl);
    skin->RegisterSkinFile("OptionFormBackground.skin", "OptionFormBackground.skin",
                           toolbarlib::skPanel);

    rt::ComPtr<IKVOControls> preferences;
    if (ComponentEngine() != nullptr) {
        rt::ComPtr<IUnknown> controls;
        if (ComponentEngine()->GetPreferencesControls(controls.GetAddressOf()) == S_OK && controls)
            rt::Supports(controls.Get(), preferences);
    }
    if (!dialogs->ShowOptionsDialog(preferences.Get(), skin.Get(), section))
        return S_FALSE;
    SetValueText(L"SavedPreferences", rt::AnsiToWide(rt::DateTimeToStr(rt::Now())), true, 0);
    return S_OK;
}

HRESULT TApplicationActions::DisplayAbout(toolbarlib::IPropertyList* parameters)
{
    const rt::ComPtr<toolbarlib::ITypedPropertyList> list = TypedList(parameters);
    const auto text = [&](const wchar_t* name) {
        return rt::WideToAnsi(StringDef(list.Get(), name));
    };
    const std::string copyright = text(L"CopyrightString");
    const std::string copyrightDescription = text(L"CopyrightDescriptionString");
    homeUrl_ = StringDef(list.Get(), L"HomeURL");
    const std::string homeDisplay = text(L"HomeURLDisplayString");
    informationUrl_ = StringDef(list.Get(), L"InformationURL");
    const std::string informationDisplay = text(L"InformationURLDisplayString");
    containerType_ = StringDef(list.Get(), L"ContainerType");
    const std::string majorVersion = text(L"MajorVersion");
    const std::string minorVersion = text(L"MinorVersion");
    const std::string version = text(L"Version");
    const std::string buildNumber = text(L"BuildNumber");
    const std::string title = text(L"Title");

    std::unique_ptr<forms::TGraphic> icon;
    const std::wstring iconName = StringDef(list.Get(), L"Icon");
    if (!iconName.empty() && LiveContentEngine() != nullptr) {
        rt::ComPtr<IStream> stream;
        if (SUCCEEDED(LiveContentEngine()->OpenFile(iconName.c_str(), stream.GetAddressOf())) &&
            stream) {
            icon = toolbarlib::CreateGraphicFromStream(stream.Get(),
                                                       forms::TIcon::StaticClassInfo(), 0, 0);
            if (icon && icon->Empty())
                icon.reset();
        }
    }

    const std::optional<TVeltraneVersionInfo> module = ModuleVersion();
    std::string versionText = !majorVersion.empty() && !minorVersion.empty()
                                  ? majorVersion + "." + minorVersion
                                  : version;
    if (versionText.empty() && module)
        versionText = module->VersionText;
    std::string buildText = buildNumber;
    if (buildText.empty() && module)
        buildText = module->BuildNumber;

    const std::shared_ptr<toolbarlib::TBrandingManager> branding = toolbarlib::GetBrandingManager();
    const std::string displayName =
        branding ? branding->GetResourceString("IEToolbar_SDisplayName") : std::string();
    std::string shortName =
        branding ? branding->GetResourceString("IEToolbar_SShortDisplayName") : std::string();
    if (shortName.empty())
        shortName = displayName;

    const std::shared_ptr<toolbarlib::TResourcestringsRepositoryObject> texts =
        toolbarlib::GetResourcestringsRepository();
    const std::string versionLine =
        FormatText(texts->Text(31), {versionText.c_str(), buildText.c_str()});
    const std::string productCode = module ? module->ProductCode : std::string();
    const std::string moduleBuild = module ? module->BuildNumber : std::string();
    const std::string languageCode = module ? module->LanguageCode : std::string();
    const std::string versionHint =
        FormatText(texts->Text(32), {versionText.c_str(), productCode.c_str(), moduleBuild.c_str(),
                                     languageCode.c_str()});

    const std::shared_ptr<IToolbarDialogs> dialogs = GetToolbarDialogs();
    if (!dialogs) {
        SendTraceMessage(1, L"No about box for action DisplayAbout");
        return S_OK;
    }
    dialogs->ShowAboutBox(
        nullptr, shortName, displayName,
        [this](rt::TPersistent* sender) { OpenInformationURL(sender); }, informationDisplay,
        rt::WideToAnsi(informationUrl_), title,
        [this](rt::TPersistent* sender) { OpenHomeURL(sender); },
        dynamic_cast<forms::TIcon*>(icon.get()), false, copyrightDescription, homeDisplay,
        copyright, 0, rt::WideToAnsi(homeUrl_), std::string(), versionHint, versionLine);
    return S_OK;
}

void TApplicationActions::OpenLink(const std::wstring& url)
{
    bool firefox = false;
    if (rt::WideSameText(containerType_, L"Firefox")) {
        try {
            TWebBrowserFirefox* browser = GetWebBrowserList().FindByClass<TWebBrowserFirefox>();
            firefox = browser != nullptr && browser->IsInstalled();
        } catch (const rt::Exception&) {
            firefox = false;
        }
    }
    if (firefox)
        toolbarlib::OpenUrlInFirefox(rt::WideToAnsi(url));
    else
        toolbarlib::OpenUrlInNewIEWindow(rt::WideToAnsi(url));
}

void TApplicationActions::OpenHomeURL(rt::TPersistent*)
{
    OpenLink(homeUrl_);
}

void TApplicationActions::OpenInformationURL(rt::TPersistent*)
{
    OpenLink(informationUrl_);
}

HRESULT TApplicationActions::RefreshToolbar()
{
    if (ComponentEngine() == nullptr)
        return S_OK;
    rt::ComPtr<IUnknown> unknown;
    rt::ComPtr<IKVOControls> controls;
    if (ComponentEngine()->GetControls(unknown.GetAddressOf()) != S_OK || !unknown ||
        !rt::Supports(unknown.Get(), controls))
        return S_OK;
    int count = 0;
    controls->GetCount(count);
    for (int index = 0; index < count; ++index) {
        rt::ComPtr<IKVOControl> control;
        rt::ComPtr<IKVOControlPath> path;
        std::wstring id;
        if (FAILED(controls->GetItem(index, control)) || !control ||
            !rt::Supports(control.Get(), path) || FAILED(path->GetFullId(id)))
            continue;
        rt::Variant ignored;
        control->ExecuteAction(id + L".Refresh", toolbarlib::NewPropertyList().Get(), ignored);
    }
    return S_OK;
}

HRESULT TApplicationActions::LogMessage(toolbarlib::IPropertyList* parameters)
{
    static const struct {
        const wchar_t* Type;
        int Level;
    } levels[] = {{L"Error", 1}, {L"Warning", 0}, {L"Information", 2}};
    std::wstring type, text;
    if (ReadStringParameter(parameters, L"LogMessage", L"Type", 1, type, false, true) !=
        TParameterRead::Read)
        return E_FAIL;
    int level = -1;
    for (const auto& entry : levels)
        if (type == entry.Type)
            level = entry.Level;
    if (level < 0) {
        SendTraceMessage(1, L"Unsupported value for the \"LogMessage\"  action's \"Type\" "
                            L"parameter: \"" +
                                type + L"\".");
        return E_FAIL;
    }
    if (ReadStringParameter(parameters, L"LogMessage", L"Text", 1, text, false, true) !=
        TParameterRead::Read)
        return E_FAIL;
    SendTraceMessage(level, text);
    return S_OK;
}

} // namespace toolbarengine
