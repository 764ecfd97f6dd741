#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace streams_test {

using namespace rt;
using Microsoft::WRL::ComPtr;

namespace {

// A scratch folder of its own for each test, removed with everything in it afterwards.
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "streams_test_" + std::to_string(GetCurrentProcessId()) +
                  "_" + std::to_string(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    }
    void TearDown() override
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                DeleteFileA((folder_ + "\\" + found.cFileName).c_str());
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(folder_.c_str());
    }
    std::string Path(const char* name) const { return folder_ + "\\" + name; }
    void MakeFile(const std::string& path, const std::string& content) const
    {
        TFileStream file(path, fmCreate);
        file.WriteBuffer(content.data(), static_cast<int32_t>(content.size()));
    }

    std::string folder_;
};

LARGE_INTEGER Signed(int64_t value)
{
    LARGE_INTEGER result;
    result.QuadPart = value;
    return result;
}

ULARGE_INTEGER Unsigned(uint64_t value)
{
    ULARGE_INTEGER result;
    result.QuadPart = value;
    return result;
}

std::string ReadAll(TStream& stream)
{
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

} // namespace

// --- file and handle streams ------------------------------------------------------------------

TEST_F(FileStreamTest, SeekSizeAndSetSizeOnAFile)
{
    std::string path = Path("data.bin");
    {
        TFileStream file(path, fmCreate);
        file.WriteBuffer("0123456789", 10);
        EXPECT_EQ(file.Size(), 10);
        EXPECT_EQ(file.Position(), 10);

        // Cutting moves a position past the new end back to it; growing keeps the position
        // and fills with zeros.
        file.SetSize(4);
        EXPECT_EQ(file.Size(), 4);
        EXPECT_EQ(file.Position(), 4);
        file.Seek(int64_t(1), soBeginning);
        file.SetSize(8);
        EXPECT_EQ(file.Size(), 8);
        EXPECT_EQ(file.Position(), 1);
        char buffer[8] = {};
        EXPECT_EQ(file.Read(buffer, 8), 7);
        EXPECT_EQ(std::string(buffer, 7), std::string("123\0\0\0\0", 7));

        EXPECT_EQ(file.Seek(int64_t(-2), soEnd), 6);
        EXPECT_EQ(file.Seek(int64_t(-1), soCurrent), 5);
        EXPECT_EQ(file.Seek(int64_t(-1), soBeginning), -1); // the position stays
        EXPECT_EQ(file.Position(), 5);
        EXPECT_EQ(file.Seek(int32_t(3), 0), 3);

        // Positions past 4 GB need no data there.
        const int64_t past4G = (int64_t(5) << 30) + 7;
        EXPECT_EQ(file.Seek(past4G, soBeginning), past4G);
        EXPECT_EQ(file.Position(), past4G);
        EXPECT_EQ(file.Size(), 8);
    }

    // fmCreate on an existing file empties it.
    EXPECT_EQ(TFileStream(path, fmCreate).Size(), 0);
}

