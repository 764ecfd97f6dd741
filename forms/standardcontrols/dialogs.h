// Message boxes and the system's file and folder dialogs, behind one replaceable path: a program
// shows the real dialogs; a test installs a hook that answers them at once and sees what was
// asked (and may fail when a dialog shows that it did not expect).
#pragma once

#include "forms/framework/component.h"
#include "forms/framework/forms.h"

#include <cstdint>
#include <functional>
#include <string>

namespace forms {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
using TMsgDlgButtons = uint32_t;
constexpr TMsgDlgButtons MsgDlgBtn(TMsgDlgBtn button)
{
    return TMsgDlgButtons(1) << button;
}
constexpr TMsgDlgButtons mbYesNo = MsgDlgBtn(mbYes) | MsgDlgBtn(mbNo);
constexpr TMsgDlgButtons mbYesNoCancel = mbYesNo | MsgDlgBtn(mbCancel);
constexpr TMsgDlgButtons mbOKCancel = MsgDlgBtn(mbOK) | MsgDlgBtn(mbCancel);
constexpr TMsgDlgButtons mbAbortRetryIgnore =
    MsgDlgBtn(mbAbort) | MsgDlgBtn(mbRetry) | MsgDlgBtn(mbIgnore);

// What a dialog asks; a hook sees it before (instead of) the real dialog.
enum TDialogKind { dkMessage, dkOpenFile, dkSaveFile, dkFolder, dkInputQuery };
struct TDialogRequest {
    TDialogKind Kind = dkMessage;
    std::string Caption;
    std::string Text; // the message; the folder dialog's and the input box's prompt
    TMsgDlgType Type = mtCustom;
    TMsgDlgButtons Buttons = 0;
    // File dialogs: filter ("Text files|*.txt|All|*.*"), default extension, proposed name
    // (the folder dialog: the folder it starts in; the input box: the proposed value), the
    // folder to start in.
    std::string Filter;
    std::string DefaultExt;
    std::string FileName;
    std::string InitialDir;
};
// A message answers with its modal result; a file or folder dialog with mrOk and the chosen
// name, or with mrCancel; an input box with mrOk and the text entered, or with mrCancel.
struct TDialogAnswer {
    TModalResult Result = mrCancel;
    std::string FileName;
};
using TDialogHook = std::function<TDialogAnswer(const TDialogRequest& request)>;
// Routes every dialog below to the hook; an empty hook restores the real dialogs.
TDialogHook SetDialogHook(TDialogHook hook);
// The owner window of the open and save dialogs; without a hook the active form's window.
std::function<HWND()> SetDialogOwnerHook(std::function<HWND()> hook);
// Shows a dialog through the hook, or the real one. The dialogs below all come here.
TDialogAnswer ExecuteDialog(const TDialogRequest& request);

// A message box with the type's caption ("Warning", "Error", "Information", "Confirm"; the
// application's title for mtCustom) and icon; answers the pressed button's modal result.
// Buttons the system's message box has no set for fall back to the nearest set it has.
TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext = 0);
// An OK box with the application's title.
void ShowMessage(const std::string& message);

enum TOpenOption : uint32_t {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofPathMustExist = 1u << 4,
    ofFileMustExist = 1u << 5,
    ofCreatePrompt = 1u << 6,
    ofNoReadOnlyReturn = 1u << 7,
    ofEnableSizing = 1u << 8,
};
using TOpenOptions = uint32_t;

// An input box with OK and Cancel: true with value set to the text entered when the user
// pressed OK; value starts as the proposed text.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);

// The system's open dialog (GetOpenFileName); TSaveDialog is its save counterpart.
class TOpenDialog : public TComponent {
    RT_PUBLISHED
public:
    explicit TOpenDialog(TComponent* owner);
    // Shows the dialog; true with FileName set when the user chose a file.
    virtual bool Execute();

    std::string FileName;
    std::string Filter;
    int FilterIndex = 1;
    std::string DefaultExt;
    std::string InitialDir;
    std::string Title;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

protected:
    bool DoExecute(TDialogKind kind);
};

class TSaveDialog : public TOpenDialog {
    RT_PUBLISHED
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
    bool Execute() override;
};

// The shell's folder dialog: true with directory set to the chosen folder. The dialog starts
// in directory when it names a folder.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);

} // namespace forms
