#include "network/repository/livecontentengine.h"

#include "foundation/core/errorlog.h"
#include "network/repository/filerepository.h"
#include "network/repository/filerepositoryupdater.h"
#include "runtime/core/exceptions.h"

// Every exception of OpenFile, CheckIntegrity and ReloadCurrentVersion answers E_FAIL; the error
// log keeps what it was.

TLiveContentEngine::TLiveContentEngine(bool verify, const std::string& publicKey)
    : repository_(rt::MakeComObject<TFileRepository>(verify, publicKey)),
      updater_(rt::MakeComObject<TFileRepositoryUpdater>(verify, publicKey))
{
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::OpenFile(LPCWSTR fileName, IStream** stream)
{
    if (stream == nullptr)
        return E_POINTER;
    *stream = nullptr;
    try {
        return repository_->OpenFile(fileName, stream);
    } catch (...) {
        LogUnexpectedException("Opening a live-content file");
        return E_FAIL;
    }
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::Initialize(
    LPCWSTR baseFolder, LPCWSTR updateBaseFolder, LPCWSTR definitionURL, LPCWSTR definitionFileName,
    LPCWSTR mutexName, LONG updateDelayHours, LPCWSTR registryKey)
{
    if (FAILED(repository_->Initialize(baseFolder, updateBaseFolder, definitionURL,
                                       definitionFileName)))
        return E_FAIL;
    if (FAILED(updater_->Initialize(updateBaseFolder, definitionURL, definitionFileName,
                                    repository_.Get(), mutexName, updateDelayHours, registryKey)))
        return E_FAIL;
    initialized_ = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::Uninitialize()
{
    HRESULT result = updater_->Uninitialize();
    if (SUCCEEDED(result))
        initialized_ = false;
    return result;
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::CheckIntegrity()
{
    try {
        return repository_->CheckIntegrity();
    } catch (...) {
        LogUnexpectedException("Checking the live-content repository");
        return E_FAIL;
    }
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::StartUpdate()
{
    return updater_->StartUpdate();
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::ReloadCurrentVersion()
{
    try {
        return repository_->ReloadCurrentVersion();
    } catch (...) {
        LogUnexpectedException("Reloading the live-content version");
        return E_FAIL;
    }
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::DeleteRepository()
{
    return repository_->DeleteRepository();
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::AddListener(IFileRepositoryUpdateListener* listener)
{
    return updater_->AddListener(listener);
}

HRESULT STDMETHODCALLTYPE
TLiveContentEngine::RemoveListener(IFileRepositoryUpdateListener* listener)
{
    return updater_->RemoveListener(listener);
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::GetRepository(IFileRepository** repository)
{
    if (repository == nullptr)
        return E_POINTER;
    *repository = rt::ComPtr<IFileRepository>(repository_).Detach();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::ForceUpdate()
{
    updater_->ResetLastCheck();
    return updater_->StartUpdate();
}

HRESULT STDMETHODCALLTYPE TLiveContentEngine::WaitForUpdate()
{
    return updater_->WaitForUpdate();
}
