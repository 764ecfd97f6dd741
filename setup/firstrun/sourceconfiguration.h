// The application's sources chosen without the user: the drives and folders indexed under each
// file category and the ones left out, the mail and contact folders of every mail client, the
// sources also watched for changes, and the default refresh schedule of every source type. Only
// the configuration is changed; saving it is the caller's. Failing configuration calls raise
// rt::EOleSysError to the caller.
#pragma once

#include "setup/application/appconfiguration.h"
#include "setup/application/appsources.h"
#include "runtime/lists/stringlist.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace setup {

// Fixed drives are indexed under every file category, removable and CD drives left out, and so
// are the folders where users keep or receive files; the system's own folders and the profiles
// root are left out. ExclusionsOnly adds nothing that would be indexed and leaves the user's own
// folders out as well. Nothing changes while policy overrides the folder settings.
void ConfigureFileSources(bool ExclusionsOnly);

// The mail and contact folders of every client that has mail: each client's usual folders are
// indexed (folder alone), its junk, deleted, draft and similar folders left out with everything
// below them. DefaultStoreOnly keeps Outlook to its default store.
void ConfigureMailSources(bool DefaultStoreOnly);

// Walks the document source of a source type's plug-in. False when there is no such plug-in, it
// lists nothing, or its source is not available; the lists are then as they were.
bool CollectMailFolders(const std::wstring& SourceID, rt::TStrings& Included,
                        rt::TStrings& Excluded, bool DefaultStoreOnly);

// Whether a mail folder of that name is one the setup never indexes (junk, sync issues, virus,
// quarantine, spam, drafts, deleted, bulk, outbox, trash, infected).
bool IsExcludedMailFolderName(const std::string& Name);

// Copies the sources of a type into the monitored sources (for "File" those of every file
// category, as "File"), dropping monitored paths that are no longer sources; or drops the type's
// monitored sources. Without a configuration the application's is used.
void EnableSourceMonitoring(const std::wstring& SourceID, bool Enable,
                            const TNexoraConfiguration* Configuration = nullptr);

// Clears the refresh schedules and gives every plug-in's source type its default kind.
void SetDefaultRefreshSchedules();

// Removes every file source that a source earlier in the list already covers: same category, same
// Include, and a path below (or equal to) the earlier one's.
void RemoveRedundantSources(const TSourcesConfig& Sources);

// The drives of the machine as a bit mask (bit 0 is A:); the hook answers in place of
// GetLogicalDrives. An empty hook asks the system again.
std::function<DWORD()> SetLogicalDrivesHook(std::function<DWORD()> Hook);
// The Windows folder; the hook answers in place of the system (empty: the system names none). An
// empty hook asks the system again.
std::function<std::string()> SetWindowsFolderHook(std::function<std::string()> Hook);

} // namespace setup
