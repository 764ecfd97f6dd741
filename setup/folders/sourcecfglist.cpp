#include "setup/folders/sourcecfglist.h"

#include "runtime/core/scopeexit.h"

#include <windows.h>

namespace {

constexpr wchar_t kFile[] = L"File";
constexpr wchar_t kDocument[] = L"File|Document";
constexpr wchar_t kMusic[] = L"File|Music";
constexpr wchar_t kPicture[] = L"File|Picture";
constexpr wchar_t kVideo[] = L"File|Video";

constexpr int32_t kOptionRecursive = 1;
constexpr int32_t kOptionDocuments = 8;
constexpr int32_t kOptionPictures = 0x10;
constexpr int32_t kOptionMusic = 0x20;
constexpr int32_t kOptionVideos = 0x40;

} // namespace

int32_t CompareTextIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    const int result =
        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()),
                       b.c_str(), static_cast<int>(b.size()));
    return result == CSTR_LESS_THAN ? -1 : result == CSTR_GREATER_THAN ? 1 : 0;
}

uint8_t CategoryBit(const std::wstring& Category)
{
    const std::pair<const wchar_t*, uint8_t> bits[] = {{kFile, kCategoryFile},
                                                       {kDocument, kCategoryDocument},
                                                       {kPicture, kCategoryPicture},
                                                       {kVideo, kCategoryVideo},
                                                       {kMusic, kCategoryMusic}};
    for (const auto& [name, bit] : bits)
        if (CompareTextIgnoringCase(Category, name) == 0)
            return bit;
    return 0;
}

TSourceCfgList::TSourceCfgList()
{
    SetDuplicates(ldIgnore);
    SetSorted(true);
}

int32_t TSourceCfgList::Compare(const TSourceRecord& a, const TSourceRecord& b)
{
    const int32_t category = CompareTextIgnoringCase(a.Category, b.Category);
    return category != 0 ? category : CompareTextIgnoringCase(a.Path, b.Path);
}

int32_t TSourceCfgList::AddOrMerge(const std::wstring& Category, const std::wstring& Path,
                                   int32_t Flags, bool Include, bool Removed)
{
    const TSourceRecord record{Category, Path, Flags, Include, Removed};
    int32_t index = -1;
    if (Find(record, index)) {
        if (GetItem(index)->Flags & kSourceFlagKeep)
            return index;
        Delete(index);
    }
    return Add(record);
}

void TSourceCfgList::MarkRemoved(const std::wstring& Path)
{
    for (int32_t i = 0; i < Count(); ++i) {
        TSourceRecord* record = GetItem(i);
        if (CompareTextIgnoringCase(record->Path, Path) == 0)
            record->Removed = true;
    }
}

TSourceRecord TSourceCfgList::GetRecord(int32_t Index)
{
    TQPXListReadLock reading(*this);
    return *GetItem(Index);
}

void TViewItemData::Merge(const std::wstring& Category, bool EntryInclude, int32_t EntryFlags)
{
    Include = Include || EntryInclude;
    Flags |= EntryFlags;
    Categories |= CategoryBit(Category);
    Modifiable = (Flags & kSourceFlagLocked) == 0;
}

std::string CategoryText(const TViewItemData& Data)
{
    if (!Data.Include || Data.Categories == 0)
        return "None";
    if (Data.Categories == kCategoryAll)
        return "Any";
    const std::pair<uint8_t, const char*> names[] = {{kCategoryDocument, "Documents"},
                                                     {kCategoryMusic, "Music"},
                                                     {kCategoryPicture, "Pictures"},
                                                     {kCategoryVideo, "Videos"}};
    std::string text;
    for (const auto& [bit, name] : names)
        if (Data.Categories & bit)
            text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

TKindChoices PreviousKinds(const TViewItemData& Data)
{
    const bool all = Data.Categories == kCategoryAll || Data.Categories == 0;
    auto chosen = [&](uint8_t category, int32_t option) {
        return all || (Data.Categories & category) != 0 || (Data.Flags & option) != 0;
    };
    return {chosen(kCategoryDocument, kOptionDocuments), chosen(kCategoryMusic, kOptionMusic),
            chosen(kCategoryPicture, kOptionPictures), chosen(kCategoryVideo, kOptionVideos)};
}

void ApplyFolderChoices(TSourceCfgList& List, const TViewItemData& Previous,
                        const TFolderDialogChoices& Choices)
{
    const TKindChoices before = PreviousKinds(Previous);
    int32_t flags = Choices.Options;
    if (Choices.RecursiveGrayed)
        flags = (flags & ~kOptionRecursive) | (Previous.Flags & kOptionRecursive);
    auto chosen = [](TKindBoxState box, bool previously) {
        return box == TKindBoxState::Checked || (box == TKindBoxState::Grayed && previously);
    };
    const std::pair<const wchar_t*, bool> kinds[] = {
        {kDocument, chosen(Choices.Documents, before.Documents)},
        {kMusic, chosen(Choices.Music, before.Music)},
        {kPicture, chosen(Choices.Pictures, before.Pictures)},
        {kVideo, chosen(Choices.Videos, before.Videos)},
    };
    bool anyKind = false;
    for (const auto& kind : kinds)
        anyKind = anyKind || kind.second;
    const bool include = Choices.IndexingWithCategories && anyKind;
    List.MarkRemoved(Choices.Path);
    List.AddOrMerge(kFile, Choices.Path, flags, include, false);
    if (!include)
        return;
    for (const auto& [category, isChosen] : kinds)
        if (isChosen)
            List.AddOrMerge(category, Choices.Path, flags, include, false);
}

void LoadSourceRecords(const TSourcesConfig& Sources, TSourceCfgList& List)
{
    List.SetDuplicates(ldIgnore);
    List.SetSorted(true);
    Sources.BeginRead();
    auto endRead = rt::ScopeExit([&] { Sources.EndRead(); });
    const int32_t count = Sources.Count();
    for (int32_t i = 0; i < count; ++i) {
        const TSourceConfig entry = Sources.Item(i);
        const std::wstring category = entry.Category();
        if (category.size() < 4 || CompareTextIgnoringCase(category.substr(0, 4), kFile) != 0)
            continue;
        List.AddOrMerge(category, entry.Path(), entry.Flags(), entry.Include(), false);
    }
}

void SaveSourceRecords(TSourceCfgList& List, const TSourcesConfig& Primary,
                       const TSourcesConfig& Monitored)
{
    constexpr int32_t kApplications = kSourceFlagKeep | kSourceFlagLocked | kSourceFlagHidden;
    Primary.BeginUpdate();
    auto endUpdate = rt::ScopeExit([&] { Primary.EndUpdate(); });
    for (int32_t i = 0; i < List.Count(); ++i) {
        const TSourceRecord record = List.GetRecord(i);
        if (record.Flags & kApplications)
            continue;
        const bool monitored = CompareTextIgnoringCase(record.Category, kFile) == 0;
        if (record.Removed) {
            Primary.RemoveSourceAt(record.Category, record.Path);
            if (monitored)
                Monitored.RemoveSourceAt(record.Category, record.Path);
        } else {
            Primary.AddSource(record.Category, record.Path, record.Include, record.Flags);
            if (monitored)
                Monitored.AddSource(record.Category, record.Path, record.Include, record.Flags);
        }
    }
}
