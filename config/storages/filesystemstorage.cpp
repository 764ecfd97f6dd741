#include "config/storages/filesystemstorage.h"

#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Mode bits that no structured-storage mode has.
constexpr DWORD invalidModeBits = 0xF3E8EF8C;
// Transacted, converting, priority, no-scratch, delete-on-release and simple modes need a
// storage that keeps copies; a folder changes in place, so they are refused.
constexpr DWORD refusedStreamModes = 0x0C170000;
constexpr DWORD refusedStorageCreateModes = 0x0C130000;
// Opening never creates.
constexpr DWORD refusedStreamOpenModes = refusedStreamModes | STGM_CREATE;
constexpr DWORD refusedStorageOpenModes = refusedStorageCreateModes | STGM_CREATE;
// Stream names keep the length limit of compound files, so a folder copies into one.
constexpr size_t maxStreamNameLength = 31;
constexpr DWORD shareMask = 0x70;

HRESULT CheckMode(DWORD mode, DWORD refused)
{
    if (mode & invalidModeBits)
        return STG_E_INVALIDFLAG;
    if (mode & refused)
        return STG_E_INVALIDFUNCTION;
    return S_OK;
}

bool CanWrite(DWORD mode)
{
    return (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
}

DWORD Attributes(const std::string& path)
{
    return GetFileAttributesA(path.c_str());
}

bool IsFolder(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The element's name in the system code page. The checks run on the converted name: a wide
// character may turn into "\" or "/" on the way.
HRESULT ElementName(const OLECHAR* name, std::string& result)
{
    if (name == nullptr)
        return STG_E_INVALIDPARAMETER;
    result = rt::WideToAnsi(name);
    std::string trimmed = rt::Trim(result);
    if (trimmed.empty())
        return STG_E_INVALIDPARAMETER;
    if (result.find_first_of("\\/:") != std::string::npos ||
        result.find("..") != std::string::npos || trimmed == ".")
        return STG_E_INVALIDNAME;
    return S_OK;
}

bool IsBlank(const OLECHAR* name)
{
    return name == nullptr || rt::Trim(std::wstring_view(name)).empty();
}

// Hands the text to the caller's thread as the COM error description.
void SetErrorText(const std::string& text)
{
    rt::ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.GetAddressOf())))
        return;
    std::wstring description = rt::AnsiToWide(text);
    create->SetDescription(description.data());
    rt::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info)))
        SetErrorInfo(0, info.Get());
}

// The result for the exception being handled at an interface border: the storage's own errors
// keep their codes; memory exhaustion is told in the storage family's own code; anything else is
// unexpected, whatever code it carries.
HRESULT ExceptionResult()
{
    try {
        throw;
    } catch (const EFilesystemStorageError& e) {
        return e.ErrorCode();
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    } catch (const rt::EOutOfMemory&) {
        return STG_E_INSUFFICIENTMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

using TFindHandle = rt::TFindHandle;

using TFileHandle = rt::TKernelHandle;

bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Deletes a folder with everything in it; false at the first failure. A linked folder (a
// junction or symbolic link) is removed as a link: its target lies outside the tree.
bool RemoveStorageFolderTree(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    TFindHandle find(FindFirstFileA((folder + "\\*.*").c_str(), &data));
    if (find.Get() == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_NO_MORE_FILES)
            return false;
    } else {
        do {
            if (IsDotEntry(data.cFileName))
                continue;
            std::string path = folder + "\\" + data.cFileName;
            bool linked = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!(linked ? RemoveDirectoryA(path.c_str()) != FALSE
                             : RemoveStorageFolderTree(path)))
                    return false;
            } else {
                if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (!DeleteFileA(path.c_str()))
                    return false;
            }
        } while (FindNextFileA(find.Get(), &data));
        if (GetLastError() != ERROR_NO_MORE_FILES)
            return false;
    }
    return RemoveDirectoryA(folder.c_str()) != FALSE;
}

