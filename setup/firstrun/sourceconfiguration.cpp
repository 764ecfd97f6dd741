#include "setup/firstrun/sourceconfiguration.h"

#include "config/appconfig.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "installer/run/installerenvironment.h"
#include "runtime/files/files.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "setup/firstrun/defaultfolders.h"
#include "setup/integration/mailclientprobes.h"
#include "setup/firstrun/setupapplication.h"
#include "setup/firstrun/sourceenumerator.h"

#include <vector>

namespace setup {

namespace {

const wchar_t* const kFileCategories[] = {L"File", L"File|Document", L"File|Music", L"File|Picture",
                                          L"File|Video"};

rt::TSeam<std::function<DWORD()>> drivesHook;
rt::TSeam<std::function<std::string()>> windowsFolderHook;

DWORD LogicalDrives()
{
    if (const std::function<DWORD()> hook = drivesHook.Get())
        return hook();
    return GetLogicalDrives();
}

bool StartsText(const std::wstring& prefix, const std::wstring& text)
{
    return text.size() >= prefix.size() &&
           rt::WideSameText(std::wstring_view(text).substr(0, prefix.size()), prefix);
}

// Adds file sources to one list; with ExclusionsOnly only the left-out ones.
class TFileSourceWriter {
public:
    TFileSourceWriter(const TSourcesConfig& sources, bool exclusionsOnly)
        : sources_(sources), exclusionsOnly_(exclusionsOnly)
    {
    }

