// The skin base and the text helpers of the skin contracts.
#include "ui/skinning/skins.h"

#include <oleauto.h>

namespace ui {

BSTR MakeSkinText(const std::string& text)
{
    return SysAllocStringByteLen(text.data(), static_cast<UINT>(text.size()));
}

std::string TakeSkinText(BSTR text)
{
    if (text == nullptr)
        return {};
    std::string result(reinterpret_cast<const char*>(text), SysStringByteLen(text));
    SysFreeString(text);
    return result;
}

void STDMETHODCALLTYPE TMVRCustomSkin::GetSkinID(BSTR* id)
{
    if (id != nullptr)
        *id = MakeSkinText(id_);
}

BOOL STDMETHODCALLTYPE TMVRCustomSkin::LoadColors(rt::TStrings*)
{
    return FALSE;
}

} // namespace ui
