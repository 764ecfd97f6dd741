// The custom-buttons options frame: the stored list (pairs of lines), the list limit, the
// editor for adding and changing a button (a real modal form, driven by a script), removal
// with its questions and the selection after it, moving, the action states and Save; and the
// editor's own rules.
#include "toolbar/controls/options/custombuttonsframe.h"

#include "tests/controls/frametestsupport.h"
#include "tests/forms/formscript.h"
#include "toolbar/controls/options/custombuttonseditor.h"

namespace custombuttonsframe_test {

using namespace toolbarcontrols;

namespace {

class CustomButtonsFrame : public FrameTest {
protected:
    TCustomButtonsPreferencesControlFrm* LoadedFrame(const std::wstring& stored, int maxButtons = 0)
    {
        link_->params[L"Buttons"] = rt::Variant(std::wstring(L"MyButtons"));
        if (maxButtons != 0)
            link_->params[L"MaxCustomButtons"] = rt::Variant(maxButtons);
        SetNamed(L"MyButtons", rt::Variant(stored));
        auto* frame = NewFrame<TCustomButtonsPreferencesControlFrm>();
        frame->Load(Link());
        return frame;
    }
    // "name|url" per row.
    static std::vector<std::string> Rows(TCustomButtonsPreferencesControlFrm& frame)
    {
        std::vector<std::string> rows;
        forms::TListItems& items = frame.ButtonsListView()->Items();
        for (int i = 0; i < items.Count(); ++i) {
            const TButtonInfos* infos = TCustomButtonsPreferencesControlFrm::Infos(items.Item(i));
            EXPECT_EQ(items.Item(i)->Caption(), infos->Name);
            EXPECT_EQ(items.Item(i)->SubItems().Get(0), infos->URL);
            rows.push_back(infos->Name + "|" + infos->URL);
        }
        return rows;
    }
    static void SelectOnly(TCustomButtonsPreferencesControlFrm& frame, std::vector<int> rows)
    {
        frame.ButtonsListView()->ClearSelection();
        for (int row : rows)
            frame.ButtonsListView()->Items().Item(row)->SetSelected(true);
    }
    static std::vector<int> Selection(TCustomButtonsPreferencesControlFrm& frame)
    {
        std::vector<int> rows;
        for (forms::TListItem* item = frame.ButtonsListView()->Selected(); item != nullptr;
             item = frame.ButtonsListView()->GetNextSelected(item))
            rows.push_back(item->Index());
        return rows;
    }
    // Add, Remove, Modify, Up, Down.
    static std::string States(TCustomButtonsPreferencesControlFrm& frame)
    {
        std::string states;
        for (forms::TAction* action :
             {frame.ActionAdd(), frame.ActionRemove(), frame.ActionModify(), frame.ActionMoveUp(),
              frame.ActionMoveDown()})
            states += action->Enabled() ? '1' : '0';
        return states;
    }
};

const wchar_t kThree[] = L"One\r\nhttp://one/\r\nTwo\r\nhttp://two/\r\nThree\r\nhttp://three/\r\n";

TEST_F(CustomButtonsFrame, LoadReadsPairsAndSaveWritesThem)
{
    TCustomButtonsPreferencesControlFrm* frame =
        LoadedFrame(L"One\r\nhttp://one/\r\nTwo\r\nhttp://two/\r\nOrphan");
    EXPECT_EQ(Rows(*frame), (std::vector<std::string>{"One|http://one/", "Two|http://two/"}));
    EXPECT_EQ(frame->ButtonsLbl()->Caption(), "Buttons");
    EXPECT_EQ(frame->ButtonsListView()->Columns(0)->Caption(), "Name");
    EXPECT_EQ(frame->ButtonsListView()->Columns(1)->Width(), 257);
    EXPECT_EQ(frame->UpBtn()->Caption(), "Move &Up");
    EXPECT_TRUE(frame->ButtonsListView()->MultiSelect());
    frame->Save(Link());
    EXPECT_EQ(SetValueCalls(),
              (std::vector<std::string>{
                  "MyButtons=One\r\nhttp://one/\r\nTwo\r\nhttp://two/\r\n:OleStr:1/0"}));
    // A value of another type is no list.
    SetNamed(L"MyButtons", rt::Variant(3));
    frame->Load(Link());
    EXPECT_TRUE(Rows(*frame).empty());
    // Without a value name there is nowhere to store the list: nothing is written.
    link_->params[L"Buttons"] = rt::Variant(std::wstring());
    frame->Load(Link());
    frame->Save(Link());
    EXPECT_EQ(SetValueCalls().size(), 1u);
}

TEST_F(CustomButtonsFrame, ActionStatesFollowTheSelection)
{
    TCustomButtonsPreferencesControlFrm* frame = LoadedFrame(kThree);
    const struct {
        std::vector<int> selected;
        const char* states;
    } cases[] = {
        {{}, "10000"}, {{0}, "11101"}, {{1}, "11111"}, {{2}, "11110"}, {{0, 2}, "11000"},
    };
    for (const auto& c : cases) {
        SelectOnly(*frame, c.selected);
        frame->Actions()->UpdateActions();
        EXPECT_EQ(States(*frame), c.states) << c.selected.size();
        EXPECT_EQ(frame->RemoveBtn()->Enabled(), c.states[1] == '1');
    }
}

TEST_F(CustomButtonsFrame, MovingKeepsTheSelection)
{
    TCustomButtonsPreferencesControlFrm* frame = LoadedFrame(kThree);
    SelectOnly(*frame, {0});
    frame->ActionMoveDown()->Execute();
    EXPECT_EQ(Rows(*frame), (std::vector<std::string>{"Two|http://two/", "One|http://one/",
                                                      "Three|http://three/"}));
    EXPECT_EQ(Selection(*frame), std::vector<int>{1});
    frame->ActionMoveDown()->Execute();
    EXPECT_EQ(Selection(*frame), std::vector<int>{2});
    EXPECT_FALSE(frame->ActionMoveDown()->Execute()); // the last one
    frame->ActionMoveUp()->Execute();
    EXPECT_EQ(Rows(*frame), (std::vector<std::string>{"Two|http://two/", "One|http://one/",
                                                      "Three|http://three/"}));
    EXPECT_EQ(Selection(*frame), std::vector<int>{1});
}

TEST_F(CustomButtonsFrame, RemovingAsksFirstAndSelectsTheRowBefore)
{
    TCustomButtonsPreferencesControlFrm* frame = LoadedFrame(kThree);
    TDialogSeam dialogs;
    // One row: its name in the question; No keeps it.
    dialogs.Answer(forms::mrNo);
    SelectOnly(*frame, {2});
    frame->ActionRemove()->Execute();
    ASSERT_EQ(dialogs.Asked.size(), 1u);
    EXPECT_EQ(dialogs.Asked[0].Caption, "Confirm");
    EXPECT_EQ(dialogs.Asked[0].Text, "Are you sure you want to delete \"Three\"?");
    EXPECT_EQ(dialogs.Asked[0].Type, forms::mtConfirmation);
    EXPECT_EQ(dialogs.Asked[0].Buttons, forms::mbYesNo);
    EXPECT_EQ(Rows(*frame).size(), 3u);
    // The Delete key asks too, and is consumed.
    dialogs.Answer(forms::mrYes);
    WORD key = VK_DELETE;
    frame->ButtonsListView()->OnKeyDown(frame->ButtonsListView(), key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(Rows(*frame), (std::vector<std::string>{"One|http://one/", "Two|http://two/"}));
    EXPECT_EQ(Selection(*frame), std::vector<int>{1});

    // Several rows: the general question, and the first row selected afterwards.
    frame->Load(Link());
    dialogs.Answer(forms::mrYes);
    SelectOnly(*frame, {1, 2});
    frame->ActionRemove()->Execute();
    ASSERT_EQ(dialogs.Asked.size(), 3u);
    EXPECT_EQ(dialogs.Asked[2].Text, "Are you sure you want to delete these buttons?");
    EXPECT_EQ(Rows(*frame), std::vector<std::string>{"One|http://one/"});
    EXPECT_EQ(Selection(*frame), std::vector<int>{0});
    // Removing the first row selects the new first one.
    frame->Load(Link());
    dialogs.Answer(forms::mrYes);
    SelectOnly(*frame, {0});
    frame->ActionRemove()->Execute();
    EXPECT_EQ(Selection(*frame), std::vector<int>{0});
    EXPECT_EQ(Rows(*frame).front(), "Two|http://two/");
}

TEST_F(CustomButtonsFrame, AFullListSaysSo)
{
    TCustomButtonsPreferencesControlFrm* frame = LoadedFrame(kThree, 3);
    TDialogSeam dialogs;
    dialogs.Answer(forms::mrOk);
    frame->ActionAdd()->Execute();
    ASSERT_EQ(dialogs.Asked.size(), 1u);
    EXPECT_EQ(dialogs.Asked[0].Type, forms::mtInformation);
    EXPECT_EQ(dialogs.Asked[0].Buttons, forms::MsgDlgBtn(forms::mbOK));
    EXPECT_EQ(dialogs.Asked[0].Text, "You have reached the maximum amount of custom buttons.");
    EXPECT_EQ(Rows(*frame).size(), 3u);
}

// Shown modally: each test costs a few seconds.
class CustomButtonsEditor : public CustomButtonsFrame {};

TEST_F(CustomButtonsEditor, AddingPresetsTheAddressAndDoubleClickModifies)
{
    // No limit (0): a fourth button can be added.
    TCustomButtonsPreferencesControlFrm* frame = LoadedFrame(kThree);
    host_->Show();
    std::string caption;
    std::string preset;
    {
        TFormScript script;
        script.Then([] { return TFormScript::FindForm<TCustomButtonInfosFrm>() != nullptr; },
                    [&] {
                        auto* editor = TFormScript::FindForm<TCustomButtonInfosFrm>();
                        caption = editor->Caption();
                        preset = editor->URLEdit()->Text();
                        editor->NameEdit()->SetText("  Four ");
                        editor->URLEdit()->SetText(" http://four/ ");
                        TFormScript::Click(editor->OkBtn());
                    });
        frame->AddBtn()->Click();
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(caption, "Add button");
    EXPECT_EQ(preset, "http://");
    EXPECT_EQ(Rows(*frame).back(), "Four|http://four/");

    SelectOnly(*frame, {1});
    std::string shown;
    {
        TFormScript script;
        script.Then([] { return TFormScript::FindForm<TCustomButtonInfosFrm>() != nullptr; },
                    [&] {
                        auto* editor = TFormScript::FindForm<TCustomButtonInfosFrm>();
                        shown = editor->Caption() + ":" + editor->NameEdit()->Text() + ":" +
                                editor->URLEdit()->Text();
                        editor->NameEdit()->SetText("Deux");
                        TFormScript::Click(editor->OkBtn());
                    });
        frame->ButtonsListView()->OnDblClick(frame->ButtonsListView());
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(shown, "Modify button:Two:http://two/");
    EXPECT_EQ(Rows(*frame)[1], "Deux|http://two/");
    EXPECT_EQ(Selection(*frame), std::vector<int>{1});
}

TEST_F(CustomButtonsEditor, NamesAreShortAndOkWantsANameAndAnAddress)
{
    TCustomButtonInfosFrm editor(nullptr);
    std::vector<std::string> seen;
    TFormScript script;
    script.Then([&] { return editor.Visible(); },
                [&] {
                    seen.push_back(editor.NameLbl()->Caption() + "/" + editor.LinkLb()->Caption() +
                                   "/" + editor.OkBtn()->Caption() + "/" +
                                   editor.CancelBtn()->Caption());
                    for (const char key : std::string("A name that is far too long"))
                        SendMessageA(editor.NameEdit()->Handle(), WM_CHAR,
                                     static_cast<unsigned char>(key), 1);
                    seen.push_back(editor.NameEdit()->Text());
                    const struct {
                        const char* name;
                        const char* url;
                    } cases[] = {{"   ", "http://x/"}, {"X", "  "}, {"", ""}, {" X ", "http://x/"}};
                    for (const auto& c : cases) {
                        editor.NameEdit()->SetText(c.name);
                        editor.URLEdit()->SetText(c.url);
                        seen.push_back(editor.OkBtn()->Enabled() ? "ok" : "no");
                    }
                    TFormScript::Click(editor.CancelBtn());
                });
    EXPECT_EQ(editor.ShowModal(), forms::mrCancel);
    EXPECT_EQ(seen, (std::vector<std::string>{"Name:/Link:/Ok/Cancel", "A name that is ", "no",
                                              "no", "no", "ok"}));
    EXPECT_EQ(editor.ButtonName(), "X");
}

} // namespace

} // namespace custombuttonsframe_test
