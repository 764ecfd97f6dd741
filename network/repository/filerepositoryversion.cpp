#include "network/repository/filerepositoryversion.h"

#include "foundation/core/errorlog.h"
#include "foundation/files/filetools.h"
#include "network/repository/md5digest.h"
#include "network/repository/qpxfilestream.h"
#include "network/repository/repositorydefinitionloader.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <set>

using rt::ComPtr;

namespace {

// Guards every change of a sentinel handle and the lock flags in this process.
std::mutex& LockGuard()
{
    static std::mutex lock;
    return lock;
}

// By the wide name: a name passed through the code page could name another file. A path with a
// link on its way is not put off: it stays, and the log names it as not where named (not as held).
bool ScheduleDelete(const std::wstring& path)
{
    if (LinkFreeFinalPath(path).empty()) {
        LogNotWhereNamed(path);
        return false;
    }
    return PutOffToRestart(path);
}

// Now only as itself (read-only too): the repository lies in the user's folders. What is not
// where named stays (logged by the gate) and is not put off either.
bool DeleteNowOrOnReboot(const std::wstring& path)
{
    const DWORD error = DeleteFileWhereNamed(path);
    return error == 0 || (error != ERROR_CANT_RESOLVE_FILENAME && PutOffToRestart(path));
}

bool RemoveFolderNowOrOnReboot(const std::wstring& folder)
{
    const std::wstring path = ExcludeTrailingBackslashW(folder);
    const DWORD error = RemoveFolderWhereNamed(path);
    return error == 0 || (error != ERROR_CANT_RESOLVE_FILENAME && PutOffToRestart(path));
}

std::wstring ParentFolder(const std::wstring& folder)
{
    return IncludeTrailingBackslashW(ExtractFileDirW(ExcludeTrailingBackslashW(folder)));
}

} // namespace

TFileRepositoryVersion::TFileRepositoryVersion(bool verify, std::string publicKey)
    : verify_(verify), publicKey_(std::move(publicKey))
{
}

TFileRepositoryVersion::~TFileRepositoryVersion()
{
    if (!unlocked_) {
        ReleaseLock(false);
        ReleaseLock(true);
    }
}

bool TFileRepositoryVersion::TakeLock(bool exclusive)
{
    std::lock_guard<std::mutex> guard(LockGuard());
    if (sentinel_)
        return exclusive ? exclusiveLock_ : sharedLock_;
    if (unlocked_)
        return false;
    DWORD access = exclusive ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    DWORD share = exclusive ? 0 : FILE_SHARE_READ;
    sentinel_.Reset(CreateFileW((folder_ + sentinelName_).c_str(), access, share, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!sentinel_)
        return false;
    (exclusive ? exclusiveLock_ : sharedLock_) = true;
    return true;
}

bool TFileRepositoryVersion::ReleaseLock(bool exclusive)
{
    std::lock_guard<std::mutex> guard(LockGuard());
    bool& held = exclusive ? exclusiveLock_ : sharedLock_;
    if (!held)
        return true;
    held = false;
    return CloseHandle(sentinel_.Release()) != FALSE;
}

namespace {

// A file of up to 1 MiB read into memory in one go, or nil for a larger one (or one that cannot
// be read whole): a small file costs less read once than opened, digested and mapped.
std::unique_ptr<rt::TMemoryStream> ReadSmallFile(const std::wstring& path)
{
    constexpr LONGLONG kLimit = 1 << 20;
    rt::TKernelHandle handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!handle || !GetFileSizeEx(handle.Get(), &size) || size.QuadPart > kLimit)
        return nullptr;
    auto memory = std::make_unique<rt::TMemoryStream>();
    memory->SetSize(size.QuadPart);
    DWORD read = 0;
    if (size.QuadPart > 0 && (!ReadFile(handle.Get(), memory->Memory(),
                                        static_cast<DWORD>(size.QuadPart), &read, nullptr) ||
                              read != static_cast<DWORD>(size.QuadPart)))
        return nullptr;
    return memory;
}

} // namespace

ComPtr<IFileRepositoryDefinition> TFileRepositoryVersion::Definition()
{
    if (!definitionLoaded_ && initialized_) {
        definitionLoaded_ = true;
        LoadDefinitionFile(folder_ + definitionFileName_, verify_, publicKey_, definition_);
    }
    return definition_;
}

