// Toolbar mode: a band form holding one toolbar hands the toolbar itself to the band site's
// rebar, with a chevron for the buttons that do not fit.
#include "forms/framework/application.h"
#include "forms/framework/menus.h"
#include "tests/toolbar/host/bandforms.h"

#include <gtest/gtest.h>
#include <ole2.h>

namespace toolbarmode_test {

using bandsite::TBandHost;

namespace {

class ToolbarModeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }

    // A band whose form holds one toolbar of count buttons (and a second control when asked).
    rt::ComPtr<TestBand> MakeBand(bool allowToolbarMode, int count = 12, bool secondControl = false)
    {
        auto band = rt::MakeComObject<TestBand>(&journal_);
        band->allowToolbarMode = allowToolbarMode;
        band->makeForm = [this, count, secondControl]() {
            auto* form = new TestBandForm(&journal_);
            form->idealWidth = -1; // toolbar mode's own: the toolbar's width
            toolbar_ = new forms::TToolBar(form);
            toolbar_->SetParent(form);
            for (int i = 0; i < count; ++i) {
                forms::TToolButton* button = toolbar_->AddButton("Button " + std::to_string(i));
                button->OnClick = [this, i](rt::TPersistent*) { clicks_.push_back(i); };
            }
            if (secondControl) {
                auto* panel = new forms::TPanel(form);
                panel->SetParent(form);
            }
            return form;
        };
        return band;
    }
    static IUnknown* Unknown(TestBand* band) { return static_cast<IDeskBand*>(band); }
    static void Wait(DWORD milliseconds)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < milliseconds) {
            bandsite::PumpMessages();
            Sleep(10);
        }
    }

    std::vector<std::string> journal_;
    forms::TToolBar* toolbar_ = nullptr;
    std::vector<int> clicks_;
};

void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    EndMenu();
}

} // namespace

TEST_F(ToolbarModeTest, EnteredWithOneToolbarWhenAllowedOrInTheTaskbar)
{
    struct Case {
        const char* frameClass;
        bool allow;
        bool secondControl;
        bool toolbarMode;
    };
    const Case cases[] = {
        {"NexoraBandHostFrame", true, false, true},
        {"NexoraBandHostFrame", false, false, false},
        {"Shell_TrayWnd", false, false, true},
        {"NexoraBandHostFrame", true, true, false},
    };
    for (const Case& c : cases) {
        TBandHost host(c.frameClass);
        auto band = MakeBand(c.allow, 3, c.secondControl);
        const LONG_PTR rebarProc = GetWindowLongPtrW(host.Rebar(), GWLP_WNDPROC);
        const LONG_PTR frameProc = GetWindowLongPtrW(host.Frame(), GWLP_WNDPROC);
        ASSERT_EQ(host.SetSite(Unknown(band.Get())), S_OK);
        const std::string where = std::string(c.frameClass) + " " + std::to_string(c.allow) + " " +
                                  std::to_string(c.secondControl);
        EXPECT_EQ(band->Form()->ToolbarMode(), c.toolbarMode) << where;
        HWND window = nullptr;
        rt::ComPtr<IDeskBand> deskBand;
        ASSERT_TRUE(rt::Supports(Unknown(band.Get()), deskBand));
        deskBand->GetWindow(&window);
        if (c.toolbarMode) {
            EXPECT_EQ(window, toolbar_->Handle()) << where;
            EXPECT_EQ(GetParent(toolbar_->Handle()), host.Rebar()) << where;
        } else {
            EXPECT_EQ(window, band->Form()->Handle()) << where;
            EXPECT_EQ(GetParent(window), host.Rebar()) << where;
        }
        // The replaced procedures are back after closing.
        if (c.toolbarMode) {
            EXPECT_NE(GetWindowLongPtrW(host.Rebar(), GWLP_WNDPROC), rebarProc) << where;
        }
        host.Close(Unknown(band.Get()));
        EXPECT_EQ(GetWindowLongPtrW(host.Rebar(), GWLP_WNDPROC), rebarProc) << where;
        EXPECT_EQ(GetWindowLongPtrW(host.Frame(), GWLP_WNDPROC), frameProc) << where;
    }
}

