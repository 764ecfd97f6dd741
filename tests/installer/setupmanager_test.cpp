// The setup manager's page flags, the page instances' navigation and broadcasts, and the base
// page's construction.
#include "forms/framework/panels.h"
#include "installer/wizard/setupbasepage.h"
#include "installer/wizard/setupmanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace setupmanager_test {

namespace {

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Pages that record their calls; a veto flag and a failing save per page type.
template <int N> class TTestPage : public TSetupBasePageFrm {
public:
    TTestPage(forms::TComponent* owner, TSetupManager* manager) : TSetupBasePageFrm(owner, manager)
    {
        child = new forms::TPanel(this);
        child->SetParent(this);
    }
    void GetCaption(std::string& Text) override { Text = "Page " + std::to_string(N); }
    void GetDescription(std::string& Text) override { Text = "about " + std::to_string(N); }
    int GetLogoFlags() override { return N; }
    void LoadSettings() override
    {
        Calls().push_back("load" + std::to_string(N));
        MarkSettingsLoaded();
    }
    void SaveSettings() override
    {
        Calls().push_back("save" + std::to_string(N));
        if (failSave)
            throw rt::Exception("save failed");
    }
    void Cancel() override
    {
        Calls().push_back("cancel" + std::to_string(N));
        throw rt::Exception("cancel failed");
    }
    bool CanLeavePage(TSetupManager*) override { return canLeave; }

    static inline bool canLeave = true;
    static inline bool failSave = false;
    forms::TPanel* child = nullptr;
};

using P0 = TTestPage<0>;
using P1 = TTestPage<1>;
using P2 = TTestPage<2>;
using P3 = TTestPage<3>;

class SetupPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        Calls().clear();
        P0::canLeave = P1::canLeave = P2::canLeave = P3::canLeave = true;
        P0::failSave = P1::failSave = P2::failSave = P3::failSave = false;
        manager.AddPage(SetupPageClass<P0>());
        AddWizardPage(manager, SetupPageClass<P1>(), false);
        manager.AddPage(SetupPageClass<P2>());
        manager.AddPage(SetupPageClass<P3>());
    }
    TSetupManager manager;
};

} // namespace

TEST_F(SetupPages, ManagerFlags)
{
    EXPECT_TRUE(manager.IsPageEnabled(SetupPageClass<P0>()));
    EXPECT_FALSE(manager.IsPageEnabled(SetupPageClass<P1>()));
    bool previous = true;
    manager.ChangePageEnabled(SetupPageClass<P1>(), true, previous);
    EXPECT_FALSE(previous);
    EXPECT_TRUE(manager.IsPageEnabled(SetupPageClass<P1>()));

    class TOther : public P0 {
        using P0::P0;
    };
    const std::vector<bool> before = manager.PageEnabled;
    manager.DisablePagesUpTo(SetupPageClass<TOther>(), true);
    EXPECT_EQ(manager.PageEnabled, before);
    manager.DisablePagesUpTo(SetupPageClass<P2>(), false);
    EXPECT_EQ(manager.PageEnabled, (std::vector<bool>{false, false, true, true}));
    manager.DisablePagesUpTo(SetupPageClass<P2>(), true);
    EXPECT_EQ(manager.PageEnabled, (std::vector<bool>{false, false, false, true}));
    manager.EnableAllPages(true);
    EXPECT_EQ(manager.PageEnabled, (std::vector<bool>{true, true, true, true}));
    manager.ClearPages();
    EXPECT_EQ(manager.PageCount(), 0);
}

