#include "toolbar/host/ieeventsdispatcher.h"

template <typename F> HRESULT TIEEventsDispatcher::ForEach(F&& call)
{
    const auto entries = entries_;
    HRESULT last = -1;
    for (const auto& entry : entries)
        last = call(entry->Listener());
    return last;
}

void TIEEventsDispatcher::AddListener(toolbarengine::IIEEventsListener* listener)
{
    if (listener != nullptr)
        entries_.push_back(std::make_shared<TIEEventsListenerInfo>(listener));
}

void TIEEventsDispatcher::RemoveListener(toolbarengine::IIEEventsListener* listener)
{
    for (size_t i = entries_.size(); i-- > 0;)
        if (entries_[i]->Listener() == listener)
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
}

void TIEEventsDispatcher::SetWebBrowser(IWebBrowser2* browser)
{
    ForEach([&](toolbarengine::IIEEventsListener* l) { return l->SetWebBrowser(browser); });
}

HRESULT TIEEventsDispatcher::SetPopupBlocker(toolbarlib::TPopupBlocker* blocker)
{
    return ForEach(
        [&](toolbarengine::IIEEventsListener* l) { return l->SetPopupBlocker(blocker); });
}

HRESULT TIEEventsDispatcher::SetHostForm(forms::TCustomForm* form)
{
    return ForEach([&](toolbarengine::IIEEventsListener* l) { return l->SetHostForm(form); });
}

HRESULT TIEEventsDispatcher::BeforeNavigate2(IUnknown* sender, IDispatch* dispatch, VARIANT* url,
                                             VARIANT* flags, VARIANT* targetFrameName,
                                             VARIANT* postData, VARIANT* headers,
                                             VARIANT_BOOL* cancel)
{
    ForEach([&](toolbarengine::IIEEventsListener* l) {
        return l->BeforeNavigate2(sender, dispatch, url, flags, targetFrameName, postData, headers,
                                  cancel);
    });
    return S_OK;
}

HRESULT TIEEventsDispatcher::DocumentComplete(IUnknown* sender, IDispatch* dispatch, VARIANT* url)
{
    ForEach([&](toolbarengine::IIEEventsListener* l) {
        return l->DocumentComplete(sender, dispatch, url);
    });
    return S_OK;
}

HRESULT TIEEventsDispatcher::DownloadComplete(IUnknown* sender)
{
    ForEach([&](toolbarengine::IIEEventsListener* l) { return l->DownloadComplete(sender); });
    return S_OK;
}

HRESULT TIEEventsDispatcher::NavigateComplete2(IUnknown* sender, IDispatch* dispatch, VARIANT* url)
{
    ForEach([&](toolbarengine::IIEEventsListener* l) {
        return l->NavigateComplete2(sender, dispatch, url);
    });
    return S_OK;
}
