// The objects of a cell's picture, check-box and separator tags ("bitmap", "icon", "image",
// "checkbox", "separator"), and the check box drawn in a cell (TCheckmarkObject) with its
// process-wide check images.
#pragma once

#include "forms/drawing/imagelist.h"
#include "ui/richtext/graphicalobjects.h"
#include "ui/tablecontrol/tablebuilder.h"

#include <windows.h>

#include <functional>

// A check box in a line of text: the themed check-box part when visual themes are active, else
// image 0 (unchecked) or 1 (checked) of the check images. Sits in the middle of its line.
class TCheckmarkObject : public TGraphicalObject {
public:
    TCheckmarkObject() { VAlign = 2; }
    std::unique_ptr<ui::TRangeObject> NewInstance() const override;
    void Assign(const ui::TRangeObject& source) override;
    void Measure(forms::TCanvas& canvas, const TCanvasState* state) override;
    void Draw(forms::TCanvas& canvas, const TCanvasState* state, int x, int y) override;

    bool Checked = false;
};

// The unchecked and the checked box side by side, from the bitmap resource "CHECKGLYPH" (high
// colour, 26 x 13) or "CHECKGLYPHLO" (22 x 11) of this module, fuchsia transparent. The colour
// class of the screen is asked on each call and the list rebuilt when it changed. The list is
// empty (0 x 0) when the resource is missing.
forms::TCustomImageList& GetCheckImages();

// The visual-theme calls the check box makes; tests replace them (theme services are inactive
// under Wine). An empty Active restores the system's.
struct TCheckmarkThemeServices {
    std::function<bool()> Active;
    // The drawing size of the button class's check-box part, unchecked and normal.
    std::function<bool(HDC dc, SIZE& size)> PartSize;
    std::function<void(HDC dc, const RECT& rect, bool checked)> DrawPart;
};
TCheckmarkThemeServices SetCheckmarkThemeServicesOverride(TCheckmarkThemeServices services);

// Creates the object of a picture, check-box or separator tag at the callback's position;
// other tags get none. `images` is the control's image list for "image" tags (may be null).
// Pictures that cannot be read leave their object empty.
void CreateCellTagObject(TBuilderCallbackObject& callback, forms::TCustomImageList* images);
