// A thin transparent grip that resizes one target control by mouse drag, in steps: the toolbar's
// edit box puts one at the right edge of its edit panel so the user can widen or narrow it.
#pragma once

#include "ui/controls/qpxpanels.h"

namespace toolbarlib {

// What the drag changes.
enum TSplitterResizeDirection : uint8_t { srdHeight, srdWidth, srdBoth };

class TQPXCustomControlSplitter : public ui::TQPXPanel {
    RT_PUBLISHED
public:
    explicit TQPXCustomControlSplitter(forms::TComponent* owner);
    ~TQPXCustomControlSplitter() override;

    // The control resized (not owned); forgotten when it is freed, also during a drag.
    forms::TControl* Target() const { return target_; }
    void SetTarget(forms::TControl* value);
    TSplitterResizeDirection ResizeDirection() const { return resizeDirection_; }
    void SetResizeDirection(TSplitterResizeDirection value);
    int ResizeStep() const { return resizeStep_; }
    // Below 1 becomes 1.
    void SetResizeStep(int value);
    bool Dragging() const { return dragging_; }

    // After each resize of the target.
    forms::TNotifyEvent OnTargetResized;

protected:
    void MouseDown(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;
    void MouseMove(forms::TShiftState shift, int x, int y) override;
    void MouseUp(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;
    void Paint() override;
    void Notification(forms::TComponent* component, forms::TOperation operation) override;

private:
    forms::TControl* target_ = nullptr;
    TSplitterResizeDirection resizeDirection_ = srdWidth;
    int resizeStep_ = 1;
    bool dragging_ = false;
    POINT start_{};
    int startWidth_ = 0;
    int startHeight_ = 0;
};

class TQPXControlSplitter : public TQPXCustomControlSplitter {
    RT_PUBLISHED
public:
    explicit TQPXControlSplitter(forms::TComponent* owner) : TQPXCustomControlSplitter(owner) {}
};

} // namespace toolbarlib
