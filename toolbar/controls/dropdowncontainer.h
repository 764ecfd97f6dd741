// The drop-down container: a borderless top-level popup that hosts one control below the
// toolbar. It can be resized with its grip, closes itself when the user clicks or moves the
// focus elsewhere, and scrolls with the mouse wheel. The browser kind also lets the hosted page
// see its keyboard accelerators.
//
// Outside clicks and the page's keyboard messages reach a container through per-thread hooks
// (WH_MOUSE, WH_GETMESSAGE) that send a registered message to the container their thread has
// registered; every browser window's thread has its own.
#pragma once

#include "forms/framework/timers.h"
#include "runtime/com/com.h"
#include "toolbar/lib/controls/dropdownpanel.h"

#include <oleidl.h>

#include <functional>
#include <memory>

class TQPXWindowHookEx;

namespace toolbarcontrols {

class TQPXDropDownContainer : public toolbarlib::TQPXDropDownControl {
    RT_PUBLISHED
public:
    // The control to host (nil: none).
    using TControlProvider = std::function<forms::TWinControl*()>;

    // Hidden, with the given window as its parent window until it pops up.
    TQPXDropDownContainer(forms::TComponent* owner, HWND parentWindow);
    // A container freed while shown lets go of both hooks and both registrations first: a hook
    // left behind would send the thread's next click to a freed window. A hosted control stays
    // its provider's.
    ~TQPXDropDownContainer() override;

    // "HOOKDROPDOWNMOUSECLICKMESSAGE" and "HOOKDROPDOWNMESSAGESMESSAGE".
    static UINT MouseClickMessage();
    static UINT HookedMessagesMessage();

    bool AutoClose() const { return autoClose_; }
    // True also sets FocusOnShow.
    void SetAutoClose(bool value);
    bool FocusOnShow() const { return focusOnShow_; }
    // Stays True while AutoClose is.
    void SetFocusOnShow(bool value) { focusOnShow_ = value || autoClose_; }
    // The size grip and the strip it sits in.
    bool CanResize() const { return Resizable(); }
    void SetCanResize(bool value) { SetResizable(value); }
    void SetControlProvider(TControlProvider provider) { provider_ = std::move(provider); }

    bool Shown() const { return shown_; }
    // The window that had the focus when the container was shown (FocusOnShow only).
    HWND FocusWindow() const { return focusWindow_; }
    TQPXWindowHookEx* MouseHook() const { return mouseHook_; }
    TQPXWindowHookEx* MessageHook() const { return messageHook_; }
    forms::TTimer& FocusTimer() { return *focusTimer_; }

    // Shows the container at the screen point, kept inside the work area. On a shown container
    // it only registers the outside-click hook again.
    void Popup(int x, int y);
    // Hides it; removes both hooks, and detaches the control.
    void CloseUp();
    // The control becomes a visible, client-aligned child; the focus stays where it was unless
    // FocusOnShow.
    virtual void AttachControl();
    // The control becomes invisible and parentless.
    virtual void DetachControl();
    // Whether a click on the window, or the focus in it, leaves the container open.
    bool KeepsOpen(HWND window);
    // The thread's message hook and this container's registration for it go.
    void RemoveMessageHook();
    // The container whose message the hook passes on: a negative answer lets the hook call the
    // next hook, anything else is the hook's answer. The base answers -1.
    virtual LRESULT HandleHookedMessage(WPARAM hookWParam, LPARAM hookLParam);

    // The calling thread's registered containers (nil: none).
    static TQPXDropDownContainer* MouseHookContainer();
    static TQPXDropDownContainer* MessageHookContainer();

    void SetFocus() override;

protected:
    void CreateParams(forms::TCreateParams& params) override;
    void Dispatch(forms::TMessage& message) override;
    // This container receives the thread's keyboard messages from now on.
    void InstallMessageHook();
    forms::TWinControl* HostedControl() const { return provider_ ? provider_() : nullptr; }

private:
    void InstallMouseHook();
    void RemoveMouseHook();
    void FocusTimerTick();
    static LRESULT MouseHookProc(void* object, int code, WPARAM wParam, LPARAM lParam);
    static LRESULT MessageHookProc(void* object, int code, WPARAM wParam, LPARAM lParam);

    bool autoClose_ = true;
    bool focusOnShow_ = true;
    bool shown_ = false;
    HWND focusWindow_ = nullptr;
    TQPXWindowHookEx* mouseHook_ = nullptr;
    TQPXWindowHookEx* messageHook_ = nullptr;
    TControlProvider provider_;
    std::unique_ptr<forms::TTimer> focusTimer_;
};

// The container of a web browser: while the page has the focus, the thread's keyboard messages
// pass the browser's accelerator translation first.
class TQPXIEDropDownContainer : public TQPXDropDownContainer {
    RT_PUBLISHED
public:
    // The hosted browser's in-place active object (nil: none).
    using TActiveObjectProvider = std::function<rt::ComPtr<IOleInPlaceActiveObject>()>;

    TQPXIEDropDownContainer(forms::TComponent* owner, HWND parentWindow);
    ~TQPXIEDropDownContainer() override;

    void SetActiveObjectProvider(TActiveObjectProvider provider)
    {
        activeObject_ = std::move(provider);
    }
    // The page's window (the first child of the first child of the hosted control's window)
    // whose focus changes this container follows; nil while none is watched.
    HWND PageWindow() const { return pageWindow_; }

    void AttachControl() override;
    void DetachControl() override;
    // Keyboard messages answer 1, or for key downs and ups the in-place object's
    // TranslateAccelerator of {focus window, message, key, 1}; the keys the page handles itself
    // (Enter, Escape, Backspace, the arrows and the like) go with key 0.
    LRESULT HandleHookedMessage(WPARAM hookWParam, LPARAM hookLParam) override;

private:
    void RestorePageWindow();
    static LRESULT PageWindowProc(void* object, UINT message, WPARAM wParam, LPARAM lParam);

    TActiveObjectProvider activeObject_;
    HWND pageWindow_ = nullptr;
    WNDPROC pageThunk_ = nullptr;
    WNDPROC previousPageProc_ = nullptr;
};

} // namespace toolbarcontrols
