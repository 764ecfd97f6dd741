// The live-content engine's interfaces: the engine that serves repository files and keeps them
// up to date, its updater, and the listeners that hear of new versions. The identifiers are
// fixed: the toolbar hands an ILiveContentEngine to code that knows only the identifier.
#pragma once

#include "network/repository/filerepositoryinterfaces.h"

RT_INTERFACE(IFileRepositoryUpdateListener, IUnknown, "CDBDF3C0-44AA-4E94-B938-2EBC99FCFB2F")
{
    virtual HRESULT STDMETHODCALLTYPE RepositoryUpdated() = 0;
};

RT_INTERFACE(IFileRepositoryNoUpdateListener, IUnknown, "DF6AC449-A8D3-4683-AB1D-515230EC8415")
{
    virtual HRESULT STDMETHODCALLTYPE RepositoryNotUpdated() = 0;
};

RT_INTERFACE(IFileRepositoryListenerWrapper, IUnknown, "2C358B76-4C93-466A-B756-002A26E28FE3")
{
    virtual HRESULT STDMETHODCALLTYPE GetListener(IFileRepositoryUpdateListener * *listener) = 0;
};

RT_INTERFACE(IFileRepositoryUpdater, IUnknown, "925B7108-74D2-42CF-AFE8-7D7FDADD02FA")
{
    virtual HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR updateBaseFolder, LPCWSTR definitionURL,
                                                 LPCWSTR definitionFileName,
                                                 IFileRepository * repository, LPCWSTR mutexName,
                                                 LONG updateDelayHours, LPCWSTR registryKey) = 0;
    virtual HRESULT STDMETHODCALLTYPE Uninitialize() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartUpdate() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetLastCheck() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddListener(IFileRepositoryUpdateListener * listener) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveListener(IFileRepositoryUpdateListener * listener) = 0;
    virtual HRESULT STDMETHODCALLTYPE WaitForUpdate() = 0;
};

RT_INTERFACE(ILiveContentEngine, IUnknown, "0F6B7958-22DE-4A71-85C9-98F423F008CE")
{
    virtual HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR fileName, IStream * *stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR baseFolder, LPCWSTR updateBaseFolder,
                                                 LPCWSTR definitionURL, LPCWSTR definitionFileName,
                                                 LPCWSTR mutexName, LONG updateDelayHours,
                                                 LPCWSTR registryKey) = 0;
    virtual HRESULT STDMETHODCALLTYPE Uninitialize() = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckIntegrity() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartUpdate() = 0;
    virtual HRESULT STDMETHODCALLTYPE ReloadCurrentVersion() = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteRepository() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddListener(IFileRepositoryUpdateListener * listener) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveListener(IFileRepositoryUpdateListener * listener) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRepository(IFileRepository * *repository) = 0;
};

RT_INTERFACE(ILiveContentEngineControl, IUnknown, "AE232536-0806-4312-8389-53B9D86B8D16")
{
    virtual HRESULT STDMETHODCALLTYPE ForceUpdate() = 0;
    virtual HRESULT STDMETHODCALLTYPE WaitForUpdate() = 0;
};

// Registry values of the updater, under HKEY_CURRENT_USER\<registry key>.
inline constexpr char kLastCheckValueName[] = "FileRepositoryUpdaterLastCheckForUpdateDateTime";
inline constexpr char kLastUpdateValueName[] = "FileRepositoryUpdaterLastUpdateDateTime";
