// TPicture and the registry of picture kinds by file extension.
#include "forms/drawing/picture.h"

#include "forms/drawing/bitmap.h"
#include "forms/drawing/icon.h"
#include "forms/drawing/jpeg.h"
#include "forms/drawing/png.h"

#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <mutex>
#include <vector>

namespace forms {

RT_PUBLISH(TPicture, rt::TPersistent)

namespace {

struct TFileFormat {
    std::string Extension;
    std::string Description;
    TGraphicFactory Factory;
};

std::mutex formatsLock;

std::vector<TFileFormat>& Formats()
{
    static std::vector<TFileFormat> formats = {
        {"bmp", "Bitmaps", [] { return std::unique_ptr<TGraphic>(new TBitmap); }},
        {"ico", "Icons", [] { return std::unique_ptr<TGraphic>(new TIcon); }},
        {"png", "Portable Network Graphics",
         [] { return std::unique_ptr<TGraphic>(new TPNGObject); }},
        {"jpg", "JPEG Image File", [] { return std::unique_ptr<TGraphic>(new TJPEGImage); }},
        {"jpeg", "JPEG Image File", [] { return std::unique_ptr<TGraphic>(new TJPEGImage); }},
    };
    return formats;
}

std::string Normal(const std::string& extension)
{
    std::string ext = extension;
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    return rt::LowerCase(ext);
}

// A new empty picture of graphic's own class; a class that cannot make one is refused.
std::unique_ptr<TGraphic> NewOfKind(const TGraphic& graphic)
{
    std::unique_ptr<rt::TPersistent> made(graphic.ClassInfo().NewInstance());
    auto* copy = dynamic_cast<TGraphic*>(made.get());
    if (copy == nullptr)
        throw rt::EInvalidGraphicOperation("Cannot copy a " + graphic.ClassName());
    made.release();
    return std::unique_ptr<TGraphic>(copy);
}

} // namespace

void RegisterFileFormat(const std::string& extension, const std::string& description,
                        TGraphicFactory factory)
{
    const std::string ext = Normal(extension);
    std::lock_guard<std::mutex> guard(formatsLock);
    for (TFileFormat& format : Formats())
        if (format.Extension == ext) {
            format.Description = description;
            format.Factory = std::move(factory);
            return;
        }
    Formats().push_back(TFileFormat{ext, description, std::move(factory)});
}

void UnregisterFileFormat(const std::string& extension)
{
    const std::string ext = Normal(extension);
    std::lock_guard<std::mutex> guard(formatsLock);
    std::erase_if(Formats(), [&](const TFileFormat& format) { return format.Extension == ext; });
}

std::unique_ptr<TGraphic> CreateGraphicForExtension(const std::string& extension)
{
    const std::string ext = Normal(extension);
    TGraphicFactory factory;
    {
        std::lock_guard<std::mutex> guard(formatsLock);
        for (const TFileFormat& format : Formats())
            if (format.Extension == ext)
                factory = format.Factory;
    }
    return factory ? factory() : nullptr;
}

std::string GraphicFilter()
{
    std::lock_guard<std::mutex> guard(formatsLock);
    std::string filter;
    for (const TFileFormat& format : Formats()) {
        if (!filter.empty())
            filter += "|";
        filter += format.Description + " (*." + format.Extension + ")|*." + format.Extension;
    }
    return filter;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TPicture::Take(std::unique_ptr<TGraphic> graphic)
{
    graphic_ = std::move(graphic);
    if (graphic_)
        graphic_->OnChange = [this](rt::TPersistent*) { Changed(); };
    Changed();
}

void TPicture::SetGraphic(const TGraphic* graphic)
{
    if (graphic == graphic_.get())
        return;
    if (graphic == nullptr) {
        Take(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> copy = NewOfKind(*graphic);
    copy->Assign(graphic);
    Take(std::move(copy));
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    Take(std::move(graphic));
}

TBitmap& TPicture::Bitmap()
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get()))
        return *bitmap;
    Take(std::make_unique<TBitmap>());
    return static_cast<TBitmap&>(*graphic_);
}

TIcon& TPicture::Icon()
{
    if (auto* icon = dynamic_cast<TIcon*>(graphic_.get()))
        return *icon;
    Take(std::make_unique<TIcon>());
    return static_cast<TIcon&>(*graphic_);
}

int TPicture::Width() const
{
    return graphic_ ? graphic_->Width() : 0;
}
int TPicture::Height() const
{
    return graphic_ ? graphic_->Height() : 0;
}

void TPicture::LoadFromFile(const std::string& fileName)
{
    const std::string ext = rt::ExtractFileExt(fileName);
    std::unique_ptr<TGraphic> graphic = CreateGraphicForExtension(ext);
    if (!graphic)
        throw rt::EInvalidGraphic("Unknown picture file extension (" + ext + ")");
    graphic->LoadFromFile(fileName);
    Take(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName)
{
    if (graphic_)
        graphic_->SaveToFile(fileName);
}

void TPicture::Assign(const rt::TPersistent* source)
{
    if (source == nullptr) {
        SetGraphic(static_cast<const TGraphic*>(nullptr));
    } else if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
        SetGraphic(picture->graphic_.get());
    } else if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        SetGraphic(graphic);
    } else {
        rt::TPersistent::Assign(source);
    }
}

} // namespace forms
