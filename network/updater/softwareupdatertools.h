// The checks and copies the software updater applies to catalogue items, the splitting of
// update addresses, and the signed layout of downloaded update-information files.
#pragma once

#include "network/updater/softwarecomponentlist.h"
#include "runtime/streams/stream.h"

#include <string>

struct TUpdateUrlParts {
    std::string Path;     // up to and including the last "/" or "\"
    std::string FileName; // after it, without the query
    std::string Query;    // from the first "?" on, empty when there is none
};
TUpdateUrlParts SplitUpdateUrl(const std::string& url);

// A plain file name that stays inside the folder it is joined to: not empty, no delimiters,
// drives, streams or wildcards, not "." or ".." nor a device name (IsWindowsDeviceName). Names from
// update information must pass it before they name a file of ours.
bool IsBareFileName(const std::string& name);

// True when every dependency was found in the catalogue; found items go into the entries.
bool ResolveDependencies(const TSoftwareComponentList& catalogue, TSoftwareComponentItem& item,
                         bool stopAtFirstFailure);
// Whether the item conflicts with a catalogue item, either way round.
bool FindConflicts(const TSoftwareComponentList& catalogue, TSoftwareComponentItem& item,
                   bool stopAtFirstConflict);
// Every file dependency names an existing file whose packed version is not 0 and not above
// the dependency's bound.
bool CheckFileDependencies(const TSoftwareComponentItem& item);
// Every property but DisplayName and the new update-information path and file.
void CopyItem(const TSoftwareComponentItem& source, TSoftwareComponentItem& target);
// The target does not own the items it receives.
void CopyItemsWithStatus(TSoftwareComponentList& list, TSoftwareComponentList& target,
                         TUpdateStatus status);
// The new item gains the old one's applications and installed files and takes its place.
void MergeItem(TSoftwareComponentList& list, TSoftwareComponentItem& oldItem,
               TSoftwareComponentItem& newItem);

// The marker that opens a signed update-information file.
extern const GUID SignedUpdateFileMarker;

// [16-byte marker][signed 32-bit length L][L bytes of signature over the MD5 of the payload]
// [payload]. The payload goes to payload (emptied first) and is checked with the public-key
// blob. False for a wrong marker, a length that does not fit the file, a key that cannot be
// imported or a bad signature; other verification failures raise
// EQPXCryptVerifierVerificationError.
bool VerifySignedFile(rt::TStream& file, rt::TMemoryStream& payload, rt::TStream& keyBlob);
