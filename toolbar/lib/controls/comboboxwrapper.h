// Ctrl+Backspace deletes the word before the caret in the edit of every combo box of the
// library: each combo box registers itself with the wrapper when its window is made
// (InstallComboBoxHooks), so the toolbar's combo boxes need no code of their own.
#pragma once

#include "foundation/windows/subclass.h"
#include "forms/standardcontrols/listboxes.h"

#include <mutex>

namespace toolbarlib {

template <class T> struct TWrapperSingleton;

// Process-wide: made on first use, freed when the library is unloaded (its destructor is not
// for anyone else).
class TQPXComboBoxWrapper {
public:
    TQPXComboBoxWrapper(const TQPXComboBoxWrapper&) = delete;
    TQPXComboBoxWrapper& operator=(const TQPXComboBoxWrapper&) = delete;

    // Subclasses the combo box (on the calling thread, which must be the combo box's).
    void RegisterComboBox(forms::TComboBox* comboBox);
    void UnregisterComboBox(forms::TComboBox* comboBox);
    bool IsRegistered(forms::TComboBox* comboBox);

private:
    template <class T> friend struct TWrapperSingleton;
    TQPXComboBoxWrapper();
    ~TQPXComboBoxWrapper();
    uint8_t KeyHook(forms::TControl* control, forms::TMessage& message, int phase);

    ISubclasser* subclasser_;
    // The subclasser's bookkeeping is shared by the threads that register combo boxes.
    std::mutex lock_;
};

TQPXComboBoxWrapper& GetComboBoxWrapper();

// Registers every combo box with the wrapper when its window is made and unregisters it before
// the window goes. Called by the library's start-up (never from DllMain) and by tests.
void InstallComboBoxHooks();

} // namespace toolbarlib
