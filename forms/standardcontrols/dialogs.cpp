// Message boxes and the system's file and folder dialogs, behind the replaceable dialog path.
#include "forms/standardcontrols/dialogs.h"

#include "forms/framework/application.h"
#include "forms/standardcontrols/stdctrls.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <commdlg.h>
#include <shlobj.h>

#include <vector>

namespace forms {

RT_PUBLISH(TOpenDialog, TComponent)
RT_PUBLISH(TSaveDialog, TOpenDialog)

namespace {

rt::TSeam<std::function<HWND()>> dialogOwnerHook;
rt::TSeam<TDialogHook> dialogHook;

const char* TypeCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    default:
        return nullptr;
    }
}

UINT TypeIcon(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return MB_ICONWARNING;
    case mtError:
        return MB_ICONERROR;
    case mtInformation:
        return MB_ICONINFORMATION;
    case mtConfirmation:
        return MB_ICONQUESTION;
    default:
        return 0;
    }
}

// The message box's button set that covers the buttons asked for best.
UINT ButtonFlags(TMsgDlgButtons buttons)
{
    auto has = [buttons](TMsgDlgBtn button) { return (buttons & MsgDlgBtn(button)) != 0; };
    if (has(mbYes) || has(mbNo) || has(mbYesToAll) || has(mbNoToAll) || has(mbAll))
        return has(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    if (has(mbAbort) || has(mbIgnore))
        return MB_ABORTRETRYIGNORE;
    if (has(mbRetry))
        return MB_RETRYCANCEL;
    if (has(mbCancel))
        return MB_OKCANCEL;
    return MB_OK;
}

TDialogAnswer ShowMessageBox(const TDialogRequest& request)
{
    UINT flags = ButtonFlags(request.Buttons) | TypeIcon(request.Type);
    if (request.Buttons & MsgDlgBtn(mbHelp))
        flags |= MB_HELP;
    const int result = MessageBoxA(Application().ActiveFormHandle(), request.Text.c_str(),
                                   request.Caption.c_str(), flags | MB_TASKMODAL);
    return {result == 0 ? mrCancel : result, {}};
}

DWORD FileFlags(TOpenOptions options)
{
    DWORD flags = OFN_EXPLORER;
    const struct {
        TOpenOption Option;
        DWORD Flag;
    } map[] = {{ofReadOnly, OFN_READONLY},           {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
               {ofHideReadOnly, OFN_HIDEREADONLY},   {ofNoChangeDir, OFN_NOCHANGEDIR},
               {ofPathMustExist, OFN_PATHMUSTEXIST}, {ofFileMustExist, OFN_FILEMUSTEXIST},
               {ofCreatePrompt, OFN_CREATEPROMPT},   {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN},
               {ofEnableSizing, OFN_ENABLESIZING}};
    for (const auto& entry : map)
        if (options & entry.Option)
            flags |= entry.Flag;
    return flags;
}

struct TFileRequest {
    TDialogRequest Request;
    int FilterIndex = 1;
    TOpenOptions Options = 0;
};

TDialogAnswer ShowFileDialog(const TFileRequest& file)
{
    const TDialogRequest& request = file.Request;
    // "Name|*.ext|..." becomes the dialog's list of zero-terminated pairs.
    std::string filter = request.Filter;
    for (char& c : filter)
        if (c == '|')
            c = '\0';
    filter.append(2, '\0');
    std::vector<char> name(32 * 1024, '\0');
    request.FileName.copy(name.data(), name.size() - 1);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    const std::function<HWND()> owner = dialogOwnerHook.Get();
    ofn.hwndOwner = owner ? owner() : Application().ActiveFormHandle();
    ofn.lpstrFilter = request.Filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(file.FilterIndex);
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrInitialDir = request.InitialDir.empty() ? nullptr : request.InitialDir.c_str();
    ofn.lpstrTitle = request.Caption.empty() ? nullptr : request.Caption.c_str();
    ofn.lpstrDefExt = request.DefaultExt.empty() ? nullptr : request.DefaultExt.c_str();
    ofn.Flags = FileFlags(file.Options);
    const BOOL ok = request.Kind == dkSaveFile ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (!ok)
        return {mrCancel, {}};
    return {mrOk, name.data()};
}

int CALLBACK BrowseCallback(HWND window, UINT msg, LPARAM, LPARAM data)
{
    if (msg == BFFM_INITIALIZED && data != 0)
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

TDialogAnswer ShowFolderDialog(const TDialogRequest& request)
{
    // The dialog's new style needs OLE on this thread; a thread that has it keeps its own.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    struct TUninit {
        bool Active;
        ~TUninit()
        {
            if (Active)
                CoUninitialize();
        }
    } uninit{SUCCEEDED(init)};
    PIDLIST_ABSOLUTE root = nullptr;
    if (!request.InitialDir.empty()) {
        const std::wstring wide = rt::AnsiToWide(request.InitialDir);
        if (FAILED(SHParseDisplayName(wide.c_str(), nullptr, &root, 0, nullptr)))
            root = nullptr;
    }
    BROWSEINFOA info{};
    char display[MAX_PATH] = {};
    info.hwndOwner = Application().ActiveFormHandle();
    info.pidlRoot = root;
    info.pszDisplayName = display;
    info.lpszTitle = request.Text.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = &BrowseCallback;
    info.lParam = request.FileName.empty() ? 0 : reinterpret_cast<LPARAM>(request.FileName.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    if (root != nullptr)
        CoTaskMemFree(root);
    if (chosen == nullptr)
        return {mrCancel, {}};
    char path[MAX_PATH] = {};
    const BOOL ok = SHGetPathFromIDListA(chosen, path);
    CoTaskMemFree(chosen);
    if (!ok)
        return {mrCancel, {}};
    return {mrOk, path};
}

// The input box: prompt, edit and the two buttons on a small dialog form.
TDialogAnswer ShowInputBox(const TDialogRequest& request)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsDialog);
    form.SetPosition(poScreenCenter);
    form.SetCaption(request.Caption);
    form.SetClientWidth(300);
    form.SetClientHeight(96);
    auto* prompt = new TLabel(&form);
    prompt->SetParent(&form);
    prompt->SetBounds(8, 8, 284, 13);
    prompt->SetCaption(request.Text);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(8, 26, 284, 21);
    edit->SetCaption(request.FileName);
    prompt->SetFocusControl(edit);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetBounds(136, 62, 75, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = new TButton(&form);
    cancel->SetParent(&form);
    cancel->SetBounds(217, 62, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    form.SetActiveControl(edit);
    edit->SelectAll();
    if (form.ShowModal() != mrOk)
        return {mrCancel, {}};
    return {mrOk, edit->Caption()};
}

} // namespace

TDialogHook SetDialogHook(TDialogHook hook)
{
    return dialogHook.Set(std::move(hook));
}

TDialogAnswer ExecuteDialog(const TDialogRequest& request)
{
    if (const TDialogHook hook = dialogHook.Get())
        return hook(request);
    switch (request.Kind) {
    case dkMessage:
        return ShowMessageBox(request);
    case dkFolder:
        return ShowFolderDialog(request);
    case dkInputQuery:
        return ShowInputBox(request);
    default:
        return ShowFileDialog({request, 1, ofHideReadOnly | ofEnableSizing});
    }
}

TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
                        int /*helpContext*/)
{
    TDialogRequest request;
    request.Kind = dkMessage;
    const char* caption = TypeCaption(type);
    request.Caption = caption != nullptr ? caption : Application().Title();
    request.Text = message;
    request.Type = type;
    request.Buttons = buttons;
    return ExecuteDialog(request).Result;
}

void ShowMessage(const std::string& message)
{
    MessageDlg(message, mtCustom, MsgDlgBtn(mbOK));
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    TDialogRequest request;
    request.Kind = dkInputQuery;
    request.Caption = caption;
    request.Text = prompt;
    request.FileName = value;
    const TDialogAnswer answer = ExecuteDialog(request);
    if (answer.Result != mrOk)
        return false;
    value = answer.FileName;
    return true;
}

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner)
{
}

