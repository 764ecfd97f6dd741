// Programs only administrators change: the owners and DACL entries that pass and the first ones
// refused, for the folder and the program each, answered per object through the reader's seam;
// and the paths the check refuses before reading anything (links, relative names, other drives).
#include "foundation/files/adminonly.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "tests/adminonly_seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/support.h"

#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace adminonly_test {

namespace {

// A user's account: what Wine reads as every file's owner, and the creator of a folder a user's
// program made.
constexpr const char* kUser = "S-1-5-21-1004336348-1177238915-682003330-1001";
constexpr const char* kTrustedInstaller =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// A descriptor of the system's text form, which must be one.
std::vector<BYTE> Sddl(const std::wstring& text)
{
    std::vector<BYTE> descriptor = DescriptorOfText(text);
    EXPECT_FALSE(descriptor.empty()) << "not a descriptor: " << rt::WideToAnsi(text);
    return descriptor;
}

std::vector<BYTE> Sddl(const std::string& owner, const std::string& dacl)
{
    return Sddl(rt::AnsiToWide("O:" + owner + "D:" + dacl));
}

// Owned by the Administrators group, with a null DACL, or with one entry granting Authenticated
// Users reading and running: a plain one, or one of the kind that names object types. Built by
// hand: Wine's reading of the text form makes neither a null DACL nor the last kind.
enum class TBuiltDacl { Null, PlainEntry, ObjectEntry };

std::vector<BYTE> Built(TBuiltDacl dacl)
{
    BYTE owner[SECURITY_MAX_SID_SIZE], users[SECURITY_MAX_SID_SIZE];
    DWORD ownerSize = sizeof(owner), usersSize = sizeof(users);
    EXPECT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, owner, &ownerSize));
    EXPECT_TRUE(CreateWellKnownSid(WinAuthenticatedUserSid, nullptr, users, &usersSize));
    SECURITY_DESCRIPTOR absolute{};
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&absolute, owner, FALSE);
    alignas(DWORD) BYTE buffer[256] = {};
    PACL acl = nullptr;
    if (dacl != TBuiltDacl::Null) {
        acl = reinterpret_cast<PACL>(buffer);
        constexpr DWORD kReadAndRun = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
        EXPECT_TRUE(InitializeAcl(acl, sizeof(buffer), ACL_REVISION_DS));
        if (dacl == TBuiltDacl::PlainEntry) {
            EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION_DS, kReadAndRun, users));
        } else {
            // Header, mask, no object types named, then the account.
            alignas(DWORD) BYTE entry[64] = {};
            const DWORD size = 3 * sizeof(DWORD) + usersSize;
            auto* header = reinterpret_cast<ACE_HEADER*>(entry);
            header->AceType = ACCESS_ALLOWED_OBJECT_ACE_TYPE;
            header->AceSize = static_cast<WORD>(size);
            reinterpret_cast<DWORD*>(entry)[1] = kReadAndRun;
            std::memcpy(entry + 3 * sizeof(DWORD), users, usersSize);
            EXPECT_TRUE(AddAce(acl, ACL_REVISION_DS, MAXDWORD, entry, size));
        }
    }
    SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE);
    DWORD size = 0;
    MakeSelfRelativeSD(&absolute, nullptr, &size);
    std::vector<BYTE> descriptor(size);
    EXPECT_TRUE(size > 0 && MakeSelfRelativeSD(&absolute, descriptor.data(), &size));
    return descriptor;
}

