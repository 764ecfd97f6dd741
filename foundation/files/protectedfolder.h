// Folders only administrators change: owned by the Administrators group, Administrators and SYSTEM
// have full control, Users read and execute, everything below inherits that, and nothing is
// inherited from the parent (the rights a folder in Program Files has). An installation folder gets them, so that no user of the machine
// can replace what an elevated removal or repair later starts, loads or reads there.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// What a walk that makes a folder's missing levels is told, and what it answers.
struct TFolderLevels {
    // How many levels the first check of the folder found missing (CountMissingLevels): fewer
    // missing now refuses the walk, as one of them was made by someone else since. -1: whatever
    // is missing now.
    int Missing = -1;
    // Each level made by its plain form through the narrow call: for a trial of whether the
    // folder can be made, as the program's own narrow calls could not use a folder too long for
    // them.
    bool Narrow = false;
    // The levels this walk made, outermost first, as Folder names them (its full form); the
    // caller takes them back with RemoveMadeFolders.
    std::vector<std::wstring> Made;
    // A level found missing that exists now, so made by someone else (its full form); empty when
    // none did.
    std::wstring Appeared;
};
// Makes the missing levels of Folder, outermost first, each created new (a level that exists by
// then is never opened: it is Appeared) with those rights from its start. The first level that
// exists must be a folder lying where it is named (no link at its place or on its way); it is
// held open, so that it cannot be moved, and each level is made below its final path, opened as
// itself, checked to lie where it is named and held in turn: a link is never followed. False when
// a level appeared since it was found missing, a level is a link, lies elsewhere or is a file, a
// name is not a plain folder name, or a level cannot be made; the levels made before stay in
// Levels.Made for the caller to take back.
bool ForceProtectedFolderExists(const std::wstring& Folder, TFolderLevels& Levels);
// The same with whatever is missing now, through the wide calls.
bool ForceProtectedFolderExists(const std::wstring& Folder, std::vector<std::wstring>& Made);

// How many levels of Folder are missing below the deepest one that exists, which Deepest receives
// (its full form); -1 when a level cannot be read or a name is no plain folder name. The deepest
// existing level may be a file: the caller asks.
int CountMissingLevels(const std::wstring& Folder, std::wstring& Deepest);

// Whether every level of Folder that exists lies where it is named: no level on the way is a link,
// and the deepest existing one is the entry of its name in the one above (its link-free final path
// is its full long form). The first missing level must be no entry either (a link that leads
// nowhere reads as missing). False also when a level cannot be read or a name is no plain name.
bool FolderLiesWhereNamed(const std::wstring& Folder);

enum class TFolderTreeLinks {
    None,     // every folder of the tree was listed and holds no link
    Link,     // a link, junction or mount point lies in the tree
    Unlisted, // a folder of the tree could not be listed (or Folder is none)
};
// Searches the existing folder's whole tree for a link, junction or mount point (any reparse point
// that stands for another name), listing each folder through a handle opened as itself and never
// entering a link. Found names the link, or the folder that could not be listed.
TFolderTreeLinks FindLinkInFolderTree(const std::wstring& Folder, std::wstring& Found);

// Gives an existing folder those rights, through a handle opened as itself; false when it is a
// link, lies elsewhere or the rights cannot be set.
bool ProtectExistingFolder(const std::wstring& Folder);

// Deletes the levels ForceProtectedFolderExists made, deepest first, each opened as itself, only
// where it is named and only while it is empty; the first that stays keeps the levels above it.
// True when every level is gone.
bool RemoveMadeFolders(const std::vector<std::wstring>& Made);

// Told of each folder just before the system gives it the descriptor (a level made with it, or an
// existing folder given it), with the folder as the caller named it. Answers the hook it replaces.
using TFolderDescriptorHook =
    std::function<void(const std::wstring& Folder, PSECURITY_DESCRIPTOR Descriptor)>;
TFolderDescriptorHook SetFolderDescriptorHook(TFolderDescriptorHook Hook);
