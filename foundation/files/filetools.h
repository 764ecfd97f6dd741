// File, folder and shell tools used by every layer: deletion, copy and move that get past
// read-only targets, whole folder trees, operations put off until the next restart (a file in use
// is never a hard failure), temporary and unique names, long and short path names, the shell's
// special folders and the "%desktop%"-style placeholders of configuration texts, shell links,
// starting programs and waiting for them, and calling exports of libraries.
//
// Texts are 8-bit in the system code page. Failures that a function reports by raising are
// descendants of EQPXWindowsError carrying the Windows error code.
#pragma once

#include "foundation/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/lists/stringlist.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct IShellLinkA;

// ---- files -------------------------------------------------------------------------------------

// Takes the read-only attribute off; nothing else changes.
void ClearReadOnlyAttribute(const std::string& FileName);

// Texts of FormatByteSize, kept apart so that a translation can replace them.
inline constexpr const char* SByteSizeBytes = "%d bytes";
inline constexpr const char* SByteSizeKB = "%.1n KB";
inline constexpr const char* SByteSizeMB = "%.1n MB";
inline constexpr const char* SByteSizeGB = "%.2n GB";

// "1023 bytes", "1.0 KB", "1.5 MB", "1.00 GB", with the user locale's separators.
std::string FormatByteSize(int64_t Size);

// Deletes the file even when it is read-only: 0, or the Windows error code.
DWORD ForceDeleteFile(const std::string& FileName);
// Copies over a read-only target unless FailIfExists.
bool ForceCopyFile(const std::string& Source, const std::string& Target, bool FailIfExists);
// Moves over an existing (even read-only) target; false without moving when that target stays.
bool ForceMoveFile(const std::string& Source, const std::string& Target);
// Byte for byte; a file that cannot be opened raises rt::EFOpenError.
bool CompareFilesContent(const std::string& FileA, const std::string& FileB);
// True when the file cannot be opened for writing with writers shut out (a missing file too).
bool IsFileLocked(const std::string& FileName);
// A name without the characters Windows refuses in file names, not empty and neither beginning
// nor ending with "." once trimmed. Control characters are not refused.
bool IsValidFileName(const std::string& Name);
// Whether Path, joined to a folder, names something below it: plain names separated by single
// backslashes. Refused: an empty path or name; a name the system would read as another ("." and
// "..", any name ending with "." or a blank); a drive, a root, a share or a "\\?\" form; "/",
// ":" (a stream) and the other characters a file name cannot hold; a device name (CON, NUL,
// COM1, ... also with an extension), which names no file of the folder.
bool IsPlainRelativePath(const std::string& Path);

// ---- folders -----------------------------------------------------------------------------------

// True when the folder exists or could be created (one level).
bool CreateFolderIfMissing(const std::string& Folder);
// Creates the whole chain; true when the folder exists afterwards.
bool ForceFolderExists(const std::string& Folder);
// Whether the open object lies where Path names it: it is no link itself and none lies on its
// way (its final path is the path's own full form, letter case aside).
bool IsWhereNamed(HANDLE Handle, const std::wstring& Path);
// Makes the folder's missing levels, each only in a parent checked to lie where it is named;
// true when the folder then exists where it is named, false when a link stands at its place or
// on its way (or it cannot be made).
bool ForceFolderExistsWhereNamed(const std::wstring& Folder);
// Deletes the folder with everything in it, read-only, hidden and system files included. A
// junction or symbolic link to a folder is removed itself: what it points to is never entered.
// Raises EDelTreeError naming the file or folder that failed. An empty name does nothing.
void DeleteFolderTree(const std::string& Folder);
// Deletes the folder with everything in it where others can write: the folder's own path must hold
// no link (LinkFreeFinalPath) and be no drive or share root, and each object is opened as itself,
// checked to be a direct entry of the folder it was listed in and deleted through that handle
// (read-only ones too); a link is deleted as itself where the system opens it as itself (else it
// stays), never entered, and an object found elsewhere is left alone. What cannot go now (with
// OnRestart: everything) is put off to the next restart where the restart rule allows; elsewhere it
// stays. True when nothing stays (also when there was nothing).
bool DeleteFolderTreeAsItself(const std::wstring& Folder, bool OnRestart);
// Appends the full path of each matching file (hidden and system ones too); with Recursive the
// sub-folders are searched as well, whatever their names.
void FindFiles(const std::string& Folder, rt::TStrings& List, bool Recursive,
               const std::string& Mask = "*.*");

