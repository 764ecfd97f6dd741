#include "network/repository/filerepository.h"

#include "foundation/files/filetools.h"
#include "foundation/core/errorlog.h"
#include "network/repository/filerepositoryversion.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"

#include <algorithm>
#include <set>

using rt::ComPtr;

namespace {

bool IsPlainNumber(const std::wstring& name)
{
    if (name.empty() || name.size() > 9)
        return false;
    return std::all_of(name.begin(), name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

LONG VersionNumberOf(IFileRepositoryVersion* version)
{
    ComPtr<IFileRepositoryDefinition> definition;
    if (version == nullptr || version->GetDefinition(definition.GetAddressOf()) != S_OK)
        return -1;
    return repodef::VersionOf(definition.Get());
}

} // namespace

std::vector<LONG> VersionFolderNumbers(const std::wstring& folder)
{
    std::vector<LONG> numbers;
    WIN32_FIND_DATAW data;
    rt::TFindHandle search(
        FindFirstFileW((IncludeTrailingBackslashW(folder) + L"*").c_str(), &data));
    if (!search)
        return numbers;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsPlainNumber(data.cFileName))
            numbers.push_back(std::stol(data.cFileName));
    } while (FindNextFileW(search.Get(), &data));
    return numbers;
}

TFileRepository::TFileRepository(bool verify, std::string publicKey)
    : verify_(verify), publicKey_(std::move(publicKey))
{
}

HRESULT STDMETHODCALLTYPE TFileRepository::Initialize(LPCWSTR baseFolder, LPCWSTR updateFolder,
                                                      LPCWSTR definitionURL,
                                                      LPCWSTR definitionFileName)
{
    std::wstring base = baseFolder ? baseFolder : L"";
    baseFolder_ = base.empty() ? base : IncludeTrailingBackslashW(base);
    updateFolder_ = IncludeTrailingBackslashW(updateFolder ? updateFolder : L"");
    definitionURL_ = definitionURL ? definitionURL : L"";
    definitionFileName_ = definitionFileName ? definitionFileName : L"";
    initialized_ = true;
    return S_OK;
}

ComPtr<IFileRepositoryVersion> TFileRepository::FindNewestVersion(const std::wstring& folder,
                                                                  bool unlocked)
{
    std::set<LONG> excluded;
    std::vector<LONG> numbers = VersionFolderNumbers(folder);
    for (;;) {
        LONG best = -1;
        for (LONG n : numbers)
            if (n > best && !excluded.count(n))
                best = n;
        if (best < 0)
            return nullptr;
        std::wstring path = folder + std::to_wstring(best) + L"\\";
        ComPtr<IFileRepositoryVersion> version =
            rt::MakeComObject<TFileRepositoryVersion>(verify_, publicKey_);
        version->SetUnlocked(unlocked);
        if (version->Initialize(path.c_str(), definitionFileName_.c_str()) == S_OK) {
            if (version->CheckIntegrity() == S_OK)
                return version;
            version->Delete(); // an incomplete newest version is of no use to anyone
        }
        excluded.insert(best);
    }
}

void TFileRepository::PurgeOlderVersions(LONG currentNumber)
{
    for (LONG n : VersionFolderNumbers(updateFolder_)) {
        if (n >= currentNumber)
            continue;
        ComPtr<IFileRepositoryVersion> old =
            rt::MakeComObject<TFileRepositoryVersion>(verify_, publicKey_);
        std::wstring path = updateFolder_ + std::to_wstring(n) + L"\\";
        if (old->Initialize(path.c_str(), definitionFileName_.c_str()) == S_OK &&
            old->CheckIntegrity() == S_OK)
            old->Delete();
    }
}

ComPtr<IFileRepositoryVersion> TFileRepository::CurrentVersion()
{
    if (currentLookedUp_ || !initialized_)
        return current_;
    currentLookedUp_ = true;
    ComPtr<IFileRepositoryVersion> updated = FindNewestVersion(updateFolder_, false);
    ComPtr<IFileRepositoryVersion> shipped;
    if (!baseFolder_.empty())
        shipped = FindNewestVersion(baseFolder_, true);
    if (updated && shipped)
        current_ =
            VersionNumberOf(shipped.Get()) > VersionNumberOf(updated.Get()) ? shipped : updated;
    else
        current_ = updated ? updated : shipped;
    // The version passed over must let go of its lock, or it could not be purged.
    updated.Reset();
    shipped.Reset();
    if (current_)
        PurgeOlderVersions(VersionNumberOf(current_.Get()));
    return current_;
}

HRESULT STDMETHODCALLTYPE TFileRepository::GetCurrentVersion(IFileRepositoryVersion** version)
{
    if (version == nullptr)
        return E_POINTER;
    *version = nullptr;
    try {
        *version = CurrentVersion().Detach();
        return *version ? S_OK : S_FALSE;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TFileRepository::OpenFile(LPCWSTR fileName, IStream** stream)
{
    if (stream == nullptr)
        return E_POINTER;
    *stream = nullptr;
    ComPtr<IFileRepositoryVersion> version = CurrentVersion();
    return version ? version->OpenFile(fileName, stream) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE TFileRepository::ReloadCurrentVersion()
{
    LONG before = current_ ? VersionNumberOf(current_.Get()) : -1;
    current_.Reset();
    currentLookedUp_ = false;
    ComPtr<IFileRepositoryVersion> now = CurrentVersion();
    if (!now)
        return E_FAIL;
    return VersionNumberOf(now.Get()) == before ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE TFileRepository::CheckIntegrity()
{
    ComPtr<IFileRepositoryVersion> version = CurrentVersion();
    if (version)
        return version->CheckIntegrity();
    return baseFolder_.empty() ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE TFileRepository::DeleteRepository()
{
    try {
        ComPtr<IFileRepositoryVersion> version = CurrentVersion();
        if (version && !version->IsUnlocked())
            version->Delete();
        current_.Reset();
        currentLookedUp_ = false;
        std::wstring folder = ExcludeTrailingBackslashW(updateFolder_);
        if (!folder.empty() && DirectoryExistsW(folder)) {
            // As itself (read-only too); not where named, it stays and is not put off either.
            const DWORD error = RemoveFolderWhereNamed(folder);
            if (error != 0 && error != ERROR_CANT_RESOLVE_FILENAME)
                (void)PutOffToRestart(folder); // where the restart rule allows it
        }
        return S_OK;
    } catch (...) {
        LogUnexpectedException("Deleting the repository");
        return E_FAIL;
    }
}
