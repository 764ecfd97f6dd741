// TLiveContentEngine: one file repository and its updater behind ILiveContentEngine. The
// toolbar's form, its exported engine and its repository access create it with signature and
// digest checks on; the toolbar's localised texts are read through one with them off.
#pragma once

#include "network/repository/livecontentengineinterface.h"

#include <string>

class TLiveContentEngine
    : public rt::TInterfacedObject<ILiveContentEngineControl, ILiveContentEngine> {
public:
    // publicKey: the CryptoAPI public-key blob that definitions are signed for.
    TLiveContentEngine(bool verify, const std::string& publicKey);

    // ILiveContentEngine
    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR fileName, IStream** stream) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR baseFolder, LPCWSTR updateBaseFolder,
                                         LPCWSTR definitionURL, LPCWSTR definitionFileName,
                                         LPCWSTR mutexName, LONG updateDelayHours,
                                         LPCWSTR registryKey) override;
    HRESULT STDMETHODCALLTYPE Uninitialize() override;
    HRESULT STDMETHODCALLTYPE CheckIntegrity() override;
    HRESULT STDMETHODCALLTYPE StartUpdate() override;
    HRESULT STDMETHODCALLTYPE ReloadCurrentVersion() override;
    HRESULT STDMETHODCALLTYPE DeleteRepository() override;
    HRESULT STDMETHODCALLTYPE AddListener(IFileRepositoryUpdateListener* listener) override;
    HRESULT STDMETHODCALLTYPE RemoveListener(IFileRepositoryUpdateListener* listener) override;
    HRESULT STDMETHODCALLTYPE GetRepository(IFileRepository** repository) override;

    // ILiveContentEngineControl
    HRESULT STDMETHODCALLTYPE ForceUpdate() override;
    HRESULT STDMETHODCALLTYPE WaitForUpdate() override;

    bool Initialized() const { return initialized_; }

private:
    rt::ComPtr<IFileRepository> repository_;
    rt::ComPtr<IFileRepositoryUpdater> updater_;
    bool initialized_ = false;
};
