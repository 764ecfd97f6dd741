// TCustomImageList: a row of equally sized images over a system image list, drawn enabled or
// in the embossed grey of disabled controls.
#pragma once

#include "forms/drawing/bitmap.h"

#include <commctrl.h>

#include <vector>

namespace forms {

class TIcon;
class TCustomImageList;

// Lets a holder of a list it does not own hear of the list's changes and of its end. The link
// unregisters itself when it goes; a list that goes first unregisters its links and tells them.
class TChangeLink {
public:
    TChangeLink() = default;
    ~TChangeLink();
    TChangeLink(const TChangeLink&) = delete;
    TChangeLink& operator=(const TChangeLink&) = delete;

    // The list the link is registered with, or null.
    TCustomImageList* Sender() const { return sender_; }

    TNotifyEvent OnChange;
    // The list is being destroyed (Sender is null by then).
    TNotifyEvent OnFree;

private:
    friend class TCustomImageList;
    TCustomImageList* sender_ = nullptr;
};

class TCustomImageList : public rt::TPersistent {
    RT_PUBLISHED
public:
    explicit TCustomImageList(int width = 16, int height = 16);
    ~TCustomImageList() override;
    TCustomImageList(const TCustomImageList&) = delete;
    TCustomImageList& operator=(const TCustomImageList&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Changing the size empties the list.
    void SetSize(int width, int height);
    int Count() const;

    // Adds the images of a bitmap (as many as fit its width side by side), with an optional
    // mask bitmap (white = transparent); the result is the index of the first one, -1 on
    // failure.
    int Add(TBitmap& image, TBitmap* mask);
    // The same with the pixels of maskColor transparent.
    int AddMasked(TBitmap& image, TColor maskColor);
    int AddIcon(TIcon& icon);
    void Delete(int index);
    void Clear();

    // Draws an image with its top-left corner at x, y; a disabled image is drawn embossed in
    // the button highlight and shadow colours.
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true);

    // The colour drawn under transparent pixels (clNone: the target shows through).
    TColor BkColor() const { return bkColor_; }
    void SetBkColor(TColor color);

    // The system image list (made on first use).
    HIMAGELIST Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }

    TNotifyEvent OnChange;
    // Links are told of every change after OnChange; a link sits on one list at a time.
    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);

    void Assign(const rt::TPersistent* source) override;
    using rt::TPersistent::Assign;

protected:
    void Changed();

private:
    HIMAGELIST handle_ = nullptr;
    int width_;
    int height_;
    TColor bkColor_ = clNone;
    std::vector<TChangeLink*> links_;
};

} // namespace forms
