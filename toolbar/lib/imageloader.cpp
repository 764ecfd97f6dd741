// Resource names to pictures.
#include "toolbar/lib/imageloader.h"

#include "forms/drawing/icon.h"
#include "forms/drawing/jpeg.h"
#include "forms/drawing/png.h"
#include "foundation/encoders/base64.h"
#include "runtime/streams/stream.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/tracesink.h"
#include "ui/bitmaps/qpxbitmap.h"
#include "ui/xmlpictures/xmlgraphic.h"

namespace toolbarlib {

using namespace forms;

namespace {

constexpr char kIconDataPrefix[] = "data:image/x-icon;base64,";

std::unique_ptr<TGraphic> NewGraphic(const rt::TClassInfo& pictureClass)
{
    std::unique_ptr<rt::TPersistent> object = pictureClass.NewInstance();
    if (dynamic_cast<TGraphic*>(object.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<TGraphic>(static_cast<TGraphic*>(object.release()));
}

} // namespace

rt::ComPtr<IStream> OpenDefinitionStream(const std::wstring& name, IResourceDefinition* definition)
{
    if (definition == nullptr)
        return {};
    rt::ComPtr<IUnknown> resource;
    if (FAILED(definition->GetStream(name.c_str(), resource.GetAddressOf())) || !resource)
        return {};
    rt::ComPtr<IStream> stream;
    if (FAILED(resource->QueryInterface(__uuidof(IStream),
                                        reinterpret_cast<void**>(stream.GetAddressOf()))) ||
        !stream)
        return {};
    LARGE_INTEGER zero{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
        return {};
    return stream;
}

std::unique_ptr<TGraphic>
CreateGraphicFromStream(IStream* stream, const rt::TClassInfo& pictureClass, int width, int height)
{
    std::unique_ptr<TGraphic> picture = NewGraphic(pictureClass);
    if (!picture)
        return nullptr;
    try {
        if (stream == nullptr)
            throw rt::EInvalidGraphic("No stream");
        rt::TOleStream source(stream);
        source.SetPosition(0);
        picture->LoadFromStream(source);
        if (auto* icon = dynamic_cast<TIcon*>(picture.get()); icon && width > 0 && height > 0) {
            icon->SetSize(width, height);
            icon->Handle();
        }
    } catch (const std::exception&) {
        SendTraceMessage(1, "CreateGraphicFromStream failed to load stream as " +
                                pictureClass.ClassName());
        // What a failed load left behind is not shown: the picture comes back empty.
        picture = NewGraphic(pictureClass);
    }
    return picture;
}

std::unique_ptr<TGraphic> LoadGraphicByName(const std::wstring& name,
                                            IResourceDefinition* definition)
{
    const std::string prefix = kIconDataPrefix;
    if (name.size() >= prefix.size() && rt::WideToAnsi(name.substr(0, prefix.size())) == prefix) {
        rt::TMemoryStream data;
        if (!QPXBase64Encoder::TBase64Encoder::DecodeText(
                rt::WideToAnsi(name.substr(prefix.size())), data) ||
            data.Size() < 1)
            return nullptr;
        rt::ComPtr<IStream> stream;
        stream = rt::ComPtr<IStream>(new rt::TStreamAdapter(&data, rt::soReference));
        return CreateGraphicFromStream(stream.Get(), TIcon::StaticClassInfo(), 0, 0);
    }

    rt::ComPtr<IStream> stream = OpenDefinitionStream(name, definition);
    if (!stream)
        stream = OpenDefinitionStream(name + L".png", definition);
    if (stream)
        return CreateGraphicFromStream(stream.Get(), TPNGObject::StaticClassInfo(), 0, 0);
    if ((stream = OpenDefinitionStream(name + L".bmp", definition)))
        return CreateGraphicFromStream(stream.Get(), TQPXBitmap::StaticClassInfo(), 0, 0);
    if ((stream = OpenDefinitionStream(name + L".ico", definition))) {
        LONG width = 0, height = 0;
        if (FAILED(definition->GetParamInteger(L"IconWidth", &width)))
            width = 0;
        if (FAILED(definition->GetParamInteger(L"IconHeight", &height)))
            height = 0;
        return CreateGraphicFromStream(stream.Get(), TIcon::StaticClassInfo(), width, height);
    }
    if ((stream = OpenDefinitionStream(name + L".jpg", definition)))
        return CreateGraphicFromStream(stream.Get(), TJPEGImage::StaticClassInfo(), 0, 0);
    if ((stream = OpenDefinitionStream(name + L".xgr", definition)))
        return CreateGraphicFromStream(stream.Get(), TXMLGraphic::StaticClassInfo(), 0, 0);
    return nullptr;
}

} // namespace toolbarlib
