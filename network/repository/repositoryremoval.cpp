#include "network/repository/repositoryremoval.h"

#include "foundation/files/filetools.h"
#include "network/repository/filerepositoryversion.h"
#include "network/repository/repositorydefinitioninterfaces.h"
#include "network/repository/repositorydefinitionloader.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/core/handles.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <cwctype>
#include <set>
#include <utility>
#include <vector>

namespace {

TRepositoryRemovalHook& RemovalHook()
{
    static TRepositoryRemovalHook hook;
    return hook;
}

TReparseTagHook& TagHook()
{
    static TReparseTagHook hook;
    return hook;
}

// How long the removal waits, in all, for files it marked for deletion while others held them
// (with shared delete access) to let go of their names, so that their folders can go.
constexpr DWORD kDeletePendingWait = 3000;

// Others may go on reading, writing or renaming: every object is checked after it was opened.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A link at the end of a path is opened as itself, never followed.
constexpr DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kFolderAccess = kDeleteAccess | FILE_LIST_DIRECTORY;
// The class of the disposition with flags (Windows 10 1607 on), which the headers name only for
// later targets.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1, kDispositionPosixSemantics = 0x2;

std::string Shown(const std::wstring& path)
{
    return rt::WideToAnsi(path);
}

std::wstring Key(const std::wstring& path)
{
    std::wstring key = path;
    for (wchar_t& c : key)
        c = static_cast<wchar_t>(std::towupper(c));
    return key;
}

// True when path lies below folder (both final paths).
bool IsBelow(const std::wstring& path, const std::wstring& folder)
{
    return path.size() > folder.size() + 1 && path[folder.size()] == L'\\' &&
           Key(path.substr(0, folder.size())) == Key(folder);
}

// A final path that names a whole drive or share ("\\?\C:\", "\\?\UNC\server\share").
bool IsVolumeRoot(const std::wstring& finalPath)
{
    static const std::wstring kUnc = L"\\\\?\\UNC\\", kLocal = L"\\\\?\\";
    if (finalPath.compare(0, kUnc.size(), kUnc) == 0) {
        const std::wstring rest = ExcludeTrailingBackslashW(finalPath.substr(kUnc.size()));
        const size_t share = rest.find(L'\\');
        return share == std::wstring::npos || rest.find(L'\\', share + 1) == std::wstring::npos;
    }
    if (finalPath.compare(0, kLocal.size(), kLocal) == 0)
        return ExcludeTrailingBackslashW(finalPath.substr(kLocal.size())).find(L'\\') ==
               std::wstring::npos;
    return false;
}

// A path as given that names a drive or share root ("C:", "C:\", "\\server\share").
bool NamesRoot(const std::wstring& folder)
{
    if (folder.size() <= 3 && folder.size() >= 2 && folder[1] == L':')
        return true;
    if (folder.compare(0, 2, L"\\\\") == 0) {
        const std::wstring rest = folder.substr(2);
        const size_t share = rest.find(L'\\');
        return share == std::wstring::npos || rest.find(L'\\', share + 1) == std::wstring::npos;
    }
    return false;
}

// The reparse tag the system reported for path, as the test seam may change it.
ULONG ReparseTag(const std::wstring& path, DWORD attributes, ULONG tag)
{
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        tag = 0;
    return TagHook() ? TagHook()(path, tag) : tag;
}

// A reparse point that stands for another name: a junction, a symbolic link, any tag with the
// name-surrogate bit, and one whose tag is not known (a link of the host's file system has
// none). A compressed, deduplicated or placeholder file is an ordinary file.
bool IsLink(DWORD attributes, ULONG tag)
{
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && tag == 0)
        return false;
    return tag == 0 || IsReparseTagNameSurrogate(tag);
}

// The updater's mutex, held while the repository goes so that no update builds in it meanwhile.
class TUpdaterLock {
public:
    TUpdaterLock(const std::wstring& name, DWORD wait)
    {
        if (name.empty()) {
            held_ = true;
            return;
        }
        mutex_.Reset(CreateMutexW(nullptr, FALSE, name.c_str()));
        if (!mutex_)
            mutex_.Reset(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
        if (!mutex_)
            return;
        // An abandoned mutex is ours as well: the updater that held it is gone.
        const DWORD result = WaitForSingleObject(mutex_.Get(), wait);
        held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
        owned_ = held_;
    }
    ~TUpdaterLock()
    {
        if (owned_)
            ReleaseMutex(mutex_.Get());
    }
    TUpdaterLock(const TUpdaterLock&) = delete;
    TUpdaterLock& operator=(const TUpdaterLock&) = delete;

    bool Held() const { return held_; }

private:
    rt::TKernelHandle mutex_;
    bool held_ = false;
    bool owned_ = false;
};

// Deletes now what it can and puts off until the next restart what is in use, each object opened
// as itself and checked to lie inside before anything is done to it. Logs what stays.
class TRemoval {
public:
    explicit TRemoval(const std::function<void(const std::string&)>& log)
        : log_(log), installationFolders_(RestartInstallationFolders())
    {
    }