    // A folder that is not known (an empty text) is not a location: it is skipped rather than
    // turned into the bare "\".
    void Add(const std::string& path, const std::string& subCategory, bool include) const
    {
        if ((include && exclusionsOnly_) || path.empty())
            return;
        const std::string category =
            rt::SameText(subCategory, "File") ? std::string("File") : "File|" + subCategory;
        sources_.AddSource(rt::AnsiToWide(category),
                           rt::AnsiToWide(rt::IncludeTrailingBackslash(path)), include, 1);
    }
    void AddUnder(const std::string& path, const std::vector<const char*>& subCategories) const
    {
        for (const char* subCategory : subCategories)
            Add(path, subCategory, true);
    }
    void Exclude(const std::string& path) const { Add(path, "File", false); }

private:
    const TSourcesConfig& sources_;
    bool exclusionsOnly_;
};

const std::vector<const char*> kEveryCategory = {"File", "Document", "Music", "Picture", "Video"};

void ConfigureDrives(const TFileSourceWriter& writer)
{
    const DWORD drives = LogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if (!(drives & (DWORD(1) << letter)))
            continue;
        const std::string root = std::string(1, static_cast<char>('A' + letter)) + ":\\";
        switch (DriveTypeOf(root)) {
        case DRIVE_REMOVABLE:
        case DRIVE_CDROM:
            writer.Exclude(root);
            break;
        case DRIVE_FIXED:
            writer.AddUnder(root, kEveryCategory);
            break;
        default:
            break;
        }
    }
}

struct TFolderScanner {
    void (*scan)(rt::TStrings&);
    std::vector<const char*> subCategories;
};

// Each folder a scanner finds, under each of the scanner's sub-categories.
void AddScannedFolders(const TFileSourceWriter& writer, const std::vector<TFolderScanner>& scanners)
{
    rt::TStringList folders;
    for (const TFolderScanner& scanner : scanners) {
        folders.Clear();
        scanner.scan(folders);
        for (int i = 0; i < folders.Count(); ++i)
            writer.AddUnder(folders.Strings(i), scanner.subCategories);
    }
}

void ConfigureProgramFolders(const TFileSourceWriter& writer)
{
    AddScannedFolders(writer, {{AddKazaaFolders, {"Music", "File"}},
                               {AddEmuleFolders, {"Music", "File"}},
                               {AddMovieMakerFolders, {"Video", "File"}},
                               {AddGoZillaFolders, kEveryCategory},
                               {AddMsnMessengerFolders, kEveryCategory},
                               {AddAimXferFolders, kEveryCategory},
                               {AddIcqFolders, kEveryCategory},
                               {AddAimTalkFolders, kEveryCategory},
                               {AddYahooMessengerFolders, kEveryCategory},
                               {AddDivXFolders, {"Video", "File"}},
                               {AddIEDownloadFolder, kEveryCategory},
                               {AddMircFolders, kEveryCategory}});
}

std::string WindowsFolderLong()
{
    const std::function<std::string()> hook = windowsFolderHook.Get();
    return rt::ExcludeTrailingBackslash(ExpandLongPathName(hook ? hook() : GetWindowsFolder()));
}

// The folder that holds every user's profile, two levels above the shared desktop. A shorter
// climb (a desktop near a drive root or in the Windows folder) excludes nothing.
void ExcludeProfilesRoot(const TFileSourceWriter& writer)
{
    std::string folder = IsWindowsVersionAtLeast(OSVersionWindowsNT4)
                             ? GetShellFolderPath(sfDesktop, true)
                             : GetShellFolderPath(sfDesktop, false);
    if (folder.empty())
        return;
    folder = ExpandLongPathName(rt::ExcludeTrailingBackslash(folder));
    const std::string windows = WindowsFolderLong();
    int steps = 0;
    for (; steps < 2; ++steps) {
        const std::string parent =
            rt::ExcludeTrailingBackslash(ExpandLongPathName(rt::ExtractFileDir(folder)));
        if (parent.empty() || rt::AnsiSameText(parent, folder) || !IsFixedDrivePath(parent) ||
            rt::AnsiSameText(parent, windows) || IsDriveRoot(parent))
            break;
        folder = parent;
    }
    if (steps == 2 && rt::DirectoryExists(folder))
        writer.Exclude(folder);
}

void ExcludeSystemFolders(const TFileSourceWriter& writer)
{
    writer.Exclude(WindowsFolderLong());
    writer.Exclude(GetGlobalFolderPath(gfProgramFilesDir));
    writer.Exclude(GetShellFolderPath(sfLocalSettings, false));
    writer.Exclude(ExpandLongPathName(GetTempFolder()));
    for (TShellFolderKind kind : {sfHistory, sfCache, sfCookies})
        writer.Exclude(GetShellFolderPath(kind, false));
    ExcludeProfilesRoot(writer);
}

void ConfigureUserFolders(const TFileSourceWriter& writer, bool exclusionsOnly)
{
    if (exclusionsOnly) {
        for (TShellFolderKind kind : {sfDesktop, sfPersonal, sfMyMusic, sfMyPictures, sfMyVideo})
            writer.Exclude(GetShellFolderPath(kind, false));
        return;
    }
    AddScannedFolders(writer, {{AddMyMusicFolder, {"File", "Music"}},
                               {AddMyPicturesFolder, {"File", "Picture"}},
                               {AddMyVideoFolder, {"File", "Video"}},
                               {AddMyDocumentsFolders, kEveryCategory},
                               {AddDesktopFolder, kEveryCategory}});
}

// One level of a mail source: each child goes to Included or Excluded, and so does everything
// below it; below an excluded folder everything is excluded.
void WalkMailFolders(const TDocumentSource& source, const std::string& parent, bool insideExcluded,
                     bool defaultStoreOnly, rt::TStrings& included, rt::TStrings& excluded)
{
    const rt::ComPtr<TDocumentSourceEnumeratorCallback> children =
        TDocumentSourceEnumeratorCallback::Create(source, rt::AnsiToWide(parent));
    for (int32_t i = 0; i < children->GetCount(); ++i) {
        const std::string path = parent + children->GetName(i) + "\\";
        const int32_t folderType = children->GetIntegerProperty(i, L"internal_emailfoldertype", 0);
        const bool leftOut =
            folderType == 13 || folderType == 14 || folderType == 15 ||
            (defaultStoreOnly &&
             children->GetIntegerProperty(i, L"internal_isdefaultstore", 0) != 1) ||
            IsExcludedMailFolderName(children->GetDisplayName(i)) || insideExcluded;
        (leftOut ? excluded : included).Add(path);
        WalkMailFolders(source, path, leftOut, defaultStoreOnly, included, excluded);
    }
}

bool Contains(TWideStringList& paths, const std::wstring& path)
{
    for (int32_t i = 0; i < paths.Count(); ++i)
        if (rt::WideSameText(paths.GetString(i), path))
            return true;
    return false;
}

} // namespace

