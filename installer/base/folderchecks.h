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
// Whether the folder exists or could be created; a trial creation, which makes each level only
// below the level above as it really lies (never behind a link), is undone again.
bool CanCreateFolder(const std::string& Path);
// Why an install may neither make nor write anything for the folder, as the log line that refuses
// it; empty when it may. Every level of its path that exists must lie where it is named (no link,
// junction or mount point on the way or in its place), and an existing folder must hold none at
// any depth: what the install writes or a removal later deletes there would land elsewhere. Empty
// for a path that is no valid local folder: the checks of its name refuse it.
std::string InstallationFolderRefusal(const std::string& Folder);