class AdministratorsOnly : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = rt::ExcludeTrailingBackslash(GetTempFolder()) + "\\adminonly_" + info->name() +
                  "_" + std::to_string(GetCurrentProcessId());
        RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
        ASSERT_TRUE(CreateDirectoryA(Folder().c_str(), nullptr));
        std::ofstream(Program(), std::ios::binary) << "MZ";
    }
    void TearDown() override { RemoveTree(folder_); }

    std::string Folder() const { return folder_ + "\\Other"; }
    std::string Program() const { return Folder() + "\\uninst.exe"; }

    // Answers FolderSddl for the folder and ProgramSddl for the program, by their final paths.
    bool Check(const std::vector<BYTE>& folderAnswer, const std::vector<BYTE>& programAnswer)
    {
        const std::wstring folder = ExtendedPathName(rt::AnsiToWide(Folder()));
        const std::wstring program = ExtendedPathName(rt::AnsiToWide(Program()));
        const auto reader = rt::ScopedSeam(
            SetOwnerAndDaclReadOverride, [&](const std::wstring& finalPath) -> std::vector<BYTE> {
                if (_wcsicmp(finalPath.c_str(), folder.c_str()) == 0)
                    return folderAnswer;
                if (_wcsicmp(finalPath.c_str(), program.c_str()) == 0)
                    return programAnswer;
                ADD_FAILURE() << "read another object: " << rt::WideToAnsi(finalPath);
                return {};
            });
        return IsAdministratorsOnlyProgram(rt::AnsiToWide(Program()));
    }

    std::string folder_;
};

// A chain of links below the test's folder: "y" others can change (Wine shows a host link with
// the rights of what it leads to, so "l2" to it is a link others can change), "z" the account's
// own; "l1" leads into "l2" and "own" into "l3" (to "z"), "rel" and "relbad" the same by relative
// targets, "a" and "b" to each other. "la" and "lb" (to "z" on the host) are answered as leading
// to each other, and "d0" ... "d63" (to "z") as each leading to the next, as links Wine cannot
// make would.
class LinkChain : public AdministratorsOnly {
protected:
    void SetUp() override
    {
        AdministratorsOnly::SetUp();
        chain_ = folder_ + "\\chain";
        for (const char* f : {"", "\\y", "\\y\\sub", "\\z", "\\z\\sub"})
            ASSERT_TRUE(CreateDirectoryA((chain_ + f).c_str(), nullptr)) << f;
        ASSERT_TRUE(SetObjectDacl(At("y"), L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)"));
        for (const auto& [link, target] :
             std::vector<std::pair<std::string, std::string>>{{"l2", At("y")},
                                                              {"l1", At("l2\\sub")},
                                                              {"l3", At("z")},
                                                              {"own", At("l3\\sub")},
                                                              {"la", At("z")},
                                                              {"lb", At("z")}})
            ASSERT_TRUE(Link(link, target, false)) << link;
        for (const auto& [link, target] : std::vector<std::pair<std::string, std::string>>{
                 {"rel", "l3/sub"}, {"relbad", "l2/sub"}, {"a", "b"}, {"b", "a"}})
            ASSERT_TRUE(Link(link, target, true)) << link;
        targets_[Wide(At("la"))] = Wide(At("lb"));
        targets_[Wide(At("lb"))] = Wide(At("la"));
        for (int i = 0; i <= kMaxLinksOnAWay; ++i) {
            const std::string name = "d" + std::to_string(i);
            ASSERT_TRUE(Link(name, At("z"), false)) << name;
            if (i < kMaxLinksOnAWay)
                targets_[Wide(At(name))] = Wide(At("d" + std::to_string(i + 1)));
        }
    }
    void TearDown() override
    {
        // Removed as links first: Wine's RemoveDirectory would empty what they lead to.
        for (const std::string& link : links_)
            installertest::RemoveHostLink(link);
        AdministratorsOnly::TearDown();
    }

    std::string At(const std::string& name) const { return chain_ + "\\" + name; }
    static std::wstring Wide(const std::string& path) { return rt::AnsiToWide(path); }

    bool Link(const std::string& name, const std::string& target, bool relative)
    {
        links_.push_back(At(name));
        if (!relative)
            return installertest::MakeHostLink(target, At(name));
        const std::string unixName = installertest::hostlinks_detail::UnixName(At(name));
        return !unixName.empty() && RunOnHost({"/bin/ln", "-s", target, unixName});
    }

    std::string chain_;
    std::vector<std::string> links_;
    std::map<std::wstring, std::wstring> targets_;
};

std::string Lower(std::string text)
{
    return rt::LowerCase(text);
}

} // namespace

