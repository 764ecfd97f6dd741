#include "network/updater/softwareupdater.h"

#include "foundation/core/errorlog.h"
#include "foundation/files/filetools.h"
#include "network/updater/softwareupdatertools.h"
#include "network/updater/softwareupdatervarpath.h"
#include "network/updater/updateinformationregistry.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

namespace {

bool FileExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

TSoftwareUpdater::TSoftwareUpdater()
    : retriever_(std::make_unique<TUpdateFileRetrieverHttp>()),
      notifier_(rt::MakeComObject<TNotifier>(this))
{
    retriever_->OnRedirect = [this](TUpdateFileRetriever&, const std::string& before,
                                    const std::string& after) { RetrieverRedirect(before, after); };
}

TSoftwareUpdater::~TSoftwareUpdater()
{
    result_.Clear();
    retriever_.reset();
    sources_.clear();
}

bool TSoftwareUpdater::Initialize(const std::string& language, const std::string& temporaryFolder,
                                  const std::string& registryBaseKey, bool writable)
{
    language_ = language;
    temporaryFolder_ = temporaryFolder;
    if (!temporaryFolder_.empty() && temporaryFolder_.back() != '\\')
        temporaryFolder_ += '\\';
    registryBaseKey_ = registryBaseKey;
    writable_ = writable;
    retriever_->DestinationFolder = temporaryFolder_;
    applications_.Clear();
    TUpdateInformationRegistry(registryBaseKey_).LoadApplications(applications_, writable_);
    initialised_ = true;
    try {
        LoadLocalCatalogue();
    } catch (const rt::EStreamError&) {
        return false;
    }
    return true;
}

void ReadLocalCatalogue(const std::string& FileName, const std::string& Language,
                        TSoftwareComponentList& List)
{
    List.Clear();
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (GetFileAttributesExA(FileName.c_str(), GetFileExInfoStandard, &data)) {
        const int64_t size = static_cast<int64_t>(
            (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        if (size > kLocalCatalogueSizeLimit) {
            AddErrorLogEntry("Local catalogue too large",
                             rt::Format("%s: %d bytes (at most %d are read)",
                                        {FileName, size, kLocalCatalogueSizeLimit}));
            return;
        }
    }
    TUpdateInformationFile file(FileName, rt::fmOpenRead | rt::fmShareDenyWrite, Language);
    file.Load(List);
}

void TSoftwareUpdater::LoadLocalCatalogue()
{
    localCatalogue_.Clear();
    std::string fileName;
    try {
        fileName = ExpandVarPath(LocalCatalogueVarPath);
    } catch (const EVarPathException&) {
    }
    if (!fileName.empty() && FileExists(fileName))
        ReadLocalCatalogue(fileName, language_, localCatalogue_);
    for (int a = 0; a < applications_.Count(); ++a) {
        TSoftwareComponentList& components = applications_.Items(a)->Components;
        for (int c = 0; c < components.Count(); ++c) {
            TSoftwareComponentItem* component = components.Items(c);
            if (localCatalogue_.FindByGUID(component->GUID) != nullptr)
                continue;
            component->SetUpdateLocation("registry");
            auto copy = std::make_unique<TSoftwareComponentItem>();
            CopyItem(*component, *copy);
            copy->NotShared = true;
            copy->CurrentStatus = usInstall;
            localCatalogue_.Add(std::move(copy));
        }
    }
    localCatalogue_.Sort();
}

void TSoftwareUpdater::AddSource(const std::string& address, TUpdateFileType type,
                                 const std::string& file)
{
    auto add = [&](const std::string& name, TUpdateFileType sourceType) {
        auto source = std::make_unique<TSoftwareComponentList>(true);
        source->Address = address;
        source->File = name;
        source->FileType = sourceType;
        source->OnDestroy = [this](TSoftwareComponentList& list) { SourceDestroyed(list); };
        sources_.push_back(std::move(source));
    };
    if (!file.empty()) {
        add(file, type);
        return;
    }
    WIN32_FIND_DATAA data;
    rt::TFindHandle find(FindFirstFileA((address + "*.ruf").c_str(), &data));
    if (!find)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            add(data.cFileName, ufDisk);
    } while (FindNextFileA(find.Get(), &data));
}

void TSoftwareUpdater::ClearSources()
{
    result_.Clear();
    sources_.clear();
}

std::string TSoftwareUpdater::SourceFilePath(const TSoftwareComponentList& source) const
{
    if (source.FileType == ufDisk)
        return source.Address + source.File;
    if (source.FileType == ufHttp) {
        const std::string name = source.UpdateInformationFileName();
        return IsBareFileName(name) ? temporaryFolder_ + name : std::string();
    }
    return {};
}

int TSoftwareUpdater::Start()
{
    try {
        retriever_->Files.clear();
        for (const auto& source : sources_)
            if (source->FileType == ufHttp)
                retriever_->Files.push_back({source->File, source->Address});
        retriever_->OnFileError = [this](TUpdateFileRetriever&, const std::string& url,
                                         const std::string&,
                                         int kind) { RetrieverFileError(url, kind); };
        retriever_->OnDone = [this](TUpdateFileRetriever&) { RetrieverDone(); };
        const int count = static_cast<int>(retriever_->Files.size());
        retrievalRunning_ = true;
        retriever_->Start();
        return count;
    } catch (const std::exception& error) {
        const DWORD lastError = GetLastError();
        const auto* known = dynamic_cast<const rt::Exception*>(&error);
        throw ESoftwareUpdaterException(rt::Format(
            "Unexpected exception\r\nLast Error:\t0x%.8x\r\nClass Name:\t%s\r\nMessage:\t%s",
            {static_cast<int64_t>(lastError), known ? known->ClassName() : "exception",
             error.what()}));
    }
}

void TSoftwareUpdater::RetrieverRedirect(const std::string& urlBefore, const std::string& newUrl)
{
    for (auto& source : sources_)
        if (source->Address + source->File == urlBefore) {
            const TUpdateUrlParts parts = SplitUpdateUrl(newUrl);
            source->Address = parts.Path;
            source->File = parts.FileName + parts.Query;
            return;
        }
}

void TSoftwareUpdater::RetrieverFileError(const std::string& url, int kind)
{
    if (kind == 0)
        return;
    for (auto it = sources_.begin(); it != sources_.end(); ++it)
        if ((*it)->Address + (*it)->File == url) {
            sources_.erase(it);
            return;
        }
}

void TSoftwareUpdater::RetrieverDone()
{
    retrievalRunning_ = false;
    retriever_->OnDone = nullptr;
    retriever_->OnFileError = nullptr;
}

void TSoftwareUpdater::DeleteTemporaryFile(const std::string& name)
{
    // Names come from update information: only bare names inside our own folder are touched.
    if (!IsBareFileName(name))
        return;
    const std::string path = temporaryFolder_ + name;
    if (!FileExists(path))
        return;
    if (DeleteFileWhereNamed(path) == 0)
        return;
    // Left behind, whether or not the restart takes it (the restart rule refuses the temporary
    // folder): the controller checks no more in this run.
    static_cast<void>(TryDeleteFileOnReboot(path));
    deletionDeferred_ = true;
}

void TSoftwareUpdater::SourceDestroyed(TSoftwareComponentList& source)
{
    if (source.FileType != ufHttp)
        return;
    DeleteTemporaryFile(source.UpdateInformationFileName());
    for (int i = 0; i < source.Count(); ++i) {
        const TSoftwareComponentItem& item = *source.Items(i);
        if (item.UpdateFileType() != ufHttp)
            continue;
        if (!item.UpdateFileName.empty())
            DeleteTemporaryFile(item.UpdateFileName);
        if (!item.RSASignatureFile.empty())
            DeleteTemporaryFile(item.RSASignatureFile);
    }
}

TApplicationInfo* TSoftwareUpdater::FindApplication(const std::string& appId)
{
    return applications_.FindByAppId(appId);
}

void TSoftwareUpdater::LoadSources()
{
    for (auto& source : sources_) {
        source->Clear();
        const std::string path = SourceFilePath(*source);
        if (path.empty() || !FileExists(path))
            continue;
        try {
            const uint16_t mode = rt::fmOpenReadWrite | rt::fmShareDenyWrite;
            std::unique_ptr<TBaseUpdateInformationFile> file;
            if (UseSignedFiles)
                file =
                    std::make_unique<TRSAUpdateInformationFile>(path, mode, KeyProvider, language_);
            else
                file = std::make_unique<TUpdateInformationFile>(path, mode, language_);
            file->LanguageFilter = true;
            file->Load(*source);
        } catch (const rt::Exception&) {
            // An unreadable source, or one whose signature the provider could not check
            // (EQPXCryptVerifierVerificationError), is an empty one: a forged download must
            // not stop the check.
            source->Clear();
        }
    }
}

TSoftwareComponentList& TSoftwareUpdater::GetUpdates()
{
    result_.Clear();
    LoadSources();
    ComputeResult();
    return result_;
}

void TSoftwareUpdater::ComputeResult()
{
    for (int i = 0; i < localCatalogue_.Count(); ++i) {
        localCatalogue_.Items(i)->CurrentStatus = usInstall;
        result_.Add(localCatalogue_.Items(i));
    }
    for (auto& source : sources_) {
        for (int i = 0; i < source->Count(); ++i) {
            TSoftwareComponentItem& item = *source->Items(i);
            if (item.SoftwareUpdate) {
                ProcessBuild(item);
                continue;
            }
            if (!AppliesToInstalledApplication(item))
                continue;
            if (const TSoftwareComponentItem* local = localCatalogue_.FindByGUID(item.GUID)) {
                if (local->Version < item.Version)
                    ProcessComponent(item, false);
            } else if (!item.UpdateOnly) {
                ProcessComponent(item, true);
            }
        }
    }
    result_.Sort();
}

bool TSoftwareUpdater::AppliesToInstalledApplication(const TSoftwareComponentItem& item)
{
    for (int r = 0; r < applications_.Count(); ++r) {
        const TApplicationInfo& record = *applications_.Items(r);
        const int index = item.Applications.IndexOf(record.AppId);
        if (index < 0)
            continue;
        const TApplicationVersion* entry = item.Applications.Get(index);
        if ((entry->MinVersion == 0 || record.BuildNumber >= entry->MinVersion) &&
            (entry->MaxVersion == 0 || record.BuildNumber <= entry->MaxVersion))
            return true;
    }
    return false;
}

void TSoftwareUpdater::ProcessComponent(TSoftwareComponentItem& item, bool isNew)
{
    const bool missing = !ResolveDependencies(localCatalogue_, item, false);
    const bool unmet = !CheckFileDependencies(item);
    const bool conflict = FindConflicts(localCatalogue_, item, false);
    const bool blocked = missing || unmet || conflict;
    TSoftwareComponentItem* existing = result_.FindByGUID(item.GUID);
    if (existing == nullptr) {
        item.CurrentStatus = blocked ? usNotAvailable : usNotInstalled;
        result_.Add(&item);
    } else {
        switch (existing->CurrentStatus) {
        case usNotInstalled:
        case usNewVersionAvailable:
            if (!blocked && existing->Version < item.Version) {
                item.CurrentStatus = existing->CurrentStatus;
                MergeItem(result_, *existing, item);
            }
            break;
        case usInstall:
            item.CurrentStatus =
                blocked ? usInstalledNewVersionNotAvailable : usNewVersionAvailable;
            MergeItem(result_, *existing, item);
            break;
        case usNotAvailable:
        case usInstalledNewVersionNotAvailable:
            if (!blocked) {
                item.CurrentStatus = isNew ? usNotInstalled : usNewVersionAvailable;
                MergeItem(result_, *existing, item);
            } else if (existing->Version < item.Version) {
                item.CurrentStatus = isNew ? usNotAvailable : usInstalledNewVersionNotAvailable;
                MergeItem(result_, *existing, item);
            }
            break;
        default:
            break;
        }
    }
    if (!result_.Sorted())
        result_.Sort();
}

void TSoftwareUpdater::ProcessBuild(TSoftwareComponentItem& item)
{
    const bool installable = CheckFileDependencies(item) &&
                             !FindConflicts(localCatalogue_, item, true) &&
                             ResolveDependencies(localCatalogue_, item, true);
    TApplicationInfo* record = FindApplication(item.GUID);
    if (record != nullptr) {
        const int32_t build = record->BuildNumber;
        if (build < item.MinBuildNumber || build > item.MaxBuildNumber)
            return;
        if (build < item.Version) {
            item.CurrentStatus =
                installable ? usNewVersionAvailable : usInstalledNewVersionNotAvailable;
            result_.Add(&item);
        }
        UpdateApplicationLocation(*record, item);
        return;
    }
    if (item.UpdateOnly)
        return;
    item.CurrentStatus = installable ? usNotInstalled : usNotAvailable;
    result_.Add(&item);
}

void TSoftwareUpdater::UpdateApplicationLocation(TApplicationInfo& record,
                                                 const TSoftwareComponentItem& item)
{
    if (!writable_)
        return;
    bool changed = false;
    if (!item.NewUpdateInformationPath.empty() &&
        item.NewUpdateInformationPath != record.GetUpdateInformationPath()) {
        record.SetUpdateInformationPath(item.NewUpdateInformationPath);
        changed = true;
    }
    if (!item.NewUpdateInformationFile.empty() &&
        item.NewUpdateInformationFile != record.GetUpdateInformationFile()) {
        record.SetUpdateInformationFile(item.NewUpdateInformationFile);
        changed = true;
    }
    if (changed) {
        TNotifyParam param = reinterpret_cast<TNotifyParam>(&record);
        notifier_->NotifyWithParams(NotifyApplicationUpdateLocationChanged, &param, 1);
    }
}
