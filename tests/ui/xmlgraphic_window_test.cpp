// Rounded groups drawn into a window: a paint that touches the right-hand corners in part makes
// the whole window repaint, while a full repaint does not invalidate again (the window goes idle).
#include "tests/ui/xmlgraphictest.h"

#include <gtest/gtest.h>

namespace xmlgraphic_window_test {

namespace {

TXMLGraphic* shown = nullptr;
int paints = 0;

LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        ++paints;
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        RECT client{};
        GetClientRect(window, &client);
        forms::TCanvas canvas(dc);
        shown->Draw(canvas, client);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

struct TPictureWindow {
    TPictureWindow()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = PictureWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "NexoraXMLGraphicTestWindow";
        RegisterClassA(&windowClass);
        Handle = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP | WS_VISIBLE, 10, 10,
                                 120, 80, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~TPictureWindow() { DestroyWindow(Handle); }
    // Runs the messages that are waiting, paints included.
    void Pump() const
    {
        MSG message;
        for (int round = 0; round < 20; ++round) {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
            UpdateWindow(Handle);
        }
    }
    bool NeedsPaint() const
    {
        RECT update{};
        return GetUpdateRect(Handle, &update, FALSE) != FALSE;
    }
    HWND Handle;
};

} // namespace

TEST_F(XMLGraphicTest, RoundedGroupInvalidatesItsWindowOnlyForPartialPaints)
{
    TXMLGraphic picture;
    LoadPicture(picture,
                Document("<Layer WidthEllips=\"10\" HeightEllips=\"10\" BgColor=\"#0000FF\"/>"));
    shown = &picture;
    TPictureWindow window;
    ASSERT_NE(window.Handle, nullptr);
    window.Pump();
    paints = 0;
    InvalidateRect(window.Handle, nullptr, FALSE);
    window.Pump();
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(window.NeedsPaint());

    // A paint clipped to the top-right corner asks for the whole window.
    HDC dc = GetDC(window.Handle);
    HRGN corner = CreateRectRgn(110, 0, 120, 10);
    SelectClipRgn(dc, corner);
    DeleteObject(corner);
    {
        forms::TCanvas canvas(dc);
        picture.Draw(canvas, forms::Rect(0, 0, 120, 80));
    }
    ReleaseDC(window.Handle, dc);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(window.Handle, &update, FALSE));
    EXPECT_EQ(update.right - update.left, 120);
    EXPECT_EQ(update.bottom - update.top, 80);
    window.Pump();
    EXPECT_FALSE(window.NeedsPaint());

    // A paint of the left half touches neither corner box: nothing more to do.
    dc = GetDC(window.Handle);
    HRGN left = CreateRectRgn(0, 0, 60, 80);
    SelectClipRgn(dc, left);
    DeleteObject(left);
    {
        forms::TCanvas canvas(dc);
        picture.Draw(canvas, forms::Rect(0, 0, 120, 80));
    }
    ReleaseDC(window.Handle, dc);
    EXPECT_FALSE(window.NeedsPaint());

    // Only a corner width: clipped to the rectangle, yet the corner paint still asks for all.
    LoadPicture(picture, Document("<Layer WidthEllips=\"10\" BgColor=\"#0000FF\"/>"));
    window.Pump();
    dc = GetDC(window.Handle);
    HRGN bottomRight = CreateRectRgn(100, 60, 120, 80);
    SelectClipRgn(dc, bottomRight);
    DeleteObject(bottomRight);
    {
        forms::TCanvas canvas(dc);
        picture.Draw(canvas, forms::Rect(0, 0, 120, 80));
    }
    ReleaseDC(window.Handle, dc);
    ASSERT_TRUE(GetUpdateRect(window.Handle, &update, FALSE));
    EXPECT_EQ(update.right - update.left, 120);
    window.Pump();
    EXPECT_FALSE(window.NeedsPaint());
    shown = nullptr;
}

}  // namespace xmlgraphic_window_test
