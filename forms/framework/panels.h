// Panels: a container with bevels, a border and a caption.
#pragma once

#include "forms/framework/forms.h"

namespace forms {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
extern const rt::TEnumInfo BevelCutInfo;
extern const rt::TEnumInfo AlignmentInfo;
// A panel's border: bsNone, bsSingle.
extern const rt::TEnumInfo PanelBorderStyleInfo;

// The published settings every panel class shares, for its RT_PUBLISH list (Self names the
// class): the caption's alignment and the bevels, then the colours and repainting.
#define FORMS_PANEL_BEVEL_PROPS                                                                    \
    ::rt::EnumerationProp("Alignment", ::forms::AlignmentInfo)                                     \
        .Access<&Self::Alignment, &Self::SetAlignment>()                                           \
        .WithDefault(::forms::taCenter),                                                           \
        ::rt::EnumerationProp("BevelInner", ::forms::BevelCutInfo)                                 \
            .Access<&Self::BevelInner, &Self::SetBevelInner>()                                     \
            .WithDefault(::forms::bvNone),                                                         \
        ::rt::EnumerationProp("BevelOuter", ::forms::BevelCutInfo)                                 \
            .Access<&Self::BevelOuter, &Self::SetBevelOuter>()                                     \
            .WithDefault(::forms::bvRaised),                                                       \
        ::rt::IntegerProp("BevelWidth")                                                            \
            .Access<&Self::BevelWidth, &Self::SetBevelWidth>()                                     \
            .WithDefault(1)
#define FORMS_PANEL_COLOR_PROPS                                                                    \
    ::rt::IntegerProp("Color").Access<&Self::Color, &Self::SetColor>().WithDefault(                \
        ::forms::clBtnFace),                                                                       \
        ::rt::BooleanProp("FullRepaint")                                                           \
            .Access<&Self::FullRepaint, &Self::SetFullRepaint>()                                   \
            .WithDefault(true),                                                                    \
        ::rt::BooleanProp("ParentBackground")                                                      \
            .Access<&Self::ParentBackground, &Self::SetParentBackground>()                         \
            .WithDefault(true),                                                                    \
        ::rt::BooleanProp("ParentColor")                                                           \
            .Access<&Self::ParentColor, &Self::SetParentColor>()                                   \
            .WithDefault(false)

// Draws a 3-D frame of the given width inside rect and shrinks rect by it.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

class TCustomPanel : public TCustomControl {
    RT_PUBLISHED
public:
    explicit TCustomPanel(TComponent* owner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    // Repaint everything on resize (the caption is centred), not only the area that grew.
    bool FullRepaint() const { return fullRepaint_; }
    void SetFullRepaint(bool value) { fullRepaint_ = value; }

protected:
    void CreateParams(TCreateParams& params) override;
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void Dispatch(TMessage& message) override;
    // The total width of bevels and border inside the client area.
    int FrameWidth() const;

private:
    TAlignment alignment_ = taCenter;
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    TBorderStyle borderStyle_ = bsNone;
    bool fullRepaint_ = true;
};

class TPanel : public TCustomPanel {
    RT_PUBLISHED
public:
    explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

} // namespace forms