std::function<DWORD()> SetLogicalDrivesHook(std::function<DWORD()> Hook)
{
    return drivesHook.Set(std::move(Hook));
}

std::function<std::string()> SetWindowsFolderHook(std::function<std::string()> Hook)
{
    return windowsFolderHook.Set(std::move(Hook));
}

void ConfigureFileSources(bool ExclusionsOnly)
{
    const TSourcesConfig sources = SetupConfiguration().GetSources();
    if (InstallerAppConfig().GPOEnabledUserConfig().GPOOverrideFolderSettings())
        return;
    const TFileSourceWriter writer(sources, ExclusionsOnly);
    ConfigureDrives(writer);
    ConfigureProgramFolders(writer);
    ExcludeSystemFolders(writer);
    RemoveRedundantSources(sources);
    ConfigureUserFolders(writer, ExclusionsOnly);
}

void ConfigureMailSources(bool DefaultStoreOnly)
{
    enum TStoreRule { srArgument, srAll, srDefaultOnly };
    struct TMailSource {
        const wchar_t* id;
        std::optional<TMailClientProbe> probe;
        TStoreRule storeRule;
    };
    const TMailSource mailSources[] = {
        {L"OutlookMail", mpOutlookConfigured, srArgument},
        {L"OutlookExpressMail", mpOutlookExpressMail, srAll},
        {L"ThunderbirdMail", mpThunderbirdMail, srAll},
        {L"EudoraMails", mpEudoraMail, srAll},
        {L"WindowsMail", std::nullopt, srAll},
        {L"OutlookContact", mpOutlookConfigured, srDefaultOnly},
        {L"WAB", std::nullopt, srAll},
        {L"ThunderbirdContact", mpThunderbirdContacts, srAll},
    };
    const TSourcesConfig sources = SetupConfiguration().GetSources();
    rt::TStringList included;
    rt::TStringList excluded;
    for (const TMailSource& mail : mailSources) {
        if (mail.probe && !ProbeMailClient(*mail.probe))
            continue;
        const bool defaultStoreOnly =
            mail.storeRule == srArgument ? DefaultStoreOnly : mail.storeRule == srDefaultOnly;
        if (CollectMailFolders(mail.id, included, excluded, defaultStoreOnly)) {
            for (int i = 0; i < included.Count(); ++i)
                sources.AddSource(mail.id, rt::AnsiToWide(included.Strings(i)), true, 0);
            for (int i = 0; i < excluded.Count(); ++i)
                sources.AddSource(mail.id, rt::AnsiToWide(excluded.Strings(i)), false, 1);
        }
        included.Clear();
        excluded.Clear();
    }
}

bool CollectMailFolders(const std::wstring& SourceID, rt::TStrings& Included,
                        rt::TStrings& Excluded, bool DefaultStoreOnly)
{
    const TDocumentSourcePluginInfo plugin = SetupDocumentSourcePlugins().FindPlugin(SourceID);
    if (!plugin)
        return false;
    const TDocumentSource source = plugin.CreateDocumentSource();
    if (!source || !source.IsAvailable())
        return false;
    WalkMailFolders(source, std::string(), false, DefaultStoreOnly, Included, Excluded);
    return true;
}

