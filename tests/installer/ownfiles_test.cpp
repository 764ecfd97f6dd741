// The run's own files held for the run: checked through the handles that hold them, and while
// held, no one opens them to write or (outside a removal) to delete or rename.
#include "installer/run/ownfiles.h"
#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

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

} // namespace ownfiles_test
