// The folder store of the older Windows mail client: its user identities and their store folders
// in the registry, and the folder tree of a store read from its "Folders.dbx". Messages are not
// read and nothing is written.
#pragma once

#include "foundation/core/exceptions.h"
#include "runtime/lists/stringlist.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Malformed folder files raise EQPXOutlookExpressException (foundation/core/exceptions.h).

// ---- identities --------------------------------------------------------------------------------

// The number of identities; with a list, each one that has a user name is added as id=name.
int32_t GetIdentities(rt::TStrings* list);
int32_t ListOutlookExpressIdentities(rt::TStrings* list);
int32_t ListOutlookExpressIdentities();
// The store folder of an identity, expanded, without trailing or doubled backslashes; empty
// when unknown.
std::string GetStoreRoot(const std::string& identityId);
std::string GetDefaultIdentityId();
std::string GetIdentityUserName(const std::string& identityId);
// The store folder's "Folders.dbx".
std::string GetOutlookExpressFoldersFile(const std::string& storeFolder);
// The file exists, can be read and begins with the folder-file signature.
bool IsFoldersDbxFile(const std::string& fileName);

// ---- folders -----------------------------------------------------------------------------------

class TOutlookExpressFolder {
public:
    TOutlookExpressFolder() = default;
    // Frees the sub-tree level by level, so that no depth of nesting can exhaust the stack.
    ~TOutlookExpressFolder();
    TOutlookExpressFolder(const TOutlookExpressFolder&) = delete;
    TOutlookExpressFolder& operator=(const TOutlookExpressFolder&) = delete;

    std::wstring GetFullPath() const;
    int32_t GetCount() const { return static_cast<int32_t>(Children.size()); }
    TOutlookExpressFolder& GetItem(int32_t index) { return *Children[static_cast<size_t>(index)]; }

    // The key the store was read under (callers pass the identity id).
    std::string RootPrefix;
    std::string TopFolderName;
    // The folder's message file; empty when the item names none.
    std::string FileName;
    int32_t Id = 0;
    std::string Name;
    TOutlookExpressFolder* Parent = nullptr;
    int32_t ParentId = 0;
    std::vector<std::unique_ptr<TOutlookExpressFolder>> Children;
};

class TDBXFileReader {
public:
    TDBXFileReader();
    ~TDBXFileReader();
    TDBXFileReader(const TDBXFileReader&) = delete;
    TDBXFileReader& operator=(const TDBXFileReader&) = delete;

    // Reads the folder tree of one store and appends its top-level folders. False for a file
    // that is not a folder file or holds no items; true without reading for a key read before.
    // Each item is read once, however many tree entries name it. Malformed tree or item data
    // (also an item count the file cannot hold, or items that overlap) raises
    // EQPXOutlookExpressException and leaves the folders as they were.
    bool ReadFolders(const std::string& foldersFile, const std::string& key);

    int32_t GetCount() const { return static_cast<int32_t>(roots_.size()); }
    TOutlookExpressFolder& GetItem(int32_t index) { return *roots_[static_cast<size_t>(index)]; }
    void ClearFolders() { roots_.clear(); }
    // Bit n set when index n was present in the last item read.
    uint32_t IndexMask() const { return indexMask_; }

private:
    class TFile;
    void ReadItem(TFile& file, uint32_t offset);
    std::string TextValue(TFile& file, int index) const;

    std::mutex lock_;
    rt::TStringList keysRead_;
    uint32_t indexMask_ = 0;
    std::vector<uint8_t> itemHead_;
    std::vector<uint8_t> itemBody_;
    std::vector<uint32_t> values_;
    std::vector<uint32_t> lengths_;
    // Which of the 128 index numbers the last item held, and which of them as direct values.
    std::vector<bool> presence_;
    std::vector<bool> direct_;
    std::vector<std::unique_ptr<TOutlookExpressFolder>> roots_;
};