// Copies the normal, read-only and archive files of Source into Target (created one level when
// missing), with Recursive also the sub-folders that are not hidden. Mode 0 copies every file;
// 1 only files missing in Target or whose last-write time differs; 2 only files missing in Target
// or older there. True when something was copied and no copy failed: a failed copy does not stop
// the others. Target must not lie inside Source when Recursive.
bool CopyFolderEx(const std::string& Source, const std::string& Target, bool Recursive, int Mode);
bool CopyFolder(const std::string& Source, const std::string& Target, bool Recursive);

// Backslashes after the drive part ("C:" or "\\server\share"): "C:\" is 1, "C:\a\b" is 2.
int CountPathLevels(const std::string& Path);
// A drive or share root ("C:\", "C:", "\\server\share").
bool IsRootFolder(const std::string& Path);
// Removes Folder and each parent up to, not including, Base while they are empty, each as itself
// (RemoveFolderAsItself: a level that is a link or lies behind one stays, and the log set with
// SetRestartRefusalLog names it); one that is not empty is deleted at the next restart instead,
// where the restart rule allows it (elsewhere it stays). Nothing unless Base exists and holds
// Folder.
void RemoveEmptyParentFolders(const std::string& Base, const std::string& Folder);

// ---- deleting where others can write ----------------------------------------------------------
// Outside the installation folder (which only administrators write) a file or folder is deleted,
// renamed or emptied only through these and DeleteFolderTreeAsItself: every level of the path is
// opened as itself (no link, junction or mount point followed at any level, the path's final form
// equal to its full name), and the operation is made through the handle opened. What does not pass
// stays. Each answers 0; ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when nothing is there;
// ERROR_CANT_RESOLVE_FILENAME when the object is not where its name says (a link at its place or
// on its way, a name that is no plain path, a drive or share root); else the Windows error (in use,
// not empty, a folder given as a file or the reverse). Nothing is put off to the restart here.

// The file, read-only too (the attribute is set back when it stays).
DWORD DeleteFileAsItself(const std::wstring& FileName);
DWORD DeleteFileAsItself(const std::string& FileName);
// The folder when it is empty.
DWORD RemoveFolderAsItself(const std::wstring& Folder);
DWORD RemoveFolderAsItself(const std::string& Folder);
// Moves Source (a file or folder) to Target on the same drive: Target's folder must lie where it
// is named as well, and an existing Target is replaced only with ReplaceExisting (never a folder).
DWORD RenameAsItself(const std::wstring& Source, const std::wstring& Target,
                     bool ReplaceExisting = false);
// Whether a final path ("\\?\C:\", "\\?\UNC\server\share") names a drive or share root.
bool IsDriveOrShareRoot(const std::wstring& FinalPath);
// Marks the object, opened as itself with DELETE and attribute access, for deletion through that
// handle (it goes when the last handle closes); a read-only attribute is cleared first and set back
// when it stays. False with the Windows error.
bool DeleteThroughHandle(HANDLE Handle);
// Sends "Not deleted, not where named: <path>" to the log set with SetRestartRefusalLog, for a
// caller whose run logs what stays.
void LogNotWhereNamed(const std::wstring& Path);
void LogNotWhereNamed(const std::string& Path);
// DeleteFileAsItself and RemoveFolderAsItself, with LogNotWhereNamed for what is not where named.
DWORD DeleteFileWhereNamed(const std::wstring& FileName);
DWORD DeleteFileWhereNamed(const std::string& FileName);
DWORD RemoveFolderWhereNamed(const std::wstring& Folder);

