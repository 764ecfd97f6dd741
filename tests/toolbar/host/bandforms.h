// Test band forms and bands: a form that records what its band tells it (and the four browser
// events the toolbar band forwards), a plain band over it, and the toolbar band made with it.
#pragma once

#include "forms/standardcontrols/extctrls.h"
#include "forms/framework/panels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "tests/toolbar/bandsite.h"
#include "toolbar/host/toolbarband.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TestBandForm : public TWebBrowserExplorerBandFrm, public IToolbarBandForm {
public:
    TestBandForm(std::vector<std::string>* journal)
        : TWebBrowserExplorerBandFrm(nullptr), journal_(journal)
    {
        SetBounds(0, 0, 300, 23);
    }
    ~TestBandForm() override { Note("form freed"); }

    int minWidth = 200;
    int idealWidth = 500;
    bool raiseOnEvent = false;  // the forwarded events raise
    VARIANT_BOOL setCancel = 0; // BeforeNavigate2 writes it into the cancel flag when set
    std::function<void()> onDestroying;

    void BandDestroying() override
    {
        Note("BandDestroying");
        if (onDestroying)
            onDestroying();
    }
    void BandHidden() override { Note("BandHidden"); }
    void BandShown() override { Note("BandShown"); }
    void BandClosing() override { Note("BandClosing"); }
    void BandRemoved(int code) override { Note("BandRemoved " + std::to_string(code)); }
    void FormAttached() override { Note("FormAttached"); }
    void BrowserAttached() override { Note("BrowserAttached"); }
    int MinWidth() override { return minWidth; }
    // -1: the band form's own.
    int IdealWidth() override
    {
        return idealWidth >= 0 ? idealWidth : TWebBrowserExplorerBandFrm::IdealWidth();
    }

    void BandBeforeNavigate2(IUnknown*, IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*,
                             VARIANT*, VARIANT_BOOL* cancel) override
    {
        Event("BeforeNavigate2 " + Text(url));
        if (setCancel != 0)
            *cancel = setCancel;
    }
    void BandDocumentComplete(IUnknown*, IDispatch*, VARIANT* url) override
    {
        Event("DocumentComplete " + Text(url));
    }
    void BandDownloadComplete(IUnknown*) override { Event("DownloadComplete"); }
    void BandNavigateComplete2(IUnknown*, IDispatch*, VARIANT* url) override
    {
        Event("NavigateComplete2 " + Text(url));
    }

private:
    static std::string Text(VARIANT* v)
    {
        if (v == nullptr)
            return "nil";
        return rt::Variant::FromRaw(*v).AsString();
    }
    void Event(const std::string& what)
    {
        Note(what);
        if (raiseOnEvent)
            throw std::runtime_error("form failed");
    }
    void Note(const std::string& what)
    {
        if (journal_ != nullptr)
            journal_->push_back(what);
    }
    std::vector<std::string>* journal_;
};

// A browser-aware band with a title, over a TestBandForm (or what makeForm gives).
class TestBand : public TWebBrowserExplorerBand {
public:
    explicit TestBand(std::vector<std::string>* journal) : journal_(journal) {}
    std::function<TBaseExplorerBandFrm*()> makeForm;
    TestBandForm* testForm = nullptr;
    bool allowToolbarMode = false;

protected:
    HRESULT DoGetClassID(CLSID& classID) override
    {
        classID = rt::detail::ParseGuid("0D7C1E52-6F3A-4B18-9E24-3C5A7B9D1F60");
        return S_OK;
    }
    TBaseExplorerBandFrm* CreateBandForm() override
    {
        if (makeForm)
            return makeForm();
        testForm = new TestBandForm(journal_);
        return testForm;
    }
    bool AllowToolbarMode() override { return allowToolbarMode; }

private:
    std::vector<std::string>* journal_;
};

inline rt::ComPtr<TIEToolbarBand> MakeToolbarBand(std::vector<std::string>* journal,
                                                  TestBandForm** form = nullptr)
{
    return rt::MakeComObject<TIEToolbarBand>([journal, form](TIEToolbarBand&) {
        auto* made = new TestBandForm(journal);
        if (form != nullptr)
            *form = made;
        return made;
    });
}
