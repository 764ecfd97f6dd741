// Special folder names and icons.
#include "setup/firstrun/specialfolders.h"

#include "foundation/files/filetools.h"
#include "runtime/text/sysutils.h"

#include <shlobj.h>
#include <shellapi.h>

#include <algorithm>

namespace {

struct TFolder {
    TShellFolderKind Kind;
    int Csidl;
};
// By folder index: the "Shell Folders" value read, and the shell's id for the item-id list.
const TFolder kFolders[kSystemFolderCount] = {{sfDesktop, CSIDL_DESKTOP},
                                              {sfPersonal, CSIDL_PERSONAL},
                                              {sfMyMusic, CSIDL_MYMUSIC},
                                              {sfMyPictures, CSIDL_MYPICTURES},
                                              {sfMyVideo, CSIDL_MYVIDEO}};

std::wstring WithBackslash(const std::wstring& path)
{
    return !path.empty() && path.back() == L'\\' ? path : path + L"\\";
}

std::wstring WithoutBackslash(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

// Every occurrence of Pattern in Text, letter case ignored, replaced by Replacement.
std::wstring ReplaceIgnoringCase(const std::wstring& Text, const std::wstring& Pattern,
                                 const std::wstring& Replacement)
{
    if (Pattern.empty())
        return Text;
    std::wstring result;
    size_t at = 0;
    while (at < Text.size()) {
        if (Text.size() - at >= Pattern.size() &&
            rt::WideSameText(std::wstring_view(Text).substr(at, Pattern.size()), Pattern)) {
            result += Replacement;
            at += Pattern.size();
        } else
            result += Text[at++];
    }
    return result;
}

} // namespace

int TQPXSystemFolderInfoCache::IndexOf(uint8_t FolderIndex) const
{
    const auto at = std::lower_bound(items_.begin(), items_.end(), FolderIndex,
                                     [](const std::unique_ptr<TQPXSystemFolderInfo>& info,
                                        uint8_t index) { return info->FolderIndex < index; });
    if (at == items_.end() || (*at)->FolderIndex != FolderIndex)
        return -1 - static_cast<int>(at - items_.begin());
    return static_cast<int>(at - items_.begin());
}

int TQPXSystemFolderInfoCache::Add(uint8_t FolderIndex)
{
    const int found = IndexOf(FolderIndex);
    if (found >= 0)
        return -1;
    const int position = -1 - found;
    items_.insert(items_.begin() + position, std::make_unique<TQPXSystemFolderInfo>(FolderIndex));
    return position;
}

TQPXSystemFolderInfoCache& GetSystemFolderInfoCache()
{
    static TQPXSystemFolderInfoCache cache;
    return cache;
}

std::wstring GetSystemFolderPath(uint8_t FolderIndex)
{
    if (FolderIndex >= kSystemFolderCount)
        return {};
    try {
        return WideShellFolderPath(kFolders[FolderIndex].Kind, false);
    } catch (const EGetShellFolderPathError&) {
        return {};
    }
}

uint8_t FindSystemFolder(const std::wstring& Path, bool AllowParent)
{
    const std::wstring path = WithBackslash(Path);
    std::wstring folders[kSystemFolderCount];
    for (uint8_t i = 0; i < kSystemFolderCount; ++i) {
        // A folder the user has not got must not match every path that starts with "\".
        const std::wstring folder = GetSystemFolderPath(i);
        folders[i] = folder.empty() ? std::wstring() : WithBackslash(folder);
        if (!folders[i].empty() && rt::WideSameText(folders[i], path))
            return i;
    }
    if (!AllowParent)
        return kNoSystemFolder;
    uint8_t best = kNoSystemFolder;
    for (uint8_t i = 0; i < kSystemFolderCount; ++i) {
        const std::wstring& folder = folders[i];
        if (folder.empty() || folder.size() >= path.size() ||
            !rt::WideSameText(folder, std::wstring_view(path).substr(0, folder.size())))
            continue;
        if (best == kNoSystemFolder || folder.size() > folders[best].size())
            best = i;
    }
    return best;
}

HICON GetSystemFolderIconHandle(uint8_t FolderIndex, bool Small)
{
    if (FolderIndex >= kSystemFolderCount)
        return nullptr;
    UINT flags = SHGFI_ICON | (Small ? SHGFI_SMALLICON : 0);
    SHFILEINFOW info{};
    if (FolderIndex == kSystemFolderDesktop || FolderIndex == kSystemFolderDocuments) {
        PIDLIST_ABSOLUTE list = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(GetDesktopWindow(), kFolders[FolderIndex].Csidl,
                                              &list)) ||
            list == nullptr)
            return nullptr;
        const DWORD_PTR ok = SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &info, sizeof(info),
                                            flags | SHGFI_PIDL);
        CoTaskMemFree(list);
        return ok != 0 ? info.hIcon : nullptr;
    }
    const std::wstring path = GetSystemFolderPath(FolderIndex);
    if (SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info), flags) == 0)
        return nullptr;
    return info.hIcon;
}

TQPXSystemFolderInfo& LoadSystemFolderInfo(uint8_t FolderIndex)
{
    TQPXSystemFolderInfoCache& cache = GetSystemFolderInfoCache();
    const int present = cache.IndexOf(FolderIndex);
    if (present >= 0)
        return cache.Items(present);
    TQPXSystemFolderInfo& info = cache.Items(cache.Add(FolderIndex));
    SHFILEINFOW shell{};
    const std::wstring path = GetSystemFolderPath(FolderIndex);
    if (!path.empty() &&
        SHGetFileInfoW(path.c_str(), 0, &shell, sizeof(shell), SHGFI_DISPLAYNAME) != 0)
        info.DisplayName = shell.szDisplayName;
    if (HICON small = GetSystemFolderIconHandle(FolderIndex, true))
        info.SmallIcon.SetHandle(small);
    info.SmallIconLoaded = true;
    if (HICON large = GetSystemFolderIconHandle(FolderIndex, false))
        info.LargeIcon.SetHandle(large);
    info.LargeIconLoaded = true;
    return info;
}

std::wstring GetSystemFolderDisplayPath(const std::wstring& Path, bool AllowParent)
{
    const uint8_t index = FindSystemFolder(Path, AllowParent);
    if (index == kNoSystemFolder)
        return Path;
    const TQPXSystemFolderInfo& info = LoadSystemFolderInfo(index);
    return ReplaceIgnoringCase(Path, WithoutBackslash(GetSystemFolderPath(index)),
                               info.DisplayName);
}

forms::TIcon* GetSystemFolderIcon(const std::wstring& Path, int Width, int Height)
{
    const uint8_t index = FindSystemFolder(Path, false);
    if (index == kNoSystemFolder)
        return nullptr;
    TQPXSystemFolderInfo& info = LoadSystemFolderInfo(index);
    const bool large =
        Width > GetSystemMetrics(SM_CXSMICON) || Height > GetSystemMetrics(SM_CYSMICON);
    forms::TIcon& icon = large ? info.LargeIcon : info.SmallIcon;
    return icon.HandleAllocated() ? &icon : nullptr;
}
