#include "network/repository/qpxfilestream.h"
#include "tests/network/repositorytest.h"

#include <gtest/gtest.h>

namespace qpxfilestream_test {

namespace {

int64_t SizeOnDisk(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(QPXFileStream, ReadsUpToTheEndAndNothingPastIt)
{
    TTestFolder folder;
    std::string path = folder.Path() + "ten.bin";
    WriteBytes(path, "0123456789");
    TQPXFileStream stream(W(path), fsamRead, fssShareRead, fsdOpenExisting);
    char buffer[100] = {};
    EXPECT_EQ(stream.Read(buffer, 100), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(stream.Read(buffer, 100), 0);
    EXPECT_EQ(stream.Seek(int64_t(20), rt::soBeginning), 20);
    EXPECT_EQ(stream.Read(buffer, 100), 0);
    stream.Seek(int64_t(-3), rt::soEnd);
    EXPECT_EQ(stream.Read(buffer, 100), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
}

TEST(QPXFileStream, ReadOnlyStreamRefusesWrites)
{
    TTestFolder folder;
    std::string path = folder.Path() + "ro.bin";
    WriteBytes(path, "abc");
    TQPXFileStream stream(W(path), fsamRead, 0, fsdOpenExisting);
    try {
        stream.Write("x", 1);
        FAIL() << "no error";
    } catch (const EQPXFileStreamWriteAccessError& e) {
        EXPECT_EQ(e.Message(), "File not create with write permissions.");
    }
}

TEST(QPXFileStream, MissingFileIsACreateError)
{
    TTestFolder folder;
    try {
        TQPXFileStream stream(folder.WPath() + L"missing.bin", fsamRead, 0, fsdOpenExisting);
        FAIL() << "no error";
    } catch (const EQPXFileStreamFileCreateError& e) {
        EXPECT_EQ(e.Message().rfind("Error while creating the file: ", 0), 0u) << e.Message();
    }
}

TEST(QPXFileStream, GrowsInIncrementsAndEndsAtItsLogicalSize)
{
    TTestFolder folder;
    std::string path = folder.Path() + "grow.bin";
    {
        TQPXFileStream stream(W(path), fsamReadWrite, 0, fsdCreateAlways, 65536);
        EXPECT_EQ(stream.Write("x", 1), 1);
        EXPECT_EQ(stream.Size(), 1);
        EXPECT_EQ(SizeOnDisk(path), 65536);
        stream.Flush();
        EXPECT_EQ(SizeOnDisk(path), 1);
        // Writing on after a flush grows the file again; destruction cuts it back.
        stream.Seek(int64_t(0), rt::soEnd);
        std::string more(100000, 'y');
        EXPECT_EQ(stream.Write(more.data(), static_cast<int32_t>(more.size())), 100000);
        EXPECT_EQ(SizeOnDisk(path), 131072);
    }
    EXPECT_EQ(SizeOnDisk(path), 100001);
    std::string content = ReadAll(path);
    EXPECT_EQ(content[0], 'x');
    EXPECT_EQ(content.substr(1), std::string(100000, 'y'));
}

TEST(QPXFileStream, SharedStreamCannotChangeTheFileSize)
{
    TTestFolder folder;
    std::string path = folder.Path() + "shared.bin";
    WriteBytes(path, "abc");
    TQPXFileStream stream(W(path), fsamReadWrite, fssShareRead, fsdOpenExisting);
    stream.Seek(int64_t(0), rt::soBeginning);
    EXPECT_EQ(stream.Write("XY", 2), 2); // inside the file: no size change
    stream.Seek(int64_t(0), rt::soEnd);
    try {
        stream.Write("z", 1);
        FAIL() << "no error";
    } catch (const EQPXFileStreamChangeFileSizeNotExclusiveError& e) {
        EXPECT_EQ(e.Message(), "Cannot change the file size when file is shared.");
    }
    stream.Flush();
    EXPECT_EQ(ReadAll(path), "XYc");
}

TEST(QPXFileStream, ReusesTheViewInsideOneGranularityUnit)
{
    TTestFolder folder;
    std::string path = folder.Path() + "views.bin";
    std::string content(3 * 65536, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    WriteBytes(path, content);
    TQPXFileStream stream(W(path), fsamRead, fssShareRead, fsdOpenExisting);
    char buffer[16];
    stream.Read(buffer, 16);
    stream.Seek(int64_t(1000), rt::soBeginning);
    stream.Read(buffer, 16);
    EXPECT_EQ(stream.ViewMapCount(), 1u);
    stream.Seek(int64_t(65536 + 5), rt::soBeginning);
    stream.Read(buffer, 16);
    EXPECT_EQ(stream.ViewMapCount(), 2u);
    EXPECT_EQ(std::string(buffer, 16), content.substr(65536 + 5, 16));
    // A read across a unit boundary is served whole.
    std::string across(200, '\0');
    stream.Seek(int64_t(2 * 65536 - 100), rt::soBeginning);
    EXPECT_EQ(stream.Read(across.data(), 200), 200);
    EXPECT_EQ(across, content.substr(2 * 65536 - 100, 200));
}

} // namespace

}  // namespace qpxfilestream_test
