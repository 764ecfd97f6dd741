#include "network/repository/qpxfilestream.h"

#include "foundation/core/stringtools.h"
#include "foundation/system/systools.h"
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <cstring>

namespace {

DWORD SystemShareMode(uint32_t shareSet)
{
    DWORD mode = 0;
    if (shareSet & fssShareRead)
        mode |= FILE_SHARE_READ;
    if (shareSet & fssShareWrite)
        mode |= FILE_SHARE_WRITE;
    return mode;
}

DWORD SystemFlags(uint32_t flagSet)
{
    DWORD flags = FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL;
    if (flagSet & fsfBackupSemantics)
        flags |= FILE_FLAG_BACKUP_SEMANTICS;
    if (flagSet & fsfDeleteOnClose)
        flags |= FILE_FLAG_DELETE_ON_CLOSE;
    if (flagSet & fsfOverlapped)
        flags |= FILE_FLAG_OVERLAPPED;
    if (flagSet & fsfRandomAccess)
        flags |= FILE_FLAG_RANDOM_ACCESS;
    if (flagSet & fsfSequentialScan)
        flags |= FILE_FLAG_SEQUENTIAL_SCAN;
    return flags;
}

DWORD SystemDisposition(int index)
{
    return index >= 0 && index <= 4 ? static_cast<DWORD>(index + 1) : 0;
}

std::string LastErrorText()
{
    return rt::SysErrorMessage(GetLastError());
}

} // namespace

TQPXFileStream::TQPXFileStream(const std::wstring& fileName, int accessMode, uint32_t shareSet,
                               int disposition, int64_t sizeIncrement, uint32_t flagSet)
    : accessMode_(accessMode), shareSet_(shareSet), granularity_(GetAllocationGranularity())
{
    sizeIncrement_ = sizeIncrement == -1 ? granularity_ : std::max<int64_t>(sizeIncrement, 0);
    DWORD access = accessMode == fsamRead        ? GENERIC_READ
                   : accessMode == fsamReadWrite ? GENERIC_READ | GENERIC_WRITE
                                                 : 0;
    file_.Reset(CreateFileW(fileName.c_str(), access, SystemShareMode(shareSet), nullptr,
                            SystemDisposition(disposition), SystemFlags(flagSet), nullptr));
    if (!file_)
        throw EQPXFileStreamFileCreateError(
            rt::Format("Error while creating the file: %s", {LastErrorText()}));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_.Get(), &size))
        throw EQPXFileStreamFileCreateError(
            rt::Format("Error while getting initial file size: %s", {LastErrorText()}));
    logicalSize_ = physicalSize_ = size.QuadPart;
}

TQPXFileStream::~TQPXFileStream()
{
    try {
        if (accessMode_ == fsamReadWrite)
            Flush();
    } catch (...) {
        // A destructor must not throw; what the flush could not write is lost with the stream.
    }
    if (view_)
        UnmapViewOfFile(view_);
}

bool TQPXFileStream::InView(int64_t count, int64_t offset) const
{
    return view_ != nullptr && offset >= viewStart_ && offset + count <= viewStart_ + viewLength_;
}

uint8_t* TQPXFileStream::MapView(int64_t count, int64_t offset)
{
    if (count <= 0)
        return nullptr;
    int64_t start = AlignValue64(offset, granularity_, 0);
    int64_t end = std::min(AlignValue64(offset + count, granularity_, 1), physicalSize_);
    if (end - start < granularity_ && start >= granularity_)
        start -= granularity_;
    if (view_ != nullptr && viewStart_ == start && viewLength_ == end - start)
        return view_ + (offset - start);
    auto failed = rt::ScopeExit([this] { error_ = true; });
    UnmapView();
    if (!mapping_) {
        bool readOnly = accessMode_ == fsamRead;
        mapping_.Reset(CreateFileMappingW(
            file_.Get(), nullptr, readOnly ? PAGE_READONLY : PAGE_READWRITE, 0, 0, nullptr));
        if (!mapping_)
            throw EQPXFileStreamMappingError(LastErrorText());
    }
    DWORD access = accessMode_ == fsamRead ? FILE_MAP_READ : FILE_MAP_ALL_ACCESS;
    void* view =
        MapViewOfFile(mapping_.Get(), access, static_cast<DWORD>(start >> 32),
                      static_cast<DWORD>(start & 0xFFFFFFFF), static_cast<SIZE_T>(end - start));
    if (view == nullptr) {
        DWORD code = GetLastError();
        if (code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY)
            throw rt::EOutOfMemory("Out of memory");
        throw EQPXFileStreamMapViewError(
            rt::Format("An error occurred while mapping a view on the file: %s",
                       {rt::SysErrorMessage(code)}));
    }
    view_ = static_cast<uint8_t*>(view);
    viewStart_ = start;
    viewLength_ = end - start;
    ++viewMaps_;
    failed.Release();
    return view_ + (offset - start);
}

