// The import of a 1.x user configuration: its mail folder filters, local folders, extension lists
// and other sources become sources and extensions of the application. Configuration, registry and
// MAPI errors reach the caller (the first-time setup job); the walks of the live Thunderbird,
// Eudora and Outlook Express folder trees stop quietly at their own errors.
#pragma once

#include "config/appcominterfaces.h"
#include "runtime/com/com.h"
#include "runtime/lists/stringlist.h"
#include "setup/application/appsources.h"

#include <functional>
#include <memory>
#include <string>

class TMVR1XConfig;
class TQPXMapiSession;

namespace setup {

class TMVR1xMigrationHelper {
public:
    // Build: the 1.x build the installer found; used (and marked as coming from the installation)
    // only when the legacy configuration has no LastVersionRun.
    TMVR1xMigrationHelper(int Build, rt::ComPtr<INexora> Application, const std::string& LegacyKey);
    ~TMVR1xMigrationHelper();
    TMVR1xMigrationHelper(const TMVR1xMigrationHelper&) = delete;
    TMVR1xMigrationHelper& operator=(const TMVR1xMigrationHelper&) = delete;

    // The share of the import done, in percent, after each of its eleven steps.
    std::function<void(int Percent)> OnProgress;

    // Every step below, then the configuration is saved.
    void ImportSettings();
    void ImportMailSources();
    void ImportLocalFolders();
    void ImportExtensions();
    void ImportOtherSources();

    // The Outlook Express filters of the legacy build: from the live folder stores (builds below
    // 630, or a build from the installation), else from the legacy value. True when the entries
    // still have to be mapped to identities.
    bool GetOutlookExpressFilters(rt::TStrings& Include, rt::TStrings& Exclude);

    int LegacyBuild() const { return build_; }
    bool VersionFromInstall() const { return versionFromInstall_; }
    TMVR1XConfig& LegacyConfig() const { return *legacy_; }

private:
    void Step();
    void ImportOutlook(const TSourcesConfig& Sources);
    void ImportOutlookExpress(const TSourcesConfig& Sources);
    void ImportThunderbird(const TSourcesConfig& Sources);
    void ImportEudora(const TSourcesConfig& Sources);
    // Below build 644 the live folder tree, else the stored entries with the program's prefix.
    void ImportMailProgram(const TSourcesConfig& Sources, const wchar_t* Category,
                           const char* ValueName, const char* Prefix,
                           const std::function<void(rt::TStrings&, rt::TStrings&)>& WalkLiveTree);

    std::unique_ptr<TMVR1XConfig> legacy_;
    rt::ComPtr<INexora> application_;
    int build_ = 0;
    bool versionFromInstall_ = false;
    int counter_ = 0;
};

// A 1.x Outlook filter entry ("\\" + store name + "\" + folder names) as the ids of the session's
// store and folders: "<store id>\<folder id>\..." with a trailing backslash, upper-case hex. Empty
// when no store matches, the entry names only the store, or no folder path matches.
std::string MapOutlookEntry(TQPXMapiSession& Session, const std::string& Entry);
// A 1.x Outlook Express entry (user name + "\" + path) with the identity's id in place of the
// name, plus a trailing backslash; Identities holds "id=user name" lines, the last match wins.
// Empty without a match.
std::string MapOutlookExpressEntry(const rt::TStrings& Identities, const std::string& Entry);

// A 1.x local folder line: the path, then three digits of folder flags.
void AddLegacyLocalFolder(const TSourcesConfig& Sources, const std::wstring& Line);

} // namespace setup
