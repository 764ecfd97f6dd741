// The library's exported functions (Tessaro.def). Each starts the library (once), runs the
// operation of toolbar_host and catches everything: nothing but an HRESULT leaves the library.
#include "toolbar/host/comregistration.h"
#include "toolbar/host/engineexports.h"
#include "toolbar/host/installeroperations.h"
#include "toolbar/host/librarystartup.h"
#include "runtime/com/comserver.h"
#include "runtime/text/sysutils.h"
#include "toolbar/host/toolbarform.h"
#include "toolbar/lib/branding/tracesink.h"

#include <windows.h>

namespace {

template <class F> HRESULT Guarded(F operation)
{
    try {
        toolbarhost::EnsureLibraryStarted();
        return operation();
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

// For the exports whose callers are told E_FAIL for any exception; the trace says which.
template <class F> HRESULT GuardedFail(const char* name, F operation)
{
    try {
        toolbarhost::EnsureLibraryStarted();
        return operation();
    } catch (...) {
        toolbarlib::SendTraceMessage(1, std::string(name) +
                                            " failed: " + rt::DescribeCurrentException());
        return E_FAIL;
    }
}

} // namespace

// ---- the COM server
// ------------------------------------------------------------------------------

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classID, REFIID iid, void** object)
{
    if (object != nullptr)
        *object = nullptr;
    return Guarded([&] { return toolbarhost::GetClassObject(classID, iid, object); });
}

// Asks nothing of the start-up: the answer depends only on what lives.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    try {
        return EngineObjectsAlive() <= 0 && rt::ComServer().CanUnload() ? S_OK : S_FALSE;
    } catch (...) {
        return S_FALSE; // an export must not raise; in doubt the library stays loaded
    }
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer()
{
    return Guarded(toolbarhost::RegisterServer);
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    return Guarded(toolbarhost::UnregisterServer);
}

extern "C" HRESULT STDAPICALLTYPE CreatePlugin(CLSID classID, IClassFactory** factory)
{
    if (factory != nullptr)
        *factory = nullptr;
    return Guarded([&] { return toolbarhost::CreatePluginFactory(classID, factory); });
}

extern "C" HRESULT STDAPICALLTYPE CreateToolbar(TWebBrowserExplorerBandFrm** form)
{
    if (form == nullptr)
        return E_POINTER;
    *form = nullptr;
    return Guarded([&] {
        *form = CreateToolbarForm();
        return *form != nullptr ? S_OK : E_FAIL;
    });
}

// ---- the engine exports, with the start-up before them
// --------------------------------------------

extern "C" void STDMETHODCALLTYPE StartedCreateComponentEngine(
    const wchar_t* toolbarDefinitionPath, const wchar_t* preferencesDefinitionPath,
    ILiveContentEngine* liveContentEngine, HRESULT* startResult, const wchar_t* instanceName,
    IComponentEngine** engine)
{
    Guarded([&] {
        CreateComponentEngine(toolbarDefinitionPath, preferencesDefinitionPath, liveContentEngine,
                              startResult, instanceName, engine);
        return S_OK;
    });
}

extern "C" HRESULT STDMETHODCALLTYPE StartedGetComponentEngine(
    const wchar_t* toolbarDefinitionName, const wchar_t* preferencesDefinitionName,
    const wchar_t* instanceName, ILiveContentEngine* liveContentEngine, IComponentEngine** engine)
{
    return Guarded([&] {
        return GetComponentEngine(toolbarDefinitionName, preferencesDefinitionName, instanceName,
                                  liveContentEngine, engine);
    });
}

extern "C" HRESULT STDMETHODCALLTYPE StartedGetLiveContentEngine(ILiveContentEngine** engine)
{
    return Guarded([&] { return GetLiveContentEngine(engine); });
}

// ---- the installer's exports
// ----------------------------------------------------------------------

// The rundll form: window, instance, command-line text, show command.
#define RUNDLL_EXPORT(name, operation)                                                             \
    extern "C" HRESULT STDAPICALLTYPE name(HWND, HINSTANCE, LPSTR, int)                            \
    {                                                                                              \
        return Guarded(operation);                                                                 \
    }
// The same for the operations that answer E_FAIL for any exception.
#define RUNDLL_EXPORT_FAIL(name, operation)                                                        \
    extern "C" HRESULT STDAPICALLTYPE name(HWND, HINSTANCE, LPSTR, int)                            \
    {                                                                                              \
        return GuardedFail(#name, operation);                                                      \
    }

RUNDLL_EXPORT_FAIL(InstallIEToolbar, toolbarhost::InstallIEToolbarOperation)
RUNDLL_EXPORT_FAIL(UninstallIEToolbar, toolbarhost::UninstallIEToolbarOperation)
RUNDLL_EXPORT_FAIL(ShowIEToolbar, toolbarhost::ShowIEToolbarOperation)
RUNDLL_EXPORT_FAIL(HideIEToolbar, toolbarhost::HideIEToolbarOperation)
RUNDLL_EXPORT(InstallIEExplorerBar, toolbarhost::InstallIEExplorerBarOperation)
RUNDLL_EXPORT_FAIL(InstallFirefoxToolbar, toolbarhost::InstallFirefoxToolbarOperation)
RUNDLL_EXPORT_FAIL(UninstallFirefoxToolbar, toolbarhost::UninstallFirefoxToolbarOperation)
RUNDLL_EXPORT_FAIL(ExtractFirefoxToolbar, toolbarhost::ExtractFirefoxToolbarOperation)
RUNDLL_EXPORT_FAIL(DeleteFirefoxToolbar, toolbarhost::DeleteFirefoxToolbarOperation)

// Always S_OK, whatever the removal met (traced).
extern "C" HRESULT STDAPICALLTYPE UninstallIEExplorerBar(HWND, HINSTANCE, LPSTR, int)
{
    GuardedFail("UninstallIEExplorerBar", toolbarhost::UninstallIEExplorerBarOperation);
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE HandleCommandLineParameters(const char* commandLine)
{
    return Guarded([&] { return toolbarhost::HandleCommandLineParameters(commandLine); });
}

extern "C" HRESULT STDAPICALLTYPE ExecuteInstallerOperation(const char* name)
{
    return Guarded([&] { return toolbarhost::ExecuteInstallerOperation(name); });
}

extern "C" HRESULT STDAPICALLTYPE ExecuteInstallerOperationWithParam(HWND, HINSTANCE,
                                                                     LPSTR commandLine, int)
{
    // rundll32 hands the rest of its command line over, blanks included.
    return Guarded([&] {
        const std::string name = rt::Trim(commandLine != nullptr ? commandLine : "");
        return toolbarhost::ExecuteInstallerOperation(name.c_str());
    });
}
