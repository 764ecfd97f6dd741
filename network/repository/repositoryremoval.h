// The removal of the content repository's update folder, by the installer when the user's data
// goes and by the toolbar library's own removal: our own folder, so its files go by the names its
// definitions list (each a name inside its folder), whatever their signatures say.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// How long the removal waits for a running update to end before it leaves the repository alone.
constexpr DWORD kRepositoryUpdaterWait = 30000;

// In each version folder of the update folder (a sub-folder that keeps a definition file or a
// version's lock file: a version, a half-deleted version, an update's staging folder): the files
// the definition lists, their sub-folders, the definition and the lock file, then the version
// folder and the update folder. The definition and the lock file go only once all that the
// definition lists has gone (or goes at the next restart): a version that keeps a file keeps
// them too, so that the next removal finds it again and finishes it. Nothing is deleted outside
// the update folder, whatever changes on disk meanwhile: the update folder's own final path must
// be the one its name gives (no link higher up), and each file and folder is opened without
// following a link, deleted through that handle only when the opened object lies below the update
// folder; a link (a junction, a symbolic link, any name-surrogate reparse point) is left alone. A
// file that others hold with shared delete access counts as gone: its folders go once its holders
// let go, waited for a few seconds. What is in use otherwise goes at the next restart, and a
// folder goes with it only when all that is left in it does, and only where the restart rule
// allows (in an installation folder of the product): elsewhere nothing is put off, since the
// restart would find the names again, whatever stood in their place by then; it stays.
// Every path it could neither delete nor put off, each that is put off, and each sub-folder that
// is not a version's, is logged. With updaterMutexName, the updater's mutex is held throughout:
// after updaterWait milliseconds without it, nothing is deleted. True when the update folder is
// gone or goes at the next restart (also when there was none); false for a drive or share root,
// which is never taken for one, and for a name with "?" or "*". The definitions are read
// through MSXML: the calling thread has COM initialised. Never raises.
bool DeleteRepositoryFolder(const std::wstring& updateFolder,
                            const std::wstring& definitionFileName,
                            const std::function<void(const std::string&)>& log,
                            const std::wstring& updaterMutexName = {},
                            DWORD updaterWait = kRepositoryUpdaterWait);

// Called with each version folder after its definition was read, before anything in it is
// deleted (tests change the disk there). Answers the hook it replaces.
using TRepositoryRemovalHook = std::function<void(const std::wstring& versionFolder)>;
TRepositoryRemovalHook SetRepositoryRemovalHook(TRepositoryRemovalHook hook);

// Changes the reparse tag the system reports for a path (0 for none) before the removal decides
// whether it is a link (tests give a file a tag Wine cannot make). Answers the hook it replaces.
using TReparseTagHook = std::function<ULONG(const std::wstring& path, ULONG tag)>;
TReparseTagHook SetRepositoryReparseTagHook(TReparseTagHook hook);