// The full path with a trailing backslash, for containment tests.
std::string FolderKey(const std::string& path)
{
    std::string full = rt::ExpandFileName(path);
    return rt::IncludeTrailingBackslash(full.empty() ? path : full);
}

HRESULT AllocateName(const std::string& name, LPOLESTR& result)
{
    std::wstring wide = rt::AnsiToWide(name);
    size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    result = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (result == nullptr)
        return STG_E_INSUFFICIENTMEMORY;
    std::memcpy(result, wide.c_str(), bytes);
    return S_OK;
}

// Wraps an open file handle as an IStream that owns it.
rt::ComPtr<IStream> StreamOnHandle(rt::TKernelHandle handle)
{
    auto owned = std::make_unique<TOwnedHandleStream>(handle.Get());
    static_cast<void>(handle.Release()); // the stream closes it now
    auto* adapter = new TFileStreamAdapter(owned.get(), rt::soOwned);
    owned.release();
    return rt::ComPtr<IStream>(adapter);
}

struct TElement {
    std::string name;
    bool folder;
};

} // namespace

// --- streams ----------------------------------------------------------------------------------

TOwnedHandleStream::~TOwnedHandleStream() = default;

HRESULT TFileStreamAdapter::Stat(STATSTG* stat, DWORD flags)
{
    HRESULT result = TStreamAdapterEx::Stat(stat, flags);
    if (FAILED(result))
        return result;
    if (auto* file = dynamic_cast<rt::THandleStream*>(Stream())) {
        if (!GetFileTime(file->Handle(), &stat->ctime, &stat->atime, &stat->mtime)) {
            switch (GetLastError()) {
            case ERROR_ACCESS_DENIED:
                return STG_E_ACCESSDENIED;
            case ERROR_NOT_ENOUGH_MEMORY:
            case ERROR_OUTOFMEMORY:
                return STG_E_INSUFFICIENTMEMORY;
            default:
                return E_UNEXPECTED;
            }
        }
    }
    return result;
}

// --- TFilesystemStorage -----------------------------------------------------------------------

TFilesystemStorage::TFilesystemStorage(const std::string& path, bool createIfMissing)
    : path_(rt::ExcludeTrailingBackslash(path))
{
    DWORD attributes = Attributes(path_);
    if (IsFile(attributes))
        throw EFilesystemStorageError(STG_E_INVALIDNAME);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!createIfMissing)
            throw EFilesystemStorageError(STG_E_FILENOTFOUND);
        if (!CreateDirectoryA(path_.c_str(), nullptr))
            throw EFilesystemStorageError(STG_E_CANTSAVE);
    }
}