void TQPXFileStream::UnmapView()
{
    if (view_ == nullptr)
        return;
    uint8_t* view = view_;
    view_ = nullptr;
    viewStart_ = viewLength_ = 0;
    if (!UnmapViewOfFile(view))
        throw EQPXFileStreamMapViewError(rt::Format(
            "An error occurred while mapping a view on the file: %s", {LastErrorText()}));
}

void TQPXFileStream::CloseMapping()
{
    UnmapView();
    if (mapping_ && !CloseHandle(mapping_.Release()))
        throw EQPXFileStreamMappingError(LastErrorText());
}

int32_t TQPXFileStream::Read(void* buffer, int32_t count)
{
    if (error_)
        return 0;
    int64_t n = std::min<int64_t>(count, logicalSize_ - position_);
    if (n <= 0 || position_ < 0)
        return 0;
    uint8_t* source =
        InView(n, position_) ? view_ + (position_ - viewStart_) : MapView(n, position_);
    std::memcpy(buffer, source, static_cast<size_t>(n));
    position_ += n;
    return static_cast<int32_t>(n);
}

int32_t TQPXFileStream::Write(const void* buffer, int32_t count)
{
    if (accessMode_ != fsamReadWrite)
        throw EQPXFileStreamWriteAccessError("File not create with write permissions.");
    if (error_ || position_ < 0 || count <= 0)
        return 0;
    if (position_ + count > logicalSize_)
        SetSize(position_ + count);
    uint8_t* target =
        InView(count, position_) ? view_ + (position_ - viewStart_) : MapView(count, position_);
    std::memcpy(target, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int64_t TQPXFileStream::Seek(int64_t offset, rt::TSeekOrigin origin)
{
    switch (origin) {
    case rt::soBeginning:
        position_ = offset;
        break;
    case rt::soCurrent:
        position_ += offset;
        break;
    case rt::soEnd:
        position_ = logicalSize_ + offset;
        break;
    }
    return position_;
}

void TQPXFileStream::SetSize(int64_t size)
{
    if (size == logicalSize_)
        return;
    int64_t wanted = sizeIncrement_ > 0 ? AlignValue64(size, sizeIncrement_, 1) : size;
    ChangePhysicalSize(wanted);
    logicalSize_ = size;
}

void TQPXFileStream::ChangePhysicalSize(int64_t size)
{
    if (shareSet_ != 0)
        throw EQPXFileStreamChangeFileSizeNotExclusiveError(
            "Cannot change the file size when file is shared.");
    if (size == physicalSize_)
        return;
    if (mapping_)
        CloseMapping();
    LARGE_INTEGER target;
    target.QuadPart = size;
    if (!SetFilePointerEx(file_.Get(), target, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.Get()))
        throw EQPXFileStreamFileResizeError(LastErrorText());
    physicalSize_ = size;
}

void TQPXFileStream::Flush()
{
    if (accessMode_ != fsamReadWrite)
        return;
    CloseMapping();
    if (physicalSize_ != logicalSize_)
        ChangePhysicalSize(logicalSize_);
    if (!FlushFileBuffers(file_.Get()))
        throw EQPXFileStreamFlushError(LastErrorText());
}
