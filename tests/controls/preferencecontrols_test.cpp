// Preference controls: the check box's first value and clicks, the hyperlink's event, the
// group's columns, indents and when it lays out again, the order of saving, unknown actions and
// failing save events, the Refresh action through the real engine while a page lives.
#include "toolbar/controls/options/preferencescontrols.h"

#include "forms/standardcontrols/stdctrls.h"
#include "tests/controls/controlstestsupport.h"
#include "toolbar/controls/options/optionpages.h"
#include "ui/controls/enhbuttons.h"
#include "ui/controls/hyperlinks.h"

#include <gtest/gtest.h>

namespace preferencecontrols_test {

using namespace toolbarcontrols;
using forms::TControl;

namespace {

// A hidden form whose window parents the visual controls.
class PreferenceControls : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        host_ = new forms::TForm(&forms::Application());
        host_->SetBounds(0, 0, 600, 400);
    }
    rt::ComPtr<IPreferencesControl> Create(TFakeControlTree* link)
    {
        std::wstring type;
        link->GetControlType(type);
        const TPreferencesControlClass create = GetPreferencesControlClass(type);
        EXPECT_NE(create, nullptr);
        return create(static_cast<toolbarengine::IKVOControl*>(link), host_->Handle());
    }
    template <class T> static T* As(IPreferencesControl* control)
    {
        return dynamic_cast<T*>(control);
    }

    forms::TForm* host_ = nullptr;
};

TEST_F(PreferenceControls, ClassTableIgnoresCaseAndSkipsOtherTypes)
{
    EXPECT_NE(GetPreferencesControlClass(L"checkBOX"), nullptr);
    EXPECT_NE(GetPreferencesControlClass(L"WEATHERPREFERENCES"), nullptr);
    EXPECT_EQ(GetPreferencesControlClass(L"Section"), nullptr);
    EXPECT_EQ(GetPreferencesControlClass(L"Option"), nullptr);
}

TEST_F(PreferenceControls, CheckBoxPublishesItsFirstValueAndEveryClick)
{
    struct TCase {
        const char* name;
        std::optional<const wchar_t*> value;
        std::optional<const wchar_t*> enabled;
        bool checked;
        bool isEnabled;
        const char* published;
    } cases[] = {
        {"no Value", std::nullopt, std::nullopt, true, true, "True:Boolean"},
        {"Value False", L"False", std::nullopt, false, true, "False:Boolean"},
        {"Value True, disabled", L"True", L"False", true, false, "True:Boolean"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto link = rt::MakeComObject<TFakeControlTree>(L"Checkbox", L"Box");
        link->Param(L"Caption", rt::Variant(std::wstring(L"&Sound")));
        if (c.value)
            link->Param(L"Value", rt::Variant(std::wstring(*c.value)));
        if (c.enabled)
            link->Param(L"Enabled", rt::Variant(std::wstring(*c.enabled)));
        const auto control = Create(link.Get());
        auto* box = dynamic_cast<ui::TCheckBox95*>(control->GetControl());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Caption(), "&Sound");
        EXPECT_EQ(box->Checked(), c.checked);
        EXPECT_EQ(box->Enabled(), c.isEnabled);
        EXPECT_TRUE(box->Transparent());
        EXPECT_EQ(link->Log(),
                  std::vector<std::string>{std::string("Box: SetControlValue ") + c.published});
        link->Log().clear();
        box->SetChecked(!c.checked);
        box->SetChecked(c.checked);
        const std::string first = c.checked ? "False" : "True";
        const std::string second = c.checked ? "True" : "False";
        EXPECT_EQ(link->Log(),
                  (std::vector<std::string>{
                      "Box: SetControlValue " + first + ":OleStr", "Box: FireEvent OnChange",
                      "Box: SetControlValue " + second + ":OleStr", "Box: FireEvent OnChange"}));
    }
}

