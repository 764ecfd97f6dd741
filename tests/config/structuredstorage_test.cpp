#include "config/storages/structuredstorage.h"
#include "runtime/com/comguard.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace structuredstorage_test {

namespace {

// A compound file in the temporary folder, made and opened through the system's own docfile
// implementation in the modes it accepts.
class StructuredStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fileName_ = std::wstring(folder) + L"NexoraBranding." + rt::AnsiToWide(info->name()) +
                    L"." + std::to_wstring(GetCurrentProcessId()) + L".dat";
        DeleteFileW(fileName_.c_str());
    }
    void TearDown() override { DeleteFileW(fileName_.c_str()); }

    rt::ComPtr<IStorage> MakeFile()
    {
        rt::ComPtr<IStorage> storage;
        EXPECT_EQ(StgCreateDocfile(fileName_.c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   storage.GetAddressOf()),
                  S_OK);
        return storage;
    }

    rt::ComPtr<IStorage> OpenFile(DWORD mode)
    {
        rt::ComPtr<IStorage> storage;
        EXPECT_EQ(
            StgOpenStorage(fileName_.c_str(), nullptr, mode, nullptr, 0, storage.GetAddressOf()),
            S_OK);
        return storage;
    }

    // The bytes of the named stream, read straight from the file.
    std::string StreamText(const wchar_t* name)
    {
        rt::ComPtr<IStorage> storage = OpenFile(STGM_READ | STGM_SHARE_DENY_WRITE);
        rt::ComPtr<IStream> stream;
        if (FAILED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                       stream.GetAddressOf())))
            return "<none>";
        std::string text(65536, '\0');
        ULONG read = 0;
        stream->Read(text.data(), static_cast<ULONG>(text.size()), &read);
        text.resize(read);
        return text;
    }

    rt::TComInitGuard com_;
    std::wstring fileName_;
};

TEST_F(StructuredStorageTest, WritableStorageCreatesItsStream)
{
    {
        rt::ComPtr<IStorage> file = MakeFile();
        TStructuredStorageConfigStorage storage(file.Get(), "Config", "Config", false);
        EXPECT_TRUE(storage.WriteString("Name", "value"));
        EXPECT_TRUE(storage.WriteInteger("Count", 3));
        storage.DeleteValue("Name");
        EXPECT_TRUE(storage.WriteBool("On", true));
    }
    EXPECT_EQ(StreamText(L"Config"), "[Config]\r\nCount=\"3\"\r\nOn=\"-1\"\r\n");

    // Opened again for writing, the stream is indexed, not replaced.
    rt::ComPtr<IStorage> file = OpenFile(STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    {
        TStructuredStorageConfigStorage storage(file.Get(), "Config", "Config", false);
        EXPECT_TRUE(storage.WriteInteger("Count", 30));
    }
    file.Reset();
    EXPECT_EQ(StreamText(L"Config"), "[Config]\r\nCount=\"30\"\r\nOn=\"-1\"\r\n");
}

TEST_F(StructuredStorageTest, ReadOnlyStorageReadsAndRefusesWrites)
{
    {
        rt::ComPtr<IStorage> file = MakeFile();
        TStructuredStorageConfigStorage storage(file.Get(), "ApplicationCore", "ApplicationCore",
                                                false);
        storage.WriteString("ProductName", "Nexora");
        storage.WriteInteger("Edition", 2);
    }
    const std::string before = StreamText(L"ApplicationCore");

    rt::ComPtr<IStorage> file = OpenFile(STGM_READ | STGM_SHARE_DENY_WRITE);
    TStructuredStorageConfigStorage storage(file.Get(), "ApplicationCore", "ApplicationCore", true);
    std::string name;
    int32_t edition = 0;
    EXPECT_TRUE(storage.ReadString("ProductName", name));
    EXPECT_EQ(name, "Nexora");
    EXPECT_TRUE(storage.ReadInteger("Edition", edition));
    EXPECT_EQ(edition, 2);

    rt::TMemoryStream blob;
    blob.WriteBuffer("x", 1);
    const std::function<bool()> writes[] = {
        [&] { return storage.WriteBool("A", true); },
        [&] { return storage.WriteFloat("A", 1.5); },
        [&] { return storage.WriteInteger("Edition", 3); },
        [&] { return storage.WriteBinary("A", &blob); },
        [&] { return storage.WriteString("ProductName", "Other"); },
        [&] { return storage.WriteWideString("A", L"w"); },
    };
    for (const auto& write : writes)
        EXPECT_FALSE(write());
    storage.DeleteValue("ProductName");
    EXPECT_TRUE(storage.ReadString("ProductName", name));
    EXPECT_EQ(name, "Nexora");
    file.Reset();
    EXPECT_EQ(StreamText(L"ApplicationCore"), before);
}

TEST_F(StructuredStorageTest, MissingSection)
{
    MakeFile().Reset();
    rt::ComPtr<IStorage> file = OpenFile(STGM_READ | STGM_SHARE_DENY_WRITE);
    try {
        TStructuredStorageConfigStorage storage(file.Get(), "Skins", "Skins", true);
        ADD_FAILURE() << "no exception";
    } catch (const EStructuredStorageConfigStorageException& e) {
        EXPECT_STREQ(e.ClassName(), "EStructuredStorageSectionNotFound");
        EXPECT_EQ(e.Message(), "Branding is corrupted. It does not contain the Skins section");
    }
    // A writable storage on a file that cannot take a new stream reports the system's error.
    EXPECT_THROW(TStructuredStorageConfigStorage(file.Get(), "Skins", "Skins", false),
                 rt::EOleSysError);
}

// An empty section stream in a read-only file reads as a section without values.
TEST_F(StructuredStorageTest, ReadOnlyEmptySection)
{
    {
        rt::ComPtr<IStorage> file = MakeFile();
        rt::ComPtr<IStream> stream;
        ASSERT_EQ(file->CreateStream(L"Empty", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                     0, 0, stream.GetAddressOf()),
                  S_OK);
    }
    rt::ComPtr<IStorage> file = OpenFile(STGM_READ | STGM_SHARE_DENY_WRITE);
    TStructuredStorageConfigStorage storage(file.Get(), "Empty", "Empty", true);
    std::string value;
    EXPECT_FALSE(storage.ReadString("Name", value));
}

} // namespace

}  // namespace structuredstorage_test
