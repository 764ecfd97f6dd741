// The weather actions: the user's weather fetched from a web service, optionally reshaped by a
// style sheet of the content repository, and answered to the toolbar as a picture drawn from an
// XML picture template, a short text or a link.
#pragma once

#include "toolbar/engine/actionbase/baseactions.h"
#include "toolbar/engine/providers/weatherdefinitions.h"

#include "runtime/threads/threads.h"

#include <memory>
#include <string>

class TUrlMoniker;
class TXMLGraphic;
namespace forms {
class TGraphic;
}
class TXMLGraphicExternalData;

namespace toolbarengine {

// "GetWeatherXML", "GetWeatherUrl", "GetWeatherImage", "GetWeatherText", "TransformWeatherXML".
// One provider per engine keeps the last document between calls; its actions may run on
// asynchronous action threads as well as on the user-interface thread, and take turns under
// the provider's own lock. CancelPendingActions takes no lock: it only cancels a running fetch,
// so that a fetch held inside the lock ends.
class TWeatherActions final : public TKVOBaseActions, public IKVOCancellableActions {
public:
    // Raises EUrlMonikerNotSupported where the system has no URL monikers to fetch with.
    TWeatherActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine);
    ~TWeatherActions() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return TKVOBaseActions::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return TKVOBaseActions::Release(); }

    // IKVOCancellableActions
    HRESULT STDMETHODCALLTYPE CancelPendingActions() override;

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;
    HRESULT DoSupportsAsynchronous(const std::wstring& name) override;

private:
    HRESULT GetWeatherXML(toolbarlib::IPropertyList* parameters, rt::Variant& result);
    HRESULT GetWeatherUrl(toolbarlib::IPropertyList* parameters, rt::Variant& result);
    HRESULT GetWeatherImage(toolbarlib::IPropertyList* parameters, rt::Variant& result);
    HRESULT GetWeatherText(toolbarlib::IPropertyList* parameters, rt::Variant& result);
    HRESULT TransformWeatherXML(toolbarlib::IPropertyList* parameters, rt::Variant& result);

    // Parses the "XML" text parameter when there is no definition yet.
    void EnsureDefinition(toolbarlib::IPropertyList* parameters);
    // The document reshaped by the style sheet of the repository; the text unchanged when the
    // system's XML has no transformations or the style sheet does not open; empty when the
    // transformation fails.
    std::string Transform(const std::string& xml, const std::wstring& xslFileName);
    // The picture template loaded from the repository; nil when there is none. One that does not
    // load, or whose weather picture does not, raises.
    std::unique_ptr<TXMLGraphic> LoadTemplate();
    void AnswerExternalData(TXMLGraphicExternalData& request);
    // The picture of a weather picture code; nil when the code is not a plain file name (codes
    // from the weather service) or the repository has no such picture; raises when the picture
    // does not load.
    forms::TGraphic* LoadPicto(const std::string& code, bool fromService);
    std::string CityText();
    std::string TemperatureText();

    rt::TCriticalSection lock_;
    std::string weatherXml_;
    bool xmlIsText_ = false;
    rt::ComPtr<IWeatherConfigDefinition> definition_;
    // Made with the provider and kept: CancelPendingActions reaches it without the lock.
    std::unique_ptr<TUrlMoniker> moniker_;
    std::wstring xslFileName_;
    bool showCityName_ = true;
    std::string unavailableText_;
    std::string unavailablePicto_;
    std::string xmlGraphicFileName_;
};

} // namespace toolbarengine
