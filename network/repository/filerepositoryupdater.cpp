#include "network/repository/filerepositoryupdater.h"

#include "foundation/core/errorlog.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/text/datetime.h"
#include "runtime/text/sysutils.h"
#include "runtime/threads/hiddenwindow.h"

using rt::ComPtr;

namespace {

constexpr UINT kUpdatedMessage = WM_USER + 1;
constexpr UINT kNotUpdatedMessage = WM_USER + 2;
constexpr UINT kCheckEndedMessage = WM_USER + 2;

} // namespace

// ---- listener wrapper --------------------------------------------------------------------------

TFileRepositoryUpdateListenerWrapper::TFileRepositoryUpdateListenerWrapper(
    IFileRepositoryUpdateListener* listener)
    : listener_(listener)
{
    window_ = rt::AllocateHWnd([this](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != kUpdatedMessage && message != kNotUpdatedMessage)
            return std::nullopt;
        try {
            ComPtr<IFileRepositoryNoUpdateListener> noUpdate;
            if (message == kUpdatedMessage && listener_)
                listener_->RepositoryUpdated();
            else if (message == kNotUpdatedMessage && rt::Supports(listener_.Get(), noUpdate))
                noUpdate->RepositoryNotUpdated();
        } catch (...) {
            // One failing listener must not keep the others from hearing of the check.
        }
        return 0;
    });
}

TFileRepositoryUpdateListenerWrapper::~TFileRepositoryUpdateListenerWrapper()
{
    rt::DeallocateHWnd(window_);
}

