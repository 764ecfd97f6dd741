// Branding pictures and icons in the first form present.
#include "config/brandinggraphics.h"

#include "config/brandingmanager.h"
#include "forms/drawing/bitmap.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <atomic>

namespace {

std::atomic<IBrandingGraphicKinds*> registeredKinds{nullptr};

// Nothing is read beyond this: branding pictures are a few hundred kilobytes at most.
constexpr ULONGLONG kMaxStorageStreamBytes = 64ull * 1024 * 1024;

} // namespace

IBrandingGraphicKinds* SetBrandingGraphicKinds(IBrandingGraphicKinds* kinds)
{
    return registeredKinds.exchange(kinds);
}

std::unique_ptr<forms::TGraphic> TXMLGraphicBrandingExternalDataLoader::LoadImage(
    const std::string& name) const
{
    return LoadBrandingGraphic(SubStoragePath, name);
}

bool ReadStorageStream(IStorage* storage, const std::string& streamName,
                       rt::TMemoryStream& target)
{
    if (storage == nullptr)
        return false;
    rt::ComPtr<IStream> stream;
    const std::wstring name = rt::AnsiToWide(streamName);
    // Read access, shared: another reader of the same picture (an unpacked branding's file) may
    // hold it at the same time. A docfile opens a stream only with exclusive sharing and refuses
    // any other mode with STG_E_INVALIDFLAG, so that one is asked again exclusively.
    HRESULT result = storage->OpenStream(name.c_str(), nullptr, 0, 0, stream.GetAddressOf());
    if (result == STG_E_INVALIDFLAG)
        result = storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                     stream.GetAddressOf());
    if (FAILED(result) || !stream)
        return false;
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) ||
        stat.cbSize.QuadPart > kMaxStorageStreamBytes)
        return false;
    target.SetSize(static_cast<int64_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    if (stat.cbSize.QuadPart > 0 &&
        (FAILED(stream->Read(target.Memory(), static_cast<ULONG>(stat.cbSize.QuadPart), &read)) ||
         read != stat.cbSize.QuadPart))
        return false;
    target.SetPosition(0);
    return true;
}

std::unique_ptr<forms::TGraphic> LoadGraphicFromStorage(const std::string& name, IStorage* storage,
                                                        const std::string& subStoragePath)
{
    if (storage == nullptr)
        return nullptr;
    const std::string extension = rt::ExtractFileExt(name);
    IBrandingGraphicKinds* kinds = registeredKinds.load();
    using TLoad = std::unique_ptr<forms::TGraphic> (*)(rt::TMemoryStream&, IBrandingGraphicKinds*,
                                                       const std::string&);
    const struct {
        const char* extension;
        TLoad loadForm;
    } formTable[] = {
        {".xgr",
         [](rt::TMemoryStream& stream, IBrandingGraphicKinds* kinds,
            const std::string& path) -> std::unique_ptr<forms::TGraphic> {
             if (kinds == nullptr)
                 return nullptr;
             const TXMLGraphicBrandingExternalDataLoader loader(path);
             return kinds->LoadXMLPicture(stream, loader);
         }},
        {".png",
         [](rt::TMemoryStream& stream, IBrandingGraphicKinds* kinds,
            const std::string&) -> std::unique_ptr<forms::TGraphic> {
             auto png = std::make_unique<forms::TPNGObject>();
             png->LoadFromStream(stream);
             if (kinds == nullptr)
                 return png;
             return kinds->BitmapFromPng(*png);
         }},
        {".bmp",
         [](rt::TMemoryStream& stream, IBrandingGraphicKinds* kinds,
            const std::string&) -> std::unique_ptr<forms::TGraphic> {
             std::unique_ptr<forms::TGraphic> bitmap =
                 kinds ? kinds->NewBitmap() : std::make_unique<forms::TBitmap>();
             bitmap->LoadFromStream(stream);
             return bitmap;
         }},
        {".ico",
         [](rt::TMemoryStream& stream, IBrandingGraphicKinds*,
            const std::string&) -> std::unique_ptr<forms::TGraphic> {
             auto icon = std::make_unique<forms::TIcon>();
             icon->LoadFromStream(stream);
             return icon;
         }},
    };
    for (const auto& form : formTable) {
        if (!extension.empty() && !rt::SameText(extension, form.extension))
            continue;
        rt::TMemoryStream stream;
        if (!ReadStorageStream(storage, rt::ChangeFileExt(name, form.extension), stream))
            continue;
        try {
            if (auto graphic = form.loadForm(stream, kinds, subStoragePath))
                return graphic;
        } catch (const rt::EInvalidGraphic&) {
            // Not a picture of this form: try the next.
        }
    }
    return nullptr;
}

std::unique_ptr<forms::TGraphic> LoadBrandingGraphic(const std::string& subStoragePath,
                                                     const std::string& name)
{
    const rt::ComPtr<IStorage> storage = GetBrandingManager()->OpenSubStorage(subStoragePath);
    if (!storage)
        return nullptr;
    return LoadGraphicFromStorage(name, storage.Get(), subStoragePath);
}

bool LoadBrandingIcon(const std::string& subStoragePath, const std::string& fileName,
                      forms::TIcon& icon)
{
    rt::TMemoryStream stream;
    if (!GetBrandingManager()->ReadBrandingFileToStream(subStoragePath, fileName, stream))
        return false;
    stream.SetPosition(0);
    try {
        icon.LoadFromStream(stream);
    } catch (const rt::EInvalidGraphic&) {
        return false;
    }
    return true;
}
