// Removing leftover operations that an earlier run scheduled for the next restart (a delete or a
// move of a file that was in use), so that they cannot undo what the installer is about to do to
// that file. The NT family keeps them in "PendingFileRenameOperations", the 9x family in
// WININIT.INI and in RunOnce entries of the setup cleaner.
//
// File names compare as file names (lowered by the user locale's rules); a name matches a file
// when it equals the file's long path name or, when it has one, its short 8.3 name. None of these
// raise, and an empty path does nothing.
#pragma once

#include "runtime/lists/stringlist.h"

#include <string>
#include <vector>

// Every pending operation that names the file, wherever this system keeps them.
void ClearPendingFileOperations(const std::string& Path);
// 9x from Windows 98 on: only the "NUL=" (delete) lines of WININIT.INI naming the file.
void ClearWininitDeleteEntries(const std::string& Path);

void ClearPendingRenameOperations(const std::string& Path);
void ClearWininitRenameEntries(const std::string& Path);
void ClearSetupCleanerRunOnceEntries(const std::string& Path);

// NT family: every pending operation whose source or target lies at or below Folder, so that
// what an earlier removal put off cannot take a new installation's files at the next restart.
void ClearPendingOperationsBelow(const std::string& Folder);
// NT family: the names (without "\??\") that pending operations give as source or target at
// or below Folder, as written there.
std::vector<std::string> PendingOperationNamesBelow(const std::string& Folder);
// NT family: every pending operation whose source or target is one of Names.
void ClearPendingOperationsNaming(const std::vector<std::string>& Names);

// Splits at each null character and adds each piece trimmed; text after the last null is dropped.
void SplitMultiStringValue(const std::string& Text, rt::TStrings& List);
// The text after the first "\??\"; empty when there is none.
std::string StripNtPathPrefix(const std::string& Name);
