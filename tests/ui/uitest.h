// Helpers of the toolkit's tests: a form to place controls on, bounds of pixels on the 32-bit
// surface, and seams that restore themselves.
#pragma once

#include "forms/framework/forms.h"
#include "forms/drawing/graphics.h"
#include "runtime/core/handles.h"
#include "tests/forms/framework.h"
#include "tests/surface.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>

// A borderless blue form, 240 x 160 at (50, 50), for tests that place controls on it.
class FormOnScreenTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new forms::TForm(&forms::Application());
        form->SetBorderStyle(forms::bsNone);
        form->SetColor(forms::clBlue);
        form->SetBounds(50, 50, 240, 160);
    }
    forms::TForm* form = nullptr;
};

// The bounds of the pixels of one colour on a surface.
inline RECT Bounds(const TSurface& surface, forms::TColor color)
{
    return surface.BoundsOf(color);
}

// The bounds of every pixel that is not the background.
inline RECT Ink(const TSurface& surface, forms::TColor background)
{
    return surface.InkBounds(background);
}

inline ::testing::AssertionResult IsRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b)
{
    if (r.left == l && r.top == t && r.right == rr && r.bottom == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

// Each channel of a and b within tolerance.
inline bool Near(forms::TColor a, forms::TColor b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}
