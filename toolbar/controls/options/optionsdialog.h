// The toolbar's Options dialog, built at run time from the preferences definition: one skinned
// tab and one page per top-level "Section", the section's preference controls on its page.
// Pages load on their first activation; only loaded pages are validated (OK, last page first)
// and saved (SavePages, last page first), so a section the user never opened keeps its values.
#pragma once

#include "forms/framework/forms.h"
#include "forms/drawing/icon.h"
#include "toolbar/controls/options/optionpages.h"
#include "toolbar/engine/runtimecontrols/kvocontrols.h"
#include "toolbar/lib/skinning/skinnedcontrols.h"
#include "toolbar/lib/skinning/toolbarskins.h"

#include <memory>
#include <string>
#include <vector>

namespace forms {
class TButton;
class TPanel;
} // namespace forms

namespace toolbarcontrols {

// An option frame registered with a dialog; it owns the icon of its tab.
struct TRegisteredOptionFrame {
    std::unique_ptr<forms::TIcon> Icon;
};

class TBaseOptionsFrm : public forms::TForm {
    RT_PUBLISHED
public:
    explicit TBaseOptionsFrm(forms::TComponent* owner);

    std::vector<std::unique_ptr<TRegisteredOptionFrame>>& RegisteredFrames() { return frames_; }
    virtual void ShowPageAt(int index) = 0;

protected:
    // Gives the tab of that index the icon again (after a system colour change).
    virtual void AssignTabIcon(int index, forms::TIcon* icon);
    void Dispatch(forms::TMessage& message) override;

private:
    std::vector<std::unique_ptr<TRegisteredOptionFrame>> frames_;
};

class TIEToolbarOptionsTabFrm : public TBaseOptionsFrm {
    RT_PUBLISHED
public:
    explicit TIEToolbarOptionsTabFrm(forms::TComponent* owner);
    ~TIEToolbarOptionsTabFrm() override;

    // The engine's preferences controls; nil shows the dialog at its design size, empty.
    void SetPreferencesControls(toolbarengine::IKVOControls* controls);
    // Keeps and applies a skin that differs from the current one.
    void SetSkin(toolbarlib::IQPXSkin* skin);
    toolbarlib::IQPXSkin* Skin() const { return skin_.Get(); }
    // The tab whose caption equals it (ignoring case) is opened first.
    void SetActiveSection(const std::wstring& section) { activeSection_ = section; }
    // Save of every loaded page, last page first, under the hourglass.
    void SavePages();
    void ShowPageAt(int index) override;

    toolbarlib::TQPXSkinnedTabControl* TabControl() const { return tabControl_; }
    toolbarlib::TQPXSkinnedPanel* SkinnedPanel() const { return skinnedPanel_; }
    ui::TQPXPanel* PageHost() const { return pageHost_; }
    // The scrolling frame around the page host when the pages do not fit the work area.
    toolbarlib::TSkinnedFrm* ScrollFrame() const { return scrollFrame_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TPreferencesBaseFrm* Page(int index) const { return pages_.at(index); }
    forms::TButton* OkBtn() const { return okBtn_; }
    forms::TButton* CancelBtn() const { return cancelBtn_; }
    int ValidatingPage() const { return validatingPage_; }

protected:
    // Makes the page of one section (a frame with the given parent window).
    virtual TPreferencesBaseFrm* CreatePage(HWND parentWindow);
    void DoShow() override;
    void DoHide() override;
    void KeyDown(WORD& key, forms::TShiftState shift) override;
    void AssignTabIcon(int index, forms::TIcon* icon) override;
    void Dispatch(forms::TMessage& message) override;

private:
    void SkinChanged();
    void BuildPages();
    void AddPage(toolbarengine::IKVOControl* section);
    void FitToPages();
    void PageHostResized();
    void GrowToPages();
    void ActivatePage(int index);
    void OkClick();

    rt::ComPtr<toolbarengine::IKVOControls> preferencesControls_;
    forms::TPanel* backgroundPanel_;
    toolbarlib::TQPXSkinnedTabControl* tabControl_;
    toolbarlib::TQPXSkinnedPanel* skinnedPanel_;
    ui::TQPXPanel* pageHost_;
    toolbarlib::TSkinnedFrm* scrollFrame_ = nullptr;
    forms::TButton* okBtn_;
    forms::TButton* cancelBtn_;
    std::vector<TPreferencesBaseFrm*> pages_;
    rt::ComPtr<toolbarlib::IQPXSkin> skin_;
    int validatingPage_ = -1;
    std::wstring activeSection_;
    int neededWidth_ = 0;
    int neededHeight_ = 0;
    bool built_ = false;
    // Set once the dialog was sized to its pages without the scrolling frame.
    bool fitted_ = false;
    bool growPosted_ = false;
};

} // namespace toolbarcontrols
