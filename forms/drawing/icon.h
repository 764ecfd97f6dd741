// TIcon: an icon, held as the images of an ICO file (or as a handle given to it), drawn with
// DrawIconEx. Which image of a multi-size file becomes the handle is decided by the size asked
// for through SetWidth / SetHeight / SetSize before the handle is made.
#pragma once

#include "forms/drawing/graphic.h"

#include <cstdint>
#include <string>
#include <vector>

namespace forms {

class TIcon : public TGraphic {
    RT_PUBLISHED
public:
    TIcon();
    ~TIcon() override;

    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool Empty() const override { return data_.empty() && !handle_; }
    // The handle's size once it exists; before that the size asked for, or the system's
    // icon size.
    int Width() const override;
    int Height() const override;
    // Asks for an image size. Allowed until the handle exists (an icon held as file data then
    // picks its image again); an icon known only by its handle cannot be resized.
    void SetWidth(int width) override { SetSize(width, requestedHeight_); }
    void SetHeight(int height) override { SetSize(requestedWidth_, height); }
    void SetSize(int width, int height);
    bool Transparent() const override { return true; }

    // The icon handle, made on first use from the best image for the size asked for: the
    // image of exactly that size with the most colours, else the nearest size (larger before
    // smaller). EInvalidGraphic when the image cannot become an icon.
    HICON Handle();
    bool HandleAllocated() const { return handle_.Valid(); }
    // Takes ownership of an icon handle; the file data is dropped.
    void SetHandle(HICON icon);
    HICON ReleaseHandle();

    // Images in the file, with their sizes and depths.
    struct TImageInfo {
        int Width;
        int Height;
        int BitCount;
    };
    std::vector<TImageInfo> Images() const;

    // ICO files (type 1) of 1 to 64 images; each image a DIB (1, 4, 8, 24 or 32 bits) or PNG.
    void LoadFromStream(rt::TStream& stream) override;
    // The file data as loaded; an icon known only by its handle is written as one 32-bit image.
    void SaveToStream(rt::TStream& stream) override;
    // An icon resource of a module at the size asked for (system size by default).
    void LoadFromResourceName(HINSTANCE instance, const std::string& name);
    void LoadFromResourceID(HINSTANCE instance, int id);

    void Assign(const rt::TPersistent* source) override;
    using TGraphic::Assign;

private:
    struct TEntry {
        int Width;
        int Height;
        int BitCount;
        uint32_t Offset;
        uint32_t Size;
        bool Png;
    };
    void MakeHandle();
    void HandleToData(std::vector<uint8_t>& data);

    std::vector<uint8_t> data_;
    std::vector<TEntry> entries_;
    rt::TIconHandle handle_;
    int requestedWidth_ = 0;
    int requestedHeight_ = 0;
    int handleWidth_ = 0;
    int handleHeight_ = 0;
};

} // namespace forms