// A wide name reaches a file whose name holds letters the code page lacks.
TEST_F(FileStreamTest, WideNameOutsideTheCodePage)
{
    const std::wstring path = AnsiToWide(folder_) + L"\\\u6771\u4eac.txt";
    {
        TFileStream file(path, fmCreate);
        file.WriteBuffer("content", 7);
        EXPECT_EQ(file.WideFileName(), path);
    }
    {
        TFileStream file(path, fmOpenRead | fmShareDenyWrite);
        EXPECT_EQ(ReadAll(file), "content");
    }
    EXPECT_THROW(TFileStream(path + L"x", fmOpenRead), EFOpenError);
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST_F(FileStreamTest, ReadOnlyFileRefusesWritesAndResizing)
{
    std::string path = Path("read-only.txt");
    MakeFile(path, "content");

    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(file.FileName(), path);
    EXPECT_EQ(ReadAll(file), "content");
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_THROW(file.WriteBuffer("x", 1), EWriteError);
    file.Seek(int64_t(3), soBeginning);
    DWORD code = 0;
    try {
        file.SetSize(2);
        ADD_FAILURE() << "SetSize on a read-only file succeeded";
    } catch (const EOSError& e) {
        code = e.ErrorCode(); // access denied on Windows, invalid parameter on Wine
    }
    EXPECT_NE(code, 0u);
    EXPECT_EQ(file.Size(), 7);
    EXPECT_EQ(file.Position(), 3);

    // Through the IStream adapter the failure keeps its Windows code.
    ComPtr<IStream> stream = new TStreamAdapter(&file);
    EXPECT_EQ(stream->SetSize(Unsigned(2)), HRESULT_FROM_WIN32(code));
}

TEST_F(FileStreamTest, OpenAndCreateFailuresNameTheFileAndTheReason)
{
    std::string missing = Path("missing.txt");
    std::string inMissingFolder = Path("no-such-folder\\new.txt");
    std::string present = Path("present.txt");
    MakeFile(present, "x");

    struct Case {
        std::string file;
        uint16_t mode;
        bool create;
        DWORD reason;
    } cases[] = {
        {missing, fmOpenRead | fmShareDenyNone, false, ERROR_FILE_NOT_FOUND},
        {inMissingFolder, fmCreate, true, ERROR_PATH_NOT_FOUND},
        {inMissingFolder, fmCreate | fmShareDenyWrite, true, ERROR_PATH_NOT_FOUND},
        {present, fmOpenReadWrite | 0x50, false, ERROR_INVALID_PARAMETER},
        {present, 0x0003, false, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " mode " + std::to_string(c.mode));
        std::string expected =
            std::string(c.create ? "Cannot create file \"" : "Cannot open file \"") + c.file +
            "\". " + SysErrorMessage(c.reason);
        try {
            TFileStream file(c.file, c.mode);
            ADD_FAILURE() << "opened";
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(c.create);
            EXPECT_EQ(e.Message(), expected);
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.create);
            EXPECT_EQ(e.Message(), expected);
        }
    }
}

