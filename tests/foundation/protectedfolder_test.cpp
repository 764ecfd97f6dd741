// Folders made for administrators alone: which levels get the installation's descriptor and what
// it holds, links refused at each level, and the levels taken back.
#include "foundation/files/filetools.h"
#include "foundation/files/protectedfolder.h"
#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "tests/installer/hostlinks.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace protectedfolder_test {

namespace {

// "owner <SID>", then "protected" when the DACL inherits nothing from the parent, then the DACL's
// entries as "allow <inheritance> <rights> <SID>".
std::vector<std::string> Entries(PSECURITY_DESCRIPTOR descriptor)
{
    std::vector<std::string> entries;
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    char* ownerText = nullptr;
    if (GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) && owner &&
        ConvertSidToStringSidA(owner, &ownerText))
        entries.push_back(std::string("owner ") + ownerText);
    LocalFree(ownerText);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(descriptor, &control, &revision) &&
        (control & SE_DACL_PROTECTED))
        entries.push_back("protected");
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present || !acl)
        return entries;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace))
            continue;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            entries.push_back("type " + std::to_string(header->AceType));
            continue;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        char* sid = nullptr;
        ConvertSidToStringSidA(&allowed->SidStart, &sid);
        char rights[16];
        std::snprintf(rights, sizeof(rights), "%08lx", allowed->Mask);
        entries.push_back("allow " + std::to_string(header->AceFlags) + " " + rights + " " +
                          (sid ? sid : "?"));
        LocalFree(sid);
    }
    return entries;
}

// Owned by Administrators; Administrators and SYSTEM full control, Users read and execute, each
// inherited by folders and files below (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE), nothing from
// the parent.
const std::vector<std::string> kInstallationRights = {
    "owner S-1-5-32-544",
    "protected",
    "allow 3 001f01ff S-1-5-32-544",
    "allow 3 001f01ff S-1-5-18",
    "allow 3 001200a9 S-1-5-32-545",
};

std::wstring Wide(const std::string& text)
{
    return rt::AnsiToWide(text);
}

using installertest::MakeHostLink;

class ProtectedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = GetTempFolder() + "protected_" + info->name() + "_" +
                  std::to_string(GetCurrentProcessId());
        RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    }
    void TearDown() override { RemoveTree(folder_); }

    // Records each folder the hook is told of, with the entries of its descriptor.
    TFolderDescriptorHook Recorder()
    {
        return [this](const std::wstring& folder, PSECURITY_DESCRIPTOR descriptor) {
            // The descriptor comes before the folder exists: it is made with it.
            told_.push_back(rt::WideToAnsi(folder));
            existedWhenTold_.push_back(GetFileAttributesW(folder.c_str()) !=
                                       INVALID_FILE_ATTRIBUTES);
            rights_.push_back(Entries(descriptor));
        };
    }

    std::string folder_;
    std::vector<std::string> told_;
    std::vector<bool> existedWhenTold_;
    std::vector<std::vector<std::string>> rights_;
};

std::vector<std::string> Ansi(const std::vector<std::wstring>& names)
{
    std::vector<std::string> result;
    for (const std::wstring& name : names)
        result.push_back(rt::WideToAnsi(name));
    return result;
}

} // namespace

// Each missing level is made with the installation's rights from its start, outermost first; the
// levels that existed are left as they are, and a second call makes and tells nothing.
TEST_F(ProtectedFolder, EachMissingLevelIsMadeWithTheInstallationsRights)
{
    const auto hook = rt::ScopedSeam(SetFolderDescriptorHook, Recorder());
    const std::string top = folder_ + "\\Quillfen", middle = top + "\\Search",
                      deepest = middle + "\\App";
    std::vector<std::wstring> made;
    ASSERT_TRUE(ForceProtectedFolderExists(Wide(deepest + "\\"), made));
    const std::vector<std::string> levels = {top, middle, deepest};
    EXPECT_EQ(Ansi(made), levels);
    EXPECT_EQ(told_, levels);
    EXPECT_EQ(existedWhenTold_, std::vector<bool>(3, false));
    for (const auto& rights : rights_)
        EXPECT_EQ(rights, kInstallationRights);
    EXPECT_TRUE(rt::DirectoryExists(deepest));

    told_.clear();
    ASSERT_TRUE(ForceProtectedFolderExists(Wide(deepest), made));
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(told_.empty());
}

