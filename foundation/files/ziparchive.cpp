// ZIP archives over minizip.
#include "foundation/files/ziparchive.h"
#include "foundation/files/filetools.h"

#include "foundation/files/adminonly.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <windows.h>

#include <cstdio>
#include <set>
#include <vector>

namespace {

constexpr size_t bufferSize = 64 * 1024;

class TUnzip {
public:
    explicit TUnzip(const std::string& archive) : file_(unzOpen64(archive.c_str()))
    {
        if (!file_)
            throw EZipArchiveError("The archive " + archive + " cannot be read.");
    }
    ~TUnzip() { unzClose(file_); }
    TUnzip(const TUnzip&) = delete;
    TUnzip& operator=(const TUnzip&) = delete;
    unzFile Get() const { return file_; }

private:
    unzFile file_;
};

// The entry's name with backslashes; raises for a name that would leave the target folder.
std::string CheckedEntryPath(const std::string& archive, std::string name)
{
    for (char& c : name)
        if (c == '/')
            c = '\\';
    bool safe = !name.empty() && name[0] != '\\' && name.find(':') == std::string::npos &&
                name.find('\0') == std::string::npos;
    size_t start = 0;
    while (safe && start <= name.size()) {
        const size_t end = std::min(name.find('\\', start), name.size());
        const std::string part = name.substr(start, end - start);
        // "..", and the names the platform makes of it ("...", ". .") by trimming dots and blanks.
        if (!part.empty() && part.find_first_not_of(". ") == std::string::npos && part != ".")
            safe = false;
        start = end + 1;
    }
    if (!safe)
        throw EZipArchiveError("The archive " + archive + " holds the entry \"" + name +
                               "\", which leaves its folder.");
    return name;
}

std::string CurrentEntryName(const std::string& archive, unzFile file, unz_file_info64& info)
{
    char name[1024];
    if (unzGetCurrentFileInfo64(file, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw EZipArchiveError("The archive " + archive + " cannot be read.");
    return std::string(name, strnlen(name, sizeof name));
}

// Calls each(name) for every entry; false when the archive lists no entry at all.
template <typename Each> void ForEachEntry(const std::string& archive, unzFile file, Each each)
{
    int result = unzGoToFirstFile(file);
    while (result == UNZ_OK) {
        unz_file_info64 info{};
        each(CurrentEntryName(archive, file, info));
        result = unzGoToNextFile(file);
    }
    if (result != UNZ_END_OF_LIST_OF_FILE)
        throw EZipArchiveError("The archive " + archive + " cannot be read.");
}

// Writes the current entry through write(bytes, size) into the file target, which close() ends.
template <typename Write, typename Close>
void CopyCurrent(const std::string& archive, unzFile file, const std::string& target, Write write,
                 Close close)
{
    std::vector<char> buffer(bufferSize);
    int read = 0;
    bool written = true;
    while ((read = unzReadCurrentFile(file, buffer.data(), static_cast<unsigned>(buffer.size()))) >
           0)
        written = written && write(buffer.data(), static_cast<size_t>(read));
    written = close() && written;
    // A damaged entry shows as a read error or as a CRC error when it is closed.
    const int closed = unzCloseCurrentFile(file);
    if (read < 0 || closed != UNZ_OK || !written) {
        DeleteFileWhereNamed(target);
        throw EZipArchiveError("The archive " + archive + " cannot be read.");
    }
}

void ExtractCurrent(const std::string& archive, unzFile file, const std::string& target)
{
    if (unzOpenCurrentFile(file) != UNZ_OK)
        throw EZipArchiveError("The archive " + archive + " cannot be read.");
    FILE* out = std::fopen(target.c_str(), "wb");
    if (!out) {
        unzCloseCurrentFile(file);
        throw EZipArchiveError("The file " + target + " cannot be written.");
    }
    CopyCurrent(
        archive, file, target,
        [out](const char* bytes, size_t size) { return std::fwrite(bytes, 1, size, out) == size; },
        [out] { return std::fclose(out) == 0; });
}

// The entry into a file made new with the run's own rights, or into one this unpacking made
// (an entry named twice).
void ExtractCurrentAsOwn(const std::string& archive, unzFile file, const std::string& target,
                         bool again)
{
    if (unzOpenCurrentFile(file) != UNZ_OK)
        throw EZipArchiveError("The archive " + archive + " cannot be read.");
    TOwnFileRights rights;
    HANDLE out = CreateFileA(target.c_str(), GENERIC_WRITE, 0, rights.Attributes(),
                             again ? TRUNCATE_EXISTING : CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (out == INVALID_HANDLE_VALUE || !rights.Attributes()) {
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        unzCloseCurrentFile(file);
        throw EZipArchiveError("The file " + target + " cannot be written.");
    }
    CopyCurrent(
        archive, file, target,
        [out](const char* bytes, size_t size) {
            DWORD written = 0;
            return WriteFile(out, bytes, static_cast<DWORD>(size), &written, nullptr) &&
                   written == size;
        },
        [out] { return CloseHandle(out) != FALSE; });
}

void CollectFiles(const std::string& folder, const std::string& relative,
                  std::vector<std::string>& files)
{
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA((folder + "\\" + relative + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> folders;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(relative + name + "\\");
        else
            files.push_back(relative + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    for (const std::string& sub : folders)
        CollectFiles(folder, sub, files);
}

} // namespace

void ExtractZipArchive(const std::string& Archive, const std::string& Folder)
{
    TUnzip zip(Archive);
    ForEachEntry(Archive, zip.Get(),
                 [&](const std::string& name) { CheckedEntryPath(Archive, name); });
    const std::string root = rt::ExcludeTrailingPathDelimiter(Folder);
    if (!rt::ForceDirectories(root))
        throw EZipArchiveError("The folder " + root + " cannot be created.");
    int result = unzGoToFirstFile(zip.Get());
    while (result == UNZ_OK) {
        unz_file_info64 info{};
        const std::string path =
            CheckedEntryPath(Archive, CurrentEntryName(Archive, zip.Get(), info));
        const std::string target = root + "\\" + path;
        if (path.back() == '\\') {
            rt::ForceDirectories(rt::ExcludeTrailingPathDelimiter(target));
        } else {
            rt::ForceDirectories(rt::ExcludeTrailingPathDelimiter(rt::ExtractFilePath(target)));
            ExtractCurrent(Archive, zip.Get(), target);
        }
        result = unzGoToNextFile(zip.Get());
    }
    if (result != UNZ_END_OF_LIST_OF_FILE)
        throw EZipArchiveError("The archive " + Archive + " cannot be read.");
}

void ExtractZipArchiveAsOwn(const std::string& Archive, const std::string& Folder,
                            TUnpackedEntries& Made)
{
    Made = {};
    TUnzip zip(Archive);
    ForEachEntry(Archive, zip.Get(),
                 [&](const std::string& name) { CheckedEntryPath(Archive, name); });
    const std::string root = rt::ExcludeTrailingPathDelimiter(Folder);
    TUnpackedEntries& made = Made;
    std::set<std::string> folders, files; // upper case: the names the system takes as one
    // Each level of relative below root, made new unless this unpacking made it.
    const auto makeFolders = [&](const std::string& relative) {
        for (size_t end = relative.find('\\'); end != std::string::npos;
             end = relative.find('\\', end + 1)) {
            const std::string level = relative.substr(0, end);
            // An empty or "." part names the level above, which is made already.
            const size_t part = level.find_last_of('\\') + 1;
            if (part == level.size() || level.compare(part, std::string::npos, ".") == 0 ||
                !folders.insert(rt::AnsiUpperCase(level)).second)
                continue;
            if (!CreateOwnFolder(root + "\\" + level))
                throw EZipArchiveError("The folder " + root + "\\" + level + " cannot be created.");
            made.Folders.push_back(level);
        }
    };
    int result = unzGoToFirstFile(zip.Get());
    while (result == UNZ_OK) {
        unz_file_info64 info{};
        const std::string path =
            CheckedEntryPath(Archive, CurrentEntryName(Archive, zip.Get(), info));
        makeFolders(path);
        if (path.back() != '\\') {
            const bool again = !files.insert(rt::AnsiUpperCase(path)).second;
            ExtractCurrentAsOwn(Archive, zip.Get(), root + "\\" + path, again);
            if (!again)
                made.Files.push_back(path);
        }
        result = unzGoToNextFile(zip.Get());
    }
    if (result != UNZ_END_OF_LIST_OF_FILE)
        throw EZipArchiveError("The archive " + Archive + " cannot be read.");
}

void CopyUnpacked(const std::string& Folder, const TUnpackedEntries& Unpacked,
                  const std::string& Target)
{
    const std::string source = rt::IncludeTrailingPathDelimiter(Folder);
    const std::string target = rt::IncludeTrailingPathDelimiter(Target);
    for (const std::string& folder : Unpacked.Folders)
        ForceFolderExists(target + folder);
    for (const std::string& file : Unpacked.Files)
        if (rt::FileExists(source + file))
            ForceCopyFile(source + file, target + file, false);
}

void WriteStoredZipArchive(const std::string& Folder, const std::string& Archive)
{
    std::vector<std::string> files;
    CollectFiles(rt::ExcludeTrailingPathDelimiter(Folder), "", files);
    WriteStoredZipArchive(Folder, files, Archive);
}

void WriteStoredZipArchive(const std::string& Folder, const std::vector<std::string>& Files,
                           const std::string& Archive)
{
    const std::string root = rt::ExcludeTrailingPathDelimiter(Folder);
    const std::vector<std::string>& files = Files;
    zipFile zip = zipOpen64(Archive.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw EZipArchiveError("The archive " + Archive + " cannot be written.");
    bool ok = true;
    std::vector<char> buffer(bufferSize);
    for (const std::string& relative : files) {
        std::string name = relative;
        for (char& c : name)
            if (c == '\\')
                c = '/';
        FILE* in = std::fopen((root + "\\" + relative).c_str(), "rb");
        zip_fileinfo info{};
        if (!in || zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         0, 0, 1) != ZIP_OK) {
            if (in)
                std::fclose(in);
            ok = false;
            break;
        }
        size_t read = 0;
        while (ok && (read = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            ok = zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(read)) == ZIP_OK;
        ok = !std::ferror(in) && ok;
        std::fclose(in);
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
        if (!ok)
            break;
    }
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok) {
        DeleteFileWhereNamed(Archive);
        throw EZipArchiveError("The archive " + Archive + " cannot be written.");
    }
}
