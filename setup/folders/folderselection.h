// The two folder dialogs: "Add a Folder" / "Modify a Folder" of the folders-to-index list, which
// also asks what to index in the folder, and "Select Folder" of the install-folder page, which
// can also create a folder. Both pick the folder in the shell's folder tree or take it typed.
#pragma once

#include "config/appcominterfaces.h"
#include "forms/framework/forms.h"
#include "forms/standardcontrols/groupbox.h"
#include "forms/standardcontrols/image.h"
#include "forms/standardcontrols/shelltreeview.h"
#include "forms/standardcontrols/stdctrls.h"
#include "forms/framework/timers.h"
#include "runtime/com/com.h"
#include "ui/controls/enhbuttons.h"
#include "ui/controls/qpxlabels.h"
#include "ui/controls/qpxpanels.h"

#include <cstdint>
#include <functional>
#include <string>

// Option bits of the "Add a Folder" dialog, stored in the folder's source entries.
constexpr uint32_t kFolderOptionRecursive = 1;
constexpr uint32_t kFolderOptionDocuments = 8;
constexpr uint32_t kFolderOptionPictures = 0x10;
constexpr uint32_t kFolderOptionMusic = 0x20;
constexpr uint32_t kFolderOptionVideos = 0x40;

// Shows a folder dialog modally, the way the callers that make one show it. A test sets a hook
// that answers in the dialog's place: it sees the dialog as its caller filled it in, sets the
// answer (path, options, boxes) and gives the modal result. An empty hook shows the dialog.
using TFolderDialogHook = std::function<forms::TModalResult(forms::TCustomForm& Dialog)>;
TFolderDialogHook SetFolderDialogHook(TFolderDialogHook Hook);
forms::TModalResult ShowFolderDialog(forms::TCustomForm& Dialog);

// A folder path of the shell tree, with the user's network places resolved: a folder inside
// the "NetHood" folder that holds a "Target.lnk" stands for the link's target.
std::string ShellTreeFolderPath(const forms::TShellTreeView& Tree);

class TFolderSelectionFrm : public forms::TForm {
    RT_PUBLISHED
public:
    explicit TFolderSelectionFrm(forms::TComponent* Owner);

    // The trimmed edit text without trailing backslashes.
    std::string GetPath() const;
    void SetPath(const std::string& Value);
    // Adding: the shell tree, an editable path. Modifying: no tree, a read-only path, a form
    // shorter by the tree.
    void SetAddMode(bool AddMode);
    bool AddMode() const { return addMode_; }
    uint32_t GetOptions() const;
    void SetOptions(uint32_t Bits);
    void SetIndexChoice(bool Index);
    bool IsIndexingWithCategories() const;
    bool AllCategoriesChecked() const;

    // The application's source list that answers which folders are blocked; FormCreate takes
    // the configuration's, and tests or callers may give another (null: none).
    void SetSourcesConfig(rt::ComPtr<ISourcesConfigPrivateIntf> Sources);

    void ValidatePath();
    void CheckBlocked();
    void UpdateOK();
    bool PathValid() const { return pathValid_; }
    bool Blocked() const { return blocked_; }

    forms::TLabel* Label1;
    forms::TEdit* FolderEdit;
    forms::TShellTreeView* ShellTreeView;
    forms::TGroupBox* GroupBox1;
    ui::TRadioButton95* IndexFilesBtn;
    ui::TCheckBox95* DocumentsBtn;
    ui::TCheckBox95* MusicBtn;
    ui::TCheckBox95* PicturesBtn;
    ui::TCheckBox95* VideosBtn;
    ui::TRadioButton95* ExcludeBtn;
    ui::TCheckBox95* RecursiveCheckbox;
    ui::TQPXPanel* HintPanel;
    ui::TQPXLabel* HintLabel;
    forms::TImage* HintImage;
    forms::TButton* OKBtn;
    forms::TButton* CancelBtn;

    void FormCreate();
    void FolderEditChange();
    void ShellTreeViewChange();
    void ShellTreeViewEditing(bool& AllowEdit);
    void ShellTreeViewAddFolder(LPCITEMIDLIST Folder, bool& CanAdd);
    void ExcludeBtnClick();
    void IndexFilesBtnClick();
    void RecursiveCheckboxClick();
    void CancelBtnClick();

private:
    void EnableKindBoxes();
    void ShowBlockedHint(const std::string& Text);
    void HideBlockedHint();

    bool pathValid_ = false;
    bool blocked_ = false;
    bool addMode_ = true;
    bool creating_ = true;
    rt::ComPtr<ISourcesConfigPrivateIntf> sourcesConfig_;
};

class TQPXFolderSelectionFrm : public forms::TForm {
    RT_PUBLISHED
public:
    explicit TQPXFolderSelectionFrm(forms::TComponent* Owner);

    // Bit 0 allows new folders (shows "Create New Folder"), bit 1 shows the tree's root lines.
    void SetOptions(uint8_t Bits);
    uint8_t Options() const { return options_; }
    // Selects the folder in the tree (forms::EInvalidPath when the tree cannot show it) and
    // shows the path in the edit.
    void SetPath(const std::string& Value);
    std::string GetPath() const;
    const std::string& NewFolderPath() const { return newFolderPath_; }
    // "Create New Folder" (the button follows it).
    bool NewFolderEnabled() const { return newFolderEnabled_; }

    forms::TPanel* FolderPanel;
    forms::TLabel* Label1;
    forms::TEdit* FolderEdit;
    forms::TShellTreeView* ShellTreeView;
    forms::TPanel* ButtonsPanel;
    forms::TButton* OKBtn;
    forms::TButton* CancelBtn;
    forms::TButton* MakeNewFolderButton;
    forms::TTimer* CreationTimer;

    void ShellTreeViewChange();
    void FolderEditChange();
    void ShellTreeViewEditing(bool& AllowEdit);
    void CancelBtnClick();
    void ActionNewFolderExecute();
    void CreationTimerTimer();

private:
    void SetNewFolderEnabled(bool Value);

    uint8_t options_ = 0;
    std::string newFolderPath_;
    bool newFolderEnabled_ = true;
};
