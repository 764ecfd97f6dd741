// The toolbar form in the band site kit: its start-up over a signed repository and the ways it
// fails, controls that cannot be made, the one-row layout with its overflow drop-down, the
// browser actions, hiding and showing, the loaded-toolbars list, closing and the form's own
// window messages; the sample brand's toolbar as it comes up.
#include "tests/forms/formscript.h"
#include "tests/screenshot.h"
#include "tests/toolbar/host/formfixture.h"
#include "toolbar/engine/componentengine.h"
#include "toolbar/engine/controls/controlobjects.h"
#include "toolbar/engine/namedvalues/loadedtoolbars.h"
#include "toolbar/lib/controls/checkboxdialog.h"
#include "toolbar/lib/controls/dropdownbutton.h"
#include "toolbar/lib/skinning/skinnedcontrols.h"
#include "toolbar/host/iebandinstall.h"

#include <commctrl.h>

namespace toolbarform_test {

namespace {

using namespace formtest;

// Five images of 60 pixels each (300 in all) and the global events the tests watch, each
// persisting a trail so that it outlives the engine.
const char kImages[] = R"(<CONFIG>
  <VALUE NAME="Trail" DEFAULTVALUE=""/>
  <GLOBALEVENT TYPE="OnToolbarActivate"><ACTION COMMAND="SetValue">
    <PARAM NAME="Trail" VALUE="%Trail%A"/><PARAM NAME="Persist" VALUE="True"/></ACTION></GLOBALEVENT>
  <GLOBALEVENT TYPE="OnToolbarDeactivate"><ACTION COMMAND="SetValue">
    <PARAM NAME="Trail" VALUE="%Trail%D"/><PARAM NAME="Persist" VALUE="True"/></ACTION></GLOBALEVENT>
  <GLOBALEVENT TYPE="OnLoad"><ACTION COMMAND="SetValue">
    <PARAM NAME="Trail" VALUE="%Trail%L"/><PARAM NAME="Persist" VALUE="True"/></ACTION></GLOBALEVENT>
  <CONTROL TYPE="Image" ID="I1"><PARAM NAME="Width" VALUE="60"/></CONTROL>
  <CONTROL TYPE="Image" ID="I2"><PARAM NAME="Width" VALUE="60"/></CONTROL>
  <CONTROL TYPE="Image" ID="I3"><PARAM NAME="Width" VALUE="60"/></CONTROL>
  <CONTROL TYPE="Image" ID="I4"><PARAM NAME="Width" VALUE="60"/></CONTROL>
  <CONTROL TYPE="Image" ID="I5"><PARAM NAME="Width" VALUE="60"/></CONTROL>
</CONFIG>)";

const char kOneImage[] =
    R"(<CONFIG><CONTROL TYPE="Image" ID="I1"><PARAM NAME="Width" VALUE="60"/></CONTROL></CONFIG>)";

// ---- start-up -------------------------------------------------------------------------------

TEST_F(ToolbarFormTest, StartupFailuresLeaveAnEmptyToolbarAndNoTemporaryFiles)
{
    struct TCase {
        const char* Name;
        std::function<void(ToolbarFormTest&)> Prepare;
        const char* Trace;
    };
    const auto tamper = [](ToolbarFormTest& test) {
        test.Publish(kOneImage);
        // The repository's file no longer matches its signed digest.
        WriteBytes(test.repository_->Branding()["FileRepositoryBaseFolder"] +
                       "1\\Config\\ToolbarConfig.xml",
                   "<CONFIG/>");
    };
    const TCase cases[] = {
        {"empty repository",
         [](ToolbarFormTest& test) {
             test.Brand(test.repository_->Branding(),
                        installtest::TDefinitionRepository::PublicKey());
         },
         "trace 1 File repository integrity check failed.\n"},
        {"integrity", tamper, "trace 1 File repository integrity check failed.\n"},
        {"no toolbar definition",
         [](ToolbarFormTest& test) {
             test.repository_->Publish({{"Config\\PreferencesConfig.xml", kPreferences}});
             test.Brand(test.repository_->Branding(),
                        installtest::TDefinitionRepository::PublicKey());
         },
         "trace 1 Unable to retrieve the Toolbar Config file path from the live content "
         "engine.\n"},
        {"no preferences definition", [](ToolbarFormTest& test) { test.Publish(kOneImage, false); },
         "trace 1 Unable to retrieve the Preferences Config file path from the live content "
         "engine.\n"},
        {"engine start fails",
         [](ToolbarFormTest& test) { test.Publish("<CONFIG><NOTHING/></CONFIG>"); },
         "trace 1 Unable to start the component engine.\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        NewRepository();
        c.Prepare(*this);
        const int tempFiles = TempConfigFiles();
        const long engines = toolbarengine::TComponentEngine::LiveCount();
        Open();
        EXPECT_EQ(form_->Engine(), nullptr);
        EXPECT_TRUE(form_->ControlObjects().empty());
        EXPECT_EQ(form_->ControlCount(), 0);
        EXPECT_EQ(toolbarengine::TComponentEngine::LiveCount(), engines);
        EXPECT_EQ(TempConfigFiles(), tempFiles);
        EXPECT_NE(Traces().find(c.Trace), std::string::npos) << Traces();
        Close();
        toolbarlib::FinalizeTraceSink(); // closing switched tracing off
    }
}

TEST_F(ToolbarFormTest, AControlThatCannotBeMadeIsLeftOutAndTheRestComesUp)
{
    Publish(R"(<CONFIG>
      <CONTROL TYPE="Image" ID="Before"><PARAM NAME="Width" VALUE="40"/></CONTROL>
      <CONTROL TYPE="Edit" ID="Bad"><PARAM NAME="MinWidth" VALUE="-1"/></CONTROL>
      <CONTROL TYPE="Image" ID="After"><PARAM NAME="Width" VALUE="50"/></CONTROL>
      <CONTROL TYPE="NoSuchType" ID="Unknown"/>
    </CONFIG>)");
    Open();
    ASSERT_NE(form_->Engine(), nullptr);
    ASSERT_EQ(form_->ControlObjects().size(), 2u);
    EXPECT_NE(Traces().find("trace 1 Unable to create the control object of type Edit"),
              std::string::npos)
        << Traces();
    // The update counter came down: the layout ran and placed the second image after the first.
    rt::ComPtr<toolbarengine::IBaseVisualControlObject> after;
    ASSERT_TRUE(rt::Supports(form_->ControlObjects()[1].Get(), after));
    EXPECT_EQ(after->GetVisualControl()->Left(), 40);
    EXPECT_EQ(after->GetVisualControl()->Parent(), form_);
}

// Every windowed control below the form is buffered, down to the edit box's inner controls.
TEST_F(ToolbarFormTest, DoubleBufferingReachesEveryWindowedControl)
{
    Publish(R"(<CONFIG>
      <CONTROL TYPE="Edit" ID="Box"><PARAM NAME="Width" VALUE="120"/></CONTROL>
    </CONFIG>)");
    Open();
    ASSERT_EQ(form_->ControlObjects().size(), 1u);
    int deepest = 0;
    std::function<void(forms::TWinControl&, int)> check = [&](forms::TWinControl& control,
                                                              int depth) {
        EXPECT_TRUE(control.DoubleBuffered())
            << control.ClassInfo().ClassName() << " at depth " << depth;
        deepest = std::max(deepest, depth);
        for (int i = 0; i < control.ControlCount(); ++i)
            if (auto* child = dynamic_cast<forms::TWinControl*>(control.Controls(i)))
                check(*child, depth + 1);
    };
    check(*form_, 0);
    EXPECT_GE(deepest, 2);
}

// ---- layout ---------------------------------------------------------------------------------

TEST_F(ToolbarFormTest, ControlsThatDoNotFitGoIntoTheOverflowDropDown)
{
    Publish(kImages);
    Open();
    ASSERT_EQ(form_->ControlObjects().size(), 5u);
    std::vector<forms::TWinControl*> windows;
    for (const auto& object : form_->ControlObjects()) {
        rt::ComPtr<toolbarengine::IBaseVisualControlObject> visual;
        ASSERT_TRUE(rt::Supports(object.Get(), visual));
        windows.push_back(visual->GetVisualControl());
    }
    toolbarlib::TQPXDropDownButton* button = form_->OverflowButton();
    ASSERT_NE(button, nullptr);

    for (const int width : {400, 300, 200, 500}) {
        SCOPED_TRACE(width);
        form_->SetWidth(width);
        bandsite::PumpMessages();
        const bool overflow = width < 300;
        EXPECT_EQ(button->Visible(), overflow);
        if (!overflow) {
            for (size_t i = 0; i < windows.size(); ++i) {
                EXPECT_EQ(windows[i]->Parent(), form_);
                EXPECT_EQ(windows[i]->Left(), static_cast<int>(60 * i));
            }
            continue;
        }
        EXPECT_EQ(button->Height(), forms::Screen().PixelsPerInch() * 22 / 96);
        EXPECT_EQ(button->Left() + button->Width(), form_->Width());
        // Those that fit before the button stay; the rest stack in the panel.
        const int room = form_->Width() - button->Width();
        int top = 0;
        for (size_t i = 0; i < windows.size(); ++i) {
            const bool fits = static_cast<int>(60 * (i + 1)) <= room;
            if (fits) {
                EXPECT_EQ(windows[i]->Parent(), form_) << i;
                continue;
            }
            EXPECT_EQ(windows[i]->Parent(), form_->OverflowPanel()) << i;
            EXPECT_EQ(windows[i]->Left(), 0);
            EXPECT_EQ(windows[i]->Top(), top);
            top += windows[i]->Height();
        }
        // Dropped down now; widening again closes it. The button's focus watch would close it
        // too as soon as another program's window takes the display's focus: it is off here.
        button->DropDown();
        button->FocusTimer().SetEnabled(false);
        bandsite::PumpMessages();
        EXPECT_TRUE(button->PanelOpen());
    }
    EXPECT_FALSE(button->PanelOpen());
}

// ---- browser actions ------------------------------------------------------------------------

class IEVersionSeed {
public:
    explicit IEVersionSeed(const std::string& version)
    {
        old_ = installtest::TextValue(HKEY_LOCAL_MACHINE, kKey, "Version");
        installtest::SetText(HKEY_LOCAL_MACHINE, kKey, "Version", version);
    }
    ~IEVersionSeed()
    {
        if (old_ == "<none>")
            RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kKey, "Version");
        else
            installtest::SetText(HKEY_LOCAL_MACHINE, kKey, "Version", old_);
    }

private:
    static constexpr const char* kKey = "SOFTWARE\\Microsoft\\Internet Explorer";
    std::string old_;
};

TEST_F(ToolbarFormTest, NavigateFillsTheAddressAndPicksTheWindow)
{
    Publish(kOneImage);
    Open();
    using P = std::vector<std::pair<std::wstring, rt::Variant>>;
    struct TCase {
        const char* IEVersion;
        P Parameters;
        std::string Navigation; // "" when nothing is navigated
        HRESULT Result;
        const char* Trace;
    };
    const std::string blank = " flags=0 target=";
    const TCase cases[] = {
        {"7.0.5730.11",
         {{L"Uri", rt::Variant(L"http://127.0.0.1/s?q=^Term^&x=1")},
          {L"Term", rt::Variant(L"a b")}},
         "http://127.0.0.1/s?q=a b&x=1" + blank,
         S_OK,
         nullptr},
        {"7.0.5730.11",
         {{L"Uri", rt::Variant(L"http://127.0.0.1/^Missing^end")}},
         "http://127.0.0.1/end" + blank,
         S_OK,
         nullptr},
        {"7.0.5730.11",
         {{L"Uri", rt::Variant(L"http://127.0.0.1/^N^")}, {L"N", rt::Variant(int32_t(5))}},
         "http://127.0.0.1/" + blank,
         S_OK,
         "trace 0 Only string variants can be escaped.\n"},
        {"7.0.5730.11",
         {{L"Uri", rt::Variant(L"http://127.0.0.1/a^^b^c")}},
         "http://127.0.0.1/a^^b^c" + blank,
         S_OK,
         nullptr},
        {"7.0.5730.11",
         {{L"Uri", rt::Variant(L"http://127.0.0.1/")}, {L"OpenInNewWindow", rt::Variant(true)}},
         "http://127.0.0.1/ flags=1 target=",
         S_OK,
         nullptr},
        {"7.0.5730.11",
         {{L"Uri", rt::Variant(L"http://127.0.0.1/")}, {L"Target", rt::Variant(L"_self")}},
         "http://127.0.0.1/" + blank,
         S_OK,
         nullptr},
        {"7.0.5730.11",
         {{L"Uri", rt::Variant(L"http://127.0.0.1/")}, {L"Target", rt::Variant(L"_blank")}},
         "http://127.0.0.1/ flags=1 target=",
         S_OK,
         nullptr},
        {"7.0.5730.11",
         {{L"Uri", rt::Variant(L"http://127.0.0.1/")}, {L"Target", rt::Variant(L"_tab")}},
         "http://127.0.0.1/ flags=2048 target=",
         S_OK,
         nullptr},
        {"6.0.2900.2180",
         {{L"Uri", rt::Variant(L"http://127.0.0.1/")}, {L"Target", rt::Variant(L"_tab")}},
         "http://127.0.0.1/ flags=1 target=",
         S_OK,
         nullptr},
        {"7.0.5730.11",
         {},
         "",
         E_FAIL,
         "trace 1 Not enough parameter for action navigate. URL is mandatory.\n"},
        {"7.0.5730.11",
         {{L"Uri", rt::Variant(int32_t(3))}},
         "",
         E_FAIL,
         "trace 0 Invalid parameter type for action navigate.\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Navigation.empty() ? std::string("no navigation") : c.Navigation);
        IEVersionSeed version(c.IEVersion);
        browser_->Navigations.clear();
        rt::Variant result;
        EXPECT_EQ(Browse(L"navigate", c.Parameters, result), c.Result);
        if (c.Navigation.empty()) {
            EXPECT_TRUE(browser_->Navigations.empty());
        } else {
            EXPECT_EQ(browser_->Navigations, std::vector<std::string>{c.Navigation});
        }
        if (c.Trace != nullptr) {
            EXPECT_NE(Traces().find(c.Trace), std::string::npos) << Traces();
        }
    }
}

// A property list that offers no typed reads.
class TPlainList final : public rt::TInterfacedObject<toolbarlib::IPropertyList> {
public:
#define PLAIN(Name, Params)                                                                        \
    HRESULT STDMETHODCALLTYPE Name Params override                                                 \
    {                                                                                              \
        return E_NOTIMPL;                                                                          \
    }
    PLAIN(Add, (BSTR, VARIANT))
    PLAIN(GetValue, (BSTR, VARIANT*))
    PLAIN(GetBoolean, (BSTR, BOOL*))
    PLAIN(GetInteger, (BSTR, LONG*))
    PLAIN(GetString, (BSTR, BSTR*))
    PLAIN(GetDateTime, (BSTR, DATE*))
    PLAIN(GetFloat, (BSTR, double*))
    PLAIN(GetCount, (LONG*))
    PLAIN(GetName, (LONG, BSTR*))
    PLAIN(GetValueAt, (LONG, VARIANT*))
#undef PLAIN
};

TEST_F(ToolbarFormTest, DocumentActionsReadTheBrowser)
{
    Publish(kOneImage);
    Open();
    rt::Variant result;
    EXPECT_EQ(
        form_->ExecuteBrowserAction(L"Navigate", rt::MakeComObject<TPlainList>().Get(), result),
        E_FAIL);
    EXPECT_EQ(Browse(L"NoSuchAction", {}, result), E_FAIL);

    browser_->LocationURL = L"http://127.0.0.1/page";
    ASSERT_EQ(Browse(L"GetDocumentURL", {}, result), S_OK);
    EXPECT_EQ(result.AsWideString(), L"http://127.0.0.1/page");
    ASSERT_EQ(Browse(L"GetDocumentTitle", {}, result), S_OK);
    EXPECT_EQ(result.AsWideString(), L"Sample page");

    // A page whose selection is a text range, and a frame with one of its own.
    const auto selection = [](const char* type, const wchar_t* text) {
        auto range = rt::MakeComObject<browserfakes::TPropertyBag>();
        range->Set("text", rt::Variant(std::wstring(text)));
        auto bag = rt::MakeComObject<browserfakes::TPropertyBag>();
        bag->Set("type", rt::Variant(type));
        rt::Variant rangeValue(static_cast<IDispatch*>(range.Get()));
        bag->SetMethod("createRange", [rangeValue](std::vector<rt::Variant>&, rt::Variant& r) {
            r = rangeValue;
            return S_OK;
        });
        return bag;
    };
    auto page = rt::MakeComObject<browserfakes::TFakeDocument>("http://127.0.0.1/page");
    auto frame = rt::MakeComObject<browserfakes::TFakeBrowser>();
    auto frameDocument = rt::MakeComObject<browserfakes::TFakeDocument>("http://127.0.0.1/f");
    frameDocument->Set("selection",
                       rt::Variant(static_cast<IDispatch*>(selection("Text", L"in frame").Get())));
    frame->ShowDocument(frameDocument.Get());
    page->AddFrame(static_cast<IWebBrowser2*>(frame.Get()));
    browser_->ShowDocument(page.Get());

    struct TCase {
        const char* Name;
        const char* PageType; // the page's own selection: "Text", "None"
        READYSTATE State;
        bool Busy;
        std::wstring Expected;
    };
    const TCase cases[] = {
        {"page", "Text", READYSTATE_COMPLETE, false, L"on page"},
        {"frame", "None", READYSTATE_COMPLETE, false, L"in frame"},
        {"not complete", "Text", READYSTATE_INTERACTIVE, false, L""},
        {"busy", "Text", READYSTATE_COMPLETE, true, L""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        page->Set("selection",
                  rt::Variant(static_cast<IDispatch*>(selection(c.PageType, L"on page").Get())));
        browser_->ReadyState = c.State;
        browser_->Busy = c.Busy;
        ASSERT_EQ(Browse(L"GetBrowserSelectedText", {}, result), S_OK);
        EXPECT_EQ(result.AsWideString(), c.Expected);
    }
}

TEST_F(ToolbarFormTest, CheckboxDialogStoresItsAnswersAsNamedValues)
{
    Publish(kOneImage);
    Open();
    using P = std::vector<std::pair<std::wstring, rt::Variant>>;
    const P full = {{L"Title", rt::Variant(L"Quillfen")},
                    {L"Text", rt::Variant(L"Make this your home page?")},
                    {L"CheckboxText", rt::Variant(L"Do not ask again")},
                    {L"CheckedValueName", rt::Variant(L"Checked")},
                    {L"DisplayCompleteValueName", rt::Variant(L"Shown")},
                    {L"AnswerValueName", rt::Variant(L"Answer")}};
    rt::Variant result;
    // A parameter missing: nothing shown, nothing stored.
    P missing(full.begin(), full.end() - 1);
    EXPECT_EQ(Browse(L"ShowIEGenericCheckboxDialog", missing, result), E_FAIL);
    EXPECT_NE(Traces().find("trace 1 Invalid parameters for action ShowGenericCheckboxDialog.\n"),
              std::string::npos);
    EXPECT_EQ(Value(L"Shown"), "");

    // A silent browser, and the installer's silent flag: answered No without a dialog.
    for (int silentWay = 0; silentWay < 2; ++silentWay) {
        SCOPED_TRACE(silentWay);
        browser_->Silent = silentWay == 0;
        toolbarhost::SetIESilentFlag(silentWay == 1);
        Run(L"SetValue", {{L"Answer", rt::Variant(L"")}, {L"Shown", rt::Variant(L"")}});
        EXPECT_EQ(Browse(L"ShowIEGenericCheckboxDialog", full, result), S_OK);
        EXPECT_EQ(Value(L"Answer"), "False");
        EXPECT_EQ(Value(L"Shown"), "True");
        toolbarhost::SetIESilentFlag(false);
    }
    browser_->Silent = false;

    // Answered through the dialog: Yes with the box cleared (it starts checked: no value yet),
    // then No with the box left as it is.
    struct TCase {
        bool ToggleBox;
        bool Yes;
        const char* Checked;
        const char* Answer;
    };
    for (const TCase c :
         {TCase{true, true, "False", "True"}, TCase{false, false, "False", "False"}}) {
        SCOPED_TRACE(c.Answer);
        TFormScript script;
        script.Then(
            [] { return TFormScript::FindForm<toolbarlib::TGenericCheckBoxDlg>() != nullptr; },
            [c] {
                auto* dialog = TFormScript::FindForm<toolbarlib::TGenericCheckBoxDlg>();
                if (c.ToggleBox)
                    dialog->OptionCheckBox->SetChecked(!dialog->OptionCheckBox->Checked());
                TFormScript::Click(c.Yes ? dialog->YesButton : dialog->NoButton);
            });
        EXPECT_EQ(Browse(L"ShowIEGenericCheckboxDialog", full, result), S_OK);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(Value(L"Checked"), c.Checked);
        EXPECT_EQ(Value(L"Answer"), c.Answer);
        EXPECT_EQ(Value(L"Shown"), "True");
    }
}

// ---- hiding, showing, closing -----------------------------------------------------------------

TEST_F(ToolbarFormTest, HidingAndShowingRaiseTheToolbarEventsAndKeepTheLoadedList)
{
    Publish(kImages);
    Open();
    const std::string handle = toolbarengine::WindowHandleText(form_->Handle());
    EXPECT_EQ(LoadedToolbars(), handle);
    EXPECT_EQ(Value(L"Trail"), "AL");
    ASSERT_TRUE(PumpUntil([&] { return form_->StartupRowDone(); }, 2000));

    // The start-up row: the rebar band starts a row of its own, once.
    const auto bandStyle = [&] {
        REBARBANDINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = RBBIM_STYLE;
        SendMessageW(host_->Rebar(), RB_GETBANDINFOW, 0, reinterpret_cast<LPARAM>(&info));
        return info.fStyle;
    };
    EXPECT_TRUE(bandStyle() & RBBS_BREAK);
    REBARBANDINFOW clear{};
    clear.cbSize = sizeof clear;
    clear.fMask = RBBIM_STYLE;
    clear.fStyle = bandStyle() & ~RBBS_BREAK;
    SendMessageW(host_->Rebar(), RB_SETBANDINFOW, 0, reinterpret_cast<LPARAM>(&clear));

    // A move of the shown toolbar is the user's.
    SetWindowPos(form_->Handle(), nullptr, 3, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(toolbarengine::GetToolbarConfig()->UserConfig().IsToolbarMovedByUser());

    ASSERT_EQ(Show(false), S_OK);
    EXPECT_EQ(form_->Engine(), nullptr);
    EXPECT_TRUE(form_->ControlObjects().empty());
    EXPECT_EQ(LoadedToolbars(), "");
    EXPECT_FALSE(toolbarengine::GetToolbarConfig()->UserConfig().IsToolbarMovedByUser());

    ASSERT_EQ(Show(true), S_OK);
    EXPECT_EQ(Value(L"Trail"), "ALDAL");
    EXPECT_EQ(LoadedToolbars(), handle);
    PumpFor(200);
    EXPECT_FALSE(bandStyle() & RBBS_BREAK);
}

TEST_F(ToolbarFormTest, ClosingKeepsTheUserSettingsAndSwitchesTracingOff)
{
    Publish(kImages);
    Open();
    Close();
    EXPECT_TRUE(toolbarengine::GetToolbarConfig()->UserConfig().IsToolbarActivationEventCalled());
    toolbarlib::SendTraceMessage(1, "after closing");
    EXPECT_EQ(Traces().find("after closing"), std::string::npos);
}

TEST_F(ToolbarFormTest, TheFormsOwnMessages)
{
    Publish(kImages);
    Open();
    // Held, so that a new object cannot take the old one's address.
    const rt::ComPtr<IUnknown> first(form_->ControlObjects()[0].Get());
    EXPECT_EQ(SendMessageW(form_->Handle(), 0x8001, 0, 0), 1);
    ASSERT_EQ(form_->ControlObjects().size(), 5u);
    EXPECT_NE(form_->ControlObjects()[0].Get(), first.Get());
    EXPECT_EQ(SendMessageW(form_->Handle(), 0x8002, 0, 0), 1);
    EXPECT_EQ(SendMessageW(form_->Handle(), 0x8003, 0, 0), 1);

    const auto before = toolbarlib::GetBrandingManager();
    SendMessageW(form_->Handle(), 0x040D, 0, 0);
    EXPECT_NE(toolbarlib::GetBrandingManager().get(), before.get());
}

// ---- focus (alone, with the display's activation) ---------------------------------------------

class ToolbarFormFocusTest : public ToolbarFormTest {
protected:
    void SetUp() override
    {
        if (std::getenv("NEXORA_TEST_FOCUS") == nullptr)
            GTEST_SKIP() << "needs the keyboard focus: runs as test_toolbar_host_focus";
        ToolbarFormTest::SetUp();
    }
};

TEST_F(ToolbarFormFocusTest, ForegroundAndTheFocusControl)
{
    Publish(R"(<CONFIG>
      <CONTROL TYPE="Image" ID="I1"><PARAM NAME="Width" VALUE="60"/></CONTROL>
      <CONTROL TYPE="Edit" ID="Box"><PARAM NAME="Width" VALUE="120"/>
        <PARAM NAME="FocusControl" VALUE="True"/></CONTROL>
    </CONFIG>)");
    Open();
    SetForegroundWindow(host_->Frame());
    bandsite::PumpMessages();
    rt::Variant result;
    ASSERT_EQ(Browse(L"IsForegroundWindow", {}, result), S_OK);
    EXPECT_TRUE(result.AsBoolean());

    // The keyboard's focus entering the form lands on the focus control and tells the site.
    host_->Site->FocusChanges.clear();
    SetFocus(form_->Handle());
    bandsite::PumpMessages();
    const HWND focus = GetFocus();
    ASSERT_NE(form_->FocusControlWindow(), nullptr);
    EXPECT_TRUE(focus == form_->FocusControlWindow()->Handle() ||
                IsChild(form_->FocusControlWindow()->Handle(), focus));
    EXPECT_EQ(host_->Site->FocusChanges, std::vector<std::string>{"focus in"});

    // A click entering the form lands there too.
    SetFocus(host_->Frame());
    bandsite::PumpMessages();
    ASSERT_FALSE(IsChild(form_->Handle(), GetFocus()));
    host_->Site->FocusChanges.clear();
    SendMessageW(form_->Handle(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(host_->Frame()),
                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    bandsite::PumpMessages();
    EXPECT_TRUE(GetFocus() == form_->FocusControlWindow()->Handle() ||
                IsChild(form_->FocusControlWindow()->Handle(), GetFocus()));
    EXPECT_EQ(host_->Site->FocusChanges, std::vector<std::string>{"focus in"});

    // Another program's window in front: the toolbar is not in the foreground window.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 300, 300, 50, 50,
                                 nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    bandsite::PumpMessages();
    ASSERT_EQ(Browse(L"IsForegroundWindow", {}, result), S_OK);
    EXPECT_FALSE(result.AsBoolean());
    DestroyWindow(other);
}

// ---- the sample toolbar -------------------------------------------------------------------------

TEST_F(ToolbarFormTest, TheSampleToolbarComesUpAndSearches)
{
    PublishSample();
    Open(900);
    ASSERT_NE(form_->Engine(), nullptr) << Traces();
    EXPECT_EQ(form_->ControlObjects().size(), 7u);
    EXPECT_EQ(Value(L"ToolbarLoaded"), "True");
    EXPECT_FALSE(form_->OverflowButton()->Visible());
    // A toolbar that fits makes no windows for the overflow button and panel.
    EXPECT_FALSE(form_->OverflowButton()->HandleAllocated());
    EXPECT_FALSE(form_->OverflowPanel()->HandleAllocated());
    EXPECT_NE(form_->FocusControlWindow(), nullptr);

    const DESKBANDINFO info = bandsite::TBandHost::BandInfo(band_->GetUnknown());
    EXPECT_EQ(info.ptMinSize.x, 200);
    EXPECT_EQ(info.ptActual.x, 500);

    ASSERT_EQ(Run(L"Search.SetText", {{L"Value", rt::Variant(L"paper notes & ink")}}), S_OK);
    ASSERT_EQ(Run(L"Search.OnSubmit"), S_OK);
    ASSERT_EQ(Run(L"Home.OnClick"), S_OK);
    EXPECT_EQ(browser_->Navigations,
              (std::vector<std::string>{
                  "http://127.0.0.1:8080/search?q=paper%20notes%20%26%20ink flags=0 target=",
                  "http://127.0.0.1:8080/ flags=0 target="}));

    PumpFor(300);
    RedrawWindow(host_->Frame(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    auto shot = CaptureWithChildren(host_->Frame(), "toolbar_form_sample");
    // The brand's amber mark at the toolbar's left, the search box's white field after it.
    RECT form{}, frame{};
    GetWindowRect(form_->Handle(), &form);
    GetWindowRect(host_->Frame(), &frame);
    const int left = form.left - frame.left, top = form.top - frame.top;
    const forms::TColor amber(RGB(0xE0, 0xA0, 0x30));
    bool markShown = false;
    for (int y = top; y < top + 22 && !markShown; ++y)
        for (int x = left; x < left + 26 && !markShown; ++x)
            markShown = PixelAt(*shot, x, y) == amber;
    EXPECT_TRUE(markShown);
    rt::ComPtr<toolbarengine::IBaseVisualControlObject> search;
    ASSERT_TRUE(rt::Supports(form_->ControlObjects()[1].Get(), search));
    RECT box{};
    GetWindowRect(search->GetVisualControl()->Handle(), &box);
    EXPECT_EQ(PixelAt(*shot, box.left - frame.left + 20, (box.top + box.bottom) / 2 - frame.top),
              forms::TColor(GetSysColor(COLOR_WINDOW)));
}

} // namespace

}  // namespace toolbarform_test
