#include "toolbar/host/librarystartup.h"

#include "forms/drawing/screen.h"
#include "foundation/system/pages.h"
#include "foundation/system/sysinfo.h"
#include "foundation/windows/uihooks.h"
#include "runtime/com/comserver.h"
#include "runtime/core/exceptions.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "toolbar/controls/options/toolbardialogsimpl.h"
#include "toolbar/engine/providers/firefoxactions.h"
#include "toolbar/engine/internetexplorer/ieband.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/engine/providers/toolbardialogs.h"
#include "toolbar/engine/providers/usagereporting.h"
#include "toolbar/host/firefoxcontainer.h"
#include "toolbar/host/iebandinstall.h"
#include "toolbar/host/oldtoolbars.h"
#include "toolbar/host/toolbarform.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/controls/comboboxwrapper.h"
#include "toolbar/lib/branding/resourcestringsrepository.h"
#include "toolbar/lib/branding/tracesink.h"

#include <functional>
#include <mutex>

namespace toolbarhost {

namespace {

using toolbarlib::SendTraceMessage;

constexpr wchar_t kBandDescription[] = L"Dovirir IDIrodadu";

struct TStartupState {
    std::mutex lock;
    bool started = false;
    CLSID bandClass = GUID_NULL;
};

TStartupState& State()
{
    static TStartupState state;
    return state;
}

// Bands handed to clients count among the server's live objects: while one lives the library
// stays loaded.
class TServerToolbarBand final : public TIEToolbarBand {
public:
    explicit TServerToolbarBand(TToolbarFormCreator creator) : TIEToolbarBand(std::move(creator))
    {
        rt::ComServer().ObjectCreated();
    }
    ~TServerToolbarBand() override { rt::ComServer().ObjectDestroyed(); }
};

// One step of the start-up: a failure is traced and the later steps still run.
void Step(const char* what, const std::function<void()>& step)
{
    try {
        step();
    } catch (const rt::Exception& e) {
        SendTraceMessage(1, std::string("Library start-up: ") + what + " failed: " + e.Message());
    } catch (...) {
        SendTraceMessage(1, std::string("Library start-up: ") + what + " failed.");
    }
}

HCURSOR CopyWinHelpHandCursor()
{
    const std::string file = rt::IncludeTrailingBackslash(GetWindowsFolder()) + "winhlp32.exe";
    const HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return nullptr;
    HCURSOR copy = nullptr;
    if (const HCURSOR cursor = LoadCursorA(module, MAKEINTRESOURCEA(106)))
        copy = CopyCursor(cursor);
    FreeLibrary(module);
    return copy;
}

TExportEntryHook& ExportEntryHook()
{
    static TExportEntryHook hook;
    return hook;
}

} // namespace

// The library's units expect COM on the thread that starts them (the trace sink's server, MSXML
// for the repository), and a rundll32 caller has none. It cannot be initialised while the library
// loads nor uninitialised while it unloads (both under the loader lock): a thread that had COM
// already gives the extra count back at once, one without keeps COM until it ends.
void InitializeCallersCom()
{
    if (CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_FALSE)
        CoUninitialize();
}

void ExportEntered(const char* name)
{
    if (const TExportEntryHook& hook = ExportEntryHook())
        hook(name);
}

TExportEntryHook SetExportEntryHook(TExportEntryHook hook)
{
    std::swap(ExportEntryHook(), hook);
    return hook;
}

CLSID RegisterToolbarBandFactory(TToolbarFormCreator creator)
{
    const auto branding = toolbarlib::GetBrandingManager();
    const std::string text =
        branding && branding->Section() ? branding->Section()->TessaroClassID() : std::string();
    CLSID classID = GUID_NULL;
    try {
        classID = rt::StringToGUID(text);
    } catch (const rt::Exception&) {
        classID = GUID_NULL;
    }
    if (classID == GUID_NULL) {
        SendTraceMessage(1, "The branding names no TessaroClassID (\"" + text +
                                "\"); the toolbar band is not offered.");
        return GUID_NULL;
    }
    rt::ComServer().RegisterFactory(
        classID, L"", kBandDescription, rt::ciMultiInstance, rt::tmApartment,
        [creator = std::move(creator)]() -> rt::ComPtr<IUnknown> {
            const auto band = rt::MakeComObject<TServerToolbarBand>(creator);
            return rt::ComPtr<IUnknown>(band->GetUnknown());
        });
    return classID;
}

void SetHandPointCursor()
{
    const HCURSOR cursor = IsWindowsVersionAtLeast(OSVersionWindows2000)
                               ? LoadCursorA(nullptr, MAKEINTRESOURCEA(32649)) // IDC_HAND
                               : CopyWinHelpHandCursor();
    if (cursor != nullptr)
        forms::Screen().SetCursors(forms::crHandPoint, cursor);
}

void EnsureLibraryStarted()
{
    TStartupState& state = State();
    std::lock_guard guard(state.lock);
    if (state.started)
        return;
    state.started = true;
    InitializeCallersCom();
    Step("the forms hooks", InstallFormsHooks);
    Step("the combo-box hooks", toolbarlib::InstallComboBoxHooks);
    Step("the hand cursor", SetHandPointCursor);
    // The page door's refusals (an elevated run that cannot give a page to the desktop's user).
    Step("the page log",
         [] { SetPageLog([](const std::string& line) { SendTraceMessage(1, line); }); });
    Step("the engine's hand-ins", [] {
        toolbarengine::SetIEToolbarBandSwitch(std::make_shared<TIEToolbarBandSwitch>());
        toolbarengine::SetFirefoxIntegration(std::make_shared<TFirefoxIntegration>());
        toolbarengine::SetToolbarDialogs(std::make_shared<toolbarcontrols::TToolbarDialogs>());
    });
    Step("the toolbar band's class factory",
         [&state] { state.bandClass = RegisterToolbarBandFactory(NewToolbarForm); });
}

bool LibraryStarted()
{
    TStartupState& state = State();
    std::lock_guard guard(state.lock);
    return state.started;
}

void FinalizeLibrary()
{
    TStartupState& state = State();
    std::lock_guard guard(state.lock);
    if (!state.started)
        return;
    state.started = false;
    // Best effort: the library is going whatever fails here.
    try {
        if (state.bandClass != GUID_NULL)
            rt::ComServer().UnregisterFactory(state.bandClass);
        state.bandClass = GUID_NULL;
        toolbarengine::SetToolbarDialogs(nullptr);
        toolbarengine::SetFirefoxIntegration(nullptr);
        toolbarengine::SetIEToolbarBandSwitch(nullptr);
        // Called from DllMain under the loader lock: what is freed here is this library's own
        // (registry keys, files, memory) and calls no COM and waits on no thread. A manager
        // whose upload still runs would cancel it through the system's transfer: it is left
        // (DllCanUnloadNow answers no while it runs, so only a host that frees the library on
        // its own gets here with one).
        toolbarlib::ReleaseResourcestringsRepository();
        if (!toolbarengine::IEToolbarUploadRunning())
            toolbarengine::ReleaseIEToolbarReportingManager();
        toolbarengine::ReleaseToolbarConfig();
        ReleaseOldToolbarsConfig();
    } catch (...) {
        // Clean-up on the way out: nothing is left to tell, and the library goes regardless.
    }
}

} // namespace toolbarhost