// ---- paths and drives --------------------------------------------------------------------------

// The full path name; the input when it cannot be formed within MAX_PATH characters.
std::string GetFullPath(const std::string& FileName);
// The full path name, with a mapped network drive given as its share for "\\" names.
std::string ExpandPathName(const std::string& FileName);
// The type of a drive given by its root ("D:\"), as GetDriveType answers it; the system's drive
// checks all ask here. Removable and network drives cannot be made under Wine: a hook answers in
// the system's place (an empty one asks the system again).
using TDriveTypeHook = std::function<UINT(const std::string& Root)>;
TDriveTypeHook SetDriveTypeHook(TDriveTypeHook Hook);
UINT DriveTypeOf(const std::string& Root);
bool IsPathOnFixedDrive(const std::string& Path);
// The type of the drive the open object lies on: its volume's, asked through the handle, so that
// neither a folder mount point nor a mapped name passes another drive off as fixed, and, for a
// fixed volume, that of the root of the object's final path ("C:\", "\\server\share\"), which the
// hook answers when set.
UINT DriveTypeOfHandle(HANDLE Object);
// The flags of the volume the open object lies on (FILE_PERSISTENT_ACLS: it keeps rights on its
// files); nothing when they cannot be read.
std::optional<DWORD> VolumeFlagsOfHandle(HANDLE Object);
// Answers in the system's place, given the object's final path in the plain form ("C:\..."):
// a volume without rights (FAT32, exFAT) cannot be made under Wine. An empty reader asks the
// system; answers the reader it replaces.
using TVolumeFlagsReader = std::function<std::optional<DWORD>(const std::wstring& FinalPath)>;
TVolumeFlagsReader SetVolumeFlagsOverride(TVolumeFlagsReader Reader);
bool IsUncNetworkPath(const std::string& Path);
// With CheckParents each parent up to the one below the drive root counts as well.
bool IsPathHidden(const std::string& Path, bool CheckParents);
// Empty when the system gives no short name.
std::string GetShortPathNameStr(const std::string& Path);
// False when the system gives no short name; ShortName is left as it was then.
[[nodiscard]] bool TryGetShortFileName(const std::string& Path, std::string& ShortName);
// Raises EGetShortFileName with the Windows error.
std::string GetShortFileName(const std::string& Path);
// The long form of every component; the input when a component cannot be found, or when the long
// form holds a letter outside the ANSI code page (the short form is then the usable one).
std::string ExpandLongPathName(const std::string& Path);
// ExpandLongPathName's own walk over the components, used where the system offers no long-name
// service; exposed so that it can be checked where the service exists.
std::string ExpandLongPathNameByComponents(const std::string& Path);
// The text in the ANSI code page when each of its letters has a place there; false otherwise (a
// conversion would put "?" in their place).
[[nodiscard]] bool TryExactAnsiText(std::wstring_view Text, std::string& Ansi);
// The path for the system's narrow calls: as it is when each letter has a place in the ANSI code
// page, else with its existing leading part in the short 8.3 form when that converts (a part
// below it that does not exist yet must convert as it is); false when neither serves, and Ansi is
// left as it was.
[[nodiscard]] bool TryAnsiPath(std::wstring_view Path, std::string& Ansi);
// The path as the log and messages name it: each letter the code page lacks as "?".
std::string PathForDisplay(std::wstring_view Path);
// The folder as Windows takes it: forward slashes as backslashes, a run of separators as one (the
// two that begin a UNC name "\\server\share" stay), no trailing separator but a drive root's
// ("C:\"). Anything else (blanks, letter case) stays as given.
std::string PlainFolderPath(const std::string& Path);
// The module's whole file name (the program's for null), however long; empty when it has none.
// The program's is the path its own-files check settled on, once one did (see below).
std::wstring WideModuleFileName(HMODULE Module);
// The program's file name as the system started it, whatever was settled since.
std::wstring StartedProgramFileName();
// The name StartedProgramFileName answers in its place (tests start no program through the links
// they make); empty asks the system. Answers the name it replaces.
std::wstring SetStartedProgramFileNameOverride(std::wstring Path);
// The path the running program is named by from now on: the one its own-files check opened and
// checked, links on its way resolved, so that the folder and what lies beside it are never named
// through the link again. Empty goes back to the system's name.
void SetCheckedProgramFileName(const std::wstring& Path);
// A final path ("\\?\C:\...", "\\?\UNC\server\share\...") in the form the other calls
// take ("C:\...", "\\server\share\..."); any other path as it is.
std::wstring PlainFinalPath(const std::wstring& Final);
// The module's file name for the narrow calls (see TryAnsiPath); empty when it has none.
std::string AnsiModuleFileName(HMODULE Module);
// The name a module of that whole file name goes by in the narrow calls (see TryAnsiPath), with
// Long each component in its long form (ExpandLongPathName); empty when it has none. The running
// modules' names below are formed by it, and so is every name its readers form beside one.
std::string NarrowModuleFileName(const std::wstring& Path, bool Long);
// NarrowModuleFileName of the module's (the program's for null) name with Long.
std::string ModuleFileNameLong(HMODULE Module);
// The module holding this code (the library when it runs inside one) or the program; empty
// when its name cannot be given to the narrow calls.
std::string GetModuleFileNameLong(bool Long);
std::string GetProgramFileNameLong(bool Long);
// Frees the library behind the long-name service; for the end of the process.
void ReleaseLongPathNameFunction();

