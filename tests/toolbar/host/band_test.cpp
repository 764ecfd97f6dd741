// The band objects in the band site kit: sizes, showing and closing, the context menu, the
// browser's events, persistence and the class identity.
#include "forms/drawing/screen.h"
#include "runtime/core/seam.h"
#include "tests/brandingpackage.h"
#include "tests/screenshot.h"
#include "tests/support.h"
#include "tests/toolbar/host/bandforms.h"
#include "tests/toolbar/randomdispparams.h"
#include "tests/toolbar/tracefixture.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/branding/tracesink.h"

#include <gtest/gtest.h>
#include <ole2.h>

#include <exdispid.h>

#include <random>

namespace band_test {

using bandsite::TBandHost;

namespace {

class BandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
    std::vector<std::string> journal_;
    // Tests change the screen density; it comes back when the test ends.
    const rt::TScopedSeam<int> density_{forms::TScreen::SetPixelsPerInchOverride, 0};
};

IUnknown* Unknown(TBaseExplorerBand* band)
{
    return static_cast<IDeskBand*>(band);
}

} // namespace

TEST_F(BandTest, BandInfoOverViewModesAndDensities)
{
    TBandHost host;
    auto band = MakeToolbarBand(&journal_);
    ASSERT_EQ(host.SetSite(Unknown(band.Get())), S_OK);
    struct Case {
        DWORD mode;
        int dpi;
        POINTL min, max, integral, actual;
    };
    const Case cases[] = {
        {DBIF_VIEWMODE_NORMAL, 96, {200, 23}, {-1, 23}, {1, 1}, {500, 23}},
        {DBIF_VIEWMODE_NORMAL, 144, {200, 34}, {-1, 34}, {1, 1}, {500, 23}},
        {DBIF_VIEWMODE_VERTICAL, 96, {23, 23}, {23, 23}, {1, 1}, {500, 23}},
        {DBIF_VIEWMODE_FLOATING, 96, {200, 200}, {200, 200}, {0, 0}, {200, 200}},
    };
    for (const Case& c : cases) {
        const auto density = rt::ScopedSeam(forms::TScreen::SetPixelsPerInchOverride, c.dpi);
        HRESULT hr = E_FAIL;
        const DESKBANDINFO info =
            TBandHost::BandInfo(Unknown(band.Get()), c.mode,
                                DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL |
                                    DBIM_TITLE | DBIM_MODEFLAGS | DBIM_BKCOLOR,
                                &hr);
        const std::string where =
            "mode " + std::to_string(c.mode) + " dpi " + std::to_string(c.dpi);
        EXPECT_EQ(hr, S_OK) << where;
        EXPECT_EQ(info.ptMinSize.x, c.min.x) << where;
        EXPECT_EQ(info.ptMinSize.y, c.min.y) << where;
        EXPECT_EQ(info.ptMaxSize.x, c.max.x) << where;
        EXPECT_EQ(info.ptMaxSize.y, c.max.y) << where;
        EXPECT_EQ(info.ptIntegral.x, c.integral.x) << where;
        EXPECT_EQ(info.ptActual.x, c.actual.x) << where;
        EXPECT_EQ(info.ptActual.y, c.actual.y) << where;
        // The toolbar band shows no title, reports normal mode and no background colour.
        EXPECT_EQ(info.dwMask & (DBIM_TITLE | DBIM_BKCOLOR), 0u) << where;
        EXPECT_EQ(info.dwModeFlags, DWORD(DBIMF_NORMAL)) << where;
    }
    host.Close(Unknown(band.Get()));
}

TEST_F(BandTest, TitleBitIsKeptOnlyForAShownCaptionAndNeverAdded)
{
    struct Case {
        bool showTitle;
        const char* caption;
        bool asked;
        bool reported;
    };
    const Case cases[] = {
        {true, "Search", true, true},    {true, "", true, false},
        {false, "Search", true, false},  {true, "Search", false, false},
        {false, "Search", false, false}, {false, "", false, false},
    };
    for (const Case& c : cases) {
        TBandHost host;
        auto band = rt::MakeComObject<TestBand>(&journal_);
        band->SetShowTitle(c.showTitle);
        ASSERT_EQ(host.SetSite(Unknown(band.Get())), S_OK);
        band->testForm->SetCaption(c.caption);
        const DWORD mask = DBIM_MINSIZE | (c.asked ? DBIM_TITLE : 0);
        const DESKBANDINFO info = TBandHost::BandInfo(Unknown(band.Get()), 0, mask);
        EXPECT_EQ((info.dwMask & DBIM_TITLE) != 0, c.reported)
            << c.showTitle << " '" << c.caption << "' " << c.asked;
        if (c.reported) {
            EXPECT_STREQ(info.wszTitle, L"Search");
        }
        host.Close(Unknown(band.Get()));
    }
}

