// Streams over Windows files, 8-bit strings and module resources, and the two bridges between
// TStream and the COM IStream: TStreamAdapter (a TStream seen as IStream) and TOleStream (an
// IStream seen as TStream).
#pragma once

#include "runtime/core/handles.h"
#include "runtime/streams/stream.h"

#include <objidl.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace rt {

// File open modes: one access mode combined with one share mode by "|". fmCreate creates or
// empties the file, opened for reading and writing; it may carry a share mode as well.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000; // same as fmShareExclusive on Win32
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over a file handle that it does not own.
class THandleStream : public TStream {
public:
    explicit THandleStream(HANDLE handle) : handle_(handle) {}
    THandleStream(const THandleStream&) = delete;
    THandleStream& operator=(const THandleStream&) = delete;

    // A failed read or write moves no bytes (result 0); a failed seek gives -1.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    using TStream::Seek;
    // Cuts or extends the file; the position stays, moved back to the new end if it was past
    // it. Raises EOSError when the file cannot be resized.
    void SetSize(int64_t size) override;

    HANDLE Handle() const { return handle_; }

protected:
    HANDLE handle_;
};

// A stream over a named file, which it opens (or creates) and closes.
// Raises EFCreateError / EFOpenError with the system's reason when that fails.
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    // By the wide name, so that a name with letters the code page lacks names that file.
    TFileStream(const std::wstring& fileName, uint16_t mode);
    ~TFileStream() override;

    // Opened by a wide name: the name in the code page, for messages only.
    const std::string& FileName() const { return fileName_; }
    const std::wstring& WideFileName() const { return wideFileName_; }

private:
    TKernelHandle owned_; // the handle the base class streams over
    std::string fileName_;
    std::wstring wideFileName_;
};

// A stream over an 8-bit string.
//
// Write keeps the classic string-stream rule: the string ends after the bytes just written, so
// writing in the middle drops everything behind them (a write of 0 bytes cuts the string at the
// position). Positions stay within the string: seeks are clamped to 0..Size.
class TStringStream : public TStream {
public:
    explicit TStringStream(std::string data = {}) : data_(std::move(data)) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    using TStream::Seek;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t size) override;

    // Up to count bytes from the position.
    std::string ReadString(int32_t count);
    void WriteString(const std::string& text);
    const std::string& DataString() const { return data_; }

private:
    std::string data_;
    int64_t position_ = 0;
};

// A read-only stream over a resource of a module. Name and type are either texts (a type such
// as "RC_DATA" is a name, not the numeric RT_RCDATA) or numeric ids made with
// MAKEINTRESOURCEA. Raises EResNotFound "Resource <name> not found" when the module has no
// such resource; writing raises EStreamError.
class TResourceStream : public TCustomMemoryStream {
public:
    TResourceStream(HINSTANCE instance, LPCSTR resName, LPCSTR resType);
    TResourceStream(HINSTANCE instance, const std::string& resName, LPCSTR resType)
        : TResourceStream(instance, resName.c_str(), resType)
    {
    }
    TResourceStream(HINSTANCE instance, int resId, LPCSTR resType)
        : TResourceStream(instance, MAKEINTRESOURCEA(resId), resType)
    {
    }

    int32_t Write(const void* buffer, int32_t count) override;
};

enum TStreamOwnership { soReference, soOwned };

// Exposes a TStream as a COM IStream (answering IUnknown, ISequentialStream and IStream).
// Like every reference-counted object here it starts without references: hand it to a ComPtr
// (or AddRef it) at once. With soOwned the stream is destroyed with the adapter.
// No exception leaves the interface methods; failures come back as HRESULTs, a Windows error
// as HRESULT_FROM_WIN32 of its code.
class TStreamAdapter : public IStream {
public:
    explicit TStreamAdapter(TStream* stream, TStreamOwnership ownership = soReference)
        : stream_(stream), ownership_(ownership)
    {
    }
    TStreamAdapter(const TStreamAdapter&) = delete;
    TStreamAdapter& operator=(const TStreamAdapter&) = delete;

    TStream* Stream() const { return stream_; }
    TStreamOwnership StreamOwnership() const { return ownership_; }
    void SetStreamOwnership(TStreamOwnership ownership) { ownership_ = ownership; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ISequentialStream. A read that reaches the end returns S_OK with the shorter count; a
    // write that cannot store every byte returns STG_E_MEDIUMFULL.
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;

    // IStream. The stream works in direct mode: Commit and Revert have nothing to do; region
    // locks and Clone are not supported.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count,
                                         DWORD lockType) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count,
                                           DWORD lockType) override;
    // Type STGTY_STREAM and the size; the stream has no name, so pwcsName stays null.
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override;

protected:
    virtual ~TStreamAdapter();

private:
    TStream* stream_;
    TStreamOwnership ownership_;
    std::atomic<ULONG> references_{0};
};

// A TStream over a COM IStream, holding a reference on it. A failing HRESULT from the stream
// raises EOleSysError.
class TOleStream : public TStream {
public:
    explicit TOleStream(IStream* stream) : stream_(stream) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    using TStream::Seek;
    void SetSize(int64_t size) override;

    IStream* GetIStream() const { return stream_.Get(); }

private:
    Microsoft::WRL::ComPtr<IStream> stream_;
};

} // namespace rt
