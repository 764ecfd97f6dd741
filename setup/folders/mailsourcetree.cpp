#include "setup/folders/mailsourcetree.h"

#include "foundation/system/sysinfo.h"
#include "runtime/text/sysutils.h"
#include "setup/firstrun/setupapplication.h"

#include <algorithm>
#include <iterator>

namespace setup {

using forms::TTreeNode;

namespace {

template <class T>
std::unique_ptr<TDocumentSourceTreeviewInfo> CreateInfo(const std::string& caption, uint8_t group)
{
    return std::make_unique<T>(caption, group);
}

void SetImage(TTreeNode* node, int32_t index)
{
    node->SetImageIndex(index);
    node->SetSelectedIndex(index);
}

// A root node loads one level when opened.
void MakeRoot(TTreeNode* node, int32_t rootIcon)
{
    SetImage(node, rootIcon);
    NodeData(node)->LoadDepth = 0;
}

bool IsVistaOrLater()
{
    return IsWindowsVersionAtLeast(OSVersionWindowsVista);
}

struct TKnownMailSourceRow {
    const char* SourceID;
    const TTreeviewInfoClass* InfoClass; // null: the default class
    uint8_t Group;
    bool AlwaysShow;
    bool NestUnderGroupRoot;
    int32_t Kind;
    bool NoEnumeration;
};

const TKnownMailSourceRow kKnownMailSources[] = {
    {"OutlookMail", &TOutlookDocumentSourceTreeviewInfo::ClassRecord, kGroupOutlook, true, false, 0,
     false},
    {"OutlookContact", &TOutlookDocumentSourceTreeviewInfo::ClassRecord, kGroupOutlook, false,
     false, 0, false},
    {"OutlookExpressMail", &TOutlookExpressDocumentSourceTreeviewInfo::ClassRecord,
     kGroupOutlookExpress, true, false, 0, false},
    {"WindowsMail", &TWindowsMailDocumentSourceTreeviewInfo::ClassRecord, kGroupOutlookExpress,
     true, false, 0, false},
    {"WAB", &TOutlookExpressDocumentSourceTreeviewInfo::ClassRecord, kGroupOutlookExpress, false,
     false, kContactsKind, false},
    {"ThunderbirdMail", &TThunderbirdDocumentSourceTreeviewInfo::ClassRecord, kGroupThunderbird,
     false, false, 0, false},
    {"ThunderbirdContact", &TThunderbirdDocumentSourceTreeviewInfo::ClassRecord, kGroupThunderbird,
     false, true, kContactsKind, false},
    {"EudoraMails", nullptr, kGroupEudora, false, false, 0, false},
};

// The Outlook icons in the order they are loaded; the position is the role.
const char* const kOutlookIcons[] = {
    "Outlook.ico",
    "OutlookFolder.ico",
    "OutlookTasks.ico",
    "OutlookCalendar.ico",
    "OutlookContact.ico",
    "OutlookJournal.ico",
    "OutlookNotes.ico",
    "OutlookStore.ico",
    "OutlookDefaultStore.ico",
    "OutlookSentItemsFolder.ico",
    "OutlookConflictFolder.ico",
    "OutlookDeletedItemsFolder.ico",
    "OutlookDraftFolder.ico",
    "OutlookFailureFolder.ico",
    "OutlookInboxFolder.ico",
    "OutlookJunkFolder.ico",
    "OutlookOutboxFolder.ico",
    "OutlookSearchFolder.ico",
};

enum TOutlookIcon {
    oiRoot,
    oiFolder,
    oiTasks,
    oiCalendar,
    oiContact,
    oiJournal,
    oiNotes,
    oiStore,
    oiDefaultStore,
    oiSentItems,
    oiConflict,
    oiDeletedItems,
    oiDraft,
    oiFailure,
    oiInbox,
    oiJunk,
    oiOutbox,
    oiSearch
};

// The icon of a folder below a store, by the folder type Outlook reports.
TOutlookIcon OutlookFolderIcon(int32_t folderType)
{
    switch (folderType) {
    case 2:
        return oiCalendar;
    case 3:
        return oiContact;
    case 4:
        return oiJournal;
    case 5:
        return oiNotes;
    case 6:
        return oiTasks;
    case 11:
        return oiInbox;
    case 12:
        return oiSentItems;
    case 13:
        return oiOutbox;
    case 14:
        return oiDeletedItems;
    default:
        return oiFolder;
    }
}

} // namespace

const TTreeviewInfoClass TGenericEmailSourceTreeviewInfo::ClassRecord{
    "TGenericEmailSourceTreeviewInfo", &CreateInfo<TGenericEmailSourceTreeviewInfo>};
const TTreeviewInfoClass TOutlookDocumentSourceTreeviewInfo::ClassRecord{
    "TOutlookDocumentSourceTreeviewInfo", &CreateInfo<TOutlookDocumentSourceTreeviewInfo>};
const TTreeviewInfoClass TWindowsMailDocumentSourceTreeviewInfo::ClassRecord{
    "TWindowsMailDocumentSourceTreeviewInfo", &CreateInfo<TWindowsMailDocumentSourceTreeviewInfo>};
const TTreeviewInfoClass TOutlookExpressDocumentSourceTreeviewInfo::ClassRecord{
    "TOutlookExpressDocumentSourceTreeviewInfo",
    &CreateInfo<TOutlookExpressDocumentSourceTreeviewInfo>};
const TTreeviewInfoClass TThunderbirdDocumentSourceTreeviewInfo::ClassRecord{
    "TThunderbirdDocumentSourceTreeviewInfo", &CreateInfo<TThunderbirdDocumentSourceTreeviewInfo>};

// --- generic ---------------------------------------------------------------------------------

void TGenericEmailSourceTreeviewInfo::LoadIcons(forms::TCustomImageList& ImageList)
{
    rootIcon_ = AddIcon(ImageList, "DefaultMailer.ico");
    folderIcon_ = AddIcon(ImageList, "Folder.ico");
}

TTreeNode* TGenericEmailSourceTreeviewInfo::AddNode(TDocumentSourceTreeViewManager& Tree,
                                                    TTreeNode* ParentNode,
                                                    const std::string& NodeCaption,
                                                    nexoracom::IPropertyList* Properties,
                                                    const std::wstring& Path, int32_t Kind, bool,
                                                    bool AlwaysNew, bool UpdateCaption)
{
    TTreeNode* node = TDocumentSourceTreeviewInfo::AddNode(
        Tree, ParentNode, NodeCaption, Properties, Path, Kind, false, AlwaysNew, UpdateCaption);
    if (node == nullptr)
        return nullptr;
    if (Properties != nullptr)
        SetImage(node, folderIcon_);
    else
        MakeRoot(node, rootIcon_);
    return node;
}

// --- Outlook ---------------------------------------------------------------------------------

void TOutlookDocumentSourceTreeviewInfo::LoadIcons(forms::TCustomImageList& ImageList)
{
    icons_.clear();
    for (const char* name : kOutlookIcons)
        icons_.push_back(AddIcon(ImageList, name));
    rootIcon_ = icons_[oiRoot];
}

TTreeNode* TOutlookDocumentSourceTreeviewInfo::AddNode(TDocumentSourceTreeViewManager& Tree,
                                                       TTreeNode* ParentNode,
                                                       const std::string& NodeCaption,
                                                       nexoracom::IPropertyList* Properties,
                                                       const std::wstring& Path, int32_t Kind, bool,
                                                       bool AlwaysNew, bool UpdateCaption)
{
    std::optional<std::string> displayName;
    std::optional<int32_t> defaultStore;
    std::optional<int32_t> publicStore;
    std::optional<int32_t> folderType;
    if (Properties != nullptr) {
        displayName = GetTextProperty(Properties, L"displayname");
        defaultStore = GetIntegerProperty(Properties, L"internal_isdefaultstore");
        publicStore = GetIntegerProperty(Properties, L"internal_ispublicstore");
        folderType = GetIntegerProperty(Properties, L"internal_emailfoldertype");
    }
    // The default store and the special folders (types 10 and above) come first.
    const bool special = (defaultStore == 1 && !folderType) || (folderType && *folderType >= 10);
    TTreeNode* node = TDocumentSourceTreeviewInfo::AddNode(
        Tree, ParentNode, NodeCaption, Properties, Path, Kind, special, AlwaysNew, UpdateCaption);
    if (node == nullptr)
        return nullptr;
    const int32_t type = Properties != nullptr ? folderType.value_or(0) : NodeData(node)->Kind;
    if (displayName)
        node->SetText(*displayName);
    if (node->Parent() == nullptr)
        MakeRoot(node, rootIcon_);
    else if (icons_.empty())
        return node; // the tree shows no icons
    else if (node->Level() == 1 || publicStore)
        SetImage(node, icons_[type == kContactsKind ? oiContact : oiStore]);
    else
        SetImage(node, icons_[OutlookFolderIcon(type)]);
    return node;
}

void TWindowsMailDocumentSourceTreeviewInfo::LoadIcons(forms::TCustomImageList& ImageList)
{
    TOutlookDocumentSourceTreeviewInfo::LoadIcons(ImageList);
    rootIcon_ = AddIcon(ImageList, "DefaultMailer.ico");
}

// --- Outlook Express and Thunderbird --------------------------------------------------------

void TOutlookExpressDocumentSourceTreeviewInfo::LoadIcons(forms::TCustomImageList& ImageList)
{
    rootIcon_ = AddIcon(ImageList, RootIconName());
    folderIcon_ = AddIcon(ImageList, FolderIconName());
    contactsIcon_ = AddIcon(ImageList, "OutlookContact.ico");
}

TTreeNode* TOutlookExpressDocumentSourceTreeviewInfo::AddNode(
    TDocumentSourceTreeViewManager& Tree, TTreeNode* ParentNode, const std::string& NodeCaption,
    nexoracom::IPropertyList* Properties, const std::wstring& Path, int32_t Kind, bool,
    bool AlwaysNew, bool UpdateCaption)
{
    TTreeNode* node = TDocumentSourceTreeviewInfo::AddNode(
        Tree, ParentNode, NodeCaption, Properties, Path, Kind, false, AlwaysNew, UpdateCaption);
    if (node == nullptr)
        return nullptr;
    bool contacts = IsContactsWithoutProperties(Kind);
    if (Properties != nullptr) {
        NodeData(node)->IsProtected = GetIntegerProperty(Properties, L"internal_isprotected") == 1;
        contacts = GetIntegerProperty(Properties, L"internal_emailfoldertype") == kContactsKind;
    }
    if (node->Parent() == nullptr)
        MakeRoot(node, rootIcon_);
    else
        SetImage(node, contacts ? contactsIcon_ : folderIcon_);
    return node;
}

// --- known sources ---------------------------------------------------------------------------

void FillKnownMailSource(const TDocumentSourcePluginInfo& PluginInfo, TKnownMailSource& Source)
{
    Source = TKnownMailSource();
    Source.SourceID = rt::WideToAnsi(PluginInfo.GetSourceID());
    Source.DisplayName = rt::WideToAnsi(PluginInfo.GetDisplayName());
    for (const TKnownMailSourceRow& row : kKnownMailSources) {
        if (!rt::AnsiSameText(row.SourceID, Source.SourceID))
            continue;
        if (row.InfoClass != nullptr)
            Source.TreeViewInfoClass = row.InfoClass;
        if (row.Group != kGroupNone)
            Source.Group = row.Group;
        Source.AlwaysShow = row.AlwaysShow;
        Source.NestUnderGroupRoot = row.NestUnderGroupRoot;
        Source.Kind = row.Kind;
        Source.NoEnumeration = row.NoEnumeration;
        break;
    }
    // The address book names the mail client whose root it shares.
    if (rt::AnsiSameText(Source.SourceID, "WAB"))
        Source.DisplayName =
            IsVistaOrLater() ? "Microsoft Windows Mail" : "Microsoft Outlook Express";
}

void TTreeViewInfoList::Add(std::unique_ptr<TDocumentSourceTreeviewInfo> Info)
{
    if (Info && !Contains(Info.get()))
        infos_.push_back(std::move(Info));
}

bool TTreeViewInfoList::Contains(const TDocumentSourceTreeviewInfo* Info) const
{
    return std::any_of(infos_.begin(), infos_.end(),
                       [Info](const auto& held) { return held.get() == Info; });
}

TDocumentSourceTreeviewInfo*
TSourceGroupTreeViewInfoFactory::GetInfo(const TKnownMailSource& Source, TTreeViewInfoList& Owner)
{
    for (TDocumentSourceTreeviewInfo* info : infos_)
        if (&info->InfoClass() == Source.TreeViewInfoClass && info->Group == Source.Group)
            return info;
    std::unique_ptr<TDocumentSourceTreeviewInfo> created =
        Source.TreeViewInfoClass->Create(Source.DisplayName, Source.Group);
    TDocumentSourceTreeviewInfo* info = created.get();
    Owner.Add(std::move(created));
    infos_.push_back(info);
    return info;
}

bool IsSourceAvailable(const TDocumentSource& Source)
{
    VARIANT_BOOL available = VARIANT_FALSE;
    return Source.Intf() != nullptr && SUCCEEDED(Source.Intf()->IsAvailable(&available)) &&
           available != VARIANT_FALSE;
}

void LoadMailSources(TDocumentSourceTreeViewManager& Manager, TTreeViewInfoList& InfoList,
                     TTreeNode* ParentNode, const TMailSourceFilter& Filter,
                     std::vector<std::string>& Unavailable)
{
    const auto wanted = [&Filter](const std::string& id) {
        return !Filter.SourceIDs ||
               std::any_of(Filter.SourceIDs->begin(), Filter.SourceIDs->end(),
                           [&id](const std::string& kept) { return rt::AnsiSameText(kept, id); });
    };
    TSourceGroupTreeViewInfoFactory factory;
    const TDocumentSourcePlugins plugins = SetupDocumentSourcePlugins();
    const bool vista = IsVistaOrLater();
    const int32_t count = plugins.Count();
    for (int32_t i = 0; i < count; ++i) {
        const TDocumentSourcePluginInfo plugin = plugins.Item(i);
        const int32_t group = plugin.GetGroup();
        if (group != 4 && group != 5)
            continue;
        if (Filter.Groups && Filter.Groups->count(group) == 0)
            continue;
        TKnownMailSource source;
        FillKnownMailSource(plugin, source);
        if (!wanted(source.SourceID))
            continue;
        if (rt::AnsiSameText(source.SourceID, vista ? "OutlookExpressMail" : "WindowsMail"))
            continue;
        TDocumentSourceTreeviewInfo* info = factory.GetInfo(source, InfoList);
        const TDocumentSource documentSource = plugin.CreateDocumentSource();
        if (!documentSource)
            continue;
        if (source.AlwaysShow || IsSourceAvailable(documentSource))
            Manager.AddSourceNode(source.SourceID, documentSource, info, ParentNode,
                                  source.NestUnderGroupRoot, source.DisplayName, source.Kind,
                                  source.NoEnumeration);
        else
            Unavailable.push_back(source.SourceID);
    }
}

} // namespace setup
