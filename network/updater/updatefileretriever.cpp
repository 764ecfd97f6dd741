#include "network/updater/updatefileretriever.h"

#include "network/updater/softwareupdatertools.h"
#include "network/transfer/urlmoniker.h"
#include "runtime/files/files.h"
#include "runtime/streams/streams.h"

std::string RetrievalAddress(const TFileToRetrieve& file, const std::string& defaultLocation)
{
    if (!file.Location.empty())
        return file.Location + file.FileName;
    return rt::IncludeTrailingBackslash(defaultLocation) + file.FileName;
}

TUpdateFileRetrieverHttp::TUpdateFileRetrieverHttp()
    : notifier_(rt::MakeComObject<TNotifier>(this)),
      downloader_(std::make_unique<TUrlMonikerDownloader>())
{
    downloader_->OnDownloadsStart = [this](TUrlMonikerDownloader&) {
        notifier_->Notify(NotifyQueueStarted);
    };
    downloader_->OnMonikerStart = [this](TUrlMonikerDownloader&, TUrlMoniker& moniker) {
        NotifyText(NotifyDownloadStarted, moniker.URL());
    };
    downloader_->OnMonikerProgress = [this](TUrlMonikerDownloader&, TUrlMoniker& moniker,
                                            uint32_t current, uint32_t maximum) {
        MonikerProgress(moniker, current, maximum);
    };
    downloader_->OnMonikerRedirection = [this](TUrlMonikerDownloader&, TUrlMoniker& moniker,
                                               const std::string& newURL,
                                               bool&) { MonikerRedirection(moniker, newURL); };
    downloader_->OnMonikerDone = [this](TUrlMonikerDownloader&, TUrlMoniker& moniker,
                                        HRESULT result) { MonikerDone(moniker, result); };
    downloader_->OnDownloadsDone = [this](TUrlMonikerDownloader&) { DownloadsDone(); };
}

TUpdateFileRetrieverHttp::~TUpdateFileRetrieverHttp()
{
    downloader_->CancelAll();
}

void TUpdateFileRetrieverHttp::NotifyText(int32_t code, const std::string& text)
{
    TStringWrapper wrapper(text);
    TNotifyParam param = reinterpret_cast<TNotifyParam>(&wrapper);
    notifier_->NotifyWithParams(code, &param, 1);
}

void TUpdateFileRetrieverHttp::NotifyNumber(int32_t code, int32_t value)
{
    TIntegerWrapper wrapper(value);
    TNotifyParam param = reinterpret_cast<TNotifyParam>(&wrapper);
    notifier_->NotifyWithParams(code, &param, 1);
}

void TUpdateFileRetrieverHttp::Start()
{
    running_ = false;
    failed_ = false;
    if (Files.empty()) {
        if (OnDone)
            OnDone(*this);
        notifier_->Notify(NotifyRetrievalEnded);
        return;
    }
    int queued = 0;
    for (const TFileToRetrieve& file : Files) {
        const std::string url = RetrievalAddress(file, DefaultLocation);
        try {
            downloader_->NewMoniker(url).MaxDataSize = kMaxUpdateFileSize;
            ++queued;
        } catch (const rt::Exception&) {
            // An address the system rejects fails like a download that cannot start.
            if (OnFileError)
                OnFileError(*this, url, "0", 2);
            failed_ = true;
            NotifyNumber(NotifyDownloadFailed, 0);
        }
    }
    running_ = true;
    if (queued == 0) {
        // Nothing to wait for: the retrieval ends here, so its end is still announced.
        DownloadsDone();
        return;
    }
    downloader_->StartAll();
}

void TUpdateFileRetrieverHttp::MonikerProgress(TUrlMoniker&, uint32_t current, uint32_t maximum)
{
    if (maximum != 0)
        NotifyNumber(NotifyDownloadProgress,
                     static_cast<int32_t>(static_cast<uint64_t>(current) * 100 / maximum));
}

void TUpdateFileRetrieverHttp::MonikerRedirection(TUrlMoniker& moniker, const std::string& newURL)
{
    const rt::TStringList& urls = moniker.URLList();
    if (OnRedirect)
        OnRedirect(*this, urls.Count() > 0 ? urls.Strings(urls.Count() - 1) : moniker.URL(),
                   newURL);
    notifier_->Notify(NotifyDownloadRedirected);
}

void TUpdateFileRetrieverHttp::MonikerDone(TUrlMoniker& moniker, HRESULT result)
{
    if (SUCCEEDED(result)) {
        const rt::TStringList& urls = moniker.URLList();
        const std::string last = urls.Count() > 0 ? urls.Strings(urls.Count() - 1) : moniker.URL();
        const std::string name = SplitUpdateUrl(last).FileName;
        // A server names the file; it may only land inside the destination folder. Without one
        // (a temporary folder the narrow calls cannot name) it has nowhere to go: never the
        // current folder.
        if (IsBareFileName(name) && !DestinationFolder.empty()) {
            std::string folder = DestinationFolder;
            if (!folder.empty() && folder.back() != '\\')
                folder += '\\';
            try {
                rt::TFileStream file(folder + name, rt::fmCreate);
                rt::TStream& data = moniker.Data();
                data.SetPosition(0);
                if (data.Size() > 0)
                    file.CopyFrom(data, data.Size());
                NotifyText(NotifyDownloadDone, moniker.URL());
                return;
            } catch (const rt::Exception&) {
            }
        }
        result = E_FAIL;
    }
    if (OnFileError)
        OnFileError(*this, moniker.URL(), std::to_string(moniker.StatusCode()),
                    result == E_ABORT ? 0 : 2);
    if (result != E_ABORT)
        failed_ = true;
    NotifyNumber(NotifyDownloadFailed, moniker.StatusCode());
}

void TUpdateFileRetrieverHttp::DownloadsDone()
{
    if (OnDone)
        OnDone(*this);
    if (failed_)
        notifier_->Notify(NotifyRetrievalFailed);
    notifier_->Notify(NotifyRetrievalEnded);
    running_ = false;
}