TEST_F(BandTest, ShowTwiceRunsBandShownOnceAndHidingReportsFocusOut)
{
    TBandHost host;
    auto band = MakeToolbarBand(&journal_);
    ASSERT_EQ(host.SetSite(Unknown(band.Get())), S_OK);
    host.InsertBand(Unknown(band.Get()));
    EXPECT_EQ(journal_, (std::vector<std::string>{"FormAttached", "BrowserAttached"}));
    EXPECT_FALSE(band->Form()->Visible());
    journal_.clear();
    EXPECT_EQ(TBandHost::Show(Unknown(band.Get()), true), S_OK);
    EXPECT_EQ(TBandHost::Show(Unknown(band.Get()), true), S_OK);
    EXPECT_EQ(journal_, (std::vector<std::string>{"BandShown"}));
    EXPECT_TRUE(band->Form()->Visible());
    EXPECT_TRUE(IsWindowVisible(band->Form()->Handle()) || !IsWindowVisible(host.Frame()));
    EXPECT_EQ(GetParent(band->Form()->Handle()), host.Rebar());

    EXPECT_EQ(TBandHost::Show(Unknown(band.Get()), false), S_OK);
    EXPECT_EQ(TBandHost::Show(Unknown(band.Get()), false), S_OK);
    EXPECT_EQ(journal_, (std::vector<std::string>{"BandShown", "BandHidden"}));
    EXPECT_FALSE(band->Form()->Visible());
    EXPECT_FALSE(band->Form()->Enabled());
    EXPECT_EQ(host.Site->FocusChanges, (std::vector<std::string>{"focus out"}));
    host.Close(Unknown(band.Get()));
}

TEST_F(BandTest, SetSiteWithNilOrWithoutAWindow)
{
    auto band = MakeToolbarBand(&journal_);
    rt::ComPtr<IObjectWithSite> withSite;
    ASSERT_TRUE(rt::Supports(Unknown(band.Get()), withSite));
    EXPECT_EQ(withSite->SetSite(nullptr), S_OK);
    EXPECT_EQ(band->Form(), nullptr);
    rt::ComPtr<IUnknown> site;
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, reinterpret_cast<void**>(site.GetAddressOf())),
              E_FAIL);

    auto windowless = rt::MakeComObject<bandsite::TBandSite>();
    EXPECT_EQ(withSite->SetSite(windowless->GetUnknown()), E_FAIL);
    EXPECT_EQ(band->Form(), nullptr);

    // Sited twice: one subscription to the browser.
    {
        TBandHost twice;
        auto again = MakeToolbarBand(&journal_);
        ASSERT_EQ(twice.SetSite(Unknown(again.Get())), S_OK);
        ASSERT_EQ(twice.SetSite(Unknown(again.Get())), S_OK);
        EXPECT_EQ(twice.Browser->Events2().SinkCount(), 1u);
        twice.Close(Unknown(again.Get()));
        EXPECT_EQ(twice.Browser->Events2().SinkCount(), 0u);
    }

    // A site with a window but no browser: the form exists, the browser band fails.
    TBandHost host;
    host.Site->Browser.Reset();
    EXPECT_EQ(host.SetSite(Unknown(band.Get())), E_FAIL);
    EXPECT_NE(band->Form(), nullptr);
    EXPECT_EQ(band->WebBrowser(), nullptr);
}

