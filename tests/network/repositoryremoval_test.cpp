// The removal of the content repository's update folder: the files its definitions list go,
// signed for any key or for none, compressed or not, in versions, half-deleted versions and
// staging folders; what no readable definition names stays and is logged, and so is what is in
// use; nothing outside the update folder goes, whatever is put in a folder's place meanwhile.
#include "network/repository/filerepositoryversion.h"
#include "network/repository/repositorydefinitionloader.h"
#include "network/repository/repositoryremoval.h"
#include "foundation/files/filetools.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "tests/network/networktest.h"
#include "tests/network/repositorytest.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <thread>
#include <vector>

namespace repositoryremoval_test {

namespace {

const wchar_t kDefinition[] = L"VersionDefinition.xml";

const std::vector<TTestFile> kFiles{
    {"Config\\ApplicationConfig.ini", "http://127.0.0.1/a", 1, "[ApplicationConfig]\r\n"},
    {"Pictures\\Small\\Logo.png", "http://127.0.0.1/b", 1, "picture"},
    {"Toolbar.xml", "http://127.0.0.1/c", 1, "<Toolbar/>"},
    {"Optional.txt", "http://127.0.0.1/d", 1, "optional", true},
};

struct TRun {
    bool result;
    std::string log;
};

TRun Delete(const std::string& folder, const std::wstring& mutexName = {}, DWORD wait = 0)
{
    TRun run;
    run.result = DeleteRepositoryFolder(
        W(folder), kDefinition, [&run](const std::string& line) { run.log += line + "\n"; },
        mutexName, wait);
    return run;
}

bool Logged(const TRun& run, const std::string& line)
{
    return run.log.find(line + "\n") != std::string::npos;
}

// A folder outside the user's profile and temporary folders (the system drive's root), where
// what is in use may be put off to the restart.
std::string OutsideTheProfile()
{
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows, 3);
}

// The user's profile folder, with its trailing backslash.
std::string Profile()
{
    char profile[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile);
    return rt::IncludeTrailingPathDelimiter(profile);
}

// A file held open the way a program that uses it holds it: others may read it, not delete it.
rt::TKernelHandle Hold(const std::string& path)
{
    return rt::TKernelHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
}

// The host's name of a Windows path (its last part need not exist).
std::string UnixName(const std::string& path)
{
    using TUnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName != nullptr ? unixName(W(path).c_str()) : nullptr;
    const std::string result = name != nullptr ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Makes a link of the host's file system at link (a folder's or a file's), leading to target, as
// a user with access to the disk could. Wine makes no links of its own, and opens this one as
// what it leads to: its final path names the target, as a junction's would.
bool MakeHostLink(const std::string& target, const std::string& link)
{
    const std::string from = UnixName(target), to = UnixName(link);
    return !from.empty() && !to.empty() && RunOnHost({"/bin/ln", "-s", from, to}) &&
           GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// Every layout a definition is read in: signed for a key the remover does not have, not signed,
// with a signature that fails its check, compressed over the signed or the plain document.
TEST(RepositoryRemoval, ListedFilesGoWhateverTheirSignatures)
{
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    const TTestSigner& signer = TTestSigner::Shared();
    const std::string xml = DefinitionXml(1, kFiles);
    std::string broken = signer.Sign(xml);
    broken[10] = static_cast<char>(broken[10] ^ 0x55);
    const struct {
        const char* folder;
        std::string definition;
    } kVersions[] = {
        {"1", signer.Sign(xml)},
        {"2", xml},
        {"temp_3", broken}, // a half-deleted version
        {"4", Compress(signer.Sign(xml))},
        {"Temp1", Compress(xml)}, // an update's staging folder
    };
    for (const auto& version : kVersions) {
        WriteVersion(update + "\\" + version.folder + "\\", 1, kFiles, false,
                     "VersionDefinition.xml");
        WriteBytes(update + "\\" + version.folder + "\\VersionDefinition.xml", version.definition);
    }
    WriteBytes(update + "\\1\\VersionSentinel.lck", "");
    // Only the lock file is left of a version.
    WriteBytes(update + "\\5\\VersionSentinel.lck", "");
    // A read-only file and a read-only folder.
    SetFileAttributesA((update + "\\2\\Toolbar.xml").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((update + "\\2\\Config").c_str(), FILE_ATTRIBUTE_READONLY);

    const TRun run = Delete(update);

    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.log, "");
    EXPECT_FALSE(rt::DirectoryExists(update));
    // Nothing there: nothing to do.
    EXPECT_TRUE(Delete(update).result);
}

// Only the names a readable definition lists, each inside its folder, in version folders: another
// file, a folder that is no version's, a definition naming a file outside and one larger than a
// definition may be stay, and the log says what was not deleted. A version in use goes at the
// next restart, also where its names are written with "/".
TEST(RepositoryRemoval, WhatNoDefinitionNamesStaysAndIsLogged)
{
    // shared-state: uses shared:pending_renames (a version in use goes at the next restart)
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    WriteVersion(update + "\\1\\", 1, kFiles, true, "VersionDefinition.xml");
    WriteBytes(update + "\\1\\Config\\Mine.txt", "the user's");
    WriteBytes(update + "\\Lost\\Found.txt", "no definition");
    CreateDirectoryA((update + "\\Empty").c_str(), nullptr);
    WriteBytes(scratch.Path() + "Outside.txt", "outside");
    WriteVersion(update + "\\5\\", 5,
                 {{"..\\..\\Outside.txt", "http://127.0.0.1/o", 1, "outside"}, kFiles[2]}, true,
                 "VersionDefinition.xml");
    // Over the bound by comments: refused before it is read, so its files stay.
    const std::string large =
        PaddedXml(DefinitionXml(6, {kFiles[2]}), size_t(kMaxDefinitionSize) + 1);
    ASSERT_EQ(int64_t(large.size()), kMaxDefinitionSize + 1);
    WriteVersion(update + "\\6\\", 6, {kFiles[2]}, false, "VersionDefinition.xml");
    WriteBytes(update + "\\6\\VersionDefinition.xml", large);

    const TRun run = Delete(update);

    EXPECT_FALSE(run.result);
    EXPECT_TRUE(rt::FileExists(update + "\\1\\Config\\Mine.txt"));
    EXPECT_FALSE(rt::FileExists(update + "\\1\\Config\\ApplicationConfig.ini"));
    EXPECT_FALSE(rt::FileExists(update + "\\1\\Toolbar.xml"));
    EXPECT_FALSE(rt::DirectoryExists(update + "\\1\\Pictures"));
    EXPECT_TRUE(rt::FileExists(update + "\\Lost\\Found.txt"));
    EXPECT_TRUE(rt::DirectoryExists(update + "\\Empty"));
    EXPECT_TRUE(rt::FileExists(scratch.Path() + "Outside.txt"));
    for (const char* version : {"5", "6"}) {
        const std::string folder = update + "\\" + version;
        EXPECT_TRUE(rt::FileExists(folder + "\\Toolbar.xml")) << version;
        EXPECT_TRUE(rt::FileExists(folder + "\\VersionDefinition.xml")) << version;
        EXPECT_TRUE(Logged(run, "No readable definition, the files it lists stay: " + folder +
                                    "\\VersionDefinition.xml"))
            << run.log;
    }
    for (const std::string& kept :
         {update + "\\1\\Config", update + "\\1", update + "\\5", update + "\\6", update})
        EXPECT_TRUE(Logged(run, "Could not delete " + kept)) << kept << "\n" << run.log;
    for (const std::string& kept : {update + "\\Lost", update + "\\Empty"})
        EXPECT_TRUE(Logged(run, "Not deleted, not a version folder: " + kept)) << run.log;

    // Another process's browser holds a version open, and a program one of its files: the
    // other files go now, the rest at the next restart (in the installation folder).
    TTestFolder inUse(OutsideTheProfile());
    const auto installed = rt::ScopedSeam(SetRestartInstallationFolder, inUse.WPath());
    const std::string held = inUse.Path() + "ENU";
    std::vector<TTestFile> slashed = kFiles;
    slashed[1].name = "Pictures/Small/Logo.png";
    WriteVersion(held + "\\7\\", 7, kFiles, true, "VersionDefinition.xml");
    WriteBytes(held + "\\7\\VersionDefinition.xml",
               TTestSigner::Shared().Sign(DefinitionXml(7, slashed)));
    {
        auto version = rt::MakeComObject<TFileRepositoryVersion>(false, std::string());
        ASSERT_EQ(version->Initialize(W(held + "\\7\\").c_str(), kDefinition), S_OK);
        const rt::TKernelHandle logo = Hold(held + "\\7\\Pictures\\Small\\Logo.png");
        ASSERT_TRUE(logo);
        const TRun later = Delete(held);
        EXPECT_TRUE(later.result) << later.log;
        EXPECT_FALSE(rt::FileExists(held + "\\7\\Toolbar.xml"));
        EXPECT_FALSE(rt::FileExists(held + "\\7\\VersionDefinition.xml"));
        EXPECT_FALSE(rt::DirectoryExists(held + "\\7\\Config"));
        for (const std::string& path :
             {held + "\\7\\Pictures\\Small\\Logo.png", held + "\\7\\Pictures\\Small",
              held + "\\7\\Pictures", held + "\\7\\VersionSentinel.lck", held + "\\7", held})
            EXPECT_TRUE(Logged(later, path + " is deleted at the next restart")) << path << "\n"
                                                                                 << later.log;
    }
    // The machine's list keeps no operation of the test's.
    EXPECT_EQ(PendingRenamesBelow(held).size(), 6u);
    DropPendingRenamesBelow(held);
    EXPECT_TRUE(PendingRenamesBelow(held).empty());
}

// A folder goes at the restart only with all that is left in it: a version whose file is in use
// beside a file of the user's stays, and so does the update folder; that is no success.
TEST(RepositoryRemoval, AFolderThatStaysIsNoSuccess)
{
    // shared-state: uses shared:pending_renames (the file in use goes at the next restart)
    TComScope com;
    TTestFolder scratch(OutsideTheProfile());
    const auto installed = rt::ScopedSeam(SetRestartInstallationFolder, scratch.WPath());
    const std::string update = scratch.Path() + "ENU";
    WriteVersion(update + "\\4\\", 4, kFiles, false, "VersionDefinition.xml");
    WriteBytes(update + "\\4\\Mine.txt", "the user's");
    {
        const rt::TKernelHandle toolbar = Hold(update + "\\4\\Toolbar.xml");
        ASSERT_TRUE(toolbar);
        const TRun run = Delete(update);
        EXPECT_FALSE(run.result) << run.log;
        EXPECT_TRUE(Logged(run, update + "\\4\\Toolbar.xml is deleted at the next restart"))
            << run.log;
        EXPECT_TRUE(Logged(run, "Could not delete " + update + "\\4")) << run.log;
        EXPECT_TRUE(Logged(run, "Could not delete " + update)) << run.log;
    }
    EXPECT_TRUE(rt::FileExists(update + "\\4\\Mine.txt"));
    // Nothing but the file in use waits for the restart.
    EXPECT_EQ(PendingRenamesBelow(update), (std::vector<std::string>{"\\4\\Toolbar.xml -> "}));
    DropPendingRenamesBelow(update);
    EXPECT_TRUE(PendingRenamesBelow(update).empty());
}

// Nothing outside the update folder goes: not through a link there at the start, not through a
// link on a listed name's way, and not through a link put in a version folder's place after
// its definition was read.
TEST(RepositoryRemoval, NothingOutsideGoesThroughALink)
{
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    const std::string outside = scratch.Path() + "Outside";
    const std::vector<TTestFile> files{
        {"foo.dll", "http://127.0.0.1/f", 1, "outside's"},
        {"Sub\\bar.dll", "http://127.0.0.1/b", 1, "outside's"},
    };
    WriteVersion(outside + "\\", 1, files, false, "VersionDefinition.xml");
    WriteVersion(update + "\\8\\", 8, {}, false, "VersionDefinition.xml");
    WriteBytes(update + "\\8\\VersionDefinition.xml", DefinitionXml(8, files));
    ASSERT_TRUE(MakeHostLink(outside + "\\foo.dll", update + "\\8\\foo.dll"))
        << "no link of the host could be made";
    ASSERT_TRUE(MakeHostLink(outside + "\\Sub", update + "\\8\\Sub"));
    ASSERT_TRUE(MakeHostLink(outside, update + "\\Linked"));
    WriteVersion(update + "\\9\\", 9, files, false, "VersionDefinition.xml");
    std::vector<std::string> swapped;
    const TRepositoryRemovalHook previous =
        SetRepositoryRemovalHook([&](const std::wstring& versionFolder) {
            if (versionFolder != W(update + "\\9"))
                return;
            if (MoveFileA((update + "\\9").c_str(), (update + "\\9-moved").c_str()) &&
                MakeHostLink(outside, update + "\\9"))
                swapped.push_back(rt::WideToAnsi(versionFolder));
        });

    const TRun run = Delete(update);
    SetRepositoryRemovalHook(previous);

    ASSERT_EQ(swapped.size(), 1u);
    EXPECT_FALSE(run.result);
    for (const char* name : {"foo.dll", "Sub\\bar.dll", "VersionDefinition.xml"})
        EXPECT_EQ(ReadAll(outside + "\\" + name).empty(), false) << name;
    EXPECT_TRUE(rt::FileExists(update + "\\9-moved\\foo.dll"));
    EXPECT_TRUE(Logged(run, "Not deleted, a link: " + update + "\\Linked")) << run.log;
    for (const char* name : {"8\\foo.dll", "8\\Sub\\bar.dll", "9\\foo.dll", "9\\Sub\\bar.dll"})
        EXPECT_TRUE(
            Logged(run, "Not deleted, it lies outside the update folder: " + update + "\\" + name))
            << name << "\n"
            << run.log;
}

// While an update runs, the updater holds its mutex: the removal waits for it, a while, then
// leaves the repository alone; it holds the mutex itself while it deletes.
TEST(RepositoryRemoval, HoldsTheUpdatersMutex)
{
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    WriteVersion(update + "\\1\\", 1, kFiles, false, "VersionDefinition.xml");
    const std::wstring name = L"RepositoryRemovalTest" + W(rt::GUIDToString(rt::CreateGUID()));
    const rt::TKernelHandle updating(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const rt::TKernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread updater([&] {
        const rt::TKernelHandle mutex(CreateMutexW(nullptr, TRUE, name.c_str()));
        SetEvent(updating.Get());
        WaitForSingleObject(done.Get(), INFINITE);
        ReleaseMutex(mutex.Get());
    });
    WaitForSingleObject(updating.Get(), INFINITE);
    const TRun waited = Delete(update, name, 200);
    SetEvent(done.Get());
    updater.join();
    EXPECT_FALSE(waited.result);
    EXPECT_EQ(waited.log, "The file repository is being updated; not deleted: " + update + "\n");
    EXPECT_TRUE(rt::FileExists(update + "\\1\\Toolbar.xml"));

    DWORD seen = WAIT_FAILED;
    const TRepositoryRemovalHook previous = SetRepositoryRemovalHook([&](const std::wstring&) {
        std::thread other([&] {
            const rt::TKernelHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
            seen = WaitForSingleObject(mutex.Get(), 0);
            if (seen == WAIT_OBJECT_0 || seen == WAIT_ABANDONED)
                ReleaseMutex(mutex.Get());
        });
        other.join();
    });
    const TRun run = Delete(update, name, 200);
    SetRepositoryRemovalHook(previous);
    EXPECT_TRUE(run.result) << run.log;
    EXPECT_EQ(seen, DWORD(WAIT_TIMEOUT));
    EXPECT_FALSE(rt::DirectoryExists(update));
}

// A drive's root is never taken for an update folder: nothing of it goes, with or without its
// backslash.
TEST(RepositoryRemoval, ADriveRootRemovesNothing)
{
    TComScope com;
    TTestFolder scratch;
    ASSERT_EQ(GetDriveTypeA("K:\\"), UINT(DRIVE_NO_ROOT_DIR)) << "drive K: is taken";
    // Drive K: (a letter no other test names) is the scratch folder for a while, holding what a
    // sweep of the drive would take.
    const std::string drives = UnixName("C:\\").substr(0, UnixName("C:\\").find("/c:"));
    ASSERT_FALSE(drives.empty());
    ASSERT_TRUE(RunOnHost({"/bin/ln", "-s", UnixName(scratch.Path()), drives + "/k:"}));
    ASSERT_TRUE(PumpUntil([] { return GetFileAttributesA("K:\\") != INVALID_FILE_ATTRIBUTES; }));
    WriteVersion(scratch.Path() + "1\\", 1, kFiles, false, "VersionDefinition.xml");
    CreateDirectoryA((scratch.Path() + "Empty").c_str(), nullptr);

    for (const char* root : {"K:\\", "K:"}) {
        const TRun run = Delete(root);
        EXPECT_FALSE(run.result) << root;
        EXPECT_EQ(run.log, "Not deleted, not a folder of its own: K:\n") << root;
    }
    EXPECT_TRUE(rt::FileExists(scratch.Path() + "1\\Toolbar.xml"));
    EXPECT_TRUE(rt::FileExists(scratch.Path() + "1\\VersionDefinition.xml"));
    EXPECT_TRUE(rt::DirectoryExists(scratch.Path() + "Empty"));
    EXPECT_TRUE(RunOnHost({"/bin/rm", drives + "/k:"}));
    EXPECT_TRUE(PumpUntil([] { return GetFileAttributesA("K:\\") == INVALID_FILE_ATTRIBUTES; }));
    // Wine keeps its list of drives until the clock's second turns: a folder made meanwhile in
    // the scratch folder's place on the disk would be named on K: (the update folder's path
    // check would then refuse it).
    Sleep(1100);
}

// Below the user's own folders nothing is put off to the restart, which deletes by name: an
// unelevated program could put a link in a folder's place before then. What is held there stays
// and is logged, and the removal fails; a read-only file that could not go is read-only still.
TEST(RepositoryRemoval, WhatIsHeldInTheUsersFoldersStays)
{
    // shared-state: uses shared:pending_renames (no new one may name the profile)
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    WriteVersion(update + "\\1\\", 1, kFiles, false, "VersionDefinition.xml");
    const std::string toolbar = update + "\\1\\Toolbar.xml";
    const std::string logo = update + "\\1\\Pictures\\Small\\Logo.png";
    SetFileAttributesA(logo.c_str(), FILE_ATTRIBUTE_READONLY);
    // Other programs of the prefix may have left operations of their own: only new ones count.
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::vector<std::string> profileBefore = PendingRenamesBelow(Profile());
    const std::vector<std::string> tempBefore = PendingRenamesBelow(temp);
    {
        const rt::TKernelHandle held = Hold(toolbar);
        // A mapped file cannot be deleted, though its holders share delete access.
        const rt::TKernelHandle mapped(CreateFileA(
            logo.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, 0, nullptr));
        const rt::TKernelHandle mapping(
            CreateFileMappingA(mapped.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        void* view = mapping ? MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0) : nullptr;
        ASSERT_TRUE(held);
        ASSERT_NE(view, nullptr);
        const TRun run = Delete(update);
        UnmapViewOfFile(view);
        EXPECT_FALSE(run.result);
        for (const std::string& path : {toolbar, logo})
            EXPECT_TRUE(Logged(run, "Not deleted, in use: " + path)) << path << "\n" << run.log;
        EXPECT_TRUE(Logged(run, "Could not delete " + update)) << run.log;
        EXPECT_EQ(run.log.find("restart"), std::string::npos) << run.log;
    }
    EXPECT_TRUE(rt::FileExists(toolbar));
    EXPECT_NE(GetFileAttributesA(logo.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(rt::FileExists(update + "\\1\\Config\\ApplicationConfig.ini"));
    EXPECT_EQ(PendingRenamesBelow(Profile()), profileBefore);
    EXPECT_EQ(PendingRenamesBelow(temp), tempBefore);
    DropPendingRenamesBelow(update);
    SetFileAttributesA(logo.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A version that keeps a held file keeps its definition and lock file: once the holder lets go,
// the next removal finds the version again and removes it with its folders.
TEST(RepositoryRemoval, AVersionThatKeptAHeldFileIsFinishedByTheNextRemoval)
{
    // shared-state: uses shared:pending_renames (nothing below the profile may be put off)
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    WriteVersion(update + "\\1\\", 1, kFiles, false, "VersionDefinition.xml");
    WriteBytes(update + "\\1\\VersionSentinel.lck", "");
    const std::string logo = update + "\\1\\Pictures\\Small\\Logo.png";
    {
        const rt::TKernelHandle held = Hold(logo);
        ASSERT_TRUE(held);
        const TRun first = Delete(update);
        EXPECT_FALSE(first.result);
        EXPECT_TRUE(Logged(first, "Not deleted, in use: " + logo)) << first.log;
        EXPECT_TRUE(Logged(first, "Could not delete " + update + "\\1")) << first.log;
    }
    EXPECT_FALSE(rt::FileExists(update + "\\1\\Toolbar.xml"));
    EXPECT_FALSE(rt::DirectoryExists(update + "\\1\\Config"));
    EXPECT_TRUE(rt::FileExists(update + "\\1\\VersionDefinition.xml"));
    EXPECT_TRUE(rt::FileExists(update + "\\1\\VersionSentinel.lck"));

    const TRun second = Delete(update);
    EXPECT_TRUE(second.result) << second.log;
    EXPECT_EQ(second.log, "");
    EXPECT_FALSE(rt::DirectoryExists(update));
    EXPECT_TRUE(rt::DirectoryExists(scratch.Path()));
}

// A file held by a program that lets others delete it (an indexer, a scanner) counts as gone:
// once its holder lets go, its folders go too, and the removal succeeds.
TEST(RepositoryRemoval, AFileHeldWithSharedDeleteAccessCountsAsGone)
{
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    WriteVersion(update + "\\1\\", 1, kFiles, false, "VersionDefinition.xml");
    rt::TKernelHandle held(CreateFileA((update + "\\1\\Pictures\\Small\\Logo.png").c_str(),
                                       GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    std::thread scanner([&held] {
        Sleep(500);
        held.Reset();
    });
    const TRun run = Delete(update);
    scanner.join();
    EXPECT_TRUE(run.result) << run.log;
    EXPECT_EQ(run.log, "");
    EXPECT_FALSE(rt::DirectoryExists(update));
}

// The update folder's own path must be the one its name gives: through a link higher up it
// names another tree, and nothing of that is swept.
TEST(RepositoryRemoval, ALinkAboveTheUpdateFolderSweepsNothing)
{
    TComScope com;
    TTestFolder scratch;
    const std::string real = scratch.Path() + "Real";
    const std::string update = scratch.Path() + "Linked\\ENU";
    WriteVersion(real + "\\ENU\\1\\", 1, kFiles, false, "VersionDefinition.xml");
    ASSERT_TRUE(MakeHostLink(real, scratch.Path() + "Linked"))
        << "no link of the host could be made";
    const TRun run = Delete(update);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.log.rfind("Not deleted, a link on its way leads elsewhere: " + update + " is ", 0),
              0u)
        << run.log;
    EXPECT_TRUE(rt::FileExists(real + "\\ENU\\1\\Toolbar.xml"));
    EXPECT_TRUE(rt::FileExists(real + "\\ENU\\1\\VersionDefinition.xml"));
}

// A definition that declares a document type (entities that could expand past every bound) is
// not read, in any encoding: the files it names stay.
TEST(RepositoryRemoval, ADefinitionWithADocumentTypeIsNotRead)
{
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    std::string xml = DefinitionXml(1, {kFiles[2]});
    xml.insert(xml.find("<FileRepositoryDefinition>"),
               "<!DOCTYPE d [<!ENTITY e \"Toolbar.xml\">]>\r\n");
    xml.replace(xml.find("<Name>Toolbar.xml"), 17, "<Name>&e;");
    std::string utf16 = "\xFF\xFE";
    for (char c : xml)
        utf16 += std::string{c, '\0'};
    for (const auto& [folder, definition] :
         {std::pair<std::string, std::string>{"1", xml}, {"2", utf16}}) {
        WriteVersion(update + "\\" + folder + "\\", 1, {kFiles[2]}, false,
                     "VersionDefinition.xml");
        WriteBytes(update + "\\" + folder + "\\VersionDefinition.xml", definition);
    }
    const TRun run = Delete(update);
    EXPECT_FALSE(run.result);
    for (const char* folder : {"1", "2"}) {
        EXPECT_TRUE(rt::FileExists(update + "\\" + folder + "\\Toolbar.xml")) << folder;
        EXPECT_TRUE(Logged(run, "No readable definition, the files it lists stay: " + update +
                                    "\\" + folder + "\\VersionDefinition.xml"))
            << run.log;
    }
}

// Only a link's reparse point is a link: a deduplicated, compressed or placeholder file or
// folder is an ordinary one and goes; one tagged as a junction, a symbolic link or another
// name surrogate stays.
TEST(RepositoryRemoval, OnlyLinkReparseTagsAreLinks)
{
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    for (const char* version : {"1\\", "2\\"})
        WriteVersion(update + "\\" + version, 1, kFiles, false, "VersionDefinition.xml");
    constexpr ULONG kWslSymlink = 0xA000001D;
    const std::vector<std::pair<std::string, ULONG>> tags{
        {update + "\\1", ULONG(IO_REPARSE_TAG_CLOUD_6)},
        {update + "\\1\\Toolbar.xml", ULONG(IO_REPARSE_TAG_DEDUP)},
        {update + "\\1\\VersionDefinition.xml", ULONG(IO_REPARSE_TAG_WOF)},
        {update + "\\1\\Config\\ApplicationConfig.ini", ULONG(IO_REPARSE_TAG_SYMLINK)},
        {update + "\\1\\Pictures\\Small\\Logo.png", kWslSymlink},
        {update + "\\2", ULONG(IO_REPARSE_TAG_MOUNT_POINT)},
    };
    const TReparseTagHook previous =
        SetRepositoryReparseTagHook([&tags](const std::wstring& path, ULONG tag) {
            for (const auto& [name, given] : tags)
                if (W(name) == path)
                    return given;
            return tag;
        });
    const TRun run = Delete(update);
    SetRepositoryReparseTagHook(previous);
    EXPECT_FALSE(run.result);
    EXPECT_FALSE(rt::FileExists(update + "\\1\\Toolbar.xml"));
    // The definition was read as the ordinary file it is (else nothing it lists would have
    // gone), and stays with the files it lists that stay.
    EXPECT_TRUE(rt::FileExists(update + "\\1\\VersionDefinition.xml"));
    EXPECT_EQ(run.log.find("a link: " + update + "\\1\\VersionDefinition.xml"), std::string::npos)
        << run.log;
    for (const char* kept : {"\\1\\Config\\ApplicationConfig.ini", "\\1\\Pictures\\Small\\Logo.png",
                             "\\2\\Toolbar.xml"}) {
        EXPECT_TRUE(rt::FileExists(update + kept)) << kept;
        const std::string link = std::string(kept) == "\\2\\Toolbar.xml" ? "\\2" : kept;
        EXPECT_TRUE(Logged(run, "Not deleted, a link: " + update + link)) << link << "\n"
                                                                          << run.log;
    }
}

// Folders named with letters outside the system's code page, the temporary folder among them:
// the removal reads and deletes through wide names. A name that lost its letters to "?" on
// the way is refused.
TEST(RepositoryRemoval, FoldersOutsideTheCodePage)
{
    TComScope com;
    TTestFolder scratch;
    const std::wstring base = scratch.WPath() + L"\u6771\u4EAC";
    const std::wstring temp = base + L"\\Temp\\";
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr))
        << "the host's file names cannot hold these letters (the tests run with LC_CTYPE=C.UTF-8)";
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    WriteVersion(scratch.Path() + "ENU\\1\\", 1, kFiles, false, "VersionDefinition.xml");
    WriteBytes(scratch.Path() + "ENU\\1\\VersionDefinition.xml",
               Compress(TTestSigner::Shared().Sign(DefinitionXml(1, kFiles))));
    const std::wstring update = base + L"\\ENU";
    ASSERT_TRUE(MoveFileW(W(scratch.Path() + "ENU").c_str(), update.c_str()));
    std::string log;
    const auto logLine = [&log](const std::string& line) { log += line + "\n"; };
    bool refused = true, deleted = false;
    {
        const TTemporaryFolderOverride tempOverride(temp);
        refused = DeleteRepositoryFolder(rt::AnsiToWide(rt::WideToAnsi(update)), kDefinition,
                                         logLine);
        deleted = DeleteRepositoryFolder(update, kDefinition, logLine);
    }
    EXPECT_FALSE(refused);
    EXPECT_TRUE(deleted) << log;
    EXPECT_EQ(log, "Not deleted, not a valid folder name: " + rt::WideToAnsi(update) + "\n");
    EXPECT_EQ(GetFileAttributesW(update.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(TemporaryCopiesIn(temp), 0);
}

} // namespace repositoryremoval_test
