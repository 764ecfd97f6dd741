#include "config/storages/filesystemstorage.h"
#include "config/brandinggraphics.h"
#include "tests/support.h"

#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace filesystemstorage_test {

namespace {

using rt::ComPtr;

void PutFile(const std::string& path, const std::string& content)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

// The file's content, or "<missing>".
std::string FileText(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string content(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
    CloseHandle(file);
    return content;
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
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

void WriteAll(IStream* stream, const std::string& content)
{
    ULONG written = 0;
    ASSERT_EQ(stream->Write(content.data(), static_cast<ULONG>(content.size()), &written), S_OK);
    ASSERT_EQ(written, content.size());
}

std::string StreamText(IStorage* storage, const wchar_t* name)
{
    ComPtr<IStream> stream;
    HRESULT result = storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                         stream.GetAddressOf());
    return SUCCEEDED(result) ? ReadAll(stream.Get()) : "<missing>";
}

void PutStream(IStorage* storage, const wchar_t* name, const std::string& content)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                    stream.GetAddressOf()),
              S_OK);
    WriteAll(stream.Get(), content);
}

struct TEntry {
    std::wstring name;
    DWORD type;
    ULONGLONG size;
    bool operator<(const TEntry& other) const { return name < other.name; }
    bool operator==(const TEntry& other) const
    {
        return name == other.name && type == other.type && size == other.size;
    }
};

// Up to count records, one Next call at a time.
std::vector<TEntry> Take(IEnumSTATSTG* enumerator, ULONG count)
{
    std::vector<TEntry> entries;
    STATSTG stat;
    for (ULONG i = 0; i < count && enumerator->Next(1, &stat, nullptr) == S_OK; ++i) {
        entries.push_back({stat.pwcsName, stat.type, stat.cbSize.QuadPart});
        CoTaskMemFree(stat.pwcsName);
    }
    return entries;
}

std::set<TEntry> Elements(IStorage* storage)
{
    ComPtr<IEnumSTATSTG> enumerator;
    EXPECT_EQ(storage->EnumElements(0, nullptr, 0, enumerator.GetAddressOf()), S_OK);
    if (!enumerator)
        return {};
    std::vector<TEntry> all = Take(enumerator.Get(), 1000);
    return {all.begin(), all.end()};
}

std::wstring ErrorDescription()
{
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.GetAddressOf()) != S_OK)
        return L"<none>";
    rt::TBStr text;
    info->GetDescription(text.Out());
    return text.ToWString();
}

class FolderStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        root_ = std::string(temp) + "cfg_fs_" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++counter);
        folder_ = root_ + "\\data";
        ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        storage_ = rt::MakeComObject<TFilesystemStorage>(folder_, false);
    }
    void TearDown() override
    {
        storage_.Reset();
        RemoveTree(root_);
    }

    std::string Path(const std::string& name) const { return folder_ + "\\" + name; }

    std::string root_;   // scratch folder of the test
    std::string folder_; // root_\data, the storage's folder
    ComPtr<TFilesystemStorage> storage_;
};

TEST_F(FolderStorage, CreateChecksTheFolder)
{
    PutFile(root_ + "\\plain.txt", "x");
    struct Case {
        std::string path;
        bool create;
        HRESULT expected; // S_OK: the storage comes into being
    } cases[] = {
        {root_ + "\\plain.txt", true, STG_E_INVALIDNAME},
        {root_ + "\\missing", false, STG_E_FILENOTFOUND},
        {root_ + "\\made", true, S_OK},
        {root_ + "\\no\\parent", true, STG_E_CANTSAVE},
        {folder_ + "\\", false, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            auto storage = rt::MakeComObject<TFilesystemStorage>(c.path, c.create);
            EXPECT_EQ(c.expected, S_OK);
            EXPECT_TRUE(IsFolder(storage->Path()));
            EXPECT_NE(storage->Path().back(), '\\');
        } catch (const EFilesystemStorageError& e) {
            EXPECT_EQ(e.ErrorCode(), c.expected);
        }
    }
    try {
        rt::MakeComObject<TFilesystemStorage>(root_ + "\\missing", false);
        FAIL() << "a missing folder was accepted";
    } catch (const EFilesystemStorageError& e) {
        EXPECT_EQ(e.Message(), "EFilesystemStorageError ($80030002)");
    }
}

