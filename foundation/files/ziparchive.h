// ZIP archives (browser extension packages and their jars): every entry of an archive unpacked
// into a folder, and a folder's files packed as stored entries. Paths are in the system code page.
#pragma once

#include "foundation/core/exceptions.h"

#include <string>
#include <vector>

// The archive cannot be read or written, or an entry's name would leave the target folder.
RT_DECLARE_EXCEPTION(EZipArchiveError, EQPXException);

// Unpacks every entry into Folder (created when missing), with the entry's folders. Every name is
// checked before anything is written: a name with a ".." part, a drive, a colon, a leading slash
// or backslash, or a share leaves Folder untouched and raises. A damaged entry found while
// unpacking raises too; what was unpacked before it stays, so callers unpack into a folder of
// their own first.
void ExtractZipArchive(const std::string& Archive, const std::string& Folder);

// What an unpacking made, relative to its folder, in the archive's order: its files, and the
// folders it made for them.
struct TUnpackedEntries {
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
};
// As ExtractZipArchive, into Folder, a folder of the run's own that exists (CreateOwnFolder,
// filetools.h), for what the run goes on to install or pack: every folder is made new there by
// CreateOwnFolder and every file made new with the run's own rights, so a file or folder found
// there that this unpacking did not make (another program's) raises and is neither written into
// nor taken. Made gets what it made as it goes (also what came out before it raised), which is all
// the caller may take from Folder.
void ExtractZipArchiveAsOwn(const std::string& Archive, const std::string& Folder,
                            TUnpackedEntries& Made);
// Copies what an unpacking made in Folder, and nothing else found there, into Target: its folders
// (made where missing), then its files, each overwritten; a file that cannot be copied (one held,
// or gone from Folder) is skipped and the others still go.
void CopyUnpacked(const std::string& Folder, const TUnpackedEntries& Unpacked,
                  const std::string& Target);

// Writes a new archive (replacing the file) of every file below Folder, as stored entries named
// by their path relative to Folder with "/" between the parts, in the order the folders list
// them.
void WriteStoredZipArchive(const std::string& Folder, const std::string& Archive);
// The same of the listed files only (paths relative to Folder), in the list's order: what a folder
// holds beyond what the run put there is not packed.
void WriteStoredZipArchive(const std::string& Folder, const std::vector<std::string>& Files,
                           const std::string& Archive);
