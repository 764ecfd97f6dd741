#include "foundation/windows/edithooks.h"

#include "forms/framework/messages.h"

#include <cstring>

// Process-wide; destroyed only at the end of the process (their destructors are private).
template <class T> struct TEditSingleton {
    T* Object = nullptr;
    T& Get()
    {
        if (Object == nullptr)
            Object = new T();
        return *Object;
    }
    ~TEditSingleton() { delete Object; }
};

static TEditSingleton<TQPXControlDisabler> disabler;
static TEditSingleton<TQPXEditWrapper> wrapper;

static bool IsSeparator(char c)
{
    return c != '\0' && std::strchr(" !\"&'()./:;<=>?[]{|}", c) != nullptr;
}

std::string DeleteWordBeforeCaret(const std::string& text, int caret)
{
    if (caret < 0)
        caret = 0;
    if (caret > static_cast<int>(text.size()))
        caret = static_cast<int>(text.size());
    int i = caret - 1;
    while (i >= 0 && IsSeparator(text[i]))
        --i;
    while (i >= 0 && !IsSeparator(text[i]))
        --i;
    // i is the separator that ends the word (kept), or -1: everything before the caret goes.
    return text.substr(0, static_cast<size_t>(i + 1)) + text.substr(static_cast<size_t>(caret));
}

// --- TQPXControlDisabler ---------------------------------------------------------------------

TQPXControlDisabler::TQPXControlDisabler() : subclasser_(NewSubclasser())
{
}

TQPXControlDisabler::~TQPXControlDisabler()
{
    subclasser_->Release();
}

void TQPXControlDisabler::RegisterEdit(forms::TCustomEdit* edit)
{
    subclasser_->Subclass(edit,
                          [this](forms::TControl* control, forms::TMessage& message, int phase) {
                              return EditMessageHook(control, message, phase);
                          });
    UpdateEditColor(edit);
}

void TQPXControlDisabler::UnregisterEdit(forms::TCustomEdit* edit)
{
    subclasser_->Unsubclass(edit);
}

void TQPXControlDisabler::UpdateEditColor(forms::TCustomEdit* edit)
{
    if (edit->ReadOnly() || !edit->Enabled())
        edit->SetParentColor(true);
    else
        edit->SetColor(forms::clWindow);
}

uint8_t TQPXControlDisabler::EditMessageHook(forms::TControl* control, forms::TMessage& message,
                                             int)
{
    if (message.Msg == forms::CM_ENABLEDCHANGED || message.Msg == EM_SETREADONLY)
        UpdateEditColor(static_cast<forms::TCustomEdit*>(control));
    return scPassOn;
}

// --- TQPXEditWrapper -------------------------------------------------------------------------

TQPXEditWrapper::TQPXEditWrapper() : subclasser_(NewSubclasser())
{
}

TQPXEditWrapper::~TQPXEditWrapper()
{
    subclasser_->Release();
}

void TQPXEditWrapper::RegisterEdit(forms::TCustomEdit* edit)
{
    subclasser_->Subclass(edit, [this](forms::TControl* control, forms::TMessage& message,
                                       int phase) { return EditKeyHook(control, message, phase); });
}

void TQPXEditWrapper::UnregisterEdit(forms::TCustomEdit* edit)
{
    subclasser_->Unsubclass(edit);
}

uint8_t TQPXEditWrapper::EditKeyHook(forms::TControl* control, forms::TMessage& message, int)
{
    if (message.Msg != forms::CM_CHILDKEY || message.WParam != VK_BACK ||
        message.LParam != reinterpret_cast<LPARAM>(control) || GetKeyState(VK_CONTROL) >= 0)
        return scPassOn;
    auto* edit = static_cast<forms::TCustomEdit*>(control);
    const std::string text = edit->Text();
    const int caret = edit->SelStart();
    if (edit->SelLength() == 0 && !text.empty() && caret > 0) {
        const std::string shorter = DeleteWordBeforeCaret(text, caret);
        edit->SetText(shorter);
        edit->SetSelStart(caret - static_cast<int>(text.size() - shorter.size()));
    }
    message.Result = 1;
    return scHandled;
}

TQPXControlDisabler& GetControlDisabler()
{
    return disabler.Get();
}

TQPXEditWrapper& GetEditWrapper()
{
    return wrapper.Get();
}

void InstallEditHooks()
{
    forms::SetEditWindowHooks({
        [](forms::TCustomEdit* edit) {
            GetEditWrapper().RegisterEdit(edit);
            GetControlDisabler().RegisterEdit(edit);
        },
        [](forms::TCustomEdit* edit) {
            GetControlDisabler().UnregisterEdit(edit);
            GetEditWrapper().UnregisterEdit(edit);
        },
    });
}
