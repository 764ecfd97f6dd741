// Two behaviours every edit of the program gets: its colour follows its state (a read-only or
// disabled edit takes its parent's colour), and Ctrl+Backspace deletes the word before the caret.
#pragma once

#include "foundation/windows/subclass.h"
#include "forms/standardcontrols/stdctrls.h"

#include <string>

// Holds the two singletons until the end of the process.
template <class T> struct TEditSingleton;

class TQPXControlDisabler {
public:
    TQPXControlDisabler();
    TQPXControlDisabler(const TQPXControlDisabler&) = delete;
    TQPXControlDisabler& operator=(const TQPXControlDisabler&) = delete;

    void RegisterEdit(forms::TCustomEdit* edit);
    void UnregisterEdit(forms::TCustomEdit* edit);
    // Read-only or disabled: the parent's colour; otherwise clWindow.
    static void UpdateEditColor(forms::TCustomEdit* edit);

private:
    template <class T> friend struct TEditSingleton;
    ~TQPXControlDisabler();
    uint8_t EditMessageHook(forms::TControl* control, forms::TMessage& message, int phase);
    ISubclasser* subclasser_;
};

class TQPXEditWrapper {
public:
    TQPXEditWrapper();
    TQPXEditWrapper(const TQPXEditWrapper&) = delete;
    TQPXEditWrapper& operator=(const TQPXEditWrapper&) = delete;

    void RegisterEdit(forms::TCustomEdit* edit);
    void UnregisterEdit(forms::TCustomEdit* edit);

private:
    template <class T> friend struct TEditSingleton;
    ~TQPXEditWrapper();
    uint8_t EditKeyHook(forms::TControl* control, forms::TMessage& message, int phase);
    ISubclasser* subclasser_;
};

TQPXControlDisabler& GetControlDisabler();
TQPXEditWrapper& GetEditWrapper();

// The text with the word before the caret (the number of characters before it) removed.
std::string DeleteWordBeforeCaret(const std::string& text, int caret);

// Registers every edit with both singletons when its window is made, and unregisters it when
// the window goes.
void InstallEditHooks();
