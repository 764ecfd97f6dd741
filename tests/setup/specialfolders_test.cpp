// The special folders: recognised in paths, shown under their shell names and with their shell
// icons, each loaded once for the process.
#include "setup/firstrun/specialfolders.h"
#include "tests/setup/setupfixture.h"

namespace specialfolders_test {

namespace {

class SpecialFoldersTest : public TSetupFixture {
protected:
    void SetUp() override
    {
        TSetupFixture::SetUp();
        desktop = Folder("Desk");
        documents = Folder("Docs");
        music = Folder("Docs\\Music");
        // Pictures and videos share one path: the lower index wins.
        pictures = Folder("Docs\\Media");
        SetShellFolder("Desktop", desktop);
        SetShellFolder("Personal", documents);
        SetShellFolder("My Music", music);
        SetShellFolder("My Pictures", pictures + "\\");
        SetShellFolder("My Video", pictures);
    }
    std::string desktop, documents, music, pictures;
};

std::wstring W(const std::string& path)
{
    return rt::AnsiToWide(path);
}

TEST_F(SpecialFoldersTest, FindsTheFolderAPathIsOrLiesIn)
{
    struct TCase {
        std::string path;
        bool allowParent;
        uint8_t expected;
    };
    std::string upper = documents;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const TCase cases[] = {
        {documents, false, kSystemFolderDocuments},
        {upper + "\\", false, kSystemFolderDocuments}, // letter case, trailing backslash
        {documents + "\\Work", false, kNoSystemFolder},
        {documents + "\\Work", true, kSystemFolderDocuments},
        {music + "\\Albums\\One", true, kSystemFolderMusic}, // the longest path wins
        {pictures, false, kSystemFolderPictures},            // equal paths: the lower index
        {pictures + "\\Holiday", true, kSystemFolderPictures},
        {desktop + "Top", true, kNoSystemFolder}, // a name that only starts like it
        {folder_, true, kNoSystemFolder},
        // A folder the user has not got (no value) matches nothing, not even "\...".
        {"\\\\server\\share", true, kNoSystemFolder},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindSystemFolder(W(c.path), c.allowParent), c.expected)
            << c.path << " " << c.allowParent;
    // Without the key every folder is unknown.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer");
    EXPECT_EQ(FindSystemFolder(W(documents), true), kNoSystemFolder);
}

TEST_F(SpecialFoldersTest, DisplayPathsAndIconsComeFromTheShellOncePerFolder)
{
    TQPXSystemFolderInfoCache& cache = GetSystemFolderInfoCache();
    const std::wstring work = GetSystemFolderDisplayPath(W(documents + "\\Work"), true);
    const int position = cache.IndexOf(kSystemFolderDocuments);
    ASSERT_GE(position, 0);
    const TQPXSystemFolderInfo& info = cache.Items(position);
    EXPECT_FALSE(info.DisplayName.empty());
    EXPECT_EQ(work, info.DisplayName + L"\\Work");
    EXPECT_EQ(GetSystemFolderDisplayPath(W(folder_ + "\\Other"), true), W(folder_ + "\\Other"));
    EXPECT_EQ(GetSystemFolderDisplayPath(W(documents + "\\Work"), false), W(documents + "\\Work"));
    EXPECT_TRUE(info.SmallIconLoaded);
    EXPECT_TRUE(info.LargeIconLoaded);

    // 16 x 16 (the system's small icons) takes the small icon, anything larger the large one.
    const int small = GetSystemMetrics(SM_CXSMICON);
    forms::TIcon* smallIcon = GetSystemFolderIcon(W(music), small, small);
    forms::TIcon* largeIcon = GetSystemFolderIcon(W(music), small + 1, small);
    ASSERT_NE(smallIcon, nullptr);
    ASSERT_NE(largeIcon, nullptr);
    EXPECT_NE(smallIcon, largeIcon);
    EXPECT_EQ(GetSystemFolderIcon(W(music), 32, 32), largeIcon);
    EXPECT_EQ(GetSystemFolderIcon(W(music + "\\Albums"), 16, 16), nullptr); // no parent here
    EXPECT_EQ(smallIcon->Width(), small);
    EXPECT_EQ(largeIcon->Width(), GetSystemMetrics(SM_CXICON));

    // Each folder once: the cache keeps one info per folder, sorted by index.
    const int count = cache.Count();
    GetSystemFolderDisplayPath(W(documents), false);
    GetSystemFolderIcon(W(documents), 32, 32);
    EXPECT_EQ(cache.Count(), count);
    EXPECT_EQ(cache.Add(kSystemFolderDocuments), -1);
    for (int i = 1; i < cache.Count(); ++i)
        EXPECT_LT(cache.Items(i - 1).FolderIndex, cache.Items(i).FolderIndex);
    EXPECT_LT(cache.IndexOf(200), 0);
}

} // namespace

}  // namespace specialfolders_test
