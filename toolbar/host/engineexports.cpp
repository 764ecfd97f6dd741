#include "toolbar/host/engineexports.h"

#include "foundation/files/filetools.h"
#include "network/repository/livecontentengine.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/core/exceptions.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/componentengine.h"
#include "toolbar/host/repositoryaccess.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/branding/tracesink.h"

#include <atomic>

namespace {

using toolbarlib::SendTraceMessage;

std::atomic<long> g_liveContentEngines{0};

// The library must stay loaded while a live-content engine it handed out exists.
class TCountedLiveContentEngine final : public TLiveContentEngine {
public:
    explicit TCountedLiveContentEngine(const std::string& publicKey)
        : TLiveContentEngine(true, publicKey)
    {
        ++g_liveContentEngines;
    }
    ~TCountedLiveContentEngine() override { --g_liveContentEngines; }
};

std::wstring Text(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

// The stream from its start in a new temporary file; the file's name, or empty on failure
// (a file already made is deleted again).
std::wstring WriteTempConfig(IStream* stream)
{
    return WriteStreamToTempFile(stream, L"TempConfig");
}

// Why the export failed, to the trace; a trace that cannot be made is left out.
void TraceFailure(const char* name)
{
    try {
        SendTraceMessage(1, std::string(name) + " failed: " + rt::DescribeCurrentException());
    } catch (...) {
        // Out of memory for the line, say: the answer still says the export failed.
    }
}

} // namespace

extern "C" void STDMETHODCALLTYPE CreateComponentEngine(const wchar_t* toolbarDefinitionPath,
                                                        const wchar_t* preferencesDefinitionPath,
                                                        ILiveContentEngine* liveContentEngine,
                                                        HRESULT* startResult,
                                                        const wchar_t* instanceName,
                                                        IComponentEngine** engine)
{
    if (engine)
        *engine = nullptr;
    if (startResult)
        *startResult = E_FAIL;
    if (!engine || !startResult)
        return;
    try {
        auto made = rt::MakeComObject<toolbarengine::TComponentEngine>(Text(instanceName));
        // The caller gets the engine even when start-up fails and decides about Finalize.
        *engine = made.Get();
        (*engine)->AddRef();
        *startResult =
            made->Initialize(rt::TBStr(Text(toolbarDefinitionPath)).Get(),
                             rt::TBStr(Text(preferencesDefinitionPath)).Get(), liveContentEngine);
    } catch (...) {
        *startResult = rt::ResultFromCaughtException(E_FAIL);
        TraceFailure("CreateComponentEngine");
    }
}

extern "C" HRESULT STDMETHODCALLTYPE GetComponentEngine(const wchar_t* toolbarDefinitionName,
                                                        const wchar_t* preferencesDefinitionName,
                                                        const wchar_t* instanceName,
                                                        ILiveContentEngine* liveContentEngine,
                                                        IComponentEngine** engine)
{
    if (!engine)
        return E_POINTER;
    *engine = nullptr;
    HRESULT result = E_FAIL;
    rt::ComPtr<IComponentEngine> made;
    std::wstring toolbarFile, preferencesFile;
    try {
        if (liveContentEngine) {
            rt::ComPtr<IStream> toolbar, preferences;
            if (liveContentEngine->OpenFile(Text(toolbarDefinitionName).c_str(),
                                            toolbar.GetAddressOf()) == S_OK &&
                toolbar) {
                liveContentEngine->OpenFile(Text(preferencesDefinitionName).c_str(),
                                            preferences.GetAddressOf());
            } else {
                // The branding names both files when the given toolbar name is not there.
                toolbar.Reset();
                const auto branding = toolbarlib::GetBrandingManager();
                if (const auto* section = branding ? branding->Section() : nullptr) {
                    if (liveContentEngine->OpenFile(
                            rt::AnsiToWide(section->BarConfigFileName()).c_str(),
                            toolbar.GetAddressOf()) == S_OK &&
                        toolbar)
                        liveContentEngine->OpenFile(
                            rt::AnsiToWide(section->PreferencesConfigFileName()).c_str(),
                            preferences.GetAddressOf());
                }
            }
            if (toolbar && preferences) {
                toolbarFile = WriteTempConfig(toolbar.Get());
                preferencesFile = WriteTempConfig(preferences.Get());
                if (!toolbarFile.empty() && !preferencesFile.empty())
                    CreateComponentEngine(toolbarFile.c_str(), preferencesFile.c_str(),
                                          liveContentEngine, &result, instanceName,
                                          made.GetAddressOf());
            }
        }
    } catch (...) {
        result = rt::ResultFromCaughtException(E_FAIL);
        TraceFailure("GetComponentEngine");
    }
    if (!toolbarFile.empty())
        DeleteFileWhereNamed(toolbarFile);
    if (!preferencesFile.empty())
        DeleteFileWhereNamed(preferencesFile);
    try {
        if (result != S_OK) {
            if (made)
                made->Finalize();
            return result;
        }
    } catch (...) {
        TraceFailure("GetComponentEngine");
        return rt::ResultFromCaughtException(E_FAIL);
    }
    *engine = made.Detach();
    return result;
}

extern "C" HRESULT STDMETHODCALLTYPE GetLiveContentEngine(ILiveContentEngine** engine)
{
    if (!engine)
        return E_POINTER;
    *engine = nullptr;
    try {
        const auto branding = toolbarlib::GetBrandingManager();
        const toolbarlib::TApplicationCoreConfig* section =
            branding ? branding->Section() : nullptr;
        auto made = rt::MakeComObject<TCountedLiveContentEngine>(
            branding ? toolbarhost::RepositoryPublicKey(*branding) : std::string());
        // Handed out before start-up: on the failures below the caller holds it already.
        *engine = made.Get();
        (*engine)->AddRef();

        if (!branding || FAILED(toolbarhost::InitializeRepository(made.Get(), *branding))) {
            SendTraceMessage(1, "Unable to initialize file repository");
            return E_FAIL;
        }
        if (FAILED(made->CheckIntegrity())) {
            SendTraceMessage(1, "File repository integrity check failed.");
            return E_FAIL;
        }
        if (!(section && section->DisableLCEUpdate()))
            made->StartUpdate();
        return S_OK;
    } catch (...) {
        TraceFailure("GetLiveContentEngine");
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

long EngineObjectsAlive()
{
    return toolbarengine::TComponentEngine::LiveCount() + g_liveContentEngines.load();
}