bool TOpenDialog::DoExecute(TDialogKind kind)
{
    TFileRequest file;
    file.Request.Kind = kind;
    file.Request.Caption = Title;
    file.Request.Filter = Filter;
    file.Request.DefaultExt = DefaultExt;
    file.Request.FileName = FileName;
    file.Request.InitialDir = InitialDir;
    file.FilterIndex = FilterIndex;
    file.Options = Options;
    const TDialogHook hook = dialogHook.Get();
    const TDialogAnswer answer = hook ? hook(file.Request) : ShowFileDialog(file);
    if (answer.Result != mrOk)
        return false;
    FileName = answer.FileName;
    return true;
}

bool TOpenDialog::Execute()
{
    return DoExecute(dkOpenFile);
}
bool TSaveDialog::Execute()
{
    return DoExecute(dkSaveFile);
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory)
{
    TDialogRequest request;
    request.Kind = dkFolder;
    request.Caption = Application().Title();
    request.Text = caption;
    request.InitialDir = root;
    request.FileName = directory;
    const TDialogAnswer answer = ExecuteDialog(request);
    if (answer.Result != mrOk)
        return false;
    directory = answer.FileName;
    return true;
}

std::function<HWND()> SetDialogOwnerHook(std::function<HWND()> hook)
{
    return dialogOwnerHook.Set(std::move(hook));
}

} // namespace forms
