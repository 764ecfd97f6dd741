// Path names: full, long and short forms, drive kinds, hidden paths and the names of the running
// module and program.
#include "foundation/files/filetools.h"

#include "foundation/files/adminonly.h"
#include "foundation/system/dllproc.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/systools.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <winternl.h>
#include <winioctl.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The long-name service is missing before Windows 98 and NT 4.0, hence bound by name.
void* volatile longPathLibrary = nullptr;
void* volatile longPathProc = nullptr;

using TGetLongPathNameW = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

constexpr DWORD PathBufferSize = MAX_PATH;

// The short form of the path as the system gives it; empty when it gives none.
std::wstring WideShortPath(const std::wstring& path)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (int round = 0; round < 2; ++round) {
        const DWORD length =
            GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length + 1);
    }
    return {};
}

// The position after the path component that starts at pos, stepping over whole characters.
size_t ComponentEnd(const std::string& path, size_t pos)
{
    const char* start = path.c_str();
    const char* p = start + pos;
    while (*p && *p != '\\')
        p = CharNextA(p);
    return static_cast<size_t>(p - start);
}

// The path with only the parts the code page cannot hold in their short form: each part of the
// long path that converts stays as the user sees it ("C:\\J_RG~TDV\\NexoraInstaller.exe").
// The short path as given when the two do not have the same parts.
std::wstring MixedShortPath(const std::wstring& longPath, const std::wstring& shortPath)
{
    if (shortPath.empty())
        return shortPath;
    const auto split = [](const std::wstring& path) {
        std::vector<std::wstring> parts;
        size_t start = 0;
        for (;;) {
            const size_t end = path.find_first_of(L"\\/", start);
            parts.push_back(path.substr(start, end == std::wstring::npos ? end : end - start));
            if (end == std::wstring::npos)
                return parts;
            start = end + 1;
        }
    };
    const std::vector<std::wstring> longParts = split(longPath);
    const std::vector<std::wstring> shortParts = split(shortPath);
    if (longParts.size() != shortParts.size())
        return shortPath;
    std::wstring mixed;
    for (size_t i = 0; i < longParts.size(); ++i) {
        std::string converted;
        if (i > 0)
            mixed += L'\\';
        mixed += TryExactAnsiText(longParts[i], converted) ? longParts[i] : shortParts[i];
    }
    return mixed;
}

} // namespace