// ---- operations at the next restart ------------------------------------------------------------
// The NT family keeps them as delayed moves of the system, the 9x family in "[rename]" of
// WININIT.INI in the Windows folder. Each goes through PutOffToRestart (the restart rule below):
// a path it refuses is not put off, and the error is ERROR_ACCESS_DENIED.

// Raise EOnRebootError.
void MoveFileOnReboot(const std::string& Source, const std::string& Target, bool ReplaceExisting);
void DeleteFileOnReboot(const std::string& FileName);
// False instead of EOnRebootError.
[[nodiscard]] bool TryDeleteFileOnReboot(const std::string& FileName);
// True when deleted now, false when put off until the next restart.
bool DeleteFileNowOrOnReboot(const std::string& FileName);
// True when deleted now or put off; false when neither worked.
[[nodiscard]] bool TryDeleteFileNowOrOnReboot(const std::string& FileName);

// The path in the form final paths take ("\\?\C:\...", "\\?\UNC\server\share\..."), full, with
// long names and without a trailing backslash: what its final path is when no link lies on its
// way. Empty when it cannot be formed. Without LongNames each level keeps the name it is given
// (the long form searches every level's folder).
std::wstring ExtendedPathName(const std::wstring& Path, bool LongNames = true);
// Where the object an open handle names really is (links on its way resolved, "\\?\" form);
// empty when the system cannot say.
std::wstring FinalPathOfHandle(HANDLE Handle);

// ---- the restart rule --------------------------------------------------------------------------
// The system finds a path put off to the next restart again by name then, whatever stands there
// by that time. So an operation may name only what lies at or below an installation folder of this
// product, which only administrators write: the one recorded in HKLM (read through the reader the
// installer sets) or the one this run installs into or removes. Everything else stays.

