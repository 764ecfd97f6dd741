// TQPXFileStream: a file read and written through views of a file mapping instead of read and
// write calls. Views are aligned to the allocation granularity and kept while accesses stay in
// them; a read-write file grows in steps of the size increment and is cut back to its logical
// size when flushed.
#pragma once

#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/streams/stream.h"

#include <windows.h>

#include <cstdint>
#include <string>

using TPlatformStreamError = rt::EStreamError;
RT_DECLARE_EXCEPTION(EQPXFileStreamError, TPlatformStreamError);
RT_DECLARE_EXCEPTION(EQPXFileStreamFileCreateError, EQPXFileStreamError);
RT_DECLARE_EXCEPTION(EQPXFileStreamWriteAccessError, EQPXFileStreamError);
RT_DECLARE_EXCEPTION(EQPXFileStreamChangeFileSizeNotExclusiveError, EQPXFileStreamError);
RT_DECLARE_EXCEPTION(EQPXFileStreamMappingError, EQPXFileStreamError);
RT_DECLARE_EXCEPTION(EQPXFileStreamMapViewError, EQPXFileStreamError);
RT_DECLARE_EXCEPTION(EQPXFileStreamFlushError, EQPXFileStreamError);
RT_DECLARE_EXCEPTION(EQPXFileStreamFileResizeError, EQPXFileStreamError);

enum TQPXFileAccessMode { fsamRead = 0, fsamReadWrite = 1 };

// Share set members.
enum : uint32_t { fssShareRead = 1, fssShareWrite = 2 };

// File-flag set members, each adding its system flag.
enum : uint32_t {
    fsfBackupSemantics = 1,
    fsfDeleteOnClose = 2,
    fsfOverlapped = 8,
    fsfRandomAccess = 16,
    fsfSequentialScan = 32
};

// Creation dispositions by index.
enum TQPXFileDisposition {
    fsdCreateNew = 0,
    fsdCreateAlways = 1,
    fsdOpenExisting = 2,
    fsdOpenAlways = 3,
    fsdTruncateExisting = 4
};

class TQPXFileStream : public rt::TStream {
public:
    // sizeIncrement -1 means the allocation granularity; 0 and other negative values keep the
    // file at its exact size.
    TQPXFileStream(const std::wstring& fileName, int accessMode, uint32_t shareSet, int disposition,
                   int64_t sizeIncrement = -1, uint32_t flagSet = 0);
    // Flushes and closes; errors are swallowed here.
    ~TQPXFileStream() override;
    TQPXFileStream(const TQPXFileStream&) = delete;
    TQPXFileStream& operator=(const TQPXFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, rt::TSeekOrigin origin) override;
    using rt::TStream::Seek;
    int64_t Size() override { return logicalSize_; }
    void SetSize(int64_t size) override;
    void Flush();

    int64_t PhysicalSize() const { return physicalSize_; }
    bool ErrorFlag() const { return error_; }
    // How many views were mapped so far (the reuse of views is what makes the stream fast).
    uint32_t ViewMapCount() const { return viewMaps_; }

private:
    bool InView(int64_t count, int64_t offset) const;
    uint8_t* MapView(int64_t count, int64_t offset);
    void UnmapView();
    void CloseMapping();
    void ChangePhysicalSize(int64_t size);

    int accessMode_;
    uint32_t shareSet_;
    rt::TKernelHandle file_;
    rt::TKernelHandle mapping_;
    uint8_t* view_ = nullptr;
    int64_t viewStart_ = 0;
    int64_t viewLength_ = 0;
    int64_t position_ = 0;
    int64_t logicalSize_ = 0;
    int64_t physicalSize_ = 0;
    int64_t granularity_;
    int64_t sizeIncrement_;
    bool error_ = false;
    uint32_t viewMaps_ = 0;
};