namespace {

rt::TSeam<std::wstring> startedProgramFileName;

// Set once, at the start of the process, before any other thread runs; read afterwards.
std::wstring& CheckedProgramFileName()
{
    static std::wstring name;
    return name;
}

std::wstring SystemModuleFileName(HMODULE Module)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(Module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::wstring WideModuleFileName(HMODULE Module)
{
    const std::wstring& checked = CheckedProgramFileName();
    if (!checked.empty() && (Module == nullptr || Module == GetModuleHandleW(nullptr)))
        return checked;
    return SystemModuleFileName(Module);
}

std::wstring StartedProgramFileName()
{
    std::wstring started = startedProgramFileName.Get();
    return started.empty() ? SystemModuleFileName(nullptr) : started;
}

std::wstring SetStartedProgramFileNameOverride(std::wstring Path)
{
    return startedProgramFileName.Set(std::move(Path));
}

void SetCheckedProgramFileName(const std::wstring& Path)
{
    CheckedProgramFileName() = Path;
}

std::wstring PlainFinalPath(const std::wstring& Final)
{
    if (Final.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\\\" + Final.substr(8);
    if (Final.compare(0, 4, L"\\\\?\\") == 0)
        return Final.substr(4);
    return Final;
}

std::string GetFullPath(const std::string& FileName)
{
    char buffer[PathBufferSize];
    const DWORD length = GetFullPathNameA(FileName.c_str(), PathBufferSize, buffer, nullptr);
    if (length == 0 || length >= PathBufferSize)
        return FileName;
    return std::string(buffer, length);
}

std::string ExpandPathName(const std::string& FileName)
{
    if (FileName.compare(0, 2, "\\\\") == 0)
        return rt::ExpandUNCFileName(FileName);
    return rt::ExpandFileName(FileName);
}

namespace {
rt::TSeam<TDriveTypeHook> driveTypeHook;
} // namespace

TDriveTypeHook SetDriveTypeHook(TDriveTypeHook Hook)
{
    return driveTypeHook.Set(std::move(Hook));
}

UINT DriveTypeOf(const std::string& Root)
{
    if (const TDriveTypeHook hook = driveTypeHook.Get())
        return hook(Root);
    return GetDriveTypeA(Root.c_str());
}

bool IsPathOnFixedDrive(const std::string& Path)
{
    const std::string path = rt::UpperCase(Path);
    if (path.size() < 2 || path[0] < 'A' || path[0] > 'Z' || path[1] != ':')
        return false;
    return DriveTypeOf(path.substr(0, 2) + "\\") == DRIVE_FIXED;
}

namespace {

rt::TSeam<TVolumeFlagsReader> volumeFlagsReader;

// The root of an object's final path, as the drive-type hook is asked for it.
std::wstring RootOfFinalPath(HANDLE Object)
{
    const std::wstring final = PlainFinalPath(FinalPathOfHandle(Object));
    const size_t root = PathRootEnd(final);
    return root == std::wstring::npos ? std::wstring() : final.substr(0, root + 1);
}

} // namespace

UINT DriveTypeOfHandle(HANDLE Object)
{
    const std::wstring root = RootOfFinalPath(Object);
    if (driveTypeHook.Get())
        return root.empty() ? UINT(DRIVE_UNKNOWN) : DriveTypeOf(rt::WideToAnsi(root));
    // The object's own volume, which a folder mount point on a fixed drive's name may hide; then
    // the drive its final path names, as the system's drive type reads it (where the system keeps
    // a drive's type of its own, as Wine's drive settings do).
    using TQueryVolume =
        NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FS_INFORMATION_CLASS);
    const auto query = reinterpret_cast<TQueryVolume>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryVolumeInformationFile")));
    FILE_FS_DEVICE_INFORMATION device{};
    IO_STATUS_BLOCK io{};
    if (query == nullptr || root.empty() ||
        query(Object, &io, &device, sizeof(device), FileFsDeviceInformation) < 0)
        return DRIVE_UNKNOWN;
    constexpr ULONG kRemovableMedia = 0x1, kRemoteDevice = 0x10;
    switch (device.DeviceType) {
    case FILE_DEVICE_DISK:
    case FILE_DEVICE_DISK_FILE_SYSTEM:
        if (device.Characteristics & kRemoteDevice)
            return DRIVE_REMOTE;
        if (device.Characteristics & kRemovableMedia)
            return DRIVE_REMOVABLE;
        return GetDriveTypeW(root.c_str());
    case FILE_DEVICE_CD_ROM:
    case FILE_DEVICE_CD_ROM_FILE_SYSTEM:
        return DRIVE_CDROM;
    case FILE_DEVICE_NETWORK:
    case FILE_DEVICE_NETWORK_FILE_SYSTEM:
        return DRIVE_REMOTE;
    case FILE_DEVICE_VIRTUAL_DISK:
        return DRIVE_RAMDISK;
    default:
        return DRIVE_UNKNOWN;
    }
}

std::optional<DWORD> VolumeFlagsOfHandle(HANDLE Object)
{
    if (const TVolumeFlagsReader reader = volumeFlagsReader.Get())
        return reader(PlainFinalPath(FinalPathOfHandle(Object)));
    DWORD flags = 0;
    if (!GetVolumeInformationByHandleW(Object, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return std::nullopt;
    return flags;
}

TVolumeFlagsReader SetVolumeFlagsOverride(TVolumeFlagsReader Reader)
{
    return volumeFlagsReader.Set(std::move(Reader));
}

bool IsUncNetworkPath(const std::string& Path)
{
    if (Path.size() < 3 || Path.compare(0, 2, "\\\\") != 0)
        return false;
    const std::string root = rt::IncludeTrailingBackslash(rt::ExtractFileDrive(Path));
    return DriveTypeOf(root) == DRIVE_REMOTE;
}

bool IsPathHidden(const std::string& Path, bool CheckParents)
{
    std::string path = rt::ExcludeTrailingBackslash(Path);
    for (;;) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN))
            return true;
        if (!CheckParents)
            return false;
        const std::string parent = rt::ExcludeTrailingBackslash(rt::ExtractFilePath(path));
        if (parent.empty() || parent == path || IsRootFolder(parent))
            return false;
        path = parent;
    }
}

std::string GetShortPathNameStr(const std::string& Path)
{
    std::string shortName;
    return TryGetShortFileName(Path, shortName) ? shortName : std::string();
}

bool TryGetShortFileName(const std::string& Path, std::string& ShortName)
{
    char buffer[PathBufferSize];
    const DWORD length = GetShortPathNameA(Path.c_str(), buffer, PathBufferSize);
    if (length == 0)
        return false;
    if (length >= PathBufferSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    ShortName.assign(buffer, length);
    return true;
}

std::string GetShortFileName(const std::string& Path)
{
    std::string shortName;
    if (!TryGetShortFileName(Path, shortName))
        throw EGetShortFileName::CreateLastError();
    return shortName;
}

std::string ExpandLongPathName(const std::string& Path)
{
    if (LoadDllProcOnce("kernel32.dll", longPathLibrary, "GetLongPathNameW", longPathProc)) {
        auto getLongPathName = reinterpret_cast<TGetLongPathNameW>(longPathProc);
        const std::wstring path = rt::AnsiToWide(Path);
        wchar_t buffer[PathBufferSize + 1];
        const DWORD length = getLongPathName(path.c_str(), buffer, PathBufferSize + 1);
        if (length > 0 && length <= PathBufferSize) {
            // A long form with letters the code page lacks would name nothing: the short
            // form given stays.
            std::string longPath;
            return TryExactAnsiText(std::wstring_view(buffer, length), longPath) ? longPath : Path;
        }
        // A drive without a medium: looking further would only ask the same drive again.
        if (length == 0 && GetLastError() == ERROR_NOT_READY)
            return Path;
    }
    return ExpandLongPathNameByComponents(Path);
}

std::string ExpandLongPathNameByComponents(const std::string& Path)
{
    if (Path.size() < 3)
        return Path;
    std::string result;
    size_t pos;
    if (Path[0] == '\\') {
        // "\\server\share\" stays as written; anything else is no path this can walk.
        if (Path[1] != '\\')
            return Path;
        const size_t serverEnd = ComponentEnd(Path, 2);
        if (serverEnd == 2 || serverEnd >= Path.size())
            return Path;
        const size_t shareEnd = ComponentEnd(Path, serverEnd + 1);
        if (shareEnd == serverEnd + 1 || shareEnd >= Path.size())
            return Path;
        result = Path.substr(0, shareEnd);
        pos = shareEnd;
    } else {
        result = Path.substr(0, 2);
        pos = 2;
    }
    while (pos < Path.size()) {
        if (Path[pos] != '\\')
            return Path;
        const size_t end = ComponentEnd(Path, pos + 1);
        const std::string name = Path.substr(pos + 1, end - pos - 1);
        if (name.empty()) {
            // A trailing backslash stays; an empty component inside the path is no path.
            if (end < Path.size())
                return Path;
            result += '\\';
            break;
        }
        // A wildcard would look up some other file's name.
        if (name.find_first_of("*?") != std::string::npos)
            return Path;
        if (result.size() + 1 + name.size() > PathBufferSize)
            return Path;
        WIN32_FIND_DATAA found{};
        const rt::TFindHandle search(FindFirstFileA((result + "\\" + name).c_str(), &found));
        if (!search)
            return Path;
        result += '\\';
        result += found.cFileName;
        pos = end;
    }
    return result;
}

bool TryExactAnsiText(std::wstring_view Text, std::string& Ansi)
{
    if (Text.empty()) {
        Ansi.clear();
        return true;
    }
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Text.data(),
                            static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    std::string text(static_cast<size_t>(size), '\0');
    BOOL lost = FALSE;
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Text.data(),
                            static_cast<int>(Text.size()), text.data(), size, nullptr,
                            &lost) != size ||
        lost)
        return false;
    // A letter the code page maps to another one would come back changed.
    if (rt::AnsiToWide(text) != Text)
        return false;
    Ansi = std::move(text);
    return true;
}

