// Preference controls: each joins one runtime control of the preferences definition to one
// visual control on a page of the Options dialog. It shows what the definition computes,
// publishes the edited value as the named value "<control id>.Value", fires the definition's
// events and offers the action "<control id>.Refresh" while its page lives. Check boxes,
// hyperlinks and groups build their visual control here; the other kinds host a ready-made
// frame (preferenceframes.h).
#pragma once

#include "runtime/com/com.h"
#include "runtime/variants/variant.h"
#include "toolbar/engine/actionbase/actions.h"
#include "toolbar/engine/runtimecontrols/kvocontrols.h"
#include "ui/controls/qpxpanels.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace forms {
class TControl;
class TLabel;
} // namespace forms

namespace ui {
class TCheckBox95;
class THyperLink;
} // namespace ui

namespace toolbarcontrols {

struct IPreferencesControl : public IUnknown {
    virtual HRESULT RegisterActions() = 0;
    virtual HRESULT UnregisterActions() = 0;
    virtual HRESULT Save() = 0;
    // The visual control (owned by the preference control); nil when it has none.
    virtual forms::TControl* GetControl() = 0;
    virtual toolbarengine::IKVOControlInternal* GetControlLink() = 0;
};

} // namespace toolbarcontrols

RT_DECLARE_UUID(toolbarcontrols::IPreferencesControl, "425A7B9D-8E31-44E2-BC79-79C2B1C6D6B5")

namespace toolbarcontrols {

// A panel whose window starts as a child of a window outside the framework (the page's dock
// panel) until it gets a parent control.
class TQPXParentedPanel : public ui::TQPXPanel {
    RT_PUBLISHED
public:
    TQPXParentedPanel(forms::TComponent* owner, HWND parentWindow);
};

class TBasePreferencesControl
    : public rt::TInterfacedObject<IPreferencesControl, toolbarengine::IActions> {
public:
    // The control link must offer IKVOControlInternal (the engine's runtime controls do); the
    // visual control is made by Initialize, which the class table's creation calls.
    TBasePreferencesControl(toolbarengine::IKVOControl* link, HWND parentWindow);
    ~TBasePreferencesControl() override;

    // Makes the visual control (and, for parents, the children).
    virtual void Initialize();

    // IPreferencesControl
    HRESULT RegisterActions() override;
    HRESULT UnregisterActions() override;
    // The value as "<id>.Value", then "OnSavePreferences" (a failure is only traced).
    HRESULT Save() override;
    forms::TControl* GetControl() override { return control_; }
    toolbarengine::IKVOControlInternal* GetControlLink() override { return link_.Get(); }

    // IActions: "Refresh".
    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR name) override;

    HWND ParentWindow() const { return parentWindow_; }

protected:
    // The value to publish; the base publishes an empty text.
    virtual void GetValue(rt::Variant& value);
    virtual forms::TControl* CreateControl();
    virtual void Refresh();

    // Gives the visual control away (nil), freeing the one held before.
    void ReplaceControl(forms::TControl* control);

private:
    forms::TControl* control_ = nullptr;
    rt::ComPtr<toolbarengine::IKVOControlInternal> link_;
    HWND parentWindow_;
};

// A preference control with nested preference controls, made once from the runtime control's
// children of the known TYPEs.
class TParentPreferencesControl : public TBasePreferencesControl {
public:
    using TBasePreferencesControl::TBasePreferencesControl;
    ~TParentPreferencesControl() override;

    void Initialize() override;
    // Itself, then each child in order.
    HRESULT Save() override;

    int ChildCount() const { return static_cast<int>(children_.size()); }
    IPreferencesControl* Child(int index) const { return children_.at(index).Get(); }

protected:
    virtual void ClearChildren();
    virtual void AddChild(IPreferencesControl* child);
    virtual void CreateChildren();

private:
    std::vector<rt::ComPtr<IPreferencesControl>> children_;
    bool childrenCreated_ = false;
};

// Children in ColCount columns under a bold caption; a ColCount below 1 counts as 1.
class TGroupPreferencesControl : public TParentPreferencesControl {
public:
    using TParentPreferencesControl::TParentPreferencesControl;

    HRESULT RegisterActions() override;
    HRESULT UnregisterActions() override;

    void Layout();
    int ColumnCount() const { return colCount_; }
    int LayoutCount() const { return layoutCount_; }
    forms::TLabel* CaptionLabel() const { return label_; }

protected:
    forms::TControl* CreateControl() override;
    void AddChild(IPreferencesControl* child) override;
    void CreateChildren() override;

private:
    int colCount_ = 1;
    forms::TLabel* label_ = nullptr; // owned by the panel
    int lockCount_ = 0;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    int layoutCount_ = 0;
};

class TCheckboxPreferencesControl : public TBasePreferencesControl {
public:
    using TBasePreferencesControl::TBasePreferencesControl;
    ui::TCheckBox95* CheckBox() const;

protected:
    forms::TControl* CreateControl() override;
    void GetValue(rt::Variant& value) override;
    // Enabled from the definition again.
    void Refresh() override;

private:
    void Changed();
};

class THyperlinkPreferencesControl : public TBasePreferencesControl {
public:
    using TBasePreferencesControl::TBasePreferencesControl;
    ui::THyperLink* Link() const;

protected:
    forms::TControl* CreateControl() override;
};

// The class of an element TYPE (ignoring case): makes the preference control over the runtime
// control with the parent window; nil for a TYPE outside the table.
using TPreferencesControlClass =
    rt::ComPtr<IPreferencesControl> (*)(toolbarengine::IKVOControl* link, HWND parentWindow);
TPreferencesControlClass GetPreferencesControlClass(const std::wstring& type);

// The runtime control's TYPE ("" when it cannot tell).
std::wstring ControlType(toolbarengine::IKVOControl* control);

} // namespace toolbarcontrols
