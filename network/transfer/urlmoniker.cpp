#include "network/transfer/urlmoniker.h"

#include "foundation/core/errorlog.h"
#include "foundation/streams/persistentfilers.h"
#include "foundation/system/timetools.h"
#include "network/transfer/bindingthread.h"
#include "network/transfer/urlmonbinding.h"
#include "network/transfer/urlmonikertimeout.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/scopeexit.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <shlwapi.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

// WinInet's status-code query as a number (HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER).
constexpr DWORD StatusCodeNumberQuery = 0x20000013;
constexpr int32_t ProxyAuthenticationRequired = 407;
// WinInet flags handed through the bind information.
constexpr DWORD WinInetNoCookies = 0x80000;
// An abort that comes after the result was already on its way.
constexpr HRESULT ResultDispatched = static_cast<HRESULT>(0x800C0200);
// The most of a body read on the binding's thread that may wait to be taken on the calling one.
constexpr size_t HandedOverBound = 256 * 1024;
// The library version below which a synchronous transfer must ask for an unencoded body (5.50).
constexpr uint32_t PlainEncodingVersion = (5u << 16) | 50u;

rt::TSeam<std::function<void(int64_t)>> dataSizeHook;
rt::TSeam<std::optional<uint32_t>> transferLimitOverride;

uint32_t TransferLimit()
{
    const std::optional<uint32_t> limit = transferLimitOverride.Get();
    return limit ? *limit : kDefaultTransferLimit;
}

// The asynchronous transfers waiting for their limit, by the timer of their thread.
std::mutex limitTimersLock;
std::map<UINT_PTR, TUrlMoniker*> limitTimers;

// Room for a size that grows by BufferIncrement at a time: a memory stream's block grows by half
// again (within the bound), so that what was taken is not copied again at every step.
void ReserveRoom(rt::TStream& stream, int64_t size, int64_t bound)
{
    auto* const memory = dynamic_cast<rt::TMemoryStream*>(&stream);
    if (!memory || size <= memory->Capacity())
        return;
    const int64_t capacity = memory->Capacity();
    memory->SetCapacity(std::max(size, std::min(capacity + capacity / 2, bound)));
}

bool IsHttpAddress(const std::wstring& url)
{
    const auto startsWith = [&url](const wchar_t* scheme) {
        const size_t length = wcslen(scheme);
        return url.size() > length && _wcsnicmp(url.c_str(), scheme, length) == 0;
    };
    return startsWith(L"http://") || startsWith(L"https://");
}

void ReportDataSize(rt::TStream& stream)
{
    if (const std::function<void(int64_t)> hook = dataSizeHook.Get())
        hook(stream.Size());
}

// Resizes a stream without moving its position past the new end.
void ResizeKeepingPosition(rt::TStream& stream, int64_t size)
{
    const int64_t position = stream.Position();
    stream.SetSize(size);
    stream.SetPosition(std::min(position, size));
    ReportDataSize(stream);
}

} // namespace

std::function<void(int64_t size)> SetUrlMonikerDataSizeHook(std::function<void(int64_t size)> hook)
{
    return dataSizeHook.Set(std::move(hook));
}

std::optional<uint32_t> SetUrlMonikerTransferLimitOverride(std::optional<uint32_t> limit)
{
    return transferLimitOverride.Set(limit);
}

const rt::TClassInfo& TUrlMoniker::StaticClassInfo()
{
    static const rt::TClassInfo info("TUrlMoniker", &TStreamMoniker::StaticClassInfo(), {});
    return info;
}

void RegisterUrlMonikerClass()
{
    RegisterMonikerClass(TUrlMoniker::StaticClassInfo());
}

TUrlMoniker::TUrlMoniker()
{
    if (!UrlMonikersSupported())
        throw EUrlMonikerNotSupported("URL monikers are not supported on this system.");
}

TUrlMoniker::~TUrlMoniker()
{
    if (frame_) {
        // A synchronous Execute is below us on the stack: it finishes from these values.
        frame_->abortReason = abortReason_;
        frame_->asynchronous = Asynchronous;
        frame_->operationResult = operationResult_;
        frame_->statusCode = statusCode_;
        frame_->dataError = dataError_;
        frame_->gone = true;
        frame_ = nullptr;
    }
    // Late calls from the system must not reach us; a running binding is aborted on its thread.
    if (running_)
        abortReason_.exchange(arCancelled);
    LetGoOfBinding(running_);
    ReleaseTransfer();
}

void TUrlMoniker::SetURL(const std::string& url)
{
    if (UrlMonIsValidURL(nullptr, rt::AnsiToWide(url), 0) != S_OK)
        throw EUMkInvalidURL(rt::Format("Invalid URL: %s", {url}));
    url_ = url;
}

rt::TStringList& TUrlMoniker::Vars()
{
    if (!vars_)
        vars_ = std::make_unique<rt::TStringList>();
    return *vars_;
}

void TUrlMoniker::SetVars(const rt::TStrings& vars)
{
    Vars().Assign(vars);
}

rt::TStream& TUrlMoniker::PostData()
{
    if (!postData_)
        postData_ = std::make_unique<rt::TMemoryStream>();
    return *postData_;
}

void TUrlMoniker::SetPostData(rt::TStream& stream)
{
    auto copy = std::make_unique<rt::TMemoryStream>();
    copy->LoadFromStream(stream);
    postData_ = std::move(copy);
}

rt::TStream& TUrlMoniker::Data()
{
    if (!data_) {
        ownedData_ = std::make_unique<rt::TMemoryStream>();
        data_ = ownedData_.get();
    }
    return *data_;
}