TEST_F(SetupPages, ConstructionContract)
{
    TSetupPageInstances pages(manager);
    ASSERT_EQ(pages.GetCount(), 4);
    TSetupBasePageFrm* page = pages.GetPage(2);
    EXPECT_EQ(page->Owner(), nullptr);
    EXPECT_EQ(page->Manager, &manager);
    EXPECT_FALSE(page->CancelEnabledOnLastPage);
    EXPECT_TRUE(page->TransparentBackground());
    EXPECT_TRUE(page->DoubleBuffered());
    EXPECT_TRUE(static_cast<P2*>(page)->child->DoubleBuffered());
    EXPECT_EQ(pages.GetPageByClass(SetupPageClass<P3>()), pages.GetPage(3));
    EXPECT_EQ(page->GetPageByClass(SetupPageClass<P0>()), pages.GetPage(0));
    EXPECT_EQ(pages.CurrentPage(), nullptr);

    // The page helpers reach the wizard through the manager's callbacks.
    std::vector<std::string> wizard;
    manager.OnDisableNext = [&](bool d) { wizard.push_back(d ? "lock next" : "free next"); };
    manager.OnDisableBack = [&](bool d) { wizard.push_back(d ? "lock back" : "free back"); };
    manager.OnGoNext = [&] { wizard.push_back("next"); };
    manager.OnEnableCancel = [&](bool e) { wizard.push_back(e ? "cancel on" : "cancel off"); };
    manager.OnUpdateNextCaption = [&] { wizard.push_back("caption"); };
    page->DisableNext(true);
    page->DisableBack(false);
    page->GoNext();
    page->EnableCancel(false);
    page->UpdateNextCaption();
    EXPECT_EQ(wizard, (std::vector<std::string>{"lock next", "free back", "next", "cancel off",
                                                "caption"}));
    EXPECT_FALSE(page->SetPageEnabled(SetupPageClass<P1>(), true));
    EXPECT_TRUE(page->SetPageEnabled(SetupPageClass<P1>(), false));
}

TEST_F(SetupPages, NavigationSkipsDisabledPagesAndHonoursTheVeto)
{
    TSetupPageInstances pages(manager);
    EXPECT_EQ(pages.FirstPage(), pages.GetPage(0));
    EXPECT_TRUE(pages.IsFirstPage());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"load0"}));
    EXPECT_EQ(pages.NextPage(), pages.GetPage(2));
    EXPECT_EQ(pages.CurrentPage(), SetupPageClass<P2>());
    EXPECT_FALSE(pages.IsFirstPage());
    EXPECT_FALSE(pages.IsLastPage());

    P2::canLeave = false;
    EXPECT_EQ(pages.NextPage(), pages.GetPage(2));
    EXPECT_EQ(pages.FirstPage(), pages.GetPage(2));
    P2::canLeave = true;
    EXPECT_EQ(pages.NextPage(), pages.GetPage(3));
    EXPECT_TRUE(pages.IsLastPage());
    EXPECT_EQ(pages.NextPage(), nullptr);
    EXPECT_EQ(pages.CurrentPage(), nullptr);
    // From behind the last page, Previous gives the last enabled page, without a veto.
    P3::canLeave = false;
    EXPECT_EQ(pages.PreviousPage(), pages.GetPage(3));
    EXPECT_EQ(pages.PreviousPage(), pages.GetPage(2));
    EXPECT_EQ(pages.PreviousPage(), pages.GetPage(0));
    EXPECT_EQ(pages.PreviousPage(), nullptr);
    // Each page was loaded once, on its first visit.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"load0", "load2", "load3"}));
}

TEST_F(SetupPages, BroadcastsRunLastPageFirstAndSwallowFailures)
{
    manager.EnableAllPages(false);
    TSetupPageInstances pages(manager);
    EXPECT_EQ(pages.FirstPage(), nullptr);
    EXPECT_EQ(pages.CurrentPage(), nullptr);
    manager.EnableAllPages(true);
    manager.SetPageEnabled(SetupPageClass<P1>(), false);
    pages.LoadPages();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"load3", "load2", "load0"}));
    Calls().clear();
    pages.GetPage(2)->SettingsLoaded = false; // not marked since loading: not saved
    P3::failSave = true;
    pages.GetPage(0)->SaveAllPages();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"save3", "save0"}));
    Calls().clear();
    pages.SavePages(); // once per mark
    EXPECT_TRUE(Calls().empty());
    pages.GetPage(0)->MarkSettingsLoaded();
    pages.SavePages();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"save0"}));
    Calls().clear();
    pages.CancelPages();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"cancel3", "cancel2", "cancel0"}));
}

}  // namespace setupmanager_test
