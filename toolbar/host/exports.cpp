// The library's exported functions (Tessaro.def). Each starts the library (once), runs the
// operation of toolbar_host and catches everything: nothing but its answer leaves the library.
// What would escape is traced with its reason, and the export answers its failure code.
#include "toolbar/host/comregistration.h"
#include "toolbar/host/engineexports.h"
#include "toolbar/host/installeroperations.h"
#include "toolbar/host/librarystartup.h"
#include "runtime/com/comguard.h"
#include "runtime/com/comserver.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/providers/usagereporting.h"
#include "toolbar/host/toolbarform.h"
#include "toolbar/lib/branding/tracesink.h"

#include <windows.h>

namespace {

// Why the export failed, to the trace; a trace that cannot be made is left out.
void TraceEscaped(const char* name)
{
    try {
        toolbarlib::SendTraceMessage(1, std::string(name) +
                                            " failed: " + rt::DescribeCurrentException());
    } catch (...) {
        // Out of memory for the line, say: the answer still says the export failed.
    }
}

// The start-up, then the operation; what escapes answers the exception's own code where it
// carries one (keepCode), else E_FAIL. The objects these exports hand out live in the caller's
// apartment: a calling thread without COM keeps the apartment made for it.
template <class F> HRESULT Guarded(const char* name, F operation, bool keepCode = true)
{
    try {
        toolbarhost::InitializeCallersCom();
        toolbarhost::EnsureLibraryStarted();
        toolbarhost::ExportEntered(name);
        return operation();
    } catch (...) {
        TraceEscaped(name);
        return keepCode ? rt::ResultFromCaughtException(E_FAIL) : E_FAIL;
    }
}

// The same for the operations, which hand nothing out: COM for the length of the call, whatever
// the calling thread has (the start-up keeps it for the first thread, as for every export).
template <class F> HRESULT GuardedOperation(const char* name, F operation, bool keepCode = true)
{
    try {
        toolbarhost::EnsureLibraryStarted();
        const rt::TComInitGuard com;
        toolbarhost::ExportEntered(name);
        return operation();
    } catch (...) {
        TraceEscaped(name);
        return keepCode ? rt::ResultFromCaughtException(E_FAIL) : E_FAIL;
    }
}

} // namespace

// ---- the COM server
// ------------------------------------------------------------------------------

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classID, REFIID iid, void** object)
{
    if (object != nullptr)
        *object = nullptr;
    return Guarded("DllGetClassObject",
                   [&] { return toolbarhost::GetClassObject(classID, iid, object); });
}

// Asks nothing of the start-up: the answer depends only on what lives (an upload in flight
// included: the system holds its callback). Before a yes, the trace server is released here,
// since the unload's own finalisation runs under the loader lock, where COM must not be called.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    try {
        toolbarhost::ExportEntered("DllCanUnloadNow");
        if (EngineObjectsAlive() > 0 || !rt::ComServer().CanUnload() ||
            toolbarengine::IEToolbarUploadRunning())
            return S_FALSE;
        toolbarlib::ReleaseTraceServer();
        return S_OK;
    } catch (...) {
        TraceEscaped("DllCanUnloadNow");
        return S_FALSE; // in doubt the library stays loaded
    }
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer()
{
    return GuardedOperation("DllRegisterServer", toolbarhost::RegisterServer);
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    return GuardedOperation("DllUnregisterServer", toolbarhost::UnregisterServer);
}

extern "C" HRESULT STDAPICALLTYPE CreatePlugin(CLSID classID, IClassFactory** factory)
{
    if (factory != nullptr)
        *factory = nullptr;
    return Guarded("CreatePlugin",
                   [&] { return toolbarhost::CreatePluginFactory(classID, factory); });
}

extern "C" HRESULT STDAPICALLTYPE CreateToolbar(TWebBrowserExplorerBandFrm** form)
{
    if (form == nullptr)
        return E_POINTER;
    *form = nullptr;
    return Guarded("CreateToolbar", [&] {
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
    if (startResult != nullptr)
        *startResult = E_FAIL;
    if (engine != nullptr)
        *engine = nullptr;
    Guarded("CreateComponentEngine", [&] {
        CreateComponentEngine(toolbarDefinitionPath, preferencesDefinitionPath, liveContentEngine,
                              startResult, instanceName, engine);
        return S_OK;
    });
}

extern "C" HRESULT STDMETHODCALLTYPE StartedGetComponentEngine(
    const wchar_t* toolbarDefinitionName, const wchar_t* preferencesDefinitionName,
    const wchar_t* instanceName, ILiveContentEngine* liveContentEngine, IComponentEngine** engine)
{
    if (engine != nullptr)
        *engine = nullptr;
    return Guarded("GetComponentEngine", [&] {
        return GetComponentEngine(toolbarDefinitionName, preferencesDefinitionName, instanceName,
                                  liveContentEngine, engine);
    });
}

extern "C" HRESULT STDMETHODCALLTYPE StartedGetLiveContentEngine(ILiveContentEngine** engine)
{
    if (engine != nullptr)
        *engine = nullptr;
    return Guarded("GetLiveContentEngine", [&] { return GetLiveContentEngine(engine); });
}

// ---- the installer's exports
// ----------------------------------------------------------------------

// The rundll form: window, instance, command-line text, show command.
#define RUNDLL_EXPORT(name, operation)                                                             \
    extern "C" HRESULT STDAPICALLTYPE name(HWND, HINSTANCE, LPSTR, int)                            \
    {                                                                                              \
        return GuardedOperation(#name, operation);                                                 \
    }
// The same for the operations that answer E_FAIL for any exception.
#define RUNDLL_EXPORT_FAIL(name, operation)                                                        \
    extern "C" HRESULT STDAPICALLTYPE name(HWND, HINSTANCE, LPSTR, int)                            \
    {                                                                                              \
        return GuardedOperation(#name, operation, false);                                          \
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
    GuardedOperation("UninstallIEExplorerBar", toolbarhost::UninstallIEExplorerBarOperation);
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE HandleCommandLineParameters(const char* commandLine)
{
    return GuardedOperation("HandleCommandLineParameters",
                            [&] { return toolbarhost::HandleCommandLineParameters(commandLine); });
}

extern "C" HRESULT STDAPICALLTYPE ExecuteInstallerOperation(const char* name)
{
    return GuardedOperation("ExecuteInstallerOperation",
                            [&] { return toolbarhost::ExecuteInstallerOperation(name); });
}

extern "C" HRESULT STDAPICALLTYPE ExecuteInstallerOperationWithParam(HWND, HINSTANCE,
                                                                     LPSTR commandLine, int)
{
    // rundll32 hands the rest of its command line over, blanks included.
    return GuardedOperation("ExecuteInstallerOperationWithParam", [&] {
        const std::string name = rt::Trim(commandLine != nullptr ? commandLine : "");
        return toolbarhost::ExecuteInstallerOperation(name.c_str());
    });
}
