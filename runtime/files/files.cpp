#include "runtime/files/files.h"

#include "runtime/core/handles.h"
#include "runtime/core/systemlibraries.h"

#include <winnetwk.h>

#include <algorithm>
#include <bitset>
#include <string_view>
#include <vector>

namespace rt {

namespace {

constexpr size_t npos = std::string::npos;

bool IsLead(char c)
{
    return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE;
}

// In multi-byte code pages the second byte of a character can be "\"; it is never a delimiter.
bool IsTrailByte(const std::string& text, size_t index)
{
    for (size_t i = 0; i < index; ++i) {
        if (IsLead(text[i]) && ++i == index)
            return true;
    }
    return false;
}

size_t LastDelimiter(std::string_view delimiters, const std::string& text)
{
    size_t found = npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsLead(text[i]))
            ++i;
        else if (delimiters.find(text[i]) != std::string_view::npos)
            found = i;
    }
    return found;
}

bool IsDelimiterAt(std::string_view delimiters, const std::string& text, size_t index)
{
    return index < text.size() && delimiters.find(text[index]) != std::string_view::npos &&
           !IsTrailByte(text, index);
}

bool EndsWithDelimiter(const std::string& path)
{
    return !path.empty() && IsDelimiterAt("\\", path, path.size() - 1);
}

}  // namespace

// ---- Names -------------------------------------------------------------------------------

std::string ExtractFileDrive(const std::string& fileName)
{
    if (fileName.size() >= 2 && fileName[1] == DriveDelim && !IsLead(fileName[0]))
        return fileName.substr(0, 2);
    if (fileName.size() >= 2 && fileName[0] == PathDelim && fileName[1] == PathDelim) {
        // "\\server\share": up to the delimiter after the share name.
        int delimiters = 0;
        for (size_t i = 2; i < fileName.size(); ++i) {
            if (IsLead(fileName[i]))
                ++i;
            else if (fileName[i] == PathDelim && ++delimiters == 2)
                return fileName.substr(0, i);
        }
        if (fileName.size() > 2 && EndsWithDelimiter(fileName))
            return fileName.substr(0, fileName.size() - 1);
        return fileName;
    }
    return {};
}

std::string ExtractFilePath(const std::string& fileName)
{
    const size_t i = LastDelimiter("\\:", fileName);
    return i == npos ? std::string() : fileName.substr(0, i + 1);
}

std::string ExtractFileDir(const std::string& fileName)
{
    const size_t i = LastDelimiter("\\:", fileName);
    if (i == npos)
        return {};
    size_t length = i + 1;
    if (i > 0 && fileName[i] == PathDelim && !IsDelimiterAt("\\:", fileName, i - 1))
        length = i;
    return fileName.substr(0, length);
}

std::string ExtractFileName(const std::string& fileName)
{
    const size_t i = LastDelimiter("\\:", fileName);
    return i == npos ? fileName : fileName.substr(i + 1);
}

std::string ExtractFileExt(const std::string& fileName)
{
    const size_t i = LastDelimiter(".\\:", fileName);
    return i != npos && fileName[i] == '.' ? fileName.substr(i) : std::string();
}

std::string ChangeFileExt(const std::string& fileName, const std::string& extension)
{
    const size_t i = LastDelimiter(".\\:", fileName);
    if (i == npos || fileName[i] != '.')
        return fileName + extension;
    return fileName.substr(0, i) + extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    return EndsWithDelimiter(path) ? path : path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    return EndsWithDelimiter(path) ? path.substr(0, path.size() - 1) : path;
}

std::string IncludeTrailingBackslash(const std::string& path)
{
    return IncludeTrailingPathDelimiter(path);
}

std::string ExcludeTrailingBackslash(const std::string& path)
{
    return ExcludeTrailingPathDelimiter(path);
}

