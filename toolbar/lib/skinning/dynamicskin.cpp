// The dynamic skin: files from the first root that holds them, skins by service or file, global
// colours and the picture cache.
#include "toolbar/lib/skinning/dynamicskin.h"

#include "config/brandinggraphics.h"
#include "runtime/files/files.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/skinning/toolbarxmlskins.h"
#include "toolbar/lib/skinning/toolbarxmltabskins.h"
#include "ui/skinning/brandingskin.h"
#include "ui/skinning/skins.h"

namespace toolbarlib {

using namespace forms;

namespace {

std::string Text(LPCSTR text)
{
    return text == nullptr ? std::string() : std::string(text);
}

// XML pictures naming XML pictures are followed this deep.
constexpr int kMaxPictureNesting = 8;

} // namespace

TQPXDynamicSkin::TQPXDynamicSkin(const std::vector<rt::ComPtr<IStorage>>& roots,
                                 const std::string& id)
    : TQPXCustomSkin(id),
      ui::TDynamicSkinCore(roots, {DefaultToolbarColor, DefaultApplicationMainColor}),
      alive_(std::make_shared<TQPXDynamicSkin*>(this))
{
}

TQPXDynamicSkin::TQPXDynamicSkin(IStorage* root, const std::string& id)
    : TQPXDynamicSkin(std::vector<rt::ComPtr<IStorage>>{rt::ComPtr<IStorage>(root)}, id)
{
}

TQPXDynamicSkin::~TQPXDynamicSkin()
{
    *alive_ = nullptr;
}

void TQPXDynamicSkin::RegisterSkinFile(const std::string& serviceName, const std::string& fileName,
                                       TSkinKind skinClass)
{
    for (const auto& registration : registrations_)
        if (rt::SameText(registration.ServiceName, serviceName))
            return;
    registrations_.push_back({serviceName, fileName, skinClass});
}

std::unique_ptr<rt::TStream> TQPXDynamicSkin::ReadSkinFile(IStorage* storage,
                                                           const std::string& name)
{
    auto stream = std::make_unique<rt::TMemoryStream>();
    if (!ReadStorageStream(storage, name, *stream))
        return nullptr;
    return stream;
}

rt::ComPtr<IUnknown> TQPXDynamicSkin::CreateSkin(const std::string& fileName, TSkinKind skinClass)
{
    std::unique_ptr<rt::TStream> stream = OpenSkinFile(fileName);
    try {
        switch (skinClass) {
        case skPanel: {
            rt::ComPtr<TXMLPanelSkin> skin;
            skin.Attach(new TXMLPanelSkin);
            skin->OnExternalData = PictureHandler();
            if (stream)
                skin->LoadFromStream(*stream);
            return rt::ComPtr<IUnknown>(static_cast<IPanelSkin*>(skin.Get()));
        }
        case skTabControl: {
            if (!stream)
                return {};
            rt::ComPtr<TXMLTabControlSkin> skin;
            skin.Attach(new TXMLTabControlSkin);
            skin->OnExternalData = PictureHandler();
            skin->LoadFromStream(*stream);
            return rt::ComPtr<IUnknown>(static_cast<ITabControlSkin*>(skin.Get()));
        }
        case skDropDownButton: {
            if (!stream)
                return {};
            rt::ComPtr<TXMLDropDownButtonSkin> skin;
            skin.Attach(new TXMLDropDownButtonSkin);
            skin->OnExternalData = PictureHandler();
            skin->LoadFromStream(*stream);
            return rt::ComPtr<IUnknown>(static_cast<IDropDownButtonSkin*>(skin.Get()));
        }
        }
    } catch (const rt::EInvalidGraphic&) {
        // A broken skin file: no skin, the control draws without one.
    }
    return {};
}

BSTR STDMETHODCALLTYPE TQPXDynamicSkin::GetSkinName()
{
    return ui::MakeSkinText(ReadSkinName());
}

COLORREF STDMETHODCALLTYPE TQPXDynamicSkin::GetColor(LPCSTR name)
{
    const std::string text = Text(name);
    COLORREF value = 0;
    try {
        rt::ComPtr<TXMLPanelSkin> global;
        global.Attach(new TXMLPanelSkin);
        if (std::unique_ptr<rt::TStream> stream = OpenSkinFile("Global.skin"))
            global->LoadFromStream(*stream);
        value = static_cast<COLORREF>(global->GetMetric(text.c_str()));
    } catch (const std::exception& error) {
        SendTraceMessage(1, "Unable to read the colors of skin \"" + SkinID() +
                                "\" from Global.skin: " + error.what());
        value = 0;
    }
    return ColorOrDefault(text, value);
}

void STDMETHODCALLTYPE TQPXDynamicSkin::GetSkinService(LPCSTR serviceName, IUnknown** skin)
{
    if (skin == nullptr)
        return;
    *skin = nullptr;
    const std::string name = Text(serviceName);
    for (const auto& registration : registrations_)
        if (rt::SameText(registration.ServiceName, name)) {
            *skin = CreateSkin(registration.FileName, registration.SkinClass).Detach();
            return;
        }
}

void STDMETHODCALLTYPE TQPXDynamicSkin::GetSkinFromFile(LPCSTR fileName, REFIID iid, void** skin)
{
    if (skin == nullptr)
        return;
    *skin = nullptr;
    rt::ComPtr<IUnknown> made;
    if (iid == __uuidof(IPanelSkin))
        made = CreateSkin(Text(fileName), skPanel);
    else if (iid == __uuidof(ITabControlSkin))
        made = CreateSkin(Text(fileName), skTabControl);
    else if (iid == __uuidof(IDropDownButtonSkin))
        made = CreateSkin(Text(fileName), skDropDownButton);
    if (made)
        made->QueryInterface(iid, skin);
}

TGraphic* STDMETHODCALLTYPE TQPXDynamicSkin::LoadGraphic(LPCSTR fileName)
{
    return LoadGraphicFromRoots(Text(fileName));
}

std::unique_ptr<TGraphic> TQPXDynamicSkin::LoadGraphicFromStorage(const std::string&, IStorage*)
{
    return nullptr;
}

// ---- the dynamic skin over storages that hold its pictures ------------------------------------

TQPXStorageDynamicSkin::TQPXStorageDynamicSkin(const std::vector<rt::ComPtr<IStorage>>& roots,
                                               const std::string& id)
    : TQPXDynamicSkin(roots, id)
{
    ui::RegisterBrandingGraphicKinds();
}

TQPXStorageDynamicSkin::TQPXStorageDynamicSkin(IStorage* root, const std::string& id)
    : TQPXDynamicSkin(root, id)
{
    ui::RegisterBrandingGraphicKinds();
}

std::unique_ptr<TGraphic>
TQPXStorageDynamicSkin::LoadGraphicFromStorage(const std::string& fileName, IStorage* storage)
{
    if (storage == nullptr)
        return nullptr;
    const std::string extension = rt::ExtractFileExt(fileName);
    if (extension.empty() || rt::SameText(extension, ".xgr")) {
        rt::TMemoryStream stream;
        if (ReadStorageStream(storage, rt::ChangeFileExt(fileName, ".xgr"), stream)) {
            auto picture = std::make_unique<TXMLGraphic>();
            // The images it names come from the roots too, owned by the picture: it may be
            // handed out and outlive this skin.
            std::shared_ptr<TQPXDynamicSkin*> alive = AliveToken();
            picture->OnExternalData = [alive](TXMLGraphic&, TXMLGraphicExternalData& request) {
                auto* image = dynamic_cast<TXMLGraphicImageExternalData*>(&request);
                auto* skin = static_cast<TQPXStorageDynamicSkin*>(*alive);
                if (image == nullptr || skin == nullptr || skin->nesting_ >= kMaxPictureNesting)
                    return;
                ++skin->nesting_;
                struct TLeave {
                    int& Count;
                    ~TLeave() { --Count; }
                } leave{skin->nesting_};
                image->SetGraphic(skin->LoadGraphic(image->Name.c_str()), true);
            };
            try {
                picture->LoadFromStream(stream);
                return picture;
            } catch (const rt::EInvalidGraphic&) {
                // Not an XML picture: the other forms may still be present.
            }
        }
    }
    for (const char* form : {".png", ".bmp", ".ico"})
        if (extension.empty() || rt::SameText(extension, form))
            if (std::unique_ptr<TGraphic> graphic =
                    ::LoadGraphicFromStorage(rt::ChangeFileExt(fileName, form), storage, {}))
                return graphic;
    return nullptr;
}

} // namespace toolbarlib
