// The list view over comctl32 (report, list and icon styles): columns, rows with a caption,
// sub-item texts, an image index and a data pointer, selection, sorting and the events rows
// need. Rows are objects of the control, so they survive window recreation.
#pragma once

#include "forms/standardcontrols/comctrls.h"
#include "forms/framework/panels.h"
#include "runtime/lists/stringlist.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace forms {

class TListView;

class TListColumn {
public:
    TListColumn(TListView& owner) : owner_(owner) {}
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    int Width() const;
    void SetWidth(int value);
    // The user cannot drag the column narrower than this (0: no limit).
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    int Index() const;

private:
    friend class TListView;
    void Apply();
    TListView& owner_;
    std::string caption_;
    int width_ = 50;
    int minWidth_ = 0;
    TAlignment alignment_ = taLeftJustify;
};

// A row is a runtime object, so that lists of objects can point at it.
class TListItem : public rt::TObject {
public:
    TListItem(TListView& owner);
    ~TListItem() override;
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    TListView& ListView() const { return owner_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    // The texts of the columns after the first.
    rt::TStrings& SubItems() { return *subItems_; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    void* Data() const { return data_; }
    void SetData(void* value) { data_ = value; }
    bool Selected() const;
    void SetSelected(bool value);
    bool Focused() const;
    void SetFocused(bool value);
    int Index() const;
    void Delete();
    void MakeVisible(bool partialOk);
    // The row's rectangle in the list's client area.
    TRect DisplayRect() const;

private:
    friend class TListView;
    friend class TListItems;
    void InsertIntoWindow(int index);
    void ApplyText(int column);
    void SetState(UINT state, UINT mask);
    bool HasState(UINT state) const;

    TListView& owner_;
    std::string caption_;
    std::unique_ptr<rt::TStringList> subItems_;
    int imageIndex_ = -1;
    void* data_ = nullptr;
    UINT savedState_ = 0; // selection and focus while there is no window
};

class TListItems {
public:
    explicit TListItems(TListView& owner) : owner_(owner) {}
    int Count() const { return static_cast<int>(items_.size()); }
    TListItem* Item(int index) const;
    TListItem* Add();
    TListItem* Insert(int index);
    void Delete(int index);
    // Deletes every row (OnDeletion runs for each).
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    int IndexOf(const TListItem* item) const;

private:
    friend class TListView;
    friend class TListItem;
    TListView& owner_;
    std::vector<std::unique_ptr<TListItem>> items_;
    int updateCount_ = 0;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TItemChange { ctText, ctImage, ctState };

using TLVDeletedEvent = std::function<void(rt::TPersistent* sender, TListItem* item)>;
using TLVChangeEvent =
    std::function<void(rt::TPersistent* sender, TListItem* item, TItemChange change)>;
using TLVCompareEvent = std::function<void(rt::TPersistent* sender, TListItem* item1,
                                           TListItem* item2, intptr_t data, int& compare)>;

class TListView : public TWinControl {
    RT_PUBLISHED
public:
    explicit TListView(TComponent* owner);
    ~TListView() override;

    TListItems& Items() { return *items_; }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TListColumn* Columns(int index) const { return columns_.at(static_cast<size_t>(index)).get(); }
    TListColumn* AddColumn();

    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle value) { SetStyleValue(viewStyle_, value); }
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value) { SetStyleValue(multiSelect_, value); }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { SetStyleValue(readOnly_, value); }
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value) { SetStyleValue(hideSelection_, value); }
    bool ColumnClick() const { return columnClick_; }
    void SetColumnClick(bool value) { SetStyleValue(columnClick_, value); }
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool value);
    // Rows are kept in order: by OnCompare when set, else by caption (stText, stBoth) or by
    // data (stData, stBoth).
    TSortType SortType() const { return sortType_; }
    void SetSortType(TSortType value);
    void AlphaSort();
    // The rows' icons in the small-icon and report styles (not owned; the list must outlive the
    // view or be taken away first). A new window gets them again.
    TCustomImageList* SmallImages() const { return smallImages_; }
    void SetSmallImages(TCustomImageList* value);

    // The first selected row, null when none; the next selected one after item.
    TListItem* Selected() const;
    void SetSelected(TListItem* item);
    TListItem* GetNextSelected(TListItem* after) const;
    int SelCount() const;
    void ClearSelection();
    void SelectAll();
    TListItem* ItemFocused() const;
    TListItem* GetItemAt(int x, int y);

    TLVChangeEvent OnChange;
    TLVCompareEvent OnCompare;
    TLVDeletedEvent OnDeletion;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& message) override;
    virtual int CompareItems(TListItem* item1, TListItem* item2);

private:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumn;
    template <class T> void SetStyleValue(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        RecreateWnd();
    }
    void CNNotify(TMessage& message);
    void SortIfNeeded();
    // The window's sort callback: the order of two rows.
    static int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM view);
    HWND Window() const { return const_cast<TListView*>(this)->Handle(); }

    std::unique_ptr<TListItems> items_;
    std::vector<std::unique_ptr<TListColumn>> columns_;
    TViewStyle viewStyle_ = vsIcon;
    bool multiSelect_ = false;
    bool readOnly_ = false;
    bool hideSelection_ = true;
    bool columnClick_ = true;
    bool rowSelect_ = false;
    TSortType sortType_ = stNone;
    bool reordering_ = false;
    TCustomImageList* smallImages_ = nullptr;
};

} // namespace forms
