// 50 rebuilds of a drop-down's sub-menu, as every drop-down makes one: a "MenuItemList" of 300
// items, each with a 16 x 16 PNG picture (20 different ones) read from the control's streams,
// decoded, drawn over the menu colour and added to the menu's image list. The floor: the same
// 300 items made as often with CreatePopupMenu, InsertMenuItem and ImageList_Add from bitmaps
// decoded once.
// Usage: bench_toolbarmenu [rounds]   (run under Wine)
#include "bench/enginebranding.h"
#include "forms/drawing/png.h"
#include "network/repository/livecontentengineinterface.h"
#include "runtime/streams/streams.h"
#include "toolbar/engine/componentengine.h"
#include "toolbar/engine/controls/standardcontrols.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace toolbarengine;
using TClock = std::chrono::steady_clock;

constexpr int kItems = 300;
constexpr int kPictures = 20;

// Serves the pictures from memory.
class TMemoryLiveContentEngine final : public rt::TInterfacedObject<ILiveContentEngine> {
public:
    std::map<std::wstring, std::string> files;

    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR fileName, IStream** stream) override
    {
        const auto found = files.find(fileName != nullptr ? fileName : L"");
        *stream = found == files.end()
                      ? nullptr
                      : SHCreateMemStream(reinterpret_cast<const BYTE*>(found->second.data()),
                                          static_cast<UINT>(found->second.size()));
        return *stream != nullptr ? S_OK : STG_E_FILENOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LONG,
                                         LPCWSTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Uninitialize() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CheckIntegrity() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartUpdate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReloadCurrentVersion() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteRepository() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddListener(IFileRepositoryUpdateListener*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveListener(IFileRepositoryUpdateListener*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRepository(IFileRepository**) override { return E_NOTIMPL; }
};

std::unique_ptr<forms::TBitmap> Picture(int index)
{
    auto bitmap = std::make_unique<forms::TBitmap>(16, 16, forms::pf24bit);
    bitmap->Canvas().Brush().SetColor(
        static_cast<forms::TColor>(RGB(index * 12, 255 - index * 12, (index * 50) % 256)));
    bitmap->Canvas().FillRect(forms::Rect(0, 0, 16, 16));
    bitmap->Canvas().Brush().SetColor(forms::clBlack);
    bitmap->Canvas().FillRect(forms::Rect(4, 4, 12, 12));
    return bitmap;
}

std::string PngBytes(forms::TBitmap& bitmap)
{
    forms::TPNGObject png;
    png.Assign(&bitmap);
    rt::TMemoryStream stream;
    png.SaveToStream(stream);
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.Size()));
}

std::string Definition()
{
    std::string items;
    for (int i = 0; i < kItems; ++i)
        items += "pic" + std::to_string(i % kPictures) + "&#10;Item " + std::to_string(i) +
                 "&#10;value" + std::to_string(i) + "&#10;";
    std::string xml = "<CONFIG><CONTROL TYPE=\"Dropdown\" ID=\"Menu\">"
                      "<CONTROL TYPE=\"MenuItemList\" ID=\"List\"><PARAM NAME=\"Items\" VALUE=\"" +
                      items + "\"/>";
    for (int i = 0; i < kPictures; ++i)
        xml += "<STREAM NAME=\"pic" + std::to_string(i) + ".png\"><RESOURCEFILE>pic" +
               std::to_string(i) + ".png</RESOURCEFILE></STREAM>";
    return xml + "</CONTROL></CONTROL></CONFIG>";
}

double Milliseconds(TClock::duration elapsed, int rounds)
{
    return std::chrono::duration<double, std::milli>(elapsed).count() / rounds;
}

