// A focusable text link: the caption in the browser's link colour, underlined, a hot-track font
// while the mouse is over it (noticed by polling, so leaving is seen without further messages),
// sized to its caption, and Enter answers like a click.
#pragma once

#include "forms/framework/controls.h"
#include "forms/framework/timers.h"

namespace ui {

enum TEllipsis { elNone, elEnd, elPath };
enum TVerticalAlignment { vaTop, vaCenter, vaBottom };
extern const rt::TEnumInfo EllipsisInfo;
extern const rt::TEnumInfo VerticalAlignmentInfo;

// The browser's link colour, resolved by the colour conversion's hook.
constexpr forms::TColor clLinkColor = forms::TColor(0x80000082);

class THyperLink : public forms::TCustomControl {
    RT_PUBLISHED
public:
    explicit THyperLink(forms::TComponent* owner);
    ~THyperLink() override;

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value) override;
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    TEllipsis Ellipsis() const { return ellipsis_; }
    void SetEllipsis(TEllipsis value);
    forms::TColor LinkColor() const { return linkColor_; }
    void SetLinkColor(forms::TColor value);
    bool ForceUnderline() const { return forceUnderline_; }
    void SetForceUnderline(bool value);
    bool Hottrack() const { return hottrack_; }
    void SetHottrack(bool value);
    forms::TFont& HottrackFont() { return *hottrackFont_; }
    void SetHottrackFont(const forms::TFont& value) { hottrackFont_->Assign(value); }
    // For the published "HottrackFont", set as a copy.
    forms::TFont* HottrackFontPtr() const { return hottrackFont_.get(); }
    void SetHottrackFontPtr(forms::TFont* value)
    {
        if (value != nullptr)
            hottrackFont_->Assign(*value);
    }
    TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
    void SetVerticalAlignment(TVerticalAlignment value);
    bool MouseInside() const { return mouseInside_; }
    forms::TTimer& HoverTimer() { return *hoverTimer_; }

    // DT_ flags of the caption.
    UINT DrawFlags() const;
    // Sizes the link to its caption (AutoSize), keeping Left and Top.
    void AdjustBounds();
    // Compares the cursor with the link's area; hot tracking follows a change.
    void UpdateMouseInside();

protected:
    void Paint() override;
    void Dispatch(forms::TMessage& message) override;
    void KeyDown(WORD& key, forms::TShiftState shift) override;
    void Loaded() override;

private:
    void HottrackFontChanged(rt::TPersistent* sender);
    bool Hot() const { return hottrack_ && mouseInside_; }

    bool autoSize_ = false;
    bool wordWrap_ = false;
    TEllipsis ellipsis_ = elNone;
    forms::TColor linkColor_ = clLinkColor;
    bool forceUnderline_ = false;
    bool hottrack_ = false;
    std::unique_ptr<forms::TFont> hottrackFont_;
    TVerticalAlignment verticalAlignment_ = vaTop;
    bool mouseInside_ = false;
    forms::TTimer* hoverTimer_ = nullptr; // owned as a component
    bool backgroundPainted_ = false;
};

} // namespace ui
