// The Options dialog over fake sections: the empty dialog, tabs and the section opened first,
// the localised captions, the tab side from the skin, the scrolling fallback, which pages are
// validated and saved and in what order, Ctrl+Tab and help, the hourglass after a failing
// page, and the modal round through the toolbar dialogs.
#include "toolbar/controls/options/optionsdialog.h"

#include "forms/standardcontrols/stdctrls.h"
#include "runtime/core/seam.h"
#include "tests/controls/controlstestsupport.h"
#include "tests/forms/formscript.h"
#include "tests/screenshot.h"
#include "toolbar/controls/options/toolbardialogsimpl.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "ui/controls/enhbuttons.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace optionsdialog_test {

using namespace toolbarcontrols;
using forms::TShiftState;

namespace {

// A tab-control skin of named metrics whose buttons are 60 x 20.
class TMetricButtonSkin final
    : public rt::TInterfacedObject<
          rt::ComChain<toolbarlib::ITabControlButtonSkin, toolbarlib::IBaseSkin>> {
public:
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR) override { return 0; }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT, POINT, RECT*) override { return FALSE; }
    BOOL STDMETHODCALLTYPE GetButtonRect(WORD, RECT* rect) override
    {
        *rect = RECT{0, 0, 60, 20};
        return TRUE;
    }
    void STDMETHODCALLTYPE Paint(WORD, RECT, forms::TCanvas*) override {}
    void STDMETHODCALLTYPE SetCaption(LPCWSTR) override {}
};

class TMetricTabSkin final : public rt::TInterfacedObject<
                                 rt::ComChain<toolbarlib::ITabControlSkin, toolbarlib::IBaseSkin>> {
public:
    std::map<std::string, int> Metrics;
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override
    {
        const auto found = Metrics.find(name);
        return found != Metrics.end() ? found->second : 0;
    }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT, POINT, RECT*) override { return FALSE; }
    void STDMETHODCALLTYPE PaintDropDownButton(WORD, forms::TCanvas*, RECT) override {}
    void STDMETHODCALLTYPE PaintBackground(RECT, forms::TCanvas*) override {}
    void STDMETHODCALLTYPE CreateButtonSkin(LPCWSTR, forms::TGraphic*,
                                            toolbarlib::ITabControlButtonSkin** skin) override
    {
        *skin = new TMetricButtonSkin;
    }
};

// A skin whose only service is the tab strip's.
class TTabOnlySkin final : public rt::TInterfacedObject<toolbarlib::IQPXSkin> {
public:
    rt::ComPtr<TMetricTabSkin> Tabs = rt::MakeComObject<TMetricTabSkin>();
    BSTR STDMETHODCALLTYPE GetSkinName() override { return nullptr; }
    BSTR STDMETHODCALLTYPE GetSkinID() override { return nullptr; }
    BOOL STDMETHODCALLTYPE LoadColors(rt::TStrings*) override { return FALSE; }
    COLORREF STDMETHODCALLTYPE GetColor(LPCSTR) override { return 0; }
    void STDMETHODCALLTYPE GetSkinService(LPCSTR name, IUnknown** skin) override
    {
        *skin = nullptr;
        if (std::string(name) == "OptionFormToolbar.skin" && Tabs) {
            *skin = static_cast<toolbarlib::ITabControlSkin*>(Tabs.Get());
            (*skin)->AddRef();
        }
    }
    void STDMETHODCALLTYPE GetSkinFromFile(LPCSTR, REFIID, void** skin) override
    {
        *skin = nullptr;
    }
    forms::TGraphic* STDMETHODCALLTYPE LoadGraphic(LPCSTR) override { return nullptr; }
};

// Pages that record Load and Validate and answer Validate as told.
class TTestPage : public TPreferencesBaseFrm {
public:
    TTestPage(HWND parent, int index, std::shared_ptr<std::vector<std::string>> log,
              std::shared_ptr<std::map<int, bool>> answers)
        : TPreferencesBaseFrm(nullptr, parent), index_(index), log_(std::move(log)),
          answers_(std::move(answers))
    {
    }
    void Load() override { log_->push_back("Load " + std::to_string(index_)); }
    bool Validate() override
    {
        log_->push_back("Validate " + std::to_string(index_));
        const auto found = answers_->find(index_);
        return found == answers_->end() || found->second;
    }

private:
    int index_;
    std::shared_ptr<std::vector<std::string>> log_;
    std::shared_ptr<std::map<int, bool>> answers_;
};

