// Pictures named by toolbar definitions: a resource name becomes a picture, trying the plain
// name and a fixed series of extensions and picture formats; an icon may also come inline as a
// data URI.
#pragma once

#include "forms/drawing/graphic.h"
#include "runtime/com/com.h"
#include "runtime/persistence/typinfo.h"

#include <objidl.h>

#include <memory>
#include <string>

namespace toolbarlib {

// What the image loader needs of a control's definition: its resources as streams by name and
// its integer parameters by name. The engine's runtime control implements it.
struct IResourceDefinition : public IUnknown {
    // S_OK with the resource's object (an IStream for a readable resource); a failure code and
    // null when the definition has no resource of that name.
    virtual HRESULT STDMETHODCALLTYPE GetStream(LPCWSTR name, IUnknown** stream) = 0;
    // S_OK with the parameter's value; another code when it is absent or not an integer.
    virtual HRESULT STDMETHODCALLTYPE GetParamInteger(LPCWSTR name, LONG* value) = 0;
};

} // namespace toolbarlib

RT_DECLARE_UUID(toolbarlib::IResourceDefinition, "30B8ED9B-AEAA-4AE5-AD82-84FD18BCF324")

namespace toolbarlib {

// The picture for a resource name, owned by the caller; null when nothing fits:
// "data:image/x-icon;base64," + Base64 gives an icon; otherwise the resource of the name itself
// or name + ".png" as a PNG picture, name + ".bmp" as a bitmap, name + ".ico" as an icon of the
// size the parameters "IconWidth" and "IconHeight" give, name + ".jpg" as a JPEG picture,
// name + ".xgr" as an XML picture, the first present winning. Data that is not a picture of
// its format gives an empty picture of that format.
std::unique_ptr<forms::TGraphic> LoadGraphicByName(const std::wstring& name,
                                                   IResourceDefinition* definition);

// A picture of the class loaded from the whole stream (rewound first). When loading fails the
// failure is traced ("CreateGraphicFromStream failed to load stream as <class>", level 1) and
// an empty picture of the class comes back. An icon with a width and height above 0 takes the
// image of that size.
std::unique_ptr<forms::TGraphic>
CreateGraphicFromStream(IStream* stream, const rt::TClassInfo& pictureClass, int width, int height);

// The definition's resource of that name as a stream at position 0; null when it has none or
// the resource is not an IStream.
rt::ComPtr<IStream> OpenDefinitionStream(const std::wstring& name, IResourceDefinition* definition);

} // namespace toolbarlib
