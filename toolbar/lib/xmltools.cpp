#include "toolbar/lib/xmltools.h"

#include "foundation/files/filetools.h"
#include "runtime/com/com.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"

#include <windows.h>

namespace toolbarlib {

namespace {

struct TDocumentKind {
    CLSID classId;
    IID interfaceId;
};

// IXMLDocument2 {2B8DE2FE-8D2D-11D1-B2FC-00C04FD915A9}; IXMLDOMDocument2
// {2933BF95-7B36-11D2-B20E-00C04F983E60}.
constexpr IID kIXMLDocument2 = rt::detail::ParseGuid("2B8DE2FE-8D2D-11D1-B2FC-00C04FD915A9");
constexpr IID kIXMLDOMDocument2 = rt::detail::ParseGuid("2933BF95-7B36-11D2-B20E-00C04F983E60");

const TDocumentKind kKinds[] = {
    {rt::detail::ParseGuid("CFC399AF-D876-11D0-9C10-00C04FC99C8E"), kIXMLDocument2},
    {rt::detail::ParseGuid("F6D90F11-9C73-11D3-B32E-00C04F990BB4"), kIXMLDOMDocument2},
    {rt::detail::ParseGuid("F5078F1B-C551-11D3-89B9-0000F81FE221"), kIXMLDOMDocument2},
    {rt::detail::ParseGuid("F5078F32-C551-11D3-89B9-0000F81FE221"), kIXMLDOMDocument2},
    {rt::detail::ParseGuid("88D969C0-F192-11D4-A65F-0040963251E5"), kIXMLDOMDocument2},
};
constexpr int kLastKind = 4;

} // namespace

bool TryCreateMSXMLDocument(int kind)
{
    if (kind < 0 || kind > kLastKind)
        return false;
    IUnknown* document = nullptr;
    const HRESULT result =
        CoCreateInstance(kKinds[kind].classId, nullptr, CLSCTX_INPROC_SERVER,
                         kKinds[kind].interfaceId, reinterpret_cast<void**>(&document));
    if (document != nullptr)
        document->Release();
    return SUCCEEDED(result) && document != nullptr;
}

bool IsMSXMLAvailable(int firstKind)
{
    for (int kind = firstKind < 0 ? 0 : firstKind; kind <= kLastKind; ++kind)
        if (TryCreateMSXMLDocument(kind))
            return true;
    return false;
}

int64_t GetIStreamSize(IStream* stream)
{
    const rt::ComPtr<IStream> hold(stream);
    STATSTG stat{};
    rt::OleCheck(stream->Stat(&stat, STATFLAG_NONAME), "Reading the size of a stream");
    return static_cast<int64_t>(stat.cbSize.QuadPart);
}

int32_t ReadIStream(IStream* stream, void* buffer, int32_t count)
{
    const rt::ComPtr<IStream> hold(stream);
    ULONG read = 0;
    rt::OleCheck(stream->Read(buffer, static_cast<ULONG>(count), &read), "Reading a stream");
    return static_cast<int32_t>(read);
}

int64_t SeekIStream(IStream* stream, int origin, int64_t offset)
{
    const rt::ComPtr<IStream> hold(stream);
    const DWORD from = origin == 0   ? STREAM_SEEK_SET
                       : origin == 1 ? STREAM_SEEK_CUR
                                     : STREAM_SEEK_END;
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position{};
    rt::OleCheck(stream->Seek(move, from, &position), "Positioning a stream");
    return static_cast<int64_t>(position.QuadPart);
}

TTemporaryFile::TTemporaryFile(const std::string& prefix, const std::string& extension)
    : name_(CreateUniqueTempFile(prefix, extension))
{
}

TTemporaryFile::~TTemporaryFile()
{
    if (!name_.empty())
        DeleteFileWhereNamed(name_);
}

void WriteFileChunks(const std::string& fileName,
                     const std::function<bool(std::string& chunk)>& next)
{
    rt::TKernelHandle file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file)
        rt::RaiseLastOSError("Writing " + fileName);
    std::string chunk;
    while (next(chunk)) {
        DWORD written = 0;
        if (!chunk.empty() &&
            (!::WriteFile(file.Get(), chunk.data(), DWORD(chunk.size()), &written, nullptr) ||
             written != chunk.size()))
            rt::RaiseLastOSError("Writing " + fileName);
    }
}

} // namespace toolbarlib
