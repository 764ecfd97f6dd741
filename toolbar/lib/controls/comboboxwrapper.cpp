// The combo box wrapper: word deletion on Ctrl+Backspace.
#include "toolbar/lib/controls/comboboxwrapper.h"

#include "foundation/windows/edithooks.h"
#include "forms/framework/messages.h"

namespace toolbarlib {

template <class T> struct TWrapperSingleton {
    std::mutex Lock;
    T* Object = nullptr;
    T& Get()
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Object == nullptr)
            Object = new T();
        return *Object;
    }
    ~TWrapperSingleton() { delete Object; }
};

namespace {

TWrapperSingleton<TQPXComboBoxWrapper> wrapper;

} // namespace

TQPXComboBoxWrapper::TQPXComboBoxWrapper() : subclasser_(NewSubclasser())
{
}

TQPXComboBoxWrapper::~TQPXComboBoxWrapper()
{
    subclasser_->Release();
}

void TQPXComboBoxWrapper::RegisterComboBox(forms::TComboBox* comboBox)
{
    std::lock_guard<std::mutex> guard(lock_);
    subclasser_->Subclass(comboBox, [this](forms::TControl* control, forms::TMessage& message,
                                           int phase) { return KeyHook(control, message, phase); });
}

void TQPXComboBoxWrapper::UnregisterComboBox(forms::TComboBox* comboBox)
{
    std::lock_guard<std::mutex> guard(lock_);
    subclasser_->Unsubclass(comboBox);
}

bool TQPXComboBoxWrapper::IsRegistered(forms::TComboBox* comboBox)
{
    std::lock_guard<std::mutex> guard(lock_);
    return subclasser_->IsSubclassed(comboBox);
}

uint8_t TQPXComboBoxWrapper::KeyHook(forms::TControl* control, forms::TMessage& message, int)
{
    // The combo box sends itself this notice when its edit gets Backspace.
    if (message.Msg != forms::CM_CHILDKEY || message.WParam != VK_BACK ||
        message.LParam != reinterpret_cast<LPARAM>(control) || GetKeyState(VK_CONTROL) >= 0)
        return scPassOn;
    auto* comboBox = static_cast<forms::TComboBox*>(control);
    const std::string text = comboBox->Text();
    const int caret = comboBox->SelStart();
    if (comboBox->SelLength() == 0 && !text.empty() && caret > 0) {
        const std::string shorter = DeleteWordBeforeCaret(text, caret);
        comboBox->SetText(shorter);
        const int position = caret - static_cast<int>(text.size() - shorter.size());
        SendMessageA(comboBox->Handle(), CB_SETEDITSEL, 0, MAKELPARAM(position, position));
        if (comboBox->OnChange)
            comboBox->OnChange(comboBox);
    }
    // Consumed either way: Ctrl+Backspace never reaches the combo box's own key handling.
    message.Result = 1;
    return scHandled;
}

TQPXComboBoxWrapper& GetComboBoxWrapper()
{
    return wrapper.Get();
}

void InstallComboBoxHooks()
{
    forms::SetComboBoxWindowHooks({
        [](forms::TComboBox* comboBox) { GetComboBoxWrapper().RegisterComboBox(comboBox); },
        [](forms::TComboBox* comboBox) { GetComboBoxWrapper().UnregisterComboBox(comboBox); },
    });
}

} // namespace toolbarlib