    bool Run(const std::wstring& folder, const std::wstring& definitionFileName)
    {
        std::wstring updateFinal;
        std::vector<std::wstring> versions;
        {
            // Refused as a link also where opening it would follow the link.
            WIN32_FIND_DATAW found{};
            const HANDLE find = FindFirstFileW(folder.c_str(), &found);
            if (find != INVALID_HANDLE_VALUE) {
                FindClose(find);
                if (IsLink(found.dwFileAttributes,
                           ReparseTag(folder, found.dwFileAttributes, found.dwReserved0))) {
                    log_("Not deleted, a link: " + Shown(folder));
                    return false;
                }
            }
            TObject update;
            if (Open(folder, {}, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                     update) != oOpened)
                return false;
            if (!update.directory || IsVolumeRoot(update.path)) {
                log_("Not deleted, not a folder of its own: " + Shown(folder));
                return false;
            }
            // A link higher up would point the whole sweep at another tree.
            if (Key(update.path) != Key(ExtendedPathName(folder))) {
                log_("Not deleted, a link on its way leads elsewhere: " + Shown(folder) + " is " +
                     Shown(update.path));
                return false;
            }
            updateFinal = update.path;
            std::vector<TFolderEntry> entries;
            if (!ListOpenFolder(update.handle.Get(), entries)) {
                log_("Could not delete " + Shown(folder));
                return false;
            }
            for (const TFolderEntry& entry : entries) {
                const std::wstring path = folder + L"\\" + entry.Name;
                if (IsLink(entry.Attributes, ReparseTag(path, entry.Attributes, entry.ReparseTag)))
                    log_("Not deleted, a link: " + Shown(path));
                else if (entry.Attributes & FILE_ATTRIBUTE_DIRECTORY)
                    versions.push_back(path);
            }
        }
        for (const std::wstring& version : versions)
            RemoveVersionFolder(version, updateFinal, definitionFileName);
        return Folder(folder, updateFinal, true);
    }

private:
    enum TOpened { oGone, oOpened, oKept };

    struct TObject {
        rt::TKernelHandle handle;
        std::wstring path; // the opened object's final path
        bool directory = false;
        bool deletable = false; // else opened only to learn where it is
    };

