// Steps that drive forms while their modal loops run (dialogs, message boxes, progress forms).
#pragma once

#include "forms/framework/forms.h"
#include "forms/drawing/screen.h"

#include <windows.h>

#include <deque>
#include <functional>

// Steps run from a timer of the test thread, so also inside the dialogs' own message loops:
// each waits until its condition holds, then acts once.
class TFormScript {
public:
    TFormScript()
    {
        Current() = this;
        timer_ = SetTimer(nullptr, 0, 30, Tick);
    }
    ~TFormScript()
    {
        KillTimer(nullptr, timer_);
        Current() = nullptr;
    }
    TFormScript(const TFormScript&) = delete;
    TFormScript& operator=(const TFormScript&) = delete;

    void Then(std::function<bool()> condition, std::function<void()> action)
    {
        steps_.push_back({std::move(condition), std::move(action)});
    }
    void Then(std::function<void()> action)
    {
        Then([] { return true; }, std::move(action));
    }
    bool Finished() const { return steps_.empty(); }

    // A visible form of that class, or null.
    template <class T> static T* FindForm()
    {
        for (int i = 0; i < forms::Screen().FormCount(); ++i)
            if (auto* form = dynamic_cast<T*>(forms::Screen().Forms(i));
                form != nullptr && form->Visible())
                return form;
        return nullptr;
    }
    static void Click(forms::TWinControl* control)
    {
        PostMessageA(control->Handle(), BM_CLICK, 0, 0);
    }

private:
    struct TStep {
        std::function<bool()> condition;
        std::function<void()> action;
    };
    static TFormScript*& Current()
    {
        static TFormScript* current = nullptr;
        return current;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        TFormScript* script = Current();
        if (script == nullptr || script->steps_.empty() || !script->steps_.front().condition())
            return;
        // Taken off first: the action may run a modal loop that ticks again.
        std::function<void()> action = std::move(script->steps_.front().action);
        script->steps_.pop_front();
        action();
    }

    std::deque<TStep> steps_;
    UINT_PTR timer_ = 0;
};
