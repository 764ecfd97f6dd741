// The popup-blocker options frame: what Load shows for the named values and the stored list,
// the enable states, adding allowed sites (stored at once; duplicates and unstorable addresses
// answered with a message), deleting them (stored only by Save), Save's named values and the
// count reset.
#include "toolbar/controls/options/popupblockerframe.h"

#include "tests/controls/frametestsupport.h"
#include "ui/controls/enhbuttons.h"
#include "ui/controls/hyperlinks.h"

namespace popupblockerframe_test {

using namespace toolbarcontrols;

namespace {

class PopupBlockerFrame : public FrameTest {
protected:
    std::string BlockerKey() const { return ValuesKey() + "\\PopupBlocker"; }
    std::string StoredExceptions()
    {
        char text[1024] = {};
        DWORD size = sizeof text;
        if (RegGetValueA(HKEY_CURRENT_USER, BlockerKey().c_str(), "Exceptions", RRF_RT_REG_SZ,
                         nullptr, text, &size) != ERROR_SUCCESS)
            return "absent";
        return text;
    }
    void StoreExceptions(const std::string& text)
    {
        WriteRegistry(BlockerKey(), "Exceptions", REG_SZ, text);
    }
    TPopupBlockerPreferencesFrm* LoadedFrame()
    {
        auto* frame = NewFrame<TPopupBlockerPreferencesFrm>();
        frame->Load(Link());
        return frame;
    }
    static std::vector<bool> Switches(TPopupBlockerPreferencesFrm& frame)
    {
        return {frame.EnablePopupBlockerBtn()->Checked(),
                frame.ShowPopupBlockerCountBtn()->Checked(),
                frame.AnimatePopupButtonBtn()->Checked(), frame.PlaySoundBtn()->Checked(),
                frame.ChangeCursorBtn()->Checked()};
    }
    // Types into the combo and presses Add.
    void AddSite(TPopupBlockerPreferencesFrm& frame, const std::string& text)
    {
        frame.BlockedUrlsCombo()->SetText(text);
        frame.AddAllowedSite();
    }
};

TEST_F(PopupBlockerFrame, LoadShowsTheValuesAndTheListJustWritten)
{
    struct TCase {
        const char* name;
        std::vector<std::pair<std::wstring, rt::Variant>> values;
        std::vector<bool> switches;
        std::vector<std::string> combo;
        std::vector<std::string> list;
        std::string stored;
    };
    const TCase cases[] = {
        {"nothing set: checked, the stored list",
         {},
         {true, true, true, true, true},
         {},
         {"kept.com"},
         "kept.com 1"},
        {"Booleans as given; other types read as checked",
         {{L"PopupBlockerEnabled", rt::Variant(false)},
          {L"ShowBlockedPopupCount", rt::Variant(std::wstring(L"False"))},
          {L"AnimateWhenPopupIsBlocked", rt::Variant(0)},
          {L"SoundWhenPopupIsBlocked", rt::Variant(false)},
          {L"PointerWhenPopupIsBlocked", rt::Variant(true)}},
         {false, true, true, false, true},
         {},
         {"kept.com"},
         "kept.com 1"},
        {"blocked sites: the non-empty trimmed lines",
         {{L"BlockedURLs", rt::Variant(std::wstring(L"  one.com\r\n\r\n  two.com  \r\n   \r\n"))}},
         {true, true, true, true, true},
         {"one.com", "two.com"},
         {"kept.com"},
         "kept.com 1"},
        // A site only in "AllowedURLs" is listed (and so survives the next change).
        {"allowed sites replace the stored list",
         {{L"AllowedURLs", rt::Variant(std::wstring(L" new.com 1 http://b.com/x 0 "))}},
         {true, true, true, true, true},
         {},
         {"new.com", "http://b.com/x"},
         "new.com 1 http://b.com/x 0"},
        {"allowed sites of another type leave the stored list",
         {{L"AllowedURLs", rt::Variant(5)}},
         {true, true, true, true, true},
         {},
         {"kept.com"},
         "kept.com 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeA(HKEY_CURRENT_USER, BlockerKey().c_str());
        StoreExceptions("kept.com 1");
        link_ = rt::MakeComObject<TFakeEngineLink>();
        for (const auto& [name, value] : c.values)
            SetNamed(name, value);
        TPopupBlockerPreferencesFrm* frame = LoadedFrame();
        EXPECT_EQ(Switches(*frame), c.switches);
        EXPECT_EQ(Items(frame->BlockedUrlsCombo()->Items()), c.combo);
        EXPECT_EQ(Items(frame->PopupExceptionsView()->Items()), c.list);
        EXPECT_EQ(StoredExceptions(), c.stored);
        EXPECT_EQ(frame->EnablePopupBlockerBtn()->Caption(), "&Enable Popup Blocker");
        EXPECT_EQ(frame->DeleteExceptionBtn()->Caption(), "De&lete");
        delete frame;
    }
}

TEST_F(PopupBlockerFrame, EnableStatesFollowTheSwitchTheSelectionAndTheTypedText)
{
    StoreExceptions("a.com 1");
    TPopupBlockerPreferencesFrm* frame = LoadedFrame();
    struct TCase {
        bool enabled;
        int selected;
        const char* typed;
        bool others;
        bool remove;
        bool add;
    };
    const TCase cases[] = {
        {true, -1, "", true, false, false},
        {false, 0, "   ", false, true, false},
        {true, 0, " x.com ", true, true, true},
        {false, -1, "x.com", false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.enabled) + "/" + std::to_string(c.selected) + "/" + c.typed);
        frame->PopupExceptionsView()->SetItemIndex(c.selected);
        frame->BlockedUrlsCombo()->SetText(c.typed);
        // The click on the switch updates the states.
        frame->EnablePopupBlockerBtn()->SetChecked(c.enabled);
        frame->UpdateEnableStates();
        for (forms::TControl* other :
             {static_cast<forms::TControl*>(frame->ShowPopupBlockerCountBtn()),
              static_cast<forms::TControl*>(frame->AnimatePopupButtonBtn()),
              static_cast<forms::TControl*>(frame->PlaySoundBtn()),
              static_cast<forms::TControl*>(frame->ChangeCursorBtn()),
              static_cast<forms::TControl*>(frame->ResetPopupBlockerCountBtn())})
            EXPECT_EQ(other->Enabled(), c.others);
        EXPECT_EQ(frame->DeleteExceptionBtn()->Enabled(), c.remove);
        EXPECT_EQ(frame->AddAllowedSiteBtn()->Enabled(), c.add);
    }
    // A click on the switch alone is enough.
    frame->EnablePopupBlockerBtn()->SetChecked(true);
    EXPECT_TRUE(frame->PlaySoundBtn()->Enabled());
    frame->EnablePopupBlockerBtn()->SetChecked(false);
    EXPECT_FALSE(frame->PlaySoundBtn()->Enabled());
}

TEST_F(PopupBlockerFrame, AddingStoresAtOnceAndRefusesDuplicatesAndBlanks)
{
    StoreExceptions("");
    TPopupBlockerPreferencesFrm* frame = LoadedFrame();
    TDialogSeam dialogs;
    AddSite(*frame, "  example.com ");
    AddSite(*frame, "http://www.site.com/page");
    EXPECT_EQ(StoredExceptions(), "example.com 1 http://www.site.com/page 0");
    EXPECT_TRUE(dialogs.Asked.empty());

    dialogs.Answer(forms::mrOk);
    dialogs.Answer(forms::mrOk);
    AddSite(*frame, "EXAMPLE.com");
    AddSite(*frame, "my site.com");
    ASSERT_EQ(dialogs.Asked.size(), 2u);
    EXPECT_EQ(dialogs.Asked[0].Caption, "Information");
    EXPECT_EQ(dialogs.Asked[0].Text, "This site is already in the list of allowed sites.");
    EXPECT_EQ(dialogs.Asked[1].Caption, "Information");
    EXPECT_EQ(dialogs.Asked[1].Text, "Could not add this site.");
    EXPECT_EQ(Items(frame->PopupExceptionsView()->Items()),
              (std::vector<std::string>{"example.com", "http://www.site.com/page"}));
    EXPECT_EQ(StoredExceptions(), "example.com 1 http://www.site.com/page 0");
    EXPECT_TRUE(link_->setValueCalls.empty());
}

TEST_F(PopupBlockerFrame, DeletingWaitsForSaveWhichSetsEveryValuePersistedWithoutBroadcast)
{
    StoreExceptions("a.com 1 b.com 1 c.com 1 d.com 1");
    SetNamed(L"BlockedURLs", rt::Variant(std::wstring(L"x.com\r\ny.com")));
    SetNamed(L"SoundWhenPopupIsBlocked", rt::Variant(false));
    TPopupBlockerPreferencesFrm* frame = LoadedFrame();
    forms::TListBox* list = frame->PopupExceptionsView();
    list->SetItemIndex(2);
    frame->DeleteExceptionBtn()->Click();
    EXPECT_EQ(Items(list->Items()), (std::vector<std::string>{"a.com", "b.com", "d.com"}));
    EXPECT_EQ(list->ItemIndex(), 1); // the one before
    list->SetItemIndex(0);
    WORD key = VK_DELETE;
    list->OnKeyDown(list, key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(Items(list->Items()), (std::vector<std::string>{"b.com", "d.com"}));
    EXPECT_EQ(list->ItemIndex(), 0);
    // Cancel: the dialog closes without Save, the list stays stored.
    EXPECT_EQ(StoredExceptions(), "a.com 1 b.com 1 c.com 1 d.com 1");

    frame->Save(Link());
    EXPECT_EQ(StoredExceptions(), "b.com 1 d.com 1");
    EXPECT_EQ(SetValueCalls(), (std::vector<std::string>{
                                   "PopupBlockerEnabled=True:Boolean:1/0",
                                   "ShowBlockedPopupCount=True:Boolean:1/0",
                                   "AnimateWhenPopupIsBlocked=True:Boolean:1/0",
                                   "SoundWhenPopupIsBlocked=False:Boolean:1/0",
                                   "PointerWhenPopupIsBlocked=True:Boolean:1/0",
                                   "AllowedURLs=b.com 1 d.com 1:OleStr:1/0",
                                   "BlockedURLs=x.com\r\ny.com\r\n:OleStr:1/0",
                               }));
}

TEST_F(PopupBlockerFrame, TheResetLinkClearsTheCountAtOnce)
{
    TDialogSeam dialogs;
    auto* unloaded = NewFrame<TPopupBlockerPreferencesFrm>();
    unloaded->ResetPopupBlockerCountBtn()->Click(); // no link yet: nothing
    EXPECT_TRUE(link_->setValueCalls.empty());

    TPopupBlockerPreferencesFrm* frame = LoadedFrame();
    dialogs.Answer(forms::mrOk);
    frame->ResetPopupBlockerCountBtn()->Click();
    EXPECT_EQ(SetValueCalls(), (std::vector<std::string>{"BlockedCount=0:Integer:1/0"}));
    ASSERT_EQ(dialogs.Asked.size(), 1u);
    EXPECT_EQ(dialogs.Asked[0].Caption, "Information");
    EXPECT_EQ(dialogs.Asked[0].Text, "The blocked popup count has been reset.");
}

} // namespace

}  // namespace popupblockerframe_test
