// The application object: the message loop and its hooks (keys to controls, hints, idle),
// the application window, terminate procedures and the handling of exceptions that reach a
// window procedure or the loop.
#pragma once

#include "forms/framework/component.h"
#include "forms/framework/controls.h"
#include "runtime/core/handles.h"

#include <exception>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

// The Windows header maps MessageBox to MessageBoxA/W; the application's method keeps the name.
#ifdef MessageBox
#undef MessageBox
#endif

namespace forms {

class TCustomForm;
class TTimer;
class THintWindow;

// A class of hint windows: which it is and how one is made (HintWindowClassOf<T>).
struct THintWindowClass {
    const std::type_info* Type = nullptr;
    THintWindow* (*Create)(TComponent* owner) = nullptr;
};

// What CM_HINTSHOW hands a control (LParam points to it): the control may change it.
struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint HintPos{};
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect{};
    TPoint CursorPos{};
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    std::string HintStr;
    THintWindowClass HintWindowClass; // the process's HintWindowClass() unless changed
    void* HintData = nullptr;
};

using TExceptionEvent = std::function<void(rt::TPersistent* sender, std::exception_ptr error)>;
using TShowHintEvent = std::function<void(std::string& hintStr, bool& canShow, THintInfo& info)>;
using TIdleEvent = std::function<void(rt::TPersistent* sender, bool& done)>;
// A help request (command HELP_CONTEXT with the context as data); callHelp comes in true.
using THelpEvent = std::function<bool(WORD command, int data, bool& callHelp)>;
using TTerminateProc = std::function<bool()>;

class TApplication : public TComponent {
    RT_PUBLISHED
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    // Makes the application window and routes the runtime's unhandled exceptions here.
    void Initialize();
    // Runs the message loop until Terminate; returns at once without a main form.
    void Run();
    // Creates a form owned by the application; the first one becomes the main form.
    template <class T> T* CreateForm()
    {
        T* form = new T(this);
        if (mainForm_ == nullptr)
            mainForm_ = form;
        return form;
    }
    TCustomForm* MainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm* form) { mainForm_ = form; }
    bool MainFormOnTaskBar() const { return mainFormOnTaskBar_; }
    void SetMainFormOnTaskBar(bool value) { mainFormOnTaskBar_ = value; }

    // Dispatches every waiting message, then returns.
    void ProcessMessages();
    // Dispatches one message, or idles and waits for one.
    void HandleMessage();
    // Runs the terminate procedures; when all agree, posts WM_QUIT, which ends Run.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Procedures asked before the program ends; any one returning false keeps it running.
    void AddTerminateProc(TTerminateProc proc);

    // The hidden application window; 0 before Initialize (and in a library).
    HWND Handle() const { return handle_; }
    // The active form's window, else the application window (0 when neither exists): the
    // owner of message boxes.
    HWND ActiveFormHandle() const;
    // The title set, else the program's file name without its extension.
    std::string Title() const;
    void SetTitle(const std::string& title);
    // The program's icon, loaded from a resource of the program by name.
    void LoadIcon(const std::string& resourceName);
    HICON Icon() const { return icon_.Get(); }

    // An exception that reached a window procedure, a timer or the loop: OnException when
    // assigned, else ShowException (silent for EAbort).
    void HandleException(std::exception_ptr error);
    virtual void ShowException(std::exception_ptr error);
    TExceptionEvent OnException;
    TIdleEvent OnIdle;

    // Help for a context id: OnHelp answers (false without a handler). The program's help
    // system plugs itself in there.
    bool HelpContext(int context);
    THelpEvent OnHelp;
    // Help for a keyword: OnHelpKeyword answers (false without a handler).
    bool HelpKeyword(const std::string& keyword);
    std::function<bool(const std::string& keyword)> OnHelpKeyword;

    // Hints.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);
    TColor HintColor() const { return hintColor_; }
    void SetHintColor(TColor value) { hintColor_ = value; }
    int HintPause() const { return hintPause_; }
    void SetHintPause(int value) { hintPause_ = value; }
    int HintShortPause() const { return hintShortPause_; }
    void SetHintShortPause(int value) { hintShortPause_ = value; }
    int HintHidePause() const { return hintHidePause_; }
    void SetHintHidePause(int value) { hintHidePause_ = value; }
    TShowHintEvent OnShowHint;
    // Called by controls on every mouse move over them: starts, moves or cancels the hint.
    void HintMouseMessage(TControl* control, TMessage& message);
    // Shows the hint of the control under the cursor position (screen coordinates) now.
    void ActivateHint(TPoint cursorPos);
    void CancelHint();
    void HideHint();
    // The control whose hint is shown or waited for, and the hint window (null when none).
    TControl* HintControl() const { return hintControl_; }
    THintWindow* HintWindow() const { return hintWindow_; }
    // A control going away must not stay the hint control.
    void ControlDestroyed(TControl* control);

    // A message box owned by the active form (or the application window).
    int MessageBox(const std::string& text, const std::string& caption, UINT flags = MB_OK);

    // Hint handling for threads whose loop is not Run: while Run is not running, the hint
    // operations above go to these hooks instead (each one that is set).
    struct TThreadHintHooks {
        std::function<void(TControl* control, TMessage& message)> MouseMove;
        std::function<void(TPoint cursorPos)> Activate;
        std::function<void(MSG& msg)> CheckMessage;
        std::function<void(int interval, int mode)> StartTimer;
        std::function<void()> StopTimer;
        std::function<void()> Hide;
        std::function<void()> Cancel;
        std::function<void(TControl* control)> ControlDestroyed;
    };
    void SetThreadHintHooks(TThreadHintHooks hooks) { threadHints_ = std::move(hooks); }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    bool ProcessMessage(MSG& msg);
    bool IsKeyMsg(MSG& msg);
    bool IsHintMsg(MSG& msg);
    void Idle();
    void StartHintTimer(int interval, int mode);
    void StopHintTimer();
    void HintTimerExpired();
    void CreateHandle();
    static LRESULT CALLBACK AppWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
    std::string title_;
    rt::TIconHandle icon_;
    TCustomForm* mainForm_ = nullptr;
    bool mainFormOnTaskBar_ = false;
    bool terminated_ = false;
    bool running_ = false;
    std::vector<TTerminateProc> terminateProcs_;
    TThreadHintHooks threadHints_;
    bool showHint_ = true;
    TColor hintColor_ = clInfoBk;
    int hintPause_ = 500;
    int hintShortPause_ = 50;
    int hintHidePause_ = 2500;
    TControl* hintControl_ = nullptr;
    THintWindow* hintWindow_ = nullptr;
    TTimer* hintTimer_ = nullptr;
    int hintTimerMode_ = 0; // 0: show when it fires, 1: hide
    bool hintActive_ = false;
    TRect hintCursorRect_{};
};