TEST_F(PreferenceControls, HyperlinkClickFiresOnClick)
{
    auto link = rt::MakeComObject<TFakeControlTree>(L"Hyperlink", L"Reset");
    link->Param(L"Caption", rt::Variant(std::wstring(L"Reset now")));
    const auto control = Create(link.Get());
    auto* hyperlink = dynamic_cast<ui::THyperLink*>(control->GetControl());
    ASSERT_NE(hyperlink, nullptr);
    EXPECT_EQ(hyperlink->Caption(), "Reset now");
    EXPECT_TRUE(hyperlink->AutoSize());
    EXPECT_TRUE(link->Log().empty());
    hyperlink->Click();
    EXPECT_EQ(link->Log(), std::vector<std::string>{"Reset: FireEvent OnClick"});
    // Its published value is empty.
    link->Log().clear();
    control->Save();
    EXPECT_EQ(link->Log(), (std::vector<std::string>{"Reset: SetControlValue :OleStr",
                                                     "Reset: FireEvent OnSavePreferences"}));
}

// The group's children laid out at a known panel width (400: columns of 200). Frames (120 wide)
// take the column width; a check box with a long caption keeps its own.
TEST_F(PreferenceControls, GroupLayoutTable)
{
    TRecordingFrames frames;
    struct TChild {
        const wchar_t* caption; // nil: a frame
        int indent = 0;
        int vIndent = 0;
    };
    struct TCase {
        const char* name;
        int colCount;
        std::vector<TChild> children;
        // Expected column of each child (0 or 1).
        std::vector<int> columns;
    };
    const std::wstring longCaption(60, L'W');
    const TCase cases[] = {
        {"two columns, five children", 2, {{}, {}, {}, {}, {}}, {0, 0, 0, 1, 1}},
        {"two columns, one narrow child", 2, {{}}, {0}},
        {"two columns, one wide child", 2, {{longCaption.c_str()}}, {0}},
        {"one column with indents", 1, {{L"a", 7, 3}, {L"b"}}, {0, 0}},
        {"ColCount 0 counts as 1", 0, {{}, {}, {}}, {0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto link = rt::MakeComObject<TFakeControlTree>(L"Group", L"G");
        link->Param(L"Caption", rt::Variant(std::wstring(L"Options")));
        link->Param(L"ColCount", rt::Variant(c.colCount));
        int index = 0;
        for (const TChild& child : c.children) {
            TFakeControlTree* made = link->AddChild(child.caption ? L"Checkbox" : L"DelayOptions",
                                                    L"C" + std::to_wstring(index++));
            if (child.caption)
                made->Param(L"Caption", rt::Variant(std::wstring(child.caption)));
            if (child.indent != 0)
                made->Param(L"Indent", rt::Variant(child.indent));
            if (child.vIndent != 0)
                made->Param(L"VIndent", rt::Variant(child.vIndent));
        }
        link->AddChild(L"Unknown", L"Skipped");
        const auto control = Create(link.Get());
        auto* group = As<TGroupPreferencesControl>(control.Get());
        ASSERT_NE(group, nullptr);
        const int colCount = std::max(1, c.colCount);
        EXPECT_EQ(group->ColumnCount(), colCount);
        ASSERT_EQ(group->ChildCount(), static_cast<int>(c.children.size()));
        auto* panel = dynamic_cast<TQPXParentedPanel*>(control->GetControl());
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->Transparent());
        EXPECT_EQ(group->CaptionLabel()->Caption(), "Options");
        EXPECT_TRUE(group->CaptionLabel()->Font().Style() & forms::FontStyle(forms::fsBold));

        panel->SetBounds(0, 0, 400, 20);
        group->Layout();
        const int columnWidth = 400 / colCount;
        const int top0 = group->CaptionLabel()->Top() + group->CaptionLabel()->Height() + 5;
        int y = top0;
        int lastColumn = 0;
        int bottom = 0;
        for (size_t i = 0; i < c.children.size(); ++i) {
            SCOPED_TRACE(i);
            TControl* child = group->Child(static_cast<int>(i))->GetControl();
            ASSERT_EQ(child->Parent(), panel);
            if (c.columns[i] != lastColumn) {
                lastColumn = c.columns[i];
                y = top0;
            }
            const int x = 10 + c.columns[i] * (columnWidth + 10);
            EXPECT_EQ(child->Left(), x + c.children[i].indent);
            EXPECT_EQ(child->Top(), y + c.children[i].vIndent);
            if (colCount == 1) {
                EXPECT_LT(child->Width(), columnWidth);
            } else if (c.children[i].caption == nullptr) {
                EXPECT_EQ(child->Width(), columnWidth);
            } else {
                EXPECT_GT(child->Width(), columnWidth);
            }
            y += child->Height() + 5 + c.children[i].vIndent;
            bottom = std::max(bottom, y);
            EXPECT_GE(panel->Width(), child->Left() + child->Width());
        }
        EXPECT_GE(panel->Height(), bottom);
    }
}

TEST_F(PreferenceControls, GroupsLayOutAgainOnlyWhenTheirSizeChanges)
{
    for (int colCount : {1, 2}) {
        SCOPED_TRACE(colCount);
        auto link = rt::MakeComObject<TFakeControlTree>(L"Group", L"G");
        link->Param(L"ColCount", rt::Variant(colCount));
        link->AddChild(L"Checkbox", L"A");
        link->AddChild(L"Checkbox", L"B");
        link->AddChild(L"Checkbox", L"C");
        const auto control = Create(link.Get());
        auto* group = As<TGroupPreferencesControl>(control.Get());
        control->RegisterActions();
        TControl* panel = control->GetControl();
        const int before = group->LayoutCount();
        panel->SetBounds(0, 0, panel->Width() + 50, panel->Height());
        EXPECT_EQ(group->LayoutCount(), before + (colCount > 1 ? 1 : 0));
        // A size notice without a change does nothing.
        panel->OnResize(panel);
        EXPECT_EQ(group->LayoutCount(), before + (colCount > 1 ? 1 : 0));
        control->UnregisterActions();
    }
}

TEST_F(PreferenceControls, SaveGoesValueEventFrameAndParentBeforeChildren)
{
    TRecordingFrames frames;
    auto group = rt::MakeComObject<TFakeControlTree>(L"Group", L"G");
    group->AddChild(L"Checkbox", L"Box")->Param(L"Value", rt::Variant(std::wstring(L"False")));
    group->AddChild(L"DelayOptions", L"Delay");
    group->AddChild(L"PopupBlockerOptions", L"Popups");
    const auto control = Create(group.Get());
    ASSERT_EQ(As<TGroupPreferencesControl>(control.Get())->ChildCount(), 3);
    control->RegisterActions();
    group->Log().clear();
    EXPECT_EQ(control->Save(), S_OK);
    EXPECT_EQ(group->Log(), (std::vector<std::string>{
                                "G: SetControlValue :OleStr",
                                "G: FireEvent OnSavePreferences",
                                "G.Box: SetControlValue False:OleStr",
                                "G.Box: FireEvent OnSavePreferences",
                                // The delay frame publishes its value; the popup frame none.
                                "G.Delay: SetControlValue 7:OleStr",
                                "G.Delay: FireEvent OnSavePreferences",
                                "G.Delay: Frame Save",
                                "G.Popups: SetControlValue :OleStr",
                                "G.Popups: FireEvent OnSavePreferences",
                                "G.Popups: Frame Save",
                            }));
}

TEST_F(PreferenceControls, FramesLoadWhenRegisteredAndWithoutARegistrationShowNothing)
{
    auto link = rt::MakeComObject<TFakeControlTree>(L"WeatherPreferences", L"W");
    {
        TRecordingFrames frames;
        const auto control = Create(link.Get());
        auto* frame = dynamic_cast<TRecordingFrame*>(control->GetControl());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->Transparent());
        EXPECT_TRUE(link->Log().empty());
        control->RegisterActions();
        EXPECT_EQ(link->Log(), (std::vector<std::string>{"W: Register Refresh", "W: Frame Load"}));
    }
    link->Log().clear();
    const TRecordingFrames none(nullptr);
    const auto bare = Create(link.Get());
    EXPECT_EQ(bare->GetControl(), nullptr);
    bare->RegisterActions();
    bare->Save();
    EXPECT_EQ(link->Log(),
              (std::vector<std::string>{"W: Register Refresh", "W: SetControlValue :OleStr",
                                        "W: FireEvent OnSavePreferences"}));
}

