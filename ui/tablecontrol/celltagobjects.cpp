#include "ui/tablecontrol/celltagobjects.h"

#include "foundation/encoders/base64.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/core/module.h"
#include "runtime/core/seam.h"
#include "runtime/streams/stream.h"
#include "runtime/text/sysutils.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

// ---- seams

namespace {

rt::TSeam<TCheckmarkThemeServices> themeServices;

// The button class's theme, closed when the object goes.
class TButtonTheme {
public:
    TButtonTheme() : theme_(OpenThemeData(nullptr, L"BUTTON")) {}
    ~TButtonTheme()
    {
        if (theme_)
            CloseThemeData(theme_);
    }
    TButtonTheme(const TButtonTheme&) = delete;
    TButtonTheme& operator=(const TButtonTheme&) = delete;
    HTHEME Get() const { return theme_; }

private:
    HTHEME theme_;
};

TCheckmarkThemeServices CurrentThemeServices()
{
    if (TCheckmarkThemeServices services = themeServices.Get(); services.Active)
        return services;
    TCheckmarkThemeServices system;
    system.Active = [] { return IsThemeActive() && IsAppThemed(); };
    system.PartSize = [](HDC dc, SIZE& size) {
        TButtonTheme theme;
        return theme.Get() &&
               SUCCEEDED(GetThemePartSize(theme.Get(), dc, BP_CHECKBOX, CBS_UNCHECKEDNORMAL,
                                          nullptr, TS_DRAW, &size));
    };
    system.DrawPart = [](HDC dc, const RECT& rect, bool checked) {
        TButtonTheme theme;
        if (theme.Get())
            DrawThemeBackground(theme.Get(), dc, BP_CHECKBOX,
                                checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL, &rect, nullptr);
    };
    return system;
}

bool ScreenIsHighColor()
{
    return GetScreenBitsPerPixel() > 8;
}

struct TCheckImages {
    std::unique_ptr<forms::TCustomImageList> List;
    bool Built = false;
    bool HighColor = false;
};

TCheckImages& CheckImages()
{
    static TCheckImages images; // freed at exit
    return images;
}

} // namespace

TCheckmarkThemeServices SetCheckmarkThemeServicesOverride(TCheckmarkThemeServices services)
{
    return themeServices.Set(std::move(services));
}

forms::TCustomImageList& GetCheckImages()
{
    TCheckImages& images = CheckImages();
    const bool high = ScreenIsHighColor();
    if (!images.List)
        images.List = std::make_unique<forms::TCustomImageList>(0, 0);
    if (images.Built && images.HighColor == high)
        return *images.List;
    images.Built = true;
    images.HighColor = high;
    images.List->Clear();
    forms::TBitmap glyphs;
    try {
        glyphs.LoadFromResourceName(rt::ThisModule(), high ? "CHECKGLYPH" : "CHECKGLYPHLO");
    } catch (const rt::Exception&) {
        images.List->SetSize(0, 0);
        return *images.List;
    }
    images.List->SetSize(glyphs.Width() / 2, glyphs.Height());
    images.List->AddMasked(glyphs, forms::TColor(0xFF00FF));
    return *images.List;
}

// ---- check box

std::unique_ptr<ui::TRangeObject> TCheckmarkObject::NewInstance() const
{
    return std::make_unique<TCheckmarkObject>();
}

void TCheckmarkObject::Assign(const ui::TRangeObject& source)
{
    TGraphicalObject::Assign(source);
    if (auto* object = dynamic_cast<const TCheckmarkObject*>(&source))
        Checked = object->Checked;
}

void TCheckmarkObject::Measure(forms::TCanvas& canvas, const TCanvasState*)
{
    const TCheckmarkThemeServices theme = CurrentThemeServices();
    if (theme.Active()) {
        SIZE size{};
        if (theme.PartSize && theme.PartSize(canvas.Handle(), size)) {
            SetSize(size.cx, size.cy);
            return;
        }
    }
    forms::TCustomImageList& images = GetCheckImages();
    SetSize(images.Width(), images.Height());
}