// The final path of Path read through handles opened without following links: each existing
// component is opened as itself below the final path of the one before, and must be no link and
// a direct entry of it. A last component that does not exist yet is appended as named. Empty when
// a link lies on the way, a component is not a plain name, or the path cannot be read.
std::wstring LinkFreeFinalPath(const std::wstring& Path);
// A reparse point that stands for another name: a junction, a symbolic link, any tag with the
// name-surrogate bit, and one whose tag is not known (a link of the host's file system has none).
bool IsLinkReparsePoint(DWORD Attributes, ULONG Tag);
struct TFolderEntry {
    std::wstring Name;
    std::wstring ShortName; // empty when it has none
    DWORD Attributes;
    ULONG ReparseTag; // for a reparse point
};
// The entries of the folder open as Folder (with FILE_LIST_DIRECTORY), without "." and "..";
// false when it cannot be listed.
bool ListOpenFolder(HANDLE Folder, std::vector<TFolderEntry>& Entries);
// The entries of the folder at FinalPath (without "." and ".."), listed through a handle opened
// as itself there; false when it cannot be listed or is no longer at that final path.
bool ListFolderAsItself(const std::wstring& FinalPath, std::vector<TFolderEntry>& Entries);
// The folder this run installs into or removes; empty forgets it. Answers the one it replaces.
std::wstring SetRestartInstallationFolder(std::wstring Folder);
// Reads the installation folder recorded in HKLM ("" when there is none); it may raise. Answers
// the reader it replaces.
using TRecordedInstallationFolderReader = std::function<std::wstring()>;
TRecordedInstallationFolderReader
SetRecordedInstallationFolderReader(TRecordedInstallationFolderReader Reader);
// Receives the line "Not deleted, in use: <path>" for each put-off the rule refuses. Answers the
// log it replaces.
using TRestartRefusalLog = std::function<void(const std::string& Line)>;
TRestartRefusalLog SetRestartRefusalLog(TRestartRefusalLog Log);
// Sends that line for Path to the log set.
void LogRestartRefusal(const std::wstring& Path);
// The installation folders known now, as link-free final paths; never a drive or share root.
std::vector<std::wstring> RestartInstallationFolders();
// Whether an operation put off to the next restart may name Path: its link-free final path lies
// at or below one of the folders (final paths). False when none is known.
bool MayPutOffToRestart(const std::wstring& Path,
                        const std::vector<std::wstring>& InstallationFolders);
bool MayPutOffToRestart(const std::wstring& Path);
bool MayPutOffToRestart(const std::string& Path);
// The one place that puts an operation off to the next restart: the deletion of Source (Target
// empty) or its move to Target, each named by its link-free final path, and only when the rule
// allows both (else the refusal is logged and the error is ERROR_ACCESS_DENIED). False when
// refused or the system refused it (its error kept).
[[nodiscard]] bool PutOffToRestart(const std::wstring& Source, const std::wstring& Target = {},
                                   bool ReplaceExisting = false);

// The Windows folder (with a trailing backslash) that WININIT.INI and the shell's icon cache are
// looked for in; an empty value restores the system's. For running the 9x branch elsewhere.
std::optional<std::string> SetFileToolsWindowsFolderOverride(std::optional<std::string> folder);
// The override, else the system's Windows folder.
std::string GetWindowsFolderForFileTools();

// ---- temporary and unique names ----------------------------------------------------------------

// The temporary folder (with a trailing backslash); raises EGetTempFileError (path not found)
// when the system names none the narrow calls can take, so that no caller works at the drive's
// root or in the current folder instead.
std::string TempFolderOrRaise();
// The system's numbered temporary file (created empty) in the temporary folder; empty on failure.
std::string CreateTempFileName(const std::string& Prefix);
// Creates a new empty file named temporary folder + Prefix + counter (four or more hexadecimal
// digits, from 0000) + Extension through MakeNumberedName and returns its name; raises
// EGetTempFileError with the last refusal when no name could be made.
std::string CreateUniqueTempFile(const std::string& Prefix, const std::string& Extension);
// Path itself when free, else "name(1).ext", "name(2).ext" ... (files and folders both count).
// A name read as free, not made: another account can take it, or hold it refused, before the
// caller makes it. The run makes no name by it: it makes its numbered names by MakeNumberedName.
std::string GetUniqueFileName(const std::string& Path);
// With a trailing backslash.
std::string GetUniqueFolderName(const std::string& Path);
// The same by wide names, for folders whose names hold letters the code page lacks.
std::wstring GetUniqueFileName(const std::wstring& Path);
std::wstring GetUniqueFolderName(const std::wstring& Path);

