// The dialog path for tests: a test that expects dialogs queues their answers and reads what was
// asked; any other dialog fails the running test instead of blocking it.
#pragma once

#include "forms/standardcontrols/dialogs.h"
#include "runtime/core/seam.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

// What the test program shows when no test expects a dialog: nothing, and a failure.
inline forms::TDialogHook UnexpectedDialogHook()
{
    return [](const forms::TDialogRequest& request) {
        ADD_FAILURE() << "Unexpected dialog \"" << request.Caption << "\": " << request.Text;
        return forms::TDialogAnswer{forms::mrCancel, {}};
    };
}

class TDialogSeam {
public:
    TDialogSeam() = default;
    ~TDialogSeam()
    {
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected dialog(s) never shown";
    }
    TDialogSeam(const TDialogSeam&) = delete;
    TDialogSeam& operator=(const TDialogSeam&) = delete;

    // The next dialog answers with this.
    void Answer(forms::TModalResult result, const std::string& fileName = {})
    {
        answers_.push_back({result, fileName});
    }

    std::vector<forms::TDialogRequest> Asked;

private:
    forms::TDialogAnswer Show(const forms::TDialogRequest& request)
    {
        Asked.push_back(request);
        if (answers_.empty()) {
            ADD_FAILURE() << "Unexpected dialog \"" << request.Caption << "\": " << request.Text;
            return forms::TDialogAnswer{forms::mrCancel, {}};
        }
        forms::TDialogAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::deque<forms::TDialogAnswer> answers_;
    // Declared last, so that the hook is gone before what it answers from. Where no hook was set
    // before, the unexpected one follows: an empty hook would show the real dialog.
    rt::TScopedSeam<forms::TDialogHook> hook_{
        [](forms::TDialogHook hook) {
            return forms::SetDialogHook(hook ? std::move(hook) : UnexpectedDialogHook());
        },
        [this](const forms::TDialogRequest& request) { return Show(request); }};
};