// Owners and entries, each tried on the folder with the program administrators only, and on the
// program with the folder administrators only.
TEST_F(AdministratorsOnly, OwnersAndEntriesThatPassAndTheFirstRefused)
{
    const std::string admins = "P(A;;FA;;;SY)(A;;FA;;;BA)";
    const std::string trustedInstaller(kTrustedInstaller);
    const struct {
        const char* what;
        std::vector<BYTE> descriptor;
        bool passes;
    } cases[] = {
        {"Program Files' rights", Sddl(kAdministratorsOnlySddl), true},
        {"owned by SYSTEM", Sddl("SY", admins), true},
        {"owned by TrustedInstaller", Sddl(trustedInstaller, admins), true},
        {"owned by Users", Sddl("BU", admins), false},
        {"owned by a user", Sddl(kUser, admins), false},
        {"owned by the creator's placeholder", Sddl("CO", admins), false},
        // Each of the three trusted accounts may hold every right.
        {"full control for TrustedInstaller", Sddl("BA", "P(A;;FA;;;" + trustedInstaller + ")"),
         true},
        {"generic all and write for the trusted", Sddl("BA", "P(A;;GAGW;;;SY)(A;;GA;;;BA)"), true},
        // Others: every reading and running right together passes; each right beyond it fails.
        {"read and run for everyone", Sddl("BA", admins + "(A;;0xA01200A9;;;WD)"), true},
        {"write data", Sddl("BA", admins + "(A;;0x1200AB;;;AU)"), false},
        {"append data", Sddl("BA", admins + "(A;;0x1200AD;;;AU)"), false},
        {"write extended attributes", Sddl("BA", admins + "(A;;0x1200B9;;;AU)"), false},
        {"delete a child", Sddl("BA", admins + "(A;;0x1200E9;;;AU)"), false},
        {"write attributes", Sddl("BA", admins + "(A;;0x1201A9;;;AU)"), false},
        {"delete", Sddl("BA", admins + "(A;;0x1300A9;;;AU)"), false},
        {"change the rights", Sddl("BA", admins + "(A;;0x1600A9;;;AU)"), false},
        {"take ownership", Sddl("BA", admins + "(A;;0x1A00A9;;;AU)"), false},
        {"generic write", Sddl("BA", admins + "(A;;GW;;;BU)"), false},
        {"generic all", Sddl("BA", admins + "(A;;GA;;;BU)"), false},
        {"maximum allowed", Sddl("BA", admins + "(A;;0x02000000;;;BU)"), false},
        {"the system security", Sddl("BA", admins + "(A;;0x01000000;;;BU)"), false},
        {"write data for the creator's placeholder", Sddl("BA", admins + "(A;;FW;;;CO)"), false},
        {"full control for the user", Sddl("BA", admins + "(A;;FA;;;" + kUser + ")"), false},
        // A folder an older install made below the drive root.
        {"Authenticated Users: Modify, inherited",
         Sddl("BA", "AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;OICIID;0x1301BF;;;AU)"), false},
        // Entries that grant nothing to the object itself.
        {"modify inherit-only", Sddl("BA", admins + "(A;OICIIO;0x1301BF;;;AU)"), true},
        {"modify for what is below and the folder", Sddl("BA", admins + "(A;OICI;0x1301BF;;;AU)"),
         false},
        {"full control denied", Sddl("BA", admins + "(D;;FA;;;WD)"), true},
        {"an empty DACL", Sddl("BA", "P"), true},
        {"no DACL", Sddl(L"O:BA"), false},
        {"a null DACL", Built(TBuiltDacl::Null), false},
        {"read and run, a plain entry", Built(TBuiltDacl::PlainEntry), true},
        {"read and run, an entry naming an object type", Built(TBuiltDacl::ObjectEntry), false},
        {"nothing read", {}, false},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> adminOnly = Sddl(kAdministratorsOnlySddl);
        EXPECT_EQ(Check(c.descriptor, adminOnly), c.passes) << "folder: " << c.what;
        EXPECT_EQ(Check(adminOnly, c.descriptor), c.passes) << "program: " << c.what;
    }
}