TEST_F(ToolbarModeTest, RebarBandGetsIdealWidthChevronAndTheHiddenButtonsMenu)
{
    TBandHost host("NexoraBandHostFrame", 400);
    auto band = MakeBand(true);
    ASSERT_EQ(host.SetSite(Unknown(band.Get())), S_OK);
    const int index = host.InsertBand(Unknown(band.Get()));
    ASSERT_EQ(TBandHost::Show(Unknown(band.Get()), true), S_OK);
    host.ShowFrame();
    Wait(400);

    const forms::TRect last = toolbar_->Buttons(toolbar_->ButtonCount() - 1)->BoundsRect();
    ASSERT_GT(last.right, 400);
    REBARBANDINFOW rb{};
    rb.cbSize = sizeof rb;
    rb.fMask = RBBIM_STYLE | RBBIM_IDEALSIZE;
    ASSERT_TRUE(SendMessageW(host.Rebar(), RB_GETBANDINFOW, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(&rb)));
    EXPECT_EQ(static_cast<int>(rb.cxIdeal), last.right - 25 + 35);
    EXPECT_EQ(rb.fStyle & (RBBS_USECHEVRON | RBBS_GRIPPERALWAYS),
              UINT(RBBS_USECHEVRON | RBBS_GRIPPERALWAYS));
    EXPECT_EQ(rb.fStyle & RBBS_VARIABLEHEIGHT, 0u);

    // The chevron: the buttons that do not show, a hidden one left out.
    toolbar_->Buttons(10)->SetVisible(false);
    RECT client{};
    GetClientRect(toolbar_->Handle(), &client);
    std::vector<std::string> expected;
    for (int i = 0; i < toolbar_->ButtonCount(); ++i)
        if (toolbar_->Buttons(i)->Visible() &&
            toolbar_->Buttons(i)->BoundsRect().right > client.right)
            expected.push_back(toolbar_->Buttons(i)->Caption());
    ASSERT_FALSE(expected.empty());
    NMREBARCHEVRON chevron{};
    chevron.hdr.hwndFrom = host.Rebar();
    chevron.hdr.code = static_cast<UINT>(RBN_CHEVRONPUSHED);
    chevron.uBand = static_cast<UINT>(index);
    chevron.rc = {360, 0, 380, 24};
    SetTimer(nullptr, 0, 150, CloseMenu);
    SendMessageW(host.Frame(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&chevron));
    forms::TPopupMenu* menu = band->Form()->ChevronMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> listed;
    for (int i = 0; i < menu->Items()->Count(); ++i)
        listed.push_back(menu->Items()->Items(i)->Caption());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "Button 10"), listed.end());
    // A chevron item clicks its button.
    menu->Items()->Items(0)->Click();
    EXPECT_EQ(clicks_, (std::vector<int>{std::stoi(expected[0].substr(7))}));

    // The toolbar's commands reach the rebar and come back to the toolbar.
    clicks_.clear();
    SendMessageW(host.Rebar(), WM_COMMAND, MAKEWPARAM(2, BN_CLICKED),
                 reinterpret_cast<LPARAM>(toolbar_->Handle()));
    EXPECT_EQ(clicks_, (std::vector<int>{2}));
    host.Close(Unknown(band.Get()));
}

TEST_F(ToolbarModeTest, Message8064RemovesTheBandFromItsSite)
{
    TBandHost host;
    auto band = MakeBand(true, 3);
    ASSERT_EQ(host.Open(Unknown(band.Get())), S_OK);
    journal_.clear();
    SendMessageW(host.Rebar(), 0x8064, 0, 7);
    EXPECT_EQ(host.Site->Removed, (std::vector<std::string>{"RemoveBand 1"}));
    EXPECT_EQ(SendMessageW(host.Rebar(), RB_GETBANDCOUNT, 0, 0), 0);
    ASSERT_FALSE(journal_.empty());
    EXPECT_EQ(journal_.front(), "BandRemoved 7");
    EXPECT_NE(std::find(journal_.begin(), journal_.end(), "BandClosing"), journal_.end());
    EXPECT_TRUE(band->Hidden());
    // A message naming a window that is no band of the site removes nothing.
    SendMessageW(host.Rebar(), 0x8064, reinterpret_cast<WPARAM>(host.Frame()), 1);
    EXPECT_EQ(host.Site->Removed.size(), 1u);
}

// A window's procedure as its own character set sees it (the other one gets a stand-in handle).
LONG_PTR ProcOf(HWND window)
{
    return IsWindowUnicode(window) ? GetWindowLongPtrW(window, GWLP_WNDPROC)
                                   : GetWindowLongPtrA(window, GWLP_WNDPROC);
}

