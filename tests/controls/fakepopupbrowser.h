// A web popup's browser for the tests (Wine has no HTML engine): a plain panel with a child
// whose own child stands for the page's window, recording what it is asked to open, with a
// recording in-place active object for the accelerators. The test fires the browser's events.
#pragma once

#include "forms/framework/panels.h"
#include "runtime/com/com.h"
#include "runtime/text/sysutils.h"
#include "toolbar/controls/webpopupbrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Records every TranslateAccelerator as "message:key:lParam" and answers `answer`.
class TRecordingActiveObject final : public rt::TInterfacedObject<IOleInPlaceActiveObject> {
public:
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override
    {
        calls.push_back(std::to_string(message->message) + ":" + std::to_string(message->wParam) +
                        ":" + std::to_string(message->lParam));
        return answer;
    }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        *window = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    std::vector<std::string> calls;
    HRESULT answer = S_FALSE;
};

class TFakePopupBrowser final : public toolbarcontrols::TWebPopupBrowser {
public:
    TFakePopupBrowser() : outer_(std::make_unique<forms::TPanel>(nullptr))
    {
        outer_->SetBevelOuter(forms::bvNone);
        outer_->SetColor(forms::TColor(RGB(40, 160, 90)));
        auto* middle = new forms::TPanel(outer_.get());
        middle->SetParent(outer_.get());
        // The lower 60 pixels: above them the control shows its own window.
        middle->SetAlign(forms::alBottom);
        middle->SetHeight(60);
        middle->SetBevelOuter(forms::bvNone);
        middle->SetColor(outer_->Color());
        page_ = new forms::TPanel(middle);
        page_->SetParent(middle);
        page_->SetAlign(forms::alClient);
        page_->SetBevelOuter(forms::bvNone);
        page_->SetColor(outer_->Color());
    }

    forms::TWinControl* Control() override { return outer_.get(); }
    void Navigate(const std::wstring& url) override
    {
        calls.push_back("navigate " + rt::WideToAnsi(url));
    }
    void LoadFromStream(IStream* stream) override
    {
        std::string text;
        char buffer[256];
        ULONG read = 0;
        const LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
            text.append(buffer, read);
        calls.push_back("stream " + text);
    }
    rt::ComPtr<IOleInPlaceActiveObject> InPlaceActiveObject() override { return active; }

    // The events as the browser would raise them.
    void Complete()
    {
        if (OnComplete)
            OnComplete();
    }
    // Whether the navigation was cancelled.
    bool BeforeNavigate(const std::wstring& url)
    {
        bool cancel = false;
        if (OnBeforeNavigate)
            OnBeforeNavigate(url, cancel);
        return cancel;
    }
    // The flags the host info asks for, starting from none.
    DWORD HostInfoFlags()
    {
        DOCHOSTUIINFO info{};
        info.cbSize = sizeof info;
        EXPECT_EQ(OnGetHostInfo ? OnGetHostInfo(info) : E_FAIL, S_OK);
        return info.dwFlags;
    }
    forms::TPanel* Page() const { return page_; }

    std::vector<std::string> calls;
    rt::ComPtr<TRecordingActiveObject> active;

private:
    std::unique_ptr<forms::TPanel> outer_;
    forms::TPanel* page_ = nullptr;
};