void TUrlMoniker::SetData(rt::TStream* stream)
{
    ownedData_.reset();
    data_ = stream;
}

std::unique_ptr<rt::TStream> TUrlMoniker::OpenStream()
{
    Asynchronous = false;
    auto stream = std::make_unique<rt::TMemoryStream>();
    SetData(stream.get());
    {
        const auto detached = rt::ScopeExit([this] { SetData(nullptr); });
        Execute();
    }
    stream->SetPosition(0);
    return stream;
}

void TUrlMoniker::OpenStreamAsync()
{
    Asynchronous = true;
    try {
        Execute();
    } catch (const EUMkBindFailed&) {
        DoOpenDone(nullptr, std::current_exception());
    }
}

std::wstring TUrlMoniker::TargetURL() const
{
    if (Operation == umGet && vars_ && vars_->Count() > 0)
        return rt::AnsiToWide(url_ + "?" + JoinFormVars(*vars_));
    return rt::AnsiToWide(url_);
}

std::shared_ptr<const TUrlMoniker::TBindSettings> TUrlMoniker::TakeBindSettings()
{
    auto settings = std::make_shared<TBindSettings>();
    BINDINFO info{};
    info.cbSize = sizeof(info);
    DWORD flags = 0;
    settings->infoResult = HandleGetBindInfo(flags, info);
    settings->bindFlags = flags;
    settings->options = info.dwOptions;
    settings->optionsFlags = info.dwOptionsFlags;
    settings->verb = info.dwBindVerb;
    if (info.szCustomVerb) {
        settings->hasCustomVerb = true;
        settings->customVerb = info.szCustomVerb;
        CoTaskMemFree(info.szCustomVerb);
    }
    if (info.stgmedData.tymed == TYMED_HGLOBAL && info.stgmedData.hGlobal) {
        settings->hasBody = true;
        settings->body.assign(static_cast<const char*>(info.stgmedData.hGlobal), info.cbstgmedData);
        GlobalFree(info.stgmedData.hGlobal);
    }
    settings->headersResult = HandleBeginningTransaction(settings->headers);
    // A binding of a followed redirection runs no start handler; one cancelled before it starts
    // is answered as cancelled.
    settings->startAnswered = (OnStart && !rebinding_) || cancelRequested_;
    settings->headersAnswered = static_cast<bool>(OnHeaders);
    settings->progressWatched =
        Timeout != 0 || OnProgress || OnContentTypeAvailable || (Asynchronous && OnOpenProgress);
    settings->maxDataSize = MaxDataSize;
    return settings;
}

HRESULT TUrlMoniker::FillBindInfo(const TBindSettings& settings, DWORD& bindFlags,
                                  BINDINFO& bindInfo)
{
    bindFlags = settings.bindFlags;
    bindInfo.dwOptions = settings.options;
    bindInfo.dwOptionsFlags = settings.optionsFlags;
    bindInfo.dwBindVerb = settings.verb;
    if (FAILED(settings.infoResult))
        return settings.infoResult;
    if (settings.hasCustomVerb) {
        bindInfo.szCustomVerb = TaskMemWideCopy(settings.customVerb);
        if (!bindInfo.szCustomVerb)
            return E_OUTOFMEMORY;
    }
    if (settings.hasBody) {
        HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, settings.body.size());
        if (!block)
            return E_OUTOFMEMORY;
        std::copy(settings.body.begin(), settings.body.end(), static_cast<char*>(block));
        bindInfo.stgmedData.tymed = TYMED_HGLOBAL;
        bindInfo.stgmedData.hGlobal = block;
        bindInfo.stgmedData.pUnkForRelease = nullptr;
        bindInfo.cbstgmedData = static_cast<DWORD>(settings.body.size());
    }
    return settings.infoResult;
}

