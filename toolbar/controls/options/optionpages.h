// The pages of option dialogs: the base page (help context, Load, Save, Validate), the page that
// takes the dialog's skin and paints its parent's background when transparent, and the page of
// one preferences section, which stacks its preference controls in its dock panel.
#pragma once

#include "foundation/core/notifier.h"
#include "toolbar/controls/options/preferencescontrols.h"
#include "toolbar/lib/skinning/skinnedcontrols.h"
#include "toolbar/lib/skinning/toolbarskins.h"

#include <vector>

namespace forms {
class TImage;
class TLabel;
} // namespace forms

namespace toolbarcontrols {

class TOptionBaseFrm : public toolbarlib::TSkinnedFrm {
    RT_PUBLISHED
public:
    // The window is a child of parentWindow (when given) until the page gets a parent control.
    TOptionBaseFrm(forms::TComponent* owner, HWND parentWindow);

    virtual int HelpContext() = 0;
    virtual void Load() = 0;
    virtual void Save() = 0;
    virtual bool Validate() = 0;

    bool Loaded() const { return loaded_; }
    void SetLoaded(bool value) { loaded_ = value; }
    INotifier* Notifier() const { return notifier_.Get(); }

private:
    rt::ComPtr<INotifier> notifier_;
    bool loaded_ = false;
};

class TSkinnedOptionBaseFrm : public TOptionBaseFrm {
    RT_PUBLISHED
public:
    using TOptionBaseFrm::TOptionBaseFrm;

    int HelpContext() override { return -1; }
    void Load() override {}
    void Save() override {}
    bool Validate() override { return true; }

    toolbarlib::IQPXSkin* QPXSkin() const { return skin_.Get(); }
    // A different skin is kept and SkinChanged runs.
    void SetQPXSkin(toolbarlib::IQPXSkin* skin);

    using toolbarlib::TSkinnedFrm::SkinChanged;
    virtual void PaintOn(forms::TCanvas& canvas);
    virtual void SkinChanged();

protected:
    // Every resize paints the page again.
    void Resize() override;

private:
    rt::ComPtr<toolbarlib::IQPXSkin> skin_;
};

// The page of one "Section".
class TPreferencesBaseFrm : public TSkinnedOptionBaseFrm {
    RT_PUBLISHED
public:
    TPreferencesBaseFrm(forms::TComponent* owner, HWND parentWindow);
    // Unregisters the controls' actions and frees them before the page's windows go.
    ~TPreferencesBaseFrm() override;

    forms::TImage* LargeImage() const { return largeImage_; }
    forms::TLabel* CaptionLabel() const { return captionLabel_; }
    ui::TQPXPanel* DockPanel() const { return dockPanel_; }

    // Appends, registers the control's actions (frames load here), puts its visual control on
    // the dock panel and lays the page out.
    void AddControl(IPreferencesControl* control);
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    IPreferencesControl* Control(int index) const { return controls_.at(index).Get(); }

    // Every control's Save, in list order.
    void Save() override;
    // The visual controls one under the other, 10 pixels apart, as wide as the dock panel; the
    // page grows when they need more height.
    void LayoutControls();
    // The size that shows the heading and every control whole: the dock panel at least as wide
    // as the widest control was made (a frame's design width) or its own controls reach, and as
    // tall as the laid-out list.
    forms::TSize NeededSize() const;

protected:
    // The dock panel keeps its margins to the page whatever the layout made it before.
    void Resize() override;

private:
    forms::TImage* largeImage_;
    forms::TLabel* captionLabel_;
    ui::TQPXPanel* dockPanel_ = nullptr;
    std::vector<rt::ComPtr<IPreferencesControl>> controls_;
    bool layingOut_ = false;
    int widestControl_ = 0;
};

} // namespace toolbarcontrols