TEST_F(FileStreamTest, ShareModesDecideWhetherASecondOpenSucceeds)
{
    std::string path = Path("shared.txt");
    MakeFile(path, "shared");

    struct Case {
        uint16_t first;
        uint16_t second;
        bool secondOpens;
    } cases[] = {
        {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
        {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
        {fmOpenRead | fmShareDenyNone, fmOpenWrite | fmShareDenyNone, true},
        {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
        {fmOpenRead | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
        {fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
        {fmOpenRead | fmShareCompat, fmOpenRead | fmShareDenyNone, false},
        // The second asks to deny writing, but the first already writes.
        {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
        {fmCreate, fmOpenRead | fmShareDenyNone, false},
        {fmCreate | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
        {fmCreate | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("first " + std::to_string(c.first) + ", second " + std::to_string(c.second));
        TFileStream first(path, c.first);
        if (c.secondOpens) {
            EXPECT_NO_THROW(TFileStream(path, c.second));
        } else {
            try {
                TFileStream second(path, c.second);
                ADD_FAILURE() << "second open succeeded";
            } catch (const EFOpenError& e) {
                EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\". " +
                                           SysErrorMessage(ERROR_SHARING_VIOLATION));
            }
        }
    }
}

TEST_F(FileStreamTest, HandleStreamLeavesTheHandleOpen)
{
    std::string path = Path("handle.txt");
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    {
        THandleStream stream(handle);
        EXPECT_EQ(stream.Handle(), handle);
        stream.WriteBuffer("abc", 3);
        EXPECT_EQ(ReadAll(stream), "abc");
    }
    LARGE_INTEGER size;
    EXPECT_TRUE(GetFileSizeEx(handle, &size));
    EXPECT_EQ(size.QuadPart, 3);
    EXPECT_TRUE(CloseHandle(handle));
}

// --- string stream ----------------------------------------------------------------------------

TEST(StringStream, WriteEndsTheStringAfterTheWrittenBytes)
{
    struct Case {
        const char* initial;
        int64_t position;
        const char* written;
        const char* result;
    } cases[] = {
        {"Hello, world", 7, "W", "Hello, W"},
        {"abc", 3, "def", "abcdef"},
        {"abc", 1, "", "a"},
        {"", 0, "xyz", "xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        TStringStream stream(c.initial);
        stream.Seek(c.position, soBeginning);
        stream.WriteString(c.written);
        EXPECT_EQ(stream.DataString(), c.result);
        EXPECT_EQ(stream.Position(), static_cast<int64_t>(std::string(c.result).size()));
    }
}

TEST(StringStream, ReadSeekAndSetSizeStayWithinTheString)
{
    TStringStream stream("0123456789");
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.ReadString(4), "0123");
    char buffer[16];
    EXPECT_EQ(stream.Read(buffer, 16), 6);
    EXPECT_EQ(stream.ReadString(1), "");

    struct Case {
        int64_t offset;
        TSeekOrigin origin;
        int64_t position;
    } seeks[] = {
        {3, soBeginning, 3}, {2, soCurrent, 5},   {-1, soEnd, 9},
        {5, soEnd, 10},      {-20, soCurrent, 0}, {-4, soBeginning, 0},
    };
    for (const Case& c : seeks)
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.position) << c.offset << "/" << c.origin;

    stream.Seek(int64_t(8), soBeginning);
    stream.SetSize(5);
    EXPECT_EQ(stream.DataString(), "01234");
    EXPECT_EQ(stream.Position(), 5);
    stream.SetSize(7);
    EXPECT_EQ(stream.DataString(), std::string("01234\0\0", 7));
    EXPECT_EQ(stream.Position(), 5);
}

// --- resource stream --------------------------------------------------------------------------

TEST(ResourceStream, FindsResourcesByNameOrIdAndTypeNameOrId)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    TResourceStream named(instance, "CONFIGOVERRIDE", "RC_DATA");
    EXPECT_EQ(ReadAll(named), "[Settings]\r\nName=Value\r\n");
    TResourceStream fromString(instance, std::string("CONFIGOVERRIDE"), "RC_DATA");
    EXPECT_EQ(fromString.Size(), named.Size());

    TResourceStream byId(instance, 101, MAKEINTRESOURCEA(10)); // RT_RCDATA
    EXPECT_EQ(ReadAll(byId), std::string("id-101\0\1", 8));
    TResourceStream byIdPointer(instance, MAKEINTRESOURCEA(101), RT_RCDATA);
    EXPECT_EQ(byIdPointer.Memory(), byId.Memory());

    EXPECT_THROW(named.Write("x", 1), EStreamError);
    EXPECT_EQ(ReadAll(named), "[Settings]\r\nName=Value\r\n");
}

TEST(ResourceStream, MissingResourceNamesIt)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    struct Case {
        LPCSTR name;
        LPCSTR type;
        const char* message;
    } cases[] = {
        {"MISSING", "RC_DATA", "Resource MISSING not found"},
        // A type name is not the numeric type of the same meaning.
        {"CONFIGOVERRIDE", RT_RCDATA, "Resource CONFIGOVERRIDE not found"},
        {MAKEINTRESOURCEA(101), "RC_DATA", "Resource 101 not found"},
        {MAKEINTRESOURCEA(999), RT_RCDATA, "Resource 999 not found"},
    };
    for (const Case& c : cases) {
        try {
            TResourceStream stream(instance, c.name, c.type);
            ADD_FAILURE() << c.message << ": found";
        } catch (const EResNotFound& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// --- IStream adapter --------------------------------------------------------------------------

namespace {

// Tells whether it was destroyed.
class TracedStream : public TStringStream {
public:
    TracedStream(std::string data, bool& destroyed)
        : TStringStream(std::move(data)), destroyed_(destroyed)
    {
    }
    ~TracedStream() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

ComPtr<IStream> HGlobalStream(const std::string& content)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ULONG written = 0;
    stream->Write(content.data(), static_cast<ULONG>(content.size()), &written);
    stream->Seek(Signed(0), STREAM_SEEK_SET, nullptr);
    return stream;
}

std::string HGlobalContent(IStream* stream)
{
    HGLOBAL memory = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(stream, &memory), S_OK);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string text(static_cast<const char*>(GlobalLock(memory)), stat.cbSize.QuadPart);
    GlobalUnlock(memory);
    return text;
}

} // namespace

TEST(StreamAdapter, OwnershipAndInterfaces)
{
    bool destroyed = false;
    {
        ComPtr<IStream> stream = new TStreamAdapter(new TracedStream("x", destroyed), soOwned);
        struct Case {
            const IID& iid;
            HRESULT result;
        } cases[] = {
            {IID_IUnknown, S_OK},          {IID_ISequentialStream, S_OK},       {IID_IStream, S_OK},
            {IID_IStorage, E_NOINTERFACE}, {IID_IPersistStream, E_NOINTERFACE},
        };
        for (const Case& c : cases) {
            void* object = reinterpret_cast<void*>(1);
            EXPECT_EQ(stream->QueryInterface(c.iid, &object), c.result);
            if (c.result == S_OK) {
                EXPECT_EQ(object, static_cast<void*>(stream.Get()));
                static_cast<IUnknown*>(object)->Release();
            } else {
                EXPECT_EQ(object, nullptr);
            }
        }
        EXPECT_EQ(stream->QueryInterface(IID_IStream, nullptr), E_POINTER);
    }
    EXPECT_TRUE(destroyed);

    bool referenceDestroyed = false;
    TracedStream kept("y", referenceDestroyed);
    ComPtr<IStream>(new TStreamAdapter(&kept)).Reset();
    EXPECT_FALSE(referenceDestroyed);
}

TEST(StreamAdapter, ReadWriteSeekAndStatThroughIStream)
{
    auto* memory = new TMemoryStream;
    memory->WriteBuffer("0123456789", 10);
    memory->SetPosition(0);
    ComPtr<IStream> stream = new TStreamAdapter(memory, soOwned);

    char buffer[16] = {};
    ULONG count = 0;
    EXPECT_EQ(stream->Read(buffer, 4, &count), S_OK);
    EXPECT_EQ(std::string(buffer, count), "0123");
    EXPECT_EQ(stream->Read(buffer, 16, &count), S_OK); // the end gives a short count
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(stream->Read(nullptr, 1, &count), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream->Write(nullptr, 1, &count), STG_E_INVALIDPOINTER);

    struct Case {
        int64_t move;
        DWORD origin;
        HRESULT result;
        uint64_t position; // after the call
    } seeks[] = {
        {3, STREAM_SEEK_SET, S_OK, 3},
        {2, STREAM_SEEK_CUR, S_OK, 5},
        {-1, STREAM_SEEK_END, S_OK, 9},
        {-20, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 9},
        {-1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 9},
        {0, 3, STG_E_INVALIDFUNCTION, 9},
        {5, STREAM_SEEK_END, S_OK, 15},
        {2, STREAM_SEEK_SET, S_OK, 2},
    };
    for (const Case& c : seeks) {
        SCOPED_TRACE(std::to_string(c.move) + "/" + std::to_string(c.origin));
        ULARGE_INTEGER position = Unsigned(12345);
        EXPECT_EQ(stream->Seek(Signed(c.move), c.origin, &position), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(position.QuadPart, c.position);
        }
        EXPECT_EQ(memory->Position(), static_cast<int64_t>(c.position));
    }

    EXPECT_EQ(stream->Write("AB", 2, &count), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(stream->SetSize(Unsigned(6)), S_OK);
    EXPECT_EQ(std::string(static_cast<char*>(memory->Memory()), 6), "01AB45");

    for (DWORD flags : {DWORD(STATFLAG_DEFAULT), DWORD(STATFLAG_NONAME)}) {
        STATSTG stat;
        std::memset(&stat, 0xCC, sizeof stat);
        EXPECT_EQ(stream->Stat(&stat, flags), S_OK);
        EXPECT_EQ(stat.type, DWORD(STGTY_STREAM));
        EXPECT_EQ(stat.cbSize.QuadPart, 6u);
        EXPECT_EQ(stat.pwcsName, nullptr);
        EXPECT_EQ(stat.grfLocksSupported, 0u);
    }
    EXPECT_EQ(stream->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);

    EXPECT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(stream->Revert(), S_OK);
    EXPECT_EQ(stream->LockRegion(Unsigned(0), Unsigned(1), LOCK_WRITE), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->UnlockRegion(Unsigned(0), Unsigned(1), LOCK_WRITE), STG_E_INVALIDFUNCTION);
    IStream* clone = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);
}

TEST(StreamAdapter, FailuresOfTheStreamBecomeHResults)
{
    // A fixed block takes no bytes and keeps its size.
    TCustomMemoryStream fixed;
    ComPtr<IStream> stream = new TStreamAdapter(&fixed);
    ULONG count = 99;
    EXPECT_EQ(stream->Write("x", 1, &count), STG_E_MEDIUMFULL);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stream->SetSize(Unsigned(4)), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->SetSize(Unsigned(~0ull)), STG_E_INVALIDFUNCTION);

    // Exceptions never leave the interface.
    TResourceStream resource(GetModuleHandleA(nullptr), "CONFIGOVERRIDE", "RC_DATA");
    ComPtr<IStream> readOnly = new TStreamAdapter(&resource);
    EXPECT_EQ(readOnly->Write("x", 1, &count), STG_E_CANTSAVE);
}

TEST(StreamAdapter, CopyToAndFromAnHGlobalStream)
{
    ComPtr<IStream> stream = new TStreamAdapter(new TStringStream("0123456789"), soOwned);
    ComPtr<IStream> target = HGlobalStream("");

    ULARGE_INTEGER read, written;
    stream->Seek(Signed(2), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(stream->CopyTo(target.Get(), Unsigned(5), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 5u);
    EXPECT_EQ(written.QuadPart, 5u);
    // All that is left, however much is asked.
    EXPECT_EQ(stream->CopyTo(target.Get(), Unsigned(~0ull), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 3u);
    EXPECT_EQ(written.QuadPart, 3u);
    EXPECT_EQ(HGlobalContent(target.Get()), "23456789");
    EXPECT_EQ(stream->CopyTo(nullptr, Unsigned(1), &read, &written), STG_E_INVALIDPOINTER);

    // The other way round, the system's stream writes into the adapter.
    auto* text = new TStringStream;
    ComPtr<IStream> into = new TStreamAdapter(text, soOwned);
    ComPtr<IStream> source = HGlobalStream("from hglobal");
    EXPECT_EQ(source->CopyTo(into.Get(), Unsigned(~0ull), &read, &written), S_OK);
    EXPECT_EQ(written.QuadPart, 12u);
    EXPECT_EQ(text->DataString(), "from hglobal");

    // A target that takes nothing stops the copy with its failure.
    TCustomMemoryStream fixed;
    ComPtr<IStream> full = new TStreamAdapter(&fixed);
    stream->Seek(Signed(0), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(stream->CopyTo(full.Get(), Unsigned(4), &read, &written), STG_E_MEDIUMFULL);
    EXPECT_EQ(read.QuadPart, 4u);
    EXPECT_EQ(written.QuadPart, 0u);
}

// --- TStream over IStream ---------------------------------------------------------------------

TEST(OleStream, MapsTheStreamCallsOntoIStream)
{
    ComPtr<IStream> hglobal = HGlobalStream("");
    {
        TOleStream stream(hglobal.Get());
        EXPECT_EQ(stream.GetIStream(), hglobal.Get());
        // It holds its own reference.
        hglobal->AddRef();
        EXPECT_EQ(hglobal->Release(), 2u);

        stream.WriteBuffer("abcdef", 6);
        EXPECT_EQ(stream.Size(), 6);
        EXPECT_EQ(stream.Position(), 6);
        EXPECT_EQ(stream.Seek(int64_t(-2), soEnd), 4);
        EXPECT_EQ(stream.Seek(int32_t(-1), 1), 3);
        char buffer[8];
        EXPECT_EQ(stream.Read(buffer, 8), 3);
        EXPECT_EQ(std::string(buffer, 3), "def");
        stream.SetSize(2);
        EXPECT_EQ(HGlobalContent(hglobal.Get()), "ab");

        try {
            stream.Seek(int64_t(-10), soBeginning);
            FAIL() << "seek before the start succeeded";
        } catch (const EOleSysError& e) {
            EXPECT_TRUE(FAILED(e.ErrorCode()));
        }
    }
    hglobal->AddRef();
    EXPECT_EQ(hglobal->Release(), 1u);
}

TEST(OleStream, RoundTripThroughTheAdapter)
{
    // TStream -> IStream -> TStream: what one side writes the other stores.
    TStringStream text("start");
    ComPtr<IStream> adapter = new TStreamAdapter(&text);
    TOleStream stream(adapter.Get());
    stream.Seek(int64_t(0), soEnd);
    stream.WriteBuffer("+more", 5);
    EXPECT_EQ(text.DataString(), "start+more");
    EXPECT_EQ(ReadAll(stream), "start+more");
    TCustomMemoryStream fixed;
    TOleStream full(ComPtr<IStream>(new TStreamAdapter(&fixed)).Get());
    EXPECT_THROW(full.WriteBuffer("x", 1), EOleSysError);
}

}  // namespace streams_test
