// "Edit": the toolbar's edit box, a combo box on a panel with the history of what was typed and,
// on request, a splitter that widens or narrows it. Enter fires "OnSubmit", an entry picked from
// the list "OnSelect", a moved splitter "OnResize"; ".Value" is the trimmed text.
#pragma once

#include "forms/standardcontrols/listboxes.h"
#include "toolbar/engine/controls/controlobjects.h"
#include "toolbar/lib/controls/controlsplitter.h"
#include "ui/controls/qpxpanels.h"

namespace toolbarengine {

// The edit box's panel: the input focus it receives goes on to its combo box.
class TQPXInternalEditPanel : public ui::TQPXPanel {
public:
    explicit TQPXInternalEditPanel(forms::TComponent* owner) : ui::TQPXPanel(owner) {}
    forms::TComboBox* ComboBox() const { return comboBox_; }
    void SetComboBox(forms::TComboBox* value) { comboBox_ = value; }

protected:
    void Dispatch(forms::TMessage& message) override;

private:
    forms::TComboBox* comboBox_ = nullptr;
};

// The edit box's combo box. Inside a browser the forms message loop never runs and the keys go
// to the combo box's edit child: its characters and its focus are watched directly, so that
// OnKeyPress sees Enter (and consumes it by clearing the key) and OnEnter runs when the edit
// gets the focus.
class TQPXEditBoxComboBox : public forms::TComboBox {
public:
    explicit TQPXEditBoxComboBox(forms::TComponent* owner) : forms::TComboBox(owner) {}
    ~TQPXEditBoxComboBox() override;
    // The edit child; nil before the window exists.
    HWND EditWindow() const { return edit_; }

protected:
    void CreateWnd() override;
    void DestroyWnd() override;

private:
    static LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR data);
    void Unhook();

    HWND edit_ = nullptr;
};

class TTBEditBox : public TBaseVisualObject {
public:
    using TBaseVisualObject::TBaseVisualObject;
    const char* ClassName() const override { return "TTBEditBox"; }
    // The base, then the combo box and the splitter are put on the panel.
    HRESULT InitializeControl() override;
    // The base, then the automatic completion again.
    void ApplyParams() override;

    TQPXInternalEditPanel* Panel() const;
    TQPXEditBoxComboBox* ComboBox() const { return comboBox_; }
    // Nil without "ShowResizeSplitter".
    toolbarlib::TQPXCustomControlSplitter* Splitter() const { return splitter_; }

protected:
    // Raises for a negative "MaxWidth" or "MinWidth".
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override;
    // The trimmed text.
    rt::Variant GetValue() override;
    HRESULT GetControlActionNames(std::wstring& names) override;
    HRESULT ExecuteControlAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                 rt::Variant& result) override;

private:
    void PublishValue();
    void KeyPress(char& key);
    void Select();
    // The list again from "History", the most recent first.
    void FillHistory();
    void SplitterMoved();

    TQPXEditBoxComboBox* comboBox_ = nullptr;
    toolbarlib::TQPXCustomControlSplitter* splitter_ = nullptr;
};

} // namespace toolbarengine