void TCheckmarkObject::Draw(forms::TCanvas& canvas, const TCanvasState*, int x, int y)
{
    const TCheckmarkThemeServices theme = CurrentThemeServices();
    if (theme.Active()) {
        if (theme.DrawPart) {
            const RECT rect{x, y, x + std::max(Width, 0), y + std::max(Height, 0)};
            theme.DrawPart(canvas.Handle(), rect, Checked);
        }
        return;
    }
    forms::TCustomImageList& images = GetCheckImages();
    if (images.Count() > (Checked ? 1 : 0))
        images.Draw(canvas, x, y, Checked ? 1 : 0);
}

// ---- tag objects

namespace {

bool HasTagAttribute(TQPXStringValueMap& map, const char* name)
{
    return map.IndexOfName(name) >= 0;
}

std::string TagAttribute(TQPXStringValueMap& map, const char* name)
{
    std::string value;
    (void)map.TryGetValue(name, value);
    return value;
}

int IntegerOr(const std::string& text, int def)
{
    int32_t value = 0;
    return rt::TryStrToInt(text, value) ? value : def;
}

// A module named by markup is mapped as data only: its code never runs.
class TResourceModule {
public:
    explicit TResourceModule(const std::string& file)
    {
        if (file.empty())
            module_ = rt::ThisModule();
        else {
            module_ = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            loaded_ = module_ != nullptr;
        }
    }
    ~TResourceModule()
    {
        if (loaded_)
            FreeLibrary(module_);
    }
    TResourceModule(const TResourceModule&) = delete;
    TResourceModule& operator=(const TResourceModule&) = delete;
    HMODULE Get() const { return module_; }

private:
    HMODULE module_ = nullptr;
    bool loaded_ = false;
};

// Loads a picture from the first source the tag gives; anything unreadable leaves it empty.
template <class Picture, class Fallback>
void LoadTagPicture(Picture& picture, TQPXStringValueMap& map, Fallback fallback)
{
    const std::string resource = TagAttribute(map, "resourcename");
    const std::string data = TagAttribute(map, "data");
    const std::string file = TagAttribute(map, "file");
    try {
        if (!resource.empty()) {
            TResourceModule module(TagAttribute(map, "resourcefile"));
            if (module.Get())
                picture.LoadFromResourceName(module.Get(), resource);
        } else if (!data.empty()) {
            rt::TMemoryStream stream;
            Base64Encoder::TBase64Encoder::DecodeString(data, stream);
            stream.SetPosition(0);
            picture.LoadFromStream(stream);
        } else if (!file.empty())
            picture.LoadFromFile(file);
        else
            fallback();
        if constexpr (std::is_same_v<Picture, forms::TIcon>) {
            if (!picture.Empty())
                picture.Handle(); // an image that cannot become an icon counts as unreadable
        }
    } catch (const rt::Exception&) {
        Picture empty;
        picture.Assign(&empty);
    }
}

struct TStandardIcon {
    const char* Name;
    int Id;
};
constexpr TStandardIcon StandardIcons[] = {
    {"APPLICATION", 32512}, {"HAND", 32513},     {"QUESTION", 32514},
    {"EXCLAMATION", 32515}, {"ASTERISK", 32516}, {"WINLOGO", 32517},
    {"WARNING", 32515},     {"ERROR", 32513},    {"INFORMATION", 32516},
};

void CreateBitmap(TBuilderCallbackObject& callback, TQPXStringValueMap& map)
{
    forms::TBitmap work;
    if (HasTagAttribute(map, "transparent"))
        work.SetTransparent(true);
    const std::string transparentColor = TagAttribute(map, "transparentcolor");
    if (!transparentColor.empty()) {
        try {
            work.SetTransparentColor(forms::StringToColor(transparentColor));
            work.SetTransparent(true);
        } catch (const rt::EConvertError&) {
        }
    }
    LoadTagPicture(work, map, [] {});
    auto& object = static_cast<TBitmapGraphicalObject&>(
        callback.CreateGraphicalObject(TBitmapGraphicalObject()));
    object.Bitmap.Assign(&work);
    object.Border = HasTagAttribute(map, "framed") ? 1 : 0;
}

void CreateIcon(TBuilderCallbackObject& callback, TQPXStringValueMap& map)
{
    const int width = IntegerOr(TagAttribute(map, "width"), GetSystemMetrics(SM_CXICON));
    const int height = IntegerOr(TagAttribute(map, "height"), GetSystemMetrics(SM_CYICON));
    forms::TIcon icon;
    icon.SetSize(width, height);
    LoadTagPicture(icon, map, [&icon, &map] {
        const std::string name = TagAttribute(map, "standardicon");
        for (const auto& standard : StandardIcons)
            if (!name.empty() && rt::SameText(name, standard.Name)) {
                const int cx = GetSystemMetrics(SM_CXICON);
                const int cy = GetSystemMetrics(SM_CYICON);
                HANDLE shared = LoadImageW(nullptr, MAKEINTRESOURCEW(standard.Id), IMAGE_ICON, cx,
                                           cy, LR_SHARED);
                if (HANDLE own = shared ? CopyImage(shared, IMAGE_ICON, cx, cy, 0) : nullptr)
                    icon.SetHandle(static_cast<HICON>(own));
                return;
            }
    });
    auto& object =
        static_cast<TIconGraphicalObject&>(callback.CreateGraphicalObject(TIconGraphicalObject()));
    object.IconWidth = icon.Empty() ? 0 : width;
    object.IconHeight = icon.Empty() ? 0 : height;
    object.Icon.Assign(&icon);
    object.Border = HasTagAttribute(map, "framed") ? 1 : 0;
}

void CreateSeparator(TBuilderCallbackObject& callback, TQPXStringValueMap& map)
{
    auto& object = static_cast<TSeparatorGraphicalObject&>(
        callback.CreateGraphicalObject(TSeparatorGraphicalObject()));
    // A name outside the enumeration gives an out-of-range value: the separator draws nothing.
    const std::string orientation = TagAttribute(map, "orientation");
    if (!orientation.empty())
        object.SetOrientation(rt::SameText(orientation, "soHorizontal") ? soHorizontal
                              : rt::SameText(orientation, "soVertical")
                                  ? soVertical
                                  : TSeparatorGraphicalObjectOrientation(0xFF));
    const std::string style = TagAttribute(map, "style");
    if (!style.empty())
        object.Style = rt::SameText(style, "ssLine")    ? ssLine
                       : rt::SameText(style, "ssBlank") ? ssBlank
                                                        : TSeparatorGraphicalObjectStyle(0xFF);
    const std::string size = TagAttribute(map, "size");
    if (!size.empty())
        object.Size = IntegerOr(size, 0);
}

} // namespace

void CreateCellTagObject(TBuilderCallbackObject& callback, forms::TCustomImageList* images)
{
    if (!callback.ContentObject || !callback.Renderer)
        return;
    TQPXStringValueMap& map = callback.ContentObject->Attributes;
    const std::string& tag = callback.ContentObject->Tag;
    if (tag == "bitmap")
        CreateBitmap(callback, map);
    else if (tag == "icon")
        CreateIcon(callback, map);
    else if (tag == "image") {
        const std::string index = TagAttribute(map, "index");
        if (!images || index.empty())
            return;
        auto& object = static_cast<TImageListGraphicalObject&>(
            callback.CreateGraphicalObject(TImageListGraphicalObject()));
        object.ImageList = images;
        object.ImageIndex = IntegerOr(index, -1);
        object.Border = HasTagAttribute(map, "framed") ? 1 : 0;
    } else if (tag == "checkbox") {
        auto& object =
            static_cast<TCheckmarkObject&>(callback.CreateGraphicalObject(TCheckmarkObject()));
        object.Checked = HasTagAttribute(map, "checked");
    } else if (tag == "separator")
        CreateSeparator(callback, map);
}