TEST_F(BandTest, CloseRunsItsStepsInOrder)
{
    TBandHost host;
    TestBandForm* form = nullptr;
    auto band = MakeToolbarBand(&journal_, &form);
    ASSERT_EQ(host.Open(Unknown(band.Get())), S_OK);
    EXPECT_EQ(host.Browser->Events2().SinkCount(), 1u);
    form->onDestroying = [&] {
        rt::ComPtr<IUnknown> site;
        const bool sited =
            band->GetSite(IID_IUnknown, reinterpret_cast<void**>(site.GetAddressOf())) == S_OK;
        journal_.push_back(std::string(sited ? "still sited" : "site released") + ", sinks " +
                           std::to_string(host.Browser->Events2().SinkCount()));
    };
    journal_.clear();
    EXPECT_EQ(host.Close(Unknown(band.Get())), S_OK);
    EXPECT_EQ(journal_, (std::vector<std::string>{"BandClosing", "BandHidden", "BandDestroying",
                                                  "site released, sinks 1"}));
    EXPECT_EQ(host.Browser->Events2().SinkCount(), 0u);
    EXPECT_EQ(host.Browser->Events2().Log(), (std::vector<std::string>{"Advise 1", "Unadvise 1"}));
    EXPECT_TRUE(band->Hidden());
    EXPECT_EQ(band->WebBrowser(), nullptr);
    // The form goes with the band.
    journal_.clear();
    band.Reset();
    EXPECT_EQ(journal_, (std::vector<std::string>{"form freed"}));
}

TEST_F(BandTest, InterfacesAndPersistence)
{
    auto band = rt::MakeComObject<TestBand>(&journal_);
    IUnknown* unknown = Unknown(band.Get());
    for (const IID& iid :
         {IID_IDeskBand, IID_IOleWindow, IID_IObjectWithSite, IID_IInputObject, IID_IPersistStream,
          IID_IPersist, IID_IContextMenu, IID_IDispatch, __uuidof(IBandFormProcInfo)}) {
        rt::ComPtr<IUnknown> found;
        EXPECT_EQ(unknown->QueryInterface(iid, reinterpret_cast<void**>(found.GetAddressOf())),
                  S_OK)
            << rt::GUIDToString(iid);
    }
    rt::ComPtr<IUnknown> docking;
    EXPECT_EQ(unknown->QueryInterface(IID_IDockingWindow,
                                      reinterpret_cast<void**>(docking.GetAddressOf())),
              E_NOINTERFACE);

    rt::ComPtr<IPersistStream> persist;
    ASSERT_TRUE(rt::Supports(unknown, persist));
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    EXPECT_EQ(persist->Load(nullptr), S_OK);
    EXPECT_EQ(persist->Save(nullptr, TRUE), S_OK);
    ULARGE_INTEGER size{};
    EXPECT_EQ(persist->GetSizeMax(&size), E_NOTIMPL);
    rt::ComPtr<IDeskBand> deskBand;
    ASSERT_TRUE(rt::Supports(unknown, deskBand));
    EXPECT_EQ(deskBand->ContextSensitiveHelp(TRUE), E_NOTIMPL);
    EXPECT_EQ(deskBand->ResizeBorderDW(nullptr, nullptr, FALSE), E_NOTIMPL);
    rt::ComPtr<IContextMenu> menu;
    ASSERT_TRUE(rt::Supports(unknown, menu));
    char name[16];
    EXPECT_EQ(menu->GetCommandString(0, GCS_VERBA, nullptr, name, sizeof name), E_NOTIMPL);
}

TEST_F(BandTest, ToolbarBandClassIsTheBrandedContainers)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "tb_band_brand_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    WriteBrandingFolder(
        folder, {{"ApplicationCore.ini", "[ApplicationCore]\r\nIEContainerClassID="
                                         "\"{6A1F0C3B-2D4E-4F58-8A9B-0C1D2E3F4A5B}\"\r\n"}});
    const auto branding = rt::ScopedSeam(toolbarlib::SetBrandingFolderOverride, folder);
    toolbarlib::ReleaseBrandingManager();

    auto band = MakeToolbarBand(&journal_);
    rt::ComPtr<IPersist> persist;
    ASSERT_TRUE(rt::Supports(Unknown(band.Get()), persist));
    CLSID id{};
    EXPECT_EQ(persist->GetClassID(&id), S_OK);
    EXPECT_EQ(rt::GUIDToString(id), "{6A1F0C3B-2D4E-4F58-8A9B-0C1D2E3F4A5B}");

    // Read once: a later branding change does not move the band's identity.
    toolbarlib::ReleaseBrandingManager();
    toolbarlib::SetBrandingFolderOverride("");
    EXPECT_EQ(persist->GetClassID(&id), S_OK);
    EXPECT_EQ(rt::GUIDToString(id), "{6A1F0C3B-2D4E-4F58-8A9B-0C1D2E3F4A5B}");
    // Without branding a new band has no identity to give.
    auto other = MakeToolbarBand(&journal_);
    rt::ComPtr<IPersist> otherPersist;
    ASSERT_TRUE(rt::Supports(Unknown(other.Get()), otherPersist));
    const HRESULT hr = otherPersist->GetClassID(&id);
    toolbarlib::ReleaseBrandingManager();
    RemoveTree(folder);
    EXPECT_TRUE(FAILED(hr) || rt::GUIDToString(id) != "{6A1F0C3B-2D4E-4F58-8A9B-0C1D2E3F4A5B}");
}

