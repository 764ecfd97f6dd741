// Checks of a folder path that need nothing of the run: whether it is a valid local path, the
// deepest part of it that exists, and whether it could be created. The installer's tools
// (tools/installertools.h) and the run record's choice of the log folder use them.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A path on a fixed drive whose parts are valid file names; a drive root is valid.
bool IsValidLocalFolderPath(const std::string& Path);
// The deepest existing folder on the way up from Path (no trailing backslash); empty when the
// drive does not exist or nothing exists.
std::string FindDeepestExistingFolder(const std::string& Path);
// What the first check of an installation folder found (InstallationFolderRefusal): how many
// levels of its path were missing below the deepest one that existed. The run's plan carries it
// to the copy job, which makes exactly those levels itself and refuses the folder when one of
// them exists by then (someone else made it); the trial of CanCreateFolder holds to it too.
struct TFolderFound {
    bool Checked = false;
    int MissingLevels = 0;
};

// The log line that refuses a folder whose level (named), found missing by the first check, was
// made by someone else since.
std::string MadeAfterTheCheckRefusal(const std::wstring& Level);

// Whether the folder exists or could be created. A trial creation makes each missing level only
// below the level above as it really lies (never behind a link, nor below a file), created new
// with the rights of an installation folder (protectedfolder.h), and takes the levels back. Given
// what the first check found, a level found missing that exists now refuses. Refusal (when given)
// receives the log line of a refusal the caller must report: a level made by someone else, or
// levels the trial could not take back (something was put into them); empty for a path the
// checks of its name refuse.
bool CanCreateFolder(const std::string& Path, const TFolderFound& Found = {},
                     std::string* Refusal = nullptr);
// Told of the levels a trial made, while they exist, before it takes them back: the tests act
// there as another user of the machine would.
using TTrialFolderHook = std::function<void(const std::vector<std::wstring>& Made)>;
TTrialFolderHook SetTrialFolderHook(TTrialFolderHook Hook);
// The line the install refuses a folder with that the checks of its name refuse (CanCreateFolder
// makes nothing for it): one that is no valid local folder (not on a fixed drive, a network name,
// a level that is no valid file name) or a drive root; empty for any other. The silent install's
// own text, so that a folder the command line names is refused by it before the first change.
std::string InvalidInstallationFolderRefusal(const std::string& Folder);
// Why an install may neither make nor write anything for the folder, as the log line that refuses
// it; empty when it may. Every level of its path that exists must lie where it is named (no link,
// junction or mount point on the way or in its place) and be a folder (no file at the folder's
// name or at a level above), and an existing folder must hold no link at any depth: what the
// install writes or a removal later deletes there would land elsewhere. The volume of its deepest
// existing level must keep rights on its files (FAT32 and exFAT keep none). Empty for a path that
// is no valid local folder: the checks of its name refuse it. Found (when given) receives what the
// check found when it refuses nothing.
std::string InstallationFolderRefusal(const std::string& Folder, TFolderFound* Found = nullptr);
