#include "ui/controls/helpctrl.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "forms/framework/application.h"
#include "forms/standardcontrols/dialogs.h"
#include "foundation/files/filetools.h"
#include "foundation/system/browser.h"
#include "runtime/core/handles.h"
#include "runtime/core/systemlibraries.h"
#include "runtime/core/seam.h"
#include "runtime/files/inifiles.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/stream.h"
#include "runtime/variants/variant.h"

#include <memory>
#include <mutex>
#include <utility>

namespace ui {

namespace {

constexpr uint32_t kRequestInterval = 500;
constexpr const char* kMappingSection = "HelpFileMapping";
constexpr const char* kContextPlaceholder = "@CONTEXTID@";

using THtmlHelpA = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

struct THtmlHelpBinding {
    std::once_flag attempted;
    rt::TLibraryHandle module;
    THtmlHelpA htmlHelp = nullptr;
};

THtmlHelpBinding& Binding()
{
    static THtmlHelpBinding binding;
    return binding;
}

rt::TSeam<THelpSettingsSource>& SettingsSource()
{
    static rt::TSeam<THelpSettingsSource> seam;
    return seam;
}

rt::TSeam<THelpUrlOpener>& UrlOpener()
{
    static rt::TSeam<THelpUrlOpener> seam;
    return seam;
}

rt::TSeam<THelpTickSource>& TickSource()
{
    static rt::TSeam<THelpTickSource> seam;
    return seam;
}

rt::TSeam<THtmlHelpOverride>& HtmlHelpOverride()
{
    static rt::TSeam<THtmlHelpOverride> seam;
    return seam;
}

uint32_t CurrentTick()
{
    const THelpTickSource source = TickSource().Get();
    return source ? source() : GetTickCount();
}

void OpenHelpUrl(const std::string& url)
{
    if (const THelpUrlOpener opener = UrlOpener().Get())
        opener(url);
    else
        OpenUrl(rt::Variant(url), false, false);
}

std::string ProgramFolder()
{
    // The program's name as its own-files check settled it, where one did.
    const std::string folder = AnsiModuleFileName(nullptr);
    const auto slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Every occurrence of the placeholder, in any case, becomes the context id.
std::string FillContextId(const std::string& url, int contextId)
{
    const std::string placeholder = kContextPlaceholder;
    const std::string id = std::to_string(contextId);
    std::string result;
    size_t at = 0;
    while (at < url.size()) {
        if (url.size() - at >= placeholder.size() &&
            CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, url.c_str() + at,
                           static_cast<int>(placeholder.size()), placeholder.c_str(),
                           static_cast<int>(placeholder.size())) == CSTR_EQUAL) {
            result += id;
            at += placeholder.size();
        } else {
            result += url[at++];
        }
    }
    return result;
}

void Warn(const std::string& text)
{
    forms::MessageDlg(text, forms::mtWarning, forms::MsgDlgBtn(forms::mbOK));
}

std::unique_ptr<THelpCtrl>& Instance()
{
    static std::unique_ptr<THelpCtrl> instance;
    return instance;
}

} // namespace

// --- the HTML Help binding ---------------------------------------------------------------------

void LoadHtmlHelp()
{
    auto& binding = Binding();
    std::call_once(binding.attempted, [&binding] {
        binding.module.Reset(rt::LoadSystemLibrary(L"HHCtrl.OCX"));
        if (binding.module.Get() != nullptr)
            binding.htmlHelp = reinterpret_cast<THtmlHelpA>(
                reinterpret_cast<void*>(GetProcAddress(binding.module.Get(), "HtmlHelpA")));
    });
}

bool IsHtmlHelpAvailable()
{
    if (HtmlHelpOverride().Get())
        return true;
    LoadHtmlHelp();
    return Binding().htmlHelp != nullptr;
}

HWND CallHtmlHelp(HWND caller, const std::string& file, UINT command, DWORD_PTR data)
{
    if (const THtmlHelpOverride hook = HtmlHelpOverride().Get())
        return hook(caller, file.c_str(), command, data);
    LoadHtmlHelp();
    if (Binding().htmlHelp == nullptr)
        return nullptr;
    return Binding().htmlHelp(caller, file.c_str(), command, data);
}

// --- THelpCtrl -------------------------------------------------------------------------------

bool THelpCtrl::ShowContext(int contextId)
{
    bool handled = false;
    return ShowHelp(1, contextId, handled);
}

bool THelpCtrl::ShowHelp(int kind, int contextId, bool& handled)
{
    handled = false;
    if (kind != 1)
        return true;
    const THelpSettingsSource source = SettingsSource().Get();
    const THelpSettings settings = source ? source() : ReadHelpSettings();
    if (settings.DisableHelpContents)
        return true;

    // Double clicks on a help link ask twice: one request per half second (the counter may
    // wrap, which counts as a new request).
    const uint32_t now = CurrentTick();
    if (!(now - lastRequestTick_ > kRequestInterval || now < lastRequestTick_))
        return true;
    lastRequestTick_ = now;

    const std::string folder = ProgramFolder();
    if (settings.HasHelpFileMapping) {
        rt::TStringList lines;
        lines.SetText(settings.HelpFileMapping);
        rt::TMemIniFile mapping("");
        mapping.SetStrings(lines);
        std::string name = mapping.ReadString(kMappingSection, std::to_string(contextId), "");
        if (name.empty() || !FileExists(folder + name))
            name = mapping.ReadString(kMappingSection, "0", "");
        if (!name.empty() && FileExists(folder + name))
            OpenHelpUrl(folder + name);
        return true;
    }

    const std::string url =
        !settings.WebHelpUrl.empty() ? settings.WebHelpUrl : settings.ApplicationHelpUrl;
    const std::string& file = settings.HelpFileName;
    if (!url.empty()) {
        const bool localFile = !file.empty() && FileExists(folder + file);
        if (!localFile || settings.WebHelpUrlByPolicy) {
            OpenHelpUrl(FillContextId(url, contextId));
            return true;
        }
    }
    ShowHtmlHelp(folder + file, contextId);
    return true;
}

void THelpCtrl::ShowHtmlHelp(const std::string& file, int contextId)
{
    if (!IsHtmlHelpAvailable()) {
        Warn("Internet Explorer 3.02 (or later) is required to view the HTML help file.");
        return;
    }
    if (contextId == 0)
        contextId = 10;
    if (helpWindow_ != nullptr && IsWindow(helpWindow_)) {
        ShowWindow(helpWindow_, IsIconic(helpWindow_) ? SW_RESTORE : SW_SHOW);
        SetForegroundWindow(helpWindow_);
        return;
    }
    helpWindow_ =
        CallHtmlHelp(nullptr, file, HH_HELP_CONTEXT_CMD, static_cast<DWORD_PTR>(contextId));
    if (helpWindow_ == nullptr)
        helpWindow_ = CallHtmlHelp(nullptr, file, HH_DISPLAY_TOPIC_CMD, 0);
    if (helpWindow_ == nullptr)
        Warn("Unable to open the help file.");
}

THelpCtrl* GetHelpCtrl()
{
    auto& instance = Instance();
    if (!instance)
        instance = std::make_unique<THelpCtrl>();
    return instance.get();
}

void InstallApplicationHelp()
{
    if (forms::Application().OnHelp)
        return;
    forms::Application().OnHelp = [](WORD command, int data, bool& callHelp) {
        return GetHelpCtrl()->ShowHelp(command, data, callHelp);
    };
}

// --- settings ----------------------------------------------------------------------------------

THelpSettings ReadHelpSettings()
{
    THelpSettings settings;
    TBrandingManager* branding = GetBrandingManager();
    if (TApplicationCoreConfig* core = branding->ApplicationCore()) {
        settings.DisableHelpContents = core->DisableHelpContents();
        settings.HelpFileName = core->HelpFileName();
    }
    rt::TMemoryStream mapping;
    if (branding->ReadBrandingFileToStream({}, "HelpFileMapping.ini", mapping)) {
        settings.HasHelpFileMapping = true;
        settings.HelpFileMapping.resize(static_cast<size_t>(mapping.Size()));
        mapping.SetPosition(0);
        if (!settings.HelpFileMapping.empty())
            mapping.ReadBuffer(settings.HelpFileMapping.data(),
                               static_cast<int64_t>(settings.HelpFileMapping.size()));
    }
    settings.ApplicationHelpUrl = branding->GetResourceString("ApplicationHelp_Url");
    if (TAppConfig* config = GetAppConfig()) {
        TGPOApplicationUserConfigSection& user = config->GPOEnabledUserConfig();
        settings.WebHelpUrl = user.WebHelpUrl();
        settings.WebHelpUrlByPolicy = user.IsPolicyValueDefined("WebHelpUrl");
    }
    return settings;
}

// --- seams -------------------------------------------------------------------------------------

THelpSettingsSource SetHelpSettingsSource(THelpSettingsSource source)
{
    return SettingsSource().Set(std::move(source));
}

THelpUrlOpener SetHelpUrlOpener(THelpUrlOpener opener)
{
    return UrlOpener().Set(std::move(opener));
}

THelpTickSource SetHelpTickSource(THelpTickSource source)
{
    return TickSource().Set(std::move(source));
}

THtmlHelpOverride SetHtmlHelpOverride(THtmlHelpOverride hook)
{
    return HtmlHelpOverride().Set(std::move(hook));
}

} // namespace ui
