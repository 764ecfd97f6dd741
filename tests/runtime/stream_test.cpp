#include "runtime/streams/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace stream_test {

using namespace rt;

TEST(MemoryStream, SeekSizeAndCopyFromEdges)
{
    TMemoryStream source;
    const char text[] = "0123456789";
    source.WriteBuffer(text, 10);
    EXPECT_EQ(source.Size(), 10);
    EXPECT_EQ(source.Position(), 10);

    // Seeking past the end is allowed; reading there gives nothing.
    EXPECT_EQ(source.Seek(int64_t(5), soEnd), 15);
    char buffer[4];
    EXPECT_EQ(source.Read(buffer, 4), 0);
    EXPECT_EQ(source.Seek(int64_t(-3), soEnd), 7);
    EXPECT_EQ(source.Read(buffer, 4), 3);
    EXPECT_THROW(source.ReadBuffer(buffer, 1), EReadError);

    // CopyFrom with 0 copies the whole source from its start, whatever its position.
    source.Seek(int32_t(4), 0);
    TMemoryStream copy;
    EXPECT_EQ(copy.CopyFrom(source, 0), 10);
    EXPECT_EQ(std::memcmp(copy.Memory(), text, 10), 0);

    // A positive count copies from the current position and fails past the end.
    source.Seek(int32_t(8), 0);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(source, 2), 2);
    EXPECT_THROW(part.CopyFrom(source, 1), EReadError);

    // Writing past the end fills the gap and grows the size; shrinking clamps the position.
    TMemoryStream gap;
    gap.Seek(int64_t(3), soBeginning);
    gap.WriteBuffer("x", 1);
    EXPECT_EQ(gap.Size(), 4);
    gap.SetSize(2);
    EXPECT_EQ(gap.Position(), 2);
    EXPECT_EQ(gap.Capacity(), 8192);
}

TEST(MemoryStream, RunsOfWritesGrowTheBlockGeometrically)
{
    // 24 MB in 64 KB writes: each growth is at least half the block, so the block is copied a
    // few dozen times, not once per write.
    TMemoryStream stream;
    std::string block(65536, '\0');
    int growths = 0;
    int64_t capacity = 0;
    for (int i = 0; i < 384; ++i) {
        block[0] = static_cast<char>(i);
        stream.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
        if (stream.Capacity() != capacity)
            ++growths, capacity = stream.Capacity();
    }
    EXPECT_EQ(stream.Size(), 384 * 65536);
    EXPECT_LE(growths, 30);
    EXPECT_EQ(capacity % 8192, 0);
    const char* bytes = static_cast<const char*>(stream.Memory());
    EXPECT_EQ(bytes[383 * 65536], static_cast<char>(383));
    EXPECT_EQ(bytes[100 * 65536 + 1], 0);
    // SetSize asks for what it is told.
    TMemoryStream exact;
    exact.SetSize(100000);
    EXPECT_EQ(exact.Capacity(), 106496);
}

}  // namespace stream_test