TEST_F(FolderStorage, CreateAndOpenResults)
{
    PutFile(Path("existing"), "old");
    ASSERT_TRUE(CreateDirectoryA(Path("sub").c_str(), nullptr));
    const DWORD rw = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    enum Op { CreateStream, OpenStream, CreateStorage, OpenStorage };
    struct Case {
        Op op;
        std::wstring name;
        DWORD mode;
        HRESULT expected;
    } cases[] = {
        {CreateStream, L"existing", rw, STG_E_FILEALREADYEXISTS},
        {CreateStream, L"sub", rw, STG_E_FILEALREADYEXISTS},
        {CreateStorage, L"existing", rw, STG_E_FILEALREADYEXISTS},
        {CreateStream, std::wstring(31, L'a'), rw, S_OK},
        {CreateStream, std::wstring(32, L'b'), rw, STG_E_INVALIDNAME},
        {OpenStream, std::wstring(32, L'b'), STGM_SHARE_EXCLUSIVE, STG_E_INVALIDNAME},
        {CreateStorage, std::wstring(40, L'c'), rw, S_OK},
        {OpenStream, L"sub", STGM_SHARE_EXCLUSIVE, STG_E_FILENOTFOUND},
        {OpenStream, L"missing", STGM_SHARE_EXCLUSIVE, STG_E_FILENOTFOUND},
        {OpenStorage, L"existing", STGM_SHARE_EXCLUSIVE, STG_E_FILENOTFOUND},
        {OpenStorage, L"missing", STGM_SHARE_EXCLUSIVE, STG_E_FILENOTFOUND},
        {OpenStream, L"existing", STGM_READ | STGM_SHARE_DENY_NONE, S_OK},
        {OpenStorage, L"sub", 0, S_OK},
        // Bits that no mode has, and modes a folder cannot honour.
        {CreateStream, L"new1", rw | 0x4, STG_E_INVALIDFLAG},
        {OpenStream, L"existing", STGM_NOSNAPSHOT, STG_E_INVALIDFLAG},
        {CreateStorage, L"new2", rw | STGM_DIRECT_SWMR, STG_E_INVALIDFLAG},
        {CreateStream, L"new3", rw | STGM_TRANSACTED, STG_E_INVALIDFUNCTION},
        {CreateStream, L"new4", rw | STGM_PRIORITY, STG_E_INVALIDFUNCTION},
        {CreateStorage, L"new5", rw | STGM_SIMPLE, STG_E_INVALIDFUNCTION},
        {CreateStorage, L"new6", rw | STGM_PRIORITY, S_OK},
        {OpenStream, L"existing", STGM_CREATE, STG_E_INVALIDFUNCTION},
        {OpenStorage, L"sub", STGM_CREATE, STG_E_INVALIDFUNCTION},
        {OpenStorage, L"sub", STGM_DELETEONRELEASE, STG_E_INVALIDFUNCTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        ComPtr<IStream> stream;
        ComPtr<IStorage> storage;
        HRESULT result = E_FAIL;
        switch (c.op) {
        case CreateStream:
            result = storage_->CreateStream(c.name.c_str(), c.mode, 0, 0, stream.GetAddressOf());
            break;
        case OpenStream:
            result =
                storage_->OpenStream(c.name.c_str(), nullptr, c.mode, 0, stream.GetAddressOf());
            break;
        case CreateStorage:
            result = storage_->CreateStorage(c.name.c_str(), c.mode, 0, 0, storage.GetAddressOf());
            break;
        case OpenStorage:
            result = storage_->OpenStorage(c.name.c_str(), nullptr, c.mode, nullptr, 0,
                                           storage.GetAddressOf());
            break;
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(SUCCEEDED(result), stream || storage);
        if (c.op == CreateStream && c.expected == S_OK) {
            EXPECT_TRUE(Exists(Path(rt::WideToAnsi(c.name))));
        }
        bool creates = c.op == CreateStream || c.op == CreateStorage;
        if (creates && (c.expected == STG_E_INVALIDFLAG || c.expected == STG_E_INVALIDFUNCTION)) {
            EXPECT_FALSE(Exists(Path(rt::WideToAnsi(c.name)))) << "created all the same";
        }
    }
    EXPECT_EQ(FileText(Path("existing")), "old");
    EXPECT_TRUE(IsFolder(Path("sub")));
    EXPECT_FALSE(Exists(Path(std::string(32, 'b'))));
}

TEST_F(FolderStorage, LongStreamNameSetsTheErrorText)
{
    std::wstring name(32, L'n');
    ComPtr<IStream> stream;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(storage_->CreateStream(name.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                     stream.GetAddressOf()),
              STG_E_INVALIDNAME);
    EXPECT_EQ(ErrorDescription(), L"The name " + name + L" is not valid.");
}

TEST_F(FolderStorage, CreateStreamWithCreateReplacesTheElement)
{
    PutFile(Path("file"), "old content");
    ASSERT_TRUE(CreateDirectoryA(Path("folder").c_str(), nullptr));
    PutFile(Path("folder\\inner"), "x");
    PutStream(storage_.Get(), L"file", "new");
    PutStream(storage_.Get(), L"folder", "was a folder");
    EXPECT_EQ(FileText(Path("file")), "new");
    EXPECT_EQ(FileText(Path("folder")), "was a folder");

    ComPtr<IStorage> sub;
    ASSERT_EQ(storage_->CreateStorage(L"file", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                      0, 0, sub.GetAddressOf()),
              S_OK);
    EXPECT_TRUE(IsFolder(Path("file")));
}

// Names that could reach outside the folder are refused by every operation taking a name.
TEST_F(FolderStorage, NamesStayInsideTheFolder)
{
    PutFile(root_ + "\\outside", "keep");
    PutFile(Path("inside"), "x");
    struct Case {
        const wchar_t* name;
        HRESULT expected;
    } cases[] = {
        {L"", STG_E_INVALIDPARAMETER},
        {L"   ", STG_E_INVALIDPARAMETER},
        {L"..", STG_E_INVALIDNAME},
        {L"...", STG_E_INVALIDNAME},
        {L".", STG_E_INVALIDNAME},
        {L"..\\outside", STG_E_INVALIDNAME},
        {L"../outside", STG_E_INVALIDNAME},
        {L"sub\\inside", STG_E_INVALIDNAME},
        {L"inside:stream", STG_E_INVALIDNAME},
        {L"C:outside", STG_E_INVALIDNAME},
    };
    const DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    for (const Case& c : cases) {
        SCOPED_TRACE(rt::WideToAnsi(c.name));
        ComPtr<IStream> stream;
        ComPtr<IStorage> storage;
        EXPECT_EQ(storage_->CreateStream(c.name, mode, 0, 0, stream.GetAddressOf()), c.expected);
        EXPECT_EQ(
            storage_->OpenStream(c.name, nullptr, STGM_SHARE_EXCLUSIVE, 0, stream.GetAddressOf()),
            c.expected);
        EXPECT_EQ(storage_->CreateStorage(c.name, mode, 0, 0, storage.GetAddressOf()), c.expected);
        EXPECT_EQ(storage_->OpenStorage(c.name, nullptr, 0, nullptr, 0, storage.GetAddressOf()),
                  c.expected);
        EXPECT_EQ(storage_->DestroyElement(c.name), c.expected);
        EXPECT_EQ(storage_->RenameElement(c.name, L"renamed"), c.expected);
        EXPECT_EQ(storage_->RenameElement(L"inside", c.name), c.expected);
    }
    EXPECT_EQ(FileText(root_ + "\\outside"), "keep");
    EXPECT_TRUE(IsFolder(folder_));
    EXPECT_EQ(FileText(Path("inside")), "x");
}

TEST_F(FolderStorage, ReservedArgumentsMustBeEmpty)
{
    PutFile(Path("file"), "x");
    ComPtr<IStream> stream;
    ComPtr<IStorage> storage;
    ComPtr<IEnumSTATSTG> enumerator;
    int dummy = 0;
    EXPECT_EQ(storage_->CreateStream(L"a", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 1, 0,
                                     stream.GetAddressOf()),
              STG_E_INVALIDPARAMETER);
    EXPECT_EQ(storage_->OpenStream(L"file", &dummy, STGM_SHARE_EXCLUSIVE, 0, stream.GetAddressOf()),
              STG_E_INVALIDPARAMETER);
    EXPECT_EQ(storage_->OpenStorage(L"file", storage_.Get(), 0, nullptr, 0, storage.GetAddressOf()),
              STG_E_INVALIDPARAMETER);
    EXPECT_EQ(storage_->EnumElements(1, nullptr, 0, enumerator.GetAddressOf()),
              STG_E_INVALIDPARAMETER);
    EXPECT_FALSE(Exists(Path("a")));
}

TEST_F(FolderStorage, StreamsFollowTheirModes)
{
    // Write access, including the write-only mode, reaches the file.
    for (DWORD access : {DWORD(STGM_READWRITE), DWORD(STGM_WRITE)}) {
        ComPtr<IStream> stream;
        ASSERT_EQ(storage_->CreateStream(L"written", STGM_CREATE | access | STGM_SHARE_EXCLUSIVE, 0,
                                         0, stream.GetAddressOf()),
                  S_OK);
        WriteAll(stream.Get(), "payload");
    }
    EXPECT_EQ(FileText(Path("written")), "payload");

    // A stream opened for reading refuses writes and reads what is there.
    ComPtr<IStream> reader;
    ASSERT_EQ(storage_->OpenStream(L"written", nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, 0,
                                   reader.GetAddressOf()),
              S_OK);
    ULONG written = 0;
    EXPECT_NE(reader->Write("x", 1, &written), S_OK);
    EXPECT_EQ(ReadAll(reader.Get()), "payload");

    // Readers that deny writing share the file; an exclusive open does not.
    ComPtr<IStream> second, exclusive, writer;
    EXPECT_EQ(storage_->OpenStream(L"written", nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, 0,
                                   second.GetAddressOf()),
              S_OK);
    EXPECT_EQ(storage_->OpenStream(L"written", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                   exclusive.GetAddressOf()),
              STG_E_ACCESSDENIED);
    EXPECT_EQ(storage_->OpenStream(L"written", nullptr, STGM_READWRITE | STGM_SHARE_DENY_NONE, 0,
                                   writer.GetAddressOf()),
              STG_E_ACCESSDENIED);

    // The stream reports the file's times.
    STATSTG stat;
    ASSERT_EQ(reader->Stat(&stat, STATFLAG_NONAME), S_OK);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(Path("written").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(stat.type, DWORD(STGTY_STREAM));
    EXPECT_EQ(stat.cbSize.QuadPart, 7u);
    EXPECT_EQ(CompareFileTime(&stat.mtime, &data.ftLastWriteTime), 0);
    EXPECT_EQ(CompareFileTime(&stat.ctime, &data.ftCreationTime), 0);

    // The stream answers for ISequentialStream as well.
    ComPtr<ISequentialStream> sequential;
    EXPECT_EQ(reader.As(&sequential), S_OK);
}

// Two readers of one picture of an unpacked branding at once both read it, as two processes
// showing the branding do; a docfile, which opens a stream only with exclusive sharing, is read
// as well.
TEST_F(FolderStorage, BrandingPicturesReadWhileAnotherReaderHoldsThem)
{
    PutFile(Path("Logo.png"), "picture bytes");
    ComPtr<IStream> other;
    ASSERT_EQ(storage_->OpenStream(L"Logo.png", nullptr, 0, 0, other.GetAddressOf()), S_OK);
    rt::TMemoryStream read;
    ASSERT_TRUE(ReadStorageStream(rt::MakeComObject<TFilesystemStorage>(folder_, false).Get(),
                                  "Logo.png", read));
    EXPECT_EQ(std::string(static_cast<const char*>(read.Memory()), read.Size()), "picture bytes");
    EXPECT_EQ(ReadAll(other.Get()), "picture bytes");

    const std::wstring docfileName = rt::AnsiToWide(root_ + "\\Branding.dat");
    {
        ComPtr<IStorage> docfile;
        ASSERT_EQ(StgCreateDocfile(docfileName.c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   docfile.GetAddressOf()),
                  S_OK);
        PutStream(docfile.Get(), L"Logo.png", "packed bytes");
    }
    ComPtr<IStorage> docfile;
    ASSERT_EQ(StgOpenStorage(docfileName.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                             nullptr, 0, docfile.GetAddressOf()),
              S_OK);
    rt::TMemoryStream packed;
    ASSERT_TRUE(ReadStorageStream(docfile.Get(), "Logo.png", packed));
    EXPECT_EQ(std::string(static_cast<const char*>(packed.Memory()), packed.Size()),
              "packed bytes");
}

class FolderEnumeration : public FolderStorage {
protected:
    void SetUp() override
    {
        FolderStorage::SetUp();
        PutFile(Path("three"), "abc");
        PutFile(Path("five"), "abcde");
        ASSERT_TRUE(CreateDirectoryA(Path("folder").c_str(), nullptr));
        PutFile(Path("folder\\inner"), "not listed");
    }
    const std::set<TEntry> expected_ = {
        {L"three", STGTY_STREAM, 3}, {L"five", STGTY_STREAM, 5}, {L"folder", STGTY_STORAGE, 0}};
};

TEST_F(FolderEnumeration, ListsStreamsAndStorages)
{
    EXPECT_EQ(Elements(storage_.Get()), expected_);

    ComPtr<IEnumSTATSTG> enumerator;
    ASSERT_EQ(storage_->EnumElements(0, nullptr, 0, enumerator.GetAddressOf()), S_OK);
    STATSTG records[5] = {};
    ULONG fetched = 0;
    EXPECT_EQ(enumerator->Next(5, records, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 3u);
    for (ULONG i = 0; i < fetched; ++i) {
        EXPECT_EQ(records[i].grfMode, 0u);
        EXPECT_NE(records[i].mtime.dwLowDateTime | records[i].mtime.dwHighDateTime, 0u);
        CoTaskMemFree(records[i].pwcsName);
    }
    EXPECT_EQ(enumerator->Next(1, records, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    ComPtr<IEnumSTATSTG> clone;
    EXPECT_EQ(enumerator->Clone(clone.GetAddressOf()), E_UNEXPECTED);
    EXPECT_FALSE(clone);

    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(Take(enumerator.Get(), 10).size(), 3u);
}

// A copy that cannot be made is E_OUTOFMEMORY, whatever kept it from being made.
TEST_F(FolderEnumeration, CloneOfAVanishedFolderFails)
{
    ComPtr<IStorage> folder;
    ASSERT_EQ(storage_->OpenStorage(L"folder", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                    0, folder.GetAddressOf()),
              S_OK);
    ComPtr<IEnumSTATSTG> enumerator;
    ASSERT_EQ(folder->EnumElements(0, nullptr, 0, enumerator.GetAddressOf()), S_OK);
    ASSERT_EQ(enumerator->Reset(), S_OK);
    ASSERT_TRUE(DeleteFileA(Path("folder\\inner").c_str()));
    ASSERT_TRUE(RemoveDirectoryA(Path("folder").c_str()));
    ComPtr<IEnumSTATSTG> clone;
    EXPECT_EQ(enumerator->Clone(clone.GetAddressOf()), E_OUTOFMEMORY);
    EXPECT_FALSE(clone);
}

TEST_F(FolderEnumeration, SkipAndCloneKeepThePlace)
{
    ComPtr<IEnumSTATSTG> enumerator;
    ASSERT_EQ(storage_->EnumElements(0, nullptr, 0, enumerator.GetAddressOf()), S_OK);
    std::vector<TEntry> first = Take(enumerator.Get(), 1);
    ASSERT_EQ(first.size(), 1u);

    ComPtr<IEnumSTATSTG> clone;
    ASSERT_EQ(enumerator->Clone(clone.GetAddressOf()), S_OK);
    std::vector<TEntry> rest = Take(enumerator.Get(), 10);
    EXPECT_EQ(rest.size(), 2u);
    EXPECT_EQ(Take(clone.Get(), 10), rest);

    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(enumerator->Skip(2), S_OK);
    EXPECT_EQ(Take(enumerator.Get(), 10).size(), 1u);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(enumerator->Skip(4), S_FALSE);
}

TEST_F(FolderEnumeration, MissingFolderIsReported)
{
    ComPtr<IStorage> sub;
    ASSERT_EQ(storage_->OpenStorage(L"folder", nullptr, 0, nullptr, 0, sub.GetAddressOf()), S_OK);
    RemoveTree(Path("folder"));
    ComPtr<IEnumSTATSTG> enumerator;
    EXPECT_EQ(sub->EnumElements(0, nullptr, 0, enumerator.GetAddressOf()), STG_E_FILENOTFOUND);
    EXPECT_FALSE(enumerator);
}

class FolderCopy : public FolderStorage {
protected:
    void SetUp() override
    {
        FolderStorage::SetUp();
        PutFile(Path("Config.ini"), "[Main]\r\nName=Test\r\n");
        ASSERT_TRUE(CreateDirectoryA(Path("Installer").c_str(), nullptr));
        PutFile(Path("Installer\\Commands.ini"), "[Install]\r\n");
        ASSERT_TRUE(CreateDirectoryA(Path("Installer\\Empty").c_str(), nullptr));
    }

    ComPtr<TFilesystemStorage> Target(const std::string& path)
    {
        return rt::MakeComObject<TFilesystemStorage>(path, true);
    }

    static constexpr CLSID classId_ = {
        0x12345678, 0x1234, 0x5678, {0x90, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67}};
};

TEST_F(FolderCopy, RefusesItsOwnFolderAndBelow)
{
    ComPtr<IStorage> installer;
    ASSERT_EQ(storage_->OpenStorage(L"Installer", nullptr, 0, nullptr, 0, installer.GetAddressOf()),
              S_OK);
    auto self = Target(folder_);
    auto upperCase = Target(rt::AnsiUpperCase(folder_) + "\\Installer");
    EXPECT_EQ(storage_->CopyTo(0, nullptr, nullptr, installer.Get()), STG_E_ACCESSDENIED);
    EXPECT_EQ(storage_->CopyTo(0, nullptr, nullptr, upperCase.Get()), STG_E_ACCESSDENIED);
    EXPECT_EQ(storage_->CopyTo(0, nullptr, nullptr, self.Get()), STG_E_ACCESSDENIED);
    EXPECT_EQ(storage_->CopyTo(0, nullptr, nullptr, nullptr), STG_E_INVALIDPARAMETER);
    EXPECT_FALSE(Exists(Path("Installer\\Config.ini")));

    // A sibling whose name begins with this folder's name is another folder.
    auto sibling = Target(folder_ + "2");
    EXPECT_EQ(storage_->CopyTo(0, nullptr, nullptr, sibling.Get()), S_OK);
    EXPECT_EQ(FileText(folder_ + "2\\Installer\\Commands.ini"), "[Install]\r\n");
}

TEST_F(FolderCopy, HonoursExclusions)
{
    const IID streams[] = {IID_IStream};
    const IID storages[] = {IID_IStorage};
    std::wstring excludedName = L"config.INI";
    OLECHAR* names[] = {excludedName.data(), nullptr};
    struct Case {
        const char* folder;
        DWORD iidCount;
        const IID* iids;
        SNB names;
        std::vector<const char*> present, absent;
    } cases[] = {
        {"noStreams",
         1,
         streams,
         nullptr,
         {"Installer", "Installer\\Empty"},
         {"Config.ini", "Installer\\Commands.ini"}},
        {"noStorages", 1, storages, names, {"Config.ini"}, {"Installer"}},
        {"noConfig", 0, nullptr, names, {"Installer\\Commands.ini"}, {"Config.ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string target = root_ + "\\" + c.folder;
        auto destination = Target(target);
        EXPECT_EQ(storage_->CopyTo(c.iidCount, c.iids, c.names, destination.Get()), S_OK);
        for (const char* name : c.present)
            EXPECT_TRUE(Exists(target + "\\" + name)) << name;
        for (const char* name : c.absent)
            EXPECT_FALSE(Exists(target + "\\" + name)) << name;
    }
}

// The platform's own compound file takes the folder's tree, and gives it back.
TEST_F(FolderCopy, RoundTripThroughACompoundFile)
{
    ASSERT_EQ(storage_->SetClass(classId_), S_OK);
    std::wstring docfileName = rt::AnsiToWide(root_ + "\\copy.dat");
    {
        ComPtr<IStorage> docfile;
        ASSERT_EQ(StgCreateDocfile(docfileName.c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   docfile.GetAddressOf()),
                  S_OK);
        ASSERT_EQ(storage_->CopyTo(0, nullptr, nullptr, docfile.Get()), S_OK);
        EXPECT_EQ(StreamText(docfile.Get(), L"Config.ini"), "[Main]\r\nName=Test\r\n");
        ComPtr<IStorage> installer;
        ASSERT_EQ(docfile->OpenStorage(L"Installer", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                       nullptr, 0, installer.GetAddressOf()),
                  S_OK);
        EXPECT_EQ(StreamText(installer.Get(), L"Commands.ini"), "[Install]\r\n");
        STATSTG stat;
        ASSERT_EQ(docfile->Stat(&stat, STATFLAG_NONAME), S_OK);
        EXPECT_TRUE(IsEqualCLSID(stat.clsid, classId_));
    }
    ComPtr<IStorage> docfile;
    ASSERT_EQ(StgOpenStorage(docfileName.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                             nullptr, 0, docfile.GetAddressOf()),
              S_OK);
    std::string back = root_ + "\\back";
    auto destination = Target(back);
    ASSERT_EQ(docfile->CopyTo(0, nullptr, nullptr, destination.Get()), S_OK);
    EXPECT_EQ(FileText(back + "\\Config.ini"), "[Main]\r\nName=Test\r\n");
    EXPECT_EQ(FileText(back + "\\Installer\\Commands.ini"), "[Install]\r\n");
    EXPECT_TRUE(IsFolder(back + "\\Installer\\Empty"));
    STATSTG stat;
    ASSERT_EQ(destination->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_TRUE(IsEqualCLSID(stat.clsid, classId_));
}

TEST_F(FolderCopy, MoveElementTo)
{
    auto other = Target(root_ + "\\other");
    PutFile(root_ + "\\other\\Taken", "there before");
    ComPtr<IStorage> installer;
    ASSERT_EQ(storage_->OpenStorage(L"Installer", nullptr, 0, nullptr, 0, installer.GetAddressOf()),
              S_OK);
    struct Case {
        const wchar_t* name;
        IStorage* destination;
        const wchar_t* newName;
        DWORD flags;
        HRESULT expected;
    } cases[] = {
        {L"Config.ini", other.Get(), L"Copied.ini", STGMOVE_COPY, S_OK},
        {L"Config.ini", other.Get(), L"Moved.ini", STGMOVE_MOVE, S_OK},
        {L"Installer", other.Get(), L"Installer", STGMOVE_MOVE, S_OK},
        {L"Missing", other.Get(), L"Missing", STGMOVE_COPY, STG_E_FILENOTFOUND},
        {L"Taken", other.Get(), L"Taken", STGMOVE_COPY, STG_E_FILENOTFOUND},
        {L"", other.Get(), L"x", STGMOVE_COPY, STG_E_INVALIDPARAMETER},
        {L"Missing", other.Get(), L"", STGMOVE_COPY, STG_E_INVALIDPARAMETER},
        {L"Missing", nullptr, L"x", STGMOVE_COPY, STG_E_INVALIDPARAMETER},
        {L"Missing", other.Get(), L"x", 2, STG_E_INVALIDFLAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(storage_->MoveElementTo(c.name, c.destination, c.newName, c.flags), c.expected);
    }
    installer.Reset();
    EXPECT_EQ(FileText(root_ + "\\other\\Copied.ini"), "[Main]\r\nName=Test\r\n");
    EXPECT_EQ(FileText(root_ + "\\other\\Moved.ini"), "[Main]\r\nName=Test\r\n");
    EXPECT_EQ(FileText(root_ + "\\other\\Installer\\Commands.ini"), "[Install]\r\n");
    EXPECT_FALSE(Exists(Path("Config.ini")));
    EXPECT_FALSE(Exists(Path("Installer")));

    // Into an element that exists, into this folder and onto itself.
    PutFile(Path("Taken"), "mine");
    EXPECT_EQ(storage_->MoveElementTo(L"Taken", other.Get(), L"Taken", STGMOVE_MOVE),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(storage_->MoveElementTo(L"Taken", storage_.Get(), L"Other", STGMOVE_COPY),
              STG_E_ACCESSDENIED);
    EXPECT_EQ(storage_->MoveElementTo(L"Taken", storage_.Get(), L"Taken", STGMOVE_MOVE),
              STG_E_ACCESSDENIED);
    EXPECT_EQ(FileText(Path("Taken")), "mine");
    EXPECT_EQ(FileText(root_ + "\\other\\Taken"), "there before");
}

TEST_F(FolderStorage, StatDescribesTheFolder)
{
    const CLSID classId = {0xA, 0xB, 0xC, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_EQ(storage_->SetClass(classId), S_OK);
    ASSERT_EQ(storage_->SetStateBits(0xF0F0, 0xFFFFFFFF), S_OK);
    ASSERT_EQ(storage_->SetStateBits(0x000F, 0x00FF), S_OK);

    STATSTG stat;
    ASSERT_EQ(storage_->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    ASSERT_NE(stat.pwcsName, nullptr);
    EXPECT_STREQ(stat.pwcsName, L"data");
    CoTaskMemFree(stat.pwcsName);
    EXPECT_EQ(stat.type, DWORD(STGTY_STORAGE));
    EXPECT_EQ(stat.grfMode, DWORD(STGM_READWRITE | STGM_SHARE_DENY_NONE));
    EXPECT_TRUE(IsEqualCLSID(stat.clsid, classId));
    EXPECT_EQ(stat.grfStateBits, 0xF00Fu);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(folder_.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&stat.ctime, &data.ftCreationTime), 0);

    ASSERT_EQ(storage_->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.pwcsName, nullptr);
    EXPECT_EQ(storage_->Stat(&stat, 2), STG_E_INVALIDFLAG);

    rt::TBStr path;
    ASSERT_EQ(storage_->GetPath(path.Out()), S_OK);
    EXPECT_EQ(path.ToString(), folder_);
}

TEST_F(FolderStorage, DestroyRenameAndTimes)
{
    ASSERT_TRUE(CreateDirectoryA(Path("tree").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(Path("tree\\deeper").c_str(), nullptr));
    PutFile(Path("tree\\deeper\\locked"), "x");
    SetFileAttributesA(Path("tree\\deeper\\locked").c_str(), FILE_ATTRIBUTE_READONLY);
    PutFile(Path("file"), "x");
    PutFile(Path("other"), "y");

    EXPECT_EQ(storage_->DestroyElement(L"tree"), S_OK);
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_EQ(storage_->DestroyElement(L"tree"), STG_E_FILENOTFOUND);

    EXPECT_EQ(storage_->RenameElement(L"missing", L"new"), STG_E_FILENOTFOUND);
    EXPECT_EQ(storage_->RenameElement(L"file", L"other"), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(storage_->RenameElement(L"file", L"renamed"), S_OK);
    EXPECT_EQ(FileText(Path("renamed")), "x");
    EXPECT_EQ(FileText(Path("other")), "y");

    FILETIME when = {0x12340000, 0x01D00000};
    for (const wchar_t* name : {L"renamed", L""}) {
        SCOPED_TRACE(rt::WideToAnsi(name));
        ASSERT_EQ(storage_->SetElementTimes(name, &when, nullptr, &when), S_OK);
        WIN32_FILE_ATTRIBUTE_DATA data;
        std::string path = *name ? Path(rt::WideToAnsi(name)) : folder_;
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &when), 0);
        EXPECT_EQ(CompareFileTime(&data.ftCreationTime, &when), 0);
    }
    EXPECT_EQ(storage_->SetElementTimes(L"missing", &when, &when, &when), STG_E_FILENOTFOUND);
}

} // namespace

} // namespace filesystemstorage_test
