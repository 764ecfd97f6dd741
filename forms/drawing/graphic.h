// TGraphic: the abstract picture that canvases draw and pictures hold (bitmaps, icons, PNG and
// JPEG pictures, and the toolkit's own kinds).
#pragma once

#include "forms/drawing/graphics.h"
#include "runtime/streams/stream.h"

#include <cstdint>
#include <string>

namespace forms {

class TGraphic : public rt::TPersistent {
    RT_PUBLISHED
public:
    TGraphic() = default;
    ~TGraphic() override = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    // Draws the whole picture stretched into rect. Canvas::Draw and StretchDraw call this after
    // preparing the canvas; kinds override it.
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Kinds that cannot be resized raise EInvalidGraphicOperation naming themselves.
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value);
    virtual HPALETTE Palette() const { return nullptr; }
    virtual void SetPalette(HPALETTE) {}
    // Set by Changed; cleared by the owner when it has stored the picture.
    bool Modified() const { return modified_; }
    void SetModified(bool value);

    // Reads or writes the picture's file format at the stream's position. A file that is not
    // a picture of the kind raises EInvalidGraphic; nothing is allocated for sizes or counts
    // beyond the kind's limits.
    virtual void LoadFromStream(rt::TStream& stream) = 0;
    virtual void SaveToStream(rt::TStream& stream) = 0;
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);
    // The clipboard transfer of the picture; kinds without one refuse it (the base does).
    virtual void LoadFromClipboardFormat(uint16_t format, HANDLE data, HPALETTE palette);
    virtual void SaveToClipboardFormat(uint16_t& format, HANDLE& data, HPALETTE& palette);

    // Copies another picture of a kind this one understands; others raise EConvertError.
    void Assign(const rt::TPersistent* source) override;
    using rt::TPersistent::Assign;

    TNotifyEvent OnChange;

    // Marks the picture modified and runs OnChange.
    virtual void Changed();

protected:
    // Raises EInvalidGraphicOperation "Cannot <verb> a <class name><rest>".
    [[noreturn]] void RefuseOperation(const std::string& verb, const std::string& rest = {}) const;

private:
    bool transparent_ = false;
    bool modified_ = false;
};

} // namespace forms
