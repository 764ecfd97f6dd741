// The download manager: runs a batch of asynchronous HTTP transfers and reports their events to
// the thread that created it, whatever thread the system delivers them on (a message sent to a
// hidden window of that thread carries them over).
#pragma once

#include "network/transfer/urlmonikerlist.h"

#include <windows.h>

#include <functional>
#include <string>

class TUrlMonikerDownloader;

// One moniker event on its way to the owner thread; Execute hands it to the manager there.
class TDownloaderMonikerEvent {
public:
    TDownloaderMonikerEvent(TUrlMonikerDownloader& manager, TUrlMoniker& moniker)
        : manager_(manager), moniker_(moniker)
    {
    }
    virtual ~TDownloaderMonikerEvent() = default;
    virtual void Execute() = 0;

protected:
    TUrlMonikerDownloader& manager_;
    TUrlMoniker& moniker_;
};

class TDownloaderMonikerStartEvent : public TDownloaderMonikerEvent {
public:
    using TDownloaderMonikerEvent::TDownloaderMonikerEvent;
    void Execute() override;
};

class TDownloaderMonikerProgressEvent : public TDownloaderMonikerEvent {
public:
    TDownloaderMonikerProgressEvent(TUrlMonikerDownloader& manager, TUrlMoniker& moniker,
                                    uint32_t current, uint32_t maximum)
        : TDownloaderMonikerEvent(manager, moniker), current_(current), maximum_(maximum)
    {
    }
    void Execute() override;

private:
    uint32_t current_;
    uint32_t maximum_;
};

class TDownloaderMonikerHeadersEvent : public TDownloaderMonikerEvent {
public:
    TDownloaderMonikerHeadersEvent(TUrlMonikerDownloader& manager, TUrlMoniker& moniker,
                                   uint32_t statusCode, std::wstring headers, bool continueFlag)
        : TDownloaderMonikerEvent(manager, moniker), statusCode_(statusCode),
          headers_(std::move(headers)), continue_(continueFlag)
    {
    }
    void Execute() override;
    bool Continue() const { return continue_; }

private:
    uint32_t statusCode_;
    std::wstring headers_;
    bool continue_;
};

class TDownloaderMonikerContentTypeAvailableEvent : public TDownloaderMonikerEvent {
public:
    TDownloaderMonikerContentTypeAvailableEvent(TUrlMonikerDownloader& manager,
                                                TUrlMoniker& moniker, std::string contentType)
        : TDownloaderMonikerEvent(manager, moniker), contentType_(std::move(contentType))
    {
    }
    void Execute() override;

private:
    std::string contentType_;
};

class TDownloaderMonikerRedirectionEvent : public TDownloaderMonikerEvent {
public:
    TDownloaderMonikerRedirectionEvent(TUrlMonikerDownloader& manager, TUrlMoniker& moniker,
                                       std::string newURL, bool follow)
        : TDownloaderMonikerEvent(manager, moniker), newURL_(std::move(newURL)), follow_(follow)
    {
    }
    void Execute() override;
    bool Follow() const { return follow_; }

private:
    std::string newURL_;
    bool follow_;
};

class TDownloaderMonikerDoneEvent : public TDownloaderMonikerEvent {
public:
    TDownloaderMonikerDoneEvent(TUrlMonikerDownloader& manager, TUrlMoniker& moniker,
                                HRESULT result)
        : TDownloaderMonikerEvent(manager, moniker), result_(result)
    {
    }
    void Execute() override;

private:
    HRESULT result_;
};

class TUrlMonikerDownloader {
public:
    using TNotifyEvent = std::function<void(TUrlMonikerDownloader& sender)>;
    using TMonikerEvent = std::function<void(TUrlMonikerDownloader& sender, TUrlMoniker& moniker)>;
    using TMonikerProgressEvent = std::function<void(
        TUrlMonikerDownloader& sender, TUrlMoniker& moniker, uint32_t current, uint32_t maximum)>;
    using TMonikerHeadersEvent =
        std::function<void(TUrlMonikerDownloader& sender, TUrlMoniker& moniker, uint32_t statusCode,
                           const std::wstring& headers, bool& continueFlag)>;
    using TMonikerContentTypeAvailableEvent = std::function<void(
        TUrlMonikerDownloader& sender, TUrlMoniker& moniker, const std::string& contentType)>;
    using TMonikerRedirectionEvent =
        std::function<void(TUrlMonikerDownloader& sender, TUrlMoniker& moniker,
                           const std::string& newURL, bool& follow)>;
    using TMonikerDoneEvent =
        std::function<void(TUrlMonikerDownloader& sender, TUrlMoniker& moniker, HRESULT result)>;

    // The calling thread becomes the owner: it must pump messages for the events to arrive.
    TUrlMonikerDownloader();
    // Cancels running transfers and frees the monikers the manager made.
    ~TUrlMonikerDownloader();
    TUrlMonikerDownloader(const TUrlMonikerDownloader&) = delete;
    TUrlMonikerDownloader& operator=(const TUrlMonikerDownloader&) = delete;

    // A new asynchronous moniker owned by the manager, pending until StartAll; the URL is set when
    // it is not blank (EUMkInvalidURL leaves no moniker behind). Set further properties before
    // the start.
    TUrlMoniker& NewMoniker(const std::string& url);
    // Starts every pending moniker, in the order they were added. A moniker that fails to start
    // is reported through OnMonikerDone with the failure, so every batch ends.
    void StartAll();
    void CancelAll();

    DWORD OwnerThreadID() const { return ownerThread_; }

    TNotifyEvent OnDownloadsStart;
    TMonikerEvent OnMonikerStart;
    TMonikerProgressEvent OnMonikerProgress;
    TMonikerHeadersEvent OnMonikerHeaders;
    TMonikerContentTypeAvailableEvent OnMonikerContentTypeAvailable;
    TMonikerRedirectionEvent OnMonikerRedirection;
    TMonikerDoneEvent OnMonikerDone;
    TNotifyEvent OnDownloadsDone;

private:
    friend class TDownloaderMonikerStartEvent;
    friend class TDownloaderMonikerProgressEvent;
    friend class TDownloaderMonikerHeadersEvent;
    friend class TDownloaderMonikerContentTypeAvailableEvent;
    friend class TDownloaderMonikerRedirectionEvent;
    friend class TDownloaderMonikerDoneEvent;

    // Each runs the event on the owner thread: directly there, else through the hidden window.
    void MonikerStart(TUrlMoniker& moniker);
    void MonikerProgress(TUrlMoniker& moniker, uint32_t current, uint32_t maximum);
    void MonikerHeaders(TUrlMoniker& moniker, uint32_t statusCode, const std::wstring& headers,
                        bool& continueFlag);
    void MonikerContentTypeAvailable(TUrlMoniker& moniker, const std::string& contentType);
    void MonikerRedirection(TUrlMoniker& moniker, const std::string& newURL, bool& follow);
    void MonikerDone(TUrlMoniker& moniker, HRESULT result);

    bool OnOwnerThread() const { return GetCurrentThreadId() == ownerThread_; }
    void SendToOwner(TDownloaderMonikerEvent& event);
    void DownloadsStart();
    void StartMoniker(TUrlMoniker& moniker);

    DWORD ownerThread_;
    HWND window_ = nullptr;
    TDownloaderUrlMonikerList pending_;
    TDownloaderUrlMonikerList running_;
};
