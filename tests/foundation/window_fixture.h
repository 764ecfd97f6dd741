// Real windows for the foundation's window hooks: a form with an edit, exceptions kept instead
// of shown, and message pumping with a deadline.
#pragma once

#include "forms/framework/application.h"
#include "forms/framework/forms.h"
#include "forms/standardcontrols/stdctrls.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <vector>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::Application().OnException = [this](rt::TPersistent*, std::exception_ptr error) {
            errors.push_back(error);
        };
        form = new forms::TForm(&forms::Application());
        form->SetBounds(10, 10, 300, 200);
        edit = new forms::TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(10, 10, 200, 24);
        form->Show();
    }
    void TearDown() override
    {
        forms::DoneApplication();
        forms::Application().OnException = nullptr;
        forms::Application().ProcessMessages();
        EXPECT_TRUE(errors.empty());
    }

    static bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000)
    {
        const DWORD start = GetTickCount();
        while (!condition()) {
            if (GetTickCount() - start > timeoutMs)
                return false;
            forms::Application().ProcessMessages();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return true;
    }

    forms::TForm* form = nullptr;
    forms::TEdit* edit = nullptr;
    std::vector<std::exception_ptr> errors;
};