HRESULT STDMETHODCALLTYPE TFileRepositoryVersion::Initialize(LPCWSTR folder,
                                                             LPCWSTR definitionFileName)
{
    std::wstring path = folder ? folder : L"";
    if (path.empty() || !DirectoryExistsW(path))
        return E_FAIL;
    folder_ = IncludeTrailingBackslashW(path);
    definitionFileName_ = definitionFileName ? definitionFileName : L"";
    initialized_ = true;
    if (unlocked_)
        return S_OK;
    sentinelName_ = kVersionSentinelName;
    return TakeLock(false) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE
TFileRepositoryVersion::GetDefinition(IFileRepositoryDefinition** definition)
{
    if (definition == nullptr)
        return E_POINTER;
    *definition = Definition().Detach();
    return *definition ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TFileRepositoryVersion::GetFilePath(LPCWSTR fileName, BSTR* path)
{
    if (path == nullptr)
        return E_POINTER;
    *path = nullptr;
    try {
        ComPtr<IFileRepositoryDefinitionFileDefinition> entry;
        ComPtr<IFileRepositoryDefinitionFilesDefinitions> files =
            repodef::FilesOf(Definition().Get());
        if (!files || files->FindByName(fileName, entry.GetAddressOf()) != S_OK)
            return E_FAIL;
        std::wstring full = folder_ + repodef::NameOf(entry.Get());
        if (!FileExistsW(full))
            return E_FAIL;
        *path = SysAllocString(full.c_str());
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TFileRepositoryVersion::OpenFile(LPCWSTR fileName, IStream** stream)
{
    if (stream == nullptr)
        return E_POINTER;
    *stream = nullptr;
    try {
        ComPtr<IFileRepositoryDefinitionFileDefinition> entry;
        ComPtr<IFileRepositoryDefinitionFilesDefinitions> files =
            repodef::FilesOf(Definition().Get());
        if (!files || files->FindByName(fileName, entry.GetAddressOf()) != S_OK)
            return E_FAIL;
        std::wstring path = folder_ + repodef::NameOf(entry.Get());
        if (!FileExistsW(path))
            return E_FAIL;
        // A small file is read once, so that the bytes served are the bytes digested.
        std::unique_ptr<rt::TMemoryStream> small = verify_ ? ReadSmallFile(path) : nullptr;
        std::unique_ptr<rt::TStream> file;
        if (small)
            file = std::move(small);
        else
            file = std::make_unique<TQPXFileStream>(path, fsamRead, fssShareRead, fsdOpenExisting,
                                                    -1, 0);
        if (verify_) {
            // The digest covers the file as stored, compressed or not.
            BYTE expected[16];
            if (!repodef::MD5Of(entry.Get(), expected))
                return E_FAIL;
            // Plain reads for a large file: hashing through the mapped stream maps a view per
            // buffer, which costs as much as the digest itself.
            auto* memory = dynamic_cast<rt::TMemoryStream*>(file.get());
            const TMD5Digest actual =
                memory != nullptr
                    ? MD5OfBuffer(memory->Memory(), static_cast<size_t>(memory->Size()))
                    : MD5OfFile(path);
            if (std::memcmp(actual.data(), expected, 16) != 0)
                return E_FAIL;
            file->SetPosition(0);
        }
        std::unique_ptr<rt::TStream> content;
        bool compressed = false;
        try {
            compressed = HasCompressionHeader(*file);
        } catch (const rt::Exception&) {
        }
        if (compressed) {
            file->SetPosition(0);
            auto memory = std::make_unique<rt::TMemoryStream>();
            // Damaged or cut short, the content would be served as far as it went: no stream.
            // A matching digest does not help here, it covers the stored bytes only.
            if (!DecompressStream(*file, *memory))
                return E_FAIL;
            memory->SetPosition(0);
            content = std::move(memory);
        } else {
            file->SetPosition(0);
            content = std::move(file);
        }
        ComPtr<IStream> adapter(new rt::TStreamAdapter(content.release(), rt::soOwned));
        *stream = adapter.Detach();
        return S_OK;
    } catch (...) {
        LogUnexpectedException("Opening a repository file");
        return E_FAIL;
    }
}

HRESULT STDMETHODCALLTYPE TFileRepositoryVersion::CheckIntegrity()
{
    try {
        ComPtr<IFileRepositoryDefinition> definition = Definition();
        if (!definition)
            return E_FAIL;
        ComPtr<IFileRepositoryDefinitionFilesDefinitions> files =
            repodef::FilesOf(definition.Get());
        LONG count = files ? files->GetCount() : 0;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IFileRepositoryDefinitionFileDefinition> file;
            files->GetItem(i, file.GetAddressOf());
            if (!repodef::IsOptionalFile(file.Get()) &&
                !FileExistsW(folder_ + repodef::NameOf(file.Get())))
                return E_FAIL;
        }
        return S_OK;
    } catch (...) {
        LogUnexpectedException("Checking a repository version");
        return E_FAIL;
    }
}

HRESULT STDMETHODCALLTYPE TFileRepositoryVersion::MoveTo(LPCWSTR newFolder)
{
    std::wstring target = IncludeTrailingBackslashW(newFolder ? newFolder : L"");
    if (!initialized_ || target.size() < 2 || DirectoryExistsW(target) ||
        FileExistsW(ExcludeTrailingBackslashW(target)))
        return E_FAIL;
    if (!ReleaseLock(false) || !TakeLock(true) || !ReleaseLock(true))
        return E_FAIL;
    const std::wstring source = ExcludeTrailingBackslashW(folder_);
    if (const DWORD error = RenameAsItself(source, ExcludeTrailingBackslashW(target))) {
        // The log names the side that is not where named: the version's folder or the target's.
        if (error == ERROR_CANT_RESOLVE_FILENAME)
            LogNotWhereNamed(LinkFreeFinalPath(source).empty() ? source
                                                               : ExcludeTrailingBackslashW(target));
        return E_FAIL;
    }
    folder_ = target;
    return S_OK;
}

HRESULT TFileRepositoryVersion::DeleteVersion(bool onReboot)
{
    try {
        ComPtr<IFileRepositoryDefinition> definition = Definition();
        if (!definition)
            return E_FAIL;
        std::wstring parent = ParentFolder(folder_);
        if (MoveTo((parent + L"temp_" + std::to_wstring(repodef::VersionOf(definition.Get())))
                       .c_str()) != S_OK)
            return E_FAIL;
        bool ok = true;
        std::set<std::wstring> folders;
        ComPtr<IFileRepositoryDefinitionFilesDefinitions> files =
            repodef::FilesOf(definition.Get());
        LONG count = files ? files->GetCount() : 0;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IFileRepositoryDefinitionFileDefinition> file;
            files->GetItem(i, file.GetAddressOf());
            std::wstring name = repodef::NameOf(file.Get());
            std::wstring path = folder_ + name;
            if (FileExistsW(path))
                ok = (onReboot ? ScheduleDelete(path) : DeleteNowOrOnReboot(path)) && ok;
            for (std::wstring dir = ExtractFileDirW(name); !dir.empty(); dir = ExtractFileDirW(dir))
                folders.insert(folder_ + dir);
        }
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
            if (!DirectoryExistsW(*it))
                continue;
            ok = (onReboot ? ScheduleDelete(*it) : RemoveFolderNowOrOnReboot(*it)) && ok;
        }
        ReleaseLock(true);
        // The lock file is deleted now only, never put off: one that stays means the version did
        // not all go (one already gone counts as deleted).
        const DWORD sentinelError = DeleteFileWhereNamed(folder_ + sentinelName_);
        ok = (sentinelError == 0 || sentinelError == ERROR_FILE_NOT_FOUND) && ok;
        std::wstring definitionPath = folder_ + definitionFileName_;
        if (onReboot) {
            ok = ScheduleDelete(definitionPath) && ok;
            ok = ScheduleDelete(ExcludeTrailingBackslashW(folder_)) && ok;
        } else {
            if (FileExistsW(definitionPath))
                ok = DeleteNowOrOnReboot(definitionPath) && ok;
            ok = RemoveFolderNowOrOnReboot(folder_) && ok;
        }
        return ok ? S_OK : E_FAIL;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TFileRepositoryVersion::Delete()
{
    return DeleteVersion(false);
}

HRESULT STDMETHODCALLTYPE TFileRepositoryVersion::DeleteOnReboot()
{
    return DeleteVersion(true);
}

HRESULT STDMETHODCALLTYPE TFileRepositoryVersion::SetUnlocked(BOOL unlocked)
{
    unlocked_ = unlocked != FALSE;
    return S_OK;
}

BOOL STDMETHODCALLTYPE TFileRepositoryVersion::IsUnlocked()
{
    return unlocked_;
}

HRESULT CopyFileFromVersion(const std::wstring& fileName, IFileRepositoryVersion* version,
                            const std::wstring& targetFolder)
{
    if (version == nullptr)
        return E_FAIL;
    rt::TBStr source;
    if (version->GetFilePath(fileName.c_str(), source.Out()) != S_OK)
        return E_FAIL;
    std::wstring target = IncludeTrailingBackslashW(targetFolder) + fileName;
    std::wstring folder = ExtractFileDirW(target);
    if (!folder.empty() && !ForceDirectoriesW(folder))
        return E_FAIL;
    return CopyFileW(source.Get(), target.c_str(), FALSE) ? S_OK : E_FAIL;
}
