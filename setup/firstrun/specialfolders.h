// The user's special folders as the folders-to-index list shows them: recognised in a path,
// with their shell display names and small and large shell icons, kept for the life of the
// process. Paths and names are wide: a folder whose name the code page lacks is recognised and
// named like any other.
#pragma once

#include "forms/drawing/icon.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The special folders by index; the order is their sort order in the list.
enum : uint8_t {
    kSystemFolderDesktop = 0,
    kSystemFolderDocuments = 1,
    kSystemFolderMusic = 2,
    kSystemFolderPictures = 3,
    kSystemFolderVideos = 4,
    kSystemFolderCount = 5,
    kNoSystemFolder = 255,
};

class TQPXSystemFolderInfo {
public:
    explicit TQPXSystemFolderInfo(uint8_t folderIndex) : FolderIndex(folderIndex) {}

    forms::TIcon LargeIcon;
    forms::TIcon SmallIcon;
    uint8_t FolderIndex;
    std::wstring DisplayName;
    bool LargeIconLoaded = false;
    bool SmallIconLoaded = false;
};

// The infos, one per folder, sorted by folder index.
class TQPXSystemFolderInfoCache {
public:
    // -1 when the index is there already, else the position of the new info.
    int Add(uint8_t FolderIndex);
    // Negative when absent.
    int IndexOf(uint8_t FolderIndex) const;
    int Count() const { return static_cast<int>(items_.size()); }
    TQPXSystemFolderInfo& Items(int Position) const { return *items_.at(size_t(Position)); }

private:
    std::vector<std::unique_ptr<TQPXSystemFolderInfo>> items_;
};

// The process-wide cache, made on first use.
TQPXSystemFolderInfoCache& GetSystemFolderInfoCache();

// The current user's path of the special folder (empty when it has none or it cannot be read).
std::wstring GetSystemFolderPath(uint8_t FolderIndex);
// The index of the special folder that Path is (letter case and a trailing backslash do not
// matter), or with AllowParent the one it lies in (the longest path wins, then the lower
// index); kNoSystemFolder otherwise.
uint8_t FindSystemFolder(const std::wstring& Path, bool AllowParent);
// Path with the special folder's path replaced by its display name; Path when it is none.
std::wstring GetSystemFolderDisplayPath(const std::wstring& Path, bool AllowParent);
// The folder's icon (owned by the cache) for the size: the large one above the system's
// small-icon size in either dimension, else the small one; nil for no special folder or an icon
// the shell did not give.
forms::TIcon* GetSystemFolderIcon(const std::wstring& Path, int Width, int Height);
// The info of the folder, loaded on first use.
TQPXSystemFolderInfo& LoadSystemFolderInfo(uint8_t FolderIndex);
// A new icon handle from the shell (0 when it gives none); the caller owns it.
HICON GetSystemFolderIconHandle(uint8_t FolderIndex, bool Small);
