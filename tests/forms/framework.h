// Helpers of the window framework tests: a fixture that keeps exceptions from reaching a
// message box, message pumping with a deadline, and controls that record their messages.
#pragma once

#include "forms/framework/application.h"
#include "forms/framework/forms.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

// Exceptions that reach the application are kept (never shown), and every form made in a test
// is gone when it ends.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::Application().OnException = [this](rt::TPersistent*, std::exception_ptr error) {
            errors.push_back(error);
        };
    }
    void TearDown() override
    {
        forms::DoneApplication();
        forms::Application().OnException = nullptr;
        forms::Application().ProcessMessages();
    }

    // Handles messages until the condition holds or the time is up; returns the condition.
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
    static void Pump(DWORD ms = 50)
    {
        PumpUntil([] { return false; }, ms);
    }

    std::string ErrorText(size_t index) const
    {
        try {
            std::rethrow_exception(errors.at(index));
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    std::vector<std::exception_ptr> errors;
};

// A custom control that paints itself in one colour and records the messages it sees.
class TRecordingControl : public forms::TCustomControl {
public:
    explicit TRecordingControl(forms::TComponent* owner) : TCustomControl(owner) {}
    forms::TColor PaintColor = forms::clRed;
    std::vector<UINT> Messages;
    int ScreenErases = 0; // erases into the window's own DC
    int MemoryErases = 0; // erases into the double-buffer DC
    int Paints = 0;

protected:
    void WndProc(forms::TMessage& message) override
    {
        Messages.push_back(message.Msg);
        if (message.Msg == WM_ERASEBKGND) {
            if (message.WParam == static_cast<WPARAM>(message.LParam))
                ++MemoryErases;
            else
                ++ScreenErases;
        }
        TCustomControl::WndProc(message);
    }
    void Paint() override
    {
        ++Paints;
        Canvas().Brush().SetColor(PaintColor);
        Canvas().FillRect(ClientRect());
    }

public:
    int Count(UINT msg) const
    {
        int count = 0;
        for (UINT m : Messages)
            if (m == msg)
                ++count;
        return count;
    }
};
