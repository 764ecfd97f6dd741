// Checks of a folder path that need nothing of the run: whether it is a valid local path, the
// deepest part of it that exists, and whether it could be created. The installer's tools
// (tools/installertools.h) and the run record's choice of the log folder use them.
#pragma once

#include <string>

// A path on a fixed drive whose parts are valid file names; a drive root is valid.
bool IsValidLocalFolderPath(const std::string& Path);
// The deepest existing folder on the way up from Path (no trailing backslash); empty when the
// drive does not exist or nothing exists.
std::string FindDeepestExistingFolder(const std::string& Path);
// Whether the folder exists or could be created; a trial creation is undone again.
bool CanCreateFolder(const std::string& Path);
