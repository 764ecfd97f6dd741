#include "network/repository/checkforupdatethread.h"

#include "foundation/core/errorlog.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "network/repository/filerepositoryversion.h"
#include "network/repository/livecontentengineinterface.h"
#include "network/repository/repositorydefinitionloader.h"
#include "network/repository/repositoryfiles.h"
#include "network/transfer/urlmoniker.h"
#include "runtime/core/seam.h"
#include "runtime/streams/streams.h"
#include "runtime/text/datetime.h"
#include "runtime/text/sysutils.h"

#include <objbase.h>

using rt::ComPtr;

namespace {

constexpr REGSAM kRegistryAccess = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS;

rt::TSeam<int64_t> repositoryFileSizeOverride;

int64_t RepositoryFileSizeLimit()
{
    const int64_t size = repositoryFileSizeOverride.Get();
    return size > 0 ? size : kMaxRepositoryFileSize;
}

bool DeleteExistingFile(const std::wstring& path)
{
    // Read-only too; a folder of that name, or a file behind a link, stays.
    const DWORD error = DeleteFileWhereNamed(path);
    return error == 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

int64_t SetRepositoryFileSizeOverride(int64_t size)
{
    return repositoryFileSizeOverride.Set(size);
}

double ReadUpdaterTime(const std::wstring& registryKey, const char* valueName)
{
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, kRegistryAccess);
        if (registryKey.empty() || !registry.TryOpenKey(rt::WideToAnsi(registryKey)))
            return 0;
        double value = 0;
        try {
            if (registry.TryReadFloat(valueName, value))
                return value;
        } catch (const rt::Exception&) {
            registry.DeleteValue(valueName); // a value of another type is of no use
        }
        return 0;
    } catch (const rt::Exception&) {
        return 0;
    }
}

void WriteUpdaterTime(const std::wstring& registryKey, const char* valueName, double value)
{
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, kRegistryAccess);
        if (!registryKey.empty() && registry.TryOpenKey(rt::WideToAnsi(registryKey)))
            registry.WriteFloat(valueName, value);
    } catch (const rt::Exception&) {
    }
}

bool CompareDefinitions(IFileRepositoryDefinition* newDefinition,
                        IFileRepositoryDefinition* currentDefinition, bool hasCurrentVersion,
                        std::vector<std::wstring>& unchanged, std::vector<std::wstring>& download)
{
    if (newDefinition == nullptr)
        return false;
    LONG newNumber = repodef::VersionOf(newDefinition);
    if (newNumber <= 0)
        return false;
    if (hasCurrentVersion && newNumber <= repodef::VersionOf(currentDefinition))
        return false;
    ComPtr<IFileRepositoryDefinitionFilesDefinitions> files = repodef::FilesOf(newDefinition);
    ComPtr<IFileRepositoryDefinitionFilesDefinitions> currentFiles =
        repodef::FilesOf(currentDefinition);
    LONG count = files ? files->GetCount() : 0;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IFileRepositoryDefinitionFileDefinition> file;
        files->GetItem(i, file.GetAddressOf());
        std::wstring name = repodef::NameOf(file.Get());
        ComPtr<IFileRepositoryDefinitionFileDefinition> current;
        if (currentFiles &&
            currentFiles->FindByName(name.c_str(), current.GetAddressOf()) == S_OK &&
            repodef::FileVersionOf(current.Get()) == repodef::FileVersionOf(file.Get()))
            unchanged.push_back(name);
        else
            download.push_back(name);
    }
    return true;
}

TCheckForUpdateThread::TCheckForUpdateThread(bool verify, std::string publicKey, TSettings settings)
    : rt::TThread(true), verify_(verify), publicKey_(std::move(publicKey)),
      settings_(std::move(settings))
{
}

void TCheckForUpdateThread::TerminateCheck()
{
    Terminate();
    std::lock_guard<std::mutex> guard(monikerLock_);
    if (moniker_ != nullptr) {
        try {
            moniker_->Cancel();
        } catch (const rt::Exception&) {
        }
    }
}

void TCheckForUpdateThread::Execute()
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
        RunCheck();
    } catch (...) {
        LogUnexpectedException("Checking for updates");
    }
    // The thread object outlives the check; the version it was built from must not stay locked
    // by it, or it could never be purged.
    settings_.currentVersion.Reset();
    if (SUCCEEDED(com))
        CoUninitialize();
    if (settings_.notifyWindow != nullptr)
        PostMessageW(settings_.notifyWindow, WM_USER + 2, 0, 0);
}

void TCheckForUpdateThread::RemoveStagingFolderWhenEmpty()
{
    RemoveFolderWhereNamed(ExcludeTrailingBackslashW(settings_.stagingFolder));
}