TEST_F(PreferenceControls, UnknownActionsAndFailingSaveEventsAreOnlyTraced)
{
    auto link = rt::MakeComObject<TFakeControlTree>(L"Checkbox", L"Box");
    link->EventAnswer(L"OnSavePreferences", E_FAIL);
    const auto control = Create(link.Get());
    control->RegisterActions();
    EXPECT_EQ(link->Run(L"REFRESH"), S_OK);
    EXPECT_EQ(link->Run(L"Bogus"), E_FAIL);
    BSTR name = SysAllocString(L"Refresh");
    EXPECT_EQ(link->Registered()->SupportsAsynchronous(name), S_FALSE);
    SysFreeString(name);
    EXPECT_EQ(control->Save(), S_OK);
    EXPECT_TRUE(PumpUntil(
        [&] {
            return Traces() == "trace 0 Unknown Base preference action: Bogus\n"
                               "trace 0 Failed to execute OnSavePreferences event.\n"
                               "trace 1 Call failed (0x80004005)\n";
        },
        5000))
        << Traces();
}

// Through the real engine: the page registers "<id>.Refresh", which reads Enabled again after
// the value it refers to changed, and takes it away when it goes.
class PreferenceControlsEngine : public RealEngineTest {};

TEST_F(PreferenceControlsEngine, RefreshReadsEnabledAgainWhileThePageLives)
{
    ASSERT_EQ(Start(R"(<CONFIG>
  <VALUE NAME="SoundAllowed" DEFAULTVALUE="True"/>
  <CONTROL TYPE="Section" ID="General">
    <CONTROL TYPE="Checkbox" ID="Sound">
      <PARAM NAME="Caption" VALUE="Play a sound"/>
      <PARAM NAME="Enabled" VALUE="%SoundAllowed%"/>
      <EVENT TYPE="OnChange"><ACTION COMMAND="SetValue">
        <PARAM NAME="Changed" VALUE="%General.Sound.Value%"/></ACTION></EVENT>
    </CONTROL>
  </CONTROL>
</CONFIG>)"),
              S_OK)
        << Traces();
    rt::ComPtr<toolbarengine::IKVOControl> section;
    ASSERT_EQ(Preferences()->GetItem(0, section), S_OK);
    rt::ComPtr<toolbarengine::IKVOControl> sound;
    ASSERT_EQ(section->GetChild(0, sound), S_OK);

    forms::TForm host(nullptr);
    auto* page = new TPreferencesBaseFrm(nullptr, host.Handle());
    const auto control =
        GetPreferencesControlClass(L"Checkbox")(sound.Get(), page->DockPanel()->Handle());
    page->AddControl(control.Get());
    auto* box = dynamic_cast<ui::TCheckBox95*>(control->GetControl());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Parent(), page->DockPanel());
    EXPECT_TRUE(box->Enabled());
    EXPECT_EQ(Value(L"General.Sound.Value"), "True:Boolean");

    box->SetChecked(false);
    EXPECT_EQ(Value(L"General.Sound.Value"), "False:OleStr");
    EXPECT_EQ(Value(L"Changed"), "False:OleStr");

    ASSERT_EQ(engine_->ValueManager()->SetValue(L"SoundAllowed",
                                                rt::Variant(std::wstring(L"False")),
                                                toolbarengine::kBroadcastNone, false),
              S_OK);
    EXPECT_TRUE(box->Enabled());
    EXPECT_EQ(Run(L"General.Sound.Refresh"), S_OK);
    EXPECT_FALSE(box->Enabled());

    delete page;
    EXPECT_EQ(Run(L"General.Sound.Refresh"), E_FAIL);
}

} // namespace

}  // namespace preferencecontrols_test
