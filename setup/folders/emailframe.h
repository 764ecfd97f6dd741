// The frame of the mail-folders page: the mail and contact folders of every mail client's
// plug-in in one check-box tree, grouped by client, loaded from a timer after "Loading..." has
// been painted, and written back to the application's configuration when the page is left.
#pragma once

#include "forms/drawing/imagelist.h"
#include "forms/standardcontrols/stdctrls.h"
#include "forms/framework/timers.h"
#include "setup/folders/mailsourcetree.h"
#include "setup/folders/sourcetreemodel.h"
#include "ui/controls/checkboxtreeview.h"
#include "ui/skinning/skinnedframe.h"

#include <memory>
#include <string>
#include <vector>

class TEmailFrm : public ui::TSkinnedFrm {
    RT_PUBLISHED
public:
    explicit TEmailFrm(forms::TComponent* Owner);
    ~TEmailFrm() override;

    forms::TLabel* TreeInfoLbl;
    forms::TLabel* LoadingLbl;
    ui::TCheckboxTreeView* FolderTreeView;
    forms::TTimer* LoadEmailFoldersTimer;
    std::unique_ptr<forms::TCustomImageList> EmailTreeViewImages;

    // Hides the tree, shows "Loading..." and starts the timer of the loading step.
    void StartLoading();
    // The loading step. A plug-in or configuration call that fails ends it with what loaded
    // kept hidden and an error line in place of "Loading..."; such a tree is never written back.
    void LoadEmailFoldersTimerTimer();
    // Writes the tree when it has loaded without a failure, and drops the categories of the
    // sources that were left out as unavailable (also after a failed or unfinished load).
    void SaveEmailFolders();
    void FolderTreeViewCompare(rt::TPersistent* Sender, forms::TTreeNode* Node1,
                               forms::TTreeNode* Node2, intptr_t Data, int& Compare);

    setup::TDocumentSourceTreeViewManager* Manager() const { return manager_.get(); }
    const std::vector<std::string>& UnavailableSources() const { return unavailableSources_; }
    // The last load failed part-way.
    bool LoadFailed() const { return loadFailed_; }

private:
    std::unique_ptr<setup::TDocumentSourceTreeViewManager> manager_;
    std::unique_ptr<setup::TTreeViewInfoList> treeViewInfos_;
    std::vector<std::string> unavailableSources_;
    bool loadFailed_ = false;
};