rt::ComPtr<TBindStatusCallback>
TUrlMoniker::MakeCallback(TBindingThread& thread, TUrlMoniker* moniker, size_t readSize,
                          const std::shared_ptr<const TBindSettings>& settings)
{
    // A notification that needs the caller's answer waits on this thread while its handler runs
    // on the calling thread; the others are handed on in their turn without waiting. Once the
    // caller has let go, the binding gets the answers of one left where it stands.
    TBindingThread* const t = &thread;
    TUrlMoniker* const m = moniker;
    auto callback = rt::MakeComObject<TBindStatusCallback>();
    // Answered here, from what the calling thread took when it had the binding made.
    callback->Events.OnGetBindInfo = [t, settings](DWORD& flags, BINDINFO& info) {
        return t->LetGone() ? E_ABORT : FillBindInfo(*settings, flags, info);
    };
    callback->Events.OnBeginningTransaction =
        [t, settings](const std::wstring&, const std::wstring&, std::wstring& additional) {
            if (t->LetGone())
                return E_ABORT;
            additional = settings->headers;
            return settings->headersResult;
        };
    // A cancelled start is answered as such: the system here ignores an abort while it starts.
    // Without a handler of the caller's to answer, the start goes on meanwhile; the caller still
    // hears of it at once, for a cancel from then on to reach the binding.
    callback->Events.OnStartBinding = [t, m, settings](IBinding* binding) {
        if (!settings->startAnswered) {
            rt::ComPtr<IBinding> held(binding);
            t->Notify([m, held] { m->HandleStartBinding(held.Get()); });
            return t->LetGone() ? E_ABORT : S_OK;
        }
        return t->Relay([&] { return m->HandleStartBinding(binding); }, E_ABORT);
    };
    // The headers' answer and the status of a redirection are taken before the binding goes on;
    // without a headers handler of the caller's, the answer is to go on.
    callback->Events.OnResponse = [t, m, settings](DWORD code, const std::wstring& responseHeaders,
                                                   const std::wstring&, std::wstring&) {
        if (!settings->headersAnswered) {
            t->Notify([m, code, responseHeaders] { m->HandleResponse(code, responseHeaders); },
                      true);
            return S_OK;
        }
        return t->Relay([&] { return m->HandleResponse(code, responseHeaders); }, S_OK);
    };
    // The callback answers "cancel" unless the handler says otherwise.
    callback->Events.OnRedirect = [t, m](const std::wstring& url, bool& cancel) {
        return t->Relay([&] { return m->HandleRedirectAsked(url, cancel); }, S_OK);
    };
    // Nothing waits on these answers: a refusal ends the transfer on the calling thread, and a
    // redirection the system follows by itself that the client refuses is aborted there.
    // Progress that nothing of the caller's acts on at once waits for the next notification
    // that wakes the caller; a redirection, and a body announced beyond the bound, do not wait.
    callback->Events.OnProgress = [t, m, settings](ULONG progress, ULONG progressMax,
                                                   ULONG statusCode, const std::wstring& text) {
        const bool quiet = !settings->progressWatched && statusCode != BINDSTATUS_REDIRECTING &&
                           static_cast<int64_t>(progressMax) <= settings->maxDataSize;
        t->Notify([m, progress, progressMax, statusCode,
                   text] { m->HandleProgress(progress, progressMax, statusCode, text); },
                  quiet);
        return S_OK;
    };
    callback->Events.OnStopBinding = [t, m](HRESULT result, const std::wstring&) {
        t->BindingEnded();
        t->Notify([m, result] { m->HandleStopBinding(result); });
        return S_OK;
    };
    // Read here, in the binding's apartment; left unread once let go, so that the system reads
    // no more of the body for us.
    callback->Events.OnDataAvailable = [t, m, readSize,
                                        handedOver = std::make_shared<std::atomic<size_t>>(0)](
                                           DWORD, DWORD, FORMATETC*, STGMEDIUM* medium) {
        if (!medium || medium->tymed != TYMED_ISTREAM || !medium->pstm)
            return E_INVALIDARG;
        if (t->LetGone())
            return S_OK;
        return ReadData(*t, m, readSize, handedOver, medium->pstm);
    };
    callback->Events.OnAuthenticate = [t, m](HWND& window, std::wstring& user,
                                             std::wstring& password) {
        return t->Relay([&] { return m->HandleAuthenticate(window, user, password); }, S_OK);
    };
    return callback;
}

TUrlMoniker::TBindReport TUrlMoniker::Bind(TBindingThread& thread, TBindingObjects& objects,
                                           TUrlMoniker* moniker, size_t readSize,
                                           const std::shared_ptr<const TBindSettings>& settings,
                                           const std::wstring& target)
{
    // What was bound before (a redirection's first binding) ends without us.
    if (objects.callback)
        objects.callback->Detach();
    objects.bindCtx.Reset();
    objects.moniker.Reset();
    TBindReport report;
    report.done = true;
    try {
        objects.callback = MakeCallback(thread, moniker, readSize, settings);
        report.stage = bsMoniker;
        report.result = UrlMonCreateURLMoniker(nullptr, target, objects.moniker.GetAddressOf());
        if (FAILED(report.result))
            return report;
        report.stage = bsBindContext;
        report.result = UrlMonCreateAsyncBindCtx(0, objects.callback.Get(), nullptr,
                                                 objects.bindCtx.GetAddressOf());
        if (FAILED(report.result))
            return report;
        // Every binding is asynchronous: a synchronous one has the system take the whole body
        // before the first data notification, past any bound or limit of ours.
        report.stage = bsBind;
        rt::ComPtr<IStream> stream;
        report.result =
            objects.moniker->BindToStorage(objects.bindCtx.Get(), nullptr, IID_IStream,
                                           reinterpret_cast<void**>(stream.GetAddressOf()));
    } catch (const std::bad_alloc&) {
        report.result = E_OUTOFMEMORY;
    } catch (...) {
        report.result = E_FAIL;
    }
    return report;
}

void TUrlMoniker::LetGoOfBinding(bool abort)
{
    rt::ComPtr<IBinding> binding;
    {
        rt::TLockGuard lock(bindingLock_);
        binding = std::move(binding_);
    }
    const std::shared_ptr<TBindingThread> thread = std::move(thread_);
    std::shared_ptr<TBindingObjects> objects = std::move(bindingObjects_);
    if (!thread)
        return;
    thread->LetGo([objects, binding, abort](TBindingThread&) mutable {
        if (abort && binding)
            binding->Abort();
        if (objects && objects->callback)
            objects->callback->Detach();
        binding.Reset();
        objects.reset();
    });
}

void TUrlMoniker::RedirectionNotBound(HRESULT)
{
    // A binding that failed to start may have reported its end already.
    if (!running_)
        return;
    rebinding_ = false;
    HandleStopBinding(INET_E_DOWNLOAD_FAILURE);
}

