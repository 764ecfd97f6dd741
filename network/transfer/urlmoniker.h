// TUrlMoniker: the system's only HTTP(S) client. One transfer at a time over the system's URL
// monikers, synchronous (Execute returns at the end) or asynchronous (Execute returns once the
// transfer has begun and the calling thread's message loop delivers the rest), with redirection
// limits, an inactivity watchdog thread, a bound on the body and a limit on the whole transfer.
// The system's binding lives on a thread of its own (TBindingThread); every event and every
// handler runs on the calling thread.
#pragma once

#include "network/transfer/bindstatuscallback.h"
#include "network/transfer/monikers.h"
#include "network/transfer/urlmonikererrors.h"
#include "runtime/com/com.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/datetime.h"
#include "runtime/threads/threads.h"

#include <urlmon.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

enum TUrlMonikerOperation { umGet = 0, umPost = 1, umPut = 2, umCustom = 3 };

// Result codes of ended transfers besides those the system reports.
inline constexpr HRESULT UMK_E_TIMEOUT = static_cast<HRESULT>(0x800C000B);
inline constexpr HRESULT UMK_E_DATA_NOT_AVAILABLE = static_cast<HRESULT>(0x800C0007);
inline constexpr HRESULT UMK_E_TOO_MANY_REDIRECTIONS = static_cast<HRESULT>(0x80040601);
inline constexpr HRESULT UMK_E_CIRCULAR_REDIRECTION = static_cast<HRESULT>(0x80040602);
// The server sent or announced more than MaxDataSize.
inline constexpr HRESULT UMK_E_DATA_TOO_LARGE = static_cast<HRESULT>(0x80040603);

// What a response may hold unless its use sets a bound of its own.
inline constexpr int64_t kDefaultMaxDataSize = 4 * 1024 * 1024;

// Tests: called with the size of the response's stream whenever a transfer changes it, on the
// transfer's thread (empty: none). Returns the hook it replaced.
std::function<void(int64_t size)> SetUrlMonikerDataSizeHook(std::function<void(int64_t size)> hook);

// The longest any transfer may run, from Execute to its end, however the server paces it: an
// hour, enough for the largest bound at a slow line's pace. A transfer still running then ends
// with UMK_E_TIMEOUT and an error-log line.
inline constexpr uint32_t kDefaultTransferLimit = 60 * 60 * 1000;

// Tests: the transfer limit in milliseconds (empty: kDefaultTransferLimit). Returns the override
// it replaced.
std::optional<uint32_t> SetUrlMonikerTransferLimitOverride(std::optional<uint32_t> limit);

class TUrlMonikerTimeoutThread;
class TBindingThread;

class TUrlMoniker : public TStreamMoniker {
public:
    using TNotifyEvent = std::function<void(TUrlMoniker& sender)>;
    using TProgressEvent =
        std::function<void(TUrlMoniker& sender, uint32_t currentSize, uint32_t maxSize)>;
    using THeadersEvent = std::function<void(TUrlMoniker& sender, uint32_t statusCode,
                                             const std::wstring& headers, bool& continueTransfer)>;
    using TContentTypeAvailableEvent =
        std::function<void(TUrlMoniker& sender, const std::string& contentType)>;
    using TRedirectionEvent =
        std::function<void(TUrlMoniker& sender, const std::string& newURL, bool& follow)>;
    using TDoneEvent = std::function<void(TUrlMoniker& sender, HRESULT result)>;

    // Raises EUrlMonikerNotSupported when the system's URL monikers cannot be bound.
    TUrlMoniker();
    static const rt::TClassInfo& StaticClassInfo();
    // Cancels a running transfer and lets go of everything the transfer holds. Allowed inside the
    // moniker's own handlers, also during a synchronous Execute.
    ~TUrlMoniker() override;

