// The document sources of the desktop-search application (here: the mail clients and their
// folder trees) in a check-box tree, and the mapping of its marks to the application's per-source
// folder configuration. Infos create a source group's nodes and pick their captions and icons;
// the manager loads children lazily, runs the check-mark rules and writes the marks back.
//
// Marks are the tree's state images: 1 unchecked, 2 checked, 3 partly checked, 4 unchecked and
// disabled, 7 checked and disabled. Everything runs on the user-interface thread.
#pragma once

#include "config/appcominterfaces.h"
#include "forms/standardcontrols/comctrls.h"
#include "runtime/com/com.h"
#include "setup/application/appconfiguration.h"
#include "setup/application/appplugins.h"
#include "ui/controls/checkboxtreeview.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace setup {

class TDocumentSourceTreeviewInfo;
class TDocumentSourceTreeViewManager;

// One source that contributes a folder: its category in the configuration and the source.
struct TSourceData {
    std::string SourceName;
    TDocumentSource Source;
};

// The sources of a node, sorted by name; a name already present is not added again.
class TSourceDataList {
public:
    void Add(const std::string& SourceName, const TDocumentSource& Source);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const TSourceData& Items(int32_t Index) const { return *items_.at(static_cast<size_t>(Index)); }

private:
    std::vector<std::unique_ptr<TSourceData>> items_;
};

// The data behind one node.
class TSourceFolderTreeNodeData {
public:
    // A mark of the subtree, kept for the three-step click cycle. The node object is what
    // identifies it; its data tells a node from a later one made at the same address.
    struct TSavedState {
        forms::TTreeNode* Node;
        const TSourceFolderTreeNodeData* Data;
        int32_t State;
    };

    TSourceDataList Sources;
    // Inside the source, with a trailing backslash; empty for a source's root node.
    std::wstring Path;
    bool IsSpecial = false;
    bool IsProtected = false;
    bool ChildrenLoaded = false;
    bool NoEnumeration = false;
    bool IsSubSourceNode = false;
    // 4: no group.
    uint8_t Group = 4;
    int32_t Kind = 0;
    TDocumentSourceTreeviewInfo* Info = nullptr;
    int32_t LoadDepth = 2;
    // The folder's own entry as the configuration held it when the node was made or loaded: a
    // partly checked folder stands for it.
    std::optional<bool> ConfiguredInclude;
    int32_t ConfiguredFlags = 0;

    std::vector<TSavedState>& GetSavedStates() { return savedStates_; }

private:
    std::vector<TSavedState> savedStates_;
};

TSourceFolderTreeNodeData* NodeData(const forms::TTreeNode* Node);
// The node or one of its ancestors is protected.
bool IsNodeProtected(const forms::TTreeNode* Node);
// Cuts Path at every backslash into Pieces (empty pieces kept); answers their count.
int32_t SplitFolderPath(const std::wstring& Path, std::vector<std::wstring>& Pieces);

// The identity of an info class, compared by address: the factory hands out one info per class
// and group.
struct TTreeviewInfoClass {
    const char* Name;
    std::unique_ptr<TDocumentSourceTreeviewInfo> (*Create)(const std::string& Caption,
                                                           uint8_t Group);
};

// One source group: makes the group's nodes and decides their captions and icons.
class TDocumentSourceTreeviewInfo {
public:
    TDocumentSourceTreeviewInfo(std::string Caption, uint8_t Group);
    virtual ~TDocumentSourceTreeviewInfo();
    TDocumentSourceTreeviewInfo(const TDocumentSourceTreeviewInfo&) = delete;
    TDocumentSourceTreeviewInfo& operator=(const TDocumentSourceTreeviewInfo&) = delete;

    static const TTreeviewInfoClass ClassRecord;
    virtual const TTreeviewInfoClass& InfoClass() const { return ClassRecord; }

    // The root node's caption when the source gives none.
    std::string Caption;
    uint8_t Group;

    virtual void LoadIcons(forms::TCustomImageList& ImageList);
    // The node for a folder of the group (Path "" for a source's root): an existing one of the
    // group unless AlwaysNew, else a new child of ParentNode (a root when null). Properties is
    // the folder's property list and may be null.
    virtual forms::TTreeNode* AddNode(TDocumentSourceTreeViewManager& Tree,
                                      forms::TTreeNode* ParentNode, const std::string& NodeCaption,
                                      nexoracom::IPropertyList* Properties,
                                      const std::wstring& Path, int32_t Kind, bool IsSpecial,
                                      bool AlwaysNew, bool UpdateCaption);
    virtual int32_t GetRootImageIndex() const { return 0; }

