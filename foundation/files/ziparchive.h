// ZIP archives (browser extension packages and their jars): every entry of an archive unpacked
// into a folder, and a folder's files packed as stored entries. Paths are in the system code page.
#pragma once

#include "foundation/core/exceptions.h"

#include <string>

// The archive cannot be read or written, or an entry's name would leave the target folder.
RT_DECLARE_EXCEPTION(EZipArchiveError, EQPXException);

// Unpacks every entry into Folder (created when missing), with the entry's folders. Every name is
// checked before anything is written: a name with a ".." part, a drive, a colon, a leading slash
// or backslash, or a share leaves Folder untouched and raises. A damaged entry found while
// unpacking raises too; what was unpacked before it stays, so callers unpack into a folder of
// their own first.
void ExtractZipArchive(const std::string& Archive, const std::string& Folder);

// Writes a new archive (replacing the file) of every file below Folder, as stored entries named
// by their path relative to Folder with "/" between the parts, in the order the folders list
// them.
void WriteStoredZipArchive(const std::string& Folder, const std::string& Archive);