    bool CanOpenAsync() override { return true; }
    bool IsRunning() override { return Running(); }
    // Stops a running transfer (E_ABORT); called before the system has started the binding it
    // takes effect when the binding starts. Raises EUMkCancelFailed when the abort fails.
    void Cancel() override;
    // A synchronous transfer into a new stream that the caller owns.
    std::unique_ptr<rt::TStream> OpenStream() override;
    // An asynchronous transfer; the outcome goes to OnOpenDone (a copy of the data, or the error).
    void OpenStreamAsync() override;

    // Runs one transfer. Synchronous: raises EUMkBindFailed on failure. Asynchronous: the end is
    // reported by OnDone. Start a transfer only when none is running.
    void Execute();

    // Settings.
    rt::TDateTime IfModifiedSinceDateTime = 0; // local time; 0 sends no If-Modified-Since
    bool Asynchronous = false;
    bool AvoidReallocation = true; // size Data once to the announced total (within MaxDataSize)
    // The most a response body may hold. A larger announced size, or more bytes sent, ends the
    // transfer at once with UMK_E_DATA_TOO_LARGE, an error-log line and an empty Data; nothing
    // more of it is read.
    int64_t MaxDataSize = kDefaultMaxDataSize;
    int32_t BufferSize = 4096;
    int32_t BufferIncrement = 65536;
    TUrlMonikerOperation Operation = umGet;
    std::string CustomOpVerb;
    std::string VarsContentType;
    std::string PostDataContentType;
    std::string UserAgent;
    std::wstring Username;
    std::wstring Password;
    std::wstring ProxyUsername;
    std::wstring ProxyPassword;
    HWND ProxyCredentialRequestParentWindowHandle = nullptr;
    bool ProxyAuthenticationFallback = true;
    bool Refresh = true;
    // No transfer writes the system's cache, whatever this says: a body the client refuses
    // must not land on the disk all the same.
    bool NoCache = false;
    bool Silent = true;
    uint32_t Timeout = 0;                // inactivity limit in milliseconds; 0 = none
    int32_t MaxRedirections = 100;       // -1 = unlimited
    int32_t MaxCircularRedirections = 2; // -1 = unlimited
    bool AllowCookieOverride = false;    // neither send nor store cookies

    const std::string& URL() const { return url_; }
    // Raises EUMkInvalidURL (keeping the old value) for a text the system does not accept.
    void SetURL(const std::string& url);
    // Form variables, each "name=value", sent unescaped.
    rt::TStringList& Vars();
    void SetVars(const rt::TStrings& vars);
    rt::TStream& PostData();
    // Copies the stream's whole content.
    void SetPostData(rt::TStream& stream);
    // The response body; an owned memory stream unless the caller set one of its own.
    rt::TStream& Data();
    // Uses the stream without owning it (nullptr: back to an owned one on the next use).
    void SetData(rt::TStream* stream);

    // Results of the last transfer.
    int32_t StatusCode() const { return statusCode_; }
    const std::string& ContentType() const { return contentType_; }
    // The URL of the transfer followed by every redirection target.
    const rt::TStringList& URLList() const { return urlList_; }
    int32_t RedirectionCount() const { return redirectionCount_; }
    HRESULT OperationResult() const { return operationResult_; }
    bool Running() const { return running_; }

    TNotifyEvent OnStart;
    TProgressEvent OnProgress;
    THeadersEvent OnHeaders; // continueTransfer false aborts
    TContentTypeAvailableEvent OnContentTypeAvailable;
    TRedirectionEvent OnRedirection; // follow false cancels
    TDoneEvent OnDone;               // may destroy the moniker

private:
    friend class TUrlMonikerTimeoutThread;

    enum TAbortReason : int32_t {
        arNone = 0,
        arTimeout = 1,
        arTooManyRedirections = 2,
        arCircularRedirection = 3,
        arCancelled = 4
    };