bool TryAnsiPath(std::wstring_view Path, std::string& Ansi)
{
    if (TryExactAnsiText(Path, Ansi))
        return true;
    // The deepest existing part in its short form, the rest as it is.
    std::wstring head(Path);
    std::wstring tail;
    for (;;) {
        const std::wstring shortHead = MixedShortPath(head, WideShortPath(head));
        if (!shortHead.empty()) {
            std::string result;
            if (!TryExactAnsiText(shortHead + tail, result))
                return false;
            Ansi = std::move(result);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return false;
        const size_t cut = head.find_last_of(L"\\/", head.size() > 1 ? head.size() - 2 : 0);
        if (cut == std::wstring::npos || cut < 2)
            return false;
        tail = head.substr(cut) + tail;
        head.resize(cut);
    }
}

std::string PlainFolderPath(const std::string& Path)
{
    // The two separators of a UNC name stay; every other run is one separator. A double-byte
    // letter's second byte may look like a separator and is copied as it is.
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const size_t keep = Path.size() >= 2 && separator(Path[0]) && separator(Path[1]) ? 2 : 0;
    std::string plain(keep, '\\');
    for (size_t i = keep; i < Path.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(Path[i])) && i + 1 < Path.size()) {
            plain += Path.substr(i++, 2);
        } else if (!separator(Path[i])) {
            plain += Path[i];
        } else if (plain.empty() || plain.back() != '\\') {
            plain += '\\';
        }
    }
    // "C:\" keeps its separator: without it the drive's current folder is meant.
    const bool driveRoot = plain.size() == 3 && plain[1] == ':';
    while (!driveRoot && plain.size() > std::max<size_t>(keep, 1) && plain.back() == '\\')
        plain.pop_back();
    return plain;
}

