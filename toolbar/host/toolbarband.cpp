#include "toolbar/host/toolbarband.h"

#include "toolbar/lib/branding/brandingmanager.h"

namespace {

// The by-value copies the form is handed, and what it changed put back into the arguments.
struct TRawArgs {
    explicit TRawArgs(std::initializer_list<rt::Variant*> values)
    {
        for (rt::Variant* value : values) {
            sources.push_back(value);
            raw.push_back(value->ToRaw());
        }
    }
    ~TRawArgs()
    {
        for (size_t i = 0; i < raw.size(); ++i)
            *sources[i] = rt::Variant::Attach(raw[i]);
    }
    VARIANT* operator[](size_t index) { return &raw[index]; }
    std::vector<rt::Variant*> sources;
    std::vector<VARIANT> raw;
};

bool BooleanOf(const rt::Variant& value)
{
    try {
        return value.AsBoolean();
    } catch (...) {
        return false; // no flag the browser could read as set
    }
}

} // namespace

TIEToolbarBand::TIEToolbarBand(TToolbarFormCreator creator) : creator_(std::move(creator))
{
    SetShowTitle(false);
    OnBeforeNavigate2 = [this](IDispatch* dispatch, rt::Variant& url, rt::Variant& flags,
                               rt::Variant& frame, rt::Variant& postData, rt::Variant& headers,
                               rt::Variant& cancel) {
        if (IToolbarBandForm* form = FormEvents()) {
            VARIANT_BOOL cancelFlag = BooleanOf(cancel) ? VARIANT_TRUE : VARIANT_FALSE;
            {
                TRawArgs raw{&url, &flags, &frame, &postData, &headers};
                form->BandBeforeNavigate2(GetUnknown(), dispatch, raw[0], raw[1], raw[2], raw[3],
                                          raw[4], &cancelFlag);
            }
            cancel = rt::Variant(cancelFlag != VARIANT_FALSE);
        }
    };
    OnDocumentComplete = [this](IDispatch* dispatch, rt::Variant& url) {
        if (IToolbarBandForm* form = FormEvents()) {
            TRawArgs raw{&url};
            form->BandDocumentComplete(GetUnknown(), dispatch, raw[0]);
        }
    };
    OnDownloadComplete = [this] {
        if (IToolbarBandForm* form = FormEvents())
            form->BandDownloadComplete(GetUnknown());
    };
    OnNavigateComplete2 = [this](IDispatch* dispatch, rt::Variant& url) {
        if (IToolbarBandForm* form = FormEvents()) {
            TRawArgs raw{&url};
            form->BandNavigateComplete2(GetUnknown(), dispatch, raw[0]);
        }
    };
}

IToolbarBandForm* TIEToolbarBand::FormEvents() const
{
    return Form() != nullptr ? dynamic_cast<IToolbarBandForm*>(toolbarForm_) : nullptr;
}

TBaseExplorerBandFrm* TIEToolbarBand::CreateBandForm()
{
    toolbarForm_ = creator_ ? creator_(*this) : nullptr;
    return toolbarForm_;
}

HRESULT TIEToolbarBand::DoCloseDW()
{
    const HRESULT result = TWebBrowserExplorerBand::DoCloseDW();
    toolbarlib::ReleaseBrandingManager();
    return result;
}

HRESULT TIEToolbarBand::DoGetClassID(CLSID& classID)
{
    // The container's class, so that the browser keeps the band under the container's identity.
    if (classIdText_.empty()) {
        const auto branding = toolbarlib::GetBrandingManager();
        if (branding->Section() == nullptr)
            return E_FAIL;
        classIdText_ = branding->Section()->IEContainerClassID();
    }
    classID = rt::StringToGUID(classIdText_);
    return S_OK;
}

bool TIEToolbarBand::HasFocusInBand()
{
    if (TWebBrowserExplorerBand::HasFocusInBand())
        return true;
    const HWND focus = ::GetFocus();
    return toolbarForm_ != nullptr && toolbarForm_->HandleAllocated() && focus != nullptr &&
           (focus == toolbarForm_->Handle() || IsChild(toolbarForm_->Handle(), focus));
}

HRESULT TIEToolbarBand::TabIntoBand()
{
    // Only toolbar mode asks, and this band's form never enters it.
    const HWND toolbar = ToolbarWindow();
    if (toolbar == nullptr)
        return S_FALSE;
    PostMessageA(toolbar, 0x8065, 0, 0);
    PostMessageA(toolbar, WM_SETFOCUS, 0, 0);
    return S_OK;
}