HRESULT STDMETHODCALLTYPE TFileRepositoryUpdateListenerWrapper::RepositoryUpdated()
{
    return PostMessageW(window_, kUpdatedMessage, 0, 0) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE TFileRepositoryUpdateListenerWrapper::RepositoryNotUpdated()
{
    return PostMessageW(window_, kNotUpdatedMessage, 0, 0) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE
TFileRepositoryUpdateListenerWrapper::GetListener(IFileRepositoryUpdateListener** listener)
{
    if (listener == nullptr)
        return E_POINTER;
    *listener = ComPtr<IFileRepositoryUpdateListener>(listener_).Detach();
    return S_OK;
}

// ---- updater -----------------------------------------------------------------------------------

TFileRepositoryUpdater::TFileRepositoryUpdater(bool verify, std::string publicKey)
    : verify_(verify), publicKey_(std::move(publicKey))
{
    window_ = rt::AllocateHWnd([this](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != kCheckEndedMessage)
            return std::nullopt;
        CheckEnded();
        return 0;
    });
}

TFileRepositoryUpdater::~TFileRepositoryUpdater()
{
    rt::DeallocateHWnd(window_);
    ReleaseMutex();
    if (checkThread_ != nullptr)
        checkThread_->Free();
}

HRESULT STDMETHODCALLTYPE TFileRepositoryUpdater::Initialize(
    LPCWSTR updateBaseFolder, LPCWSTR definitionURL, LPCWSTR definitionFileName,
    IFileRepository* repository, LPCWSTR mutexName, LONG updateDelayHours, LPCWSTR registryKey)
{
    updateBaseFolder_ = IncludeTrailingBackslashW(updateBaseFolder ? updateBaseFolder : L"");
    definitionURL_ = definitionURL ? definitionURL : L"";
    definitionFileName_ = definitionFileName ? definitionFileName : L"";
    repository_ = repository;
    mutexName_ = mutexName ? mutexName : L"";
    updateDelay_ = updateDelayHours;
    registryKey_ = registryKey ? registryKey : L"";
    initialized_ = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TFileRepositoryUpdater::Uninitialize()
{
    repository_.Reset();
    StopCheckThread();
    initialized_ = false;
    return S_OK;
}

void TFileRepositoryUpdater::StopCheckThread()
{
    if (checkThread_ == nullptr)
        return;
    checkThread_->TerminateCheck();
    checkThread_->WaitFor();
    delete checkThread_;
    checkThread_ = nullptr;
}

bool TFileRepositoryUpdater::IsCheckDue()
{
    if (updateDelay_ <= 0)
        return true;
    double lastCheck = ReadUpdaterTime(registryKey_, kLastCheckValueName);
    return rt::Now() > lastCheck + updateDelay_ / 24.0;
}

bool TFileRepositoryUpdater::TakeMutex()
{
    if (mutexHeld_)
        return false;
    if (!mutex_) {
        mutex_.Reset(
            CreateMutexW(nullptr, FALSE, mutexName_.empty() ? nullptr : mutexName_.c_str()));
        if (!mutex_)
            return false;
    }
    if (WaitForSingleObject(mutex_.Get(), 1) == WAIT_TIMEOUT)
        return false;
    mutexHeld_ = true;
    return true;
}

void TFileRepositoryUpdater::ReleaseMutex()
{
    if (!mutexHeld_)
        return;
    mutexHeld_ = false;
    ::ReleaseMutex(mutex_.Get());
}

std::wstring TFileRepositoryUpdater::ResolveDefinitionURL(IFileRepositoryVersion* current)
{
    ComPtr<IFileRepositoryDefinition> definition;
    if (current == nullptr || current->GetDefinition(definition.GetAddressOf()) != S_OK)
        return definitionURL_;
    std::wstring url = repodef::DefinitionURLOf(definition.Get());
    // A definition may move the update address, but only to another web address.
    if (rt::Trim(url).empty() || !IsWebAddress(url))
        return definitionURL_;
    return url;
}

HRESULT STDMETHODCALLTYPE TFileRepositoryUpdater::StartUpdate()
{
    if (!initialized_ || !IsCheckDue() || !TakeMutex())
        return S_OK;
    try {
        StopCheckThread();
        TCheckForUpdateThread::TSettings settings;
        if (repository_)
            repository_->GetCurrentVersion(settings.currentVersion.GetAddressOf());
        // The definition is read here, so the check thread finds it loaded.
        settings.definitionURL = ResolveDefinitionURL(settings.currentVersion.Get());
        settings.definitionFileName = definitionFileName_;
        // The wanted name: the check makes the folder itself, numbered where it must be.
        settings.stagingFolder = updateBaseFolder_ + L"Temp\\";
        settings.updateBaseFolder = updateBaseFolder_;
        settings.registryKey = registryKey_;
        settings.notifyWindow = window_;
        checkThread_ = new TCheckForUpdateThread(verify_, publicKey_, std::move(settings));
        checkThread_->Resume();
        return S_OK;
    } catch (...) {
        ReleaseMutex();
        LogUnexpectedException("Starting an update check");
        return E_FAIL;
    }
}

void TFileRepositoryUpdater::CheckEnded()
{
    bool updated = checkThread_ != nullptr && checkThread_->NewVersionInstalled();
    // A copy: a listener may add or remove listeners while it is told.
    std::vector<ComPtr<TFileRepositoryUpdateListenerWrapper>> listeners = listeners_;
    for (const auto& wrapper : listeners) {
        try {
            if (updated)
                wrapper->RepositoryUpdated();
            else
                wrapper->RepositoryNotUpdated();
        } catch (...) {
            LogUnexpectedException("Notifying a repository update listener");
        }
    }
    ReleaseMutex();
}

HRESULT STDMETHODCALLTYPE TFileRepositoryUpdater::ResetLastCheck()
{
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE);
        if (registryKey_.empty() || !registry.TryOpenKey(rt::WideToAnsi(registryKey_)))
            return E_FAIL;
        return registry.DeleteValue(kLastCheckValueName) ? S_OK : E_FAIL;
    } catch (const rt::Exception&) {
        return E_FAIL;
    }
}

HRESULT STDMETHODCALLTYPE
TFileRepositoryUpdater::AddListener(IFileRepositoryUpdateListener* listener)
{
    if (listener == nullptr)
        return E_POINTER;
    listeners_.push_back(rt::MakeComObject<TFileRepositoryUpdateListenerWrapper>(listener));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE
TFileRepositoryUpdater::RemoveListener(IFileRepositoryUpdateListener* listener)
{
    for (size_t i = listeners_.size(); i-- > 0;) {
        ComPtr<IFileRepositoryUpdateListener> wrapped;
        listeners_[i]->GetListener(wrapped.GetAddressOf());
        if (wrapped.Get() == listener)
            listeners_.erase(listeners_.begin() + static_cast<ptrdiff_t>(i));
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TFileRepositoryUpdater::WaitForUpdate()
{
    if (checkThread_ != nullptr && !checkThread_->Finished())
        checkThread_->WaitFor();
    return S_OK;
}