    // Opens what lies at path as itself and checks where it really is: below inside (a final
    // path), or inside itself when itself is set; whatever is reached through a link on the way
    // is not. oGone when nothing is there; oKept (logged) for a link, an object elsewhere and
    // one that cannot be opened. What is in use is opened for putting it off.
    TOpened Open(const std::wstring& path, const std::wstring& inside, DWORD access,
                 TObject& object, bool itself = false)
    {
        HANDLE handle = CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                    kOpenFlags, nullptr);
        object.deletable = handle != INVALID_HANDLE_VALUE && (access & DELETE);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return oGone;
            if (access & DELETE)
                handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                                     nullptr, OPEN_EXISTING, kOpenFlags, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                return Kept(path);
        }
        object.handle.Reset(handle);
        FILE_ATTRIBUTE_TAG_INFO info{};
        if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof(info)))
            return Kept(path);
        object.directory = (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        object.path = FinalPathOfHandle(handle);
        if (IsLink(info.FileAttributes, ReparseTag(path, info.FileAttributes, info.ReparseTag))) {
            log_("Not deleted, a link: " + Shown(path));
            return oKept;
        }
        const bool placed = inside.empty() ? !object.path.empty()
                            : itself       ? Key(object.path) == Key(inside)
                                           : IsBelow(object.path, inside);
        if (!placed) {
            log_("Not deleted, it lies outside the update folder: " + Shown(path));
            return oKept;
        }
        return oOpened;
    }

    TOpened Kept(const std::wstring& path)
    {
        log_("Could not delete " + Shown(path));
        return oKept;
    }

    // True when the file is gone or goes at the next restart.
    bool File(const std::wstring& path, const std::wstring& inside)
    {
        TObject file;
        switch (Open(path, inside, kDeleteAccess, file)) {
        case oGone:
            return true;
        case oKept:
            return false;
        case oOpened:
            break;
        }
        // A name that stands for a folder is no file of the version: what holds it stays.
        return !file.directory && Dispose(file, path);
    }

    // The folder, when all of it has gone or goes at the next restart. True when so.
    bool Folder(const std::wstring& path, const std::wstring& inside, bool itself = false)
    {
        TObject folder;
        switch (Open(path, inside, kFolderAccess, folder, itself)) {
        case oGone:
            return true;
        case oKept:
            return false;
        case oOpened:
            break;
        }
        if (!folder.directory) {
            Kept(path);
            return false;
        }
        if (folder.deletable && Dispose(folder, path, false))
            return true;
        // Files others still held when they were marked go when those let go of them.
        if (folder.deletable && WaitForMarkedNames(folder) && Dispose(folder, path, false))
            return true;
        // Not empty, or in use: put off with what is left in it, when all of that is put off.
        if (OnlyPutOffLeft(folder))
            return PutOff(folder, path);
        Kept(path);
        return false;
    }

    // Deletes the object through its handle (it goes when the handle closes), else puts it off
    // (a folder only when asked). A read-only attribute cleared for the deletion is set back
    // when the object stays.
    bool Dispose(TObject& object, const std::wstring& path, bool putOff = true)
    {
        if (object.deletable) {
            const HANDLE handle = object.handle.Get();
            FILE_BASIC_INFO basic{};
            const bool readOnly =
                GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic)) &&
                (basic.FileAttributes & FILE_ATTRIBUTE_READONLY);
            if (readOnly)
                SetAttributes(handle, basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY);
            // Where the system has it, the name goes at once, also while others hold the file
            // with shared delete access.
            DWORD posix = kDispositionDelete | kDispositionPosixSemantics;
            if (SetFileInformationByHandle(handle, kDispositionInfoEx, &posix, sizeof(posix)))
                return true;
            FILE_DISPOSITION_INFO disposition{TRUE};
            if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                           sizeof(disposition))) {
                // Gone when the last handle to it closes, which may be another program's.
                marked_.insert(Key(object.path));
                return true;
            }
            if (readOnly)
                SetAttributes(handle, basic.FileAttributes);
        }
        return putOff && PutOff(object, path);
    }

    static void SetAttributes(HANDLE handle, DWORD attributes)
    {
        FILE_BASIC_INFO basic{}; // times of 0 stay as they are
        basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic));
    }

    // When all that is left in the folder was marked for deletion while others held it, waits a
    // while (kDeletePendingWait over the whole removal) for their names to go. True when the
    // folder is empty.
    bool WaitForMarkedNames(const TObject& folder)
    {
        std::vector<TFolderEntry> entries;
        for (;;) {
            if (!ListFolderAsItself(folder.path, entries))
                return false;
            if (entries.empty())
                return true;
            for (const TFolderEntry& entry : entries)
                if (marked_.count(Key(folder.path + L"\\" + entry.Name)) == 0)
                    return false;
            if (waited_ >= kDeletePendingWait)
                return false;
            Sleep(kPollInterval);
            waited_ += kPollInterval;
        }
    }

    // Whether each entry left in the folder goes at the next restart, or when those who hold it
    // let go.
    bool OnlyPutOffLeft(const TObject& folder)
    {
        std::vector<TFolderEntry> entries;
        if (!ListFolderAsItself(folder.path, entries))
            return false;
        for (const TFolderEntry& entry : entries) {
            const std::wstring key = Key(folder.path + L"\\" + entry.Name);
            if (putOff_.count(key) == 0 && marked_.count(key) == 0)
                return false;
        }
        return true;
    }

    // Whether a deletion at the restart may name the object: only in an installation folder
    // (the restart rule); elsewhere something else could stand in its place by then.
    bool MayPutOff(const std::wstring& finalPath) const
    {
        return MayPutOffToRestart(finalPath, installationFolders_);
    }

    // Puts off the deletion of the checked object, by where it really is.
    bool PutOff(const TObject& object, const std::wstring& path)
    {
        if (!MayPutOff(object.path)) {
            log_("Not deleted, in use: " + Shown(path));
            return false;
        }
        if (!PutOffToRestart(object.path)) {
            Kept(path);
            return false;
        }
        putOff_.insert(Key(object.path));
        log_(Shown(path) + " is deleted at the next restart");
        return true;
    }

    // One sub-folder of the update folder, when it is a version's: one that keeps a definition
    // or a version's lock file. Without a readable definition its files stay, and the folder
    // with them; with a listed file or folder that stays, the definition and lock file stay.
    void RemoveVersionFolder(const std::wstring& path, const std::wstring& updateFinal,
                             const std::wstring& definitionFileName)
    {
        std::wstring versionFinal;
        {
            TObject version;
            if (Open(path, updateFinal, FILE_READ_ATTRIBUTES | SYNCHRONIZE, version) != oOpened)
                return;
            versionFinal = version.path;
        }
        const std::wstring base = path + L"\\";
        const std::wstring definitionPath = base + definitionFileName;
        const bool hasDefinition =
            IsSafeRepositoryFileName(definitionFileName) && FileExistsW(definitionPath);
        if (!hasDefinition && !FileExistsW(base + kVersionSentinelName)) {
            log_("Not deleted, not a version folder: " + Shown(path));
            return;
        }

        rt::ComPtr<IFileRepositoryDefinition> definition;
        if (hasDefinition) {
            TObject file;
            if (Open(definitionPath, versionFinal,
                     FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, file) == oOpened &&
                !file.directory) {
                rt::THandleStream stream(file.handle.Get());
                ReadDefinitionUnchecked(stream, definition);
            }
            if (!definition)
                log_("No readable definition, the files it lists stay: " + Shown(definitionPath));
        }
        if (RemovalHook())
            RemovalHook()(path);

        if (definition) {
            // The definition goes last, and only when all it lists has gone: a version that
            // keeps a file stays a version, so the next removal finds it and finishes it.
            bool listedGone = true;
            std::set<std::wstring> folders;
            rt::ComPtr<IFileRepositoryDefinitionFilesDefinitions> files =
                repodef::FilesOf(definition.Get());
            const LONG count = files ? files->GetCount() : 0;
            for (LONG i = 0; i < count; ++i) {
                rt::ComPtr<IFileRepositoryDefinitionFileDefinition> file;
                files->GetItem(i, file.GetAddressOf());
                std::wstring name = repodef::NameOf(file.Get());
                // Read already with this check; a deletion checks again.
                if (!IsSafeRepositoryFileName(name))
                    continue;
                for (wchar_t& c : name)
                    if (c == L'/')
                        c = L'\\';
                listedGone = File(base + name, versionFinal) && listedGone;
                for (std::wstring dir = ExtractFileDirW(name); !dir.empty();
                     dir = ExtractFileDirW(dir))
                    folders.insert(dir);
            }
            // Deepest first: a sub-folder's name sorts after its parent's.
            for (auto it = folders.rbegin(); it != folders.rend(); ++it)
                listedGone = Folder(base + *it, versionFinal) && listedGone;
            if (!listedGone) {
                Kept(path);
                return;
            }
            File(definitionPath, versionFinal);
        }
        File(base + kVersionSentinelName, versionFinal);
        Folder(path, updateFinal);
    }

    static constexpr DWORD kPollInterval = 20;

    const std::function<void(const std::string&)>& log_;
    const std::vector<std::wstring> installationFolders_; // final paths
    std::set<std::wstring> putOff_; // final paths, as keys
    std::set<std::wstring> marked_; // final paths, as keys: marked while others held them
    DWORD waited_ = 0;
};

} // namespace

