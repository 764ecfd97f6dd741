// The state images of check-box trees: one process-wide image list of eight 16 x 16 boxes
// (blank, check box unchecked / checked / mixed / unchecked disabled, radio off / on, check box
// checked disabled), drawn with the visual theme when one is active, else from the program's
// bitmap resource "CHECKBOXIMAGES" (`ui/checkglyphs.rc`) with its four greys mapped to the
// current button colours. It follows changes of the system colours and of the theme.
#pragma once

#include "forms/drawing/imagelist.h"
#include "runtime/core/handles.h"

#include <functional>

namespace ui {

class TButtonImageList : public forms::TCustomImageList {
public:
    TButtonImageList();
    ~TButtonImageList() override;

    // Draws the eight images again from the current theme or colours.
    void RefreshImages();
    // The hidden window that receives WM_SYSCOLORCHANGE and WM_THEMECHANGED.
    HWND NotifyWindow() const { return window_.Get(); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool DrawThemed(forms::TBitmap& strip);
    void DrawClassic(forms::TBitmap& strip);

    struct TWindowTraits : rt::TNullHandleTraits<HWND> {
        static void Close(HWND window) { ::DestroyWindow(window); }
    };
    rt::TUniqueHandle<TWindowTraits> window_;
};

// The process-wide list, made and filled on first use, freed at exit.
TButtonImageList* GetButtonImages();

// Whether visual themes are active; tests replace the system's answer (nullptr restores it).
bool ThemesActive();
using TThemeActiveOverride = std::function<bool()>;
TThemeActiveOverride SetThemeActiveOverride(TThemeActiveOverride source);

} // namespace ui
