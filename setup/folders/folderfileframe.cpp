#include "setup/folders/folderfileframe.h"

#include "config/appcominstances.h"
#include "config/appconfig.h"
#include "forms/drawing/icon.h"
#include "forms/standardcontrols/dialogs.h"
#include "foundation/files/filetools.h"
#include "installer/run/installerenvironment.h"
#include "runtime/core/scopeexit.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "setup/firstrun/setupapplication.h"
#include "setup/firstrun/specialfolders.h"
#include "setup/folders/folderselection.h"

#include <shellapi.h>

#include <algorithm>
#include <vector>

using namespace forms;

RT_PUBLISH(TFolderFileFrm, ui::TSkinnedFrm)

namespace {

constexpr TAnchors kLeftBottom = Anchor(akLeft) | Anchor(akBottom);
constexpr TAnchors kAllSides = Anchor(akLeft) | Anchor(akTop) | Anchor(akRight) | Anchor(akBottom);

std::string Ansi(const std::wstring& text)
{
    return rt::WideToAnsi(text);
}

TButton* PlaceButton(TFolderFileFrm* frame, int left, int top, const std::string& caption)
{
    auto* button = new TButton(frame);
    button->SetParent(frame);
    button->SetBounds(left, top, 75, 25);
    button->SetCaption(caption);
    button->SetAnchors(kLeftBottom);
    return button;
}

// The shell's small folder picture, or a plain drawn folder when the shell gives none; with a
// red bar across it for an excluded folder.
void DrawFolderPicture(TCanvas& canvas, bool excluded)
{
    SHFILEINFOA info{};
    if (SHGetFileInfoA("folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON) &&
        info.hIcon != nullptr) {
        DrawIconEx(canvas.Handle(), 0, 0, info.hIcon, 16, 16, 0, nullptr, DI_NORMAL);
        DestroyIcon(info.hIcon);
    } else {
        canvas.Brush().SetColor(TColor(RGB(240, 200, 80)));
        canvas.Pen().SetColor(TColor(RGB(160, 120, 20)));
        canvas.Rectangle(1, 4, 15, 14);
    }
    if (excluded) {
        canvas.Pen().SetColor(clRed);
        canvas.Pen().SetWidth(2);
        canvas.MoveTo(3, 13);
        canvas.LineTo(14, 2);
    }
}

// Seven pictures: 0 an included folder, 6 an excluded one; 1 to 5 repeat the folder.
void FillFolderImages(TCustomImageList& images)
{
    for (int i = 0; i <= kFolderImageExcluded; ++i) {
        TBitmap picture(16, 16, pf24bit);
        picture.Canvas().Brush().SetColor(clFuchsia);
        picture.Canvas().FillRect(Rect(0, 0, 16, 16));
        DrawFolderPicture(picture.Canvas(), i == kFolderImageExcluded);
        images.AddMasked(picture, clFuchsia);
    }
}

TKindBoxState BoxState(const ui::TCheckBox95& box)
{
    switch (box.State()) {
    case cbChecked:
        return TKindBoxState::Checked;
    case cbGrayed:
        return TKindBoxState::Grayed;
    default:
        return TKindBoxState::Unchecked;
    }
}

// The backslashes below the path's drive ("C:" or "\\server\share"), as CountPathLevels
// counts them in 8-bit text.
int PathLevels(const std::wstring& Path)
{
    size_t start = 0;
    if (Path.size() >= 2 && Path[1] == L':') {
        start = 2;
    } else if (Path.rfind(L"\\\\", 0) == 0) {
        const size_t server = Path.find(L'\\', 2);
        const size_t share = server == std::wstring::npos ? server : Path.find(L'\\', server + 1);
        start = share == std::wstring::npos ? Path.size() : share;
    }
    return static_cast<int>(std::count(Path.begin() + std::ptrdiff_t(start), Path.end(), L'\\'));
}

// A box that differs from the value so far becomes grayed.
void MergeBox(ui::TCheckBox95& box, bool value)
{
    if (box.State() == cbGrayed || box.Checked() == value)
        return;
    box.SetAllowGrayed(true);
    box.SetState(cbGrayed);
}

} // namespace

std::wstring FolderDisplayText(const std::wstring& Path)
{
    std::wstring text = Path;
    if (PathLevels(text) >= 2 && !text.empty() && text.back() == L'\\')
        text.pop_back();
    const std::wstring display = GetSystemFolderDisplayPath(text, false);
    return display.empty() ? text : display;
}

TFolderFileFrm::TFolderFileFrm(TComponent* Owner)
    : TSkinnedFrm(Owner), sourceRecords_(new TSourceCfgList),
      imageList_(new TCustomImageList(16, 16))
{
    SetTransparent(true);
    SetBounds(0, 0, 420, 260);

    FolderImageList = imageList_.get();
    FolderImageList->SetBkColor(clWhite);
    FillFolderImages(*FolderImageList);

    FolderIdxLbl = new TLabel(this);
    FolderIdxLbl->SetParent(this);
    FolderIdxLbl->SetBounds(0, 0, 120, 13);
    FolderIdxLbl->SetCaption("Folders to &index");
    FolderIdxLbl->Font().SetStyle(FontStyle(fsBold));

    FolderListView = new TListView(this);
    FolderListView->SetParent(this);
    FolderListView->SetBounds(0, 18, 420, 202);
    FolderListView->SetAnchors(kAllSides);
    FolderListView->SetViewStyle(vsReport);
    TListColumn* path = FolderListView->AddColumn();
    path->SetCaption("Path");
    path->SetMinWidth(60);
    path->SetWidth(250);
    TListColumn* kinds = FolderListView->AddColumn();
    kinds->SetCaption("File types to index");
    kinds->SetMinWidth(60);
    kinds->SetWidth(110);
    FolderListView->SetColumnClick(false);
    FolderListView->SetHideSelection(false);
    FolderListView->SetMultiSelect(true);
    FolderListView->SetReadOnly(true);
    FolderListView->SetRowSelect(true);
    FolderListView->SetSmallImages(FolderImageList);
    FolderListView->OnChange = [this](rt::TPersistent*, TListItem*, TItemChange) {
        FolderListViewChange();
    };
    FolderListView->OnCompare = [this](rt::TPersistent*, TListItem* a, TListItem* b, intptr_t,
                                       int& compare) { FolderListViewCompare(a, b, compare); };
    FolderListView->OnDblClick = [this](rt::TPersistent*) { FolderListViewDblClick(); };
    FolderListView->OnDeletion = [this](rt::TPersistent*, TListItem* item) {
        FolderListViewDeletion(item);
    };
    FolderListView->OnEnter = [this](rt::TPersistent*) { FolderListViewEnter(); };
    FolderListView->OnKeyDown = [this](rt::TPersistent*, WORD& key, TShiftState shift) {
        FolderListViewKeyDown(key, shift);
    };
    FolderListView->SetSortType(stBoth);

    AddBtn = PlaceButton(this, 0, 230, "&Add");
    RemoveBtn = PlaceButton(this, 81, 230, "&Remove");
    ModifyBtn = PlaceButton(this, 162, 230, "&Modify");
    AddBtn->OnClick = [this](rt::TPersistent*) { AddBtnClick(); };
    RemoveBtn->OnClick = [this](rt::TPersistent*) { RemoveBtnClick(); };
    ModifyBtn->OnClick = [this](rt::TPersistent*) { ModifyBtnClick(); };
    OnResize = [this](rt::TPersistent*) { FrameResize(); };
    // Nothing is selected yet; LoadFolders sets the buttons from the policy and the rows.
    RemoveBtn->SetEnabled(false);
    ModifyBtn->SetEnabled(false);
}

TFolderFileFrm::~TFolderFileFrm()
{
    destroying_ = true;
    // The rows' data goes while the frame is whole; the list view itself goes with the owner.
    FolderListView->Items().Clear();
    FolderListView->OnDeletion = nullptr;
    FolderListView->OnCompare = nullptr;
    FolderListView->OnChange = nullptr;
    FolderListView->SetSmallImages(nullptr);
    OnResize = nullptr;
}

TViewItemData* TFolderFileFrm::RowData(const TListItem* Row)
{
    return Row != nullptr ? static_cast<TViewItemData*>(Row->Data()) : nullptr;
}

TListItem* TFolderFileFrm::RowOfPath(const std::wstring& Path) const
{
    TListItems& rows = FolderListView->Items();
    for (int i = 0; i < rows.Count(); ++i) {
        const TViewItemData* data = RowData(rows.Item(i));
        if (data != nullptr && CompareTextIgnoringCase(data->Path, Path) == 0)
            return rows.Item(i);
    }
    return nullptr;
}

bool TFolderFileFrm::FileIndexingDenied() const
{
    return InstallerAppConfig().GPOEnabledUserConfig().GPOFileIndexingDenied();
}

// --- loading and saving ----------------------------------------------------------------------

void TFolderFileFrm::LoadFolders()
{
    sourceRecords_->Clear();
    FolderListView->Items().BeginUpdate();
    {
        const auto redrawn = rt::ScopeExit([&] { FolderListView->Items().EndUpdate(); });
        LoadFromConfiguration();
        RebuildList();
    }
    UpdateButtons();
}

void TFolderFileFrm::LoadFromConfiguration()
{
    LoadSourceRecords(setup::SetupConfiguration().GetSources(), *sourceRecords_);
}

void TFolderFileFrm::SaveToConfiguration()
{
    const TNexoraConfiguration configuration = setup::SetupConfiguration();
    SaveSourceRecords(*sourceRecords_, configuration.GetSources(),
                      configuration.GetMonitoredSources());
}

// --- rows ------------------------------------------------------------------------------------

void TFolderFileFrm::RebuildList()
{
    std::vector<std::wstring> selected;
    for (TListItem* row = FolderListView->Selected(); row != nullptr;
         row = FolderListView->GetNextSelected(row))
        if (const TViewItemData* data = RowData(row))
            selected.push_back(data->Path);
    TListItems& rows = FolderListView->Items();
    rows.BeginUpdate();
    const auto redrawn = rt::ScopeExit([&] { rows.EndUpdate(); });
    rows.Clear();
    pathItems_.clear();
    for (int32_t i = 0; i < sourceRecords_->Count(); ++i) {
        const TSourceRecord record = sourceRecords_->GetRecord(i);
        if ((record.Flags & kSourceFlagHidden) || record.Removed)
            continue;
        TListItem*& row = pathItems_[record.Path];
        if (row == nullptr) {
            row = rows.Add();
            auto* data = new TViewItemData;
            data->Path = record.Path;
            row->SetData(data);
        }
        RowData(row)->Merge(record.Category, record.Include, record.Flags);
        UpdateRow(row);
    }
    FolderListView->AlphaSort();
    for (const std::wstring& path : selected)
        if (TListItem* row = RowOfPath(path))
            row->SetSelected(true);
}

void TFolderFileFrm::UpdateRow(TListItem* Row)
{
    const TViewItemData* data = RowData(Row);
    if (data == nullptr)
        return;
    if (Row->SubItems().Count() == 0) {
        Row->SetCaption(Ansi(FolderDisplayText(data->Path)));
        Row->SubItems().Add("");
    }
    Row->SubItems().Put(0, CategoryText(*data));
    int image = data->Include ? kFolderImageIncluded : kFolderImageExcluded;
    if (TIcon* icon =
            GetSystemFolderIcon(data->Path, FolderImageList->Width(), FolderImageList->Height())) {
        auto known = specialImages_.find(icon);
        if (known == specialImages_.end())
            known = specialImages_.emplace(icon, FolderImageList->AddIcon(*icon)).first;
        if (known->second >= 0)
            image = known->second;
    }
    Row->SetImageIndex(image);
}

void TFolderFileFrm::DeletePathItem(const std::wstring& Path)
{
    pathItems_.erase(Path);
}

// --- buttons ---------------------------------------------------------------------------------

bool TFolderFileFrm::CanModifySelection() const
{
    if (FileIndexingDenied())
        return false;
    for (TListItem* row = FolderListView->Selected(); row != nullptr;
         row = FolderListView->GetNextSelected(row)) {
        const TViewItemData* data = RowData(row);
        if (data != nullptr && !data->Modifiable)
            return false;
    }
    return true;
}

void TFolderFileFrm::UpdateButtons()
{
    AddBtn->SetEnabled(!FileIndexingDenied());
    const TListItem* first = FolderListView->Selected();
    const bool canModify = first != nullptr && CanModifySelection();
    // Special folders show their own icon and cannot be removed.
    RemoveBtn->SetEnabled(canModify && (first->ImageIndex() == kFolderImageIncluded ||
                                        first->ImageIndex() == kFolderImageExcluded));
    ModifyBtn->SetEnabled(canModify);
}

void TFolderFileFrm::AdjustColumns()
{
    if (FolderListView->ColumnCount() < 2)
        return;
    TListColumn* first = FolderListView->Columns(0);
    const int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    const int room = FolderListView->Width() - 3 * GetSystemMetrics(SM_CXEDGE) - scrollBar;
    if (room < first->Width() + FolderListView->Columns(1)->Width())
        first->SetWidth(std::max(0, first->Width() - scrollBar));
}

// --- commands --------------------------------------------------------------------------------

TModalResult TFolderFileFrm::ShowDialog(TFolderSelectionFrm& Dialog)
{
    dialog_ = &Dialog;
    const auto closed = rt::ScopeExit([this] { dialog_ = nullptr; });
    return ShowFolderDialog(Dialog);
}

std::wstring TFolderFileFrm::AddFolder()
{
    std::unique_ptr<TFolderSelectionFrm> dialog(new TFolderSelectionFrm(this));
    const TModalResult result = ShowDialog(*dialog);
    if (result != mrOk)
        return {};
    const std::wstring path =
        rt::AnsiToWide(rt::IncludeTrailingBackslash(ExpandLongPathName(dialog->GetPath())));
    // A "?" stands where the 8-bit text lacked a letter: it names no folder.
    if (path.find(L'?') != std::wstring::npos)
        return {};

    TListItems& rows = FolderListView->Items();
    rows.BeginUpdate();
    {
        const auto redrawn = rt::ScopeExit([&] { rows.EndUpdate(); });
        // The folder listed before, in any letter case, gives way to the new choice.
        while (TListItem* old = RowOfPath(path)) {
            const std::wstring oldPath = RowData(old)->Path;
            DeletePathItem(oldPath);
            sourceRecords_->MarkRemoved(oldPath);
            old->Delete();
        }
        TListItem* row = rows.Add();
        auto* data = new TViewItemData;
        data->Path = path;
        row->SetData(data);
        FolderListView->ClearSelection();
        row->SetSelected(true);
        ApplyDialog(row, *dialog, path);
        RebuildList();
    }
    UpdateButtons();
    return path;
}

void TFolderFileFrm::ApplyDialog(TListItem* Row, TFolderSelectionFrm& Dialog,
                                 const std::wstring& Path)
{
    TFolderDialogChoices choices;
    choices.Path = Path;
    choices.Options = static_cast<int32_t>(Dialog.GetOptions());
    choices.RecursiveGrayed = Dialog.RecursiveCheckbox->State() == cbGrayed;
    choices.IndexingWithCategories = Dialog.IsIndexingWithCategories();
    choices.Documents = BoxState(*Dialog.DocumentsBtn);
    choices.Music = BoxState(*Dialog.MusicBtn);
    choices.Pictures = BoxState(*Dialog.PicturesBtn);
    choices.Videos = BoxState(*Dialog.VideosBtn);
    const TViewItemData* data = RowData(Row);
    ApplyFolderChoices(*sourceRecords_, data != nullptr ? *data : TViewItemData{}, choices);
}

void TFolderFileFrm::RemoveSelected()
{
    const std::string question = FolderListView->SelCount() == 1
                                     ? "Are you sure you want to remove the selected folder?"
                                     : "Are you sure you want to remove the selected folders?";
    if (MessageDlg(question, mtWarning, mbYesNo) != mrYes)
        return;
    while (TListItem* row = FolderListView->Selected()) {
        if (const TViewItemData* data = RowData(row)) {
            const std::wstring path = data->Path;
            DeletePathItem(path);
            sourceRecords_->MarkRemoved(path);
        }
        row->Delete();
        UpdateButtons();
    }
}

void TFolderFileFrm::FillModifyDialog(TFolderSelectionFrm& Dialog, TListItem* First)
{
    const TViewItemData& first = *RowData(First);
    const bool several = FolderListView->SelCount() > 1;
    Dialog.SetPath(Ansi(first.Path));
    Dialog.SetOptions(static_cast<uint32_t>(first.Flags));
    Dialog.SetIndexChoice(first.Include);
    const TKindChoices kinds = PreviousKinds(first);
    // One folder: a kind the policy hides stays off.
    auto allowed = [several](const char* category) {
        return several || !IsSearchCategoryHiddenByPolicy(category);
    };
    Dialog.DocumentsBtn->SetChecked(kinds.Documents && allowed("FILES"));
    Dialog.MusicBtn->SetChecked(kinds.Music && allowed("MUSIC"));
    Dialog.PicturesBtn->SetChecked(kinds.Pictures && allowed("PICTURES"));
    Dialog.VideosBtn->SetChecked(kinds.Videos && allowed("VIDEOS"));
    if (!several)
        return;

    std::string paths = Ansi(first.Path);
    bool anyIncluded = first.Include;
    for (TListItem* row = FolderListView->GetNextSelected(First); row != nullptr;
         row = FolderListView->GetNextSelected(row)) {
        const TViewItemData* data = RowData(row);
        if (data == nullptr)
            continue;
        paths += "; " + Ansi(data->Path);
        MergeBox(*Dialog.RecursiveCheckbox, (data->Flags & kFolderOptionRecursive) != 0);
        const TKindChoices rowKinds = PreviousKinds(*data);
        MergeBox(*Dialog.DocumentsBtn, rowKinds.Documents);
        MergeBox(*Dialog.MusicBtn, rowKinds.Music);
        MergeBox(*Dialog.PicturesBtn, rowKinds.Pictures);
        MergeBox(*Dialog.VideosBtn, rowKinds.Videos);
        anyIncluded = anyIncluded || data->Include;
    }
    Dialog.SetIndexChoice(anyIncluded);
    Dialog.SetPath(paths);
}

void TFolderFileFrm::ModifyItem(TListItem* Item)
{
    if (RowData(Item) == nullptr)
        return;
    std::unique_ptr<TFolderSelectionFrm> dialog(new TFolderSelectionFrm(this));
    dialog->SetAddMode(false);
    const bool several = FolderListView->SelCount() > 1;
    TListItem* first = several ? FolderListView->Selected() : Item;
    FillModifyDialog(*dialog, first);
    // The edit was filled before it has a window, which would report the change.
    dialog->FolderEditChange();
    const TModalResult result = ShowDialog(*dialog);
    if (result == mrOk) {
        std::vector<TListItem*> rows{first};
        if (several)
            for (TListItem* row = FolderListView->GetNextSelected(first); row != nullptr;
                 row = FolderListView->GetNextSelected(row))
                rows.push_back(row);
        // Each folder gets the answer under its own wide path: the dialog's 8-bit text would
        // put "?" for a letter the code page lacks.
        for (TListItem* row : rows)
            ApplyDialog(row, *dialog, RowData(row)->Path);
        RebuildList();
    }
    UpdateButtons();
}

void TFolderFileFrm::ModifySelected()
{
    if (TListItem* row = FolderListView->Selected())
        ModifyItem(row);
}

// --- events ----------------------------------------------------------------------------------

void TFolderFileFrm::AddBtnClick()
{
    const std::wstring path = AddFolder();
    if (path.empty())
        return;
    FolderListView->ClearSelection();
    if (TListItem* row = RowOfPath(path)) {
        row->SetSelected(true);
        row->SetFocused(true);
        row->MakeVisible(false);
    }
    if (FolderListView->CanFocus())
        FolderListView->SetFocus();
}

void TFolderFileFrm::RemoveBtnClick()
{
    RemoveSelected();
}

void TFolderFileFrm::ModifyBtnClick()
{
    ModifySelected();
}

void TFolderFileFrm::FolderListViewChange()
{
    UpdateButtons();
}

void TFolderFileFrm::FolderListViewCompare(TListItem* Item1, TListItem* Item2, int& Compare)
{
    Compare = 0;
    const TViewItemData* a = RowData(Item1);
    const TViewItemData* b = RowData(Item2);
    if (destroying_ || a == nullptr || b == nullptr)
        return;
    // Special folders first, in their fixed order.
    const int specialA = FindSystemFolder(a->Path, false);
    const int specialB = FindSystemFolder(b->Path, false);
    if (specialA != kNoSystemFolder || specialB != kNoSystemFolder) {
        Compare = specialA - specialB;
        return;
    }
    if (a->Include != b->Include) {
        Compare = a->Include ? -1 : 1;
        return;
    }
    Compare = CompareTextIgnoringCase(a->Path, b->Path);
    if (Compare == 0)
        Compare = Item1->Index() - Item2->Index();
}

void TFolderFileFrm::FolderListViewDblClick()
{
    if (CanModifySelection())
        ModifySelected();
}

void TFolderFileFrm::FolderListViewDeletion(TListItem* Item)
{
    delete RowData(Item);
    Item->SetData(nullptr);
}

void TFolderFileFrm::FolderListViewEnter()
{
    if (FolderListView->Selected() == nullptr && FolderListView->Items().Count() > 0)
        FolderListView->Items().Item(0)->SetSelected(true);
}

void TFolderFileFrm::FolderListViewKeyDown(WORD& Key, TShiftState Shift)
{
    if (Key == VK_DELETE) {
        if (RemoveBtn->Enabled() && FolderListView->Selected() != nullptr)
            RemoveSelected();
        Key = 0;
    } else if (Key == 'A' && (Shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl) {
        FolderListView->SelectAll();
    }
}

void TFolderFileFrm::FrameResize()
{
    AdjustColumns();
}