// Without an answer the system's own is read: a user's temporary folder is the user's (Wine reads
// every file so), so the program is refused.
TEST_F(AdministratorsOnly, TheSystemsAnswerForAUsersFolderRefuses)
{
    EXPECT_FALSE(IsAdministratorsOnlyProgram(rt::AnsiToWide(Program())));
}

// What is refused whatever the rights read: a link at the program's or the folder's place, a
// folder for the program, a missing program, names the system would look for elsewhere, and a
// drive that is not one of this machine's fixed drives.
TEST_F(AdministratorsOnly, PathsRefusedWhateverTheRights)
{
    const auto adminOnly = AdministratorsOnlyFiles();
    const std::wstring program = rt::AnsiToWide(Program());
    ASSERT_TRUE(IsAdministratorsOnlyProgram(program));

    // Links of the host stand in for junctions: at the folder's place, and at the program's.
    const std::string linkedFolder = folder_ + "\\Linked";
    const std::string linkedProgram = Folder() + "\\linked.exe";
    ASSERT_TRUE(installertest::MakeHostLink(Folder(), linkedFolder));
    ASSERT_TRUE(installertest::MakeHostLink(Program(), linkedProgram));
    EXPECT_FALSE(IsAdministratorsOnlyProgram(rt::AnsiToWide(linkedFolder + "\\uninst.exe")));
    EXPECT_FALSE(IsAdministratorsOnlyProgram(rt::AnsiToWide(linkedProgram)));
    EXPECT_TRUE(installertest::RemoveHostLinkByHost(linkedProgram));
    EXPECT_TRUE(installertest::RemoveHostLinkByHost(linkedFolder));

    ASSERT_TRUE(CreateDirectoryA((Folder() + "\\sub.exe").c_str(), nullptr));
    EXPECT_FALSE(IsAdministratorsOnlyProgram(rt::AnsiToWide(Folder() + "\\sub.exe")));
    EXPECT_FALSE(IsAdministratorsOnlyProgram(rt::AnsiToWide(Folder() + "\\missing.exe")));
    EXPECT_FALSE(IsAdministratorsOnlyProgram(rt::AnsiToWide(Folder() + "\\")));

    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    SetCurrentDirectoryA(Folder().c_str());
    EXPECT_FALSE(IsAdministratorsOnlyProgram(L"uninst.exe"));
    EXPECT_FALSE(IsAdministratorsOnlyProgram(program.substr(0, 2) + program.substr(3)));
    SetCurrentDirectoryW(current);
    std::wstring slashed = program;
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    EXPECT_FALSE(IsAdministratorsOnlyProgram(slashed));
    EXPECT_FALSE(IsAdministratorsOnlyProgram(L"\\\\?\\" + program));

    for (const UINT type : {DRIVE_REMOVABLE, DRIVE_REMOTE, DRIVE_CDROM, DRIVE_RAMDISK}) {
        const auto drives =
            rt::ScopedSeam(SetDriveTypeHook, [type](const std::string&) { return type; });
        EXPECT_FALSE(IsAdministratorsOnlyProgram(program)) << type;
    }
    EXPECT_TRUE(IsAdministratorsOnlyProgram(program));
}

