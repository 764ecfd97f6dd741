#include "runtime/streams/streams.h"

#include "runtime/text/sysutils.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace rt {

// --- THandleStream ----------------------------------------------------------------------------

int32_t THandleStream::Read(void* buffer, int32_t count)
{
    DWORD read = 0;
    if (count <= 0 || !ReadFile(handle_, buffer, static_cast<DWORD>(count), &read, nullptr))
        return 0;
    return static_cast<int32_t>(read);
}

int32_t THandleStream::Write(const void* buffer, int32_t count)
{
    DWORD written = 0;
    if (count <= 0 || !WriteFile(handle_, buffer, static_cast<DWORD>(count), &written, nullptr))
        return 0;
    return static_cast<int32_t>(written);
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    static_assert(soBeginning == FILE_BEGIN && soCurrent == FILE_CURRENT && soEnd == FILE_END);
    if (origin < soBeginning || origin > soEnd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    LARGE_INTEGER move, position;
    move.QuadPart = offset;
    if (!SetFilePointerEx(handle_, move, &position, static_cast<DWORD>(origin)))
        return -1;
    return position.QuadPart;
}

void THandleStream::SetSize(int64_t size)
{
    int64_t position = Seek(int64_t(0), soCurrent);
    if (position < 0 || Seek(size, soBeginning) != size)
        RaiseLastOSError("Seeking to the stream's new end");
    if (!SetEndOfFile(handle_)) {
        DWORD code = GetLastError();
        Seek(position, soBeginning);
        RaiseLastOSError(code, "Setting the end of the stream");
    }
    Seek(std::min(position, size), soBeginning);
}

// --- TFileStream ------------------------------------------------------------------------------

namespace {

// Share flags for the share part of a mode (0x00..0x40); false for anything else.
bool ShareFlags(uint16_t share, DWORD& flags)
{
    switch (share) {
    case fmShareCompat:
    case fmShareExclusive:
        flags = 0;
        return true;
    case fmShareDenyWrite:
        flags = FILE_SHARE_READ;
        return true;
    case fmShareDenyRead:
        flags = FILE_SHARE_WRITE;
        return true;
    case fmShareDenyNone:
        flags = FILE_SHARE_READ | FILE_SHARE_WRITE;
        return true;
    default:
        return false;
    }
}

// Opens by the 8-bit or the wide name: a wide name reaches a file whose name holds letters the
// code page lacks.
template <typename TChar>
HANDLE CreateFileOf(const std::basic_string<TChar>& fileName, DWORD access, DWORD share,
                    DWORD disposition)
{
    if constexpr (std::is_same_v<TChar, wchar_t>)
        return CreateFileW(fileName.c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    else
        return CreateFileA(fileName.c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
}

template <typename TChar>
HANDLE OpenForMode(const std::basic_string<TChar>& fileName, uint16_t mode)
{
    DWORD share = 0;
    if ((mode & fmCreate) == fmCreate) {
        // The old all-ones fmCreate (0xFFFF) carries no share mode: exclusive.
        uint16_t shareMode = (mode & 0xFF) == 0xFF ? fmShareExclusive : (mode & 0xF0);
        if (!ShareFlags(shareMode, share)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        return CreateFileOf(fileName, GENERIC_READ | GENERIC_WRITE, share, CREATE_ALWAYS);
    }
    static const DWORD access[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    uint16_t accessMode = mode & 0x03;
    if (accessMode > fmOpenReadWrite || !ShareFlags(mode & 0xF0, share)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileOf(fileName, access[accessMode], share, OPEN_EXISTING);
}

// shownName: the name the error message gives.
template <typename TChar>
HANDLE OpenOrRaise(const std::basic_string<TChar>& fileName, const std::string& shownName,
                   uint16_t mode)
{
    HANDLE handle = OpenForMode(fileName, mode);
    if (handle == INVALID_HANDLE_VALUE) {
        std::string reason = SysErrorMessage(GetLastError());
        if ((mode & fmCreate) == fmCreate)
            throw EFCreateError("Cannot create file \"" + shownName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + shownName + "\". " + reason);
    }
    return handle;
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(OpenOrRaise(fileName, fileName, mode)), owned_(handle_), fileName_(fileName),
      wideFileName_(AnsiToWide(fileName))
{
}

TFileStream::TFileStream(const std::wstring& fileName, uint16_t mode)
    : THandleStream(OpenOrRaise(fileName, WideToAnsi(fileName), mode)), owned_(handle_),
      fileName_(WideToAnsi(fileName)), wideFileName_(fileName)
{
}

TFileStream::~TFileStream() = default;

// --- TStringStream ----------------------------------------------------------------------------

int32_t TStringStream::Read(void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    int32_t n = static_cast<int32_t>(std::min<int64_t>(Size() - position_, count));
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

std::string TStringStream::ReadString(int32_t count)
{
    if (count <= 0)
        return {};
    size_t n = static_cast<size_t>(std::min<int64_t>(Size() - position_, count));
    std::string result = data_.substr(static_cast<size_t>(position_), n);
    position_ += static_cast<int64_t>(n);
    return result;
}

int32_t TStringStream::Write(const void* buffer, int32_t count)
{
    if (count < 0)
        return 0;
    // The string ends with the bytes written, whatever followed them before.
    data_.resize(static_cast<size_t>(position_ + count));
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

void TStringStream::WriteString(const std::string& text)
{
    Write(text.data(), static_cast<int32_t>(text.size()));
}

int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t position = position_;
    switch (origin) {
    case soBeginning:
        position = offset;
        break;
    case soCurrent:
        position += offset;
        break;
    case soEnd:
        position = Size() + offset;
        break;
    }
    position_ = std::clamp<int64_t>(position, 0, Size());
    return position_;
}

void TStringStream::SetSize(int64_t size)
{
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    position_ = std::min(position_, Size());
}

// --- TResourceStream --------------------------------------------------------------------------

TResourceStream::TResourceStream(HINSTANCE instance, LPCSTR resName, LPCSTR resType)
{
    HRSRC info = FindResourceA(instance, resName, resType);
    HGLOBAL data = info ? LoadResource(instance, info) : nullptr;
    if (!data) {
        std::string name = IS_INTRESOURCE(resName)
                               ? std::to_string(reinterpret_cast<ULONG_PTR>(resName))
                               : std::string(resName);
        throw EResNotFound("Resource " + name + " not found");
    }
    SetPointer(LockResource(data), SizeofResource(instance, info));
}

int32_t TResourceStream::Write(const void*, int32_t)
{
    throw EStreamError("Can't write to a read-only resource stream");
}

} // namespace rt
