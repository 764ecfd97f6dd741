#include "setup/folders/folderselection.h"

#include "config/appcominstances.h"
#include "forms/standardcontrols/dialogs.h"
#include "forms/drawing/icon.h"
#include "foundation/files/filetools.h"
#include "runtime/core/exceptions.h"
#include "runtime/files/files.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "setup/application/appconfiguration.h"
#include "setup/firstrun/defaultfolders.h"

#include <shlobj.h>

using namespace forms;

RT_PUBLISH(TFolderSelectionFrm, TForm)
RT_PUBLISH(TQPXFolderSelectionFrm, TForm)

namespace {

constexpr TAnchors kTopWide = Anchor(akLeft) | Anchor(akTop) | Anchor(akRight);
constexpr TAnchors kBottomRight = Anchor(akRight) | Anchor(akBottom);

void SetDialogFont(TFont& font)
{
    font.SetName("MS Sans Serif");
    font.SetSize(8);
}

template <class T>
T* Place(TComponent* owner, TWinControl* parent, int left, int top, int width, int height,
         const std::string& caption = {})
{
    auto* control = new T(owner);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    if (!caption.empty())
        control->SetCaption(caption);
    return control;
}

TButton* PlaceButton(TComponent* owner, TWinControl* parent, int left, int top,
                     const std::string& caption, TModalResult result)
{
    auto* button = Place<TButton>(owner, parent, left, top, 75, 25, caption);
    button->SetModalResult(result);
    button->SetAnchors(kBottomRight);
    return button;
}

void SetupTree(TShellTreeView* tree)
{
    tree->SetHideSelection(false);
    tree->SetIndent(19);
    tree->SetRightClickSelect(true);
    tree->SetShowRoot(false);
}

bool DriveOrNetworkStart(const std::string& path)
{
    return (path.size() >= 3 && path.compare(1, 2, ":\\") == 0) || path.rfind("\\\\", 0) == 0;
}

// The kind boxes with the policy category of each.
struct TKindBox {
    ui::TCheckBox95* TFolderSelectionFrm::*Box;
    const char* Category;
};
constexpr TKindBox kKindBoxes[] = {
    {&TFolderSelectionFrm::DocumentsBtn, "FILES"},
    {&TFolderSelectionFrm::MusicBtn, "MUSIC"},
    {&TFolderSelectionFrm::PicturesBtn, "PICTURES"},
    {&TFolderSelectionFrm::VideosBtn, "VIDEOS"},
};

rt::TSeam<TFolderDialogHook> folderDialogHook;

} // namespace

TFolderDialogHook SetFolderDialogHook(TFolderDialogHook Hook)
{
    return folderDialogHook.Set(std::move(Hook));
}

TModalResult ShowFolderDialog(TCustomForm& Dialog)
{
    if (const TFolderDialogHook hook = folderDialogHook.Get())
        return hook(Dialog);
    return Dialog.ShowModal();
}

std::string ShellTreeFolderPath(const TShellTreeView& Tree)
{
    std::string path = Tree.Path();
    std::string netHood;
    try {
        netHood = GetShellFolderPath(sfNetHood, false);
    } catch (const rt::Exception&) {
    }
    // A network place is a folder holding the link to the share it stands for.
    if (!netHood.empty() && !path.empty() && path.rfind(netHood, 0) == 0) {
        const std::string link = rt::IncludeTrailingBackslash(path) + "Target.lnk";
        if (rt::FileExists(link)) {
            const std::string target = ResolveShellLink(link);
            if (!target.empty())
                path = target;
        }
    }
    return path;
}

// --- "Add a Folder" --------------------------------------------------------------------------

