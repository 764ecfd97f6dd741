#include "network/transfer/urlmonikerdownloader.h"

#include "foundation/core/errorlog.h"
#include "runtime/text/sysutils.h"
#include "runtime/threads/hiddenwindow.h"

#include <vector>

namespace {

// Carries an event object (lParam) to the owner thread.
constexpr UINT WM_DOWNLOADER_EVENT = WM_USER + 1;

// User handlers never break the transfer that reports to them.
template <typename Call> void Guarded(Call call)
{
    try {
        call();
    } catch (...) {
        LogUnexpectedException("A download handler");
    }
}

} // namespace

void TDownloaderMonikerStartEvent::Execute()
{
    manager_.MonikerStart(moniker_);
}

void TDownloaderMonikerProgressEvent::Execute()
{
    manager_.MonikerProgress(moniker_, current_, maximum_);
}

void TDownloaderMonikerHeadersEvent::Execute()
{
    manager_.MonikerHeaders(moniker_, statusCode_, headers_, continue_);
}

void TDownloaderMonikerContentTypeAvailableEvent::Execute()
{
    manager_.MonikerContentTypeAvailable(moniker_, contentType_);
}

void TDownloaderMonikerRedirectionEvent::Execute()
{
    manager_.MonikerRedirection(moniker_, newURL_, follow_);
}

void TDownloaderMonikerDoneEvent::Execute()
{
    manager_.MonikerDone(moniker_, result_);
}

TUrlMonikerDownloader::TUrlMonikerDownloader() : ownerThread_(GetCurrentThreadId())
{
    window_ = rt::AllocateHWnd([](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_DOWNLOADER_EVENT)
            return std::nullopt;
        reinterpret_cast<TDownloaderMonikerEvent*>(lParam)->Execute();
        return 0;
    });
}

TUrlMonikerDownloader::~TUrlMonikerDownloader()
{
    CancelAll();
    running_.Clear();
    pending_.Clear();
    rt::DeallocateHWnd(window_);
    window_ = nullptr;
    ownerThread_ = 0;
}

TUrlMoniker& TUrlMonikerDownloader::NewMoniker(const std::string& url)
{
    std::unique_ptr<TUrlMoniker> moniker = GetUrlMonikerFactory().CreateMoniker(
        [] { return std::make_unique<TDownloaderOwnedUrlMoniker>(); });
    moniker->Asynchronous = true;
    if (!rt::Trim(url).empty())
        moniker->SetURL(url);
    moniker->OnStart = [this](TUrlMoniker& sender) { MonikerStart(sender); };
    moniker->OnProgress = [this](TUrlMoniker& sender, uint32_t current, uint32_t maximum) {
        MonikerProgress(sender, current, maximum);
    };
    moniker->OnHeaders = [this](TUrlMoniker& sender, uint32_t statusCode,
                                const std::wstring& headers, bool& continueFlag) {
        MonikerHeaders(sender, statusCode, headers, continueFlag);
    };
    moniker->OnContentTypeAvailable = [this](TUrlMoniker& sender, const std::string& type) {
        MonikerContentTypeAvailable(sender, type);
    };
    moniker->OnRedirection = [this](TUrlMoniker& sender, const std::string& newURL, bool& follow) {
        MonikerRedirection(sender, newURL, follow);
    };
    moniker->OnDone = [this](TUrlMoniker& sender, HRESULT result) { MonikerDone(sender, result); };
    pending_.Add(moniker.get());
    return *moniker.release();
}

void TUrlMonikerDownloader::SendToOwner(TDownloaderMonikerEvent& event)
{
    SendMessageA(window_, WM_DOWNLOADER_EVENT, 0, reinterpret_cast<LPARAM>(&event));
}

void TUrlMonikerDownloader::MonikerStart(TUrlMoniker& moniker)
{
    if (!OnOwnerThread()) {
        TDownloaderMonikerStartEvent event(*this, moniker);
        SendToOwner(event);
        return;
    }
    if (OnMonikerStart)
        Guarded([&] { OnMonikerStart(*this, moniker); });
}

void TUrlMonikerDownloader::MonikerProgress(TUrlMoniker& moniker, uint32_t current,
                                            uint32_t maximum)
{
    if (!OnOwnerThread()) {
        TDownloaderMonikerProgressEvent event(*this, moniker, current, maximum);
        SendToOwner(event);
        return;
    }
    if (OnMonikerProgress)
        Guarded([&] { OnMonikerProgress(*this, moniker, current, maximum); });
}

