// Controls painted from the toolbar's skins: the tab strip with one button skin per tab (the
// options dialog's section strip), a panel painted and sized by a panel skin (its page
// background), and the toolbar's frame, which paints its parent's background and, when it has
// one, a panel skin over its whole size. Without skins they draw a plain classic look.
#pragma once

#include "forms/framework/forms.h"
#include "forms/drawing/icon.h"
#include "runtime/com/com.h"
#include "toolbar/lib/skinning/toolbarskins.h"
#include "toolbar/lib/controls/tabcontrol.h"
#include "ui/controls/qpxpanels.h"
#include "ui/skinning/skinnedframe.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace toolbarlib {

// The skin state flags of a tab's (or the overflow button's) state byte.
WORD TabStateToSkinFlags(uint8_t state);

class TQPXSkinnedTabControlTab : public TQPXCustomTab {
public:
    TQPXSkinnedTabControlTab();

    // Shown in the overflow menu and handed to the button skin; empty at first.
    forms::TIcon& Icon() { return *icon_; }
    // Named texts and pictures the tab lends its button skin (the pictures are the tab's).
    void SetNamedText(const std::string& name, const std::string& value);
    void SetNamedPicture(const std::string& name, std::unique_ptr<forms::TGraphic> picture);
    forms::TGraphic* NamedPicture(const std::string& name) const;
    ITabControlButtonSkin* ButtonSkin() const { return buttonSkin_.Get(); }

    void Changed() override;
    void Paint(TQPXCustomTabControl& control, forms::TCanvas& canvas,
               const forms::TRect& rect) override;
    int GetWidth(TQPXCustomTabControl& control, forms::TCanvas& canvas) override;
    int GetHeight(TQPXCustomTabControl& control, forms::TCanvas& canvas) override;

private:
    friend class TQPXSkinnedTabControl;
    // Drops the button skin; with a control skin, makes a new one and lends it the named texts
    // and pictures, then lets it prepare its picture for the tab's state.
    void ApplySkin(ITabControlSkin* skin, forms::TCanvas& canvas);
    void PaintClassic(TQPXCustomTabControl& control, forms::TCanvas& canvas,
                      const forms::TRect& rect);

    std::unique_ptr<forms::TIcon> icon_;
    rt::ComPtr<ITabControlButtonSkin> buttonSkin_;
    rt::ComPtr<ISkinExternalText> textView_;
    rt::ComPtr<ISkinExternalGraphic> graphicView_;
    std::map<std::string, std::string> texts_;
    std::vector<std::pair<std::string, std::unique_ptr<forms::TGraphic>>> pictures_;
};

class TQPXSkinnedTabControl : public TQPXCustomTabControl {
    RT_PUBLISHED
public:
    explicit TQPXSkinnedTabControl(forms::TComponent* owner);

    ITabControlSkin* Skin() const { return skin_.Get(); }
    // A new skin sets the spacing, position and borders from its metrics (all 0 without one),
    // skins every tab and makes the window again; the same skin again does nothing.
    void SetSkin(ITabControlSkin* skin);
    int GetMetric(const std::string& name);
    TQPXSkinnedTabControlTab* SkinnedTab(int index) const
    {
        return static_cast<TQPXSkinnedTabControlTab*>(GetTab(index));
    }

    void PaintBackground(forms::TCanvas& canvas, const forms::TRect& rect) override;
    void PaintOverflowButton(forms::TCanvas& canvas, const forms::TRect& rect) override;
    // The tab's icon, else its picture "TabButtonIcon", else none.
    forms::TGraphic* GetTabImage(int index) override;
    TQPXTabClass GetTabClass() override;
    int AddTab() override;

protected:
    void Dispatch(forms::TMessage& message) override;

private:
    void EraseGainedArea(forms::TMessage& message);

    rt::ComPtr<ITabControlSkin> skin_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    // The bounds (parent coordinates) at the last erase of the window's own DC.
    forms::TRect erasedBounds_{};
};

class TQPXSkinnedPanel : public ui::TQPXPanel {
    RT_PUBLISHED
public:
    explicit TQPXSkinnedPanel(forms::TComponent* owner);

    IPanelSkin* Skin() const { return skin_.Get(); }
    // Takes border, margins, text colour, size and colour from the skin's metrics; a size metric
    // of 0 gives back the size the panel had before its first skin.
    void SetSkin(IPanelSkin* skin);
    int GetMetric(const std::string& name);
    int DesignWidth() const { return designWidth_; }
    int DesignHeight() const { return designHeight_; }

protected:
    void Paint() override;
    void Dispatch(forms::TMessage& message) override;

private:
    rt::ComPtr<IPanelSkin> skin_;
    int designWidth_ = 0;
    int designHeight_ = 0;
    bool erasedOnce_ = false;
};

class TSkinnedFrm : public ui::TMarginFrame {
    RT_PUBLISHED
public:
    explicit TSkinnedFrm(forms::TComponent* owner);

    IPanelSkin* Skin() const { return skin_.Get(); }
    void SetSkin(IPanelSkin* skin);
    // Paint the parent's background even without a skin.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    bool ErasedOnce() const { return erasedOnce_; }

    // The skin over the whole frame, when there is one.
    virtual void PaintBackground(forms::TCanvas& canvas);
    // Called after the skin changed; nothing here.
    virtual void SkinChanged(IPanelSkin* skin);

protected:
    void Dispatch(forms::TMessage& message) override;

private:
    rt::ComPtr<IPanelSkin> skin_;
    bool transparent_ = false;
    bool erasedOnce_ = false;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

} // namespace toolbarlib