HRESULT TCheckForUpdateThread::DownloadFile(const std::wstring& urlTemplate,
                                            const std::wstring& fileName,
                                            const std::wstring& targetFolder,
                                            double ifModifiedSince, int64_t maxSize)
{
    std::wstring target = IncludeTrailingBackslashW(targetFolder) + fileName;
    std::wstring folder = ExtractFileDirW(target);
    if ((!folder.empty() && !ForceDirectoriesW(folder)) || !DeleteExistingFile(target))
        return E_FAIL;
    std::wstring url = ExpandFileNameTemplate(urlTemplate, fileName);
    // Repository content comes from the web only, never from local or other schemes.
    if (!IsWebAddress(url))
        return E_FAIL;
    auto moniker = std::make_unique<TUrlMoniker>();
    moniker->SetURL(rt::WideToAnsi(url));
    moniker->OnHeaders = [](TUrlMoniker&, uint32_t statusCode, const std::wstring&,
                            bool& continueTransfer) {
        if (statusCode == 304)
            continueTransfer = false;
    };
    if (ifModifiedSince != 0)
        moniker->IfModifiedSinceDateTime = ifModifiedSince;
    // The body goes to the file as it arrives, never more of it than the bound: neither memory
    // nor the staging folder holds more, whatever the server announces or sends.
    moniker->MaxDataSize = maxSize;
    moniker->AvoidReallocation = false;
    {
        std::lock_guard<std::mutex> guard(monikerLock_);
        if (Terminated())
            return S_FALSE;
        moniker_ = moniker.get();
    }
    bool transferred = false;
    int64_t size = 0;
    try {
        rt::TFileStream file(target, rt::fmCreate);
        moniker->SetData(&file);
        try {
            moniker->Execute();
            transferred = true;
            size = file.Size();
        } catch (const rt::Exception&) {
        }
        moniker->SetData(nullptr);
    } catch (const rt::Exception&) {
    }
    {
        std::lock_guard<std::mutex> guard(monikerLock_);
        moniker_ = nullptr;
    }
    HRESULT result = E_FAIL;
    if (Terminated())
        result = S_FALSE;
    else if (transferred && size > 0)
        result = S_OK;
    else if (!transferred && moniker->StatusCode() == 304)
        result = S_FALSE;
    if (result != S_OK)
        DeleteFileWhereNamed(target);
    return result;
}

void TCheckForUpdateThread::RunCheck()
{
    const double now = rt::Now();
    WriteUpdaterTime(settings_.registryKey, kLastCheckValueName, now);
    double lastUpdate = ReadUpdaterTime(settings_.registryKey, kLastUpdateValueName);

    // The staging folder is made new, the wanted name or the first numbered one that can be made:
    // a name counts as free only when its folder is made.
    const std::wstring wanted = ExcludeTrailingBackslashW(settings_.stagingFolder);
    const std::wstring base = ExtractFileDirW(wanted);
    const std::wstring made = base.empty() || !ForceDirectoriesW(base)
                                  ? std::wstring()
                                  : MakeNumberedName(wanted, [](const std::wstring& name) {
                                        return MakeNewFolder(name);
                                    });
    if (made.empty()) {
        AddErrorLogEntry("The update's staging folder could not be made", rt::WideToAnsi(wanted));
        return;
    }
    settings_.stagingFolder = made + L"\\";
    const std::wstring& staging = settings_.stagingFolder;
    std::wstring definitionPath = staging + settings_.definitionFileName;
    if (DownloadFile(settings_.definitionURL, settings_.definitionFileName, staging, lastUpdate,
                     kMaxDefinitionSize) != S_OK) {
        RemoveStagingFolderWhenEmpty();
        return;
    }

    ComPtr<IFileRepositoryDefinition> newDefinition;
    LoadDefinitionFile(definitionPath, verify_, publicKey_, newDefinition);
    if (!newDefinition) {
        // Not readable: the next check asks for the whole file again, so the time of the last
        // update stays where it was.
        DeleteFileWhereNamed(definitionPath);
        RemoveStagingFolderWhenEmpty();
        return;
    }
    ComPtr<IFileRepositoryDefinition> currentDefinition;
    IFileRepositoryVersion* current = settings_.currentVersion.Get();
    if (current != nullptr)
        current->GetDefinition(currentDefinition.GetAddressOf());

    std::vector<std::wstring> unchanged, download;
    if (!CompareDefinitions(newDefinition.Get(), currentDefinition.Get(), current != nullptr,
                            unchanged, download)) {
        WriteUpdaterTime(settings_.registryKey, kLastUpdateValueName, now);
        DeleteFileWhereNamed(definitionPath);
        RemoveStagingFolderWhenEmpty();
        return;
    }

    ComPtr<IFileRepositoryVersion> version =
        rt::MakeComObject<TFileRepositoryVersion>(verify_, publicKey_);
    if (version->Initialize(staging.c_str(), settings_.definitionFileName.c_str()) != S_OK) {
        DeleteFileWhereNamed(definitionPath);
        RemoveStagingFolderWhenEmpty();
        return;
    }
    auto fail = [&] { version->Delete(); };

    if (current != nullptr) {
        for (const std::wstring& name : unchanged) {
            if (Terminated() || CopyFileFromVersion(name, current, staging) != S_OK)
                return fail();
        }
    }
    ComPtr<IFileRepositoryDefinitionFilesDefinitions> files = repodef::FilesOf(newDefinition.Get());
    for (const std::wstring& name : download) {
        ComPtr<IFileRepositoryDefinitionFileDefinition> entry;
        if (Terminated() || files->FindByName(name.c_str(), entry.GetAddressOf()) != S_OK ||
            DownloadFile(repodef::URLOf(entry.Get()), name, staging, 0,
                         RepositoryFileSizeLimit()) != S_OK)
            return fail();
    }
    if (version->CheckIntegrity() != S_OK)
        return fail();
    if (verify_) {
        // A file that fails its digest would never be served: such a version is not published.
        LONG count = files->GetCount();
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IFileRepositoryDefinitionFileDefinition> entry;
            files->GetItem(i, entry.GetAddressOf());
            std::wstring name = repodef::NameOf(entry.Get());
            if (!FileExistsW(staging + name))
                continue; // a missing optional file
            ComPtr<IStream> stream;
            if (version->OpenFile(name.c_str(), stream.GetAddressOf()) != S_OK)
                return fail();
        }
    }
    std::wstring target =
        settings_.updateBaseFolder + std::to_wstring(repodef::VersionOf(newDefinition.Get()));
    if (version->MoveTo(target.c_str()) != S_OK)
        return fail();
    if (version->CheckIntegrity() != S_OK)
        return fail();
    WriteUpdaterTime(settings_.registryKey, kLastUpdateValueName, now);
    newVersionInstalled_ = true;
}