int Run(TBenchBranding& branding, int rounds)
{
    const auto live = rt::MakeComObject<TMemoryLiveContentEngine>();
    std::vector<std::unique_ptr<forms::TBitmap>> pictures;
    for (int i = 0; i < kPictures; ++i) {
        pictures.push_back(Picture(i));
        live->files[L"pic" + std::to_wstring(i) + L".png"] = PngBytes(*pictures.back());
    }
    const std::wstring toolbar = rt::AnsiToWide(branding.Write("toolbar.xml", Definition()));
    const std::wstring preferences = rt::AnsiToWide(branding.Write(
        "preferences.xml", "<CONFIG><VALUE NAME=\"Theme\" DEFAULTVALUE=\"Blue\"/></CONFIG>"));
    const auto engine = rt::MakeComObject<TComponentEngine>(L"Bench");
    if (const HRESULT started =
            engine->Initialize(rt::TBStr(toolbar).Get(), rt::TBStr(preferences).Get(), live.Get());
        started != S_OK) {
        std::printf("the engine did not start (0x%08lX)\n", static_cast<unsigned long>(started));
        engine->Finalize();
        return 1;
    }
    rt::ComPtr<IKVOControls> controls;
    rt::ComPtr<IKVOControl> control;
    rt::ComPtr<IKVOControlInternal> internal;
    if (!GetEngineControls(engine.Get(), false, controls) ||
        controls->GetItem(0, control) != S_OK || !rt::Supports(control.Get(), internal)) {
        std::printf("the engine has no control\n");
        engine->Finalize();
        return 1;
    }
    const rt::ComPtr<IUnknown> object =
        FindControlPlugin(L"Dropdown")->Create(live.Get(), internal.Get());
    rt::ComPtr<IBaseVisualControlObject> visual;
    rt::Supports(object.Get(), visual);
    auto* dropdown = dynamic_cast<TTBDropdown*>(visual.Get());
    if (dropdown == nullptr || dropdown->ListItemCount() != kItems ||
        dropdown->ImageList()->Count() != kItems) {
        std::printf("the menu was not built as expected\n");
        engine->Finalize();
        return 1;
    }

    const TClock::time_point start = TClock::now();
    for (int round = 0; round < rounds; ++round)
        dropdown->DropDown(nullptr);
    const TClock::duration rebuilds = TClock::now() - start;
    const int built = dropdown->ListItemCount();
    visual->FinalizeControl();
    engine->Finalize();

    // The floor: the bitmaps decoded once, the menu and image list made with the plain calls.
    std::vector<HBITMAP> decoded;
    for (const auto& picture : pictures)
        decoded.push_back(
            static_cast<HBITMAP>(CopyImage(picture->Handle(), IMAGE_BITMAP, 0, 0, 0)));
    const TClock::time_point floorStart = TClock::now();
    for (int round = 0; round < rounds; ++round) {
        HMENU menu = CreatePopupMenu();
        HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, kItems, 0);
        for (int i = 0; i < kItems; ++i) {
            const int index =
                ImageList_Add(images, decoded[static_cast<size_t>(i % kPictures)], nullptr);
            std::wstring caption = L"Item " + std::to_wstring(i);
            MENUITEMINFOW item{};
            item.cbSize = sizeof item;
            item.fMask = MIIM_STRING | MIIM_ID | MIIM_DATA;
            item.wID = static_cast<UINT>(i + 1);
            item.dwItemData = static_cast<ULONG_PTR>(index);
            item.dwTypeData = caption.data();
            InsertMenuItemW(menu, static_cast<UINT>(i), TRUE, &item);
        }
        DestroyMenu(menu);
        ImageList_Destroy(images);
    }
    const TClock::duration floor = TClock::now() - floorStart;
    for (HBITMAP bitmap : decoded)
        DeleteObject(bitmap);

    const double menuMs = Milliseconds(rebuilds, rounds);
    const double floorMs = Milliseconds(floor, rounds);
    std::printf("rounds: %d, items: %d (built %d)\n", rounds, kItems, built);
    std::printf("sub-menu rebuild (DropDown):                       %.2f ms per rebuild\n", menuMs);
    std::printf("floor (CreatePopupMenu, InsertMenuItem, ImageList): %.2f ms per rebuild\n",
                floorMs);
    std::printf("ratio: %.1fx\n", floorMs > 0 ? menuMs / floorMs : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    int result = 1;
    {
        TBenchBranding branding("ToolbarMenu",
                                "BaseToolbarKeyLocation=\"Software\\NexoraBench\\ToolbarMenu" +
                                    std::to_string(GetCurrentProcessId()) + "\"\r\n");
        result = Run(branding, rounds);
    }
    CoUninitialize();
    return result;
}
