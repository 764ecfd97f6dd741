// Deleting a folder tree in a folder others can write: every object is opened as itself (a link is
// never followed), checked to be a direct entry of the folder it was listed in, and deleted through
// that handle, so that a sub-folder swapped for a link after it was listed leads nowhere.
#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"

#include <cwctype>
#include <vector>

namespace {

constexpr DWORD kTreeShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kTreeAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kTreeDeleteAccess =
    DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

bool TreeSameText(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    return true;
}

} // namespace

bool IsLinkReparsePoint(DWORD Attributes, ULONG Tag)
{
    return (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (Tag == 0 || IsReparseTagNameSurrogate(Tag));
}

bool ListFolderAsItself(const std::wstring& FinalPath, std::vector<TFolderEntry>& Entries)
{
    Entries.clear();
    const rt::TKernelHandle folder(CreateFileW(FinalPath.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                               kTreeShareAll, nullptr, OPEN_EXISTING,
                                               kTreeAsItself, nullptr));
    if (!folder || !TreeSameText(FinalPathOfHandle(folder.Get()), FinalPath))
        return false;
    std::vector<LONGLONG> buffer(8192); // aligned as the records need
    FILE_INFO_BY_HANDLE_CLASS query = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(folder.Get(), query, buffer.data(),
                                          static_cast<DWORD>(buffer.size() * sizeof(LONGLONG))))
            return GetLastError() == ERROR_NO_MORE_FILES;
        query = FileIdBothDirectoryInfo;
        const BYTE* at = reinterpret_cast<const BYTE*>(buffer.data());
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            // For a reparse point the size of the extended attributes holds its tag.
            if (name != L"." && name != L"..")
                Entries.push_back(
                    {std::move(name),
                     std::wstring(info->ShortName, info->ShortNameLength / sizeof(wchar_t)),
                     info->FileAttributes,
                     (info->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? info->EaSize : 0});
            if (info->NextEntryOffset == 0)
                break;
            at += info->NextEntryOffset;
        }
    }
}

namespace {

class TTreeDeletion {
public:
    explicit TTreeDeletion(bool onRestart) : onRestart_(onRestart) {}

    // The object at path (a final path), which must be there still when opened as itself. One
    // listed as a link is deleted only where the system opens it as itself; where it opens what
    // the link leads to (the host's links under Wine), it stays.
    void Object(const std::wstring& path, bool listedAsLink)
    {
        rt::TKernelHandle handle(CreateFileW(path.c_str(), kTreeDeleteAccess, kTreeShareAll,
                                             nullptr, OPEN_EXISTING, kTreeAsItself, nullptr));
        const bool deletable = handle.Valid();
        if (!handle) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return;
            // In use: opened only to learn where it is, for putting it off.
            handle.Reset(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                     kTreeShareAll, nullptr, OPEN_EXISTING, kTreeAsItself,
                                     nullptr));
            if (!handle) {
                ok_ = false;
                return;
            }
        }
        FILE_ATTRIBUTE_TAG_INFO info{};
        const std::wstring final = FinalPathOfHandle(handle.Get());
        if (!GetFileInformationByHandleEx(handle.Get(), FileAttributeTagInfo, &info,
                                          sizeof(info)) ||
            !TreeSameText(final, path)) {
            ok_ = false; // swapped meanwhile, or reached through a link: left alone
            return;
        }
        const bool link = IsLinkReparsePoint(info.FileAttributes, info.ReparseTag);
        if (listedAsLink && !link) {
            ok_ = false;
            return;
        }
        // A link is deleted as itself, never entered.
        if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
            std::vector<TFolderEntry> entries;
            if (!ListFolderAsItself(final, entries)) {
                ok_ = false;
                return;
            }
            for (const TFolderEntry& entry : entries)
                Object(final + L"\\" + entry.Name,
                       IsLinkReparsePoint(entry.Attributes, entry.ReparseTag));
        }
        if (!onRestart_ && deletable && DeleteThroughHandle(handle.Get()))
            return;
        if (!PutOffToRestart(final))
            ok_ = false;
    }

    bool Ok() const { return ok_; }

private:
    bool onRestart_;
    bool ok_ = true;
};

} // namespace

bool DeleteFolderTreeAsItself(const std::wstring& Folder, bool OnRestart)
{
    const std::wstring final = LinkFreeFinalPath(Folder);
    if (final.empty() || IsDriveOrShareRoot(final))
        return false;
    TTreeDeletion deletion(OnRestart);
    deletion.Object(final, false);
    return deletion.Ok();
}
