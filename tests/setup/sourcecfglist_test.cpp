// The in-memory file-source entries of the folders list: order, merging, the rows' texts and
// what the folder dialog's choices turn into.
#include "setup/folders/sourcecfglist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sourcecfglist_test {

namespace {

// "category|path|flags|include|removed" of every entry, in list order.
std::vector<std::string> Entries(TSourceCfgList& list)
{
    std::vector<std::string> lines;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TSourceRecord r = list.GetRecord(i);
        lines.push_back(std::string(r.Category.begin(), r.Category.end()) + "|" +
                        std::string(r.Path.begin(), r.Path.end()) + "|" + std::to_string(r.Flags) +
                        "|" + (r.Include ? "in" : "out") + (r.Removed ? "|removed" : ""));
    }
    return lines;
}

TEST(SourceCfgListTest, KeepsOneEntryPerKeyInOrderAndKeepsTheApplicationsOwn)
{
    TSourceCfgList list;
    list.AddOrMerge(L"File|Music", L"C:\\b\\", 1, true, false);
    list.AddOrMerge(L"File", L"C:\\b\\", 1, true, false);
    list.AddOrMerge(L"file", L"c:\\A\\", 0, false, false);
    list.AddOrMerge(L"FILE", L"C:\\B\\", 9, true, false); // replaces "C:\b\"
    list.AddOrMerge(L"File", L"C:\\kept\\", kSourceFlagKeep, true, false);
    EXPECT_EQ(list.AddOrMerge(L"File", L"C:\\KEPT\\", 1, false, false), 2);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{
                                 "file|c:\\A\\|0|out",
                                 "FILE|C:\\B\\|9|in",
                                 "File|C:\\kept\\|256|in",
                                 "File|Music|C:\\b\\|1|in",
                             }));
    list.MarkRemoved(L"c:\\B\\");
    EXPECT_EQ(Entries(list)[1], "FILE|C:\\B\\|9|in|removed");
    EXPECT_EQ(Entries(list)[3], "File|Music|C:\\b\\|1|in|removed");
    EXPECT_EQ(Entries(list)[0], "file|c:\\A\\|0|out");
}

TEST(SourceCfgListTest, RowsSummariseTheirEntries)
{
    struct TCase {
        std::vector<std::pair<std::wstring, bool>> entries; // category, include
        int32_t flags;
        std::string text;
        bool modifiable;
    };
    const TCase cases[] = {
        {{{L"File", true}}, 1, "", true},
        {{{L"File", true}, {L"File|Video", true}, {L"File|Document", true}},
         1,
         "Documents, Videos",
         true},
        {{{L"File", true},
          {L"File|Document", true},
          {L"File|Music", true},
          {L"File|Picture", true},
          {L"File|Video", true}},
         1,
         "Any",
         true},
        {{{L"File", false}}, 0, "None", true},
        {{{L"File|Music", true}, {L"File|Picture", true}},
         kSourceFlagLocked,
         "Music, Pictures",
         false},
    };
    for (const TCase& c : cases) {
        TViewItemData row;
        for (const auto& [category, include] : c.entries)
            row.Merge(category, include, c.flags);
        EXPECT_EQ(CategoryText(row), c.text) << c.text;
        EXPECT_EQ(row.Modifiable, c.modifiable) << c.text;
    }
    EXPECT_EQ(CategoryText(TViewItemData{}), "None");
}

TEST(SourceCfgListTest, DialogChoicesBecomeTheFoldersEntries)
{
    using S = TKindBoxState;
    const std::wstring path = L"C:\\data\\";
    struct TCase {
        const char* name;
        uint8_t previousCategories;
        int32_t previousFlags;
        TFolderDialogChoices choices;
        std::vector<std::string> expected;
    };
    auto choices = [&](int32_t options, bool indexing, S documents, S music, S pictures, S videos,
                       bool recursiveGrayed = false) {
        TFolderDialogChoices c;
        c.Path = path;
        c.Options = options;
        c.IndexingWithCategories = indexing;
        c.Documents = documents;
        c.Music = music;
        c.Pictures = pictures;
        c.Videos = videos;
        c.RecursiveGrayed = recursiveGrayed;
        return c;
    };
    const TCase cases[] = {
        {"all four",
         0,
         0,
         choices(0x79, true, S::Checked, S::Checked, S::Checked, S::Checked),
         {"File|C:\\data\\|121|in", "File|Document|C:\\data\\|121|in",
          "File|Music|C:\\data\\|121|in", "File|Picture|C:\\data\\|121|in",
          "File|Video|C:\\data\\|121|in"}},
        {"music only",
         0,
         0,
         choices(0x21, true, S::Unchecked, S::Checked, S::Unchecked, S::Unchecked),
         {"File|C:\\data\\|33|in", "File|Document|C:\\data\\|0|in|removed",
          "File|Music|C:\\data\\|33|in"}},
        {"skip",
         0,
         0,
         choices(0x9, false, S::Checked, S::Unchecked, S::Unchecked, S::Unchecked),
         {"File|C:\\data\\|9|out", "File|Document|C:\\data\\|0|in|removed"}},
        // Grayed boxes keep what the row had: pictures by category, videos by flag.
        {"grayed",
         kCategoryFile | kCategoryPicture,
         0x40,
         choices(0x0, true, S::Unchecked, S::Grayed, S::Grayed, S::Grayed),
         {"File|C:\\data\\|0|in", "File|Document|C:\\data\\|0|in|removed",
          "File|Picture|C:\\data\\|0|in", "File|Video|C:\\data\\|0|in"}},
        // A grayed "Include subfolders" takes the row's bit.
        {"grayed recursive",
         kCategoryFile,
         1,
         choices(0x8, true, S::Checked, S::Unchecked, S::Unchecked, S::Unchecked, true),
         {"File|C:\\data\\|9|in", "File|Document|C:\\data\\|9|in"}},
        // Indexing with only grayed boxes that were not chosen: nothing chosen, excluded.
        {"nothing chosen",
         kCategoryFile | kCategoryMusic,
         0,
         choices(0x1, true, S::Grayed, S::Unchecked, S::Unchecked, S::Unchecked),
         {"File|C:\\data\\|1|out", "File|Document|C:\\data\\|0|in|removed"}},
    };
    for (const TCase& c : cases) {
        TSourceCfgList list;
        // An older kind entry of the folder, in another letter case.
        list.AddOrMerge(L"File|Document", L"c:\\DATA\\", 0, true, false);
        TViewItemData previous;
        previous.Categories = c.previousCategories;
        previous.Flags = c.previousFlags;
        ApplyFolderChoices(list, previous, c.choices);
        std::vector<std::string> expected = c.expected;
        // The older entry keeps its own spelling.
        for (std::string& line : expected)
            if (line.rfind("File|Document|C:\\data\\|0|in|removed", 0) == 0)
                line = "File|Document|c:\\DATA\\|0|in|removed";
        EXPECT_EQ(Entries(list), expected) << c.name;
    }
}

} // namespace

}  // namespace sourcecfglist_test
