#include "config/storages/compoundfile.h"
#include "tests/support.h"

#include "config/storages/filesystemstorage.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace compoundfile_test {

#ifndef NEXORA_STANDINS_BIN
#error "NEXORA_STANDINS_BIN names the folder of the stand-in libraries"
#endif

namespace {

using rt::ComPtr;

std::string StandInLibrary()
{
    std::string path = std::string(NEXORA_STANDINS_BIN) + "/Indrix-s.dll";
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string ReadAll(IStream* stream)
{
    std::string content;
    char buffer[256];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
        content.append(buffer, read);
    return content;
}

void PutStream(IStorage* storage, const wchar_t* name, const std::string& content)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                    stream.GetAddressOf()),
              S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(content.data(), static_cast<ULONG>(content.size()), &written), S_OK);
}

std::string StreamText(IStorage* storage, const wchar_t* name, DWORD mode)
{
    ComPtr<IStream> stream;
    HRESULT result = storage->OpenStream(name, nullptr, mode, 0, stream.GetAddressOf());
    return SUCCEEDED(result) ? ReadAll(stream.Get()) : "<failed>";
}

bool Loaded(const char* libraryName)
{
    return GetModuleHandleA(libraryName) != nullptr;
}

const std::string configText = "[Main]\r\nName=Test\r\n";
const std::string commandsText = "[Install]\r\nCOPY=1\r\n";

// A scratch folder with a Branding.dat built by the platform's compound-file code; the loader
// looks for the library there. Every OpenFile call is paired with one release.
class CompoundFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        folder_ = std::string(temp) + "cfg_cf_" + std::to_string(GetCurrentProcessId()) + "_" +
                  std::to_string(++counter);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        SetCompoundFileLibraryFolder(folder_);
        branding_ = rt::AnsiToWide(folder_ + "\\Branding.dat");

        ComPtr<IStorage> root, installer;
        ASSERT_EQ(StgCreateDocfile(branding_.c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   root.GetAddressOf()),
                  S_OK);
        PutStream(root.Get(), L"Config.ini", configText);
        ASSERT_EQ(root->CreateStorage(L"Installer", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                      installer.GetAddressOf()),
                  S_OK);
        PutStream(installer.Get(), L"InstallerCommands.ini", commandsText);
        ComPtr<IStorage> nested;
        ASSERT_EQ(installer->CreateStorage(L"Icons", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                           nested.GetAddressOf()),
                  S_OK);
        PutStream(nested.Get(), L"Mail.txt", configText);
    }

    void TearDown() override
    {
        while (opened_-- > 0)
            ReleaseCompoundFileLibrary();
        EXPECT_FALSE(Loaded("Indrix-s.dll"));
        EXPECT_FALSE(Loaded("IndrixD-s.dll"));
        SetCompoundFileLibraryFolder("");
        RemoveTree(folder_);
    }

    void Install(const char* name)
    {
        ASSERT_TRUE(CopyFileA(StandInLibrary().c_str(), (folder_ + "\\" + name).c_str(), FALSE))
            << StandInLibrary();
    }

    ComPtr<IStorage> Open(const std::wstring& fileName, DWORD mode)
    {
        ++opened_;
        return TQPXReadOnlyCompoundFileStorage::OpenFile(fileName, mode);
    }

    std::string folder_;
    std::wstring branding_;
    int opened_ = 0;
};

TEST_F(CompoundFile, MissingLibraryNamesItsPath)
{
    try {
        Open(branding_, 0);
        FAIL() << "opened without a library";
    } catch (const ELoadIndexingComponentsDLLError& e) {
        std::string expected = "Cannot load index DLL \"" + folder_ + "\\Indrix-s.dll\": ";
        EXPECT_EQ(e.Message().substr(0, expected.size()), expected) << e.Message();
        EXPECT_GT(e.Message().size(), expected.size()) << "no system reason";
    }
}

TEST_F(CompoundFile, LibraryWithoutTheExportIsRefused)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    ASSERT_TRUE(CopyFileA((std::string(system) + "\\msimg32.dll").c_str(),
                          (folder_ + "\\Indrix-s.dll").c_str(), FALSE));
    try {
        Open(branding_, 0);
        FAIL() << "opened without the export";
    } catch (const ELoadIndexingComponentsDLLError& e) {
        EXPECT_EQ(
            e.Message().rfind("Cannot load indexing components DLL proc \"OpenCompoundFile\": ", 0),
            0u)
            << e.Message();
    }
}