void TUrlMoniker::Execute()
{
    cancelRequested_ = false;
    TExecuteFrame frame;
    frame_ = &frame;
    auto failed = rt::ScopeExit([this, &frame] {
        if (!frame.gone) {
            frame_ = nullptr;
            // A transfer that the system never ended leaves nothing running behind.
            ReleaseTransfer();
        }
    });
    Data().SetSize(0);
    statusCode_ = 0;
    contentType_.clear();
    urlList_.Clear();
    redirectionCount_ = 0;
    abortReason_ = arNone;
    dataError_ = S_OK;
    operationResult_ = S_OK;
    running_ = true;
    limit_ = TransferLimit();
    started_ = GetTickCount();
    const DWORD started = started_;
    const bool asynchronous = Asynchronous;
    redirectTo_.clear();
    redirectedToGet_ = false;
    rebinding_ = false;
    readSize_ = static_cast<size_t>(std::max<int32_t>(BufferSize, 1));

    // The binding is made on its own thread; its notifications, OnStart and an early end among
    // them, are answered here meanwhile. A handler may destroy this object: only locals and the
    // frame are safe after a wait.
    const auto remaining = [this, started] {
        const DWORD passed = GetTickCount() - started;
        return passed >= limit_ ? DWORD(0) : limit_ - passed;
    };
    auto report = std::make_shared<TBindReport>();
    bindingObjects_ = std::make_shared<TBindingObjects>();
    // A synchronous transfer begun waits for its end in any case: that it began need not wake it.
    const std::shared_ptr<TBindingThread> thread = TBindingThread::Start(
        [this, objects = bindingObjects_, readSize = readSize_, settings = TakeBindSettings(),
         target = TargetURL(), report, asynchronous](TBindingThread& t) {
            const TBindReport bound = Bind(t, *objects, this, readSize, settings, target);
            t.Notify([report, bound] { *report = bound; },
                     !asynchronous && SUCCEEDED(bound.result));
        });
    thread_ = thread;
    const auto ended = [&frame] { return frame.gone || frame.ended; };
    HRESULT hr = S_OK;
    if (!thread->WaitAnswering([&] { return report->done || ended(); }, remaining())) {
        // The system did not even begin within the limit.
        TransferLimitReached();
        if (!ended())
            hr = UMK_E_TIMEOUT;
    } else if (report->done) {
        hr = report->result;
        if (report->stage == bsMoniker && FAILED(hr))
            throw EUMkCreateMonikerFailed(hr);
        if (report->stage == bsBindContext && FAILED(hr))
            throw EUMkCreateBindCtxFailed(hr);
    }
    if (SUCCEEDED(hr) && !ended()) {
        if (asynchronous) {
            StartTransferLimitTimer();
        } else if (!thread->WaitAnswering(ended, remaining())) {
            TransferLimitReached();
            if (!ended())
                hr = UMK_E_TIMEOUT;
        }
    }

    if (!frame.gone) {
        frame.abortReason = abortReason_;
        frame.asynchronous = Asynchronous;
        frame.operationResult = operationResult_;
        frame.statusCode = statusCode_;
        frame.dataError = dataError_;
    }
    // An asynchronous transfer whose end was already reported is not reported again.
    if (frame.ended && frame.asynchronous)
        hr = S_OK;
    // Data that could not be stored, or more than the bound, is the reason the binding ended.
    if (FAILED(hr))
        throw EUMkBindFailed(FAILED(frame.dataError) ? frame.dataError
                                                     : MapResult(hr, frame.abortReason),
                             frame.statusCode);
    if (!frame.asynchronous && FAILED(frame.operationResult))
        throw EUMkBindFailed(frame.operationResult, frame.statusCode);
    failed.Release();
    if (!frame.gone)
        frame_ = nullptr;
}

HRESULT TUrlMoniker::MapResult(HRESULT result, int32_t abortReason) const
{
    // A redirection the client refused ends the binding as a failed redirection.
    if (result != E_ABORT && (result != INET_E_REDIRECT_FAILED || abortReason == arNone))
        return result;
    switch (abortReason) {
    case arTimeout:
        return UMK_E_TIMEOUT;
    case arTooManyRedirections:
        return UMK_E_TOO_MANY_REDIRECTIONS;
    case arCircularRedirection:
        return UMK_E_CIRCULAR_REDIRECTION;
    default:
        return E_ABORT;
    }
}

void TUrlMoniker::ReleaseTransfer()
{
    StopWatchdog();
    StopTransferLimitTimer();
    LetGoOfBinding(false);
    running_ = false;
}

HRESULT TUrlMoniker::AbortBinding()
{
    rt::ComPtr<IBinding> binding;
    {
        rt::TLockGuard lock(bindingLock_);
        binding = binding_;
    }
    return binding ? binding->Abort() : E_ABORT;
}

void TUrlMoniker::SetAbortReasonOnce(TAbortReason reason)
{
    int32_t expected = arNone;
    abortReason_.compare_exchange_strong(expected, reason);
}

HRESULT TUrlMoniker::RefuseTooLarge(const std::string& what)
{
    if (SUCCEEDED(dataError_)) {
        dataError_ = UMK_E_DATA_TOO_LARGE;
        AddErrorLogEntry(
            "Download refused, too large",
            rt::Format("%s: %s; at most %d bytes are taken", {url_, what, MaxDataSize}));
        EndUnaborted(UMK_E_DATA_TOO_LARGE);
    }
    // A failure here would have the system read the rest of the body before it lets go.
    return S_OK;
}

void TUrlMoniker::EndUnaborted(HRESULT result)
{
    if (!running_)
        return;
    // Aborting is no end here: the system's HTTP layer reads whatever the server still sends
    // before it closes the connection, without end for a body that never ends. The binding is
    // left as it stands, nothing more is read, and the server can send no more than the socket
    // holds until it gives up or the process ends.
    LetGoOfBinding(false);
    HandleStopBinding(result);
}

