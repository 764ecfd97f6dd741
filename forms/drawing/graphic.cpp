// TGraphic: the shared part of every picture kind.
#include "forms/drawing/graphic.h"

#include "runtime/streams/streams.h"

namespace forms {

RT_PUBLISH(TGraphic, rt::TPersistent)

void TGraphic::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    Changed();
}

void TGraphic::SetModified(bool value)
{
    if (value)
        Changed();
    else
        modified_ = false;
}

void TGraphic::Changed()
{
    modified_ = true;
    if (OnChange)
        OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName)
{
    rt::TFileStream stream(fileName, rt::fmOpenRead | rt::fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName)
{
    rt::TFileStream stream(fileName, rt::fmCreate);
    SaveToStream(stream);
}

void TGraphic::LoadFromClipboardFormat(uint16_t, HANDLE, HPALETTE)
{
    RefuseOperation("load", " from the clipboard");
}

void TGraphic::SaveToClipboardFormat(uint16_t&, HANDLE&, HPALETTE&)
{
    RefuseOperation("save", " to the clipboard");
}

void TGraphic::Assign(const rt::TPersistent* source)
{
    rt::TPersistent::Assign(source);
}

void TGraphic::RefuseOperation(const std::string& verb, const std::string& rest) const
{
    throw rt::EInvalidGraphicOperation("Cannot " + verb + " a " + ClassName() + rest);
}

} // namespace forms
