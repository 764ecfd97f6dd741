#include "toolbar/host/repositoryaccess.h"

#include "config/storages/streamstorage.h"
#include "network/repository/livecontentengine.h"
#include "runtime/streams/streams.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/tracesink.h"

namespace toolbarhost {

std::string RepositoryPublicKey(const toolbarlib::TBrandingManager& branding)
{
    rt::TStringStream key;
    const rt::ComPtr<IStream> adapter(new rt::TStreamAdapter(&key));
    if (!branding.ReadBrandingFile("Keys", "ContentRepository.key", adapter.Get()))
        return {};
    return key.DataString();
}

std::wstring RepositoryUpdateFolder(const toolbarlib::TBrandingManager& branding)
{
    const toolbarlib::TApplicationCoreConfig* core = branding.Section();
    return core ? rt::AnsiToWide(branding.ExpandPathMacros(core->FileRepositoryUpdateBaseFolder()))
                : std::wstring();
}

HRESULT InitializeRepository(ILiveContentEngine* engine, const toolbarlib::TBrandingManager& branding)
{
    const toolbarlib::TApplicationCoreConfig* core = branding.Section();
    if (engine == nullptr || core == nullptr)
        return E_FAIL;
    const std::wstring baseFolder =
        rt::AnsiToWide(branding.ExpandPathMacros(core->FileRepositoryBaseFolder()));
    const std::wstring updateFolder = RepositoryUpdateFolder(branding);
    const std::wstring mutexName = rt::AnsiToWide(core->FileRepositoryUpdaterMutexName());
    const std::wstring registryKey = rt::AnsiToWide(core->UserToolbarConfigKeyLocation());
    const LONG delay = rt::StrToIntDef(core->FileRepositoryUpdaterDelay(), 0);
    return engine->Initialize(baseFolder.c_str(), updateFolder.c_str(), L"",
                              L"VersionDefinition.xml", mutexName.c_str(), delay,
                              registryKey.c_str());
}

TRepositoryAccess::TRepositoryAccess()
{
    std::string reason;
    try {
        const auto branding = toolbarlib::GetBrandingManager();
        if (!branding || branding->Section() == nullptr)
            return;
        engine_ = rt::MakeComObject<TLiveContentEngine>(true, RepositoryPublicKey(*branding));
        initialized_ = InitializeRepository(engine_.Get(), *branding) == S_OK;
        if (initialized_)
            updateFolder_ = RepositoryUpdateFolder(*branding);
    } catch (const rt::Exception& e) {
        // The folders' macros could not be expanded, say: the repository stays closed.
        reason = e.Message();
        initialized_ = false;
    }
    // The failure's own line as it stands; why, when known, on a line of its own after it.
    if (!initialized_ && (engine_ || !reason.empty())) {
        toolbarlib::SendTraceMessage(1, "Unable to initialize file repository.");
        if (!reason.empty())
            toolbarlib::SendTraceMessage(1, reason);
    }
}

TRepositoryAccess::~TRepositoryAccess()
{
    // Best-effort shutdown: the operation's results are taken already.
    try {
        if (engine_)
            engine_->Uninitialize();
        engine_.Reset();
    } catch (...) {
        toolbarlib::SendTraceMessage(1, "Shutting down the file repository failed: " +
                                            rt::DescribeCurrentException());
    }
}

std::string TRepositoryAccess::ApplicationConfigText(const std::string& name) const
{
    rt::ComPtr<IStream> stream;
    if (!initialized_ ||
        FAILED(engine_->OpenFile(L"Config\\ApplicationConfig.ini", stream.GetAddressOf())) ||
        !stream)
        return {};
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    TReadOnlyStreamConfigStorage storage(stream.Get(), "ApplicationConfig");
    std::string value;
    return storage.ReadString(name, value) ? value : std::string();
}

} // namespace toolbarhost