    // Loads an icon of the branding's "Resources\MailerIcons" into the list; its index.
    int32_t AddIcon(forms::TCustomImageList& ImageList, const std::string& FileName);

private:
    std::vector<std::unique_ptr<TSourceFolderTreeNodeData>> NodeDataList;
};

// Reads a property of a folder's list; nothing when the list is null, lacks it or holds no
// number.
std::optional<int32_t> GetIntegerProperty(nexoracom::IPropertyList* Properties,
                                          const wchar_t* Name);
std::optional<std::string> GetTextProperty(nexoracom::IPropertyList* Properties,
                                           const wchar_t* Name);

class TDocumentSourceTreeViewManager {
public:
    // Binds the tree's expansion, state-image click and deletion. The configuration is the
    // setup's application's unless given.
    explicit TDocumentSourceTreeViewManager(ui::TCheckboxTreeView& TreeView);
    TDocumentSourceTreeViewManager(ui::TCheckboxTreeView& TreeView,
                                   std::optional<TNexoraConfiguration> Configuration);
    virtual ~TDocumentSourceTreeViewManager();
    TDocumentSourceTreeViewManager(const TDocumentSourceTreeViewManager&) = delete;
    TDocumentSourceTreeViewManager& operator=(const TDocumentSourceTreeViewManager&) = delete;

    ui::TCheckboxTreeView& TreeView() const { return treeView_; }
    forms::TTreeNode* CycleNode() const { return cycleNode_; }

    virtual void LoadChildren(forms::TTreeNode* Node, int32_t Depth, bool MarkHasChildren);
    virtual void TreeViewExpanding(rt::TPersistent* Sender, forms::TTreeNode* Node,
                                   bool& AllowExpansion);
    virtual void TreeViewStateImageClick(ui::TCheckboxTreeView* Sender, forms::TTreeNode* Node);
    // Places one source in the tree; the node it ends on (null when none resulted).
    virtual forms::TTreeNode* AddSourceNode(const std::string& SourceName,
                                            const TDocumentSource& Source,
                                            TDocumentSourceTreeviewInfo* Info,
                                            forms::TTreeNode* ParentNode, bool NestUnderGroupRoot,
                                            const std::string& Caption, int32_t Kind,
                                            bool NoEnumeration);

    // Writes the whole tree back: each root's categories removed, then its folders added.
    void SaveToConfiguration();
    // Off: SaveToConfiguration writes nothing (a tree that did not load whole).
    void SetSaveEnabled(bool Value) { saveEnabled_ = Value; }
    bool SaveEnabled() const { return saveEnabled_; }

    int32_t ComputeStateFromConfiguration(forms::TTreeNode* Node, int32_t Default);
    int32_t ComputeSubtreeState(forms::TTreeNode* Node, int32_t Start);
    void CheckChildren(forms::TTreeNode* Node, bool Checked, bool Recursive);
    void AddConfiguredFolders(const std::string& SourceName, const TDocumentSource& Source,
                              forms::TTreeNode* Node);

    // The first node of the tree whose data has Group and Path (ignoring case); never for
    // group 4. Kept in an index so that a large store loads in about the time of its nodes.
    forms::TTreeNode* FindSourceNode(uint8_t Group, const std::wstring& Path) const;
    // Called by whoever sets a node's group and path.
    void RegisterNode(forms::TTreeNode* Node);

    const TNexoraConfiguration& Configuration();
    const TSourcesConfig& Sources();

private:
    forms::TTreeNode* FindOrAddFolderPathNode(forms::TTreeNode* Parent, const std::wstring& Piece,
                                              const std::string& SourceName,
                                              const TDocumentSource& Source);
    void ClickNode(forms::TTreeNode* Node, TSourceFolderTreeNodeData& Data);
    void SaveSubtreeStates(forms::TTreeNode* Node);
    void RestoreSubtreeStates(forms::TTreeNode* Node);
    void WriteNode(forms::TTreeNode* Node);
    void NodeDeleted(forms::TTreeNode* Node);
    static std::wstring IndexKey(uint8_t Group, const std::wstring& Path);

    ui::TCheckboxTreeView& treeView_;
    std::optional<TNexoraConfiguration> configuration_;
    std::optional<TSourcesConfig> sources_;
    std::vector<std::unique_ptr<TSourceFolderTreeNodeData>> NodeDataList;
    forms::TTreeNode* cycleNode_ = nullptr;
    bool saveEnabled_ = true;
    // (group, upper-case path) -> nodes in the order they were registered.
    std::unordered_map<std::wstring, std::vector<forms::TTreeNode*>> index_;
};

} // namespace setup