class TTestDialog : public TIEToolbarOptionsTabFrm {
public:
    TTestDialog() : TIEToolbarOptionsTabFrm(nullptr) {}
    using TIEToolbarOptionsTabFrm::KeyDown;
    std::shared_ptr<std::vector<std::string>> PageLog =
        std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::map<int, bool>> Answers = std::make_shared<std::map<int, bool>>();

protected:
    TPreferencesBaseFrm* CreatePage(HWND parent) override
    {
        return new TTestPage(parent, created_++, PageLog, Answers);
    }

private:
    int created_ = 0;
};

class OptionsDialog : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        brandingFolder_.emplace(toolbarlib::SetBrandingFolderOverride,
                                std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding");
    }
    void TearDown() override
    {
        ControlsTest::TearDown();
        toolbarlib::ReleaseBrandingManager();
        brandingFolder_.reset();
    }
    // A section with a short caption, a heading and the given check boxes.
    TFakeControlTree* Section(const std::wstring& id, std::vector<std::wstring> boxes = {})
    {
        auto section = rt::MakeComObject<TFakeControlTree>(L"Section", id, log_);
        section->Param(L"ShortCaption", rt::Variant(id));
        section->Param(L"Caption", rt::Variant(id + L" settings"));
        for (const std::wstring& box : boxes)
            section->AddChild(L"Checkbox", box);
        controls_.push_back(section);
        return section.Get();
    }
    rt::ComPtr<toolbarengine::TKVOControls> List()
    {
        std::vector<TFakeControlTree*> raw;
        for (const auto& control : controls_)
            raw.push_back(control.Get());
        return FakeControlList(raw);
    }
    static void ShowAndSettle(forms::TForm& form)
    {
        form.Show();
        PumpMessages(100);
    }

    std::shared_ptr<TFakeControlTree::TLog> log_ = std::make_shared<TFakeControlTree::TLog>();
    std::vector<rt::ComPtr<TFakeControlTree>> controls_;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<std::string>> brandingFolder_;
};

TEST_F(OptionsDialog, WithoutSectionsTheDialogIsEmpty)
{
    {
        TIEToolbarOptionsTabFrm dialog(nullptr);
        ShowAndSettle(dialog);
        EXPECT_EQ(dialog.ClientWidth(), 175);
        EXPECT_EQ(dialog.ClientHeight(), 166);
        EXPECT_EQ(dialog.PageCount(), 0);
        EXPECT_EQ(dialog.Caption(), "Options");
    }
    controls_.push_back(rt::MakeComObject<TFakeControlTree>(L"Button", L"NotASection", log_));
    TIEToolbarOptionsTabFrm dialog(nullptr);
    dialog.SetPreferencesControls(List().Get());
    ShowAndSettle(dialog);
    EXPECT_EQ(dialog.PageCount(), 0);
    EXPECT_EQ(dialog.TabControl()->GetTabCount(), 0);
    EXPECT_EQ(dialog.PageHost()->ClientWidth(), 300);
    EXPECT_EQ(dialog.PageHost()->ClientHeight(), 300);
}