void TUrlMonikerDownloader::MonikerHeaders(TUrlMoniker& moniker, uint32_t statusCode,
                                           const std::wstring& headers, bool& continueFlag)
{
    if (!OnOwnerThread()) {
        TDownloaderMonikerHeadersEvent event(*this, moniker, statusCode, headers, continueFlag);
        SendToOwner(event);
        continueFlag = event.Continue();
        return;
    }
    if (!OnMonikerHeaders)
        return;
    try {
        OnMonikerHeaders(*this, moniker, statusCode, headers, continueFlag);
    } catch (...) {
        LogUnexpectedException("Reporting a download's headers");
        continueFlag = false;
    }
}

void TUrlMonikerDownloader::MonikerContentTypeAvailable(TUrlMoniker& moniker,
                                                        const std::string& contentType)
{
    if (!OnOwnerThread()) {
        TDownloaderMonikerContentTypeAvailableEvent event(*this, moniker, contentType);
        SendToOwner(event);
        return;
    }
    if (OnMonikerContentTypeAvailable)
        Guarded([&] { OnMonikerContentTypeAvailable(*this, moniker, contentType); });
}

void TUrlMonikerDownloader::MonikerRedirection(TUrlMoniker& moniker, const std::string& newURL,
                                               bool& follow)
{
    if (!OnOwnerThread()) {
        TDownloaderMonikerRedirectionEvent event(*this, moniker, newURL, follow);
        SendToOwner(event);
        follow = event.Follow();
        return;
    }
    if (!OnMonikerRedirection)
        return;
    try {
        OnMonikerRedirection(*this, moniker, newURL, follow);
    } catch (...) {
        LogUnexpectedException("Reporting a download's redirection");
        follow = false;
    }
}

void TUrlMonikerDownloader::MonikerDone(TUrlMoniker& moniker, HRESULT result)
{
    if (!OnOwnerThread()) {
        TDownloaderMonikerDoneEvent event(*this, moniker, result);
        SendToOwner(event);
        return;
    }
    if (OnMonikerDone)
        Guarded([&] { OnMonikerDone(*this, moniker, result); });
    int32_t remaining;
    {
        TQPXListWriteLock lock(running_);
        // Frees a moniker of our own, from inside its final notification; it touches itself no
        // more once that returns.
        running_.Remove(&moniker);
        remaining = running_.Count();
    }
    if (remaining == 0 && OnDownloadsDone)
        Guarded([&] { OnDownloadsDone(*this); });
}

void TUrlMonikerDownloader::DownloadsStart()
{
    if (OnDownloadsStart)
        Guarded([&] { OnDownloadsStart(*this); });
}

void TUrlMonikerDownloader::StartAll()
{
    std::vector<TUrlMoniker*> starting;
    {
        TQPXListWriteLock pendingLock(pending_);
        TQPXListWriteLock runningLock(running_);
        if (running_.Count() == 0)
            DownloadsStart();
        for (int32_t i = pending_.Count() - 1; i >= 0; --i) {
            TUrlMoniker* moniker = *pending_.GetItem(i);
            starting.push_back(moniker);
            running_.Add(moniker);
            // An empty slot, so that deleting it frees nothing.
            *pending_.GetItem(i) = nullptr;
            pending_.Delete(i);
        }
    }
    for (auto it = starting.rbegin(); it != starting.rend(); ++it)
        StartMoniker(**it);
}

void TUrlMonikerDownloader::StartMoniker(TUrlMoniker& moniker)
{
    {
        TQPXListWriteLock lock(running_);
        if (running_.Count() == 0)
            DownloadsStart();
    }
    HRESULT failure = S_OK;
    try {
        moniker.Execute();
    } catch (const EUrlMonikerCOMError& e) {
        failure = FAILED(e.ResultCode()) ? e.ResultCode() : E_FAIL;
    } catch (const EUrlMonikerError&) {
        failure = E_FAIL;
    }
    if (SUCCEEDED(failure))
        return;
    // The system will not report a transfer that never started: end it here, or the batch
    // would never finish.
    bool stillRunning;
    {
        TQPXListReadLock lock(running_);
        stillRunning = running_.IndexOf(&moniker) >= 0;
    }
    if (stillRunning)
        MonikerDone(moniker, failure);
}

void TUrlMonikerDownloader::CancelAll()
{
    std::vector<TUrlMoniker*> running;
    {
        TQPXListReadLock lock(running_);
        for (int32_t i = 0; i < running_.Count(); ++i)
            running.push_back(*running_.GetItem(i));
    }
    for (TUrlMoniker* moniker : running) {
        try {
            moniker->Cancel();
        } catch (const EUMkCancelFailed&) {
        }
    }
}
