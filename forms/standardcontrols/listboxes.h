// Combo boxes and list boxes over the system's COMBOBOX and LISTBOX classes. Their Items keep
// the strings (and an object each) in the control, so they survive window recreation, and
// mirror every change into the window.
#pragma once

#include "forms/framework/forms.h"
#include "runtime/lists/stringlist.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace forms {

// The strings of a combo or list box: kept here, copied into the window while it exists.
class TControlItems : public rt::TStrings {
public:
    // The window messages that add (at an index), delete and empty the window's list.
    struct TListMessages {
        UINT Insert;
        UINT Delete;
        UINT Reset;
    };
    TControlItems(TWinControl& control, TListMessages messages)
        : control_(control), messages_(messages)
    {
    }

    std::string Get(int index) const override;
    int GetCount() const override { return static_cast<int>(items_.size()); }
    rt::TObject* GetObject(int index) const override;
    void Put(int index, const std::string& s) override;
    void PutObject(int index, rt::TObject* object) override;
    void Insert(int index, const std::string& s) override;
    void InsertObject(int index, const std::string& s, rt::TObject* object) override;
    void Delete(int index) override;
    void Clear() override;

    // Fills a new window with the strings.
    void CopyToWindow(HWND window) const;

    // Told of an item inserted (change +1) or deleted (change -1) at an index, or of all items
    // cleared (index -1, change 0), while the control has no window: the control then moves
    // the selection it remembers the way the system control moves its own.
    std::function<void(int index, int change)> OnChangeWithoutWindow;

private:
    void Check(int index, size_t limit) const;
    void ChangedWithoutWindow(int index, int change) const;
    TWinControl& control_;
    TListMessages messages_;
    std::vector<std::pair<std::string, rt::TObject*>> items_;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox;
// Called after a combo box's window was made, and before it is destroyed (also when the combo
// box is freed): lets a layer above give every combo box of the program behaviour of its own.
// Set at start-up; the hooks run on the combo box's own thread.
struct TComboBoxWindowHooks {
    std::function<void(TComboBox* comboBox)> Created;
    std::function<void(TComboBox* comboBox)> Destroying;
};
void SetComboBoxWindowHooks(TComboBoxWindowHooks hooks);

class TComboBox : public TWinControl {
    RT_PUBLISHED
public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;

    rt::TStrings& Items() { return *items_; }
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle value);
    // The selected item, -1 for none. Setting it selects without events.
    int ItemIndex() const;
    void SetItemIndex(int value);
    // How many items the dropped-down list shows at most.
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int value) { dropDownCount_ = value < 1 ? 1 : value; }
    // Typing completes the text to the first item that starts with it.
    bool AutoComplete() const { return autoComplete_; }
    void SetAutoComplete(bool value) { autoComplete_ = value; }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    bool DroppedDown() const;
    void SetDroppedDown(bool value);
    int SelStart() const;
    int SelLength() const;

    // The text changed by typing (OnChange), an item was picked from the list (OnSelect;
    // without one, OnChange), the list opens and closes.
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& message) override;
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();

private:
    void Complete();
    std::unique_ptr<TControlItems> items_;
    TComboBoxStyle style_ = csDropDown;
    int itemIndex_ = -1;
    int dropDownCount_ = 8;
    bool autoComplete_ = true;
    int maxLength_ = 0;
    std::string lastText_;
};

class TListBox : public TWinControl {
    RT_PUBLISHED
public:
    explicit TListBox(TComponent* owner);
    ~TListBox() override;

    rt::TStrings& Items() { return *items_; }
    int Count() const { return items_->GetCount(); }
    // The selected item (the focused one with MultiSelect), -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value);
    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    int SelCount() const;
    void ClearSelection();
    // The item at a client point, -1 when none is there.
    int ItemAtPos(TPoint pos) const;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& message) override;

private:
    std::unique_ptr<TControlItems> items_;
    bool multiSelect_ = false;
    int itemIndex_ = -1;
    std::vector<bool> selection_; // kept across window recreation
};

} // namespace forms