TEST_F(BandTest, ContextMenuFromTheFormsPopup)
{
    TBandHost host;
    auto band = rt::MakeComObject<TestBand>(&journal_);
    ASSERT_EQ(host.SetSite(Unknown(band.Get())), S_OK);
    rt::ComPtr<IContextMenu> menu;
    ASSERT_TRUE(rt::Supports(Unknown(band.Get()), menu));
    HMENU hmenu = CreatePopupMenu();
    // No popup: nothing.
    EXPECT_EQ(menu->QueryContextMenu(hmenu, 0, 100, 200, CMF_NORMAL), MAKE_HRESULT(0, 0, 0));

    forms::TPopupMenu popup(nullptr);
    std::vector<int> clicked;
    int popups = 0;
    popup.OnPopup = [&](rt::TPersistent*) { ++popups; };
    struct Item {
        const char* caption;
        bool visible, checked, isDefault, enabled, radio;
        UINT type, state;
        forms::TMenuBreak brk = forms::mbNone;
    };
    const Item items[] = {
        {"Plain", true, false, false, true, false, MFT_STRING, 0},
        {"Hidden", false, false, false, true, false, 0, 0},
        {"Checked", true, true, false, true, false, MFT_STRING, MFS_CHECKED},
        {"Default", true, false, true, true, false, MFT_STRING, MFS_DEFAULT},
        {"Disabled", true, false, false, false, false, MFT_STRING, MFS_DISABLED},
        {"Radio", true, true, false, true, true, MFT_RADIOCHECK, MFS_CHECKED},
        {"-", true, false, false, true, false, MFT_SEPARATOR, 0},
        {"Column", true, false, false, true, false, 0x40, 0, forms::mbBreak},
        {"Bar column", true, false, false, true, false, 0x20, 0, forms::mbBarBreak},
    };
    for (int i = 0; i < static_cast<int>(std::size(items)); ++i) {
        auto* item = new forms::TMenuItem(&popup);
        item->SetCaption(items[i].caption);
        item->SetVisible(items[i].visible);
        item->SetRadioItem(items[i].radio);
        item->SetChecked(items[i].checked);
        item->SetDefault(items[i].isDefault);
        item->SetEnabled(items[i].enabled);
        item->SetBreak(items[i].brk);
        item->OnClick = [&clicked, i](rt::TPersistent*) { clicked.push_back(i); };
        popup.Items()->Add(item);
    }
    band->Form()->SetActivePopup(&popup);
    InsertMenuW(hmenu, 0, MF_BYPOSITION | MF_STRING, 1, L"Host's own");
    EXPECT_EQ(menu->QueryContextMenu(hmenu, 1, 100, 200, CMF_NORMAL),
              MAKE_HRESULT(0, 0, std::size(items)));
    EXPECT_EQ(popups, 1);
    ASSERT_EQ(GetMenuItemCount(hmenu), 1 + static_cast<int>(std::size(items)) - 1);
    int position = 1;
    for (int i = 0; i < static_cast<int>(std::size(items)); ++i) {
        if (!items[i].visible)
            continue;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE;
        ASSERT_TRUE(GetMenuItemInfoW(hmenu, static_cast<UINT>(position++), TRUE, &info));
        EXPECT_EQ(info.wID, 100u + static_cast<UINT>(i)) << items[i].caption;
        EXPECT_EQ(info.fType & (MFT_RADIOCHECK | MFT_SEPARATOR | MFT_MENUBREAK | MFT_MENUBARBREAK),
                  items[i].type & ~MFT_STRING)
            << items[i].caption;
        EXPECT_EQ(info.fState & (MFS_CHECKED | MFS_DEFAULT | MFS_DISABLED), items[i].state)
            << items[i].caption;
    }
    DestroyMenu(hmenu);

    // Commands by offset.
    CMINVOKECOMMANDINFO invoke{};
    invoke.cbSize = sizeof invoke;
    invoke.lpVerb = MAKEINTRESOURCEA(2);
    EXPECT_EQ(menu->InvokeCommand(&invoke), S_OK);
    invoke.lpVerb = MAKEINTRESOURCEA(std::size(items));
    EXPECT_EQ(menu->InvokeCommand(&invoke), E_FAIL);
    invoke.lpVerb = "open";
    EXPECT_EQ(menu->InvokeCommand(&invoke), E_FAIL);
    EXPECT_EQ(clicked, (std::vector<int>{2}));

    // The form's veto leaves the menu alone.
    band->Form()->OnPopup = [](rt::TPersistent*, bool& allow) { allow = false; };
    HMENU other = CreatePopupMenu();
    EXPECT_EQ(menu->QueryContextMenu(other, 0, 100, 200, CMF_NORMAL), MAKE_HRESULT(0, 0, 0));
    EXPECT_EQ(GetMenuItemCount(other), 0);
    DestroyMenu(other);
    band->Form()->SetActivePopup(nullptr);
    host.Close(Unknown(band.Get()));
}