TFolderSelectionFrm::TFolderSelectionFrm(TComponent* Owner) : TForm(Owner)
{
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    SetDialogFont(Font());
    SetClientWidth(360);
    SetClientHeight(447);

    Label1 = Place<TLabel>(this, this, 8, 8, 40, 13, "&Folder:");
    FolderEdit = Place<TEdit>(this, this, 8, 24, 344, 21);
    FolderEdit->SetAnchors(kTopWide);
    Label1->SetFocusControl(FolderEdit);
    ShellTreeView = Place<TShellTreeView>(this, this, 8, 52, 344, 190);
    ShellTreeView->SetAnchors(kTopWide);
    SetupTree(ShellTreeView);

    GroupBox1 = Place<TGroupBox>(this, this, 8, 252, 344, 150, " Folder Options ");
    GroupBox1->SetAnchors(kTopWide);
    IndexFilesBtn = Place<ui::TRadioButton95>(this, GroupBox1, 10, 20, 320, 17,
                                              "Index the following file &types:");
    DocumentsBtn = Place<ui::TCheckBox95>(this, GroupBox1, 30, 42, 140, 17, "&Documents");
    MusicBtn = Place<ui::TCheckBox95>(this, GroupBox1, 30, 62, 140, 17, "&Music");
    PicturesBtn = Place<ui::TCheckBox95>(this, GroupBox1, 180, 42, 140, 17, "&Pictures");
    VideosBtn = Place<ui::TCheckBox95>(this, GroupBox1, 180, 62, 140, 17, "&Videos");
    ExcludeBtn = Place<ui::TRadioButton95>(this, GroupBox1, 10, 88, 320, 17,
                                           "&Skip all files in this folder and its subfolders");
    RecursiveCheckbox =
        Place<ui::TCheckBox95>(this, GroupBox1, 10, 120, 320, 17, "&Include subfolders");
    IndexFilesBtn->SetChecked(true);
    for (const TKindBox& kind : kKindBoxes)
        (this->*kind.Box)->SetChecked(true);
    RecursiveCheckbox->SetChecked(true);

    HintPanel = Place<ui::TQPXPanel>(this, this, 8, 412, 344, 24);
    HintPanel->SetAnchors(kTopWide);
    HintPanel->SetColor(clInfoBk);
    HintPanel->SetBevelInner(bvRaised);
    HintPanel->SetBevelOuter(bvLowered);
    HintPanel->SetLeftMargin(20);
    HintPanel->SetRightMargin(5);
    HintPanel->SetVisible(false);
    HintLabel = Place<ui::TQPXLabel>(this, HintPanel, 24, 3, 314, 13);
    HintLabel->SetColor(clInfoBk);
    HintLabel->SetAnchors(kTopWide);
    HintImage = Place<TImage>(this, HintPanel, 3, 3, 16, 16);
    HintImage->Picture().Icon().SetHandle(static_cast<HICON>(LoadImageA(
        nullptr, MAKEINTRESOURCEA(32515) /* IDI_WARNING */, IMAGE_ICON, 16, 16, LR_SHARED)));
    HintImage->SetStretch(true);

    OKBtn = PlaceButton(this, this, 196, 412, "OK", mrOk);
    OKBtn->SetDefault(true);
    OKBtn->SetEnabled(false);
    CancelBtn = PlaceButton(this, this, 277, 412, "Cancel", mrCancel);
    CancelBtn->SetCancel(true);
    // First focus on the path.
    OnShow = [this](rt::TPersistent*) {
        if (FolderEdit->Visible() && FolderEdit->Enabled())
            SetActiveControl(FolderEdit);
    };

    FolderEdit->OnChange = [this](rt::TPersistent*) { FolderEditChange(); };
    ShellTreeView->OnChange = [this](rt::TPersistent*, TTreeNode*) { ShellTreeViewChange(); };
    ShellTreeView->OnEditing = [this](rt::TPersistent*, TTreeNode*, bool& allow) {
        ShellTreeViewEditing(allow);
    };
    ShellTreeView->OnAddFolder = [this](rt::TPersistent*, LPCITEMIDLIST folder, bool& canAdd) {
        ShellTreeViewAddFolder(folder, canAdd);
    };
    IndexFilesBtn->OnClick = [this](rt::TPersistent*) { ExcludeBtnClick(); };
    ExcludeBtn->OnClick = [this](rt::TPersistent*) { ExcludeBtnClick(); };
    for (const TKindBox& kind : kKindBoxes)
        (this->*kind.Box)->OnClick = [this](rt::TPersistent*) { IndexFilesBtnClick(); };
    RecursiveCheckbox->OnClick = [this](rt::TPersistent*) { RecursiveCheckboxClick(); };
    CancelBtn->OnClick = [this](rt::TPersistent*) { CancelBtnClick(); };

    FormCreate();
}

