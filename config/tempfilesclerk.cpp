#include "config/tempfilesclerk.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "config/storages/registrystorage.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <mutex>
#include <utility>
#include <vector>

RT_PUBLISH(TTempFilesClerkConfigSection, TBaseConfigSection, TEMP_FILES_CLERK_PROPS(RT_PROP_ENTRY))

namespace {

std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    if (text.empty())
        return names;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        names.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos)
            return names;
        start = bar + 1;
    }
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += '|';
        text += names[i];
    }
    return text;
}

// A name that stays inside the folder it is joined to: no separators, drives, streams or parent
// steps, and none that Windows would shorten to the folder itself ("." or "...").
bool IsBareName(const std::string& name)
{
    return IsValidFileName(name) && name.find("..") == std::string::npos;
}

} // namespace

TTempFilesClerk::~TTempFilesClerk()
{
    if (IsBound()) {
        CleanFiles();
        CleanFolders();
    }
}

void TTempFilesClerk::Bind(std::unique_ptr<TBaseConfigStorageEx> Storage)
{
    Section_ = std::make_unique<TTempFilesClerkConfigSection>(std::move(Storage));
    CleanFiles();
    CleanFolders();
}

void TTempFilesClerk::CheckBound() const
{
    if (!IsBound())
        throw ETempFilesClerkException("The temporary-files clerk is not bound");
}

std::string TTempFilesClerk::CreateTempFile(const std::string& Prefix, const std::string& Extension)
{
    CheckBound();
    const std::string path = CreateUniqueTempFile(Prefix, Extension);
    if (path.empty())
        throw ECouldNotCreateTempFile("Could not create temp file");
    AddActiveFile(rt::ExtractFileName(path));
    return path;
}

void TTempFilesClerk::AddActiveFile(const std::string& Name)
{
    CheckBound();
    const std::string files = Section_->ActiveFiles();
    Section_->SetActiveFiles(files.empty() ? Name : files + "|" + Name);
}

void TTempFilesClerk::CleanFiles()
{
    if (!IsBound())
        return;
    const std::string folder = GetTempFolder();
    // Without the folder every name would be taken relative to the current directory.
    if (folder.empty())
        return;
    std::vector<std::string> kept;
    for (const std::string& name : SplitNames(Section_->ActiveFiles())) {
        if (!IsBareName(name))
            continue;
        const std::string path = folder + name;
        // Only a file that lies in the temporary folder as named, through a handle of itself.
        if (rt::FileExists(path) && DeleteFileAsItself(path) != 0)
            kept.push_back(name);
    }
    Section_->SetActiveFiles(JoinNames(kept));
}

void TTempFilesClerk::CleanFolders()
{
    if (!IsBound())
        return;
    const std::string folder = GetTempFolder();
    if (folder.empty())
        return;
    std::vector<std::string> kept;
    for (const std::string& entry : SplitNames(Section_->ActiveFolders())) {
        if (entry.empty()) {
            kept.push_back(entry);
            continue;
        }
        if (!IsBareName(entry))
            continue;
        const std::string path = folder + entry;
        if (!rt::DirectoryExists(path))
            continue;
        // Only a tree that lies in the temporary folder as named, through handles of what it
        // holds; a link in it is never entered.
        if (!DeleteFolderTreeAsItself(rt::AnsiToWide(path), false))
            kept.push_back(entry);
    }
    Section_->SetActiveFolders(JoinNames(kept));
}

namespace {

std::mutex& ClerkLock()
{
    static std::mutex lock;
    return lock;
}

// Freed by DoneTempFilesClerk, never by a static destructor: at that late point the tables its
// section reads through may already be gone.
TTempFilesClerk* clerkInstance = nullptr;

} // namespace

TTempFilesClerk& GetTempFilesClerkInstance()
{
    std::lock_guard<std::mutex> guard(ClerkLock());
    if (!clerkInstance)
        clerkInstance = new TTempFilesClerk;
    return *clerkInstance;
}

TTempFilesClerk& GetTempFilesClerk()
{
    TTempFilesClerk& clerk = GetTempFilesClerkInstance();
    std::lock_guard<std::mutex> guard(ClerkLock());
    if (clerk.IsBound())
        return clerk;
    // Without branding there is no key to keep the records in: the clerk stays unbound.
    const TBrandingManager* branding = GetBrandingManager();
    const TApplicationCoreConfig* core = branding ? branding->ApplicationCore() : nullptr;
    if (core)
        clerk.Bind(TRegistryConfigStorage::CreateForBranding(
            HKEY_CURRENT_USER, core->HighLevelRegistryKeyPart(), core->BrandingRegistryKeyPart(),
            core->UserTempFilesKeyLocation() + "\\" +
                rt::ExtractFileName(GetProgramFileNameLong(true)),
            true, true));
    return clerk;
}

void DoneTempFilesClerk()
{
    TTempFilesClerk* clerk = nullptr;
    {
        std::lock_guard<std::mutex> guard(ClerkLock());
        std::swap(clerk, clerkInstance);
    }
    delete clerk;
}
