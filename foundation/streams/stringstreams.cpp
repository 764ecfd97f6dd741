#include "foundation/streams/stringstreams.h"

#include <algorithm>
#include <cstring>

namespace {

int64_t SeekTarget(int64_t position, int64_t size, int64_t offset, rt::TSeekOrigin origin)
{
    switch (origin) {
    case rt::soBeginning:
        return offset;
    case rt::soCurrent:
        return position + offset;
    case rt::soEnd:
        return size + offset;
    }
    return position;
}

int32_t Clamp(int64_t value, int32_t high)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, high));
}

} // namespace

// ---- TQPXStringStream --------------------------------------------------------------------------

TQPXStringStream::TQPXStringStream(std::string data) : data_(std::move(data))
{
}

int32_t TQPXStringStream::Read(void* buffer, int32_t count)
{
    int32_t n = std::min(count, DataLength() - position_);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t TQPXStringStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    size_t end = static_cast<size_t>(position_) + static_cast<size_t>(count);
    if (data_.size() < end)
        data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int64_t TQPXStringStream::Seek(int64_t offset, rt::TSeekOrigin origin)
{
    position_ = Clamp(SeekTarget(position_, DataLength(), offset, origin), DataLength());
    return position_;
}

int64_t TQPXStringStream::Size()
{
    return DataLength();
}

void TQPXStringStream::SetSize(int64_t size)
{
    data_.resize(static_cast<size_t>(std::clamp<int64_t>(size, 0, INT32_MAX)));
    position_ = std::min(position_, DataLength());
}

void TQPXStringStream::WriteString(const std::string& text)
{
    Write(text.data(), static_cast<int32_t>(text.size()));
}

// ---- TQPXBufferedStringStream ------------------------------------------------------------------

TQPXBufferedStringStream::TQPXBufferedStringStream(const std::string& data, int32_t blockSize)
    : blockSize_(std::max(blockSize, 1))
{
    WriteString(data);
}

void TQPXBufferedStringStream::SetBlockCount(int32_t count)
{
    blockCount_ = count;
    data_.resize(static_cast<size_t>(count) * static_cast<size_t>(blockSize_));
}

int32_t TQPXBufferedStringStream::Read(void* buffer, int32_t count)
{
    int32_t n = std::min(count, size_ - position_);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t TQPXBufferedStringStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    // A write inside the data overwrites it; only bytes past the end add to the size.
    int32_t newSize = std::max(size_, position_ + count);
    int32_t blocks = newSize / blockSize_ + 1;
    if (blocks > blockCount_)
        SetBlockCount(blocks);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    size_ = newSize;
    return count;
}

int64_t TQPXBufferedStringStream::Seek(int64_t offset, rt::TSeekOrigin origin)
{
    position_ = Clamp(SeekTarget(position_, size_, offset, origin), size_);
    return position_;
}

void TQPXBufferedStringStream::SetSize(int64_t size)
{
    size_ = Clamp(std::min<int64_t>(size, size_), size_);
    position_ = std::min(position_, size_);
    int32_t blocks = size_ / blockSize_ + 1;
    if (blocks != blockCount_)
        SetBlockCount(blocks);
}

// ---- TQPXWideStringStream ----------------------------------------------------------------------

TQPXWideStringStream::TQPXWideStringStream(const std::wstring& text, int32_t blockSize)
    : blockSize_(std::max(blockSize, 1))
{
    if (!text.empty())
        WriteString(text);
}

std::wstring TQPXWideStringStream::ReadString(int32_t count)
{
    if (position_ >= size_ || count <= 0)
        return {};
    int32_t n = std::min(count, size_ - position_);
    std::wstring result = buffer_.substr(static_cast<size_t>(position_), static_cast<size_t>(n));
    position_ += n;
    return result;
}

int32_t TQPXWideStringStream::Read(void* buffer, int32_t count)
{
    if (count <= 0 || count % 2 != 0)
        return 0;
    std::wstring text = ReadString(count / 2);
    std::memcpy(buffer, text.data(), text.size() * sizeof(wchar_t));
    return static_cast<int32_t>(text.size() * sizeof(wchar_t));
}

int32_t TQPXWideStringStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0 || count % 2 != 0)
        return 0;
    std::wstring text(static_cast<size_t>(count / 2), L'\0');
    std::memcpy(text.data(), buffer, static_cast<size_t>(count));
    WriteString(text);
    return count;
}

void TQPXWideStringStream::WriteString(const std::wstring& text)
{
    if (text.empty())
        return;
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t blocks = (length + size_) / blockSize_ + 1;
    if (blocks > blockCount_) {
        blockCount_ = blocks;
        buffer_.resize(static_cast<size_t>(blockCount_) * static_cast<size_t>(blockSize_));
    }
    wchar_t* at = buffer_.data() + position_;
    if (position_ < size_)
        std::memmove(at + length, at, static_cast<size_t>(size_ - position_) * sizeof(wchar_t));
    std::memcpy(at, text.data(), static_cast<size_t>(length) * sizeof(wchar_t));
    size_ += length;
    position_ += length;
}

int64_t TQPXWideStringStream::Seek(int64_t offset, rt::TSeekOrigin origin)
{
    if (origin != rt::soBeginning && origin != rt::soCurrent && origin != rt::soEnd)
        return position_;
    position_ = Clamp(SeekTarget(position_, size_, offset, origin), size_);
    return position_;
}