TEST_F(BandTest, BrowserEventsReachTheFormAndWriteBack)
{
    TBandHost host;
    TestBandForm* form = nullptr;
    auto band = MakeToolbarBand(&journal_, &form);
    ASSERT_EQ(host.Open(Unknown(band.Get())), S_OK);
    journal_.clear();

    VARIANT_BOOL cancel = VARIANT_FALSE;
    form->setCancel = VARIANT_TRUE;
    EXPECT_EQ(host.Browser->FireBeforeNavigate2(L"http://example.test/", cancel), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);

    browserfakes::TEventArgs complete;
    complete
        .ByVal(rt::Variant(static_cast<IDispatch*>(static_cast<IWebBrowser2*>(host.Browser.Get()))))
        .ByVal(rt::Variant(L"http://example.test/done"));
    EXPECT_EQ(host.Browser->FireEvent2(DISPID_DOCUMENTCOMPLETE, complete), S_OK);
    EXPECT_EQ(host.Browser->FireEvent2(DISPID_NAVIGATECOMPLETE2, complete), S_OK);
    EXPECT_EQ(host.Browser->FireEvent2(DISPID_DOWNLOADCOMPLETE), S_OK);
    // Events the toolbar band does not forward, and one that is no event.
    EXPECT_EQ(host.Browser->FireEvent2(DISPID_DOWNLOADBEGIN), S_OK);
    EXPECT_EQ(host.Browser->FireEvent2(4711), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(journal_, (std::vector<std::string>{"BeforeNavigate2 http://example.test/",
                                                  "DocumentComplete http://example.test/done",
                                                  "NavigateComplete2 http://example.test/done",
                                                  "DownloadComplete"}));

    // NewWindow2 hands back what the callback put into its by-reference arguments.
    band->OnNewWindow2 = [&](rt::Variant& dispatch, rt::Variant& cancelFlag) {
        dispatch =
            rt::Variant(static_cast<IDispatch*>(static_cast<IWebBrowser2*>(host.Browser.Get())));
        cancelFlag = rt::Variant(true);
    };
    IDispatch* newWindow = nullptr;
    VARIANT_BOOL cancelNew = VARIANT_FALSE;
    EXPECT_EQ(host.Browser->FireNewWindow2(newWindow, cancelNew), S_OK);
    EXPECT_EQ(cancelNew, VARIANT_TRUE);
    EXPECT_EQ(newWindow, static_cast<IDispatch*>(static_cast<IWebBrowser2*>(host.Browser.Get())));
    if (newWindow != nullptr)
        newWindow->Release();
    host.Close(Unknown(band.Get()));
}

TEST_F(BandTest, AFailingFormIsTracedAndAnswersAnError)
{
    ASSERT_TRUE(TraceServer::Register());
    TraceServer trace;
    {
        TBandHost host;
        TestBandForm* form = nullptr;
        auto band = MakeToolbarBand(&journal_, &form);
        ASSERT_EQ(host.SetSite(Unknown(band.Get())), S_OK);
        form->raiseOnEvent = true;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        EXPECT_EQ(host.Browser->FireBeforeNavigate2(L"http://example.test/", cancel), E_FAIL);
        EXPECT_EQ(host.Browser->FireEvent2(DISPID_DOWNLOADCOMPLETE), E_FAIL);
        host.Close(Unknown(band.Get()));
    }
    toolbarlib::FinalizeTraceSink();
    TraceServer::Unregister();
    const std::string log = trace.Log();
    EXPECT_NE(log.find("trace 1 The band's Invoke failed.\n"), std::string::npos) << log;
}

TEST_F(BandTest, RandomDispatchParametersNeverCrashAndKeepTheirTypes)
{
    TBandHost host;
    auto band = MakeToolbarBand(&journal_);
    ASSERT_EQ(host.SetSite(Unknown(band.Get())), S_OK);
    // Every callback rewrites its by-reference arguments with values of other types.
    band->OnBeforeNavigate2 = [](IDispatch*, rt::Variant& url, rt::Variant& flags,
                                 rt::Variant& frame, rt::Variant&, rt::Variant&,
                                 rt::Variant& cancel) {
        url = rt::Variant(12);
        flags = rt::Variant("7");
        frame = rt::Variant(2.5);
        cancel = rt::Variant("True");
    };
    band->OnNewWindow2 = [](rt::Variant& dispatch, rt::Variant& cancel) {
        dispatch = rt::Variant("text");
        cancel = rt::Variant(1);
    };
    // Failures are traced; looking for a trace server that is not there costs Wine seconds.
    toolbarlib::DisableTraceSink();
    std::mt19937 random(6602);
    const DISPID ids[] = {102, 104, 105, 106, 108, 112, 113, 250, 251, 252, 259, 0, -1, 999};
    rt::ComPtr<IDispatch> sink;
    ASSERT_TRUE(rt::Supports(Unknown(band.Get()), sink));
    for (int round = 0; round < 300; ++round) {
        TRandomDispCall call(random, 8);
        const DISPID id = ids[random() % std::size(ids)];
        const HRESULT hr = sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, call.Params(), nullptr,
                                        nullptr, nullptr);
        EXPECT_TRUE(hr == S_OK || hr == DISP_E_MEMBERNOTFOUND || hr == E_FAIL) << hr;
        call.ExpectTypesKept();
    }
    host.Close(Unknown(band.Get()));
    toolbarlib::FinalizeTraceSink();
}

