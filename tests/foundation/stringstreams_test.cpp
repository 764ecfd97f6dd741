#include "foundation/streams/stringstreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace stringstreams_test {

TEST(QPXStringStream, WritesOverwriteAndOnlyLengthen)
{
    TQPXStringStream stream("abcd");
    EXPECT_EQ(stream.Seek(int64_t(1), rt::soBeginning), 1);
    EXPECT_EQ(stream.Write("XY", 2), 2);
    EXPECT_EQ(stream.DataString(), "aXYd");
    EXPECT_EQ(stream.Position(), 3);

    stream.WriteString("123");
    EXPECT_EQ(stream.DataString(), "aXY123");
    EXPECT_EQ(stream.Size(), 6);

    char buffer[8] = {};
    stream.Seek(2, 0);
    EXPECT_EQ(stream.Read(buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 4), "Y123");
    EXPECT_EQ(stream.Read(buffer, 8), 0);
}

TEST(QPXStringStream, SeeksClampToTheData)
{
    struct Case {
        int64_t start, offset;
        int origin;
        int64_t expected;
    } cases[] = {
        {0, 10, 0, 4}, {0, -3, 0, 0}, {2, 1, 1, 3}, {2, -5, 1, 0}, {0, -1, 2, 3}, {0, 2, 2, 4},
    };
    for (const Case& c : cases) {
        TQPXStringStream stream("abcd");
        stream.Seek(c.start, rt::soBeginning);
        EXPECT_EQ(stream.Seek(c.offset, static_cast<rt::TSeekOrigin>(c.origin)), c.expected)
            << c.start << " " << c.offset << " " << c.origin;
    }
}

TEST(QPXStringStream, SetSizePullsThePositionBack)
{
    TQPXStringStream stream("abcdef");
    stream.Seek(0, 2);
    stream.SetSize(2);
    EXPECT_EQ(stream.DataString(), "ab");
    EXPECT_EQ(stream.Position(), 2);
    stream.WriteString("Z");
    EXPECT_EQ(stream.DataString(), "abZ");
}

TEST(QPXBufferedStringStream, GrowsInWholeBlocksAndKeepsOnlyTheData)
{
    TQPXBufferedStringStream stream("abc", 4);
    EXPECT_EQ(stream.BlockCount(), 1);
    EXPECT_EQ(stream.Size(), 3);
    stream.WriteString("defgh"); // 8 bytes: 8 div 4 + 1 = 3 blocks
    EXPECT_EQ(stream.BlockCount(), 3);
    EXPECT_EQ(stream.DataString(), "abcdefgh");
    EXPECT_EQ(stream.Size(), 8);

    // Reads and seeks stop at the data, not at the end of the buffer.
    EXPECT_EQ(stream.Seek(int64_t(100), rt::soBeginning), 8);
    char buffer[16];
    EXPECT_EQ(stream.Read(buffer, 16), 0);
    stream.Seek(6, 0);
    EXPECT_EQ(stream.Read(buffer, 16), 2);

    // Overwriting inside the data does not make the data longer.
    stream.Seek(1, 0);
    stream.WriteString("XY");
    EXPECT_EQ(stream.DataString(), "aXYdefgh");
    EXPECT_EQ(stream.Size(), 8);
}

TEST(QPXBufferedStringStream, SetSizeOnlyShrinks)
{
    TQPXBufferedStringStream stream("abcdefghij", 4);
    stream.SetSize(100);
    EXPECT_EQ(stream.DataString(), "abcdefghij");
    stream.SetSize(5);
    EXPECT_EQ(stream.DataString(), "abcde");
    EXPECT_EQ(stream.BlockCount(), 2);
    EXPECT_EQ(stream.Position(), 5);
    stream.WriteString("Z");
    EXPECT_EQ(stream.DataString(), "abcdeZ");
}

TEST(QPXWideStringStream, WritesInsertAtThePosition)
{
    TQPXWideStringStream stream(L"abcd", 4);
    stream.Seek(1, 0);
    stream.WriteString(L"XY");
    EXPECT_EQ(stream.DataString(), L"aXYbcd");
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(stream.BlockCount(), 2);
    EXPECT_EQ(stream.BufferLength(), 8);

    stream.Seek(0, 2);
    const wchar_t tail[] = L"!?";
    EXPECT_EQ(stream.Write(tail, 4), 4);
    EXPECT_EQ(stream.DataString(), L"aXYbcd!?");
    EXPECT_EQ(stream.BufferLength(), stream.BlockCount() * stream.BlockSize());
}

TEST(QPXWideStringStream, OddByteCountsMoveNothing)
{
    TQPXWideStringStream stream(L"abcd", 16);
    EXPECT_EQ(stream.Position(), 4); // the initial text is written, so reading starts after a seek
    stream.Seek(0, 0);
    wchar_t buffer[4] = {};
    EXPECT_EQ(stream.Read(buffer, 3), 0);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Write(L"x", 1), 0);
    EXPECT_EQ(stream.DataString(), L"abcd");

    EXPECT_EQ(stream.Read(buffer, 4), 4);
    EXPECT_EQ(std::wstring(buffer, 2), L"ab");
    EXPECT_EQ(stream.ReadString(10), L"cd");
    EXPECT_EQ(stream.ReadString(10), L"");
}

TEST(QPXWideStringStream, SeeksCountCharactersAndClamp)
{
    TQPXWideStringStream stream(L"abcd", 16);
    EXPECT_EQ(stream.Seek(int64_t(10), rt::soBeginning), 4);
    EXPECT_EQ(stream.Seek(-1, 2), 3);
    EXPECT_EQ(stream.Seek(-10, 1), 0);
    stream.Seek(2, 0);
    EXPECT_EQ(stream.Seek(1, 7), 2); // an unknown origin leaves the position
    stream.SetSize(0);
    EXPECT_EQ(stream.DataString(), L"abcd");
}

// A block size below 1 counts as 1 (the last row would divide by zero).
TEST(QPXStringStreams, ABlockSizeBelowOneCountsAsOne)
{
    for (const int32_t blockSize : {-1, INT32_MIN, 0}) {
        SCOPED_TRACE(blockSize);
        TQPXBufferedStringStream narrow("abc", blockSize);
        EXPECT_EQ(narrow.BlockSize(), 1);
        narrow.WriteString("defghijklmnopqrstuvwxyz");
        EXPECT_EQ(narrow.DataString(), "abcdefghijklmnopqrstuvwxyz");
        EXPECT_EQ(narrow.BlockCount(), 27);
        narrow.SetSize(2);
        EXPECT_EQ(narrow.DataString(), "ab");
        EXPECT_EQ(narrow.BlockCount(), 3);

        TQPXWideStringStream wide(L"abc", blockSize);
        EXPECT_EQ(wide.BlockSize(), 1);
        wide.Seek(1, 0);
        wide.WriteString(L"defghijklmnopqrstuvwxyz");
        EXPECT_EQ(wide.DataString(), L"adefghijklmnopqrstuvwxyzbc");
        EXPECT_EQ(wide.BufferLength(), 27);
    }
}

}  // namespace stringstreams_test
