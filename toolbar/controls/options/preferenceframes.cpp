#include "toolbar/controls/options/preferenceframes.h"

#include "runtime/text/sysutils.h"
#include "toolbar/controls/options/choiceframes.h"
#include "toolbar/controls/options/custombuttonsframe.h"
#include "toolbar/controls/options/popupblockerframe.h"

#include <map>
#include <mutex>

using namespace forms;

namespace toolbarcontrols {

namespace {

struct TFrameRegistry {
    std::mutex lock;
    std::map<std::string, TPreferencesFrameFactory> factories;
};

template <class T> TPreferencesFrameFactory FrameOf()
{
    return [](HWND parentWindow) -> TBasePreferencesControlFrm* {
        return new T(nullptr, parentWindow);
    };
}

// The frames this library builds are there from the start.
TFrameRegistry& Registry()
{
    static TFrameRegistry registry;
    static std::once_flag filled;
    std::call_once(filled, [] {
        registry.factories = {
            {"TPopupBlockerPreferencesFrm", FrameOf<TPopupBlockerPreferencesFrm>()},
            {"TCustomButtonsPreferencesControlFrm", FrameOf<TCustomButtonsPreferencesControlFrm>()},
            {"TComboBoxPreferencesControlFrm", FrameOf<TComboBoxPreferencesControlFrm>()},
            {"TDelayPreferencesControlFrm", FrameOf<TDelayPreferencesControlFrm>()},
            {"TWeatherPreferencesControlFrm", FrameOf<TWeatherPreferencesControlFrm>()},
        };
    });
    return registry;
}

TPreferencesFrameFactory FindFrameFactory(const std::string& frameClass)
{
    TFrameRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto found = registry.factories.find(frameClass);
    return found != registry.factories.end() ? found->second : TPreferencesFrameFactory();
}

} // namespace

TPreferencesFrameFactory RegisterPreferencesFrame(const std::string& frameClass,
                                                  TPreferencesFrameFactory factory)
{
    TFrameRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    TPreferencesFrameFactory previous;
    const auto found = registry.factories.find(frameClass);
    if (found != registry.factories.end()) {
        previous = std::move(found->second);
        registry.factories.erase(found);
    }
    if (factory)
        registry.factories.emplace(frameClass, std::move(factory));
    return previous;
}

// --- TBasePreferencesControlFrm -------------------------------------------------------------

TBasePreferencesControlFrm::TBasePreferencesControlFrm(TComponent* owner, HWND parentWindow)
    : TSkinnedFrm(owner), parentWindow_(parentWindow)
{
    // The page lays a frame out at least as wide as its controls reach. Scroll bars a narrower
    // moment showed would stay over the frame's own buttons once it is wide enough again.
    SetAutoScroll(false);
    SetTransparent(true);
    if (parentWindow != nullptr)
        SetParentWindow(parentWindow);
}

void TBasePreferencesControlFrm::Load(toolbarengine::IKVOControlInternal*)
{
}

void TBasePreferencesControlFrm::Save(toolbarengine::IKVOControlInternal*)
{
}

void TBasePreferencesControlFrm::GetValue(rt::Variant& value)
{
    value = rt::Variant(std::wstring());
}

RT_PUBLISH(TBasePreferencesControlFrm, toolbarlib::TSkinnedFrm)

// --- TFramePreferencesControl ---------------------------------------------------------------

TFramePreferencesControl::TFramePreferencesControl(toolbarengine::IKVOControl* link,
                                                   HWND parentWindow, const char* frameClass,
                                                   bool framePublishesValue)
    : TBasePreferencesControl(link, parentWindow), frameClass_(frameClass),
      framePublishesValue_(framePublishesValue)
{
}

TBasePreferencesControlFrm* TFramePreferencesControl::Frame() const
{
    return dynamic_cast<TBasePreferencesControlFrm*>(
        const_cast<TFramePreferencesControl*>(this)->GetControl());
}

TControl* TFramePreferencesControl::CreateControl()
{
    const TPreferencesFrameFactory factory = FindFrameFactory(frameClass_);
    return factory ? factory(ParentWindow()) : nullptr;
}

HRESULT TFramePreferencesControl::RegisterActions()
{
    const HRESULT result = TBasePreferencesControl::RegisterActions();
    if (TBasePreferencesControlFrm* frame = Frame())
        frame->Load(GetControlLink());
    return result;
}

HRESULT TFramePreferencesControl::Save()
{
    const HRESULT result = TBasePreferencesControl::Save();
    if (TBasePreferencesControlFrm* frame = Frame())
        frame->Save(GetControlLink());
    return result;
}

void TFramePreferencesControl::GetValue(rt::Variant& value)
{
    TBasePreferencesControlFrm* frame = Frame();
    if (framePublishesValue_ && frame != nullptr)
        frame->GetValue(value);
    else
        TBasePreferencesControl::GetValue(value);
}

} // namespace toolbarcontrols
