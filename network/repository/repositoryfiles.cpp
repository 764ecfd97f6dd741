#include "network/repository/repositoryfiles.h"

#include "foundation/files/filetools.h"
#include "runtime/core/exceptions.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <zlib.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

constexpr unsigned char kCompressionHeader[4] = {'Z', 'S', 0x01, 0x00};

} // namespace

bool HasCompressionHeader(rt::TStream& stream)
{
    int64_t start = stream.Position();
    unsigned char header[4] = {};
    if (stream.Read(header, 4) == 4 && std::equal(header, header + 4, kCompressionHeader))
        return true;
    stream.SetPosition(start);
    return false;
}

bool DecompressStream(rt::TStream& stream, rt::TStream& target, int64_t maxSize)
{
    try {
        if (!HasCompressionHeader(stream))
            return false;
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK)
            return false;
        std::vector<unsigned char> in(65536), out(65536);
        int status = Z_OK;
        bool ok = true;
        int64_t written = 0;
        while (status != Z_STREAM_END) {
            if (zs.avail_in == 0) {
                int32_t read = stream.Read(in.data(), static_cast<int32_t>(in.size()));
                if (read <= 0) {
                    ok = false; // the data ends before the zlib stream does
                    break;
                }
                zs.next_in = in.data();
                zs.avail_in = static_cast<uInt>(read);
            }
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            status = inflate(&zs, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                ok = false;
                break;
            }
            size_t produced = out.size() - zs.avail_out;
            if (maxSize >= 0 && int64_t(produced) > maxSize - written) {
                produced = static_cast<size_t>(maxSize - written + 1);
                ok = false;
            }
            if (produced > 0)
                target.WriteBuffer(out.data(), static_cast<int32_t>(produced));
            written += static_cast<int64_t>(produced);
            if (!ok)
                break;
        }
        inflateEnd(&zs);
        return ok;
    } catch (const rt::Exception&) {
        return false;
    }
}

namespace {

HANDLE OpenWideOrRaise(const std::wstring& fileName, DWORD access, DWORD share, DWORD disposition)
{
    const HANDLE handle = CreateFileW(fileName.c_str(), access, share, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const std::string reason = rt::SysErrorMessage(GetLastError());
        if (disposition == CREATE_ALWAYS || disposition == CREATE_NEW)
            throw rt::EFCreateError("Cannot create file \"" + rt::WideToAnsi(fileName) + "\". " +
                                    reason);
        throw rt::EFOpenError("Cannot open file \"" + rt::WideToAnsi(fileName) + "\". " + reason);
    }
    return handle;
}

} // namespace

TWideFileStream::TWideFileStream(const std::wstring& fileName, DWORD access, DWORD share,
                                 DWORD disposition)
    : THandleStream(OpenWideOrRaise(fileName, access, share, disposition)), owned_(handle_)
{
}

void CopyStreamToTempFile(rt::TStream& stream, const std::wstring& prefix, std::wstring& fileName)
{
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    wchar_t name[MAX_PATH] = {};
    if (length == 0 || length > MAX_PATH || !ForceDirectoriesW(folder) ||
        GetTempFileNameW(folder, prefix.c_str(), 0, name) == 0)
        throw rt::EFCreateError("Cannot create a temporary file");
    fileName = name;
    TWideFileStream file(fileName, GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (stream.Size() > 0)
        file.CopyFrom(stream, 0);
}

std::wstring WriteStreamToTempFile(IStream* stream, const std::wstring& prefix)
{
    std::wstring fileName;
    try {
        rt::TOleStream source(stream);
        CopyStreamToTempFile(source, prefix, fileName);
        return fileName;
    } catch (...) {
        // The empty name is the failure the callers test for; no half-written file stays.
        if (!fileName.empty())
            DeleteFileWhereNamed(fileName);
        return {};
    }
}

std::wstring ExpandFileNameTemplate(const std::wstring& fileTemplate, const std::wstring& fileName)
{
    static const std::wstring kPlaceholder = L"%filename%";
    std::wstring result;
    size_t i = 0;
    while (i < fileTemplate.size()) {
        bool match = fileTemplate.size() - i >= kPlaceholder.size();
        for (size_t k = 0; match && k < kPlaceholder.size(); ++k)
            match = std::towlower(fileTemplate[i + k]) == kPlaceholder[k];
        if (match) {
            result += fileName;
            i += kPlaceholder.size();
        } else {
            result += fileTemplate[i++];
        }
    }
    return result;
}

bool IsSafeRepositoryFileName(const std::wstring& name)
{
    if (name.empty() || name.size() > MAX_PATH)
        return false;
    std::wstring part;
    for (size_t i = 0; i <= name.size(); ++i) {
        wchar_t c = i < name.size() ? name[i] : L'\\';
        if (c == L'\\' || c == L'/') {
            // Empty, "." and ".." parts could leave the version folder or name it twice; a name
            // ending in a dot or blank names another file than it says.
            if (part.empty() || part == L"." || part == L".." || part.back() == L'.' ||
                part.back() == L' ' || IsWindowsDeviceName(part))
                return false;
            part.clear();
            continue;
        }
        if (c < 32 || std::wstring_view(L":*?\"<>|").find(c) != std::wstring_view::npos)
            return false;
        part += c;
    }
    return true;
}

bool IsWindowsDeviceName(std::wstring_view part)
{
    // The system reads a part up to its first dot, blanks and dots at the end dropped.
    std::wstring_view base = part.substr(0, part.find(L'.'));
    while (!base.empty() && (base.back() == L' ' || base.back() == L'.'))
        base.remove_suffix(1);
    std::wstring upper(base);
    for (wchar_t& c : upper)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL" ||
        upper == L"CONIN$" || upper == L"CONOUT$")
        return true;
    if (upper.size() != 4 || (upper.compare(0, 3, L"COM") != 0 && upper.compare(0, 3, L"LPT") != 0))
        return false;
    const wchar_t digit = upper[3];
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
           digit == L'\u00B3';
}

bool IsWebAddress(const std::wstring& url)
{
    auto startsWith = [&](const wchar_t* prefix) {
        size_t n = wcslen(prefix);
        if (url.size() <= n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (std::towlower(url[i]) != prefix[i])
                return false;
        return true;
    };
    return startsWith(L"http://") || startsWith(L"https://");
}

std::wstring IncludeTrailingBackslashW(const std::wstring& path)
{
    if (!path.empty() && path.back() == L'\\')
        return path;
    return path + L'\\';
}

std::wstring ExcludeTrailingBackslashW(const std::wstring& path)
{
    if (!path.empty() && path.back() == L'\\')
        return path.substr(0, path.size() - 1);
    return path;
}

std::wstring ExtractFileDirW(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool FileExistsW(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExistsW(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(ExcludeTrailingBackslashW(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectoriesW(const std::wstring& path)
{
    std::wstring folder = ExcludeTrailingBackslashW(path);
    if (folder.empty())
        return false;
    if (DirectoryExistsW(folder))
        return true;
    std::wstring parent = ExtractFileDirW(folder);
    if (!parent.empty() && parent != folder && !(parent.size() == 2 && parent[1] == L':') &&
        !ForceDirectoriesW(parent))
        return false;
    return CreateDirectoryW(folder.c_str(), nullptr) || DirectoryExistsW(folder);
}