TEST_F(CompoundFile, DebugLibraryIsPreferred)
{
    Install("IndrixD-s.dll");
    // Loading this one would fail: it is no library.
    HANDLE junk = CreateFileA((folder_ + "\\Indrix-s.dll").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(junk, INVALID_HANDLE_VALUE);
    CloseHandle(junk);

    ComPtr<IStorage> storage = Open(branding_, 0);
    ASSERT_TRUE(storage);
    EXPECT_TRUE(Loaded("IndrixD-s.dll"));
    EXPECT_EQ(StreamText(storage.Get(), L"Config.ini", STGM_READ | STGM_SHARE_DENY_NONE),
              configText);
}

TEST_F(CompoundFile, LibraryStaysWhileReferenced)
{
    Install("Indrix-s.dll");
    Open(branding_, 0);
    Open(branding_, 0);
    ReleaseCompoundFileLibrary();
    --opened_;
    EXPECT_TRUE(Loaded("Indrix-s.dll"));
    ReleaseCompoundFileLibrary();
    --opened_;
    EXPECT_FALSE(Loaded("Indrix-s.dll"));
}

// The modes the branding code opens with work on the stand-in's storages, as often as asked.
TEST_F(CompoundFile, ReadsTheBrandingTree)
{
    Install("Indrix-s.dll");
    ComPtr<IStorage> root = Open(branding_, 0);
    ASSERT_TRUE(root);
    ComPtr<IStorage> otherReader = Open(branding_, 0);
    EXPECT_TRUE(otherReader);

    ComPtr<IStream> first, second;
    ASSERT_EQ(root->OpenStream(L"Config.ini", nullptr, STGM_READ | STGM_SHARE_DENY_NONE, 0,
                               first.GetAddressOf()),
              S_OK);
    ASSERT_EQ(root->OpenStream(L"Config.ini", nullptr, STGM_READ | STGM_SHARE_DENY_NONE, 0,
                               second.GetAddressOf()),
              S_OK);
    EXPECT_EQ(ReadAll(first.Get()), configText);
    EXPECT_EQ(ReadAll(second.Get()), configText);

    ComPtr<IStorage> installer, again;
    ASSERT_EQ(root->OpenStorage(L"Installer", nullptr, 0, nullptr, 0, installer.GetAddressOf()),
              S_OK);
    ASSERT_EQ(root->OpenStorage(L"Installer", nullptr, 0, nullptr, 0, again.GetAddressOf()), S_OK);
    EXPECT_EQ(StreamText(installer.Get(), L"InstallerCommands.ini", 0), commandsText);
    EXPECT_EQ(StreamText(again.Get(), L"InstallerCommands.ini", STGM_READ | STGM_SHARE_DENY_NONE),
              commandsText);
    // Two levels down: the storages along the path must stay open while the element is read.
    ComPtr<IStorage> icons;
    ASSERT_EQ(installer->OpenStorage(L"Icons", nullptr, 0, nullptr, 0, icons.GetAddressOf()), S_OK);
    EXPECT_EQ(StreamText(icons.Get(), L"Mail.txt", 0), configText);

    STATSTG stat;
    ASSERT_EQ(installer->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, DWORD(STGTY_STORAGE));
    EXPECT_STREQ(stat.pwcsName, L"Installer");
    CoTaskMemFree(stat.pwcsName);

    // Enumerating while the elements are open.
    ComPtr<IEnumSTATSTG> enumerator;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, enumerator.GetAddressOf()), S_OK);
    std::set<std::wstring> names;
    while (enumerator->Next(1, &stat, nullptr) == S_OK) {
        names.insert(stat.pwcsName);
        CoTaskMemFree(stat.pwcsName);
    }
    EXPECT_EQ(names, (std::set<std::wstring>{L"Config.ini", L"Installer"}));

    // The package unpacks into a folder storage.
    auto unpacked = rt::MakeComObject<TFilesystemStorage>(folder_ + "\\Branding", true);
    ASSERT_EQ(root->CopyTo(0, nullptr, nullptr, unpacked.Get()), S_OK);
    EXPECT_EQ(StreamText(unpacked.Get(), L"Config.ini", STGM_SHARE_EXCLUSIVE), configText);
}

TEST_F(CompoundFile, NothingChangesTheFile)
{
    Install("Indrix-s.dll");
    struct Case {
        std::wstring file;
        DWORD mode;
        HRESULT expected;
    } refused[] = {
        {branding_, STGM_READWRITE, STG_E_ACCESSDENIED},
        {branding_, STGM_WRITE | STGM_SHARE_EXCLUSIVE, STG_E_ACCESSDENIED},
        {branding_, STGM_CREATE, STG_E_ACCESSDENIED},
        {rt::AnsiToWide(folder_ + "\\Missing.dat"), 0, STG_E_FILENOTFOUND},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(rt::WideToAnsi(c.file) + " " + std::to_string(c.mode));
        try {
            Open(c.file, c.mode);
            ADD_FAILURE() << "opened";
        } catch (const rt::EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode(), c.expected);
        }
    }

    ComPtr<IStorage> root = Open(branding_, 0);
    ComPtr<IStream> stream;
    ComPtr<IStorage> storage;
    EXPECT_EQ(root->OpenStream(L"Config.ini", nullptr, STGM_READWRITE | STGM_SHARE_DENY_NONE, 0,
                               stream.GetAddressOf()),
              STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStream(L"New", STGM_CREATE | STGM_SHARE_DENY_NONE | STGM_READWRITE, 0, 0,
                                 stream.GetAddressOf()),
              STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStorage(L"New", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                  storage.GetAddressOf()),
              STG_E_ACCESSDENIED);
    EXPECT_EQ(root->DestroyElement(L"Config.ini"), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->OpenStream(L"Missing", nullptr, STGM_READ, 0, stream.GetAddressOf()),
              STG_E_FILENOTFOUND);
    EXPECT_EQ(StreamText(root.Get(), L"Config.ini", 0), configText);
}

} // namespace

}  // namespace compoundfile_test
