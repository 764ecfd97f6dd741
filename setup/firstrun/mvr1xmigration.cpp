#include "setup/firstrun/mvr1xmigration.h"

#include "foundation/core/stringtools.h"
#include "foundation/files/filetools.h"
#include "mail/eudorafolders.h"
#include "mail/mailclients.h"
#include "mail/mapisession.h"
#include "mail/mapistores.h"
#include "mail/mapithreads.h"
#include "mail/outlookexpress.h"
#include "mail/thunderbirdfolders.h"
#include "mail/thunderbirdprofile.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "setup/application/appconfiguration.h"
#include "setup/integration/mailclientprobes.h"
#include "setup/integration/mozilladetect.h"
#include "setup/firstrun/mvr1xconfig.h"
#include "setup/firstrun/sourceconfiguration.h"

#include <algorithm>

namespace setup {

namespace {

constexpr int kImportSteps = 11;

std::wstring Wide(const std::string& text)
{
    return rt::AnsiToWide(text);
}

void AddMailSources(const TSourcesConfig& Sources, const wchar_t* Category,
                    const rt::TStrings& Include, const rt::TStrings& Exclude)
{
    for (int i = 0; i < Include.Count(); ++i)
        if (!Include.Strings(i).empty())
            Sources.AddSource(Category, Wide(Include.Strings(i)), true, 0);
    for (int i = 0; i < Exclude.Count(); ++i)
        if (!Exclude.Strings(i).empty())
            Sources.AddSource(Category, Wide(Exclude.Strings(i)), false, 1);
}

// 1.x kept the entries of the other mail programs as "<prefix><path>".
void TakePrefixedEntries(const rt::TStrings& Entries, const std::string& Prefix,
                         rt::TStrings& Result)
{
    for (int i = 0; i < Entries.Count(); ++i) {
        const std::string entry = Entries.Strings(i);
        if (StringStartsWith(entry, Prefix, true))
            Result.Add(entry.substr(Prefix.size()) + "\\");
    }
}

// Depth first, parents before their children; Visit gets each folder.
template <class TFolder, class TVisit> void WalkTree(TFolder& Root, TVisit Visit)
{
    std::vector<TFolder*> pending{&Root};
    while (!pending.empty()) {
        TFolder* folder = pending.back();
        pending.pop_back();
        Visit(*folder);
        for (int32_t i = folder->GetCount() - 1; i >= 0; --i)
            pending.push_back(&folder->GetItem(i));
    }
}

// Every folder of a live mail tree by its display path with a trailing backslash, excluded when
// the path names a folder the setup never indexes.
template <class TTree>
void CollectTreeFolders(TTree& Tree, rt::TStrings& Include, rt::TStrings& Exclude)
{
    for (int32_t r = 0; r < Tree.GetCount(); ++r)
        WalkTree(Tree.GetItem(r), [&](auto& folder) {
            const std::string path = folder.GetFullPath() + "\\";
            (IsExcludedMailFolderName(path) ? Exclude : Include).Add(path);
        });
}

// The sub-folders of Folder below Prefix: "<sub id>\" for the one Entry names, or its id before
// the deeper ids. The first sub-folder on the way ends the search.
std::string MapOutlookFolder(TQPXMapiFolder& Folder, const std::string& Prefix,
                             const std::string& Entry)
{
    TQPXMapiSubFolders& subFolders = Folder.SubFolders();
    const int32_t count = subFolders.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        TQPXMapiFolder* sub = subFolders.GetItem(i);
        if (sub == nullptr || sub->IsAdditionalSpecialFolder())
            continue;
        const std::string path = Prefix + "\\" + sub->GetDisplayName();
        const TQPXEntryID* id = sub->GetEntryID();
        const std::string subId = id != nullptr ? id->ToHex() + "\\" : std::string();
        if (rt::AnsiSameText(path, Entry))
            return subId;
        // A sibling whose name only begins like this one's ("Projects" and "Projects 2") is no
        // way down.
        if (StringStartsWith(Entry, path + "\\")) {
            const std::string deeper = MapOutlookFolder(*sub, path, Entry);
            return deeper.empty() ? std::string() : subId + deeper;
        }
    }
    return {};
}

// Removes the program's MAPI application value again, also when the import raised.
class TMapiApplicationRegistration {
public:
    TMapiApplicationRegistration()
    {
        char path[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        name_ = rt::ExtractFileName(std::string(path, length));
        RegisterMapiApplication(name_);
    }
    ~TMapiApplicationRegistration() { UnregisterMapiApplication(name_); }
    TMapiApplicationRegistration(const TMapiApplicationRegistration&) = delete;
    TMapiApplicationRegistration& operator=(const TMapiApplicationRegistration&) = delete;

private:
    std::string name_;
};

class TThreadMapiSessionLease {
public:
    TThreadMapiSessionLease() { AcquireThreadMapiSession(); }
    ~TThreadMapiSessionLease() { ReleaseThreadMapiSession(); }
    TThreadMapiSessionLease(const TThreadMapiSessionLease&) = delete;
    TThreadMapiSessionLease& operator=(const TThreadMapiSessionLease&) = delete;
};

} // namespace

std::string MapOutlookEntry(TQPXMapiSession& Session, const std::string& Entry)
{
    TQPXMsgStores* stores = Session.GetMsgStores();
    if (stores == nullptr)
        return {};
    TQPXMsgStore* store = nullptr;
    std::string prefix;
    const int32_t count = stores->GetCount();
    for (int32_t i = 0; i < count && store == nullptr; ++i) {
        TQPXMsgStore* candidate = stores->GetItem(i);
        const std::string name = "\\\\" + candidate->GetDisplayName();
        if (StringStartsWith(Entry, name)) {
            store = candidate;
            prefix = name;
        }
    }
    if (store == nullptr || rt::AnsiSameText(rt::ExcludeTrailingBackslash(Entry), prefix))
        return {};
    const TQPXEntryID* storeId = store->GetEntryID();
    TQPXMapiFolder* top = store->GetIpmSubtree();
    if (storeId == nullptr || top == nullptr)
        return {};
    const std::string folders = MapOutlookFolder(*top, prefix, Entry);
    return folders.empty() ? std::string() : storeId->ToHex() + "\\" + folders;
}

std::string MapOutlookExpressEntry(const rt::TStrings& Identities, const std::string& Entry)
{
    std::string result;
    for (int i = 0; i < Identities.Count(); ++i) {
        const std::string id = Identities.Names(i);
        const std::string user = Identities.ValueFromIndex(i);
        if (user.empty() || !StringStartsWith(Entry, user))
            continue;
        result = rt::IncludeTrailingBackslash(id + Entry.substr(user.size()));
    }
    return result;
}

void AddLegacyLocalFolder(const TSourcesConfig& Sources, const std::wstring& Line)
{
    // A blank or flags-only line names no folder: "File" of an empty path would be a source of
    // nothing.
    if (Line.size() <= 3)
        return;
    const std::wstring path = Line.substr(0, Line.size() - 3);
    const int32_t flags = rt::StrToIntDef(rt::WideToAnsi(Line.substr(Line.size() - 3)), 0);
    Sources.AddSource(L"File", path, flags != 0, 1);
    if (flags == 0)
        return;
    static const struct {
        int32_t Bit;
        const wchar_t* Category;
    } kinds[] = {
        {8, L"File|Document"}, {1, L"File|Music"}, {2, L"File|Picture"}, {4, L"File|Video"}};
    for (const auto& kind : kinds)
        if (flags & kind.Bit)
            Sources.AddSource(kind.Category, path, true, 1);
}

// The folder by its long name: where the code page lacks a letter of it the narrow read gives
// the short form, which is no name the user knows; the configuration takes wide text.
std::wstring LongFolderName(const std::string& Folder)
{
    const std::wstring path = rt::AnsiToWide(Folder);
    std::wstring longName(MAX_PATH, L'\0');
    DWORD length = GetLongPathNameW(path.c_str(), longName.data(), MAX_PATH);
    if (length >= MAX_PATH) {
        longName.resize(length);
        length = GetLongPathNameW(path.c_str(), longName.data(), length);
        if (length >= longName.size())
            length = 0;
    }
    if (length == 0)
        return path;
    longName.resize(length);
    return longName;
}

TMVR1xMigrationHelper::TMVR1xMigrationHelper(int Build, rt::ComPtr<INexora> Application,
                                             const std::string& LegacyKey)
    : legacy_(std::make_unique<TMVR1XConfig>(LegacyKey)), application_(std::move(Application))
{
    build_ = legacy_->UserConfig().LastVersionRun();
    if (build_ == 0) {
        build_ = Build;
        versionFromInstall_ = true;
    }
}

TMVR1xMigrationHelper::~TMVR1xMigrationHelper() = default;

void TMVR1xMigrationHelper::Step()
{
    ++counter_;
    if (OnProgress)
        OnProgress(std::min(counter_ * 100 / kImportSteps, 100));
}

void TMVR1xMigrationHelper::ImportSettings()
{
    counter_ = 0;
    ImportMailSources();
    ImportLocalFolders();
    ImportExtensions();
    ImportOtherSources();
    TNexoraConfiguration::Of(application_.Get()).Save();
}

void TMVR1xMigrationHelper::ImportMailSources()
{
    const TSourcesConfig sources = TNexoraConfiguration::Of(application_.Get()).GetSources();
    if (!sources.HasPrivateIntf())
        return;
    TMapiApplicationRegistration registration;
    Step();
    if (ProbeMailClient(mpOutlookConfigured))
        ImportOutlook(sources);
    if (ProbeMailClient(mpOutlookExpressMail))
        ImportOutlookExpress(sources);
    if (ProbeMailClient(mpThunderbirdMail))
        ImportThunderbird(sources);
    if (IsEudoraInstalled())
        ImportEudora(sources);
}

void TMVR1xMigrationHelper::ImportOutlook(const TSourcesConfig& Sources)
{
    rt::TStringList include, exclude;
    legacy_->ReadStringLists("IndexEmailsOutlookFoldersFilters", include, exclude);
    TThreadMapiSessionLease lease;
    TQPXMapiSession& session = *GetThreadMapiSession();
    Step();
    for (int i = 0; i < include.Count(); ++i) {
        const std::string mapped = MapOutlookEntry(session, include.Strings(i));
        if (!mapped.empty())
            Sources.AddSource(L"OutlookMail", Wide(mapped), true, 0);
    }
    Step();
    for (int i = 0; i < exclude.Count(); ++i) {
        const std::string mapped = MapOutlookEntry(session, exclude.Strings(i));
        if (!mapped.empty())
            Sources.AddSource(L"OutlookMail", Wide(mapped), false, 1);
    }
    Step();
    Step();
}

bool TMVR1xMigrationHelper::GetOutlookExpressFilters(rt::TStrings& Include, rt::TStrings& Exclude)
{
    Include.Clear();
    Exclude.Clear();
    const bool live = build_ < 630 || versionFromInstall_;
    if (live) {
        rt::TStringList identities;
        ListOutlookExpressIdentities(&identities);
        for (int i = 0; i < identities.Count(); ++i) {
            const std::string id = identities.Names(i);
            try {
                TDBXFileReader reader;
                reader.ReadFolders(GetOutlookExpressFoldersFile(GetStoreRoot(id)), id);
                for (int32_t r = 0; r < reader.GetCount(); ++r)
                    WalkTree(reader.GetItem(r), [&](TOutlookExpressFolder& folder) {
                        const std::string path = rt::WideToAnsi(folder.GetFullPath()) + "\\";
                        (IsExcludedMailFolderName(folder.Name) ? Exclude : Include).Add(path);
                    });
            } catch (const EQPXOutlookExpressException&) {
                // That store's walk ends; the others go on.
            }
        }
    } else {
        legacy_->ReadStringLists("IndexEmailsOutlookExpressExcludeFolders", Include, Exclude);
    }
    for (int i = Include.Count() - 1; i >= 0; --i) {
        const std::string entry = Include.Strings(i);
        if (StringStartsWith(entry, "\\\\") || StringStartsWith(entry, "thunderbird:", true) ||
            StringStartsWith(entry, "eudora:", true))
            Include.Delete(i);
    }
    if (!live && build_ >= 630 && build_ <= 760) {
        const std::string user = GetIdentityUserName(GetDefaultIdentityId()) + "\\";
        for (rt::TStrings* list : {&Include, &Exclude})
            for (int i = 0; i < list->Count(); ++i)
                list->Put(i, user + list->Strings(i));
    }
    return !live;
}

void TMVR1xMigrationHelper::ImportOutlookExpress(const TSourcesConfig& Sources)
{
    rt::TStringList include, exclude;
    if (GetOutlookExpressFilters(include, exclude)) {
        rt::TStringList identities;
        try {
            ListOutlookExpressIdentities(&identities);
        } catch (const EQPXOutlookExpressException&) {
            identities.Clear();
        }
        for (rt::TStringList* list : {&include, &exclude})
            for (int i = 0; i < list->Count(); ++i)
                list->Put(i, MapOutlookExpressEntry(identities, list->Strings(i)));
    }
    AddMailSources(Sources, L"OutlookExpressMail", include, exclude);
    Step();
}

void TMVR1xMigrationHelper::ImportThunderbird(const TSourcesConfig& Sources)
{
    ImportMailProgram(Sources, L"ThunderbirdMail", "IndexEmailsThunderbirdFoldersFilter",
                      "thunderbird:", [](rt::TStrings& Include, rt::TStrings& Exclude) {
                          TTBFolderTree tree(GetThunderbirdProfileFolder());
                          CollectTreeFolders(tree, Include, Exclude);
                      });
}

void TMVR1xMigrationHelper::ImportEudora(const TSourcesConfig& Sources)
{
    ImportMailProgram(Sources, L"EudoraMails", "IndexEmailsEudoraFoldersFilter",
                      "eudora:", [](rt::TStrings& Include, rt::TStrings& Exclude) {
                          TEudoraFolderTree tree(GetEudoraMailFolderPath());
                          CollectTreeFolders(tree, Include, Exclude);
                      });
}

void TMVR1xMigrationHelper::ImportMailProgram(
    const TSourcesConfig& Sources, const wchar_t* Category, const char* ValueName,
    const char* Prefix, const std::function<void(rt::TStrings&, rt::TStrings&)>& WalkLiveTree)
{
    rt::TStringList include, exclude;
    if (build_ < 644) {
        try {
            WalkLiveTree(include, exclude);
        } catch (...) {
            // The walk ends where it failed; what it found is kept.
        }
    } else {
        rt::TStringList storedInclude, storedExclude;
        legacy_->ReadStringLists(ValueName, storedInclude, storedExclude);
        TakePrefixedEntries(storedInclude, Prefix, include);
        TakePrefixedEntries(storedExclude, Prefix, exclude);
    }
    AddMailSources(Sources, Category, include, exclude);
    Step();
}

void TMVR1xMigrationHelper::ImportLocalFolders()
{
    const TSourcesConfig sources = TNexoraConfiguration::Of(application_.Get()).GetSources();
    rt::TStringList lines;
    legacy_->ReadLines("IndexLocalFolders", lines);
    const TAppConfigUserConfigSection& user = legacy_->UserConfig();
    const struct {
        TShellFolderKind Kind;
        int32_t Flags;
    } shellFolders[] = {{sfDesktop, user.IndexFilesMyDesktop()},
                        {sfPersonal, user.IndexFilesMyDocuments()},
                        {sfMyMusic, user.IndexFilesMyMusic()},
                        {sfMyPictures, user.IndexFilesMyPictures()},
                        {sfMyVideo, user.IndexFilesMyVideos()}};
    std::vector<std::wstring> wideLines;
    for (int i = 0; i < lines.Count(); ++i)
        wideLines.push_back(Wide(lines.Strings(i)));
    for (const auto& shellFolder : shellFolders) {
        std::string folder;
        try {
            folder = GetShellFolderPath(shellFolder.Kind, false);
        } catch (const EGetShellFolderPathError&) {
            // Without the key no folder is defined.
            break;
        }
        if (folder.empty())
            continue;
        std::wstring line = LongFolderName(folder);
        if (line.back() != L'\\')
            line += L'\\';
        wideLines.push_back(line + Wide(rt::Format("%.3d", {shellFolder.Flags})));
    }
    for (const std::wstring& line : wideLines)
        AddLegacyLocalFolder(sources, line);
    Step();
}

void TMVR1xMigrationHelper::ImportExtensions()
{
    const TFileExtensionsConfig extensions =
        TNexoraConfiguration::Of(application_.Get()).GetFileExtensions();
    const TAppConfigUserConfigSection& user = legacy_->UserConfig();
    const struct {
        std::string List;
        const wchar_t* Category;
    } lists[] = {{user.IndexByRefFileExtList(), L"File"},
                 {user.IndexAsTextFileExtList(), L"Document"},
                 {user.AudioFileExtensionList(), L"Music"},
                 {user.ImageFileExtensionList(), L"Picture"},
                 {user.VideoFileExtensionList(), L"Video"}};
    for (const auto& list : lists) {
        rt::TStringList entries;
        entries.SetCommaText(list.List);
        for (int i = 0; i < entries.Count(); ++i)
            // "a,,b" leaves an empty entry, which is no extension.
            if (!entries.Strings(i).empty())
                extensions.AddExtension(Wide(entries.Strings(i)), list.Category);
    }
    Step();
}

void TMVR1xMigrationHelper::ImportOtherSources()
{
    const TSourcesConfig sources = TNexoraConfiguration::Of(application_.Get()).GetSources();
    const TAppConfigUserConfigSection& user = legacy_->UserConfig();
    const auto add = [&](const wchar_t* category, bool include) {
        sources.AddSource(category, L"", include, 1);
    };
    if (ProbeMailClient(mpOutlookConfigured))
        add(L"OutlookContact", user.IndexContactsOutlook());
    add(L"WAB", user.IndexContactsOutlookExpress());
    if (ProbeMailClient(mpThunderbirdContacts))
        add(L"ThunderbirdContact", user.IndexContactsThunderbird());
    add(L"IEFavorites", user.IndexFavoritesIE());
    add(L"IEHistory", user.IndexHistoryIE());
    if (IsFirefoxVersionAtLeast(MakeVersionNumber(3, 0, 0, 0))) {
        add(L"Firefox3Favorites", user.IndexFavoritesFirefox());
        add(L"Firefox3History", user.IndexHistoryFirefox());
    } else {
        add(L"FireFoxFavorites", user.IndexFavoritesFirefox());
        add(L"FireFoxHistory", user.IndexHistoryFirefox());
    }
    add(L"MozillaFavorites", user.IndexFavoritesMozilla());
    add(L"MozillaHistory", user.IndexHistoryMozilla());
    add(L"NetscapeFavorites", user.IndexFavoritesNetscape());
    add(L"NetscapeHistory", user.IndexHistoryNetscape());
    Step();
}

} // namespace setup
