// The bridges between TStream and IStream.
#include "runtime/streams/streams.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace rt {

namespace {

// The HRESULT for the exception being handled: Windows and COM errors keep their codes, and
// memory exhaustion is told in the storage family's own code.
HRESULT CurrentExceptionResult(HRESULT fallback)
{
    try {
        throw;
    } catch (const EOutOfMemory&) {
        return STG_E_INSUFFICIENTMEMORY;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    } catch (...) {
        return ResultFromCaughtException(fallback);
    }
}

constexpr ULONG maxChunk = static_cast<ULONG>(std::numeric_limits<int32_t>::max());

} // namespace

// --- TStreamAdapter ---------------------------------------------------------------------------

TStreamAdapter::~TStreamAdapter()
{
    if (ownership_ == soOwned)
        delete stream_;
}

HRESULT TStreamAdapter::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TStreamAdapter::AddRef()
{
    return ++references_;
}

ULONG TStreamAdapter::Release()
{
    ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT TStreamAdapter::Read(void* buffer, ULONG count, ULONG* read)
{
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    ULONG total = 0;
    HRESULT result = S_OK;
    try {
        while (total < count) {
            int32_t chunk = static_cast<int32_t>(std::min(count - total, maxChunk));
            int32_t n = stream_->Read(static_cast<char*>(buffer) + total, chunk);
            if (n > 0)
                total += static_cast<ULONG>(n);
            if (n < chunk)
                break;
        }
    } catch (...) {
        result = CurrentExceptionResult(STG_E_READFAULT);
    }
    if (read)
        *read = total;
    return result;
}

HRESULT TStreamAdapter::Write(const void* buffer, ULONG count, ULONG* written)
{
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    ULONG total = 0;
    HRESULT result = S_OK;
    try {
        while (total < count) {
            int32_t chunk = static_cast<int32_t>(std::min(count - total, maxChunk));
            int32_t n = stream_->Write(static_cast<const char*>(buffer) + total, chunk);
            if (n > 0)
                total += static_cast<ULONG>(n);
            if (n < chunk) {
                result = STG_E_MEDIUMFULL;
                break;
            }
        }
    } catch (...) {
        result = CurrentExceptionResult(STG_E_CANTSAVE);
    }
    if (written)
        *written = total;
    return result;
}

HRESULT TStreamAdapter::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    if (origin > STREAM_SEEK_END)
        return STG_E_INVALIDFUNCTION;
    try {
        int64_t base = origin == STREAM_SEEK_SET   ? 0
                       : origin == STREAM_SEEK_CUR ? stream_->Position()
                                                   : stream_->Size();
        int64_t target = 0;
        // IStream positions never go below 0: such a seek fails and leaves the position.
        if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0)
            return STG_E_INVALIDFUNCTION;
        int64_t position = stream_->Seek(target, soBeginning);
        if (position < 0)
            return STG_E_SEEKERROR;
        if (newPosition)
            newPosition->QuadPart = static_cast<ULONGLONG>(position);
        return S_OK;
    } catch (...) {
        return CurrentExceptionResult(STG_E_SEEKERROR);
    }
}

HRESULT TStreamAdapter::SetSize(ULARGE_INTEGER newSize)
{
    if (newSize.QuadPart > static_cast<ULONGLONG>(std::numeric_limits<int64_t>::max()))
        return STG_E_INVALIDFUNCTION;
    try {
        int64_t size = static_cast<int64_t>(newSize.QuadPart);
        stream_->SetSize(size);
        // Streams of a fixed size ignore the request.
        return stream_->Size() == size ? S_OK : STG_E_INVALIDFUNCTION;
    } catch (...) {
        return CurrentExceptionResult(E_UNEXPECTED);
    }
}

HRESULT TStreamAdapter::CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                               ULARGE_INTEGER* written)
{
    if (!target)
        return STG_E_INVALIDPOINTER;
    const ULONGLONG bufferSize = 0x10000;
    ULONGLONG left = count.QuadPart, totalRead = 0, totalWritten = 0;
    HRESULT result = S_OK;
    try {
        std::vector<char> buffer(static_cast<size_t>(std::min(left, bufferSize)));
        while (left > 0) {
            int32_t chunk = static_cast<int32_t>(std::min(left, bufferSize));
            int32_t n = stream_->Read(buffer.data(), chunk);
            if (n <= 0)
                break;
            totalRead += static_cast<ULONGLONG>(n);
            ULONG put = 0;
            result = target->Write(buffer.data(), static_cast<ULONG>(n), &put);
            totalWritten += put;
            if (SUCCEEDED(result) && put != static_cast<ULONG>(n))
                result = STG_E_MEDIUMFULL;
            if (FAILED(result))
                break;
            result = S_OK;
            left -= static_cast<ULONGLONG>(n);
            if (n < chunk)
                break; // the end of this stream
        }
    } catch (...) {
        result = CurrentExceptionResult(STG_E_READFAULT);
    }
    if (read)
        read->QuadPart = totalRead;
    if (written)
        written->QuadPart = totalWritten;
    return result;
}

HRESULT TStreamAdapter::Commit(DWORD)
{
    return S_OK;
}

HRESULT TStreamAdapter::Revert()
{
    return S_OK;
}

HRESULT TStreamAdapter::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT TStreamAdapter::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT TStreamAdapter::Stat(STATSTG* stat, DWORD)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    try {
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = static_cast<ULONGLONG>(stream_->Size());
        return S_OK;
    } catch (...) {
        return CurrentExceptionResult(E_UNEXPECTED);
    }
}

HRESULT TStreamAdapter::Clone(IStream** clone)
{
    if (clone)
        *clone = nullptr;
    return E_NOTIMPL;
}

// --- TOleStream -------------------------------------------------------------------------------

int32_t TOleStream::Read(void* buffer, int32_t count)
{
    ULONG read = 0;
    if (count > 0)
        OleCheck(stream_->Read(buffer, static_cast<ULONG>(count), &read),
                 "Reading from the stream");
    return static_cast<int32_t>(read);
}

int32_t TOleStream::Write(const void* buffer, int32_t count)
{
    ULONG written = 0;
    if (count > 0)
        OleCheck(stream_->Write(buffer, static_cast<ULONG>(count), &written),
                 "Writing to the stream");
    return static_cast<int32_t>(written);
}

int64_t TOleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position{};
    OleCheck(stream_->Seek(move, static_cast<DWORD>(origin), &position), "Seeking in the stream");
    return static_cast<int64_t>(position.QuadPart);
}

void TOleStream::SetSize(int64_t size)
{
    ULARGE_INTEGER newSize;
    newSize.QuadPart = static_cast<ULONGLONG>(size);
    OleCheck(stream_->SetSize(newSize), "Setting the size of the stream");
}

} // namespace rt