void TFolderSelectionFrm::FormCreate()
{
    SetCaption("Add a Folder");
    blocked_ = false;
    EnableKindBoxes();
    rt::ComPtr<ISourcesConfigPrivateIntf> sources;
    try {
        rt::ComPtr<INexora> application;
        if (GetNexoraApplicationObject(application)) {
            const TSourcesConfig list = TNexoraConfiguration::Of(application.Get()).GetSources();
            rt::Supports(list.Intf(), sources);
        }
    } catch (const rt::Exception&) {
        sources.Reset();
    }
    creating_ = false;
    SetSourcesConfig(sources);
}

void TFolderSelectionFrm::SetSourcesConfig(rt::ComPtr<ISourcesConfigPrivateIntf> Sources)
{
    sourcesConfig_ = std::move(Sources);
    CheckBlocked();
    UpdateOK();
}

std::string TFolderSelectionFrm::GetPath() const
{
    std::string path = rt::Trim(FolderEdit->Caption());
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

void TFolderSelectionFrm::SetPath(const std::string& Value)
{
    FolderEdit->SetCaption(Value);
    if (ShellTreeView->Visible()) {
        try {
            ShellTreeView->SetPath(Value);
        } catch (const EInvalidPath&) {
            // A typed path the tree cannot show stays in the edit; the checks judge it.
        }
    }
}

void TFolderSelectionFrm::SetAddMode(bool AddMode)
{
    if (AddMode == addMode_)
        return;
    addMode_ = AddMode;
    const int shift = ShellTreeView->Height() + 10;
    if (AddMode) {
        SetCaption("Add a Folder");
        SetClientHeight(ClientHeight() + shift);
        GroupBox1->SetTop(GroupBox1->Top() + shift);
        HintPanel->SetTop(HintPanel->Top() + shift);
        ShellTreeView->SetVisible(true);
    } else {
        SetCaption("Modify a Folder");
        ShellTreeView->SetVisible(false);
        GroupBox1->SetTop(GroupBox1->Top() - shift);
        HintPanel->SetTop(HintPanel->Top() - shift);
        SetClientHeight(ClientHeight() - shift);
    }
    FolderEdit->SetReadOnly(!AddMode);
    UpdateOK();
}

uint32_t TFolderSelectionFrm::GetOptions() const
{
    uint32_t bits = 0;
    bits |= DocumentsBtn->Checked() ? kFolderOptionDocuments : 0;
    bits |= MusicBtn->Checked() ? kFolderOptionMusic : 0;
    bits |= PicturesBtn->Checked() ? kFolderOptionPictures : 0;
    bits |= VideosBtn->Checked() ? kFolderOptionVideos : 0;
    bits |= RecursiveCheckbox->Checked() ? kFolderOptionRecursive : 0;
    return bits;
}

void TFolderSelectionFrm::SetOptions(uint32_t Bits)
{
    SetIndexChoice(Bits > 0);
    RecursiveCheckbox->SetChecked((Bits & kFolderOptionRecursive) != 0);
    UpdateOK();
}

void TFolderSelectionFrm::SetIndexChoice(bool Index)
{
    (Index ? static_cast<TRadioButton*>(IndexFilesBtn) : ExcludeBtn)->SetChecked(true);
}

bool TFolderSelectionFrm::IsIndexingWithCategories() const
{
    if (!IndexFilesBtn->Checked())
        return false;
    for (const TKindBox& kind : kKindBoxes)
        if ((this->*kind.Box)->State() != cbUnchecked)
            return true;
    return false;
}

bool TFolderSelectionFrm::AllCategoriesChecked() const
{
    for (const TKindBox& kind : kKindBoxes)
        if (!(this->*kind.Box)->Checked())
            return false;
    return true;
}

void TFolderSelectionFrm::EnableKindBoxes()
{
    const bool indexing = IndexFilesBtn->Checked();
    for (const TKindBox& kind : kKindBoxes)
        (this->*kind.Box)->SetEnabled(indexing && !IsSearchCategoryHiddenByPolicy(kind.Category));
}

void TFolderSelectionFrm::ValidatePath()
{
    if (!addMode_) {
        pathValid_ = true;
        return;
    }
    const std::string path = rt::Trim(FolderEdit->Caption());
    pathValid_ = !path.empty() && rt::DirectoryExists(path) && !IsPathHidden(path, true) &&
                 DriveOrNetworkStart(path) &&
                 (path.size() <= 2 || path.find("\\\\", 1) == std::string::npos);
    if (pathValid_ && sourcesConfig_) {
        VARIANT_BOOL blocked = VARIANT_FALSE;
        rt::OleCheck(
            sourcesConfig_->IsFolderBlocked(rt::TBStr(rt::AnsiToWide(path)).Get(), &blocked),
            "Asking whether a folder is blocked");
        pathValid_ = blocked == VARIANT_FALSE;
    }
}

void TFolderSelectionFrm::CheckBlocked()
{
    if (!sourcesConfig_)
        return;
    const std::string paths = GetPath();
    bool blocked = false;
    size_t start = 0;
    while (start <= paths.size() && !blocked) {
        const size_t end = paths.find(';', start);
        const std::string piece = rt::Trim(paths.substr(start, end - start));
        VARIANT_BOOL answer = VARIANT_FALSE;
        rt::OleCheck(
            sourcesConfig_->IsFolderBlocked(rt::TBStr(rt::AnsiToWide(piece)).Get(), &answer),
            "Asking whether a folder is blocked");
        blocked = answer != VARIANT_FALSE;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    blocked_ = blocked;
    if (blocked_)
        ShowBlockedHint("This folder has been blocked by your network administrator.");
    else
        HideBlockedHint();
}

void TFolderSelectionFrm::ShowBlockedHint(const std::string& Text)
{
    HintLabel->SetCaption(Text);
    if (HintPanel->Visible())
        return;
    HintPanel->SetTop(GroupBox1->Top() + GroupBox1->Height() + 10);
    HintPanel->SetHeight(HintLabel->Height() + 6);
    HintPanel->SetVisible(true);
    SetClientHeight(ClientHeight() + HintPanel->Height() + 10);
}

void TFolderSelectionFrm::HideBlockedHint()
{
    if (!HintPanel->Visible())
        return;
    HintPanel->SetVisible(false);
    SetClientHeight(ClientHeight() - HintPanel->Height() - 10);
}

void TFolderSelectionFrm::UpdateOK()
{
    bool kinds = ExcludeBtn->Checked();
    for (const TKindBox& kind : kKindBoxes)
        kinds = kinds || (this->*kind.Box)->State() != cbUnchecked;
    OKBtn->SetEnabled(pathValid_ && !blocked_ && kinds);
}

void TFolderSelectionFrm::FolderEditChange()
{
    if (creating_)
        return;
    ValidatePath();
    CheckBlocked();
    UpdateOK();
}

void TFolderSelectionFrm::ShellTreeViewChange()
{
    if (creating_)
        return;
    FolderEdit->SetCaption(ShellTreeFolderPath(*ShellTreeView));
}

void TFolderSelectionFrm::ShellTreeViewEditing(bool& AllowEdit)
{
    AllowEdit = false;
}

void TFolderSelectionFrm::ShellTreeViewAddFolder(LPCITEMIDLIST Folder, bool& CanAdd)
{
    CanAdd = true;
    LPITEMIDLIST controlPanel = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_CONTROLS, &controlPanel)))
        return;
    rt::ComPtr<IShellFolder> desktop;
    if (SUCCEEDED(SHGetDesktopFolder(desktop.GetAddressOf())) &&
        HRESULT_CODE(desktop->CompareIDs(SHCIDS_CANONICALONLY, controlPanel, Folder)) == 0)
        CanAdd = false;
    ILFree(controlPanel);
}