TEST_F(ToolbarModeTest, ClosingBandHandsItsSavedProceduresToTheBandAfterIt)
{
    TBandHost host;
    const LONG_PTR siteProc = ProcOf(host.Rebar());
    const LONG_PTR frameProc = ProcOf(host.Frame());
    auto first = MakeBand(true, 2);
    ASSERT_EQ(host.SetSite(Unknown(first.Get())), S_OK);
    host.InsertBand(Unknown(first.Get()));
    auto second = MakeBand(true, 2);
    ASSERT_EQ(host.SetSite(Unknown(second.Get())), S_OK);
    host.InsertBand(Unknown(second.Get()));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(second->GetSavedSiteProc()),
              reinterpret_cast<LONG_PTR>(first->GetSiteProc()));

    host.Close(Unknown(first.Get()));
    // The second band now calls what the first had replaced, and its own procedures stand.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(second->GetSavedSiteProc()), siteProc);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(second->GetSavedRebarProc()), frameProc);
    EXPECT_EQ(ProcOf(host.Rebar()), reinterpret_cast<LONG_PTR>(second->GetSiteProc()));
    const LONG_PTR firstThunk = reinterpret_cast<LONG_PTR>(first->GetSiteProc());
    first.Reset();
    // Messages still flow through the second band's procedures.
    SendMessageW(host.Rebar(), WM_COMMAND, MAKEWPARAM(1, BN_CLICKED),
                 reinterpret_cast<LPARAM>(toolbar_->Handle()));
    EXPECT_EQ(clicks_, (std::vector<int>{1}));

    const LONG_PTR secondThunk = reinterpret_cast<LONG_PTR>(second->GetSiteProc());
    host.Close(Unknown(second.Get()));
    EXPECT_EQ(ProcOf(host.Rebar()), siteProc);
    EXPECT_EQ(ProcOf(host.Frame()), frameProc);
    EXPECT_NE(siteProc, firstThunk);
    EXPECT_NE(siteProc, secondThunk);
}

TEST_F(ToolbarModeTest, TabFromTheBrowserGoesIntoTheToolbarBand)
{
    TBandHost host;
    auto band = rt::MakeComObject<TIEToolbarBand>([this](TIEToolbarBand&) {
        auto* form = new TestBandForm(&journal_);
        toolbar_ = new forms::TToolBar(form);
        toolbar_->SetParent(form);
        toolbar_->AddButton("Only");
        return form;
    });
    IUnknown* unknown = static_cast<IDeskBand*>(band.Get());
    ASSERT_EQ(host.Open(unknown), S_OK);
    ASSERT_TRUE(band->Form()->ToolbarMode());
    rt::ComPtr<IInputObject> input;
    ASSERT_TRUE(rt::Supports(unknown, input));
    struct Case {
        UINT message;
        WPARAM key;
        HRESULT result;
    };
    // Without the focus in the band only Tab forward counts: the band takes it.
    const Case cases[] = {
        {WM_KEYDOWN, VK_TAB, S_OK}, {WM_KEYUP, VK_TAB, S_FALSE}, {WM_KEYDOWN, VK_F5, S_FALSE}};
    for (const Case& c : cases) {
        MSG message{host.Frame(), c.message, c.key, 0, 0, {}};
        EXPECT_EQ(input->TranslateAcceleratorIO(&message), c.result) << c.message << " " << c.key;
    }
    host.Close(unknown);
}

// F1 on the toolbar in the rebar: the toolbar's help context, else the form's; on an item of the
// form's popup menu, that item's.
TEST_F(ToolbarModeTest, HelpOnTheToolbarAsksForItsContextOrThePopupItems)
{
    TBandHost host;
    auto band = MakeBand(true, 3);
    ASSERT_EQ(host.SetSite(Unknown(band.Get())), S_OK);
    ASSERT_TRUE(band->Form()->ToolbarMode());
    band->Form()->SetHelpContext(40);
    forms::TPopupMenu popup(nullptr);
    auto* item = new forms::TMenuItem(&popup);
    item->SetHelpContext(77);
    popup.Items()->Add(item);
    band->Form()->SetActivePopup(&popup);

    std::vector<int> asked;
    forms::Application().OnHelp = [&](WORD, int data, bool&) {
        asked.push_back(data);
        return true;
    };
    const auto help = [this](int type, HANDLE window, int id) {
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iContextType = type;
        info.hItemHandle = window;
        info.iCtrlId = id;
        return SendMessageW(toolbar_->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    };
    EXPECT_EQ(help(HELPINFO_WINDOW, toolbar_->Handle(), 0), TRUE);
    toolbar_->SetHelpContext(41);
    EXPECT_EQ(help(HELPINFO_WINDOW, toolbar_->Handle(), 0), TRUE);
    EXPECT_EQ(help(HELPINFO_MENUITEM, nullptr, static_cast<int>(item->Command())), TRUE);
    forms::Application().OnHelp = nullptr;
    EXPECT_EQ(asked, (std::vector<int>{40, 41, 77}));
    band->Form()->SetActivePopup(nullptr);
    host.Close(Unknown(band.Get()));
}

}  // namespace toolbarmode_test
