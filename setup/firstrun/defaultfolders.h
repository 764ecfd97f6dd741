// The folders the first-run configuration proposes to index besides the fixed drives: the user's
// shell folders, the targets of the shortcuts in My Documents and the download and receive folders
// of common file-sharing, messaging and media programs. Each scanner appends what it finds to the
// list given; a missing program, key, value, file or folder simply adds nothing.
#pragma once

#include "foundation/files/filetools.h"
#include "runtime/lists/stringlist.h"

#include <windows.h>

#include <functional>
#include <string>

namespace setup {

// False for a UNC path or one without a colon; else whether its drive is a fixed drive.
bool IsFixedDrivePath(const std::string& path);
// A colon followed by nothing but backslashes.
bool IsDriveRoot(const std::string& path);
bool IsValidDefaultFolder(const std::string& path);
// "/" becomes "\", and whole "." and ".." segments are resolved ("C:\a\b\..\c" is "C:\a\c"); a
// name that merely begins with a dot (".cache") is kept.
std::string NormalizePath(const std::string& path);
// The shortcut's target, with a trailing backslash for a folder; empty on any failure.
std::string GetShortcutTarget(const std::string& linkFile);
// The folders the "*.lnk" files of the folder lead to (a file target gives its folder).
void CollectShortcutFolders(const std::string& folder, rt::TStrings& list);

void AddDesktopFolder(rt::TStrings& list);
void AddMyDocumentsFolders(rt::TStrings& list);
void AddMyMusicFolder(rt::TStrings& list);
void AddMyVideoFolder(rt::TStrings& list);
void AddMyPicturesFolder(rt::TStrings& list);
void AddKazaaFolders(rt::TStrings& list);
void AddEmuleFolders(rt::TStrings& list);
void AddMovieMakerFolders(rt::TStrings& list);
void AddGoZillaFolders(rt::TStrings& list);
void AddMsnMessengerFolders(rt::TStrings& list);
// Registry failures other than a missing key or value reach the caller.
void AddAimXferFolders(rt::TStrings& list);
void AddIcqFolders(rt::TStrings& list);
void AddAimTalkFolders(rt::TStrings& list);
void AddYahooMessengerFolders(rt::TStrings& list);
void AddDivXFolders(rt::TStrings& list);
void AddIEDownloadFolder(rt::TStrings& list);
void AddMircFolders(rt::TStrings& list);

// The program path of an open command: the quoted text, else the text before the first blank.
std::string ProgramFromCommand(const std::string& command);

// The foundation's drive-type seam (foundation/files/filetools.h), which the folder scanners
// share with every other drive test.
using ::DriveTypeOf;
using ::SetDriveTypeHook;
using ::TDriveTypeHook;

} // namespace setup
