// A control object's view of the browser events, recorded for the dispatcher and band tests.
#pragma once

#include "toolbar/engine/runtimecontrols/ieeventslistener.h"

#include <stdexcept>
#include <string>
#include <vector>

class RecordingListener : public rt::TInterfacedObject<toolbarengine::IIEEventsListener> {
public:
    explicit RecordingListener(std::vector<std::string>* journal = nullptr, std::string name = "L")
        : journal_(journal != nullptr ? journal : &own_), name_(std::move(name))
    {
    }
    std::vector<std::string>& Journal() { return *journal_; }
    HRESULT result = S_OK;      // what the setters answer
    bool raise = false;         // every call raises
    VARIANT_BOOL setCancel = 0; // written into BeforeNavigate2's cancel flag when not 0
    IWebBrowser2* browser = nullptr;
    forms::TCustomForm* form = nullptr;
    toolbarlib::TPopupBlocker* blocker = nullptr;

    HRESULT STDMETHODCALLTYPE SetHostForm(forms::TCustomForm* f) override
    {
        form = f;
        return Note("SetHostForm");
    }
    HRESULT STDMETHODCALLTYPE SetWebBrowser(IWebBrowser2* b) override
    {
        browser = b;
        return Note("SetWebBrowser");
    }
    HRESULT STDMETHODCALLTYPE SetPopupBlocker(toolbarlib::TPopupBlocker* b) override
    {
        blocker = b;
        return Note("SetPopupBlocker");
    }
    HRESULT STDMETHODCALLTYPE BeforeNavigate2(IUnknown*, IDispatch*, VARIANT* url, VARIANT*,
                                              VARIANT*, VARIANT*, VARIANT*,
                                              VARIANT_BOOL* cancel) override
    {
        if (setCancel != 0 && cancel != nullptr)
            *cancel = setCancel;
        return Note("BeforeNavigate2 " + Text(url));
    }
    HRESULT STDMETHODCALLTYPE DocumentComplete(IUnknown*, IDispatch*, VARIANT* url) override
    {
        return Note("DocumentComplete " + Text(url));
    }
    HRESULT STDMETHODCALLTYPE DownloadComplete(IUnknown*) override
    {
        return Note("DownloadComplete");
    }
    HRESULT STDMETHODCALLTYPE NavigateComplete2(IUnknown*, IDispatch*, VARIANT* url) override
    {
        return Note("NavigateComplete2 " + Text(url));
    }

private:
    static std::string Text(VARIANT* v)
    {
        if (v == nullptr)
            return "nil";
        VARIANT copy;
        VariantInit(&copy);
        if (FAILED(VariantChangeType(&copy, v, 0, VT_BSTR)))
            return "?";
        std::string text;
        for (const wchar_t* p = copy.bstrVal; p != nullptr && *p != 0; ++p)
            text += static_cast<char>(*p);
        VariantClear(&copy);
        return text;
    }
    HRESULT Note(const std::string& what)
    {
        journal_->push_back(name_ + ":" + what);
        if (raise)
            throw std::runtime_error("listener failed");
        return result;
    }
    std::vector<std::string> own_;
    std::vector<std::string>* journal_;
    std::string name_;
};