bool DeleteRepositoryFolder(const std::wstring& updateFolder,
                            const std::wstring& definitionFileName,
                            const std::function<void(const std::string&)>& log,
                            const std::wstring& updaterMutexName, DWORD updaterWait)
{
    const std::wstring folder = ExcludeTrailingBackslashW(updateFolder);
    try {
        if (folder.empty())
            return false;
        // A name that went through the code page lost its letters to "?": it names nothing sure.
        if (folder.find_first_of(L"?*") != std::wstring::npos) {
            log("Not deleted, not a valid folder name: " + Shown(folder));
            return false;
        }
        if (NamesRoot(folder)) {
            log("Not deleted, not a folder of its own: " + Shown(folder));
            return false;
        }
        if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
            (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
            return true;
        const TUpdaterLock lock(updaterMutexName, updaterWait);
        if (!lock.Held()) {
            log("The file repository is being updated; not deleted: " + Shown(folder));
            return false;
        }
        TRemoval removal(log);
        return removal.Run(folder, definitionFileName);
    } catch (...) {
        // No memory for the names, or a definition that could not be walked: what stays, stays.
        log("Could not delete " + Shown(folder));
        return false;
    }
}

TRepositoryRemovalHook SetRepositoryRemovalHook(TRepositoryRemovalHook hook)
{
    std::swap(RemovalHook(), hook);
    return hook;
}

TReparseTagHook SetRepositoryReparseTagHook(TReparseTagHook hook)
{
    std::swap(TagHook(), hook);
    return hook;
}
