// The software updater: which components and builds of the maker's applications can be
// installed or updated here, from the installed applications, the local catalogue and any
// number of update-information sources on disk or over HTTP. It only checks; installing is
// someone else's job.
#pragma once

#include "foundation/core/notifier.h"
#include "network/updater/applicationinformation.h"
#include "network/updater/updatefileretriever.h"
#include "network/updater/updateinformationfile.h"

#include <memory>
#include <string>
#include <vector>

// Sender: the updater; argument: the TApplicationInfo whose update location changed.
inline constexpr int32_t NotifyApplicationUpdateLocationChanged = 30044;

inline constexpr const char* LocalCatalogueVarPath =
    "*CommonFilesDir*Veltrane\\VeltraneComponent.ruf";

// The local catalogue is a few kilobytes: a larger file is no catalogue of this system's, and
// reading it would take its whole size into memory twice.
inline constexpr int64_t kLocalCatalogueSizeLimit = 4 * 1024 * 1024;

// Reads a local catalogue file into List (cleared first). A file over the limit is refused,
// with an error-log entry naming it and its size, and leaves List empty.
void ReadLocalCatalogue(const std::string& FileName, const std::string& Language,
                        TSoftwareComponentList& List);

class TSoftwareUpdater {
public:
    TSoftwareUpdater();
    // Sources delete their downloaded files.
    ~TSoftwareUpdater();
    TSoftwareUpdater(const TSoftwareUpdater&) = delete;
    TSoftwareUpdater& operator=(const TSoftwareUpdater&) = delete;

    // Loads the installed applications and the local catalogue; false when a file could not
    // be opened.
    bool Initialize(const std::string& language, const std::string& temporaryFolder,
                    const std::string& registryBaseKey, bool writable);
    // An empty file adds every "*.ruf" of the folder named by the address as a disk source.
    void AddSource(const std::string& address, TUpdateFileType type, const std::string& file);
    void ClearSources();
    // Fetches the HTTP sources; answers the number of files. Raises ESoftwareUpdaterException.
    int Start();
    // Loads every source and computes the result.
    TSoftwareComponentList& GetUpdates();
    TApplicationInfo* FindApplication(const std::string& appId);

    // When set, every source file is read as a signed file checked with this key provider.
    bool UseSignedFiles = false;
    TUpdateKeyProvider KeyProvider;

    bool Initialised() const { return initialised_; }
    bool RetrievalRunning() const { return retrievalRunning_; }
    // A downloaded file could not be deleted: it stays, for the restart where the restart rule
    // allows, and the controller checks no more in this run.
    bool DeletionDeferred() const { return deletionDeferred_; }
    const std::string& TemporaryFolder() const { return temporaryFolder_; }
    bool Writable() const { return writable_; }
    TApplicationInfoList& Applications() { return applications_; }
    TSoftwareComponentList& LocalCatalogue() { return localCatalogue_; }
    const std::vector<std::unique_ptr<TSoftwareComponentList>>& Sources() const { return sources_; }
    TSoftwareComponentList& Result() { return result_; }
    TUpdateFileRetrieverHttp& Retriever() { return *retriever_; }
    // The file a source is read from: address + file on disk, the downloaded copy for HTTP.
    std::string SourceFilePath(const TSoftwareComponentList& source) const;

private:
    void LoadLocalCatalogue();
    void LoadSources();
    void ComputeResult();
    bool AppliesToInstalledApplication(const TSoftwareComponentItem& item);
    void ProcessComponent(TSoftwareComponentItem& item, bool isNew);
    void ProcessBuild(TSoftwareComponentItem& item);
    void UpdateApplicationLocation(TApplicationInfo& record, const TSoftwareComponentItem& item);
    void DeleteTemporaryFile(const std::string& name);
    void SourceDestroyed(TSoftwareComponentList& source);
    void RetrieverRedirect(const std::string& urlBefore, const std::string& newUrl);
    void RetrieverFileError(const std::string& url, int kind);
    void RetrieverDone();

    bool initialised_ = false;
    std::string language_;
    std::string temporaryFolder_;
    std::string registryBaseKey_;
    bool writable_ = false;
    TApplicationInfoList applications_;
    TSoftwareComponentList localCatalogue_{true};
    std::vector<std::unique_ptr<TSoftwareComponentList>> sources_;
    TSoftwareComponentList result_{false};
    std::unique_ptr<TUpdateFileRetrieverHttp> retriever_;
    bool retrievalRunning_ = false;
    bool deletionDeferred_ = false;
    rt::ComPtr<TNotifier> notifier_;
};