void TUrlMoniker::TransferLimitReached()
{
    if (!running_)
        return;
    StopTransferLimitTimer();
    AddErrorLogEntry("Download ended, time limit passed",
                     rt::Format("%s: not done after %d ms", {url_, int64_t(limit_)}));
    EndUnaborted(UMK_E_TIMEOUT);
}

void TUrlMoniker::StartTransferLimitTimer()
{
    limitTimer_ = SetTimer(nullptr, 0, limit_, TransferLimitTimerProc);
    if (limitTimer_ != 0) {
        std::lock_guard<std::mutex> lock(limitTimersLock);
        limitTimers[limitTimer_] = this;
    }
}

void TUrlMoniker::StopTransferLimitTimer()
{
    if (limitTimer_ == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(limitTimersLock);
        limitTimers.erase(limitTimer_);
    }
    KillTimer(nullptr, limitTimer_);
    limitTimer_ = 0;
}

void CALLBACK TUrlMoniker::TransferLimitTimerProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    TUrlMoniker* moniker = nullptr;
    {
        std::lock_guard<std::mutex> lock(limitTimersLock);
        const auto found = limitTimers.find(timer);
        if (found != limitTimers.end())
            moniker = found->second;
    }
    if (moniker == nullptr) {
        KillTimer(nullptr, timer);
        return;
    }
    moniker->TransferLimitReached();
}

void TUrlMoniker::Cancel()
{
    cancelRequested_ = true;
    if (!running_)
        return;
    rt::ComPtr<IBinding> binding;
    {
        rt::TLockGuard lock(bindingLock_);
        binding = binding_;
    }
    if (!binding)
        return;
    abortReason_.exchange(arCancelled);
    const HRESULT hr = binding->Abort();
    if (FAILED(hr) && hr != ResultDispatched)
        throw EUMkCancelFailed(hr);
}

HRESULT TUrlMoniker::HandleGetBindInfo(DWORD& bindFlags, BINDINFO& bindInfo)
{
    // Data is pulled piece by piece, so that the bound is kept as it arrives, and none of it goes
    // to the system's cache, whose file would take the whole body whatever the client refuses.
    bindFlags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_NOWRITECACHE;
    // Redirections are not followed inside the HTTP layer, which would go on following them
    // after the transfer has ended: the library asks first, and the client binds anew.
    bindInfo.dwOptions |= BINDINFO_OPTIONS_DISABLEAUTOREDIRECTS;
    if (Refresh)
        bindFlags |= BINDF_GETNEWESTVERSION | BINDF_PRAGMA_NO_CACHE;
    if (Silent)
        bindFlags |= BINDF_NO_UI | BINDF_SILENTOPERATION;
    if (AllowCookieOverride) {
        bindInfo.dwOptions |= BINDINFO_OPTIONS_WININETFLAG;
        bindInfo.dwOptionsFlags |= WinInetNoCookies;
    }
    const TUrlMonikerOperation operation = CurrentOperation();
    bindInfo.dwBindVerb = static_cast<DWORD>(operation);
    if (operation == umCustom) {
        try {
            bindInfo.szCustomVerb = TaskMemStringCopy(CustomOpVerb);
        } catch (...) {
            LogUnexpectedException("Handing over a download's verb");
            return E_FAIL;
        }
        if (!bindInfo.szCustomVerb)
            return E_OUTOFMEMORY;
    }
    if (operation != umPost && operation != umPut)
        return S_OK;

    std::string body;
    try {
        if (postData_ && postData_->Size() > 0) {
            body.resize(static_cast<size_t>(postData_->Size()));
            postData_->SetPosition(0);
            postData_->ReadBuffer(body.data(), static_cast<int32_t>(body.size()));
        } else if (vars_ && vars_->Count() > 0) {
            body = JoinFormVars(*vars_);
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        LogUnexpectedException("Reading a download's body");
        return E_FAIL;
    }
    if (body.empty())
        return S_OK;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, body.size());
    if (!block)
        return E_OUTOFMEMORY;
    std::copy(body.begin(), body.end(), static_cast<char*>(block));
    bindInfo.stgmedData.tymed = TYMED_HGLOBAL;
    bindInfo.stgmedData.hGlobal = block;
    bindInfo.stgmedData.pUnkForRelease = nullptr;
    bindInfo.cbstgmedData = static_cast<DWORD>(body.size());
    return S_OK;
}

HRESULT TUrlMoniker::HandleBeginningTransaction(std::wstring& additionalHeaders)
{
    std::string headers;
    if (!Asynchronous && GetUrlmonVersion() < PlainEncodingVersion)
        headers += "Accept-Encoding: plain\r\n";
    if (IfModifiedSinceDateTime != 0)
        headers +=
            rt::Format("If-Modified-Since: %0:s", {DateTimeToRfc1123(IfModifiedSinceDateTime)}) +
            "\r\n";
    if (!UserAgent.empty())
        headers += "User-Agent: " + UserAgent + "\r\n";
    if (CurrentOperation() == umPost || CurrentOperation() == umPut) {
        if (postData_ && postData_->Size() > 0)
            headers += "Content-Type: " +
                       (PostDataContentType.empty() ? std::string("multipart/form-data")
                                                    : PostDataContentType) +
                       "\r\n";
        else if (vars_ && vars_->Count() > 0)
            headers += "Content-Type: " +
                       (VarsContentType.empty() ? std::string("application/x-www-form-urlencoded")
                                                : VarsContentType) +
                       "\r\n";
    }
    additionalHeaders = rt::AnsiToWide(headers);
    return S_OK;
}