// The process-wide application object, made on first use.
TApplication& Application();
// Frees the application's forms and window: the program's last step.
void DoneApplication();

class TMenuItem;
// F1 help for a control: the help of the control or of its nearest parent that has some, asked
// of the application; false when none has help.
bool ShowControlHelp(TControl* control);
// The same for a menu item and the items above it.
bool ShowMenuItemHelp(TMenuItem* item);
// WM_HELP: the help of the menu item or control the help information names (a window of the
// framework, or the nearest such window above it); false when it names nothing with help.
bool ShowHelpFor(const HELPINFO* info);

// The small window that shows a hint.
class THintWindow : public TCustomControl {
    RT_PUBLISHED
public:
    explicit THintWindow(TComponent* owner);
    // The size the hint needs for the text, at most maxWidth wide.
    virtual TRect CalcHintRect(int maxWidth, const std::string& hint);
    // Shows the window at rect (screen coordinates) with the text.
    virtual void ActivateHint(TRect rect, const std::string& hint);
    void ReleaseHandle() { DestroyHandle(); }

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void Dispatch(TMessage& message) override;
};

template <class T> THintWindowClass HintWindowClassOf()
{
    return {&typeid(T), [](TComponent* owner) -> THintWindow* { return new T(owner); }};
}

// The class hints are shown in, THintWindow until set; each hint asks for it in its THintInfo.
THintWindowClass HintWindowClass();
void SetHintWindowClass(THintWindowClass value);

// The hint window for a hint about to show: window itself when it is of the hint's class, else
// a new one of that class owned by owner (window is freed). It takes the hint control's reading
// order.
THintWindow* HintWindowFor(THintWindow* window, const THintInfo& info, TComponent* owner);
// Where the window shows the hint: its size for the text at the hint position; under
// right-to-left alignment moved left by the widest line of the text and 5 pixels.
TRect HintWindowRect(THintWindow& window, const THintInfo& info);

} // namespace forms
