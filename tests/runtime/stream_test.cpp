#include "runtime/stream.h"

#include <gtest/gtest.h>

#include <cstring>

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