TEST_F(OptionsDialog, SectionsGiveTabsAndTheNamedOneOpens)
{
    const auto texts =
        TLocalisedTexts::Serve("[ApplicationResourcestrings]\r\nOkButton=\"Fine\"\r\n"
                               "CancelButton=\"Nope\"\r\nOptionFormCaption="
                               "\"Settings\"\r\n");
    Section(L"General", {L"A"});
    controls_.push_back(rt::MakeComObject<TFakeControlTree>(L"Button", L"Skipped", log_));
    Section(L"Privacy", {L"B"});
    struct TCase {
        const wchar_t* section;
        int active;
    } cases[] = {{L"", 0}, {L"pRIVACY", 1}, {L"Nowhere", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(rt::WideToAnsi(c.section));
        TIEToolbarOptionsTabFrm dialog(nullptr);
        dialog.SetPreferencesControls(List().Get());
        dialog.SetActiveSection(c.section);
        ShowAndSettle(dialog);
        ASSERT_EQ(dialog.PageCount(), 2);
        ASSERT_EQ(dialog.TabControl()->GetTabCount(), 2);
        EXPECT_EQ(dialog.TabControl()->GetTab(0)->Caption(), "General");
        EXPECT_EQ(dialog.TabControl()->GetTab(1)->Caption(), "Privacy");
        EXPECT_FALSE(dialog.TabControl()->GetTab(0)->AutoSize());
        EXPECT_EQ(dialog.Page(1)->CaptionLabel()->Caption(), "Privacy settings");
        EXPECT_EQ(dialog.TabControl()->GetActiveTabIndex(), c.active);
        EXPECT_TRUE(dialog.Page(c.active)->Visible());
        EXPECT_FALSE(dialog.Page(1 - c.active)->Visible());
        EXPECT_FALSE(dialog.Page(1 - c.active)->Enabled());
        EXPECT_EQ(dialog.Page(c.active)->Parent(), dialog.PageHost());
        EXPECT_EQ(dialog.OkBtn()->Caption(), "Fine");
        EXPECT_EQ(dialog.CancelBtn()->Caption(), "Nope");
        EXPECT_EQ(dialog.Caption(), "Settings");
        // The check box sits on the page's dock panel, as wide as the panel.
        forms::TControl* box = dialog.Page(0)->Control(0)->GetControl();
        EXPECT_EQ(box->Parent(), dialog.Page(0)->DockPanel());
        EXPECT_EQ(box->Left(), 0);
        EXPECT_EQ(box->Top(), 0);
    }
}

TEST_F(OptionsDialog, TabSideFollowsTheSkin)
{
    struct TCase {
        std::optional<int> metric; // none: a skin without a tab strip
        int position;
        forms::TAlign align;
    } cases[] = {
        {0, 2, forms::alTop},   {1, 3, forms::alBottom}, {2, 0, forms::alLeft},
        {3, 1, forms::alRight}, {7, 0, forms::alLeft},   {std::nullopt, 0, forms::alLeft},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.metric ? *c.metric : -1);
        TIEToolbarOptionsTabFrm dialog(nullptr);
        auto skin = rt::MakeComObject<TTabOnlySkin>();
        if (c.metric)
            skin->Tabs->Metrics["QPXM_TABPOSITION"] = *c.metric;
        else
            skin->Tabs.Reset();
        dialog.SetSkin(skin.Get());
        EXPECT_EQ(dialog.TabControl()->Skin() != nullptr, c.metric.has_value());
        EXPECT_EQ(dialog.TabControl()->TabPosition(), c.position);
        EXPECT_EQ(dialog.TabControl()->Align(), c.align);
        EXPECT_EQ(dialog.SkinnedPanel()->Skin(), nullptr);
    }
}

TEST_F(OptionsDialog, APageTallerThanTheWorkAreaScrolls)
{
    // One caption for both, so that both tab strips are as wide.
    Section(L"Page", {L"A"})->Param(L"Width", rt::Variant(400)).Param(L"Height", rt::Variant(3000));
    TIEToolbarOptionsTabFrm tall(nullptr);
    tall.SetPreferencesControls(List().Get());
    ShowAndSettle(tall);

    controls_.clear();
    Section(L"Page", {L"A"})->Param(L"Width", rt::Variant(400)).Param(L"Height", rt::Variant(350));
    TIEToolbarOptionsTabFrm fits(nullptr);
    fits.SetPreferencesControls(List().Get());
    ShowAndSettle(fits);

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromPoint(POINT{tall.Left(), tall.Top()}, MONITOR_DEFAULTTONEAREST),
                    &monitor);
    ASSERT_NE(tall.ScrollFrame(), nullptr);
    EXPECT_EQ(fits.ScrollFrame(), nullptr);
    EXPECT_EQ(tall.Height(), monitor.rcWork.bottom - monitor.rcWork.top);
    EXPECT_EQ(tall.Width(), fits.Width() + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(fits.PageHost()->ClientWidth(), 400);
    EXPECT_EQ(fits.PageHost()->ClientHeight(), 350);
    EXPECT_EQ(tall.PageHost()->Parent(), tall.ScrollFrame());
    EXPECT_EQ(tall.PageHost()->Left(), 10);
    EXPECT_EQ(tall.PageHost()->Top(), 10);
    EXPECT_EQ(tall.PageHost()->Width(), 400);
    EXPECT_EQ(tall.PageHost()->Height(), 3000);
    EXPECT_TRUE(tall.ScrollFrame()->VertScrollBar().IsScrollBarVisible());
    fits.Hide();
    tall.SetTop(monitor.rcWork.top);
    // A made-up page: the picture shows the scrolling frame, not the product.
    SaveFixturePicture(*ShootForm(tall, {}), "controls_options_scrolling");
}