    // What a synchronous Execute needs after its moniker was destroyed under it.
    struct TExecuteFrame {
        bool gone = false;
        bool ended = false; // the end of the binding has run
        int32_t abortReason = arNone;
        bool asynchronous = false;
        HRESULT operationResult = S_OK;
        int32_t statusCode = 0;
        HRESULT dataError = S_OK;
    };

    // What the binding's thread holds of the system's for one transfer, touched on that thread
    // alone.
    struct TBindingObjects {
        rt::ComPtr<IMoniker> moniker;
        rt::ComPtr<IBindCtx> bindCtx;
        rt::ComPtr<TBindStatusCallback> callback;
    };
    // What the binding asks before it sends its request (the bind information, the request's own
    // headers), taken on the calling thread for each binding and answered from on the binding's.
    struct TBindSettings {
        HRESULT infoResult = S_OK;
        DWORD bindFlags = 0;
        DWORD options = 0;
        DWORD optionsFlags = 0;
        DWORD verb = 0;
        bool hasCustomVerb = false;
        std::wstring customVerb;
        bool hasBody = false;
        std::string body;
        HRESULT headersResult = S_OK;
        std::wstring headers;
        // Whether the caller's answer to the start and to the response's headers can differ from
        // the plain one (a handler of its own to run): only then does the binding wait for it.
        bool startAnswered = true;
        bool headersAnswered = true;
        // Whether anything of the caller's acts on progress at once (a handler, the watchdog),
        // and the bound a body announced beyond is refused at.
        bool progressWatched = true;
        int64_t maxDataSize = 0;
    };
    enum TBindStage { bsMoniker, bsBindContext, bsBind };
    struct TBindReport {
        bool done = false;
        TBindStage stage = bsBind;
        HRESULT result = S_OK;
    };

    std::wstring TargetURL() const;
    // On the binding's thread: the callback whose every notification is answered on the calling
    // thread by the handlers below.
    std::shared_ptr<const TBindSettings> TakeBindSettings();
    static HRESULT FillBindInfo(const TBindSettings& settings, DWORD& bindFlags,
                                BINDINFO& bindInfo);
    static rt::ComPtr<TBindStatusCallback>
    MakeCallback(TBindingThread& thread, TUrlMoniker* moniker, size_t readSize,
                 const std::shared_ptr<const TBindSettings>& settings);
    // On the binding's thread: binds to the target in place of whatever was bound before.
    static TBindReport Bind(TBindingThread& thread, TBindingObjects& objects, TUrlMoniker* moniker,
                            size_t readSize, const std::shared_ptr<const TBindSettings>& settings,
                            const std::wstring& target);
    // The binding's thread gets nothing more to answer for; it lets go of the system's objects
    // (aborting the binding first when asked) and ends.
    void LetGoOfBinding(bool abort);
    // A redirection's binding that could not be made ends the transfer.
    void RedirectionNotBound(HRESULT result);
    void ReleaseTransfer();
    HRESULT MapResult(HRESULT result, int32_t abortReason) const;
    HRESULT AbortBinding();
    void SetAbortReasonOnce(TAbortReason reason);
    // Ends the transfer as too large, with its log line; the answer for the system. The transfer
    // may be gone afterwards.
    HRESULT RefuseTooLarge(const std::string& what);
    // Ends the transfer with the result, reporting its end as the system would, without asking
    // the system to abort: a library that honours no abort, or reads the rest of the body before
    // it closes, holds nothing up. What the system offers later is left unread. The transfer may
    // be gone afterwards.
    void EndUnaborted(HRESULT result);
    // The transfer limit has passed: ends the transfer (it may be gone afterwards).
    void TransferLimitReached();
    void StartTransferLimitTimer();
    void StopTransferLimitTimer();
    static void CALLBACK TransferLimitTimerProc(HWND, UINT, UINT_PTR timer, DWORD);

