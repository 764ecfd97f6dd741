// Small streams over strings: an 8-bit one, an 8-bit one that grows its buffer in whole blocks
// (the output of the multi-pattern replacement), and a wide one that inserts at its position.
// None of them raises for a position: seeks clamp to the data.
#pragma once

#include "runtime/streams/stream.h"

#include <cstdint>
#include <string>

// A stream whose bytes are an 8-bit string. Writing overwrites at the position and lengthens the
// text when needed; it never shortens it.
class TQPXStringStream : public rt::TStream {
public:
    // The position starts at 0.
    explicit TQPXStringStream(std::string data = {});

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // The result is clamped to 0..size.
    int64_t Seek(int64_t offset, rt::TSeekOrigin origin) override;
    using TStream::Seek;
    int64_t Size() override;
    // Sets the text's length and pulls the position back when it lay beyond.
    void SetSize(int64_t size) override;

    void WriteString(const std::string& text);
    // The stream's data.
    std::string DataString() const { return GetDataString(); }

protected:
    virtual std::string GetDataString() const { return data_; }
    int32_t DataLength() const { return static_cast<int32_t>(data_.size()); }

    std::string data_;
    int32_t position_ = 0;
};

// The same with a buffer that grows in whole blocks, so that many small writes at the end do not
// reallocate each time. Only the first Size bytes of the buffer are data.
class TQPXBufferedStringStream : public TQPXStringStream {
public:
    // The initial data is written, so the position ends behind it.
    TQPXBufferedStringStream(const std::string& data, int32_t blockSize);

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // The result is clamped to 0..Size.
    int64_t Seek(int64_t offset, rt::TSeekOrigin origin) override;
    using TStream::Seek;
    int64_t Size() override { return size_; }
    // Shrinks the data (it never grows it here) and gives back whole blocks.
    void SetSize(int64_t size) override;

    int32_t BlockSize() const { return blockSize_; }
    int32_t BlockCount() const { return blockCount_; }

protected:
    std::string GetDataString() const override { return data_.substr(0, size_); }

private:
    void SetBlockCount(int32_t count);

    int32_t blockSize_;
    int32_t blockCount_ = 0;
    int32_t size_ = 0;
};

// A stream of wide characters. Positions, sizes and seeks count characters; Read and Write take
// byte counts and move nothing for an odd count. Writing inserts at the position. The buffer
// grows by whole blocks and never shrinks; SetSize does nothing.
class TQPXWideStringStream : public rt::TStream {
public:
    // blockSize counts characters. The initial text is written, so the position ends behind it.
    TQPXWideStringStream(const std::wstring& text, int32_t blockSize);

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Origin 0 sets, 1 adds to the position, 2 adds to Size; clamped to 0..Size. Any other
    // origin leaves the position as it is.
    int64_t Seek(int64_t offset, rt::TSeekOrigin origin) override;
    using TStream::Seek;
    // In characters, like the position.
    int64_t Size() override { return size_; }
    void SetSize(int64_t) override {}

    // Up to count characters from the position; empty at the end.
    std::wstring ReadString(int32_t count);
    // Inserts the text at the position and moves the position behind it.
    void WriteString(const std::wstring& text);
    std::wstring DataString() const { return buffer_.substr(0, size_); }

    int32_t BlockSize() const { return blockSize_; }
    int32_t BlockCount() const { return blockCount_; }
    // Characters allocated: always BlockCount * BlockSize.
    int32_t BufferLength() const { return static_cast<int32_t>(buffer_.size()); }

private:
    int32_t position_ = 0;
    std::wstring buffer_;
    int32_t size_ = 0;
    int32_t blockSize_;
    int32_t blockCount_ = 0;
};
