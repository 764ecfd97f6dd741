// TPicture: holds one picture of any kind, chosen by file extension when loaded from a file.
#pragma once

#include "forms/drawing/graphic.h"

#include <functional>
#include <memory>
#include <string>

namespace forms {

class TBitmap;
class TIcon;

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// The picture kinds known by file extension (without the dot, any case). Bitmaps ("bmp"),
// icons ("ico"), PNG ("png") and JPEG ("jpg", "jpeg") are registered from the start; a later
// registration of an extension replaces the earlier one.
void RegisterFileFormat(const std::string& extension, const std::string& description,
                        TGraphicFactory factory);
void UnregisterFileFormat(const std::string& extension);
// A new empty picture of the kind registered for the extension; null when none is.
std::unique_ptr<TGraphic> CreateGraphicForExtension(const std::string& extension);
// "Description (*.ext)|*.ext" entries of every registered kind joined by "|", for file dialogs.
std::string GraphicFilter();

class TPicture : public rt::TPersistent {
    RT_PUBLISHED
public:
    TPicture();
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The picture held (null when none).
    TGraphic* Graphic() const { return graphic_.get(); }
    // Holds a copy of the picture (a new one of its kind, assigned); null empties.
    void SetGraphic(const TGraphic* graphic);
    // Takes the picture itself.
    void SetGraphic(std::unique_ptr<TGraphic> graphic);

    // The picture as a bitmap or icon; when it is of another kind (or none) it is replaced by
    // a new empty one of that kind, as code that draws into Picture.Bitmap expects.
    TBitmap& Bitmap();
    TIcon& Icon();

    int Width() const;
    int Height() const;

    // By the file's extension; an unknown extension raises EInvalidGraphic "Unknown picture
    // file extension (.xyz)". A file that fails to load leaves the picture as it was.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    // Copies another picture or any graphic; null empties.
    void Assign(const rt::TPersistent* source) override;
    using rt::TPersistent::Assign;

    TNotifyEvent OnChange;

private:
    void Take(std::unique_ptr<TGraphic> graphic);
    void Changed();

    std::unique_ptr<TGraphic> graphic_;
};

} // namespace forms
