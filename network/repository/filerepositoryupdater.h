// TFileRepositoryUpdater: decides whether a check of the repository is due, lets one process
// check at a time (a named mutex), runs the check on a TCheckForUpdateThread and tells the
// listeners about the outcome in the threads that registered them.
#pragma once

#include "network/repository/checkforupdatethread.h"
#include "network/repository/livecontentengineinterface.h"
#include "runtime/core/handles.h"

#include <string>
#include <vector>

// Carries one listener's notifications into the thread that registered it, through a hidden
// window of that thread (WM_USER+1: updated, WM_USER+2: not updated).
class TFileRepositoryUpdateListenerWrapper
    : public rt::TInterfacedObject<IFileRepositoryNoUpdateListener, IFileRepositoryUpdateListener,
                                   IFileRepositoryListenerWrapper> {
public:
    explicit TFileRepositoryUpdateListenerWrapper(IFileRepositoryUpdateListener* listener);
    ~TFileRepositoryUpdateListenerWrapper() override;

    HRESULT STDMETHODCALLTYPE RepositoryUpdated() override;
    HRESULT STDMETHODCALLTYPE RepositoryNotUpdated() override;
    HRESULT STDMETHODCALLTYPE GetListener(IFileRepositoryUpdateListener** listener) override;

private:
    rt::ComPtr<IFileRepositoryUpdateListener> listener_;
    HWND window_ = nullptr;
};

class TFileRepositoryUpdater : public rt::TInterfacedObject<IFileRepositoryUpdater> {
public:
    // The notification window belongs to the creating thread, which must pump messages.
    TFileRepositoryUpdater(bool verify, std::string publicKey);
    // Does not stop a running check: call Uninitialize first.
    ~TFileRepositoryUpdater() override;

    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR updateBaseFolder, LPCWSTR definitionURL,
                                         LPCWSTR definitionFileName, IFileRepository* repository,
                                         LPCWSTR mutexName, LONG updateDelayHours,
                                         LPCWSTR registryKey) override;
    HRESULT STDMETHODCALLTYPE Uninitialize() override;
    HRESULT STDMETHODCALLTYPE StartUpdate() override;
    HRESULT STDMETHODCALLTYPE ResetLastCheck() override;
    HRESULT STDMETHODCALLTYPE AddListener(IFileRepositoryUpdateListener* listener) override;
    HRESULT STDMETHODCALLTYPE RemoveListener(IFileRepositoryUpdateListener* listener) override;
    HRESULT STDMETHODCALLTYPE WaitForUpdate() override;

private:
    bool IsCheckDue();
    bool TakeMutex();
    void ReleaseMutex();
    void StopCheckThread();
    std::wstring ResolveDefinitionURL(IFileRepositoryVersion* current);
    void CheckEnded();

    bool verify_;
    std::string publicKey_;
    bool initialized_ = false;
    std::wstring mutexName_;
    LONG updateDelay_ = 0;
    std::wstring registryKey_;
    std::wstring updateBaseFolder_;
    std::wstring definitionURL_;
    std::wstring definitionFileName_;
    rt::ComPtr<IFileRepository> repository_;
    std::vector<rt::ComPtr<TFileRepositoryUpdateListenerWrapper>> listeners_;
    HWND window_ = nullptr;
    TCheckForUpdateThread* checkThread_ = nullptr;
    rt::TKernelHandle mutex_;
    bool mutexHeld_ = false;
};
