// Well-known folders, the module handle, free drive space and the screen's colour count.
#include "foundation/system/sysinfo.h"

#include "foundation/files/adminonly.h"
#include "foundation/files/filetools.h"

#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace {

rt::TSeam<std::optional<int>> screenBitsOverride;

// Planes x bits per pixel of the screen; empty without a screen context.
std::optional<int> ScreenBits()
{
    if (const auto bits = screenBitsOverride.Get())
        return bits;
    const rt::TWindowDC dc;
    if (!dc)
        return std::nullopt;
    return GetDeviceCaps(dc.Get(), PLANES) * GetDeviceCaps(dc.Get(), BITSPIXEL);
}

// A folder from a Windows call that fills a buffer of MAX_PATH characters and returns the length;
// a path that does not fit counts as a failure.
template <class TGetFolder> std::string ReadFolder(TGetFolder getFolder)
{
    char buffer[MAX_PATH + 1] = {};
    UINT length = getFolder(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    return rt::IncludeTrailingPathDelimiter(std::string(buffer, length));
}

// Free bytes for the caller at the root, or -1.
double FreeBytes(const char* root)
{
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(root, &available, nullptr, nullptr))
        return -1;
    return static_cast<double>(available.QuadPart);
}

} // namespace

std::string GetTempFolder()
{
    // Through the wide call: a folder with letters the code page lacks is given in its short
    // form, or not at all, never with "?" in their place.
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    // Named by where it really lies when every link on its way (a profile moved by a junction),
    // and every link inside what such a link leads to, is one only the account itself and the
    // administrators can change: what is made there is then found where its name says when it is
    // deleted. Through a link that another account can change it keeps its name, which the
    // deletions that check where a name leads then refuse; so do links that lead back into
    // themselves, one that cannot be opened, and one on a network share (a mapped drive's letter,
    // not the share's name).
    std::wstring named(buffer, length);
    while (named.size() > 3 && named.back() == L'\\')
        named.pop_back();
    const std::vector<BYTE> account = RunningAccount();
    TLinkResolution resolution;
    if (!account.empty() &&
        ResolveTrustedLinks(named, const_cast<BYTE*>(account.data()), resolution) &&
        resolution.Final.compare(0, 2, L"\\\\") != 0)
        named = resolution.Final;
    std::string folder;
    if (!TryAnsiPath(named, folder))
        return std::string();
    return rt::IncludeTrailingPathDelimiter(folder);
}

std::string GetWindowsFolder()
{
    return ReadFolder([](char* buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); });
}

std::string GetSystemFolder()
{
    return ReadFolder([](char* buffer, UINT size) { return GetSystemDirectoryA(buffer, size); });
}

HMODULE GetCurrentModuleHandle()
{
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(&GetCurrentModuleHandle), &info, sizeof(info)) ==
        0)
        return nullptr;
    return static_cast<HMODULE>(info.AllocationBase);
}

double GetDriveFreeSpace(const std::string& drive)
{
    if (drive.empty())
        return FreeBytes(nullptr); // the current directory's drive
    if (drive.size() > 2)
        return drive.compare(0, 2, "\\\\") == 0 ? 2147483647.0 : 0.0;
    if (drive.size() < 2)
        return 0;
    char letter = rt::UpperCase(drive.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z')
        return 0;
    const char root[] = {letter, ':', '\\', '\0'};
    return FreeBytes(root);
}

int64_t GetScreenColorCount()
{
    const std::optional<int> screenBits = ScreenBits();
    if (!screenBits)
        throw rt::EOutOfResources("GetDC(0) returned an empty DC");
    const int bits = *screenBits;
    // 2 to the power 63 and above do not fit the result.
    if (bits < 0 || bits > 62)
        return bits < 0 ? 0 : INT64_MAX;
    return int64_t{1} << bits;
}

int GetScreenBitsPerPixel()
{
    return ScreenBits().value_or(0);
}

std::optional<int> SetScreenBitsPerPixelOverride(std::optional<int> bitsPerPixel)
{
    return screenBitsOverride.Set(bitsPerPixel);
}
