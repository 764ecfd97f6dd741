#include "config/configsection.h"
#include "config/storages/registrystorage.h"
#include "runtime/text/sysutils.h"
#include "tests/installer/hostlinks.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace registrystorage_test {

namespace {

std::string Bytes(rt::TMemoryStream& stream)
{
    return std::string(static_cast<const char*>(stream.Memory()), stream.Size());
}

// A key of its own below HKEY_CURRENT_USER for every test, removed afterwards, and the files
// that a storage for large binaries makes under the real application-data folder.
class RegistryStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        branding_ = std::string("NexoraConfigTest.") + info->name() + "." +
                    std::to_string(GetCurrentProcessId());
        base_ = "Software\\NexoraTests\\" + branding_;
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
        wchar_t appData[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData),
                  S_OK);
        brandingFolder_ = std::wstring(appData) + L"\\" + rt::AnsiToWide(branding_);
    }

    void TearDown() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
        RemoveFolder(brandingFolder_);
    }

    static void RemoveFolder(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveFolder(folder + L"\\" + name);
                else
                    DeleteFileW((folder + L"\\" + name).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::unique_ptr<TRegistryConfigStorage> Storage(bool mayCreate = true)
    {
        return std::make_unique<TRegistryConfigStorage>(HKEY_CURRENT_USER, base_ + "\\", mayCreate);
    }

    std::unique_ptr<TRegistryConfigStorage> FileStorage()
    {
        return TRegistryConfigStorage::CreateForBranding(HKEY_CURRENT_USER, "Software\\NexoraTests",
                                                         branding_, "Data", true, true);
    }

    void Put(const std::string& name, DWORD type, const void* data, DWORD size,
             const std::string& subKey = {})
    {
        HKEY key = nullptr;
        const std::string path = subKey.empty() ? base_ : base_ + "\\" + subKey;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The raw value as "type:bytes", or "<none>".
    std::string Raw(const std::string& name, const std::string& subKey = {})
    {
        const std::string path = subKey.empty() ? base_ : base_ + "\\" + subKey;
        DWORD type = 0;
        std::string data(8192, '\0');
        DWORD size = static_cast<DWORD>(data.size());
        if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                         &type, data.data(), &size) != ERROR_SUCCESS)
            return "<none>";
        data.resize(size);
        return std::to_string(type) + ":" + data;
    }

    bool KeyExists()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, base_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    std::wstring DataFile(const std::string& name)
    {
        return brandingFolder_ + L"\\Data\\" + rt::AnsiToWide(name);
    }

    bool FileExists(const std::string& name)
    {
        return GetFileAttributesW(DataFile(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::string branding_;
    std::string base_;
    std::wstring brandingFolder_;
};

std::string Dword(uint32_t value)
{
    return std::to_string(REG_DWORD) + ":" + std::string(reinterpret_cast<const char*>(&value), 4);
}

TEST_F(RegistryStorageTest, ValuesAreStoredInTheirRegistryTypes)
{
    auto storage = Storage();
    rt::TMemoryStream blob;
    blob.WriteBuffer("\x00\x01\xff", 3);
    const double ratio = 1.25;
    EXPECT_TRUE(storage->WriteBool("On", true));
    EXPECT_TRUE(storage->WriteBool("Off", false));
    EXPECT_TRUE(storage->WriteInteger("Count", -2));
    EXPECT_TRUE(storage->WriteFloat("Ratio", ratio));
    EXPECT_TRUE(storage->WriteString("Text", "abc"));
    EXPECT_TRUE(storage->WriteWideString("Wide", L"\u0141\u00e9\u20ac"));
    EXPECT_TRUE(storage->WriteBinary("Blob", &blob));

    EXPECT_EQ(Raw("On"), Dword(1));
    EXPECT_EQ(Raw("Off"), Dword(0));
    EXPECT_EQ(Raw("Count"), Dword(0xFFFFFFFE));
    EXPECT_EQ(Raw("Ratio"), std::to_string(REG_BINARY) + ":" +
                                std::string(reinterpret_cast<const char*>(&ratio), 8));
    EXPECT_EQ(Raw("Text"), std::to_string(REG_SZ) + ":abc" + std::string(1, '\0'));
    EXPECT_EQ(Raw("Wide"),
              std::to_string(REG_SZ) + ":\xc5\x81\xc3\xa9\xe2\x82\xac" + std::string(1, '\0'));
    EXPECT_EQ(Raw("Blob"), std::to_string(REG_BINARY) + ":" + std::string("\x00\x01\xff", 3));

    // A second storage on the same key reads them back.
    auto reader = Storage(false);
    bool flag = false;
    int32_t number = 0;
    double real = 0;
    std::string text;
    std::wstring wide;
    rt::TMemoryStream bytes;
    EXPECT_TRUE(reader->ReadBool("On", flag) && flag);
    EXPECT_TRUE(reader->ReadInteger("Count", number));
    EXPECT_EQ(number, -2);
    EXPECT_TRUE(reader->ReadFloat("Ratio", real));
    EXPECT_EQ(real, ratio);
    EXPECT_TRUE(reader->ReadString("Text", text));
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(reader->ReadWideString("Wide", wide));
    EXPECT_EQ(wide, L"\u0141\u00e9\u20ac");
    EXPECT_TRUE(reader->ReadBinary("Blob", bytes));
    EXPECT_EQ(bytes.Position(), 0);
    EXPECT_EQ(Bytes(bytes), std::string("\x00\x01\xff", 3));
}

// A value of the wrong type or size reads as missing and leaves the out value alone.
TEST_F(RegistryStorageTest, ValuesOfAnotherTypeReadAsMissing)
{
    Put("SzOne", REG_SZ, "1", 2);
    Put("Dword", REG_DWORD, "\x02\x00\x00\x00", 4);
    Put("Bin4", REG_BINARY, "\x00\x00\x80\x3f", 4);
    Put("Expand", REG_EXPAND_SZ, "%WINDIR%\\x", 11);
    auto storage = Storage();

    struct TCase {
        const char* what;
        std::function<bool(TRegistryConfigStorage&)> read;
        bool found;
    };
    const TCase cases[] = {
        {"ReadBool of REG_SZ 1",
         [](auto& s) {
             bool v = true;
             return s.ReadBool("SzOne", v) || !v;
         },
         false},
        {"ReadInteger of REG_SZ",
         [](auto& s) {
             int32_t v = 7;
             return s.ReadInteger("SzOne", v) || v != 7;
         },
         false},
        {"ReadString of REG_DWORD",
         [](auto& s) {
             std::string v = "keep";
             return s.ReadString("Dword", v) || v != "keep";
         },
         false},
        {"ReadWideString of REG_DWORD",
         [](auto& s) {
             std::wstring v = L"k";
             return s.ReadWideString("Dword", v) || v != L"k";
         },
         false},
        {"ReadFloat of 4-byte binary",
         [](auto& s) {
             double v = 3;
             return s.ReadFloat("Bin4", v) || v != 3;
         },
         false},
        {"ReadFloat of REG_DWORD",
         [](auto& s) {
             double v = 3;
             return s.ReadFloat("Dword", v);
         },
         false},
        {"ReadBinary of REG_SZ",
         [](auto& s) {
             rt::TMemoryStream v;
             return s.ReadBinary("SzOne", v) || v.Size() != 0;
         },
         false},
        {"ReadBool of REG_DWORD 2",
         [](auto& s) {
             bool v = false;
             return s.ReadBool("Dword", v) && v;
         },
         true},
        {"ReadString of REG_EXPAND_SZ, unexpanded",
         [](auto& s) {
             std::string v;
             return s.ReadString("Expand", v) && v == "%WINDIR%\\x";
         },
         true},
        {"ReadInteger of a missing value",
         [](auto& s) {
             int32_t v = 0;
             return s.ReadInteger("Missing", v);
         },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.read(*storage), c.found);
    }
}

TEST_F(RegistryStorageTest, MissingKey)
{
    // Reads and deletes never create the key; a storage that may not create it cannot write.
    auto storage = Storage(false);
    int32_t value = 0;
    EXPECT_FALSE(storage->ReadInteger("Count", value));
    storage->DeleteValue("Count");
    EXPECT_FALSE(storage->WriteInteger("Count", 1));
    EXPECT_FALSE(KeyExists());

    auto creating = Storage(true);
    creating->DeleteValue("Count");
    EXPECT_FALSE(KeyExists());
    EXPECT_FALSE(creating->ReadInteger("Count", value));
    EXPECT_TRUE(creating->WriteInteger("Count", 1)); // reopens the key for writing
    EXPECT_TRUE(creating->ReadInteger("Count", value));
    EXPECT_EQ(value, 1);
    creating->DeleteValue("Count");
    EXPECT_EQ(Raw("Count"), "<none>");
    EXPECT_TRUE(KeyExists());
}

TEST_F(RegistryStorageTest, EmptyBinaryDeletesTheValue)
{
    auto storage = Storage();
    rt::TMemoryStream blob, empty;
    blob.WriteBuffer("x", 1);
    ASSERT_TRUE(storage->WriteBinary("Blob", &blob));
    EXPECT_FALSE(storage->WriteBinary("Blob", &empty));
    EXPECT_EQ(Raw("Blob"), "<none>");
    ASSERT_TRUE(storage->WriteBinary("Blob", &blob));
    EXPECT_FALSE(storage->WriteBinary("Blob", nullptr));
    EXPECT_EQ(Raw("Blob"), "<none>");
}

TEST_F(RegistryStorageTest, CreateForBrandingJoinsTheKeyParts)
{
    auto storage = TRegistryConfigStorage::CreateForBranding(
        HKEY_CURRENT_USER, "Software\\NexoraTests\\", branding_, "User\\", true, false);
    EXPECT_EQ(storage->KeyPath(), base_ + "\\User");
    EXPECT_EQ(storage->GetRootKey(), HKEY_CURRENT_USER);
    EXPECT_TRUE(storage->FileFolder().empty());
    EXPECT_TRUE(storage->WriteString("Text", "abc"));
    EXPECT_EQ(Raw("Text", "User"), std::to_string(REG_SZ) + ":abc" + std::string(1, '\0'));
}

// Binaries over 2048 bytes go to a file; whichever form a write chooses, the other goes, so a
// read never finds a stale copy.
TEST_F(RegistryStorageTest, LargeBinariesGoToFiles)
{
    auto storage = FileStorage();
    ASSERT_EQ(storage->FileFolder(), brandingFolder_ + L"\\Data");
    const std::string small(2048, 's');
    const std::string large(2049, 'L');
    rt::TMemoryStream smallStream, largeStream, read;
    smallStream.WriteBuffer(small.data(), 2048);
    largeStream.WriteBuffer(large.data(), 2049);

    ASSERT_TRUE(storage->WriteBinary("Blob", &smallStream));
    EXPECT_EQ(Raw("Blob", "Data").size(), std::to_string(REG_BINARY).size() + 1 + 2048);
    EXPECT_FALSE(FileExists("Blob"));

    ASSERT_TRUE(storage->WriteBinary("Blob", &largeStream));
    EXPECT_TRUE(FileExists("Blob"));
    EXPECT_EQ(Raw("Blob", "Data"), "<none>");
    ASSERT_TRUE(storage->ReadBinary("Blob", read));
    EXPECT_EQ(read.Position(), 0);
    EXPECT_EQ(Bytes(read), large);

    ASSERT_TRUE(storage->WriteBinary("Blob", &smallStream));
    EXPECT_FALSE(FileExists("Blob"));
    read.Clear();
    ASSERT_TRUE(storage->ReadBinary("Blob", read));
    EXPECT_EQ(Bytes(read), small);

    ASSERT_TRUE(storage->WriteBinary("Blob", &largeStream));
    storage->DeleteValue("Blob");
    EXPECT_FALSE(FileExists("Blob"));
    read.Clear();
    EXPECT_FALSE(storage->ReadBinary("Blob", read));
}

// The file folder lies in the user's profile: made a link to another folder after the storage
// was opened, the file its name finds there stays.
TEST_F(RegistryStorageTest, AFileFolderTurnedLinkKeepsWhatItFinds)
{
    auto storage = FileStorage();
    const std::string folder = rt::WideToAnsi(storage->FileFolder());
    const std::string victim = folder + ".victim";
    ASSERT_TRUE(CreateDirectoryA(victim.c_str(), nullptr));
    const HANDLE file = CreateFileA((victim + "\\Blob").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    ASSERT_TRUE(RemoveDirectoryA(folder.c_str()));
    ASSERT_TRUE(installertest::MakeHostLink(victim, folder));
    storage->DeleteValue("Blob");
    EXPECT_NE(GetFileAttributesA((victim + "\\Blob").c_str()), INVALID_FILE_ATTRIBUTES);
    installertest::RemoveHostLink(folder);
    DeleteFileA((victim + "\\Blob").c_str());
    RemoveDirectoryA(victim.c_str());
}

TEST_F(RegistryStorageTest, ReadsPreferTheFile)
{
    auto storage = FileStorage();
    Put("Blob", REG_BINARY, "reg", 3, "Data");
    HANDLE file = CreateFileW(DataFile("Blob").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "file", 4, &written, nullptr);
    CloseHandle(file);

    rt::TMemoryStream read;
    ASSERT_TRUE(storage->ReadBinary("Blob", read));
    EXPECT_EQ(Bytes(read), "file");
}

TEST_F(RegistryStorageTest, SectionsOverTheRegistryHaveNoPolicyValues)
{
    // A value under a policy key does not make a plain registry storage a policy storage.
    Put("Value", REG_DWORD, "\x01\x00\x00\x00", 4);
    TGPOConfigSection section(Storage());
    EXPECT_FALSE(section.IsPolicyValueDefined("Value"));
}

} // namespace

}  // namespace registrystorage_test
