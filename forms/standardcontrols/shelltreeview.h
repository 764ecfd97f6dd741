// The shell's folder tree over IShellFolder: the namespace from the desktop or My Computer down,
// folders only, with the system's small icons. A node's children are read when it first
// expands; each node keeps its folder's absolute item-id list.
#pragma once

#include "forms/standardcontrols/comctrls.h"
#include "runtime/core/exceptions.h"

#include <shlobj.h>

#include <functional>
#include <string>

namespace forms {

// A path the tree cannot show.
class EInvalidPath : public rt::Exception {
public:
    using rt::Exception::Exception;
};

enum TShellRoot { srDesktop, srMyComputer };

// Asked before a folder becomes a node: the folder's absolute item-id list.
using TAddFolderEvent =
    std::function<void(rt::TPersistent* sender, LPCITEMIDLIST folder, bool& canAdd)>;
using TTVEditingEvent =
    std::function<void(rt::TPersistent* sender, TTreeNode* node, bool& allowEdit)>;

class TShellTreeView : public TTreeView {
    RT_PUBLISHED
public:
    explicit TShellTreeView(TComponent* owner);
    ~TShellTreeView() override;

    // Setting the root or the hidden-folder choice reads the tree again.
    TShellRoot Root() const { return root_; }
    void SetRoot(TShellRoot value);
    bool IncludeHidden() const { return includeHidden_; }
    void SetIncludeHidden(bool value);
    // Selects the node a right click lands on before the click is reported.
    bool RightClickSelect() const { return rightClickSelect_; }
    void SetRightClickSelect(bool value) { rightClickSelect_ = value; }
    // Watches the selected folder: a sub-folder made, renamed or removed there, by this
    // program or another, reads the node's children again (through the file system's change
    // notifications, which report what the shell's own notifications leave out).
    bool AutoRefresh() const { return autoRefresh_; }
    void SetAutoRefresh(bool value);

    // The selected folder's file-system path; empty when it has none (My Computer).
    std::string Path() const;
    // Selects the folder of a path, expanding its parents; EInvalidPath when the tree has no
    // node for it.
    void SetPath(const std::string& value);
    // The file-system path of a node's folder, empty when it has none.
    static std::string NodePath(const TTreeNode* node);
    // The node's absolute item-id list (owned by the node).
    static LPCITEMIDLIST NodeIDList(const TTreeNode* node);
    // Reads a node's children again, keeping the expanded state; the whole tree without a node.
    void Refresh(TTreeNode* node);

    TAddFolderEvent OnAddFolder;
    // Asked before a node's caption is edited; the default allows it unless the tree is
    // read-only.
    TTVEditingEvent OnEditing;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& message) override;
    bool CanExpand(TTreeNode* node) override;
    void Change(TTreeNode* node) override;
    void Delete(TTreeNode* node) override;

private:
    void Populate();
    // Adds the sub-folders of node's folder as its children (once).
    void AddChildren(TTreeNode* node);
    TTreeNode* AddNode(TTreeNode* parent, LPITEMIDLIST absolute);
    // Automatic refresh: the selected folder's change notification, waited for on the thread
    // pool, which posts to the window.
    void WatchSelected();
    void StopWatching();
    void FolderChanged();
    static void CALLBACK ChangeSignalled(void* window, BOOLEAN timedOut);

    TShellRoot root_ = srDesktop;
    bool includeHidden_ = false;
    bool rightClickSelect_ = false;
    bool autoRefresh_ = false;
    bool populated_ = false;
    HANDLE change_ = INVALID_HANDLE_VALUE;
    HANDLE wait_ = nullptr;
    std::string watched_;
};

} // namespace forms