std::string ExpandFileName(const std::string& fileName)
{
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetFullPathNameA(fileName.c_str(), static_cast<DWORD>(buffer.size()),
                                              buffer.data(), nullptr);
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

namespace {

// mpr.dll is loaded only for this one call, which few programs make.
std::string UniversalName(const std::string& fileName)
{
    const TLibraryHandle mpr(LoadSystemLibrary(L"mpr.dll"));
    if (!mpr)
        return fileName;
    using GetUniversalNameFn = DWORD(WINAPI*)(LPCSTR, DWORD, LPVOID, LPDWORD);
    const auto getUniversalName = reinterpret_cast<GetUniversalNameFn>(
        reinterpret_cast<void*>(GetProcAddress(mpr.Get(), "WNetGetUniversalNameA")));
    if (!getUniversalName)
        return fileName;
    std::vector<char> buffer(1024);
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD result =
        getUniversalName(fileName.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
    if (result == ERROR_MORE_DATA) {
        buffer.resize(size);
        result =
            getUniversalName(fileName.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
    }
    if (result != NO_ERROR)
        return fileName;
    const auto* info = reinterpret_cast<const UNIVERSAL_NAME_INFOA*>(buffer.data());
    return info->lpUniversalName ? std::string(info->lpUniversalName) : fileName;
}

}  // namespace

std::string ExpandUNCFileName(const std::string& fileName)
{
    const std::string result = ExpandFileName(fileName);
    if (result.size() >= 3 && result[1] == DriveDelim && IsCharAlphaA(result[0]))
        return UniversalName(result);
    return result;
}

// ---- Files and folders -------------------------------------------------------------------

bool FileExists(const std::string& fileName)
{
    const DWORD attributes = GetFileAttributesA(fileName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // A file held open without sharing still shows in its folder.
    if (GetLastError() != ERROR_SHARING_VIOLATION ||
        fileName.find_first_of("*?") != std::string::npos)
        return false;
    WIN32_FIND_DATAA data;
    const TFindHandle find(FindFirstFileA(fileName.c_str(), &data));
    if (!find)
        return false;
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& directory)
{
    const DWORD attributes = GetFileAttributesA(directory.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDir(const std::string& directory)
{
    return CreateDirectoryA(directory.c_str(), nullptr) != FALSE;
}

bool RemoveDir(const std::string& directory)
{
    return RemoveDirectoryA(directory.c_str()) != FALSE;
}

bool ForceDirectories(const std::string& directory)
{
    if (directory.empty())
        throw EInOutError("Unable to create directory", 0);
    const std::string dir = ExcludeTrailingPathDelimiter(directory);
    if (dir.empty())
        return DirectoryExists(directory);
    if (DirectoryExists(dir))
        return true;
    // A drive or share that is not there cannot be made.
    const std::string parent = ExtractFilePath(dir);
    if (parent == dir || ExtractFileDrive(dir) == dir)
        return false;
    if (!parent.empty() && !ForceDirectories(parent))
        return false;
    // Someone else may have made it in the meantime; that is as good.
    return CreateDir(dir) || DirectoryExists(dir);
}

bool DeleteFile(const std::string& fileName)
{
    return ::DeleteFileA(fileName.c_str()) != FALSE;
}

bool RenameFile(const std::string& oldName, const std::string& newName)
{
    return MoveFileA(oldName.c_str(), newName.c_str()) != FALSE;
}

std::string GetCurrentDir()
{
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

std::string GetEnvironmentVariable(const std::string& name)
{
    std::string buffer(256, '\0');
    for (;;) {
        const DWORD length = ::GetEnvironmentVariableA(name.c_str(), buffer.data(),
                                                       static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

int FileGetAttr(const std::string& fileName)
{
    return static_cast<int>(GetFileAttributesA(fileName.c_str()));
}

int FileSetAttr(const std::string& fileName, int attr)
{
    if (SetFileAttributesA(fileName.c_str(), static_cast<DWORD>(attr)))
        return 0;
    return static_cast<int>(GetLastError());
}

namespace {

bool LastWriteTime(const std::string& fileName, FILETIME& localTime)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    return FileTimeToLocalFileTime(&data.ftLastWriteTime, &localTime) != FALSE;
}

int LocalFileTimeToFileDate(const FILETIME& localTime)
{
    WORD date = 0, time = 0;
    if (!FileTimeToDosDateTime(&localTime, &date, &time))
        return -1;
    return static_cast<int>(static_cast<DWORD>(date) << 16 | time);
}

}  // namespace

int FileAge(const std::string& fileName)
{
    FILETIME local;
    return LastWriteTime(fileName, local) ? LocalFileTimeToFileDate(local) : -1;
}

bool FileAge(const std::string& fileName, TDateTime& fileDateTime)
{
    FILETIME local;
    SYSTEMTIME system;
    if (!LastWriteTime(fileName, local) || !FileTimeToSystemTime(&local, &system))
        return false;
    fileDateTime = SystemTimeToDateTime(system);
    return true;
}

// ---- Searches ----------------------------------------------------------------------------

TSearchRec::TSearchRec(TSearchRec&& other) noexcept
    : Time(other.Time), Size(other.Size), Attr(other.Attr), Name(std::move(other.Name)),
      ExcludeAttr(other.ExcludeAttr), FindHandle(other.FindHandle), FindData(other.FindData)
{
    other.FindHandle = INVALID_HANDLE_VALUE;
}

TSearchRec& TSearchRec::operator=(TSearchRec&& other) noexcept
{
    if (this != &other) {
        FindClose(*this);
        Time = other.Time;
        Size = other.Size;
        Attr = other.Attr;
        Name = std::move(other.Name);
        ExcludeAttr = other.ExcludeAttr;
        FindHandle = other.FindHandle;
        FindData = other.FindData;
        other.FindHandle = INVALID_HANDLE_VALUE;
    }
    return *this;
}

TSearchRec::~TSearchRec()
{
    FindClose(*this);
}

namespace {

// Skips entries whose special attributes were not asked for and fills the record's fields.
int FindMatchingFile(TSearchRec& rec)
{
    while ((rec.FindData.dwFileAttributes & static_cast<DWORD>(rec.ExcludeAttr)) != 0) {
        if (!FindNextFileA(rec.FindHandle, &rec.FindData))
            return static_cast<int>(GetLastError());
    }
    FILETIME local;
    rec.Time = FileTimeToLocalFileTime(&rec.FindData.ftLastWriteTime, &local)
                   ? std::max(LocalFileTimeToFileDate(local), 0)
                   : 0;
    rec.Size = static_cast<int64_t>(rec.FindData.nFileSizeHigh) << 32 | rec.FindData.nFileSizeLow;
    rec.Attr = static_cast<int>(rec.FindData.dwFileAttributes);
    rec.Name = rec.FindData.cFileName;
    return 0;
}

}  // namespace

int FindFirst(const std::string& path, int attr, TSearchRec& searchRec)
{
    FindClose(searchRec);
    searchRec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    searchRec.FindHandle = FindFirstFileA(path.c_str(), &searchRec.FindData);
    if (searchRec.FindHandle == INVALID_HANDLE_VALUE)
        return static_cast<int>(GetLastError());
    const int result = FindMatchingFile(searchRec);
    if (result != 0)
        FindClose(searchRec);
    return result;
}

int FindNext(TSearchRec& searchRec)
{
    if (searchRec.FindHandle == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    if (!FindNextFileA(searchRec.FindHandle, &searchRec.FindData))
        return static_cast<int>(GetLastError());
    return FindMatchingFile(searchRec);
}

void FindClose(TSearchRec& searchRec)
{
    if (searchRec.FindHandle != INVALID_HANDLE_VALUE) {
        ::FindClose(searchRec.FindHandle);
        searchRec.FindHandle = INVALID_HANDLE_VALUE;
    }
}

// ---- Masks -------------------------------------------------------------------------------

namespace {

struct MaskElement {
    enum Kind { Literal, AnyChar, AnyText, Set };

    explicit MaskElement(Kind k) : kind(k) {}

    Kind kind;
    char literal = '\0';
    std::bitset<256> set;
    bool negate = false;

    bool Matches(char c) const
    {
        switch (kind) {
        case Literal:
            return c == literal;
        case Set:
            return set.test(static_cast<unsigned char>(c)) != negate;
        default:
            return true;
        }
    }
};

std::string AnsiUpper(std::string text)
{
    if (!text.empty())
        CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

[[noreturn]] void InvalidMask(const std::string& mask, size_t position)
{
    throw EMaskException("'" + mask + "' is an invalid mask at (" + std::to_string(position) + ")");
}

// Positions in the error text are 1-based; a set left open is reported past the mask's end.
std::vector<MaskElement> ParseMask(const std::string& mask)
{
    const std::string upper = AnsiUpper(mask);
    std::vector<MaskElement> elements;
    for (size_t i = 0; i < upper.size(); ++i) {
        const char c = upper[i];
        if (c == '*') {
            if (elements.empty() || elements.back().kind != MaskElement::AnyText)
                elements.emplace_back(MaskElement::AnyText);
        } else if (c == '?') {
            elements.emplace_back(MaskElement::AnyChar);
        } else if (c == '[') {
            MaskElement element(MaskElement::Set);
            size_t j = i + 1;
            if (j < upper.size() && upper[j] == '!') {
                element.negate = true;
                ++j;
            }
            int last = -1;  // the character a "-" starts its range from
            for (; j < upper.size() && upper[j] != ']'; ++j) {
                if (upper[j] == '-') {
                    if (last < 0)
                        InvalidMask(mask, j + 1);
                    ++j;
                    if (j >= upper.size() || upper[j] == ']')
                        InvalidMask(mask, j + 1);
                    const int high = static_cast<unsigned char>(upper[j]);
                    for (int ch = last; ch <= high; ++ch)
                        element.set.set(static_cast<size_t>(ch));
                    last = high;
                } else {
                    last = static_cast<unsigned char>(upper[j]);
                    element.set.set(static_cast<size_t>(last));
                }
            }
            if (j >= upper.size())
                InvalidMask(mask, upper.size() + 1);
            if (element.set.none())
                InvalidMask(mask, j + 1);
            elements.push_back(element);
            i = j;
        } else {
            MaskElement element(MaskElement::Literal);
            element.literal = c;
            elements.push_back(element);
        }
    }
    return elements;
}

}  // namespace

bool MatchesMask(const std::string& fileName, const std::string& mask)
{
    const std::vector<MaskElement> elements = ParseMask(mask);
    const std::string name = AnsiUpper(fileName);
    // Every element but "*" takes one character, so on a mismatch only the latest "*" needs
    // to take one more.
    size_t e = 0, n = 0;
    size_t starElement = npos, starName = 0;
    while (n < name.size()) {
        if (e < elements.size() && elements[e].kind == MaskElement::AnyText) {
            starElement = ++e;
            starName = n;
        } else if (e < elements.size() && elements[e].Matches(name[n])) {
            ++e;
            ++n;
        } else if (starElement != npos) {
            e = starElement;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (e < elements.size() && elements[e].kind == MaskElement::AnyText)
        ++e;
    return e == elements.size();
}

}  // namespace rt
