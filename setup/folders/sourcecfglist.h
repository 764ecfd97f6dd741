// The file-source entries behind the folders-to-index list: one entry per folder and file
// category ("File", "File|Document", "File|Music", "File|Picture", "File|Video"), kept sorted in
// memory between loading and saving, and one row's summary of its folder's entries.
#pragma once

#include "foundation/lists/typedlist.h"
#include "setup/application/appsources.h"

#include <cstdint>
#include <string>

// Entry flags the application sets: hidden from the list (4), not modifiable (0x80), kept as it
// is when the user adds the folder again (0x100).
constexpr int32_t kSourceFlagHidden = 4;
constexpr int32_t kSourceFlagLocked = 0x80;
constexpr int32_t kSourceFlagKeep = 0x100;

// Category bits of a row.
constexpr uint8_t kCategoryFile = 1;
constexpr uint8_t kCategoryDocument = 2;
constexpr uint8_t kCategoryPicture = 4;
constexpr uint8_t kCategoryVideo = 8;
constexpr uint8_t kCategoryMusic = 0x10;
constexpr uint8_t kCategoryAll = 31;

struct TSourceRecord {
    std::wstring Category;
    std::wstring Path; // with a trailing backslash
    int32_t Flags = 0;
    bool Include = true;
    bool Removed = false; // to be deleted from the configuration on save
};

// Sorted by category, then path, both ignoring case in the user's locale; an equal key is added
// once.
class TSourceCfgList : public TQPXTypedList<TSourceRecord> {
public:
    TSourceCfgList();

    // Replaces the entry of the same key, unless that one carries kSourceFlagKeep (it then
    // stays); answers the entry's index.
    int32_t AddOrMerge(const std::wstring& Category, const std::wstring& Path, int32_t Flags,
                       bool Include, bool Removed);
    // Marks every entry of the path (any letter case) to be removed.
    void MarkRemoved(const std::wstring& Path);
    TSourceRecord GetRecord(int32_t Index);

protected:
    int32_t Compare(const TSourceRecord& a, const TSourceRecord& b) override;
};

// Locale-aware comparison ignoring case (CompareString with NORM_IGNORECASE): -1, 0 or 1.
int32_t CompareTextIgnoringCase(const std::wstring& a, const std::wstring& b);
// The category bit of an entry's category; 0 for one that is not a file category.
uint8_t CategoryBit(const std::wstring& Category);

// What one list row stands for: the OR of its folder's entries.
struct TViewItemData {
    std::wstring Path;
    bool Include = false;
    int32_t Flags = 0;
    uint8_t Categories = 0;
    bool Modifiable = true;

    void Merge(const std::wstring& Category, bool Include, int32_t Flags);
};

// The row's "File types to index" text: "None" when excluded or without categories, "Any" for
// all five, else the kinds present ("Documents, Music, Pictures, Videos" order); empty for
// "File" alone.
std::string CategoryText(const TViewItemData& Data);

// Which kinds a row had chosen before (all when it had every category or none), from its
// category bits or its option flags.
struct TKindChoices {
    bool Documents = false;
    bool Music = false;
    bool Pictures = false;
    bool Videos = false;
};
TKindChoices PreviousKinds(const TViewItemData& Data);

// What the folder dialog answered, as the list takes it.
enum class TKindBoxState { Unchecked, Checked, Grayed };
struct TFolderDialogChoices {
    std::wstring Path;   // expanded, with a trailing backslash
    int32_t Options = 0; // the dialog's option bits
    bool RecursiveGrayed = false;
    bool IndexingWithCategories = false;
    TKindBoxState Documents = TKindBoxState::Checked;
    TKindBoxState Music = TKindBoxState::Checked;
    TKindBoxState Pictures = TKindBoxState::Checked;
    TKindBoxState Videos = TKindBoxState::Checked;
};

// Turns the dialog's choices for a folder into its entries: every entry of the path is marked
// removed, then "File" is written, and, when the folder is included, one entry per chosen kind
// (a kind is chosen when its box is checked, or grayed and chosen before). The subfolders bit
// comes from the row when the dialog's box was grayed.
void ApplyFolderChoices(TSourceCfgList& List, const TViewItemData& Previous,
                        const TFolderDialogChoices& Choices);

// Reads the file entries of the application's sources ("File..." categories, any letter case)
// into the list, which keeps the sorted order and the first of equal keys' replacements.
void LoadSourceRecords(const TSourcesConfig& Sources, TSourceCfgList& List);
// Writes the list back: removed entries are deleted, the others added (changed when present);
// "File" entries go to the monitored sources too. Entries the application owns (flags 4, 0x80,
// 0x100) are left as they are.
void SaveSourceRecords(TSourceCfgList& List, const TSourcesConfig& Primary,
                       const TSourcesConfig& Monitored);