void TFolderSelectionFrm::ExcludeBtnClick()
{
    if (creating_)
        return;
    EnableKindBoxes();
    RecursiveCheckbox->SetEnabled(IndexFilesBtn->Checked());
    ValidatePath();
    UpdateOK();
}

void TFolderSelectionFrm::IndexFilesBtnClick()
{
    if (!creating_)
        UpdateOK();
}

void TFolderSelectionFrm::RecursiveCheckboxClick()
{
    if (!creating_)
        UpdateOK();
}

void TFolderSelectionFrm::CancelBtnClick()
{
    FolderEdit->SetCaption("");
}

// --- "Select Folder" -------------------------------------------------------------------------

TQPXFolderSelectionFrm::TQPXFolderSelectionFrm(TComponent* Owner) : TForm(Owner)
{
    SetBorderStyle(bsDialog);
    SetBorderWidth(10);
    SetPosition(poOwnerFormCenter);
    SetDialogFont(Font());
    SetCaption("Select Folder");
    SetClientWidth(340);
    SetClientHeight(330);

    ButtonsPanel = new TPanel(this);
    ButtonsPanel->SetParent(this);
    ButtonsPanel->SetBevelOuter(bvNone);
    ButtonsPanel->SetHeight(35);
    ButtonsPanel->SetAlign(alBottom);
    FolderPanel = new TPanel(this);
    FolderPanel->SetParent(this);
    FolderPanel->SetBevelOuter(bvNone);
    FolderPanel->SetAlign(alClient);

    Label1 = Place<TLabel>(this, FolderPanel, 0, 0, 40, 13, "&Folder:");
    FolderEdit = Place<TEdit>(this, FolderPanel, 0, 16, 320, 21);
    FolderEdit->SetAnchors(kTopWide);
    Label1->SetFocusControl(FolderEdit);
    // Ends where the folder panel does, above the buttons' panel.
    ShellTreeView = Place<TShellTreeView>(this, FolderPanel, 0, 44, 320, 231);
    ShellTreeView->SetAnchors(kTopWide | Anchor(akBottom));
    ShellTreeView->SetRoot(srMyComputer);
    ShellTreeView->SetIncludeHidden(true);
    ShellTreeView->SetAutoRefresh(true);
    SetupTree(ShellTreeView);

    MakeNewFolderButton = Place<TButton>(this, ButtonsPanel, 0, 10, 120, 25, "&Create New Folder");
    MakeNewFolderButton->SetAnchors(Anchor(akLeft) | Anchor(akBottom));
    OKBtn = PlaceButton(this, ButtonsPanel, 164, 10, "OK", mrOk);
    OKBtn->SetDefault(true);
    OKBtn->SetEnabled(false);
    CancelBtn = PlaceButton(this, ButtonsPanel, 245, 10, "Cancel", mrCancel);
    CancelBtn->SetCancel(true);

    CreationTimer = new TTimer(this);
    CreationTimer->SetEnabled(false);
    CreationTimer->SetInterval(20);
    CreationTimer->SetOnTimer([this](rt::TPersistent*) { CreationTimerTimer(); });

    FolderEdit->OnChange = [this](rt::TPersistent*) { FolderEditChange(); };
    ShellTreeView->OnChange = [this](rt::TPersistent*, TTreeNode*) { ShellTreeViewChange(); };
    ShellTreeView->OnEditing = [this](rt::TPersistent*, TTreeNode*, bool& allow) {
        ShellTreeViewEditing(allow);
    };
    MakeNewFolderButton->OnClick = [this](rt::TPersistent*) {
        if (newFolderEnabled_)
            ActionNewFolderExecute();
    };
    CancelBtn->OnClick = [this](rt::TPersistent*) { CancelBtnClick(); };
}

