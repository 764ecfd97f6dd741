// Byte streams: the abstract TStream and the in-memory stream that most code passes around.
// File, handle, string, resource streams and the IStream adapters live in streams.h.
#pragma once

#include "runtime/core/exceptions.h"

#include <cstdint>
#include <string>

namespace rt {

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads or writes up to count bytes; the result is the number of bytes moved.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Moves the position; origin 0 = from the start, 1 = from the position, 2 = from the end.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    int32_t Seek(int32_t offset, int origin)
    {
        return static_cast<int32_t>(Seek(static_cast<int64_t>(offset), static_cast<TSeekOrigin>(origin)));
    }

    int64_t Position() { return Seek(int64_t(0), soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t size);

    // Like Read/Write, but anything short of count raises EReadError / EWriteError.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source's position; count 0 copies the whole source from its start.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over a block of memory that it does not own (TCustomMemoryStream).
class TCustomMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    using TStream::Seek;
    int64_t Size() override { return size_; }

    void* Memory() const { return memory_; }
    void SaveToStream(TStream& stream);
    void SaveToFile(const std::string& fileName);

protected:
    void SetPointer(void* memory, int64_t size);

    void* memory_ = nullptr;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

// A growable, owned block of memory. Capacity is kept in 8 KB steps; writes past it grow it by
// at least half, SetSize to the size asked for.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int32_t Write(const void* buffer, int32_t count) override;
    void SetSize(int64_t size) override;
    void Clear();
    int64_t Capacity() const { return capacity_; }
    void SetCapacity(int64_t capacity);

    // Replaces the content with the whole of stream (read from its start) or of the file.
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);

private:
    int64_t capacity_ = 0;
};

}  // namespace rt