bool IsExcludedMailFolderName(const std::string& Name)
{
    // "word *" and "word\*" match every name that begins with the word; the others only the
    // whole word. Either also matches right after a backslash.
    static const char* const patterns[] = {
        "junk *",    "sync issues", "sync issues\\*", "virus",  "quarantine", "spam",    "draft",
        "deleted *", "bulk",        "outbox",         "drafts", "trash",      "infected"};
    const std::string name = rt::AnsiLowerCase(Name);
    for (const std::string pattern : patterns) {
        const bool prefix = pattern.back() == '*';
        const std::string word =
            prefix ? rt::Trim(std::string_view(pattern).substr(0, pattern.size() - 2)) : pattern;
        const size_t at = name.find(word);
        if (at == std::string::npos)
            continue;
        const size_t end = at + word.size();
        if (at == 0 && (end == name.size() || prefix))
            return true;
        if (at > 0 && name[at - 1] == '\\' && (end == name.size() || name[end] == '\\' || prefix))
            return true;
    }
    return false;
}

void EnableSourceMonitoring(const std::wstring& SourceID, bool Enable,
                            const TNexoraConfiguration* Configuration)
{
    std::optional<TNexoraConfiguration> own;
    if (!Configuration)
        Configuration = &own.emplace(SetupConfiguration());
    const TSourcesConfig monitored = Configuration->GetMonitoredSources();
    if (!Enable) {
        monitored.RemoveCategory(SourceID);
        return;
    }
    const TSourcesConfig sources = Configuration->GetSources();
    std::vector<std::wstring> categories{SourceID};
    if (rt::WideSameText(SourceID, L"File"))
        categories.assign(std::begin(kFileCategories), std::end(kFileCategories));
    TWideStringList sourcePaths;
    TWideStringList monitoredPaths;
    for (const std::wstring& category : categories)
        sources.GetPaths(category, sourcePaths, true);
    for (const std::wstring& category : categories)
        monitored.GetPaths(category, monitoredPaths, true);
    for (int32_t i = 0; i < monitoredPaths.Count(); ++i) {
        const std::wstring path = monitoredPaths.GetString(i);
        if (Contains(sourcePaths, path))
            continue;
        if (const TSourceConfig stale = monitored.FindSource(SourceID, path))
            monitored.RemoveSource(stale);
    }
    for (int32_t i = 0; i < sourcePaths.Count(); ++i) {
        const std::wstring path = sourcePaths.GetString(i);
        if (const TSourceConfig source = sources.FindSource(SourceID, path))
            monitored.AddSource(SourceID, path, source.Include(), source.Flags() & ~0x100);
        else
            monitored.AddSource(SourceID, path, true, 0);
    }
}

void SetDefaultRefreshSchedules()
{
    const TRefreshSchedules schedules = SetupConfiguration().GetRefreshSchedules();
    schedules.Clear();
    const TDocumentSourcePlugins plugins = SetupDocumentSourcePlugins();
    for (int32_t i = 0; i < plugins.Count(); ++i) {
        const std::wstring id = plugins.Item(i).GetSourceID();
        const int32_t kind =
            rt::WideSameText(id, L"File") || rt::WideSameText(id, L"OutlookMail") ? 4 : 1;
        schedules.SetSchedule(id, kind);
        if (id == L"File")
            for (const wchar_t* category : kFileCategories)
                if (category != kFileCategories[0])
                    schedules.SetSchedule(category, kind);
    }
}

void RemoveRedundantSources(const TSourcesConfig& Sources)
{
    for (int32_t i = 0; i + 1 < Sources.Count(); ++i) {
        const TSourceConfig earlier = Sources.Item(i);
        const std::wstring category = earlier.Category();
        const std::wstring path = earlier.Path();
        const bool include = earlier.Include();
        for (int32_t j = i + 1; j < Sources.Count();) {
            const TSourceConfig later = Sources.Item(j);
            const std::wstring laterCategory = later.Category();
            if (StartsText(L"File", laterCategory) && StartsText(path, later.Path()) &&
                rt::WideSameText(category, laterCategory) && later.Include() == include)
                Sources.RemoveSource(later);
            else
                ++j;
        }
    }
}

} // namespace setup
