#include "runtime/streams/stream.h"

#include "runtime/core/handles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace rt {

int64_t TStream::Size()
{
    int64_t position = Seek(int64_t(0), soCurrent);
    int64_t size = Seek(int64_t(0), soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    // Streams that cannot change their size ignore the request.
}

void TStream::ReadBuffer(void* buffer, int32_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0)
        return 0;
    const int32_t maxBuffer = 0xF000;
    std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(count, maxBuffer)));
    int64_t result = count;
    while (count > 0) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(count, maxBuffer));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return result;
}

// --- TCustomMemoryStream ----------------------------------------------------------------------

void TCustomMemoryStream::SetPointer(void* memory, int64_t size)
{
    memory_ = memory;
    size_ = size;
}

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count)
{
    if (position_ < 0 || count <= 0)
        return 0;
    int64_t available = size_ - position_;
    if (available <= 0)
        return 0;
    int32_t n = static_cast<int32_t>(std::min<int64_t>(available, count));
    std::memcpy(buffer, static_cast<char*>(memory_) + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t TCustomMemoryStream::Write(const void*, int32_t)
{
    return 0;  // a fixed block cannot be written
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case soBeginning: position_ = offset; break;
    case soCurrent: position_ += offset; break;
    case soEnd: position_ = size_ + offset; break;
    }
    return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream)
{
    const char* p = static_cast<const char*>(memory_);
    for (int64_t left = size_; left > 0;) {
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(left, 1 << 30));
        stream.WriteBuffer(p, chunk);
        p += chunk;
        left -= chunk;
    }
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName)
{
    const TKernelHandle file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        DWORD code = GetLastError();
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + SysErrorMessage(code));
    }
    const char* p = static_cast<const char*>(memory_);
    int64_t left = size_;
    while (left > 0) {
        DWORD chunk = static_cast<DWORD>(std::min<int64_t>(left, 1 << 20)), written = 0;
        if (!WriteFile(file.Get(), p, chunk, &written, nullptr) || written != chunk)
            throw EWriteError("Stream write error");
        p += chunk;
        left -= chunk;
    }
}

// --- TMemoryStream ----------------------------------------------------------------------------

TMemoryStream::~TMemoryStream()
{
    std::free(memory_);
}

void TMemoryStream::SetCapacity(int64_t capacity)
{
    if (capacity == capacity_)
        return;
    if (capacity <= 0) {
        std::free(memory_);
        memory_ = nullptr;
        capacity_ = 0;
        return;
    }
    void* grown = std::realloc(memory_, static_cast<size_t>(capacity));
    if (!grown)
        throw EOutOfMemory("Out of memory while expanding memory stream");
    memory_ = grown;
    capacity_ = capacity;
}

void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        throw EStreamError("Invalid stream size");
    int64_t old = position_;
    if (size > capacity_ || size == 0)
        SetCapacity(size == 0 ? 0 : (size + 8191) & ~int64_t(8191));
    size_ = size;
    if (old > size)
        Seek(int64_t(0), soEnd);
}

void TMemoryStream::Clear()
{
    SetCapacity(0);
    size_ = 0;
    position_ = 0;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    if (position_ < 0 || count <= 0)
        return 0;
    int64_t end = position_ + count;
    if (end > size_) {
        // Half as much again as before, so that a run of writes copies each byte a bounded
        // number of times.
        if (end > capacity_)
            SetCapacity((std::max(end, capacity_ + capacity_ / 2) + 8191) & ~int64_t(8191));
        size_ = end;
    }
    std::memcpy(static_cast<char*>(memory_) + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
    stream.SetPosition(0);
    int64_t count = stream.Size();
    SetSize(count);
    if (count != 0)
        stream.ReadBuffer(memory_, static_cast<int32_t>(count));
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    const TKernelHandle file(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        DWORD code = GetLastError();
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + SysErrorMessage(code));
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size))
        RaiseLastOSError("Reading the size of \"" + fileName + "\"");
    SetSize(size.QuadPart);
    char* p = static_cast<char*>(memory_);
    int64_t left = size.QuadPart;
    while (left > 0) {
        DWORD chunk = static_cast<DWORD>(std::min<int64_t>(left, 1 << 20)), read = 0;
        if (!ReadFile(file.Get(), p, chunk, &read, nullptr) || read != chunk)
            throw EReadError("Stream read error");
        p += chunk;
        left -= chunk;
    }
    position_ = 0;
}

}  // namespace rt