    // Callback handlers.
    HRESULT HandleGetBindInfo(DWORD& bindFlags, BINDINFO& bindInfo);
    HRESULT HandleStartBinding(IBinding* binding);
    HRESULT HandleProgress(ULONG progress, ULONG progressMax, ULONG statusCode,
                           const std::wstring& statusText);
    // The library asks before it follows a redirection: the answer is always no, and a
    // redirection the limits allow is bound anew once the old binding has ended.
    // The address a redirection's location names, relative ones taken from the address bound.
    std::wstring ResolveRedirection(const std::wstring& location) const;
    HRESULT HandleRedirectAsked(const std::wstring& location, bool& cancel);
    HRESULT HandleRedirection(const std::wstring& location);
    // Counts a redirection the limits and OnRedirection allow; false sets why it is refused.
    bool FollowRedirection(const std::wstring& newURL);
    // Has the redirection's target bound in place of the ended binding; false when there is no
    // binding's thread to do it.
    bool BindRedirection();
    int32_t QueryStatusCode();
    TUrlMonikerOperation CurrentOperation() const;
    // On the binding's thread: reads what the system offers, a batch at a time (reads of
    // `readSize`), each batch stored by HandleData on the calling thread; `handedOver` counts
    // what is on its way there.
    static HRESULT ReadData(TBindingThread& thread, TUrlMoniker* moniker, size_t readSize,
                            const std::shared_ptr<std::atomic<size_t>>& handedOver,
                            IStream* stream);
    // Stores a batch of the body within the bound and the limit. `ended`: the system holds no
    // more for now. `more` comes back true when reading is to go on, `drain` when what the system
    // still offers is to be taken off its hands unread.
    HRESULT HandleData(const BYTE* bytes, size_t size, bool ended, bool& more, bool& drain);
    HRESULT HandleStopBinding(HRESULT result);
    HRESULT HandleBeginningTransaction(std::wstring& additionalHeaders);
    HRESULT HandleResponse(DWORD responseCode, const std::wstring& responseHeaders);
    HRESULT HandleAuthenticate(HWND& window, std::wstring& userName, std::wstring& password);

    // The watchdog: re-armed on activity, created on demand, stopped at the end.
    void RearmWatchdog();
    void StopWatchdog();
    // Called by the watchdog thread when the limit passed without activity.
    void WatchdogExpired();

    std::string url_;
    std::unique_ptr<rt::TStringList> vars_;
    std::unique_ptr<rt::TMemoryStream> postData_;
    rt::TStream* data_ = nullptr;
    std::unique_ptr<rt::TStream> ownedData_;

    std::atomic<int32_t> statusCode_{0};
    std::string contentType_;
    rt::TStringList urlList_;
    int32_t redirectionCount_ = 0;
    // A followed redirection's target, bound when the library's binding has ended.
    std::wstring redirectTo_;
    bool redirectedToGet_ = false;
    bool rebinding_ = false;
    HRESULT operationResult_ = S_OK;
    std::atomic<bool> running_{false};

    std::shared_ptr<TBindingThread> thread_;
    std::shared_ptr<TBindingObjects> bindingObjects_;
    // The watchdog aborts from its own thread, so the binding is handed out under a lock.
    rt::TCriticalSection bindingLock_;
    rt::ComPtr<IBinding> binding_;
    TUrlMonikerTimeoutThread* watchdog_ = nullptr;
    // The transfer limit of an asynchronous transfer: a timer of the calling thread.
    UINT_PTR limitTimer_ = 0;
    uint32_t limit_ = kDefaultTransferLimit;
    DWORD started_ = 0;
    uint64_t bytesReceived_ = 0;
    // The size of each read of the body, as it stood when the transfer began.
    size_t readSize_ = 4096;
    std::atomic<int32_t> abortReason_{arNone};
    bool cancelRequested_ = false;
    // A failure while storing received data; it ends the transfer as a failure.
    HRESULT dataError_ = S_OK;
    TExecuteFrame* frame_ = nullptr;
};

// Makes TUrlMoniker known to the class repository; the program's start-up calls it.
void RegisterUrlMonikerClass();
