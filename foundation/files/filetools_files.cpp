// Single files: attributes, size texts, deletion, copy and move over read-only targets, content
// comparison, locks and name validity.
#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"

#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using THandleGuard = rt::TKernelHandle;

HANDLE OpenForComparison(const std::string& fileName)
{
    HANDLE handle = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw rt::EFOpenError("Cannot open file \"" + fileName + "\". " +
                              rt::SysErrorMessage(GetLastError()));
    return handle;
}

DWORD ReadBlock(HANDLE file, char* buffer, DWORD size)
{
    DWORD total = 0;
    while (total < size) {
        DWORD read = 0;
        if (!ReadFile(file, buffer + total, size - total, &read, nullptr))
            throw rt::EReadError("Stream read error");
        if (read == 0)
            break;
        total += read;
    }
    return total;
}

} // namespace

void ClearReadOnlyAttribute(const std::string& FileName)
{
    const DWORD attributes = GetFileAttributesA(FileName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(FileName.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

std::string FormatByteSize(int64_t Size)
{
    constexpr int64_t KB = 1024;
    constexpr int64_t MB = 1024 * KB;
    constexpr int64_t GB = 1024 * MB;
    if (Size < KB)
        return rt::Format(SByteSizeBytes, {Size});
    if (Size < MB)
        return rt::Format(SByteSizeKB, {static_cast<double>(Size) / KB});
    if (Size < GB)
        return rt::Format(SByteSizeMB, {static_cast<double>(Size) / MB});
    return rt::Format(SByteSizeGB, {static_cast<double>(Size) / GB});
}

DWORD ForceDeleteFile(const std::string& FileName)
{
    ClearReadOnlyAttribute(FileName);
    if (DeleteFileA(FileName.c_str()))
        return 0;
    return GetLastError();
}

bool ForceCopyFile(const std::string& Source, const std::string& Target, bool FailIfExists)
{
    if (!FailIfExists && rt::FileExists(Target))
        ClearReadOnlyAttribute(Target);
    return CopyFileA(Source.c_str(), Target.c_str(), FailIfExists) != FALSE;
}

bool ForceMoveFile(const std::string& Source, const std::string& Target)
{
    if (rt::FileExists(Target) && ForceDeleteFile(Target) != 0)
        return false;
    return MoveFileA(Source.c_str(), Target.c_str()) != FALSE;
}

bool CompareFilesContent(const std::string& FileA, const std::string& FileB)
{
    THandleGuard a(OpenForComparison(FileA));
    THandleGuard b(OpenForComparison(FileB));
    constexpr DWORD blockSize = 4096;
    std::vector<char> blockA(blockSize), blockB(blockSize);
    for (;;) {
        const DWORD readA = ReadBlock(a.Get(), blockA.data(), blockSize);
        const DWORD readB = ReadBlock(b.Get(), blockB.data(), blockSize);
        if (readA != readB || std::memcmp(blockA.data(), blockB.data(), readA) != 0)
            return false;
        if (readA == 0)
            return true;
    }
}

bool IsFileLocked(const std::string& FileName)
{
    THandleGuard file(CreateFileA(FileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return !file.Valid();
}

bool IsValidFileName(const std::string& Name)
{
    const std::string name = rt::Trim(Name);
    if (name.empty() || name.front() == '.' || name.back() == '.')
        return false;
    return name.find_first_of("\"*/:<>?\\|") == std::string::npos;
}

namespace {

// A name the system opens as a device wherever it stands: the part before the first dot, less
// trailing blanks, compared without regard to case (COM and LPT also with the superscript digits
// of the Western code page).
bool IsDeviceName(const std::string& Name)
{
    const std::string stem = rt::TrimRight(Name.substr(0, Name.find('.')));
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (rt::SameText(stem, device))
            return true;
    return stem.size() == 4 &&
           (rt::SameText(stem.substr(0, 3), "COM") || rt::SameText(stem.substr(0, 3), "LPT")) &&
           ((stem[3] >= '1' && stem[3] <= '9') || std::strchr("\xB9\xB2\xB3", stem[3]) != nullptr);
}

bool IsPlainName(const std::string& Name)
{
    if (Name.empty() || Name.back() == '.' || Name.back() == ' ' || IsDeviceName(Name))
        return false;
    for (unsigned char c : Name)
        if (c < 0x20 || std::strchr("\"*/:<>?\\|", c) != nullptr)
            return false;
    return true;
}

} // namespace

bool IsPlainRelativePath(const std::string& Path)
{
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(Path.find('\\', start), Path.size());
        if (!IsPlainName(Path.substr(start, end - start)))
            return false;
        if (end == Path.size())
            return true;
        start = end + 1;
    }
}