TEST_F(OptionsDialog, OnlyLoadedPagesAreValidatedAndSavedLastFirst)
{
    Section(L"First", {L"A", L"B"});
    Section(L"Second", {L"C"});
    Section(L"Third", {L"D"});
    TTestDialog dialog;
    dialog.SetPreferencesControls(List().Get());
    ShowAndSettle(dialog);
    dialog.ShowPageAt(2);
    EXPECT_EQ(*dialog.PageLog, (std::vector<std::string>{"Load 0", "Load 2"}));

    dialog.PageLog->clear();
    (*dialog.Answers)[0] = false;
    dialog.OkBtn()->Click();
    EXPECT_EQ(*dialog.PageLog, (std::vector<std::string>{"Validate 2", "Validate 0"}));
    EXPECT_EQ(dialog.ModalResult(), forms::mrNone);
    EXPECT_EQ(dialog.ValidatingPage(), -1);

    dialog.PageLog->clear();
    (*dialog.Answers)[0] = true;
    dialog.OkBtn()->Click();
    EXPECT_EQ(*dialog.PageLog, (std::vector<std::string>{"Validate 2", "Validate 0"}));
    EXPECT_EQ(dialog.ModalResult(), forms::mrOk);

    log_->clear();
    dialog.SavePages();
    EXPECT_EQ(*log_, (std::vector<std::string>{
                         "Third.D: SetControlValue True:OleStr",
                         "Third.D: FireEvent OnSavePreferences",
                         "First.A: SetControlValue True:OleStr",
                         "First.A: FireEvent OnSavePreferences",
                         "First.B: SetControlValue True:OleStr",
                         "First.B: FireEvent OnSavePreferences",
                     }));
    dialog.Hide();
    EXPECT_FALSE(dialog.OkBtn()->Enabled());
    EXPECT_FALSE(dialog.CancelBtn()->Enabled());
}

TEST_F(OptionsDialog, CtrlTabWrapsAndF1AsksForHelp)
{
    Section(L"One");
    Section(L"Two");
    Section(L"Three");
    TTestDialog dialog;
    dialog.SetPreferencesControls(List().Get());
    ShowAndSettle(dialog);
    struct TCase {
        int from;
        TShiftState shift;
        int to;
    } cases[] = {{0, forms::ssCtrl, 1},
                 {2, forms::ssCtrl, 0},
                 {1, forms::ssCtrl | forms::ssShift, 0},
                 {0, forms::ssCtrl | forms::ssShift, 2}};
    for (const TCase& c : cases) {
        dialog.ShowPageAt(c.from);
        WORD key = VK_TAB;
        dialog.KeyDown(key, c.shift);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(dialog.TabControl()->GetActiveTabIndex(), c.to) << c.from;
    }
    // A plain Tab is the form's.
    WORD tab = VK_TAB;
    dialog.KeyDown(tab, 0);
    EXPECT_EQ(tab, VK_TAB);

    std::vector<std::pair<WORD, int>> asked;
    forms::Application().OnHelp = [&](WORD command, int data, bool&) {
        asked.emplace_back(command, data);
        return true;
    };
    WORD f1 = VK_F1;
    dialog.KeyDown(f1, 0);
    dialog.Perform(WM_HELP, 0, 0);
    forms::Application().OnHelp = nullptr;
    // The pages have no help context of their own.
    EXPECT_EQ(asked, (std::vector<std::pair<WORD, int>>{{HELP_CONTEXT, -1}, {HELP_CONTEXT, -1}}));
}

TEST_F(OptionsDialog, TheHourglassGoesAfterAFailingPage)
{
    TRecordingFrames frames;
    auto* section = Section(L"Delays");
    section->AddChild(L"DelayOptions", L"Delay");
    TIEToolbarOptionsTabFrm dialog(nullptr);
    dialog.SetPreferencesControls(List().Get());
    ShowAndSettle(dialog);
    EXPECT_NE(std::find(log_->begin(), log_->end(), "Delays.Delay: Frame Load"), log_->end());
    forms::Screen().SetCursor(forms::crDefault);
    TRecordingFrame::FailSave = true;
    EXPECT_THROW(dialog.SavePages(), rt::Exception);
    EXPECT_EQ(TRecordingFrame::SaveCursor, forms::crHourGlass);
    EXPECT_EQ(forms::Screen().Cursor(), forms::crDefault);
}

TEST_F(OptionsDialog, ShownModallyItSavesOnlyOnOk)
{
    Section(L"General", {L"A"});
    TToolbarDialogs dialogs;
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        log_->clear();
        TFormScript script;
        script.Then([] { return TFormScript::FindForm<TIEToolbarOptionsTabFrm>() != nullptr; },
                    [ok] {
                        auto* dialog = TFormScript::FindForm<TIEToolbarOptionsTabFrm>();
                        TFormScript::Click(ok ? dialog->OkBtn() : dialog->CancelBtn());
                    });
        EXPECT_EQ(dialogs.ShowOptionsDialog(List().Get(), nullptr, L""), ok);
        EXPECT_TRUE(script.Finished());
        const bool saved = std::find(log_->begin(), log_->end(),
                                     "General.A: FireEvent OnSavePreferences") != log_->end();
        EXPECT_EQ(saved, ok);
    }
}

} // namespace

}  // namespace optionsdialog_test
