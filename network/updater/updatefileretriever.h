// Update-file retrieval: a batch of files fetched over HTTP into a destination folder through
// the download manager, with progress reported on the notification bus.
#pragma once

#include "foundation/core/notifier.h"
#include "network/transfer/urlmonikerdownloader.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TFileToRetrieve {
    std::string FileName;
    std::string Location;
};

// Notification codes of a retrieval (sender: the retriever).
enum : int32_t {
    NotifyDownloadStarted = 30001,
    NotifyDownloadDone = 30002,
    NotifyDownloadProgress = 30003,
    NotifyDownloadFailed = 30004,
    NotifyQueueStarted = 30005,
    NotifyRetrievalEnded = 30006,
    NotifyRetrievalFailed = 30007,
    NotifyDownloadRedirected = 30012,
};

// The address a file is fetched from: its own location followed directly by its name, else the
// default location with a trailing backslash followed by the name.
std::string RetrievalAddress(const TFileToRetrieve& file, const std::string& defaultLocation);

class TUpdateFileRetriever {
public:
    using TNotifyEvent = std::function<void(TUpdateFileRetriever& sender)>;
    // kind: 0 cancelled, 2 failed
    using TFileErrorEvent = std::function<void(TUpdateFileRetriever& sender, const std::string& url,
                                               const std::string& status, int kind)>;
    virtual ~TUpdateFileRetriever() = default;
    virtual void Start() = 0;

    std::string DefaultLocation;
    std::string DestinationFolder;
    std::vector<TFileToRetrieve> Files;
    TNotifyEvent OnDone;
    TFileErrorEvent OnFileError;
};

// What one retrieved update file may hold: update information is a catalogue, and a local catalogue
// is read up to the same size. More, announced or sent, fails that file's download.
inline constexpr int64_t kMaxUpdateFileSize = 4 * 1024 * 1024;

class TUpdateFileRetrieverHttp : public TUpdateFileRetriever {
public:
    using TRedirectEvent = std::function<void(
        TUpdateFileRetriever& sender, const std::string& urlBefore, const std::string& newUrl)>;
    TUpdateFileRetrieverHttp();
    // Stops every request first.
    ~TUpdateFileRetrieverHttp() override;

    // Queues one asynchronous request per file; with none, ends at once (OnDone, 30006).
    void Start() override;
    bool Running() const { return running_; }
    bool Failed() const { return failed_; }

    TRedirectEvent OnRedirect;

private:
    void MonikerProgress(TUrlMoniker& moniker, uint32_t current, uint32_t maximum);
    void MonikerRedirection(TUrlMoniker& moniker, const std::string& newURL);
    void MonikerDone(TUrlMoniker& moniker, HRESULT result);
    void DownloadsDone();
    void NotifyText(int32_t code, const std::string& text);
    void NotifyNumber(int32_t code, int32_t value);

    rt::ComPtr<TNotifier> notifier_;
    std::unique_ptr<TUrlMonikerDownloader> downloader_;
    bool running_ = false;
    bool failed_ = false;
};