void TQPXFolderSelectionFrm::SetOptions(uint8_t Bits)
{
    if (Bits == options_)
        return;
    options_ = Bits;
    ShellTreeView->SetShowRoot((Bits & 2) != 0);
    MakeNewFolderButton->SetVisible((Bits & 1) != 0);
}

void TQPXFolderSelectionFrm::SetPath(const std::string& Value)
{
    ShellTreeView->SetPath(rt::IncludeTrailingBackslash(Value));
    FolderEdit->SetCaption(Value);
}

std::string TQPXFolderSelectionFrm::GetPath() const
{
    return FolderEdit->Caption();
}

void TQPXFolderSelectionFrm::SetNewFolderEnabled(bool Value)
{
    newFolderEnabled_ = Value;
    MakeNewFolderButton->SetEnabled(Value);
}

void TQPXFolderSelectionFrm::ShellTreeViewChange()
{
    const std::string path = ShellTreeFolderPath(*ShellTreeView);
    SetNewFolderEnabled((options_ & 1) != 0 && rt::DirectoryExists(path));
    FolderEdit->SetCaption(path);
}

void TQPXFolderSelectionFrm::FolderEditChange()
{
    if (!ShellTreeView->Visible()) {
        OKBtn->SetEnabled(true);
        return;
    }
    const std::string path = rt::Trim(FolderEdit->Caption());
    const bool exists = rt::DirectoryExists(path);
    // Only folders on fixed drives: not removable, network or CD drives.
    OKBtn->SetEnabled(!path.empty() && path.size() >= 3 && path.compare(1, 2, ":\\") == 0 &&
                      exists && setup::IsFixedDrivePath(path.substr(0, 3)));
    SetNewFolderEnabled((options_ & 1) != 0 && exists);
}

