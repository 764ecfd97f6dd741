// The up-down control over comctl32's UPDOWN_CLASS: two arrow buttons that step a whole number
// between Min and Max and show it in an associated control (an edit), as the system's up-down
// does with UDS_SETBUDDYINT. The control keeps its settings, so a new window gets them again.
#pragma once

#include "forms/framework/controls.h"

namespace forms {

class TUpDown : public TWinControl {
    RT_PUBLISHED
public:
    explicit TUpDown(TComponent* owner);

    // The control that shows the number (not owned; null for none). Associating one moves the
    // up-down to its right edge, at its top and height, and shows the position in it.
    TWinControl* Associate() const { return associate_; }
    void SetAssociate(TWinControl* value);
    // Min may lie above Max: the arrows then count the other way, as the system's control does.
    int Min() const { return min_; }
    void SetMin(int value);
    int Max() const { return max_; }
    void SetMax(int value);
    // With a window, the system's answer: the associate's text when it holds a number in the
    // range, else the last position the control had.
    int Position() const;
    // Clamped to the range; the associate shows it.
    void SetPosition(int value);
    // The step of one click (at least 1).
    int Increment() const { return increment_; }
    void SetIncrement(int value);
    // Stepping past one end goes on from the other.
    bool Wrap() const { return wrap_; }
    void SetWrap(bool value);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    int Clamped(int value) const;
    void ApplyRange();
    void ApplyBuddy();
    void PlaceAtAssociate();

    TWinControl* associate_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    mutable int position_ = 0;
    int increment_ = 1;
    bool wrap_ = false;
};

} // namespace forms