HRESULT TUrlMoniker::HandleResponse(DWORD responseCode, const std::wstring& responseHeaders)
{
    statusCode_ = static_cast<int32_t>(responseCode);
    bool continueTransfer = true;
    if (OnHeaders) {
        try {
            OnHeaders(*this, responseCode, responseHeaders, continueTransfer);
        } catch (...) {
            LogUnexpectedException("Reporting a download's headers");
            continueTransfer = false;
        }
    }
    if (continueTransfer)
        return S_OK;
    // Not every URL-moniker library ends the transfer on this answer alone.
    AbortBinding();
    return E_ABORT;
}

HRESULT TUrlMoniker::HandleAuthenticate(HWND& window, std::wstring& userName,
                                        std::wstring& password)
{
    window = ProxyCredentialRequestParentWindowHandle;
    rt::ComPtr<IBinding> binding;
    {
        rt::TLockGuard lock(bindingLock_);
        binding = binding_;
    }
    rt::ComPtr<IWinInetHttpInfo> info;
    if (binding && SUCCEEDED(binding.As(&info)) && info) {
        DWORD status = 0;
        DWORD size = sizeof(status);
        if (info->QueryInfo(StatusCodeNumberQuery, &status, &size, nullptr, nullptr) == S_OK)
            statusCode_ = static_cast<int32_t>(status);
    }
    if (statusCode_ == ProxyAuthenticationRequired) {
        if (!ProxyUsername.empty() || !ProxyPassword.empty()) {
            userName = ProxyUsername;
            password = ProxyPassword;
            return S_OK;
        }
        if (!ProxyAuthenticationFallback)
            return S_OK;
    }
    userName = Username;
    password = Password;
    return S_OK;
}

HRESULT TUrlMoniker::HandleStartBinding(IBinding* binding)
{
    // The binding of a followed redirection goes on with the transfer: listed and started once.
    const bool redirected = rebinding_;
    rebinding_ = false;
    if (!redirected)
        urlList_.Add(url_);
    bytesReceived_ = 0;
    {
        rt::TLockGuard lock(bindingLock_);
        binding_ = binding;
    }
    // A Cancel inside OnStart aborts by itself; one from before the start is carried out now.
    const bool cancelledBefore = cancelRequested_;
    if (OnStart && !redirected)
        OnStart(*this);
    if (cancelledBefore)
        Cancel();
    // Some URL-moniker libraries ignore an abort while the binding is starting; the answer
    // stops it there as well.
    return cancelRequested_ ? E_ABORT : S_OK;
}

HRESULT TUrlMoniker::HandleProgress(ULONG progress, ULONG progressMax, ULONG statusCode,
                                    const std::wstring& statusText)
{
    HRESULT answer = S_OK;
    switch (statusCode) {
    case BINDSTATUS_FINDINGRESOURCE:
    case BINDSTATUS_CONNECTING:
    case BINDSTATUS_SENDINGREQUEST:
        if (Timeout != 0 && !watchdog_)
            RearmWatchdog();
        break;
    case BINDSTATUS_REDIRECTING:
        answer = HandleRedirection(statusText);
        break;
    case BINDSTATUS_MIMETYPEAVAILABLE:
        contentType_ = rt::WideToAnsi(statusText);
        if (OnContentTypeAvailable) {
            try {
                OnContentTypeAvailable(*this, contentType_);
            } catch (...) {
                LogUnexpectedException("Reporting a download's content type");
            }
        }
        break;
    default:
        break;
    }
    // A body announced beyond the bound is refused before anything is reserved for it; no other
    // figure (an upload's, say) reserves more than the bound either.
    const bool downloading = statusCode == BINDSTATUS_BEGINDOWNLOADDATA ||
                             statusCode == BINDSTATUS_DOWNLOADINGDATA ||
                             statusCode == BINDSTATUS_ENDDOWNLOADDATA;
    if (downloading && static_cast<int64_t>(progressMax) > MaxDataSize)
        return RefuseTooLarge(rt::Format("the server announced %d bytes", {int64_t(progressMax)}));
    rt::TStream& data = Data();
    if (AvoidReallocation && data.Size() < progressMax &&
        static_cast<int64_t>(progressMax) <= MaxDataSize)
        ResizeKeepingPosition(data, progressMax);
    if (progress != 0 || progressMax != 0) {
        if (Asynchronous)
            DoOpenProgress(progress, progressMax);
        if (OnProgress) {
            try {
                OnProgress(*this, progress, progressMax);
            } catch (...) {
                LogUnexpectedException("Reporting a download's progress");
            }
        }
    }
    return answer;
}

std::wstring TUrlMoniker::ResolveRedirection(const std::wstring& location) const
{
    // A server may name the new address relative to the one that answered (a path alone, as
    // HTTP allows): it is taken from the address this binding asked for.
    const std::wstring base =
        urlList_.Count() > 0 ? rt::AnsiToWide(urlList_.Strings(urlList_.Count() - 1)) : TargetURL();
    if (location.empty())
        return location;
    std::wstring combined(2084, L'\0');
    DWORD length = static_cast<DWORD>(combined.size());
    HRESULT hr = UrlCombineW(base.c_str(), location.c_str(), combined.data(), &length, 0);
    if (hr == E_POINTER && length > combined.size()) {
        combined.assign(length, L'\0');
        hr = UrlCombineW(base.c_str(), location.c_str(), combined.data(), &length, 0);
    }
    if (FAILED(hr))
        return location;
    combined.resize(length);
    return combined;
}