void TQPXFolderSelectionFrm::ShellTreeViewEditing(bool& AllowEdit)
{
    AllowEdit = false;
}

void TQPXFolderSelectionFrm::CancelBtnClick()
{
    FolderEdit->SetCaption("");
}

void TQPXFolderSelectionFrm::ActionNewFolderExecute()
{
    std::string name = "New Folder";
    if (!InputQuery("Create New Folder", "New Folder Name:", name))
        return;
    // Under a drive root the edit's folder already ends with its backslash.
    const std::string path = rt::IncludeTrailingBackslash(FolderEdit->Caption()) + name;
    if (!CreateDirectoryA(path.c_str(), nullptr)) {
        MessageDlg(rt::Format("Unable to create folder \"%0:s\".", {path}), mtError,
                   MsgDlgBtn(mbOK));
        return;
    }
    newFolderPath_ = path;
    FolderEdit->SetCaption(path);
    // The tree shows the new folder once its automatic refresh has read the parent again.
    CreationTimer->SetEnabled(true);
}

void TQPXFolderSelectionFrm::CreationTimerTimer()
{
    if (newFolderPath_.empty()) {
        CreationTimer->SetEnabled(false);
        return;
    }
    TTreeNodes& nodes = ShellTreeView->Items();
    for (int i = 0; i < nodes.Count(); ++i) {
        TTreeNode* node = nodes.Item(i);
        if (TShellTreeView::NodePath(node) == newFolderPath_) {
            node->SetSelected(true);
            node->MakeVisible();
            CreationTimer->SetEnabled(false);
            return;
        }
    }
}
