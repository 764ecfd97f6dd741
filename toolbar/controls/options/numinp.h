// A one-line edit for a whole number between Min and Max: it takes only digits and the editing
// keys, keeps Value in the range while the text is typed, and writes the value back as text
// when the user leaves it.
#pragma once

#include "forms/standardcontrols/stdctrls.h"

#include <functional>

namespace toolbarcontrols {

class TCustomNumInp : public forms::TCustomEdit {
    RT_PUBLISHED
public:
    explicit TCustomNumInp(forms::TComponent* owner);

    int Min() const { return min_; }
    // Unless loading, a value below the new minimum is raised to it.
    void SetMin(int value);
    int Max() const { return max_; }
    // The text takes as many characters as the maximum has; unless loading, a value above the
    // new maximum is lowered to it.
    void SetMax(int value);
    int Value() const { return value_; }
    // Clamped to [Min, Max] (below Min gives Min); kept as the last value set and shown.
    void SetValue(int value);
    int LastValue() const { return lastValue_; }

protected:
    // Digits, Backspace, Enter and the control keys of copy, paste, cut and undo pass; Esc
    // undoes the last edit and selects all; any other key is dropped with a beep.
    void KeyPress(char& key) override;
    // Empty text: the last value set; text that is not a whole number: the value put back;
    // otherwise the value is the text clamped (the text stays as typed). Then OnChange.
    void Change() override;
    // The text, when a whole number, gives the clamped value; the text becomes the value.
    void DoExit() override;

private:
    int Clamped(long long value) const;

    int min_ = 0;
    int max_ = 999;
    int value_ = 0;
    int lastValue_ = 0;
    bool restoring_ = false;
};

class TNumInp : public TCustomNumInp {
    RT_PUBLISHED
public:
    explicit TNumInp(forms::TComponent* owner) : TCustomNumInp(owner) {}
};

// The beep of a dropped key (default: MessageBeep(0)); tests count them. An empty hook
// restores the system's beep. Returns the hook it replaces.
using TNumInpBeepHook = std::function<void()>;
TNumInpBeepHook SetNumInpBeepHook(TNumInpBeepHook hook);

} // namespace toolbarcontrols