HRESULT TUrlMoniker::HandleRedirectAsked(const std::wstring& location, bool& cancel)
{
    const std::wstring newURL = ResolveRedirection(location);
    // The library's binding always stops here: followed, the redirection is a binding of our
    // own, so that nothing of the old request goes on.
    cancel = true;
    const int32_t status = QueryStatusCode();
    if (status != 0)
        statusCode_ = status;
    if (FollowRedirection(newURL)) {
        redirectTo_ = newURL;
        // The verb as the HTTP layer would keep it: a 303, and a 301 or 302 after a POST, go on
        // as a GET.
        if (status == 303 || ((status == 301 || status == 302) && CurrentOperation() == umPost))
            redirectedToGet_ = true;
    }
    RearmWatchdog();
    return S_OK;
}

HRESULT TUrlMoniker::HandleRedirection(const std::wstring& location)
{
    const std::wstring newURL = ResolveRedirection(location);
    // Followed by the HTTP layer itself (a library that does not ask): refused by an abort.
    const HRESULT answer = FollowRedirection(newURL) ? S_OK : AbortBinding();
    RearmWatchdog();
    return answer;
}

bool TUrlMoniker::FollowRedirection(const std::wstring& newURLText)
{
    const std::string newURL = rt::WideToAnsi(newURLText);
    bool follow = false;
    // Only to web addresses, as the HTTP layer follows them.
    if (!IsHttpAddress(newURLText)) {
    } else if (redirectionCount_ < MaxRedirections || MaxRedirections == -1) {
        int visits = 0;
        for (int i = 0; i < urlList_.Count(); ++i)
            if (rt::AnsiCompareStr(urlList_.Strings(i), newURL) == 0)
                ++visits;
        if (visits < MaxCircularRedirections || MaxCircularRedirections == -1) {
            follow = true;
            if (OnRedirection) {
                try {
                    OnRedirection(*this, newURL, follow);
                } catch (...) {
                    LogUnexpectedException("Reporting a download's redirection");
                    follow = false;
                }
            }
            if (!follow)
                abortReason_.exchange(arCancelled);
        } else {
            SetAbortReasonOnce(arCircularRedirection);
        }
    } else {
        SetAbortReasonOnce(arTooManyRedirections);
    }
    if (follow) {
        ++redirectionCount_;
        urlList_.Add(newURL);
    }
    return follow;
}

int32_t TUrlMoniker::QueryStatusCode()
{
    rt::ComPtr<IBinding> binding;
    {
        rt::TLockGuard lock(bindingLock_);
        binding = binding_;
    }
    rt::ComPtr<IWinInetHttpInfo> info;
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (binding && SUCCEEDED(binding.As(&info)) && info &&
        info->QueryInfo(StatusCodeNumberQuery, &status, &size, nullptr, nullptr) == S_OK)
        return static_cast<int32_t>(status);
    return 0;
}

TUrlMonikerOperation TUrlMoniker::CurrentOperation() const
{
    return redirectedToGet_ ? umGet : Operation;
}

bool TUrlMoniker::BindRedirection()
{
    if (!thread_)
        return false;
    const std::wstring target = std::move(redirectTo_);
    redirectTo_.clear();
    rt::ComPtr<IBinding> old;
    {
        rt::TLockGuard lock(bindingLock_);
        old = std::move(binding_);
    }
    rebinding_ = true;
    thread_->BindingBegins();
    // Bound once the old binding's end has been answered; the old one's later calls are not read.
    thread_->Post([this, objects = bindingObjects_, readSize = readSize_,
                   settings = TakeBindSettings(), target, old](TBindingThread& t) mutable {
        old.Reset();
        const TBindReport bound = Bind(t, *objects, this, readSize, settings, target);
        if (FAILED(bound.result))
            t.Notify([this, bound] { RedirectionNotBound(bound.result); });
    });
    return true;
}

