// File names, folders, file searches and name masks, with the rules Pascal code expects: text
// positions and file dates as the Pascal runtime has them, names in the system code page.
//
// windows.h comes first on purpose: it turns DeleteFile and GetEnvironmentVariable into macros
// for their A forms, so the declarations below become rt::DeleteFileA and
// rt::GetEnvironmentVariableA. Every caller sees the same macros through this header, so
// rt::DeleteFile(name) reaches the function under either spelling.
#pragma once

#include <windows.h>

#include "runtime/core/exceptions.h"
#include "runtime/text/datetime.h"

#include <cstdint>
#include <string>

namespace rt {

RT_DECLARE_EXCEPTION(EMaskException, Exception);

// ---- Names -------------------------------------------------------------------------------

constexpr char PathDelim = '\\';
constexpr char DriveDelim = ':';

// "C:" for "C:\dir\file", "\\server\share" for "\\server\share\dir\file", else empty.
std::string ExtractFileDrive(const std::string& fileName);
// Up to and including the last "\" or ":".
std::string ExtractFilePath(const std::string& fileName);
// ExtractFilePath without its trailing "\", unless that would leave a root ("C:\", "\").
std::string ExtractFileDir(const std::string& fileName);
std::string ExtractFileName(const std::string& fileName);
// From the last "." of the name part on, "." included; empty when the name has none.
std::string ExtractFileExt(const std::string& fileName);
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
std::string IncludeTrailingBackslash(const std::string& path);
std::string ExcludeTrailingBackslash(const std::string& path);
// The full name against the current folder; empty when the system cannot form one.
std::string ExpandFileName(const std::string& fileName);
// ExpandFileName, with a mapped network drive replaced by its "\\server\share" name.
std::string ExpandUNCFileName(const std::string& fileName);

// ---- Files and folders -------------------------------------------------------------------

bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& directory);
bool CreateDir(const std::string& directory);
bool RemoveDir(const std::string& directory);
// Creates the folder and any missing parents; EInOutError "Unable to create directory" for an
// empty name.
bool ForceDirectories(const std::string& directory);
bool DeleteFile(const std::string& fileName);
bool RenameFile(const std::string& oldName, const std::string& newName);
std::string GetCurrentDir();
// Empty when the variable is not set.
std::string GetEnvironmentVariable(const std::string& name);

// File attributes as the searches below and FileGetAttr report them.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// The attributes, or -1 when the file cannot be reached.
int FileGetAttr(const std::string& fileName);
// 0, or the Windows error code.
int FileSetAttr(const std::string& fileName, int attr);
// Last write time as a local DOS date (see DateTimeToFileDate), or -1 for a missing file or a
// folder.
int FileAge(const std::string& fileName);
// Last write time in local time to the millisecond; false for a missing file or a folder.
bool FileAge(const std::string& fileName, TDateTime& fileDateTime);

// ---- Searches ----------------------------------------------------------------------------

// One search in progress. The search handle is closed by FindClose, or at the latest when the
// record goes away.
struct TSearchRec {
    int Time = 0;  // last write time, local DOS date
    int64_t Size = 0;
    int Attr = 0;
    std::string Name;
    int ExcludeAttr = 0;
    HANDLE FindHandle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA FindData{};

    TSearchRec() = default;
    TSearchRec(const TSearchRec&) = delete;
    TSearchRec& operator=(const TSearchRec&) = delete;
    TSearchRec(TSearchRec&& other) noexcept;
    TSearchRec& operator=(TSearchRec&& other) noexcept;
    ~TSearchRec();
};

// Starts a search for a path with wildcards. Hidden, system and folder entries are returned
// only when attr asks for them; others always. 0 on a match, else a Windows error code
// (ERROR_FILE_NOT_FOUND, ERROR_NO_MORE_FILES, ...), and the search is closed then.
int FindFirst(const std::string& path, int attr, TSearchRec& searchRec);
int FindNext(TSearchRec& searchRec);
void FindClose(TSearchRec& searchRec);

// Matches a name against a mask of "*", "?", literal characters and sets ("[a-f]", "[!0-9]"),
// ignoring case. A malformed mask raises EMaskException "'<mask>' is an invalid mask at (<n>)".
bool MatchesMask(const std::string& fileName, const std::string& mask);

}  // namespace rt