HRESULT TFilesystemStorage::CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1,
                                         DWORD reserved2, IStream** stream)
{
    if (stream == nullptr)
        return STG_E_INVALIDPOINTER;
    *stream = nullptr;
    try {
        std::string elementName;
        if (HRESULT result = ElementName(name, elementName); FAILED(result))
            return result;
        if (reserved1 != 0 || reserved2 != 0)
            return STG_E_INVALIDPARAMETER;
        if (std::wcslen(name) > maxStreamNameLength) {
            SetErrorText(rt::Format("The name %s is not valid.", {elementName}));
            return STG_E_INVALIDNAME;
        }
        if (HRESULT result = CheckMode(mode, refusedStreamModes); FAILED(result))
            return result;
        std::string path = path_ + "\\" + elementName;
        if (Attributes(path) != INVALID_FILE_ATTRIBUTES) {
            if (!(mode & STGM_CREATE))
                return STG_E_FILEALREADYEXISTS;
            if (FAILED(DestroyElement(name)))
                return STG_E_ACCESSDENIED;
        }
        DWORD access = CanWrite(mode) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
        DWORD share = 0;
        switch (mode & shareMask) {
        case STGM_SHARE_EXCLUSIVE:
        case STGM_SHARE_DENY_READ:
            share = 0;
            break;
        case STGM_SHARE_DENY_WRITE:
            share = FILE_SHARE_READ;
            break;
        default:
            share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        }
        rt::TKernelHandle handle(CreateFileA(path.c_str(), access, share, nullptr,
                                             (mode & STGM_CREATE) ? CREATE_ALWAYS : CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle)
            return STG_E_CANTSAVE;
        *stream = StreamOnHandle(std::move(handle)).Detach();
        return S_OK;
    } catch (...) {
        return ExceptionResult();
    }
}

HRESULT TFilesystemStorage::OpenStream(const OLECHAR* name, void* reserved1, DWORD mode,
                                       DWORD reserved2, IStream** stream)
{
    if (stream == nullptr)
        return STG_E_INVALIDPOINTER;
    *stream = nullptr;
    try {
        std::string elementName;
        if (HRESULT result = ElementName(name, elementName); FAILED(result))
            return result;
        if (reserved1 != nullptr || reserved2 != 0)
            return STG_E_INVALIDPARAMETER;
        if (std::wcslen(name) > maxStreamNameLength) {
            SetErrorText(rt::Format("The name %s is not valid.", {elementName}));
            return STG_E_INVALIDNAME;
        }
        if (HRESULT result = CheckMode(mode, refusedStreamOpenModes); FAILED(result))
            return result;
        std::string path = path_ + "\\" + elementName;
        if (!IsFile(Attributes(path)))
            return STG_E_FILENOTFOUND;
        uint16_t fileMode = CanWrite(mode) ? rt::fmOpenReadWrite : rt::fmOpenRead;
        if (mode & STGM_SHARE_EXCLUSIVE)
            fileMode |= rt::fmShareExclusive;
        else if (mode & STGM_SHARE_DENY_WRITE)
            fileMode |= rt::fmShareDenyWrite;
        else
            fileMode |= rt::fmShareDenyNone;
        std::unique_ptr<rt::TFileStream> file;
        try {
            file = std::make_unique<rt::TFileStream>(path, fileMode);
        } catch (const rt::EFOpenError&) {
            // The file is there, so it is held by someone else or closed to us.
            return STG_E_ACCESSDENIED;
        }
        auto* adapter = new TFileStreamAdapter(file.get(), rt::soOwned);
        file.release();
        *stream = rt::ComPtr<IStream>(adapter).Detach();
        return S_OK;
    } catch (...) {
        return ExceptionResult();
    }
}

HRESULT TFilesystemStorage::CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1,
                                          DWORD reserved2, IStorage** storage)
{
    if (storage == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    try {
        std::string elementName;
        if (HRESULT result = ElementName(name, elementName); FAILED(result))
            return result;
        if (reserved1 != 0 || reserved2 != 0)
            return STG_E_INVALIDPARAMETER;
        if (HRESULT result = CheckMode(mode, refusedStorageCreateModes); FAILED(result))
            return result;
        std::string path = path_ + "\\" + elementName;
        if (Attributes(path) != INVALID_FILE_ATTRIBUTES) {
            if (!(mode & STGM_CREATE))
                return STG_E_FILEALREADYEXISTS;
            if (FAILED(DestroyElement(name)))
                return STG_E_ACCESSDENIED;
        }
        if (!CreateDirectoryA(path.c_str(), nullptr))
            return STG_E_CANTSAVE;
        *storage = rt::MakeComObject<TFilesystemStorage>(path, false).Detach();
        return S_OK;
    } catch (...) {
        return ExceptionResult();
    }
}

HRESULT TFilesystemStorage::OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode,
                                        SNB exclude, DWORD reserved, IStorage** storage)
{
    if (storage == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    try {
        std::string elementName;
        if (HRESULT result = ElementName(name, elementName); FAILED(result))
            return result;
        if (priority != nullptr || exclude != nullptr || reserved != 0)
            return STG_E_INVALIDPARAMETER;
        if (HRESULT result = CheckMode(mode, refusedStorageOpenModes); FAILED(result))
            return result;
        std::string path = path_ + "\\" + elementName;
        if (!IsFolder(Attributes(path)))
            return STG_E_FILENOTFOUND;
        *storage = rt::MakeComObject<TFilesystemStorage>(path, false).Detach();
        return S_OK;
    } catch (...) {
        return ExceptionResult();
    }
}

bool TFilesystemStorage::IsWithinThisFolder(IStorage* destination)
{
    rt::ComPtr<IFilesystemStorage> folder;
    if (!rt::Supports(destination, folder))
        return false;
    rt::TBStr path;
    if (FAILED(folder->GetPath(path.Out())))
        return false;
    // Whole path components are compared: "C:\a\bc" does not lie within "C:\a\b".
    std::string target = FolderKey(path.ToString());
    std::string own = FolderKey(path_);
    return target.size() >= own.size() && rt::AnsiSameText(target.substr(0, own.size()), own);
}

HRESULT TFilesystemStorage::CopyTo(DWORD excludedIidCount, const IID* excludedIids,
                                   SNB excludedNames, IStorage* destination)
{
    if (destination == nullptr)
        return STG_E_INVALIDPARAMETER;
    try {
        if (IsWithinThisFolder(destination))
            return STG_E_ACCESSDENIED;
        return CopyElements(excludedIidCount, excludedIids, excludedNames, destination);
    } catch (...) {
        return ExceptionResult();
    }
}

HRESULT TFilesystemStorage::CopyElements(DWORD excludedIidCount, const IID* excludedIids,
                                         SNB excludedNames, IStorage* destination)
{
    bool skipStorages = false, skipStreams = false;
    for (DWORD i = 0; excludedIids != nullptr && i < excludedIidCount; ++i) {
        if (IsEqualIID(excludedIids[i], IID_IStorage))
            skipStorages = true;
        else if (IsEqualIID(excludedIids[i], IID_IStream))
            skipStreams = true;
    }
    if (FAILED(destination->SetClass(classId_)) ||
        FAILED(destination->SetStateBits(stateBits_, 0xFFFFFFFF)))
        return STG_E_INSUFFICIENTMEMORY;

    std::vector<TElement> elements;
    {
        WIN32_FIND_DATAA data;
        TFindHandle find(FindFirstFileA((path_ + "\\*.*").c_str(), &data));
        if (find.Get() != INVALID_HANDLE_VALUE) {
            do {
                if (!IsDotEntry(data.cFileName))
                    elements.push_back(
                        {data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
            } while (FindNextFileA(find.Get(), &data));
        }
    }

    for (const TElement& element : elements) {
        if (element.folder ? skipStorages : skipStreams)
            continue;
        bool excluded = false;
        for (SNB name = skipStorages ? nullptr : excludedNames; name && *name && !excluded; ++name)
            excluded = rt::AnsiSameText(rt::WideToAnsi(*name), element.name);
        if (excluded)
            continue;
        std::wstring name = rt::AnsiToWide(element.name);
        if (element.folder) {
            rt::ComPtr<IStorage> source, target;
            if (FAILED(OpenStorage(name.c_str(), nullptr, STGM_SHARE_DENY_NONE, nullptr, 0,
                                   source.GetAddressOf())))
                return STG_E_INSUFFICIENTMEMORY;
            HRESULT result = destination->OpenStorage(name.c_str(), nullptr,
                                                      STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                                      nullptr, 0, target.GetAddressOf());
            if (result == STG_E_FILENOTFOUND)
                result = destination->CreateStorage(
                    name.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                    target.ReleaseAndGetAddressOf());
            if (FAILED(result) ||
                FAILED(source->CopyTo(excludedIidCount, excludedIids, excludedNames, target.Get())))
                return STG_E_INSUFFICIENTMEMORY;
        } else {
            rt::ComPtr<IStream> source, target;
            ULARGE_INTEGER all;
            all.QuadPart = ~0ULL;
            if (FAILED(OpenStream(name.c_str(), nullptr, STGM_SHARE_EXCLUSIVE, 0,
                                  source.GetAddressOf())) ||
                FAILED(destination->CreateStream(
                    name.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                    target.GetAddressOf())) ||
                FAILED(source->CopyTo(target.Get(), all, nullptr, nullptr)))
                return STG_E_INSUFFICIENTMEMORY;
        }
    }
    return S_OK;
}

HRESULT TFilesystemStorage::MoveElementTo(const OLECHAR* name, IStorage* destination,
                                          const OLECHAR* newName, DWORD flags)
{
    try {
        if (IsBlank(name) || IsBlank(newName) || destination == nullptr)
            return STG_E_INVALIDPARAMETER;
        std::string elementName;
        if (HRESULT result = ElementName(name, elementName); FAILED(result))
            return result;
        if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY)
            return STG_E_INVALIDFLAG;
        // Also refuses moving an element onto itself.
        if (IsWithinThisFolder(destination))
            return STG_E_ACCESSDENIED;
        DWORD attributes = Attributes(path_ + "\\" + elementName);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return STG_E_FILENOTFOUND;
        const DWORD mode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
        HRESULT result;
        if (IsFolder(attributes)) {
            rt::ComPtr<IStorage> source, target;
            result = destination->CreateStorage(newName, mode, 0, 0, target.GetAddressOf());
            if (FAILED(result))
                return result == STG_E_FILEALREADYEXISTS ? result : STG_E_INSUFFICIENTMEMORY;
            if (FAILED(OpenStorage(name, nullptr, STGM_SHARE_DENY_NONE, nullptr, 0,
                                   source.GetAddressOf())) ||
                FAILED(source->CopyTo(0, nullptr, nullptr, target.Get())))
                return STG_E_CANTSAVE;
        } else {
            rt::ComPtr<IStream> source, target;
            result = destination->CreateStream(newName, mode, 0, 0, target.GetAddressOf());
            if (FAILED(result))
                return result == STG_E_FILEALREADYEXISTS ? result : STG_E_INSUFFICIENTMEMORY;
            ULARGE_INTEGER all;
            all.QuadPart = ~0ULL;
            if (FAILED(OpenStream(name, nullptr, STGM_SHARE_EXCLUSIVE, 0, source.GetAddressOf())) ||
                FAILED(source->CopyTo(target.Get(), all, nullptr, nullptr)))
                return STG_E_CANTSAVE;
        }
        if (flags == STGMOVE_MOVE && FAILED(DestroyElement(name)))
            return STG_E_CANTSAVE;
        return S_OK;
    } catch (...) {
        return ExceptionResult();
    }
}

HRESULT TFilesystemStorage::Commit(DWORD)
{
    return S_OK;
}

HRESULT TFilesystemStorage::Revert()
{
    return S_OK;
}

HRESULT TFilesystemStorage::EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                         IEnumSTATSTG** enumerator)
{
    if (enumerator == nullptr)
        return STG_E_INVALIDPOINTER;
    *enumerator = nullptr;
    if (reserved1 != 0 || reserved2 != nullptr || reserved3 != 0)
        return STG_E_INVALIDPARAMETER;
    try {
        *enumerator = rt::MakeComObject<TFilesystemStorageEnumerator>(path_).Detach();
        return S_OK;
    } catch (...) {
        return ExceptionResult();
    }
}

HRESULT TFilesystemStorage::DestroyElement(const OLECHAR* name)
{
    try {
        std::string elementName;
        if (HRESULT result = ElementName(name, elementName); FAILED(result))
            return result;
        std::string path = path_ + "\\" + elementName;
        DWORD attributes = Attributes(path);
        if (IsFile(attributes))
            return DeleteFileA(path.c_str()) ? S_OK : STG_E_CANTSAVE;
        if (IsFolder(attributes))
            return RemoveStorageFolderTree(path) ? S_OK : STG_E_CANTSAVE;
        return STG_E_FILENOTFOUND;
    } catch (...) {
        return ExceptionResult();
    }
}

HRESULT TFilesystemStorage::RenameElement(const OLECHAR* oldName, const OLECHAR* newName)
{
    try {
        std::string oldElement, newElement;
        if (HRESULT result = ElementName(oldName, oldElement); FAILED(result))
            return result;
        if (HRESULT result = ElementName(newName, newElement); FAILED(result))
            return result;
        std::string oldPath = path_ + "\\" + oldElement;
        std::string newPath = path_ + "\\" + newElement;
        if (Attributes(oldPath) == INVALID_FILE_ATTRIBUTES)
            return STG_E_FILENOTFOUND;
        if (Attributes(newPath) != INVALID_FILE_ATTRIBUTES)
            return STG_E_FILEALREADYEXISTS;
        return MoveFileA(oldPath.c_str(), newPath.c_str()) ? S_OK : STG_E_CANTSAVE;
    } catch (...) {
        return ExceptionResult();
    }
}

HRESULT TFilesystemStorage::SetElementTimes(const OLECHAR* name, const FILETIME* creation,
                                            const FILETIME* access, const FILETIME* write)
{
    try {
        std::string path = path_;
        if (name != nullptr && *name != 0) {
            std::string elementName;
            if (HRESULT result = ElementName(name, elementName); FAILED(result))
                return result;
            path += "\\" + elementName;
        }
        DWORD attributes = Attributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return STG_E_FILENOTFOUND;
        TFileHandle file(CreateFileA(
            path.c_str(), FILE_WRITE_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            IsFolder(attributes) ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr));
        if (!file.Valid())
            return STG_E_ACCESSDENIED;
        return SetFileTime(file.Get(), creation, access, write) ? S_OK : STG_E_CANTSAVE;
    } catch (...) {
        return ExceptionResult();
    }
}

HRESULT TFilesystemStorage::SetClass(REFCLSID classId)
{
    classId_ = classId;
    return S_OK;
}

HRESULT TFilesystemStorage::SetStateBits(DWORD bits, DWORD mask)
{
    stateBits_ = (stateBits_ & ~mask) | (bits & mask);
    return S_OK;
}

HRESULT TFilesystemStorage::Stat(STATSTG* stat, DWORD flags)
{
    if (stat == nullptr)
        return STG_E_INVALIDPOINTER;
    if (flags >= 2)
        return STG_E_INVALIDFLAG;
    *stat = STATSTG{};
    try {
        if (flags != STATFLAG_NONAME) {
            if (HRESULT result = AllocateName(rt::ExtractFileName(path_), stat->pwcsName);
                FAILED(result))
                return result;
        }
        stat->type = STGTY_STORAGE;
        stat->grfMode = STGM_READWRITE | STGM_SHARE_DENY_NONE;
        stat->clsid = classId_;
        stat->grfStateBits = stateBits_;
        TFileHandle folder(CreateFileA(path_.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                       nullptr));
        if (folder.Valid())
            GetFileTime(folder.Get(), &stat->ctime, &stat->atime, &stat->mtime);
        return S_OK;
    } catch (...) {
        CoTaskMemFree(stat->pwcsName);
        stat->pwcsName = nullptr;
        return ExceptionResult();
    }
}

HRESULT TFilesystemStorage::GetPath(BSTR* path)
{
    if (path == nullptr)
        return E_POINTER;
    try {
        *path = rt::TBStr(path_).Detach();
        return S_OK;
    } catch (...) {
        *path = nullptr;
        return ExceptionResult();
    }
}

// --- TFilesystemStorageEnumerator -------------------------------------------------------------

TFilesystemStorageEnumerator::TFilesystemStorageEnumerator(const std::string& folder)
    : folder_(rt::IncludeTrailingBackslash(folder))
{
    if (!rt::DirectoryExists(folder_))
        throw EFilesystemStorageError(STG_E_FILENOTFOUND);
    Start();
    if (lastResult_ != 0 && lastResult_ != ERROR_NO_MORE_FILES)
        throw EFilesystemStorageError(HRESULT_FROM_WIN32(lastResult_));
}

TFilesystemStorageEnumerator::~TFilesystemStorageEnumerator()
{
    Close();
}

void TFilesystemStorageEnumerator::Start()
{
    Close();
    active_ = true;
    findHandle_.Reset(FindFirstFileA((folder_ + "*.*").c_str(), &findData_));
    if (!findHandle_) {
        lastResult_ = GetLastError();
        // A folder without a single entry (a drive root) ends the list at once.
        if (lastResult_ == ERROR_FILE_NOT_FOUND)
            lastResult_ = ERROR_NO_MORE_FILES;
        return;
    }
    lastResult_ = 0;
    SkipDots();
}

void TFilesystemStorageEnumerator::Close()
{
    findHandle_.Reset();
}

void TFilesystemStorageEnumerator::Advance()
{
    if (AtEnd())
        return;
    lastResult_ = FindNextFileA(findHandle_.Get(), &findData_) ? 0 : GetLastError();
    SkipDots();
}

void TFilesystemStorageEnumerator::SkipDots()
{
    while (!AtEnd() && IsDotEntry(findData_.cFileName))
        lastResult_ = FindNextFileA(findHandle_.Get(), &findData_) ? 0 : GetLastError();
    if (AtEnd())
        Close();
}

HRESULT TFilesystemStorageEnumerator::Next(ULONG count, STATSTG* records, ULONG* fetched)
{
    if (records == nullptr)
        return STG_E_INVALIDPOINTER;
    if (count > 1 && fetched == nullptr)
        return STG_E_INVALIDPARAMETER;
    ULONG done = 0;
    try {
        if (!active_)
            Start();
        while (done < count && !AtEnd()) {
            STATSTG& record = records[done];
            record = STATSTG{};
            if (FAILED(AllocateName(findData_.cFileName, record.pwcsName))) {
                lastResult_ = ERROR_OUTOFMEMORY;
                Close();
                break;
            }
            bool folder = (findData_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            record.type = folder ? STGTY_STORAGE : STGTY_STREAM;
            record.cbSize.LowPart = findData_.nFileSizeLow;
            record.cbSize.HighPart = findData_.nFileSizeHigh;
            record.mtime = findData_.ftLastWriteTime;
            record.ctime = findData_.ftCreationTime;
            record.atime = findData_.ftLastAccessTime;
            ++done;
            Advance();
        }
    } catch (...) {
        for (ULONG i = 0; i < done; ++i) {
            CoTaskMemFree(records[i].pwcsName);
            records[i].pwcsName = nullptr;
        }
        done = 0;
        if (fetched)
            *fetched = 0;
        return ExceptionResult();
    }
    if (fetched)
        *fetched = done;
    return done == count ? S_OK : S_FALSE;
}

HRESULT TFilesystemStorageEnumerator::Skip(ULONG count)
{
    if (!active_)
        Start();
    ULONG done = 0;
    while (done < count && !AtEnd()) {
        ++done;
        Advance();
    }
    return done == count ? S_OK : S_FALSE;
}

HRESULT TFilesystemStorageEnumerator::Reset()
{
    Close();
    active_ = false;
    lastResult_ = 0;
    return S_OK;
}

HRESULT TFilesystemStorageEnumerator::Clone(IEnumSTATSTG** clone)
{
    if (clone == nullptr)
        return STG_E_INVALIDPOINTER;
    *clone = nullptr;
    if (active_ && AtEnd())
        return E_UNEXPECTED;
    rt::ComPtr<TFilesystemStorageEnumerator> copy;
    try {
        copy = rt::MakeComObject<TFilesystemStorageEnumerator>(folder_);
    } catch (...) {
        // Whatever kept the copy from being made.
        return E_OUTOFMEMORY;
    }
    if (!active_) {
        copy->Reset();
    } else {
        while (!copy->AtEnd() && !rt::AnsiSameText(copy->findData_.cFileName, findData_.cFileName))
            copy->Advance();
        if (copy->AtEnd())
            return E_UNEXPECTED;
    }
    *clone = copy.Detach();
    return S_OK;
}
