// The branding package beside the program: everything that names or shapes the product (texts,
// key parts, file and library names, class ids, switches, graphics, skins, installer command
// lists). The manager finds the package, a "Branding" folder or else the compound file
// "Branding.dat" (the folder wins when both exist), exposes its four configuration sections,
// reads its files (with their optional translation block) and serves the text tables with their
// placeholders expanded.
//
// One process-wide manager serves the running build (GetBrandingManager). Short-lived managers
// for other installed builds read their branding while the installer upgrades or removes them.
// A missing or unreadable package is not an error: the manager is not loaded (IsBrandingLoaded),
// the sections it could not make are nil and every file read reports false.
#pragma once

#include "foundation/lists/stringmaps.h"
#include "runtime/com/com.h"
#include "runtime/streams/stream.h"

#include <objidl.h>

#include <functional>
#include <memory>
#include <string>

class TApplicationCoreConfig;
class TBrandedConfig;
class TDynamicButtonsConfig;
class TBrandedInstallerConfig;

class TBrandingManager {
public:
    // The running build: build number and language from the running module's version record
    // (its ".rdl" replacement when present), the package in the module's folder.
    TBrandingManager();
    ~TBrandingManager();
    TBrandingManager(const TBrandingManager&) = delete;
    TBrandingManager& operator=(const TBrandingManager&) = delete;

    // A build installed in folder. For another build, buildNumber must be a decimal number
    // (EConvertError otherwise): builds after 2324 have an installer configuration.
    static std::unique_ptr<TBrandingManager> CreateForBuild(const std::string& folder,
                                                            const std::string& buildNumber,
                                                            const std::string& language,
                                                            bool otherBuild);

    // The sections; nil when the package could not be opened. InstallerConfig is also nil for
    // other builds up to 2324.
    TApplicationCoreConfig* ApplicationCore() const { return applicationCore_.get(); }
    TBrandedConfig* Config() const { return config_.get(); }
    TDynamicButtonsConfig* DynamicButtons() const { return dynamicButtons_.get(); }
    TBrandedInstallerConfig* InstallerConfig() const { return installerConfig_.get(); }

    // The package was found and every section opened.
    bool Loaded() const { return loaded_; }
    // This manager opened "Branding.dat" (rather than the folder).
    bool IsCompoundFile() const { return compoundFile_; }
    bool IsOtherBuild() const { return otherBuild_; }
    const std::string& BuildNumber() const { return buildNumber_; }
    const std::string& Language() const { return language_; }

    // The root for an empty path; else the storage at the backslash-separated path (empty
    // pieces skipped). Nil when any piece cannot be opened.
    rt::ComPtr<IStorage> OpenSubStorage(const std::string& path) const;
    // Copies a file of the package, translated when it starts with a translation block, into
    // target and sets target to position 0. True when the whole file was copied; never raises.
    bool ReadBrandingFile(const std::string& subStoragePath, const std::string& fileName,
                          IStream* target) const;
    bool ReadBrandingFileToStream(const std::string& subStoragePath, const std::string& fileName,
                                  rt::TStream& target) const;
    // path is "folder\...\file name".
    bool ReadBrandingFileByPath(const std::string& path, IStream* target) const;

    // The entry of ResourceStrings.txt (FirefoxConnectorStrings.txt) with its placeholders
    // expanded; empty when absent. The table is read on first use.
    std::string GetResourceString(const std::string& name);
    std::string GetFirefoxConnectorString(const std::string& name);
    // The text with "%BUILDNUMBER%", "%LANGUAGE%", "%EDITION%", "%CAMPAIGN%" and "%USERID%"
    // replaced (case-sensitive, in one pass; replaced text is not searched again).
    std::wstring ExpandPlaceholders(const std::wstring& text);
    // The command-line switch CAMPAIGN ("/CAMPAIGN:abc", "-campaign=abc") when given, else the
    // stored global Campaign.
    std::string GetCampaign() const;
    // Makes the resource strings and the placeholders be built again on next use (after the
    // campaign or the user id changed).
    void ResetCaches();

private:
    struct TForBuild {};
    TBrandingManager(TForBuild, std::string buildNumber, std::string language, bool otherBuild);

    void LoadBranding(const std::string& folder);
    bool OpenBrandingStorage(const std::string& folder);
    void CreateSections();
    // Reads a text table into map on first use; the caller holds the unit's lock.
    void LoadTextTable(const char* fileName, TQPXWideStringValueMap& map, bool& loaded);
    std::string Lookup(const char* fileName, TQPXWideStringValueMap& map, bool& loaded,
                       const std::string& name);
    void BuildPlaceholders();

    rt::ComPtr<IStorage> root_;
    bool resourceStringsLoaded_ = false;
    TQPXWideStringValueMap resourceStrings_;
    bool firefoxConnectorStringsLoaded_ = false;
    TQPXWideStringValueMap firefoxConnectorStrings_;
    std::unique_ptr<TApplicationCoreConfig> applicationCore_;
    std::unique_ptr<TBrandedConfig> config_;
    std::unique_ptr<TDynamicButtonsConfig> dynamicButtons_;
    std::unique_ptr<TBrandedInstallerConfig> installerConfig_;
    bool compoundFile_ = false;
    bool loaded_ = false;
    std::string buildNumber_;
    std::string language_;
    bool otherBuild_ = false;
    std::wstring placeholderNames_[5];
    std::wstring placeholderValues_[5];
    bool placeholdersBuilt_ = false;
};

// The manager of the running build, created on first use. Safe from any thread.
TBrandingManager* GetBrandingManager();
// Whether the running build's package was found and opened (creating the manager if needed).
bool IsBrandingLoaded();
// Keeps the running build's package and its version record's replacement unread, as if missing:
// the installer's run whose own folder others can change takes nothing from it. Before the
// manager is first made.
void KeepRunningBrandingUnread();
// Process start and end: the unit's lock, and freeing the running build's manager.
void InitBrandingManagerLock();
void DoneBrandingManager();

// Hands each file stream ReadBrandingFile opens to the hook, which answers the stream read in its
// place: a stream that delivers fewer bytes than it reports, which no storage here does on cue.
using TBrandingFileStreamHook = std::function<rt::ComPtr<IStream>(rt::ComPtr<IStream>)>;
TBrandingFileStreamHook SetBrandingFileStreamHook(TBrandingFileStreamHook hook);
