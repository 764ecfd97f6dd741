// The mail and contact sources of the application's plug-ins in the document-source tree: which
// mail client each one belongs to (one root node per client), the tree-view info of each client
// with its icons, and the routine that fills a tree with them.
#pragma once

#include "setup/application/appplugins.h"
#include "setup/folders/sourcetreemodel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace setup {

// Source groups of the mail tree: the root node a source goes under.
enum : uint8_t {
    kGroupOutlook = 0,
    kGroupOutlookExpress = 1,
    kGroupEudora = 2,
    kGroupThunderbird = 3,
    kGroupNone = 4
};

// Folder kind of contact folders.
constexpr int32_t kContactsKind = 3;

class TGenericEmailSourceTreeviewInfo : public TDocumentSourceTreeviewInfo {
public:
    using TDocumentSourceTreeviewInfo::TDocumentSourceTreeviewInfo;
    static const TTreeviewInfoClass ClassRecord;
    const TTreeviewInfoClass& InfoClass() const override { return ClassRecord; }

    void LoadIcons(forms::TCustomImageList& ImageList) override;
    forms::TTreeNode* AddNode(TDocumentSourceTreeViewManager& Tree, forms::TTreeNode* ParentNode,
                              const std::string& NodeCaption, nexoracom::IPropertyList* Properties,
                              const std::wstring& Path, int32_t Kind, bool IsSpecial,
                              bool AlwaysNew, bool UpdateCaption) override;
    int32_t GetRootImageIndex() const override { return rootIcon_; }

private:
    int32_t rootIcon_ = -1;
    int32_t folderIcon_ = -1;
};

class TOutlookDocumentSourceTreeviewInfo : public TDocumentSourceTreeviewInfo {
public:
    using TDocumentSourceTreeviewInfo::TDocumentSourceTreeviewInfo;
    static const TTreeviewInfoClass ClassRecord;
    const TTreeviewInfoClass& InfoClass() const override { return ClassRecord; }

    void LoadIcons(forms::TCustomImageList& ImageList) override;
    forms::TTreeNode* AddNode(TDocumentSourceTreeViewManager& Tree, forms::TTreeNode* ParentNode,
                              const std::string& NodeCaption, nexoracom::IPropertyList* Properties,
                              const std::wstring& Path, int32_t Kind, bool IsSpecial,
                              bool AlwaysNew, bool UpdateCaption) override;
    int32_t GetRootImageIndex() const override { return rootIcon_; }

protected:
    int32_t rootIcon_ = -1;

private:
    // Indexes of the Outlook icons in the order they are loaded.
    std::vector<int32_t> icons_;
};

class TWindowsMailDocumentSourceTreeviewInfo : public TOutlookDocumentSourceTreeviewInfo {
public:
    using TOutlookDocumentSourceTreeviewInfo::TOutlookDocumentSourceTreeviewInfo;
    static const TTreeviewInfoClass ClassRecord;
    const TTreeviewInfoClass& InfoClass() const override { return ClassRecord; }

    void LoadIcons(forms::TCustomImageList& ImageList) override;
};

class TOutlookExpressDocumentSourceTreeviewInfo : public TDocumentSourceTreeviewInfo {
public:
    using TDocumentSourceTreeviewInfo::TDocumentSourceTreeviewInfo;
    static const TTreeviewInfoClass ClassRecord;
    const TTreeviewInfoClass& InfoClass() const override { return ClassRecord; }

    void LoadIcons(forms::TCustomImageList& ImageList) override;
    forms::TTreeNode* AddNode(TDocumentSourceTreeViewManager& Tree, forms::TTreeNode* ParentNode,
                              const std::string& NodeCaption, nexoracom::IPropertyList* Properties,
                              const std::wstring& Path, int32_t Kind, bool IsSpecial,
                              bool AlwaysNew, bool UpdateCaption) override;
    int32_t GetRootImageIndex() const override { return rootIcon_; }

protected:
    // Without properties a node is a contact folder only here.
    virtual bool IsContactsWithoutProperties(int32_t) const { return false; }
    virtual const char* RootIconName() const { return "OutlookExpress.ico"; }
    virtual const char* FolderIconName() const { return "OutlookFolder.ico"; }

private:
    int32_t rootIcon_ = -1;
    int32_t folderIcon_ = -1;
    int32_t contactsIcon_ = -1;
};

class TThunderbirdDocumentSourceTreeviewInfo : public TOutlookExpressDocumentSourceTreeviewInfo {
public:
    using TOutlookExpressDocumentSourceTreeviewInfo::TOutlookExpressDocumentSourceTreeviewInfo;
    static const TTreeviewInfoClass ClassRecord;
    const TTreeviewInfoClass& InfoClass() const override { return ClassRecord; }

protected:
    bool IsContactsWithoutProperties(int32_t Kind) const override { return Kind == kContactsKind; }
    const char* RootIconName() const override { return "Thunderbird.ico"; }
    const char* FolderIconName() const override { return "Folder.ico"; }
};

// What the tree needs to know about one mail or contact source.
struct TKnownMailSource {
    std::string SourceID;
    std::string DisplayName;
    const TTreeviewInfoClass* TreeViewInfoClass = &TGenericEmailSourceTreeviewInfo::ClassRecord;
    uint8_t Group = kGroupNone;
    bool AlwaysShow = false;
    bool NestUnderGroupRoot = false;
    int32_t Kind = 0;
    bool NoEnumeration = false;
};

// The record of a plug-in: its id and display name, and what the known-source table says.
void FillKnownMailSource(const TDocumentSourcePluginInfo& PluginInfo, TKnownMailSource& Source);

// The infos a tree's nodes belong to: each held once, owned.
class TTreeViewInfoList {
public:
    void Add(std::unique_ptr<TDocumentSourceTreeviewInfo> Info);
    bool Contains(const TDocumentSourceTreeviewInfo* Info) const;
    int32_t Count() const { return static_cast<int32_t>(infos_.size()); }
    TDocumentSourceTreeviewInfo* Items(int32_t Index) const
    {
        return infos_.at(static_cast<size_t>(Index)).get();
    }

private:
    std::vector<std::unique_ptr<TDocumentSourceTreeviewInfo>> infos_;
};

// One info per (class, group), captioned with the display name of the first source that asked.
class TSourceGroupTreeViewInfoFactory {
public:
    // New infos go to Owner.
    TDocumentSourceTreeviewInfo* GetInfo(const TKnownMailSource& Source, TTreeViewInfoList& Owner);

private:
    std::vector<TDocumentSourceTreeviewInfo*> infos_;
};

// True when the source answers that it is available.
bool IsSourceAvailable(const TDocumentSource& Source);

// Source ids (compared ignoring case) and plug-in groups to keep; none: all.
struct TMailSourceFilter {
    std::optional<std::vector<std::string>> SourceIDs;
    std::optional<std::set<int32_t>> Groups;
};

// Fills the tree with the mail (group 4) and contact (group 5) sources of the application's
// plug-ins; the ids of sources left out as unavailable go to Unavailable.
void LoadMailSources(TDocumentSourceTreeViewManager& Manager, TTreeViewInfoList& InfoList,
                     forms::TTreeNode* ParentNode, const TMailSourceFilter& Filter,
                     std::vector<std::string>& Unavailable);

} // namespace setup
