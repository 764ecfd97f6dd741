// The folders-to-index frame: one list row per folder with the kinds of files indexed there, and
// Add, Remove and Modify through the folder dialog. Underneath, each row stands for its folder's
// file-source entries, kept in a sorted list between loading from and saving to the
// application's configuration.
#pragma once

#include "forms/drawing/imagelist.h"
#include "forms/standardcontrols/listview.h"
#include "forms/standardcontrols/stdctrls.h"
#include "setup/folders/sourcecfglist.h"
#include "ui/skinning/skinnedframe.h"

#include <map>
#include <memory>
#include <string>

class TFolderSelectionFrm;

// Images of the folder list that carry a meaning; special folders add their own.
constexpr int kFolderImageIncluded = 0;
constexpr int kFolderImageExcluded = 6;

class TFolderFileFrm : public ui::TSkinnedFrm {
    RT_PUBLISHED
public:
    explicit TFolderFileFrm(forms::TComponent* Owner);
    ~TFolderFileFrm() override;

    // Reads the file entries of the application's sources and shows them.
    void LoadFolders();
    // Writes what changed back into the application's sources.
    void SaveToConfiguration();

    // The commands. AddFolder answers the added folder's path (empty when nothing was added).
    std::wstring AddFolder();
    void RemoveSelected();
    void ModifyItem(forms::TListItem* Item);
    void ModifySelected();

    void RebuildList();
    void UpdateRow(forms::TListItem* Row);
    void UpdateButtons();
    bool CanModifySelection() const;
    void AdjustColumns();

    // The row's data; null for a row without.
    static TViewItemData* RowData(const forms::TListItem* Row);
    // The row of a path (any letter case), null when none.
    forms::TListItem* RowOfPath(const std::wstring& Path) const;
    TSourceCfgList& SourceRecords() { return *sourceRecords_; }
    // The folder dialog while it is shown.
    TFolderSelectionFrm* Dialog() const { return dialog_; }

    forms::TLabel* FolderIdxLbl;
    forms::TListView* FolderListView;
    forms::TButton* AddBtn;
    forms::TButton* RemoveBtn;
    forms::TButton* ModifyBtn;
    forms::TCustomImageList* FolderImageList;

    void AddBtnClick();
    void RemoveBtnClick();
    void ModifyBtnClick();
    void FolderListViewChange();
    void FolderListViewCompare(forms::TListItem* Item1, forms::TListItem* Item2, int& Compare);
    void FolderListViewDblClick();
    void FolderListViewDeletion(forms::TListItem* Item);
    void FolderListViewEnter();
    void FolderListViewKeyDown(WORD& Key, forms::TShiftState Shift);
    void FrameResize();

private:
    void LoadFromConfiguration();
    // Shows the dialog modally (Dialog answers it meanwhile).
    forms::TModalResult ShowDialog(TFolderSelectionFrm& Dialog);
    // The dialog's choices as entries of Path (the row's own path in Modify).
    void ApplyDialog(forms::TListItem* Row, TFolderSelectionFrm& Dialog, const std::wstring& Path);
    // The dialog in modify mode filled from the selected rows.
    void FillModifyDialog(TFolderSelectionFrm& Dialog, forms::TListItem* First);
    bool FileIndexingDenied() const;
    void DeletePathItem(const std::wstring& Path);

    struct TPathLess {
        bool operator()(const std::wstring& a, const std::wstring& b) const
        {
            return CompareTextIgnoringCase(a, b) < 0;
        }
    };
    // Row path to its row: case-insensitive, not owning. Keyed by the wide path: two folders
    // whose 8-bit forms match are two rows.
    std::map<std::wstring, forms::TListItem*, TPathLess> pathItems_;
    std::unique_ptr<TSourceCfgList> sourceRecords_;
    std::unique_ptr<forms::TCustomImageList> imageList_;
    // A special folder's icon is added to the images once.
    std::map<const forms::TIcon*, int> specialImages_;
    TFolderSelectionFrm* dialog_ = nullptr;
    bool destroying_ = false;
};

// The row's caption for a folder path: the trailing backslash dropped from paths two or more
// levels below their drive, and a special folder shown under its display name.
std::wstring FolderDisplayText(const std::wstring& Path);
