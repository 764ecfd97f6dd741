// Path names: full, long and short forms, drive kinds, hidden paths and the names of the running
// module and program.
#include "foundation/files/filetools.h"

#include "foundation/system/dllproc.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/systools.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace {

// The long-name service is missing before Windows 98 and NT 4.0, hence bound by name.
void* volatile longPathLibrary = nullptr;
void* volatile longPathProc = nullptr;

using TGetLongPathNameA = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);

constexpr DWORD PathBufferSize = MAX_PATH;

std::string ModuleFileName(HMODULE module)
{
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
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

} // namespace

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
    if (LoadDllProcOnce("kernel32.dll", longPathLibrary, "GetLongPathNameA", longPathProc)) {
        auto getLongPathName = reinterpret_cast<TGetLongPathNameA>(longPathProc);
        char buffer[PathBufferSize + 1];
        const DWORD length = getLongPathName(Path.c_str(), buffer, PathBufferSize + 1);
        if (length > 0 && length <= PathBufferSize)
            return std::string(buffer, length);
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

std::string GetModuleFileNameLong(bool Long)
{
    const std::string name = ModuleFileName(GetCurrentModuleHandle());
    return Long ? ExpandLongPathName(name) : name;
}

std::string GetProgramFileNameLong(bool Long)
{
    const std::string name = ModuleFileName(nullptr);
    return Long ? ExpandLongPathName(name) : name;
}

void ReleaseLongPathNameFunction()
{
    AtomicExchange(longPathProc, nullptr);
    if (void* library = AtomicExchange(longPathLibrary, nullptr))
        FreeLibrary(static_cast<HMODULE>(library));
}