// ---- names made by number ----------------------------------------------------------------------
// The run's one way to make a file or folder under a name by number. Make is asked to create each
// name new in turn and answers 0 when it did, else the system's error; any failure, whatever its
// cause, moves on to the next name, so a name counts as free only when its create succeeded (a
// name read as free can still be refused: a link to nothing, a file another account holds pending
// its deletion). At most kNumberedNameTries names are tried; when all are refused the answer is
// empty and GetLastError gives the last refusal.
constexpr int kNumberedNameTries = 1000;
using TMakeName = std::function<DWORD(const std::string& Name)>;
using TMakeWideName = std::function<DWORD(const std::wstring& Name)>;
// The names Path, "name(1).ext", "name(2).ext" ... (GetUniqueFileName's).
std::string MakeNumberedName(const std::string& Path, const TMakeName& Make);
std::wstring MakeNumberedName(const std::wstring& Path, const TMakeWideName& Make);
// The names NameOf(0), NameOf(1) ... of the caller's own form.
std::string MakeNumberedName(const std::function<std::string(int)>& NameOf, const TMakeName& Make);
// A maker of a plain folder (the rights its level above hands on), for MakeNumberedName.
DWORD MakeNewFolder(const std::string& Name);
DWORD MakeNewFolder(const std::wstring& Name);

// ---- folders of the run's own ------------------------------------------------------------------
// A folder the run stages what it installs in, packs or starts from must hold only what it put
// there. Such a folder is made new with the run's own rights handed on to what is made in it
// (TOwnFileRights, adminonly.h), so no other account can add, change or replace anything there;
// one found existing, whoever made it, is never taken.

// Makes Folder, one level, new with those rights; false when it exists already (a file or a
// folder of that name) or cannot be made.
bool CreateOwnFolder(const std::string& Folder);
// Makes Path's folder, or the first of "name(1)", "name(2)" ... (GetUniqueFolderName's names) it
// can make, by CreateOwnFolder through MakeNumberedName: a name refused for any cause gives the
// next one. The folder made with a trailing backslash; empty when none could be made (its level
// above missing, or every name refused). Held, when given, takes the folder opened without delete
// sharing, so that it cannot be renamed or deleted (nor, on Windows, a folder above it) and its
// name stays with it until released; a folder made that is not the run's own when held is refused
// (empty), not passed over for the next name.
std::string CreateOwnUniqueFolder(const std::string& Path, rt::TKernelHandle* Held = nullptr);

// Told each name CreateOwnUniqueFolder is about to make (Made false) and each folder
// CreateOwnFolder made (Made true), so that tests can take a name or add files there first, as
// another account would. Empty restores nothing being told; answers the hook it replaces.
using TOwnFolderHook = std::function<void(const std::string& Folder, bool Made)>;
TOwnFolderHook SetOwnFolderHook(TOwnFolderHook Hook);

// ---- shell folders and placeholders ------------------------------------------------------------

// Ordinals are the values callers pass.
enum TShellFolderKind : int {
    sfDesktop = 0,
    sfStartMenu = 1,
    sfPrograms = 2,
    sfStartup = 3,
    sfDocuments = 4,
    sfAppData = 5,
    sfAdminTools = 6,
    sfTemplates = 7,
    sfCache = 8,
    sfCookies = 9,
    sfFavorites = 10,
    sfHistory = 11,
    sfLocalSettings = 12,
    sfLocalAppData = 13,
    sfMyPictures = 14,
    sfNetHood = 15,
    sfPersonal = 16,
    sfPrintHood = 17,
    sfRecent = 18,
    sfSendTo = 19,
    sfFonts = 20,
    sfMyMusic = 21,
    sfMyVideo = 22,
};

enum TGlobalFolderKind : int {
    gfCommonFilesDir = 0,
    gfProgramFilesDir = 1,
    gfWallPaperDir = 2,
};