std::string PathForDisplay(std::wstring_view Path)
{
    return rt::WideToAnsi(Path);
}

std::string AnsiModuleFileName(HMODULE Module)
{
    std::string name;
    return TryAnsiPath(WideModuleFileName(Module), name) ? name : std::string();
}

std::string NarrowModuleFileName(const std::wstring& Path, bool Long)
{
    std::string name;
    if (!TryAnsiPath(Path, name))
        return {};
    return Long ? ExpandLongPathName(name) : name;
}

std::string ModuleFileNameLong(HMODULE Module)
{
    if (Module != nullptr && Module != GetModuleHandleW(nullptr))
        return NarrowModuleFileName(WideModuleFileName(Module), true);
    // The program's file is in use while it runs, so the long form of the name it goes by stays
    // what it was; asked for all through a run, and each asking looks up every folder of it.
    struct TKnown {
        std::mutex Lock;
        std::wstring Name;
        std::string LongName;
    };
    // Never freed: the log and the error reports ask for it up to the process's last finalisation.
    static TKnown* const known = new TKnown;
    const std::wstring name = WideModuleFileName(nullptr);
    const std::lock_guard<std::mutex> guard(known->Lock);
    if (name.empty() || name != known->Name) {
        known->LongName = NarrowModuleFileName(name, true);
        known->Name = name;
    }
    return known->LongName;
}

std::string GetModuleFileNameLong(bool Long)
{
    const HMODULE module = GetCurrentModuleHandle();
    return Long ? ModuleFileNameLong(module)
                : NarrowModuleFileName(WideModuleFileName(module), false);
}

std::string GetProgramFileNameLong(bool Long)
{
    return Long ? ModuleFileNameLong(nullptr)
                : NarrowModuleFileName(WideModuleFileName(nullptr), false);
}

void ReleaseLongPathNameFunction()
{
    AtomicExchange(longPathProc, nullptr);
    if (void* library = AtomicExchange(longPathLibrary, nullptr))
        FreeLibrary(static_cast<HMODULE>(library));
}
