// The control splitter: drags in steps, the target's constraints, the grip's arrows.
#include "toolbar/lib/controls/controlsplitter.h"

#include "forms/drawing/screen.h"
#include "ui/bitmaps/colorlibrary.h"

#include <cstdlib>

namespace toolbarlib {

using namespace forms;

RT_PUBLISH(TQPXCustomControlSplitter, ui::TQPXPanel)
RT_PUBLISH(TQPXControlSplitter, TQPXCustomControlSplitter)

namespace {

// A size limit of 0 is none.
bool Breaks(int value, int minimum, int maximum)
{
    return (minimum > 0 && value < minimum) || (maximum > 0 && value > maximum);
}

} // namespace

TQPXCustomControlSplitter::TQPXCustomControlSplitter(TComponent* owner) : ui::TQPXPanel(owner)
{
    SetTransparent(true);
    SetCaption("");
    SetCursor(crSizeWE);
}

TQPXCustomControlSplitter::~TQPXCustomControlSplitter()
{
    SetTarget(nullptr);
}

void TQPXCustomControlSplitter::SetTarget(TControl* value)
{
    if (value == target_)
        return;
    if (target_ != nullptr)
        target_->RemoveFreeNotification(this);
    target_ = value;
    if (target_ != nullptr)
        target_->FreeNotification(this);
}

void TQPXCustomControlSplitter::Notification(TComponent* component, TOperation operation)
{
    ui::TQPXPanel::Notification(component, operation);
    if (operation == opRemove && component == target_)
        target_ = nullptr;
}

void TQPXCustomControlSplitter::SetResizeDirection(TSplitterResizeDirection value)
{
    resizeDirection_ = value;
    Invalidate();
}

void TQPXCustomControlSplitter::SetResizeStep(int value)
{
    resizeStep_ = value < 1 ? 1 : value;
}

void TQPXCustomControlSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    ui::TQPXPanel::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    dragging_ = true;
    start_ = ClientToScreen(TPoint{x, y});
    if (target_ != nullptr) {
        startWidth_ = target_->Width();
        startHeight_ = target_->Height();
    }
}

void TQPXCustomControlSplitter::MouseMove(TShiftState shift, int x, int y)
{
    ui::TQPXPanel::MouseMove(shift, x, y);
    // A button released outside the grip sends no button-up here: the next move ends the drag.
    dragging_ = dragging_ && (shift & ssLeft) != 0;
    if (!dragging_ || target_ == nullptr)
        return;
    const POINT at = ClientToScreen(TPoint{x, y});
    const int dx = (at.x - start_.x) / resizeStep_ * resizeStep_;
    const int dy = (at.y - start_.y) / resizeStep_ * resizeStep_;
    // Within a step of the start either way, the drag has not moved the target yet.
    if (dx == 0 && dy == 0)
        return;
    // Both dimensions are checked, whichever the direction applies.
    const int newWidth = startWidth_ + dx;
    const int newHeight = startHeight_ + dy;
    const TSizeConstraints& limits = target_->Constraints();
    if ((newWidth == target_->Width() && newHeight == target_->Height()) ||
        Breaks(newWidth, limits.MinWidth(), limits.MaxWidth()) ||
        Breaks(newHeight, limits.MinHeight(), limits.MaxHeight()))
        return;
    const int oldWidth = target_->Width();
    const int oldHeight = target_->Height();
    if (resizeDirection_ == srdHeight || resizeDirection_ == srdBoth)
        target_->SetHeight(newHeight);
    if (resizeDirection_ == srdWidth || resizeDirection_ == srdBoth)
        target_->SetWidth(newWidth);
    // A move across the direction sets nothing new, so there is nothing to report.
    if (target_ != nullptr && (target_->Width() != oldWidth || target_->Height() != oldHeight) &&
        OnTargetResized)
        OnTargetResized(this);
}

void TQPXCustomControlSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    ui::TQPXPanel::MouseUp(button, shift, x, y);
    if (button == mbLeft)
        dragging_ = false;
}

void TQPXCustomControlSplitter::Paint()
{
    ui::TQPXPanel::Paint();
    TCanvas& canvas = Canvas();
    const TColor color = BlendColorsPercent(ColorToRGB(clBtnText), ColorToRGB(clBtnFace), 25);
    canvas.Pen().SetColor(color);
    canvas.Pen().SetStyle(psSolid);
    canvas.Brush().SetColor(color);
    canvas.Brush().SetStyle(bsSolid);
    const int w = Width();
    const int h = Height();
    // A triangle from corners of a 2-unit grid, scaled by 2, at (x, y).
    auto triangle = [&canvas](int x, int y, std::initializer_list<POINT> corners) {
        TPoint points[3];
        int i = 0;
        for (const POINT& c : corners)
            points[i++] = TPoint{x + c.x * 2, y + c.y * 2};
        canvas.Polygon(points);
    };
    auto vertical = [&] {
        canvas.MoveTo(w / 2, 1);
        canvas.LineTo(w / 2, h);
    };
    auto horizontal = [&] {
        canvas.MoveTo(1, h / 2);
        canvas.LineTo(w, h / 2);
    };
    switch (resizeDirection_) {
    case srdWidth:
        triangle(0, h / 2 - 2, {{1, 0}, {0, 1}, {1, 2}});
        triangle(w - 3, h / 2 - 2, {{0, 0}, {1, 1}, {0, 2}});
        vertical();
        break;
    case srdHeight:
        triangle(w / 2 - 2, 0, {{0, 1}, {1, 0}, {2, 1}});
        triangle(w / 2 - 2, h - 3, {{0, 0}, {1, 1}, {2, 0}});
        horizontal();
        break;
    case srdBoth:
        horizontal();
        vertical();
        break;
    }
}

} // namespace toolbarlib