// The folder as the "Shell Folders" key of the user (or, with AllUsers, of the machine) names it;
// empty when not named. Raises EGetShellFolderPathError (5) when the key cannot be opened.
std::string GetShellFolderPath(TShellFolderKind Kind, bool AllUsers);
// The same folder as the value names it, wide (letters the code page lacks kept).
std::wstring WideShellFolderPath(TShellFolderKind Kind, bool AllUsers);
// Raises EGetGlobalFolderPathError (5) when the key cannot be opened.
std::string GetGlobalFolderPath(TGlobalFolderKind Kind);
// Deletes the shell's icon cache file and tells the shell that file associations changed.
bool ResetShellIconCache();
// Replaces "%desktop%", "%programs%", "%localappdata%", "%username%" and the other placeholders of
// existing folders, in any letter case and in one pass (replaced text is not searched again).
std::string ExpandFolderVariables(const std::string& Text);
// Whether a folder placeholder ("%appdata%") matches somewhere in the text, in any letter case:
// the expanders look up only the folders whose placeholder the text holds.
bool HoldsFolderPlaceholder(std::wstring_view text, std::wstring_view placeholder);

// ---- shell links -------------------------------------------------------------------------------

// The system's shell link object, created with this object (COM must be initialised).
class TShellLink {
public:
    // Raises rt::EOleSysError when the object cannot be created.
    TShellLink();
    ~TShellLink();
    TShellLink(const TShellLink&) = delete;
    TShellLink& operator=(const TShellLink&) = delete;

    IShellLinkA* ShellLink() const { return shellLink_; }

private:
    IShellLinkA* shellLink_ = nullptr;
};

// Writes a ".lnk" file (any other extension is replaced). An existing file raises
// ECreateShellLinkError (87) unless Overwrite; failures of the link object raise it with their
// code. IconFile may be empty.
void CreateShellLink(const std::string& LinkFile, const std::string& Target,
                     const std::string& Arguments, const std::string& WorkingFolder,
                     int ShowCommand, bool Overwrite, const std::string& IconFile = {},
                     int IconIndex = 0);
// Deletes the ".lnk" file of that name when present; raises EDeleteShellLinkError.
void DeleteShellLink(const std::string& LinkFile);
// The target path of the link; empty when the file is missing or unreadable. Needs COM on the
// calling thread (rt::EOleSysError otherwise), as TShellLink does.
std::string ResolveShellLink(const std::string& LinkFile);

// OLE for the starting thread of the program, from start to end of the process. The shell-link
// pair always initialises; the shell-tools pair only when this code runs in a program, not in a
// library loaded by another program.
void InitShellLinkOle();
void DoneShellLinkOle();
void InitShellToolsOle();
void DoneShellToolsOle();

// ---- programs and libraries --------------------------------------------------------------------

// Starts the file through the shell. WaitMode 0 returns at once, 1 waits until the program is
// ready for input, 2 until it ends; false when it cannot start, the wait fails, or for another
// mode (then nothing is started).
bool ShellExecuteAndWait(const std::string& FileName, const std::string& Parameters,
                         int ShowCommand, const std::string& Folder, int WaitMode);
// Starts the file with the verb and waits for it to end while the calling thread's messages are
// dispatched. True when started and its exit code could be read into ExitCode (0 otherwise).
bool ShellExecuteAndWaitMessages(HWND Window, const std::string& Verb, const std::string& FileName,
                                 const std::string& Parameters, const std::string& Folder,
                                 int ShowCommand, DWORD& ExitCode);
// Calls the export the way a command-line DLL runner does: (this module's instance handle in the
// window argument, 0, CommandLine, 0). True when the export was found; the library is freed
// afterwards.
bool RunDllEntryPoint(const std::string& Library, const std::string& Export, int& Result,
                      const std::string& CommandLine);
// DllRegisterServer or DllUnregisterServer of the library: true when it exists and succeeds.
bool RegisterComServerDll(const std::string& Library, bool Register);
uint32_t ByteSwap32(uint32_t Value);

// ---- registry ----------------------------------------------------------------------------------

// Whether Key is an existing key lying deeper than ParentKey below Root (paths compared without
// case). Registry errors give false.
bool RegistryKeyExistsBelow(HKEY Root, const std::string& ParentKey, const std::string& Key);