TEST_F(BandTest, BandInTheHostsRebarScreenshot)
{
    TBandHost host;
    forms::TPanel* panel = nullptr;
    auto band = rt::MakeComObject<TestBand>(&journal_);
    band->makeForm = [&]() {
        auto* form = new TestBandForm(&journal_);
        form->SetColor(forms::clBtnFace);
        panel = new forms::TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(2, 1, 120, 21);
        panel->SetColor(forms::TColor(0x00C08020));
        panel->SetParentBackground(false);
        auto* button = new forms::TButton(form);
        button->SetParent(form);
        button->SetBounds(130, 0, 80, 23);
        button->SetCaption("Go");
        return form;
    };
    ASSERT_EQ(host.SetSite(Unknown(band.Get())), S_OK);
    const int index = host.InsertBand(Unknown(band.Get()));
    ASSERT_EQ(index, 0);
    TBandHost::Show(Unknown(band.Get()), true);
    host.ShowFrame();
    bandsite::PumpMessages();
    RedrawWindow(host.Frame(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // What the frame's surface shows, children included.
    RECT frameRect{};
    GetClientRect(host.Frame(), &frameRect);
    auto shot = std::make_unique<forms::TBitmap>(frameRect.right, frameRect.bottom, forms::pf24bit);
    HDC frameDC = GetDC(host.Frame());
    BitBlt(shot->Canvas().Handle(), 0, 0, frameRect.right, frameRect.bottom, frameDC, 0, 0,
           SRCCOPY);
    ReleaseDC(host.Frame(), frameDC);
    // The band here is a made-up form in the stand-in host: a picture of the fixture.
    SaveFixturePicture(*shot, "band_in_host");
    const RECT bandRect = host.BandRect(index);
    const RECT found = BoundsOfColor(*shot, forms::TColor(0x00C08020));
    EXPECT_GT(found.right - found.left, 100);
    EXPECT_GE(found.left, bandRect.left);
    EXPECT_LE(found.right, bandRect.right);
    EXPECT_GE(found.top, bandRect.top);
    EXPECT_LE(found.bottom, bandRect.bottom);
    host.Close(Unknown(band.Get()));
}

}  // namespace band_test
