#include "setup/folders/sourcetreemodel.h"

#include "config/brandinggraphics.h"
#include "forms/drawing/icon.h"
#include "foundation/core/stringtools.h"
#include "foundation/lists/stringlists.h"
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"
#include "runtime/variants/variant.h"
#include "setup/firstrun/setupapplication.h"
#include "setup/firstrun/sourceenumerator.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <unordered_set>

namespace setup {

using forms::TTreeNode;

namespace {

constexpr int32_t kUnchecked = 1;
constexpr int32_t kChecked = 2;
constexpr int32_t kPartlyChecked = 3;
constexpr int32_t kDisabledUnchecked = 4;
constexpr int32_t kDisabledChecked = 7;

std::wstring WithBackslash(const std::wstring& path)
{
    return path.empty() || path.back() == L'\\' ? path : path + L'\\';
}

bool IsVisibleRoot(const TTreeNode* node)
{
    return node->Parent() == nullptr;
}

// A source without a group shares no node with other sources; its own folders are found again
// among the parent's children, so that a configured folder is not shown twice once loaded.
TTreeNode* FindChildNode(TTreeNode* parent, const std::wstring& path)
{
    if (parent == nullptr)
        return nullptr;
    for (int i = 0; i < parent->Count(); ++i) {
        TTreeNode* child = parent->Item(i);
        if (const TSourceFolderTreeNodeData* data = NodeData(child);
            data && !data->IsSubSourceNode && rt::WideSameText(data->Path, path))
            return child;
    }
    return nullptr;
}

void RememberEntry(TSourceFolderTreeNodeData* data, const TSourceConfig& entry)
{
    if (!entry || data->ConfiguredInclude)
        return;
    data->ConfiguredInclude = entry.Include();
    data->ConfiguredFlags = entry.Flags();
}

// The mark a folder without an entry of its own takes: its parent's, or for a partly checked
// parent what the parent's own entry says (the folders below it that nothing names).
bool InheritedMark(const TTreeNode* parent)
{
    const TSourceFolderTreeNodeData* data = NodeData(parent);
    if (parent->StateIndex() == kPartlyChecked && data && data->ConfiguredInclude)
        return *data->ConfiguredInclude;
    return ui::IsNodeChecked(parent);
}

// The mark the configuration gives a folder that has no entry of its own: the nearest configured
// folder above it decides, and an included one speaks for its subfolders only when it includes
// them.
bool ConfiguredMark(const TSourcesConfig& sources, const std::wstring& category,
                    const std::wstring& path)
{
    std::wstring above = path;
    while (!above.empty()) {
        above.pop_back();
        const size_t slash = above.rfind(L'\\');
        above.resize(slash == std::wstring::npos ? 0 : slash + 1);
        if (const TSourceConfig entry = sources.FindSource(category, above))
            return entry.Include() && (entry.Flags() & 1) != 0;
    }
    return false;
}

// A protected node is always unchecked and disabled, and so is everything below it (configured
// folders may be there before the node is known to be protected).
void MarkProtected(TTreeNode* node)
{
    node->SetStateIndex(kDisabledUnchecked);
    for (int i = 0; i < node->Count(); ++i)
        MarkProtected(node->Item(i));
}

bool GetPropertyValue(nexoracom::IPropertyList* properties, const wchar_t* name, rt::Variant& value)
{
    if (properties == nullptr)
        return false;
    VARIANT raw;
    VariantInit(&raw);
    if (properties->GetValue(rt::TBStr(name).Get(), &raw) != S_OK) {
        VariantClear(&raw);
        return false;
    }
    value = rt::Variant::Attach(raw);
    return !rt::VarIsEmpty(value) && !rt::VarIsNull(value);
}

} // namespace

// --- node data -------------------------------------------------------------------------------

void TSourceDataList::Add(const std::string& SourceName, const TDocumentSource& Source)
{
    const auto place =
        std::lower_bound(items_.begin(), items_.end(), SourceName,
                         [](const std::unique_ptr<TSourceData>& item, const std::string& name) {
                             return item->SourceName < name;
                         });
    if (place != items_.end() && (*place)->SourceName == SourceName)
        return;
    items_.insert(place, std::make_unique<TSourceData>(TSourceData{SourceName, Source}));
}

TSourceFolderTreeNodeData* NodeData(const TTreeNode* Node)
{
    return Node ? static_cast<TSourceFolderTreeNodeData*>(Node->Data()) : nullptr;
}

bool IsNodeProtected(const TTreeNode* Node)
{
    for (const TTreeNode* node = Node; node != nullptr; node = node->Parent())
        if (const TSourceFolderTreeNodeData* data = NodeData(node); data && data->IsProtected)
            return true;
    return false;
}

int32_t SplitFolderPath(const std::wstring& Path, std::vector<std::wstring>& Pieces)
{
    const size_t first = Pieces.size();
    size_t start = 0;
    for (;;) {
        const size_t end = Path.find(L'\\', start);
        Pieces.push_back(Path.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return static_cast<int32_t>(Pieces.size() - first);
}

std::optional<int32_t> GetIntegerProperty(nexoracom::IPropertyList* Properties, const wchar_t* Name)
{
    rt::Variant value;
    if (!GetPropertyValue(Properties, Name, value))
        return std::nullopt;
    try {
        return value.AsInteger();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> GetTextProperty(nexoracom::IPropertyList* Properties,
                                           const wchar_t* Name)
{
    rt::Variant value;
    if (!GetPropertyValue(Properties, Name, value))
        return std::nullopt;
    try {
        return rt::VarToStr(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// --- infos -----------------------------------------------------------------------------------

namespace {

std::unique_ptr<TDocumentSourceTreeviewInfo> CreateBaseInfo(const std::string& caption,
                                                            uint8_t group)
{
    return std::make_unique<TDocumentSourceTreeviewInfo>(caption, group);
}

} // namespace

const TTreeviewInfoClass TDocumentSourceTreeviewInfo::ClassRecord{"TDocumentSourceTreeviewInfo",
                                                                  &CreateBaseInfo};

TDocumentSourceTreeviewInfo::TDocumentSourceTreeviewInfo(std::string Caption, uint8_t Group)
    : Caption(std::move(Caption)), Group(Group)
{
}

TDocumentSourceTreeviewInfo::~TDocumentSourceTreeviewInfo() = default;

void TDocumentSourceTreeviewInfo::LoadIcons(forms::TCustomImageList&)
{
}

TTreeNode* TDocumentSourceTreeviewInfo::AddNode(TDocumentSourceTreeViewManager& Tree,
                                                TTreeNode* ParentNode,
                                                const std::string& NodeCaption,
                                                nexoracom::IPropertyList*, const std::wstring& Path,
                                                int32_t Kind, bool IsSpecial, bool AlwaysNew,
                                                bool UpdateCaption)
{
    TTreeNode* node = nullptr;
    if (!AlwaysNew)
        node = Group != 4 ? Tree.FindSourceNode(Group, Path) : FindChildNode(ParentNode, Path);
    const bool root = node ? IsVisibleRoot(node) : ParentNode == nullptr;
    const std::string caption = NodeCaption.empty() && root ? Caption : NodeCaption;
    if (node == nullptr) {
        // The data is complete before the node joins its siblings, which a sorted tree orders
        // by it.
        auto data = std::make_unique<TSourceFolderTreeNodeData>();
        data->Path = Path;
        data->Group = Group;
        if (const TSourceFolderTreeNodeData* parentData = NodeData(ParentNode))
            data->Info = parentData->Info;
        data->Kind = Kind;
        data->IsSpecial = IsSpecial;
        node = Tree.TreeView().Items().AddChildObject(ParentNode, caption, data.get());
        NodeDataList.push_back(std::move(data));
        node->SetStateIndex(kUnchecked);
        Tree.RegisterNode(node);
        return node;
    }
    TSourceFolderTreeNodeData* data = NodeData(node);
    data->Kind = Kind;
    const bool moved = data->IsSpecial != IsSpecial;
    data->IsSpecial = IsSpecial;
    if (UpdateCaption || node->Text().empty())
        node->SetText(caption);
    // A sorted tree orders special folders first: the node takes its new place.
    if (moved && Tree.TreeView().SortType() != forms::stNone) {
        if (TTreeNode* parent = node->Parent())
            parent->AlphaSort(false);
        else
            Tree.TreeView().AlphaSort(false);
    }
    return node;
}

int32_t TDocumentSourceTreeviewInfo::AddIcon(forms::TCustomImageList& ImageList,
                                             const std::string& FileName)
{
    forms::TIcon icon;
    icon.SetSize(ImageList.Width(), ImageList.Height());
    LoadBrandingIcon("Resources\\MailerIcons", FileName, icon);
    return ImageList.AddIcon(icon);
}

// --- manager ---------------------------------------------------------------------------------

TDocumentSourceTreeViewManager::TDocumentSourceTreeViewManager(ui::TCheckboxTreeView& TreeView)
    : TDocumentSourceTreeViewManager(TreeView, std::nullopt)
{
}

TDocumentSourceTreeViewManager::TDocumentSourceTreeViewManager(
    ui::TCheckboxTreeView& TreeView, std::optional<TNexoraConfiguration> Configuration)
    : treeView_(TreeView), configuration_(std::move(Configuration))
{
    treeView_.OnExpanding = [this](rt::TPersistent* sender, TTreeNode* node, bool& allow) {
        TreeViewExpanding(sender, node, allow);
    };
    treeView_.OnStateImageClick = [this](ui::TCheckboxTreeView* sender, TTreeNode* node) {
        TreeViewStateImageClick(sender, node);
    };
    treeView_.OnDeletion = [this](rt::TPersistent*, TTreeNode* node) { NodeDeleted(node); };
}

TDocumentSourceTreeViewManager::~TDocumentSourceTreeViewManager()
{
    treeView_.OnExpanding = nullptr;
    treeView_.OnStateImageClick = nullptr;
    treeView_.OnDeletion = nullptr;
}

const TNexoraConfiguration& TDocumentSourceTreeViewManager::Configuration()
{
    if (!configuration_)
        configuration_.emplace(SetupConfiguration());
    return *configuration_;
}

const TSourcesConfig& TDocumentSourceTreeViewManager::Sources()
{
    if (!sources_)
        sources_.emplace(Configuration().GetSources());
    return *sources_;
}

std::wstring TDocumentSourceTreeViewManager::IndexKey(uint8_t Group, const std::wstring& Path)
{
    std::wstring key(1, static_cast<wchar_t>(L'0' + Group));
    key += Path;
    if (key.size() > 1)
        CharUpperBuffW(key.data() + 1, static_cast<DWORD>(key.size() - 1));
    return key;
}

void TDocumentSourceTreeViewManager::RegisterNode(TTreeNode* Node)
{
    const TSourceFolderTreeNodeData* data = NodeData(Node);
    if (data == nullptr || data->Group == 4)
        return;
    auto& nodes = index_[IndexKey(data->Group, data->Path)];
    if (std::find(nodes.begin(), nodes.end(), Node) == nodes.end())
        nodes.push_back(Node);
}

void TDocumentSourceTreeViewManager::NodeDeleted(TTreeNode* Node)
{
    if (Node == cycleNode_)
        cycleNode_ = nullptr;
    const TSourceFolderTreeNodeData* data = NodeData(Node);
    if (data == nullptr || data->Group == 4)
        return;
    const auto found = index_.find(IndexKey(data->Group, data->Path));
    if (found == index_.end())
        return;
    auto& nodes = found->second;
    nodes.erase(std::remove(nodes.begin(), nodes.end(), Node), nodes.end());
    if (nodes.empty())
        index_.erase(found);
}

TTreeNode* TDocumentSourceTreeViewManager::FindSourceNode(uint8_t Group,
                                                          const std::wstring& Path) const
{
    if (Group == 4)
        return nullptr;
    const auto found = index_.find(IndexKey(Group, Path));
    return found == index_.end() || found->second.empty() ? nullptr : found->second.front();
}

TTreeNode* TDocumentSourceTreeViewManager::AddSourceNode(
    const std::string& SourceName, const TDocumentSource& Source, TDocumentSourceTreeviewInfo* Info,
    TTreeNode* ParentNode, bool NestUnderGroupRoot, const std::string& Caption, int32_t Kind,
    bool NoEnumeration)
{
    if (treeView_.Images() != nullptr)
        Info->LoadIcons(*treeView_.Images());
    TTreeNode* node = Info->AddNode(*this, ParentNode, Caption, nullptr, std::wstring(), Kind,
                                    false, false, !NestUnderGroupRoot);
    if (node == nullptr)
        return nullptr;
    TSourceFolderTreeNodeData* data = NodeData(node);
    data->Info = Info;
    data->Kind = Kind;

    // What IsAvailable answers is all that counts: a failing call leaves the source unavailable.
    VARIANT_BOOL available = VARIANT_FALSE;
    if (Source.Intf() != nullptr)
        Source.Intf()->IsAvailable(&available);
    if (available == VARIANT_FALSE ||
        Configuration().IsSourceTypeLocked(rt::AnsiToWide(SourceName))) {
        if (data->Sources.Count() == 0)
            node->SetStateIndex(kDisabledUnchecked);
        return node;
    }
    data->Sources.Add(SourceName, Source);

    if (NestUnderGroupRoot) {
        node =
            Info->AddNode(*this, node, Caption, nullptr, std::wstring(), Kind, false, true, true);
        data = NodeData(node);
        data->Info = Info;
        data->Kind = Kind;
        data->IsSubSourceNode = true;
        node->SetHasChildren(false);
        data->Sources.Add(SourceName, Source);
        node->SetStateIndex(ComputeStateFromConfiguration(node, kUnchecked));
    }

    if (NoEnumeration) {
        data->NoEnumeration = true;
        node->SetHasChildren(false);
    } else {
        AddConfiguredFolders(SourceName, Source, node);
        LoadChildren(node, data->LoadDepth, true);
    }
    node->SetStateIndex(ComputeStateFromConfiguration(node, kUnchecked));
    return node;
}

TTreeNode* TDocumentSourceTreeViewManager::FindOrAddFolderPathNode(TTreeNode* Parent,
                                                                   const std::wstring& Piece,
                                                                   const std::string& SourceName,
                                                                   const TDocumentSource& Source)
{
    const TSourceFolderTreeNodeData* parentData = NodeData(Parent);
    const std::wstring path = WithBackslash(parentData->Path) + Piece + L'\\';
    for (int i = 0; i < Parent->Count(); ++i) {
        TTreeNode* child = Parent->Item(i);
        if (TSourceFolderTreeNodeData* data = NodeData(child); data && data->Path == path) {
            data->Sources.Add(SourceName, Source);
            return child;
        }
    }
    auto data = std::make_unique<TSourceFolderTreeNodeData>();
    data->Path = path;
    data->Sources.Add(SourceName, Source);
    data->Info = parentData->Info;
    data->Group = parentData->Group;
    TTreeNode* child = treeView_.Items().AddChildObject(Parent, rt::WideToAnsi(Piece), data.get());
    NodeDataList.push_back(std::move(data));
    // A level on the way to a deeper configured folder shows what the configuration says of it,
    // so that writing the tree back unchanged keeps its other subfolders where they were.
    const bool checked =
        !IsNodeProtected(Parent) && ConfiguredMark(Sources(), rt::AnsiToWide(SourceName), path);
    child->SetStateIndex(checked ? kChecked : kUnchecked);
    RegisterNode(child);
    return child;
}

void TDocumentSourceTreeViewManager::AddConfiguredFolders(const std::string& SourceName,
                                                          const TDocumentSource& Source,
                                                          TTreeNode* Node)
{
    const std::wstring category = rt::AnsiToWide(SourceName);
    TWideStringList folders;
    Sources().GetPaths(category, folders, true);
    folders.SetSorted(true);
    std::vector<std::wstring> pieces;
    for (int32_t i = 0; i < folders.Count(); ++i) {
        const std::wstring folder = folders.GetString(i);
        pieces.clear();
        SplitFolderPath(folder, pieces);
        TTreeNode* node = Node;
        // The configured paths end with a backslash; an empty piece names no folder.
        for (const std::wstring& piece : pieces)
            if (!piece.empty())
                node = FindOrAddFolderPathNode(node, piece, SourceName, Source);
        if (node == Node)
            continue;
        TSourceFolderTreeNodeData* data = NodeData(node);
        TSourceConfig entry;
        for (int32_t s = 0; s < data->Sources.Count(); ++s) {
            entry = Sources().FindSource(rt::AnsiToWide(data->Sources.Items(s).SourceName), folder);
            if (entry && entry.Include())
                break;
        }
        RememberEntry(data, entry);
        if (entry && ui::NodeHasCheckBox(node))
            ui::SetNodeChecked(node, entry.Include());
    }
}

void TDocumentSourceTreeViewManager::LoadChildren(TTreeNode* Node, int32_t Depth,
                                                  bool MarkHasChildren)
{
    TSourceFolderTreeNodeData* data = NodeData(Node);
    if (Depth <= 0) {
        if (MarkHasChildren)
            Node->SetHasChildren(true);
        return;
    }
    if (data->ChildrenLoaded) {
        for (int i = 0; i < Node->Count(); ++i)
            LoadChildren(Node->Item(i), Depth - 1, false);
        return;
    }
    Node->SetHasChildren(false);
    // The children there before this load (configured folders, an earlier load), by path,
    // with the marks they had: a child reported again keeps its mark.
    struct TRemembered {
        TTreeNode* Node;
        int32_t State;
    };
    std::unordered_map<std::wstring, TRemembered> remembered;
    for (int i = 0; i < Node->Count(); ++i) {
        TTreeNode* child = Node->Item(i);
        const TSourceFolderTreeNodeData* childData = NodeData(child);
        if (childData && !childData->IsSubSourceNode)
            remembered.emplace(IndexKey(0, childData->Path),
                               TRemembered{child, child->StateIndex()});
    }
    const std::wstring parentPath = WithBackslash(data->Path);
    const bool childrenAtLevelOne = Node->Level() == 0;
    // Sources of the node may be added while it loads (a child found elsewhere); walk a copy. A
    // source with a node of its own below this one lists its folders there.
    std::vector<TSourceData> sources;
    for (int32_t s = 0; s < data->Sources.Count(); ++s) {
        const TSourceData& source = data->Sources.Items(s);
        bool nested = false;
        for (int i = 0; i < Node->Count() && !nested; ++i)
            if (const TSourceFolderTreeNodeData* childData = NodeData(Node->Item(i));
                childData && childData->IsSubSourceNode)
                for (int32_t c = 0; c < childData->Sources.Count() && !nested; ++c)
                    nested = childData->Sources.Items(c).SourceName == source.SourceName;
        if (!nested)
            sources.push_back(source);
    }
    for (const TSourceData& source : sources) {
        const std::wstring category = rt::AnsiToWide(source.SourceName);
        const rt::ComPtr<TDocumentSourceEnumeratorCallback> children =
            TDocumentSourceEnumeratorCallback::Create(source.Source, parentPath);
        for (int32_t j = 0; j < children->GetCount(); ++j) {
            const std::wstring childPath = parentPath + children->GetWideName(j) + L'\\';
            const rt::ComPtr<nexoracom::IPropertyList> properties = children->GetProperties(j);
            TTreeNode* child = data->Info
                                   ? data->Info->AddNode(*this, Node, children->GetDisplayName(j),
                                                         properties.Get(), childPath, data->Kind,
                                                         false, false, true)
                                   : nullptr;
            if (child == nullptr)
                continue;
            if (!Node->HasChildren())
                Node->SetHasChildren(true);
            TSourceFolderTreeNodeData* childData = NodeData(child);
            childData->Path = childPath;
            childData->Sources.Add(source.SourceName, source.Source);

            const TSourceConfig entry = Sources().FindSource(category, childPath);
            RememberEntry(childData, entry);
            if (IsNodeProtected(child))
                MarkProtected(child);
            else if (childrenAtLevelOne)
                child->SetStateIndex(ComputeStateFromConfiguration(child, kUnchecked));
            else
                ui::SetNodeChecked(child, entry ? entry.Include() : InheritedMark(Node));

            if (const auto found = remembered.find(IndexKey(0, childPath));
                found != remembered.end()) {
                if (found->second.Node->Level() != 1 && !IsNodeProtected(child))
                    child->SetStateIndex(found->second.State);
                remembered.erase(found);
            }

            if (Depth < 2)
                child->SetHasChildren(true);
            else
                LoadChildren(child, Depth - 1, false);
        }
    }
    // What the sources no longer report goes.
    for (const auto& [path, child] : remembered)
        child.Node->Delete();
    data->ChildrenLoaded = true;
}

void TDocumentSourceTreeViewManager::TreeViewExpanding(rt::TPersistent*, TTreeNode* Node,
                                                       bool& AllowExpansion)
{
    const TSourceFolderTreeNodeData* data = NodeData(Node);
    if (data != nullptr)
        LoadChildren(Node, data->LoadDepth >= 2 ? data->LoadDepth : 1, true);
    AllowExpansion = true;
}

int32_t TDocumentSourceTreeViewManager::ComputeStateFromConfiguration(TTreeNode* Node,
                                                                      int32_t Default)
{
    const TSourceFolderTreeNodeData* data = NodeData(Node);
    int32_t state = 0;
    for (int32_t s = 0; s < data->Sources.Count() && state != kPartlyChecked; ++s) {
        const std::wstring category = rt::AnsiToWide(data->Sources.Items(s).SourceName);
        TWideStringList folders;
        Sources().GetPaths(category, folders, true);
        for (int32_t i = 0; i < folders.Count(); ++i) {
            const std::wstring folder = folders.GetString(i);
            if (!WideStringStartsWith(folder, data->Path, true))
                continue;
            const TSourceConfig entry = Sources().FindSource(category, folder);
            const bool included = entry && entry.Include();
            if (state == 0)
                state = included ? kChecked : kUnchecked;
            else if ((state == kUnchecked && included) || (state == kChecked && !included)) {
                state = kPartlyChecked;
                break;
            }
        }
        if (state == 0)
            state = Default;
    }
    return state == 0 ? Default : state;
}

int32_t TDocumentSourceTreeViewManager::ComputeSubtreeState(TTreeNode* Node, int32_t Start)
{
    int32_t a = Start;
    for (int i = 0; i < Node->Count() && a != kPartlyChecked; ++i) {
        TTreeNode* child = Node->Item(i);
        if (IsNodeProtected(child))
            continue;
        const int32_t state = child->StateIndex();
        if (a == 0)
            a = state;
        else if ((a == kUnchecked || a == kChecked) && state != a)
            a = kPartlyChecked;
        else if (a == kDisabledUnchecked && state != kUnchecked)
            a = kPartlyChecked;
        else if (a == kDisabledChecked && state != kChecked)
            a = kPartlyChecked;
        a = ComputeSubtreeState(child, a);
    }
    return a == 0 ? kUnchecked : a;
}

void TDocumentSourceTreeViewManager::CheckChildren(TTreeNode* Node, bool Checked, bool Recursive)
{
    for (int i = 0; i < Node->Count(); ++i) {
        TTreeNode* child = Node->Item(i);
        if (IsNodeProtected(child))
            MarkProtected(child);
        else if (ui::IsNodeCheckEnabled(child))
            ui::SetNodeChecked(child, Checked);
        if (Recursive && child->Count() > 0)
            CheckChildren(child, Checked, true);
    }
}

void TDocumentSourceTreeViewManager::SaveSubtreeStates(TTreeNode* Node)
{
    auto& saved = NodeData(Node)->GetSavedStates();
    saved.clear();
    std::function<void(TTreeNode*)> walk = [&](TTreeNode* parent) {
        for (int i = 0; i < parent->Count(); ++i) {
            TTreeNode* child = parent->Item(i);
            saved.push_back({child, NodeData(child), child->StateIndex()});
            walk(child);
        }
    };
    walk(Node);
}

void TDocumentSourceTreeViewManager::RestoreSubtreeStates(TTreeNode* Node)
{
    // Only nodes still in the subtree take their marks back.
    std::unordered_set<const TTreeNode*> present;
    std::function<void(TTreeNode*)> walk = [&](TTreeNode* parent) {
        for (int i = 0; i < parent->Count(); ++i) {
            present.insert(parent->Item(i));
            walk(parent->Item(i));
        }
    };
    walk(Node);
    for (const auto& saved : NodeData(Node)->GetSavedStates()) {
        if (present.count(saved.Node) == 0 || NodeData(saved.Node) != saved.Data)
            continue;
        if (IsNodeProtected(saved.Node))
            MarkProtected(saved.Node);
        else
            saved.Node->SetStateIndex(saved.State == 0 ? kUnchecked : saved.State);
    }
}

void TDocumentSourceTreeViewManager::TreeViewStateImageClick(ui::TCheckboxTreeView*,
                                                             TTreeNode* Node)
{
    if (cycleNode_ != Node)
        cycleNode_ = nullptr;
    TSourceFolderTreeNodeData* data = NodeData(Node);
    if (data == nullptr || !ui::IsNodeCheckEnabled(Node))
        return;
    // A click may load and mark thousands of nodes: the tree is drawn once afterwards.
    forms::TTreeNodes& items = treeView_.Items();
    items.BeginUpdate();
    auto endUpdate = rt::ScopeExit([&] { items.EndUpdate(); });
    ClickNode(Node, *data);
}

void TDocumentSourceTreeViewManager::ClickNode(TTreeNode* Node, TSourceFolderTreeNodeData& Data)
{
    const int level = Node->Level();
    // A root's whole subtree loads before its first mark, so that every folder takes it.
    if (level == 0 && !Data.NoEnumeration && !Data.ChildrenLoaded)
        LoadChildren(Node, INT_MAX, true);
    if (level <= 1 && !Data.IsSubSourceNode) {
        switch (Node->StateIndex()) {
        case kUnchecked:
            if (cycleNode_ == Node) {
                RestoreSubtreeStates(Node);
                Node->SetStateIndex(ComputeSubtreeState(Node, 0));
                cycleNode_ = nullptr;
            } else {
                SaveSubtreeStates(Node);
                ui::SetNodeChecked(Node, true);
                CheckChildren(Node, true, true);
            }
            break;
        case kChecked:
            ui::SetNodeChecked(Node, false);
            CheckChildren(Node, false, true);
            break;
        case kPartlyChecked:
            SaveSubtreeStates(Node);
            ui::SetNodeChecked(Node, true);
            CheckChildren(Node, true, true);
            cycleNode_ = Node;
            break;
        }
        if (TTreeNode* parent = Node->Parent())
            parent->SetStateIndex(ComputeSubtreeState(parent, 0));
        SaveToConfiguration();
        return;
    }
    const bool checked = !ui::IsNodeChecked(Node);
    ui::SetNodeChecked(Node, checked);
    CheckChildren(Node, checked, true);
    for (TTreeNode* ancestor = Node->Parent(); ancestor != nullptr; ancestor = ancestor->Parent())
        if (ancestor->Level() <= 1)
            ancestor->SetStateIndex(ComputeSubtreeState(ancestor, 0));
}

void TDocumentSourceTreeViewManager::WriteNode(TTreeNode* Node)
{
    const TSourceFolderTreeNodeData* data = NodeData(Node);
    if (data != nullptr && (!data->Path.empty() || data->IsSubSourceNode || data->NoEnumeration)) {
        bool checked = ui::IsNodeChecked(Node);
        int32_t options = checked && !Node->Expanded() ? 1 : 0;
        // A partly checked folder keeps its own entry: unchecking it would drop the folder
        // and the subfolders that no entry names.
        if (Node->StateIndex() == kPartlyChecked && data->ConfiguredInclude) {
            checked = *data->ConfiguredInclude;
            options = data->ConfiguredFlags;
        }
        for (int32_t s = 0; s < data->Sources.Count(); ++s)
            Sources().AddSource(rt::AnsiToWide(data->Sources.Items(s).SourceName),
                                WithBackslash(data->Path), checked, options);
    }
    for (int i = 0; i < Node->Count(); ++i)
        WriteNode(Node->Item(i));
}

void TDocumentSourceTreeViewManager::SaveToConfiguration()
{
    if (!saveEnabled_)
        return;
    forms::TTreeNodes& items = treeView_.Items();
    for (TTreeNode* root = items.GetFirstNode(); root != nullptr; root = root->GetNextSibling()) {
        if (const TSourceFolderTreeNodeData* data = NodeData(root))
            for (int32_t s = 0; s < data->Sources.Count(); ++s)
                Sources().RemoveCategory(rt::AnsiToWide(data->Sources.Items(s).SourceName));
        WriteNode(root);
    }
}

} // namespace setup
