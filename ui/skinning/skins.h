// The contracts through which windows get their look from a skin: the skin itself (a named set
// of skin files and pictures from the branding package), the services it hands out by role and
// the panel service that paints backgrounds.
#pragma once

#include "forms/drawing/graphic.h"
#include "runtime/com/com.h"
#include "runtime/lists/stringlist.h"

#include <windows.h>

#include <string>

// A skin service: numbers and colours by name, and the area to repaint when the skinned
// control changes size (width in x, height in y). Unknown metrics are 0.
RT_INTERFACE(IBaseSkin, IUnknown, "3BCDA7BA-8B89-4FB2-9A26-65EE7677FD43")
{
    virtual LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) = 0;
    virtual BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) = 0;
};

// A panel's skin service: paints the panel background; transparent when the picture does not
// cover the whole area (the parent's background must be painted first).
RT_INTERFACE(IPanelSkin, IBaseSkin, "6EC22BD9-94CC-474F-9064-B20DAE283274")
{
    virtual BOOL STDMETHODCALLTYPE IsTransparent() = 0;
    virtual void STDMETHODCALLTYPE PaintBackground(HDC dc, RECT rect) = 0;
};

// A skin. Texts go out as strings the caller frees with SysFreeString (ANSI bytes, as
// SysAllocStringByteLen makes them); LoadColors fills a runtime string list; LoadGraphic hands
// over a picture the caller owns (or null).
RT_INTERFACE(IMVRSkin, IUnknown, "1049AE3A-A00E-4A7C-B213-E7EFCC2E2FF4")
{
    virtual void STDMETHODCALLTYPE GetSkinName(BSTR* name) = 0;
    virtual void STDMETHODCALLTYPE GetSkinID(BSTR* id) = 0;
    virtual BOOL STDMETHODCALLTYPE LoadColors(rt::TStrings* lines) = 0;
    virtual COLORREF STDMETHODCALLTYPE GetColor(LPCSTR name) = 0;
    virtual void STDMETHODCALLTYPE GetSkinService(LPCSTR serviceName, IBaseSkin** service) = 0;
    virtual void STDMETHODCALLTYPE GetSkinFromFile(LPCSTR fileName, REFIID iid,
                                                   void** service) = 0;
    virtual forms::TGraphic* STDMETHODCALLTYPE LoadGraphic(LPCSTR fileName) = 0;
};

namespace ui {

// A BSTR holding the bytes of text (what the skins' text outputs carry).
BSTR MakeSkinText(const std::string& text);
// The bytes of such a BSTR, which is freed; empty for null.
std::string TakeSkinText(BSTR text);

// The base of skins: keeps the identifier the skin was opened under. Holds no colours.
class TMVRCustomSkin : public rt::TInterfacedObject<IMVRSkin> {
public:
    void STDMETHODCALLTYPE GetSkinID(BSTR* id) override;
    BOOL STDMETHODCALLTYPE LoadColors(rt::TStrings* lines) override;

    const std::string& ID() const { return id_; }

protected:
    TMVRCustomSkin() = default;
    void SetSkinID(const std::string& id) { id_ = id; }

private:
    std::string id_;
};

} // namespace ui