HRESULT TUrlMoniker::ReadData(TBindingThread& thread, TUrlMoniker* moniker, size_t readSize,
                              const std::shared_ptr<std::atomic<size_t>>& handedOver,
                              IStream* stream)
{
    // Batches of up to 64 KB go to the calling thread, so that a body is not handed over a few
    // bytes at a time. They are handed on without waiting while less than HandedOverBound of
    // them is still to be taken there; past that, a batch waits for its answer, so that no more
    // than that is held between the two threads. Once the caller has let go, nothing more is read.
    const size_t capacity = std::max<size_t>(readSize, 65536);
    for (;;) {
        std::shared_ptr<std::vector<BYTE>> buffer;
        try {
            buffer = std::make_shared<std::vector<BYTE>>(capacity);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        size_t batch = 0;
        bool ended = false;
        while (!ended && batch + readSize <= capacity) {
            ULONG read = 0;
            const HRESULT hr =
                stream->Read(buffer->data() + batch, static_cast<ULONG>(readSize), &read);
            batch += read;
            ended = FAILED(hr) || hr == S_FALSE || read == 0;
        }
        // Nothing to hand over: an empty last notification needs no answer.
        if (batch == 0 && ended)
            return S_OK;
        buffer->resize(batch);
        if (handedOver->load() + batch <= HandedOverBound) {
            *handedOver += batch;
            thread.Notify([moniker, buffer, ended, handedOver] {
                *handedOver -= buffer->size();
                bool more = false;
                bool drain = false;
                moniker->HandleData(buffer->data(), buffer->size(), ended, more, drain);
            });
            if (ended || thread.LetGone())
                return S_OK;
            continue;
        }
        bool more = false;
        bool drain = false;
        const HRESULT answer = thread.Relay(
            [&] { return moniker->HandleData(buffer->data(), batch, ended, more, drain); }, S_OK);
        if (drain) {
            // The system goes on offering what it holds; take it off its hands.
            BYTE scrap[4];
            for (;;) {
                ULONG read = 0;
                const HRESULT hr = stream->Read(scrap, sizeof(scrap), &read);
                if (FAILED(hr) || hr == S_FALSE || read == 0)
                    break;
            }
        }
        if (!more)
            return answer;
    }
}

HRESULT TUrlMoniker::HandleData(const BYTE* bytes, size_t size, bool ended, bool& more, bool& drain)
{
    more = false;
    drain = false;
    if (!running_)
        return S_OK;
    // After data that could not be stored, none is: the rest is drained.
    if (FAILED(dataError_)) {
        drain = !ended;
        return E_FAIL;
    }
    if (size > 0) {
        if (bytesReceived_ + size > static_cast<uint64_t>(std::max<int64_t>(MaxDataSize, 0))) {
            // Nothing more is read, whatever the server still sends.
            return RefuseTooLarge(
                rt::Format("more than %d bytes were sent", {std::max<int64_t>(MaxDataSize, 0)}));
        }
        try {
            rt::TStream& data = Data();
            if (AvoidReallocation && static_cast<uint64_t>(data.Size() - data.Position()) < size) {
                const int64_t sized =
                    std::max<int64_t>(std::min<int64_t>(data.Size() + BufferIncrement, MaxDataSize),
                                      data.Position() + static_cast<int64_t>(size));
                ReserveRoom(data, sized, MaxDataSize);
                ResizeKeepingPosition(data, sized);
            }
            data.WriteBuffer(bytes, static_cast<int32_t>(size));
            bytesReceived_ += size;
            ReportDataSize(data);
        } catch (...) {
            LogUnexpectedException("Storing a download's data");
            drain = true;
            // Data that could not be stored makes the whole transfer a failure.
            if (SUCCEEDED(dataError_)) {
                dataError_ = E_FAIL;
                AbortBinding();
            }
            return E_FAIL;
        }
    }
    // A server that sends as fast as it is read keeps the reads going: the limit is kept here.
    if (GetTickCount() - started_ >= limit_) {
        TransferLimitReached();
        return S_OK;
    }
    RearmWatchdog();
    more = !ended;
    return S_OK;
}

HRESULT TUrlMoniker::HandleStopBinding(HRESULT result)
{
    if (result == INET_E_REDIRECT_FAILED && !redirectTo_.empty() && running_) {
        if (BindRedirection())
            return S_OK;
        result = INET_E_DOWNLOAD_FAILURE;
    }
    redirectTo_.clear();
    // A redirection refused for its address ends as the redirection's answer.
    if (result == INET_E_REDIRECT_FAILED && abortReason_ == arNone && statusCode_ != 0)
        result = S_OK;
    rt::TStream& data = Data();
    // A refused body is of no use: none of it is kept.
    if (dataError_ == UMK_E_DATA_TOO_LARGE)
        ResizeKeepingPosition(data, 0);
    else if (static_cast<uint64_t>(data.Size()) > bytesReceived_)
        ResizeKeepingPosition(data, static_cast<int64_t>(bytesReceived_));
    ReleaseTransfer();
    if (frame_)
        frame_->ended = true;

    result = MapResult(result, abortReason_);
    if (FAILED(dataError_))
        result = dataError_;
    if (SUCCEEDED(result) && statusCode_ != 0 && (statusCode_ < 200 || statusCode_ > 299))
        result = UMK_E_DATA_NOT_AVAILABLE;
    operationResult_ = result;

    if (Asynchronous && OnOpenDone) {
        std::unique_ptr<rt::TStream> copy;
        std::exception_ptr error;
        try {
            if (SUCCEEDED(result))
                copy = CloneByStreaming(&data);
            else if (result == E_ABORT)
                error =
                    std::make_exception_ptr(EObjectMonikerAsyncCancelled("TUrlMoniker: Cancelled"));
            else
                error = std::make_exception_ptr(EUMkBindFailed(result, statusCode_));
            DoOpenDone(std::move(copy), error);
        } catch (...) {
            LogUnexpectedException("Finishing a download");
        }
    }
    // The handler may destroy this object: nothing of it is touched afterwards.
    if (OnDone) {
        const TDoneEvent done = OnDone;
        try {
            done(*this, result);
        } catch (...) {
            LogUnexpectedException("Reporting the end of a download");
        }
    }
    return S_OK;
}

void TUrlMoniker::RearmWatchdog()
{
    if (Timeout == 0) {
        StopWatchdog();
        return;
    }
    if (watchdog_) {
        watchdog_->Rearm();
        return;
    }
    try {
        watchdog_ = TUrlMonikerTimeoutThread::Start(*this, Timeout);
    } catch (...) {
        // The transfer runs on without a watchdog.
    }
}

void TUrlMoniker::StopWatchdog()
{
    if (TUrlMonikerTimeoutThread* watchdog = watchdog_) {
        watchdog_ = nullptr;
        watchdog->Stop();
    }
}

void TUrlMoniker::WatchdogExpired()
{
    if (!running_)
        return;
    SetAbortReasonOnce(arTimeout);
    AbortBinding();
}