// While the levels are made, the level they are made in and each one made are held: none can be
// opened to be renamed or deleted, so no one moves a level away and puts another at its name.
TEST_F(ProtectedFolder, TheLevelsAreHeldAgainstMovingWhileTheOnesBelowAreMade)
{
    const std::string top = folder_ + "\\Quillfen", middle = top + "\\Search",
                      deepest = middle + "\\App";
    std::vector<std::string> movable;
    const auto hook = rt::ScopedSeam(
        SetFolderDescriptorHook, [&](const std::wstring& Level, PSECURITY_DESCRIPTOR) {
            // The parent of the level about to be made: the test's folder, then the levels made.
            const std::wstring parent = Level.substr(0, Level.rfind(L'\\'));
            HANDLE mover = CreateFileW(parent.c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (mover != INVALID_HANDLE_VALUE) {
                movable.push_back(rt::WideToAnsi(parent));
                CloseHandle(mover);
            }
        });
    std::vector<std::wstring> made;
    ASSERT_TRUE(ForceProtectedFolderExists(Wide(deepest), made));
    EXPECT_EQ(made.size(), 3u);
    EXPECT_TRUE(movable.empty()) << movable.front();
}

// An existing folder is given the same rights, told under its own name; a link in its place is
// refused and the folder it leads to keeps its rights.
TEST_F(ProtectedFolder, AnExistingFolderIsGivenTheRightsAndALinkIsRefused)
{
    const auto hook = rt::ScopedSeam(SetFolderDescriptorHook, Recorder());
    const std::string installed = folder_ + "\\Installed", real = folder_ + "\\Real",
                      link = folder_ + "\\Linked";
    ASSERT_TRUE(CreateDirectoryA(installed.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(real.c_str(), nullptr));
    EXPECT_TRUE(ProtectExistingFolder(Wide(installed + "\\")));
    EXPECT_EQ(told_, std::vector<std::string>{installed});
    ASSERT_EQ(rights_.size(), 1u);
    EXPECT_EQ(rights_[0], kInstallationRights);

    ASSERT_TRUE(MakeHostLink(real, link));
    told_.clear();
    EXPECT_FALSE(ProtectExistingFolder(Wide(link)));
    EXPECT_TRUE(told_.empty());
}

// A link at any level on the way is refused: in the place of the folder itself, of the level the
// missing ones would be made in, or further up. Nothing is made where it leads.
TEST_F(ProtectedFolder, ALinkAtAnyLevelIsRefusedAndNothingIsMadeWhereItLeads)
{
    const std::string elsewhere = folder_ + "\\Elsewhere";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((elsewhere + "\\Inner").c_str(), nullptr));
    const std::string link = folder_ + "\\Link";
    ASSERT_TRUE(MakeHostLink(elsewhere, link));
    const auto hook = rt::ScopedSeam(SetFolderDescriptorHook, Recorder());
    struct TCase {
        const char* Name;
        std::string Folder;
    };
    const TCase cases[] = {
        {"the folder itself", link},
        {"the parent of the missing level", link + "\\New"},
        {"two levels up", link + "\\Inner\\New\\Deeper"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::wstring> made;
        EXPECT_FALSE(ForceProtectedFolderExists(Wide(c.Folder), made));
        EXPECT_TRUE(made.empty());
    }
    EXPECT_TRUE(told_.empty());
    EXPECT_FALSE(rt::DirectoryExists(elsewhere + "\\New"));
    EXPECT_FALSE(rt::DirectoryExists(elsewhere + "\\Inner\\New"));
}

// What the first check found holds: a level found missing that exists by then (made before the
// walk, or in the moment before the walk creates it) refuses the walk, named as Appeared, and
// nothing is made in it; a file at the folder's name or at a level above is no folder to make
// levels in. Each refusal leaves the levels as they were.
TEST_F(ProtectedFolder, ALevelMadeSinceTheCheckOrAFileOnThePathRefusesTheWalk)
{
    const std::string file = folder_ + "\\Target.dat";
    std::ofstream(file, std::ios::binary) << "a file";
    struct TCase {
        const char* Name;
        std::string Folder;
        int Missing;
        // Made by someone else: before the walk, or when the walk is about to make it.
        std::string MadeBefore, MadeWhenTold;
        std::string Appeared;
    };
    const std::string apps = folder_ + "\\Apps", quillfen = apps + "\\Quillfen";
    const TCase cases[] = {
        {"a file at the folder's name", file, -1, "", "", ""},
        {"a file one level up", file + "\\Quillfen", -1, "", "", ""},
        {"the folder made since", quillfen, 1, quillfen, "", quillfen},
        {"a level above made since", quillfen, 2, apps, "", apps},
        {"the folder made as the walk makes it", quillfen, 2, "", quillfen, quillfen},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The levels as the first check found them: Apps there when only Quillfen was missing.
        RemoveTree(apps);
        if (c.Missing == 1) {
            ASSERT_TRUE(CreateDirectoryA(apps.c_str(), nullptr));
        }
        if (!c.MadeBefore.empty()) {
            ASSERT_TRUE(CreateDirectoryA(c.MadeBefore.c_str(), nullptr));
            std::ofstream(c.MadeBefore + "\\theirs.txt", std::ios::binary) << "theirs";
        }
        const auto hook = rt::ScopedSeam(SetFolderDescriptorHook,
                                         [&](const std::wstring& level, PSECURITY_DESCRIPTOR) {
                                             if (rt::WideToAnsi(level) == c.MadeWhenTold)
                                                 CreateDirectoryA(c.MadeWhenTold.c_str(), nullptr);
                                         });
        TFolderLevels levels;
        levels.Missing = c.Missing;
        EXPECT_FALSE(ForceProtectedFolderExists(Wide(c.Folder), levels));
        EXPECT_EQ(rt::WideToAnsi(levels.Appeared), c.Appeared);
        // Apps, made by the walk before Quillfen appeared in it, stays while it holds theirs.
        EXPECT_EQ(Ansi(levels.Made),
                  c.MadeWhenTold.empty() ? std::vector<std::string>{} : std::vector{apps});
        EXPECT_EQ(RemoveMadeFolders(levels.Made), c.MadeWhenTold.empty());
        if (!c.MadeBefore.empty()) {
            EXPECT_TRUE(levels.Made.empty());
            std::vector<std::string> names;
            ForEachFolderEntry(c.MadeBefore,
                               [&](const std::string& name, bool) { names.push_back(name); });
            EXPECT_EQ(names, std::vector<std::string>{"theirs.txt"});
        }
        // The plain call, whatever is missing now, answers the same for a file.
        std::vector<std::wstring> made;
        if (c.Missing < 0) {
            EXPECT_FALSE(ForceProtectedFolderExists(Wide(c.Folder), made));
            EXPECT_TRUE(made.empty());
        }
    }
    std::ifstream kept(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "a file");
}

// Whether a folder lies where it is named, and the trial's making of its levels, at each level of
// the path: a link in the folder's place, one and two levels up, and a link that leads nowhere
// where the first missing level would be made. The trial makes nothing where a link leads.
TEST_F(ProtectedFolder, AFolderLiesWhereNamedOnlyWithNoLinkAtAnyLevel)
{
    const std::string elsewhere = folder_ + "\\Elsewhere";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((elsewhere + "\\Inner").c_str(), nullptr));
    const std::string link = folder_ + "\\Link", dangling = folder_ + "\\Dangling";
    ASSERT_TRUE(MakeHostLink(elsewhere, link));
    // A link reads as there only while its target is: the target goes once the link is made.
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\Gone").c_str(), nullptr));
    ASSERT_TRUE(MakeHostLink(folder_ + "\\Gone", dangling));
    ASSERT_TRUE(RemoveDirectoryA((folder_ + "\\Gone").c_str()));
    const std::vector<std::string> elsewhereBefore = {"Inner"};
    struct TCase {
        const char* Name;
        std::string Folder;
        bool WhereNamed;
    };
    const TCase cases[] = {
        {"an existing folder", elsewhere + "\\Inner", true},
        {"missing levels below one", elsewhere + "\\New\\Deeper\\", true},
        {"the folder itself a link", link, false},
        {"a link one level up", link + "\\New", false},
        {"a link two levels up", link + "\\Inner\\New", false},
        {"an existing folder behind a link", link + "\\Inner", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FolderLiesWhereNamed(Wide(c.Folder)), c.WhereNamed);
        TFolderLevels trial;
        trial.Narrow = true;
        EXPECT_EQ(ForceProtectedFolderExists(Wide(c.Folder), trial), c.WhereNamed);
        EXPECT_TRUE(RemoveMadeFolders(trial.Made));
    }
    // A link that leads nowhere in the first missing level's place: Wine lists no such host link
    // (Windows lists a junction as a reparse point), so only the making is asked here.
    TFolderLevels trial;
    trial.Narrow = true;
    EXPECT_FALSE(ForceProtectedFolderExists(Wide(dangling + "\\New"), trial));
    EXPECT_TRUE(trial.Made.empty());
    std::vector<std::string> names;
    ForEachFolderEntry(elsewhere, [&](const std::string& name, bool) { names.push_back(name); });
    EXPECT_EQ(names, elsewhereBefore);
    EXPECT_FALSE(rt::DirectoryExists(elsewhere + "\\Inner\\New"));
    EXPECT_FALSE(rt::DirectoryExists(folder_ + "\\Gone"));
    EXPECT_TRUE(installertest::RemoveHostLink(link));
    EXPECT_TRUE(installertest::RemoveHostLink(dangling));
}

// A link anywhere in an existing folder's tree is found, one level and two levels down; a tree
// without one is searched to its end.
TEST_F(ProtectedFolder, ALinkAnywhereInAFoldersTreeIsFound)
{
    const std::string elsewhere = folder_ + "\\Elsewhere", tree = folder_ + "\\Tree";
    for (const std::string& f : {elsewhere, tree, tree + "\\A", tree + "\\A\\B", tree + "\\C"})
        ASSERT_TRUE(CreateDirectoryA(f.c_str(), nullptr)) << f;
    std::ofstream(tree + "\\A\\B\\file.txt", std::ios::binary) << "x";
    std::wstring found;
    EXPECT_EQ(FindLinkInFolderTree(Wide(tree), found), TFolderTreeLinks::None);

    for (const std::string& link : {tree + "\\Branding", tree + "\\A\\B\\Branding"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(MakeHostLink(elsewhere, link));
        EXPECT_EQ(FindLinkInFolderTree(Wide(tree + "\\"), found), TFolderTreeLinks::Link);
        EXPECT_EQ(rt::WideToAnsi(found), link);
        ASSERT_TRUE(installertest::RemoveHostLink(link));
    }
    EXPECT_EQ(FindLinkInFolderTree(Wide(folder_ + "\\Missing"), found), TFolderTreeLinks::Unlisted);
}

// The levels made go again deepest first, each only while it is empty: a file in a middle level
// keeps it and the levels above; the level that existed before always stays.
TEST_F(ProtectedFolder, TheLevelsMadeAreTakenBackWhileEmpty)
{
    const std::string top = folder_ + "\\A", middle = top + "\\B", deepest = middle + "\\C";
    std::vector<std::wstring> made;
    ASSERT_TRUE(ForceProtectedFolderExists(Wide(deepest), made));
    const std::string kept = middle + "\\user.txt";
    std::ofstream(kept, std::ios::binary) << "kept";
    EXPECT_FALSE(RemoveMadeFolders(made));
    EXPECT_FALSE(rt::DirectoryExists(deepest));
    EXPECT_TRUE(rt::FileExists(kept));
    EXPECT_TRUE(rt::DirectoryExists(top));

    ASSERT_TRUE(DeleteFileA(kept.c_str()));
    ASSERT_TRUE(CreateDirectoryA(deepest.c_str(), nullptr));
    EXPECT_TRUE(RemoveMadeFolders(made));
    EXPECT_FALSE(rt::DirectoryExists(top));
    EXPECT_TRUE(rt::DirectoryExists(folder_));
}

} // namespace protectedfolder_test