namespace {

// Whether no one but the account and the administrators can change the object, read through a
// handle of it.
bool OnlyAccountOrAdministrators(const std::string& Path, std::vector<BYTE> Account)
{
    const rt::TKernelHandle handle(CreateFileA(Path.c_str(), READ_CONTROL | SYNCHRONIZE,
                                               FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    EXPECT_TRUE(handle) << Path;
    return IsChangeableOnlyByAccountOrAdministrators(handle.Get(), Account.data());
}

std::string SidToText(const std::vector<BYTE>& Sid)
{
    LPSTR text = nullptr;
    if (Sid.empty() || !ConvertSidToStringSidA(const_cast<BYTE*>(Sid.data()), &text))
        return {};
    std::string result = text;
    LocalFree(text);
    return result;
}

std::vector<BYTE> SidOfText(const char* Text)
{
    PSID sid = nullptr;
    EXPECT_TRUE(ConvertStringSidToSidA(Text, &sid));
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    std::vector<BYTE> result(bytes, bytes + GetLengthSid(sid));
    LocalFree(sid);
    return result;
}

} // namespace

// The rule of the run's own files, on the descriptors the system reads back. Wine 8 keeps no owner
// but the prefix's user and keeps a DACL as mode bits: Everyone's entry becomes the others' bits
// (any right to write reads back as Everyone's right to change), the user's the owner's, and
// entries for other accounts are dropped. So the run's own account passes, another account does
// not (the folder and its files are then the prefix user's, as a standard user's temporary
// folder is for an administrator's run), and an entry that lets everyone write refuses the folder
// and the file.
TEST_F(AdministratorsOnly, TheRunsOwnAccountPassesOthersThatCanChangeTheObjectsDoNot)
{
    const std::vector<BYTE> account = RunningAccount();
    ASSERT_FALSE(account.empty());
    const std::vector<BYTE> other = SidOfText(kUser);
    ASSERT_FALSE(EqualSid(const_cast<BYTE*>(account.data()), const_cast<BYTE*>(other.data())));
    for (const std::string& path : {Folder(), Program()}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(OnlyAccountOrAdministrators(path, account));
        EXPECT_FALSE(OnlyAccountOrAdministrators(path, other));
    }
    // Programs named by records trust no user's account at all.
    EXPECT_FALSE(IsAdministratorsOnlyProgram(rt::AnsiToWide(Program())));
    const std::wstring trusted =
        L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + rt::AnsiToWide(SidToText(account)) + L")";
    const struct {
        const char* what;
        std::wstring others;
        bool passes;
    } cases[] = {
        {"read and run for Everyone", L"(A;;0x1200a9;;;WD)", true},
        {"modify for Everyone", L"(A;;0x1301bf;;;WD)", false},
        {"write data for Everyone", L"(A;;0x1200ab;;;WD)", false},
    };
    for (const auto& c : cases) {
        for (const std::string& path : {Folder(), Program()}) {
            SCOPED_TRACE(std::string(c.what) + ": " + path);
            ASSERT_TRUE(SetObjectDacl(path, trusted + c.others));
            EXPECT_EQ(OnlyAccountOrAdministrators(path, account), c.passes);
            ASSERT_TRUE(SetObjectDacl(path, trusted + L"(A;;0x1200a9;;;WD)"));
            EXPECT_TRUE(OnlyAccountOrAdministrators(path, account));
        }
    }
}

// Owners and entries Wine cannot show, answered through the reader: the Administrators group's
// folder passes any run, another user's fails one of the administrator's account, and so does an
// entry that lets Users or another user write.
TEST_F(AdministratorsOnly, TheAdministratorsObjectsPassAnotherUsersFail)
{
    const std::vector<BYTE> account = RunningAccount();
    const std::wstring mine = rt::AnsiToWide(SidToText(account));
    const struct {
        const char* what;
        std::wstring descriptor;
        bool passes;
    } cases[] = {
        {"Program Files' rights", kAdministratorsOnlySddl, true},
        {"the Administrators' with the account's full control",
         L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + mine + L")", true},
        {"another user's temporary folder",
         L"O:" + rt::AnsiToWide(kUser) + L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" +
             rt::AnsiToWide(kUser) + L")",
         false},
        {"the Administrators' with another user's write",
         L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FW;;;" + rt::AnsiToWide(kUser) + L")", false},
        {"the Administrators' with Users' modify",
         L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reader = rt::ScopedSeam(SetOwnerAndDaclReadOverride, [&](const std::wstring&) {
            return DescriptorOfText(c.descriptor);
        });
        EXPECT_EQ(OnlyAccountOrAdministrators(Folder(), account), c.passes);
        EXPECT_EQ(OnlyAccountOrAdministrators(Program(), account), c.passes);
    }
}

// Every link on the way, inside a link's target too, passes the rule of the first or the way is
// refused naming the link that failed; the links passed are held.
TEST_F(LinkChain, EveryLinkInsideALinksTargetPassesTheSameRule)
{
    const installertest::TScopedHostLinkTargets reader(targets_);
    const std::vector<BYTE> account = RunningAccount();
    ASSERT_FALSE(account.empty());
    const struct {
        const char* name;
        std::string path;
        std::string final; // empty when refused
        std::string refused;
        TLinkRefusal cause;
        size_t held;
    } cases[] = {
        {"the account's links all the way", At("own"), At("z\\sub"), "", TLinkRefusal::None, 4},
        {"a relative target from the link's folder", At("rel\\x"), At("z\\sub\\x"), "",
         TLinkRefusal::None, 4},
        {"a way of as many links as the system follows", At("d1"), At("z"), "", TLinkRefusal::None,
         2 * kMaxLinksOnAWay},
        {"a link others can change inside the account's link's target", At("l1"), "", At("l2"),
         TLinkRefusal::ChangeableLink, 0},
        {"the same by a relative target", At("relbad"), "", At("l2"), TLinkRefusal::ChangeableLink,
         0},
        {"the link others can change named itself", At("l2\\sub"), "", At("l2"),
         TLinkRefusal::ChangeableLink, 0},
        {"links leading to each other", At("la\\sub"), "", At("la"), TLinkRefusal::Loop, 0},
        {"a loop the system finds", At("a\\sub"), "", At("a"), TLinkRefusal::Loop, 0},
        {"one link more than the system follows", At("d0"), "",
         At("d" + std::to_string(kMaxLinksOnAWay)), TLinkRefusal::TooDeep, 0},
    };
    std::ofstream(At("z\\sub\\x"), std::ios::binary) << "x";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLinkResolution result;
        std::vector<rt::TKernelHandle> held;
        EXPECT_EQ(
            ResolveTrustedLinks(Wide(c.path), const_cast<BYTE*>(account.data()), result, &held),
            !c.final.empty());
        EXPECT_EQ(Lower(rt::WideToAnsi(result.Final)), Lower(c.final));
        EXPECT_EQ(Lower(rt::WideToAnsi(result.Refused)), Lower(c.refused));
        EXPECT_EQ(result.Cause, c.cause);
        if (!c.final.empty()) {
            EXPECT_EQ(held.size(), c.held);
        }
    }
}

// The temporary folder through the account's own link keeps its name when a link others can
// change lies inside that link's target, and nothing is deleted through it; through the account's
// links all the way it is named where it lies.
TEST_F(LinkChain, TheTemporaryFolderThroughALinkKeepsItsNameUnlessEveryLinkPasses)
{
    const installertest::TScopedHostLinkTargets reader(targets_);
    char saved[4096] = {};
    const DWORD savedLength = GetEnvironmentVariableA("TMP", saved, sizeof(saved));
    std::ofstream(At("y\\sub\\victim.txt"), std::ios::binary) << "x";
    std::ofstream(At("z\\sub\\mine.txt"), std::ios::binary) << "x";
    const struct {
        std::string tmp;
        std::string folder;
        std::string file;
        DWORD deleted;
    } cases[] = {
        {At("l1"), At("l1\\"), "victim.txt", DWORD(ERROR_CANT_RESOLVE_FILENAME)},
        {At("relbad"), At("relbad\\"), "victim.txt", DWORD(ERROR_CANT_RESOLVE_FILENAME)},
        {At("a"), At("a\\"), "victim.txt", DWORD(ERROR_CANT_RESOLVE_FILENAME)},
        {At("own"), At("z\\sub\\"), "mine.txt", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmp);
        SetEnvironmentVariableA("TMP", (c.tmp + "\\").c_str());
        const std::string temp = GetTempFolder();
        SetEnvironmentVariableA("TMP", savedLength ? saved : nullptr);
        EXPECT_EQ(Lower(temp), Lower(c.folder));
        EXPECT_EQ(DeleteFileAsItself(temp + c.file), c.deleted);
    }
    EXPECT_TRUE(Exists(At("y\\sub\\victim.txt")));
    EXPECT_FALSE(Exists(At("z\\sub\\mine.txt")));
}

} // namespace adminonly_test
