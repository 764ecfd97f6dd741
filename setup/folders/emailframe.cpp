#include "setup/folders/emailframe.h"

#include "runtime/text/sysutils.h"
#include "setup/firstrun/setupapplication.h"

#include <windows.h>

using namespace forms;

RT_PUBLISH(TEmailFrm, ui::TSkinnedFrm)

namespace {

constexpr char kLoadingText[] = "Loading...";

void SetDesignFont(TFont& font, TFontStyles style = 0)
{
    font.SetName("MS Sans Serif");
    font.SetSize(8);
    font.SetStyle(style);
}

} // namespace

TEmailFrm::TEmailFrm(TComponent* Owner) : ui::TSkinnedFrm(Owner)
{
    SetBounds(0, 0, 412, 218);
    SetDesignFont(Font());
    // The page's background shows through.
    SetTransparent(true);

    FolderTreeView = new ui::TCheckboxTreeView(this);
    FolderTreeView->SetParent(this);
    FolderTreeView->SetBounds(0, 18, 412, 200);
    FolderTreeView->SetAnchors(Anchor(akLeft) | Anchor(akTop) | Anchor(akRight) | Anchor(akBottom));
    FolderTreeView->SetHideSelection(false);
    FolderTreeView->SetIndent(19);
    FolderTreeView->SetReadOnly(true);
    FolderTreeView->OnCompare = [this](rt::TPersistent* sender, TTreeNode* node1, TTreeNode* node2,
                                       intptr_t data, int& compare) {
        FolderTreeViewCompare(sender, node1, node2, data, compare);
    };
    FolderTreeView->SetSortType(stText);
    // Only the box itself (or Space) changes a mark.
    FolderTreeView->SetChangeCheckboxStateItemParts(ui::ItemPartFlag(ui::ctipCheckbox));

    EmailTreeViewImages = std::make_unique<TCustomImageList>(16, 16);
    EmailTreeViewImages->SetBkColor(clWhite);
    FolderTreeView->SetImages(EmailTreeViewImages.get());

    TreeInfoLbl = new TLabel(this);
    TreeInfoLbl->SetParent(this);
    TreeInfoLbl->SetBounds(0, 0, 93, 13);
    TreeInfoLbl->SetTransparent(true);
    SetDesignFont(TreeInfoLbl->Font(), FontStyle(fsBold));
    TreeInfoLbl->SetCaption("&Folders to index");
    TreeInfoLbl->SetFocusControl(FolderTreeView);

    LoadingLbl = new TLabel(this);
    LoadingLbl->SetParent(this);
    LoadingLbl->SetBounds(0, 0, 54, 13);
    LoadingLbl->SetTransparent(true);
    LoadingLbl->SetCaption(kLoadingText);

    LoadEmailFoldersTimer = new TTimer(this);
    LoadEmailFoldersTimer->SetEnabled(false);
    LoadEmailFoldersTimer->SetInterval(100);
    LoadEmailFoldersTimer->SetOnTimer([this](rt::TPersistent*) { LoadEmailFoldersTimerTimer(); });
}

TEmailFrm::~TEmailFrm()
{
    // The nodes point at data the manager and the infos own.
    FolderTreeView->Items().Clear();
    FolderTreeView->SetImages(nullptr);
    manager_.reset();
    treeViewInfos_.reset();
}

void TEmailFrm::StartLoading()
{
    FolderTreeView->SetVisible(false);
    TreeInfoLbl->SetVisible(false);
    LoadingLbl->SetCaption(kLoadingText);
    LoadingLbl->SetVisible(true);
    LoadEmailFoldersTimer->SetEnabled(true);
}

void TEmailFrm::LoadEmailFoldersTimerTimer()
{
    LoadEmailFoldersTimer->SetEnabled(false);
    if (!manager_)
        manager_ = std::make_unique<setup::TDocumentSourceTreeViewManager>(*FolderTreeView);
    if (!treeViewInfos_)
        treeViewInfos_ = std::make_unique<setup::TTreeViewInfoList>();
    manager_->SetSaveEnabled(true);
    loadFailed_ = false;

    EmailTreeViewImages->SetBkColor(clWindow);
    FolderTreeView->Items().Clear();
    EmailTreeViewImages->Clear();

    std::string error;
    FolderTreeView->Items().BeginUpdate();
    try {
        setup::LoadMailSources(*manager_, *treeViewInfos_, nullptr, setup::TMailSourceFilter(),
                               unavailableSources_);
    } catch (const std::exception& e) {
        error = e.what();
    }
    FolderTreeView->Items().EndUpdate();

    if (error.empty()) {
        FolderTreeView->SetVisible(true);
        TreeInfoLbl->SetVisible(true);
        LoadingLbl->SetVisible(false);
        return;
    }
    // A source whose configured folders did not load must not lose them: the partial tree stays
    // hidden, so that no mark is changed that would never be written, and is never written back.
    // The sources already found unavailable stay gathered.
    loadFailed_ = true;
    manager_->SetSaveEnabled(false);
    FolderTreeView->SetVisible(false);
    TreeInfoLbl->SetVisible(false);
    LoadingLbl->SetCaption("Not all mail folders could be loaded: " + error);
    LoadingLbl->SetVisible(true);
}

void TEmailFrm::SaveEmailFolders()
{
    if (!loadFailed_ && FolderTreeView->Visible() && manager_)
        manager_->SaveToConfiguration();
    if (unavailableSources_.empty())
        return;
    const TSourcesConfig sources = setup::SetupConfiguration().GetSources();
    for (const std::string& id : unavailableSources_)
        sources.RemoveCategory(rt::AnsiToWide(id));
}

void TEmailFrm::FolderTreeViewCompare(rt::TPersistent*, TTreeNode* Node1, TTreeNode* Node2,
                                      intptr_t, int& Compare)
{
    const setup::TSourceFolderTreeNodeData* data1 = setup::NodeData(Node1);
    const setup::TSourceFolderTreeNodeData* data2 = setup::NodeData(Node2);
    if (data1 != nullptr && data2 != nullptr) {
        const bool outlook1 = data1->Group == setup::kGroupOutlook;
        const bool outlook2 = data2->Group == setup::kGroupOutlook;
        if (outlook1 != outlook2) {
            Compare = outlook1 ? -1 : 1;
            return;
        }
        if (data1->IsSpecial != data2->IsSpecial) {
            Compare = data1->IsSpecial ? -1 : 1;
            return;
        }
    }
    Compare = lstrcmpA(Node1->Text().c_str(), Node2->Text().c_str());
}
