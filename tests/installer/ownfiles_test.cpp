// The run's own files held for the run: checked through the handles that hold them, and while
// held, no one opens them to write or (outside a removal) to delete or rename.
#include "installer/installerprogram.h"
#include "installer/run/ownfiles.h"
#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "tests/adminonly_seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ownfiles_test {

namespace {

std::wstring RunningProgram()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// The error of opening the object for the access, sharing everything; 0 when it opens.
DWORD OpenError(const std::wstring& Path, DWORD Access)
{
    const rt::TKernelHandle handle(
        CreateFileW(Path.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle ? 0 : GetLastError();
}

// Where the folder really lies.
std::wstring FinalPathOfFolder(const std::wstring& Path)
{
    const rt::TKernelHandle handle(CreateFileW(
        Path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle ? FinalPathOfHandle(handle.Get()) : std::wstring();
}

} // namespace

// The test program's own folder (the account's own under Wine) passes; the program and its folder
// are then held: reading goes on, writing and deleting are refused, a removal's hold lets the
// program go once checked and the folder be deleted, the levels above cannot be renamed or
// deleted, and a release ends the hold.
TEST(OwnFiles, AreHeldSoThatOthersCannotWriteOrDeleteThem)
{
    std::wstring program, folder, above;
    struct TReleaser {
        ~TReleaser() { ReleaseOwnFiles(); }
    } releaser;
    for (const bool removal : {false, true}) {
        SCOPED_TRACE(removal ? "a removal's hold" : "a hold");
        ASSERT_TRUE(HoldOwnFiles(removal));
        EXPECT_FALSE(OwnFilesRefused());
        // Named from now on by the final path the check held (the same as the started one unless
        // the program was started through a link).
        program = WideModuleFileName(nullptr);
        folder = program.substr(0, program.rfind(L'\\'));
        above = folder.substr(0, folder.rfind(L'\\'));
        EXPECT_EQ(FinalPathOfFolder(folder), FinalPathOfFolder(RunningProgram().substr(
                                                 0, RunningProgram().rfind(L'\\'))));
        // Writing is tried on the folder (the running program cannot be written anyway), deleting
        // on the program (the folder is the test's current folder, which no one may delete).
        EXPECT_EQ(OpenError(program, GENERIC_READ), 0u);
        EXPECT_EQ(OpenError(folder, FILE_LIST_DIRECTORY), 0u);
        EXPECT_EQ(OpenError(folder, FILE_WRITE_DATA), DWORD(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(OpenError(program, DELETE), removal ? 0u : DWORD(ERROR_SHARING_VIOLATION));
        // A level above is held against renaming and deletion only.
        EXPECT_EQ(OpenError(above, FILE_WRITE_DATA), 0u);
        EXPECT_EQ(OpenError(above, DELETE), DWORD(ERROR_SHARING_VIOLATION));
        // A package elsewhere is left to the rules of its start: nothing more is held or refused.
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        EXPECT_TRUE(HoldOwnPackage(std::wstring(temp) + L"elsewhere.exe"));
        EXPECT_FALSE(OwnFilesRefused());
    }
    ReleaseOwnFiles();
    EXPECT_EQ(WideModuleFileName(nullptr), RunningProgram());
    EXPECT_EQ(OpenError(folder, FILE_WRITE_DATA), 0u);
    EXPECT_EQ(OpenError(program, DELETE), 0u);
    EXPECT_EQ(OpenError(above, DELETE), 0u);
}

// A folder whose volume keeps no account out is refused as the folder, before any file in it is
// opened: on a drive that is not fixed (its owners were given by another computer's
// administrators) or on a volume that keeps no rights on its files. Both are asked of the volume
// of the folder the check opened: the hooks are asked for its final path, whatever name the
// program was started by. Nothing of the folder is held and the program keeps its started name.
TEST(OwnFiles, AFolderOnADriveOrVolumeThatKeepsNoOneOutIsRefused)
{
    struct TReleaser {
        ~TReleaser() { ReleaseOwnFiles(); }
    } releaser;
    const std::wstring started = RunningProgram();
    const std::wstring folder = started.substr(0, started.rfind(L'\\'));
    constexpr DWORD kFat = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    const struct {
        const char* name;
        UINT drive;
        DWORD flags;
        TOwnFilesCause cause;
        const char* said;
    } cases[] = {
        {"removable", DRIVE_REMOVABLE, FILE_PERSISTENT_ACLS, TOwnFilesCause::NotFixedDrive,
         "it lies on a removable, CD or network drive, whose owners and rights another "
         "computer's administrators gave ("},
        {"CD", DRIVE_CDROM, FILE_PERSISTENT_ACLS, TOwnFilesCause::NotFixedDrive, nullptr},
        {"network", DRIVE_REMOTE, FILE_PERSISTENT_ACLS, TOwnFilesCause::NotFixedDrive, nullptr},
        {"unknown", DRIVE_UNKNOWN, FILE_PERSISTENT_ACLS, TOwnFilesCause::NotFixedDrive, nullptr},
        {"a volume without rights", DRIVE_FIXED, kFat, TOwnFilesCause::VolumeWithoutRights,
         "it lies on a volume that keeps no rights on its files (such as FAT32 or exFAT), so "
         "every account can change them ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> asked;
        const auto drives =
            rt::ScopedSeam(SetDriveTypeHook, [&](const std::string&) { return c.drive; });
        const auto volumes = rt::ScopedSeam(SetVolumeFlagsOverride, [&](const std::wstring& path) {
            asked.push_back(path);
            return std::optional<DWORD>(c.flags);
        });
        EXPECT_FALSE(HoldOwnFiles(false));
        const TOwnFilesRefusal& refusal = OwnFilesRefusal();
        EXPECT_EQ(refusal.Cause, c.cause);
        EXPECT_EQ(rt::LowerCase(rt::WideToAnsi(refusal.Object)),
                  rt::LowerCase(rt::WideToAnsi(refusal.FinalFolder)));
        EXPECT_FALSE(refusal.FinalFolder.empty());
        if (c.cause == TOwnFilesCause::VolumeWithoutRights) {
            EXPECT_EQ(asked, std::vector<std::wstring>{refusal.FinalFolder});
        }
        if (c.said != nullptr) {
            const std::string said = OwnFilesCause(refusal);
            EXPECT_EQ(said, c.said + rt::WideToAnsi(refusal.Object) + ")");
        }
        EXPECT_EQ(OpenError(folder, FILE_WRITE_DATA), 0u);
        EXPECT_EQ(WideModuleFileName(nullptr), started);
        ReleaseOwnFiles();
    }
    // Asked of the volume: a fixed one that keeps rights passes.
    const auto volumes = rt::ScopedSeam(SetVolumeFlagsOverride, [](const std::wstring&) {
        return std::optional<DWORD>(FILE_PERSISTENT_ACLS);
    });
    EXPECT_TRUE(HoldOwnFiles(false));
}

// The drive and the volume's flags are asked once a check for each volume the held files lie on
// (known by the serial number their handles give; all of the test program's lie on one: a file
// of another volume in the folder would lie elsewhere than named, which is refused before its
// volume is asked); the next check asks again, so an answer that changed between two checks is
// the one the second goes by. Each file's own rights are still asked (the version records' test).
TEST(OwnFiles, EachVolumeIsAskedOnceACheck)
{
    struct TReleaser {
        ~TReleaser() { ReleaseOwnFiles(); }
    } releaser;
    int drivesAsked = 0;
    std::vector<std::wstring> volumesAsked;
    DWORD flags = FILE_PERSISTENT_ACLS;
    const auto drives = rt::ScopedSeam(SetDriveTypeHook, [&](const std::string&) {
        ++drivesAsked;
        return UINT(DRIVE_FIXED);
    });
    const auto volumes = rt::ScopedSeam(SetVolumeFlagsOverride, [&](const std::wstring& path) {
        volumesAsked.push_back(path);
        return std::optional<DWORD>(flags);
    });
    for (const bool withRights : {true, false}) {
        SCOPED_TRACE(withRights ? "a volume with rights" : "then one without");
        drivesAsked = 0;
        volumesAsked.clear();
        flags = withRights ? FILE_PERSISTENT_ACLS : FILE_CASE_PRESERVED_NAMES;
        EXPECT_EQ(HoldOwnFiles(false), withRights);
        EXPECT_EQ(OwnFilesRefusal().Cause,
                  withRights ? TOwnFilesCause::None : TOwnFilesCause::VolumeWithoutRights);
        EXPECT_EQ(drivesAsked, 1);
        ASSERT_EQ(volumesAsked.size(), 1u);
        EXPECT_EQ(rt::LowerCase(rt::WideToAnsi(volumesAsked.front())),
                  rt::LowerCase(rt::WideToAnsi(OwnFilesRefusal().FinalFolder)));
        ReleaseOwnFiles();
    }
}

// The program started through links: "l1", the account's own, leads into "l2", a link others can
// change (Wine shows a host link with the rights of what it leads to, and "y" is everyone's); "own"
// leads into "l3" to the account's "z"; "a" and "b" lead to each other. The check refuses naming
// the inner link, or the loop, and through the account's links all the way it passes and names the
// program where it lies.
TEST(OwnFiles, ALinkInsideALinksTargetPassesTheSameRule)
{
    char temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string chain =
        std::string(temp) + "ownfiles_chain_" + std::to_string(GetCurrentProcessId());
    const auto at = [&](const std::string& name) { return chain + "\\" + name; };
    RemoveTree(chain);
    for (const char* f : {"", "\\y", "\\y\\sub", "\\z", "\\z\\sub"})
        ASSERT_TRUE(CreateDirectoryA((chain + f).c_str(), nullptr)) << f;
    for (const char* folder : {"y\\sub", "z\\sub"})
        std::ofstream(at(folder) + "\\NexoraInstaller.exe", std::ios::binary) << "MZ";
    ASSERT_TRUE(SetObjectDacl(at("y"), L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)"));
    std::vector<std::string> links;
    struct TCleanUp {
        std::vector<std::string>& links;
        std::string chain;
        ~TCleanUp()
        {
            ReleaseOwnFiles();
            // Links first: Wine's RemoveDirectory would empty what they lead to.
            for (const std::string& link : links)
                installertest::RemoveHostLink(link);
            RemoveTree(chain);
        }
    } cleanUp{links, chain};
    for (const auto& [link, target] : std::vector<std::pair<std::string, std::string>>{
             {"l2", at("y")}, {"l1", at("l2\\sub")}, {"l3", at("z")}, {"own", at("l3\\sub")}}) {
        links.push_back(at(link));
        ASSERT_TRUE(installertest::MakeHostLink(target, at(link))) << link;
    }
    for (const auto& [link, target] :
         std::vector<std::pair<std::string, std::string>>{{"a", "b"}, {"b", "a"}}) {
        links.push_back(at(link));
        const std::string unixName = installertest::hostlinks_detail::UnixName(at(link));
        ASSERT_TRUE(!unixName.empty() && RunOnHost({"/bin/ln", "-s", target, unixName})) << link;
    }
    const installertest::TScopedHostLinkTargets reader;
    const struct {
        const char* name;
        std::string started;
        std::string refused; // empty when the check passes
        TOwnFilesCause cause;
        std::string program;
    } cases[] = {
        {"through the account's link into one others can change", at("l1"), at("l2"),
         TOwnFilesCause::ChangeableLink, ""},
        {"through the link others can change", at("l2\\sub"), at("l2"),
         TOwnFilesCause::ChangeableLink, ""},
        {"through a loop", at("a\\sub"), at("a"), TOwnFilesCause::EndlessLinks, ""},
        {"through the account's links all the way", at("own"), "", TOwnFilesCause::None,
         at("z\\sub\\NexoraInstaller.exe")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = rt::ScopedSeam(SetStartedProgramFileNameOverride,
                                            rt::AnsiToWide(c.started + "\\NexoraInstaller.exe"));
        EXPECT_EQ(HoldOwnFiles(false), c.refused.empty());
        const TOwnFilesRefusal& refusal = OwnFilesRefusal();
        EXPECT_EQ(rt::LowerCase(rt::WideToAnsi(refusal.Object)), rt::LowerCase(c.refused));
        EXPECT_EQ(refusal.Cause, c.cause);
        if (c.cause == TOwnFilesCause::ChangeableLink) {
            const std::string said = OwnFilesCause(refusal);
            EXPECT_EQ(said.rfind("its path leads through a link that accounts other than this one "
                                 "and the administrators can change (",
                                 0),
                      0u)
                << said;
            EXPECT_NE(rt::LowerCase(said).find(rt::LowerCase(c.refused) + ")"), std::string::npos)
                << said;
        }
        if (c.refused.empty()) {
            EXPECT_EQ(rt::LowerCase(rt::WideToAnsi(WideModuleFileName(nullptr))),
                      rt::LowerCase(c.program));
        }
        ReleaseOwnFiles();
    }
}

// The version records are checked under the names their readers open them by, whatever name
// started the program: its short name, or another letter case, names the same program, whose
// readers name its record after the program's own name, and a library beside it reads the record
// beside itself. A record others can change is refused by every name the program is started by;
// with the account's own rights the check passes and names the program by its own name, so that
// the name each reader forms is the one checked.
TEST(OwnFiles, EveryVersionRecordIsCheckedUnderTheNameItsReaderOpens)
{
    char temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string folder =
        std::string(temp) + "ownfiles_names_" + std::to_string(GetCurrentProcessId());
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    struct TCleanUp {
        std::string folder;
        ~TCleanUp()
        {
            ReleaseOwnFiles();
            RemoveTree(folder);
        }
    } cleanUp{folder};
    const std::string program = folder + "\\NexoraInstaller.exe";
    for (const char* name :
         {"NexoraInstaller.exe", "NexoraInstaller.rdl", "Tessaro.dll", "Tessaro.rdl"})
        std::ofstream(folder + "\\" + name, std::ios::binary) << "MZ";
    char shortName[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameA(program.c_str(), shortName, MAX_PATH), 0u);
    ASSERT_FALSE(rt::SameText(rt::ExtractFileName(shortName), "NexoraInstaller.exe")) << shortName;
    const std::string byShortName = folder + "\\" + rt::ExtractFileName(shortName);
    const std::string inOtherCase = folder + "\\nexorainstaller.EXE";
    const std::wstring own = L"(A;;FA;;;SY)(A;;FA;;;BA)";
    const struct {
        const char* name;
        std::string started;
        std::string changeable; // the record others can change; empty when none
    } cases[] = {
        {"by the short name, the program's record", byShortName, folder + "\\NexoraInstaller.rdl"},
        {"in another letter case, the program's record", inOtherCase,
         folder + "\\NexoraInstaller.rdl"},
        {"by the long name, the library's record", program, folder + "\\Tessaro.rdl"},
        {"by the short name, the library's record", byShortName, folder + "\\Tessaro.rdl"},
        {"by the short name, the account's own records", byShortName, ""},
        {"in another letter case, the account's own records", inOtherCase, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started =
            rt::ScopedSeam(SetStartedProgramFileNameOverride, rt::AnsiToWide(c.started));
        if (!c.changeable.empty()) {
            ASSERT_TRUE(SetObjectDacl(c.changeable, own + L"(A;;0x1301bf;;;WD)"));
        }
        const bool held = HoldOwnFiles(false);
        const TOwnFilesRefusal refusal = OwnFilesRefusal();
        const std::wstring named = WideModuleFileName(nullptr);
        ReleaseOwnFiles();
        if (!c.changeable.empty()) {
            ASSERT_TRUE(SetObjectDacl(c.changeable, own + L"(A;;0x1200a9;;;WD)"));
        }
        EXPECT_EQ(held, c.changeable.empty());
        EXPECT_EQ(rt::LowerCase(rt::WideToAnsi(refusal.Object)), rt::LowerCase(c.changeable));
        if (c.changeable.empty()) {
            EXPECT_EQ(refusal.Cause, TOwnFilesCause::None);
            // The file's own name, in its own letter case: the readers' names start from it.
            EXPECT_EQ(rt::WideToAnsi(named.substr(named.rfind(L'\\'))), "\\NexoraInstaller.exe");
        } else {
            EXPECT_EQ(refusal.Cause, TOwnFilesCause::Changeable);
        }
    }
}

} // namespace ownfiles_test
