#include "foundation/streams/componentreader.h"
#include "foundation/streams/componentvars.h"
#include "foundation/windows/dialogowner.h"
#include "foundation/windows/edithooks.h"
#include "foundation/windows/linkcolors.h"
#include "foundation/windows/popuplist.h"
#include "foundation/system/threadcreator.h"

#include "forms/framework/application.h"
#include "forms/framework/component.h"
#include "forms/framework/menus.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "runtime/threads/threads.h"
#include "tests/support.h"
#include "window_fixture.h"

#include <functional>
#include <thread>

namespace uihooks_test {

TEST(ComponentVarsTest, RemovedNamesAreNoLongerExpanded)
{
    TQPXComponentVars vars;
    vars.SetValue("First", "1");
    vars.SetValue("APPNAME", "Foo");
    vars.SetValue("Last", "3");
    EXPECT_TRUE(vars.RemoveValue("appname"));
    EXPECT_FALSE(vars.RemoveValue("APPNAME"));
    EXPECT_EQ(vars.ExpandVars("%First%%APPNAME%%Last%"), "1%APPNAME%3");
    vars.SetValue("APPNAME", "Bar");
    EXPECT_EQ(vars.ExpandVars("%First%%APPNAME%%Last%"), "1Bar3");
}

TEST(ComponentVarsTest, ExpandsKnownNamesOnly)
{
    TQPXComponentVars vars;
    vars.SetValue("APPNAME", "Foo");
    vars.SetValue("Other", "x");
    vars.SetValue("appname", "Foo"); // replaces, names ignore case
    const std::pair<const char*, const char*> cases[] = {
        {"Setup of %APPNAME%", "Setup of Foo"},
        {"Setup of %appname%", "Setup of Foo"},
        {"100%% done", "100%% done"},
        {"%UNKNOWN%", "%UNKNOWN%"},
        {"no signs", "no signs"},
        {"", ""},
        {"%X%APPNAME%", "%XFoo"},
        {"%APPNAME%%Other%!", "Foox!"},
        {"50% of %APPNAME", "50% of %APPNAME"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(expected, vars.ExpandVars(text)) << text;
        EXPECT_EQ(rt::AnsiToWide(expected), vars.ExpandVarsW(rt::AnsiToWide(text))) << text;
    }
    std::wstring value;
    EXPECT_TRUE(vars.GetValueW(L"APPNAME", value));
    EXPECT_EQ(L"Foo", value);
}

namespace {

class TStreamedDialog : public forms::TComponent {
    RT_PUBLISHED
public:
    TStreamedDialog() : TComponent(nullptr) {}
    std::string caption;
    std::wstring hint;
};

RT_PUBLISH(TStreamedDialog, forms::TComponent,
           rt::StringProp("Caption").Access<&Self::caption, &Self::caption>(),
           rt::WideStringProp("Hint").Access<&Self::hint, &Self::hint>())

class TDerivedComponentReader : public TQPXComponentReader {
public:
    using TQPXComponentReader::TQPXComponentReader;
};

class TCountingStream : public rt::TMemoryStream {
public:
    int32_t Read(void* buffer, int32_t count) override
    {
        ++Reads;
        return TMemoryStream::Read(buffer, count);
    }
    int Reads = 0;
};

} // namespace

TEST(ComponentReaderTest, StreamedTextsHaveTheirVariablesExpanded)
{
    GetComponentVars().SetValue("APPNAME", "Nexora");
    TStreamedDialog written;
    written.caption = "%APPNAME% Setup";
    // Longer than the reader's buffer, so that it is read in several pieces.
    written.hint = std::wstring(3000, L'\u00e9') + L" %APPNAME% %UNKNOWN%";
    TCountingStream stream;
    SavePersistentToStream(written, stream);
    stream.WriteBuffer("tail", 4);

    struct Case {
        const char* how;
        std::function<void(TStreamedDialog&)> read;
        bool expanded;
    };
    const Case cases[] = {
        {"component reading", [&](TStreamedDialog& d) { rt::ReadComponent(stream, d); }, true},
        {"derived reader",
         [&](TStreamedDialog& d) { TDerivedComponentReader(stream, 4096).ReadPersistent(d); },
         false},
        {"plain object reading",
         [&](TStreamedDialog& d) { LoadPersistentFromStream(d, stream, false); }, false},
    };
    InstallComponentReaderHook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        stream.SetPosition(0);
        stream.Reads = 0;
        TStreamedDialog read;
        c.read(read);
        EXPECT_EQ(read.caption, c.expanded ? "Nexora Setup" : "%APPNAME% Setup");
        EXPECT_EQ(read.hint, std::wstring(3000, L'\u00e9') +
                                 (c.expanded ? L" Nexora %UNKNOWN%" : L" %APPNAME% %UNKNOWN%"));
        // The stream is left just behind the component.
        char tail[5] = {};
        EXPECT_EQ(stream.Read(tail, 4), 4);
        EXPECT_STREQ(tail, "tail");
        if (c.expanded) {
            EXPECT_LE(stream.Reads, 3); // two buffers and the tail
        }
    }
    rt::SetComponentReaderHook(nullptr);
    TStreamedDialog unread;
    stream.SetPosition(0);
    EXPECT_THROW(rt::ReadComponent(stream, unread), rt::EReadError);
}

TEST(LinkColorTest, ParsesRgbTexts)
{
    const std::pair<const char*, forms::TColor> cases[] = {
        {"0,128,255", 0xFF8000}, {"12,34", 0xFF0000},   {"a,b,c", 0xFF0000},
        {"", 0xFF0000},          {"1,2,3,4", 0x030201}, {"255,0,0", 0x0000FF},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(expected, ParseRGBColorText(text)) << text;
}

TEST(LinkColorTest, ColorToRgbAnswersTheBrowserSettings)
{
    // The prefix's browser settings stay as they are: other programs' controls read them.
    const TRegistryRedirect user(UniqueTestKey(), {HKEY_CURRENT_USER});
    const char* key = "Software\\Microsoft\\Internet Explorer\\Settings";
    RegSetKeyValueA(HKEY_CURRENT_USER, key, "Anchor Color", REG_SZ, "0,128,255", 10);
    const DWORD number = 5;
    RegSetKeyValueA(HKEY_CURRENT_USER, key, "Anchor Color Visited", REG_DWORD, &number, 4);
    const auto systemColours = rt::ScopedSeam(forms::SetColorToRGBHook, forms::TColorToRGBHook{});
    InstallLinkColorHook();
    EXPECT_EQ(0xFF8000, forms::ColorToRGB(clIELink));
    EXPECT_EQ(0xFF0000, forms::ColorToRGB(clIEVisitedLink)); // not a text
    EXPECT_EQ(0xFF0000, forms::ColorToRGB(clIEHoverLink));   // missing
    EXPECT_EQ(forms::TColor(GetSysColor(COLOR_WINDOW)), forms::ColorToRGB(forms::clWindow));
    // Read once: a later change is not seen.
    RegSetKeyValueA(HKEY_CURRENT_USER, key, "Anchor Color", REG_SZ, "1,1,1", 6);
    EXPECT_EQ(0xFF8000, forms::ColorToRGB(clIELink));
    EXPECT_EQ(0x010101, ReadIELinkColor(0));
    RegDeleteKeyValueA(HKEY_CURRENT_USER, key, "Anchor Color");
    RegDeleteKeyValueA(HKEY_CURRENT_USER, key, "Anchor Color Visited");
}

TEST(EditWordTest, DeletesTheWordBeforeTheCaret)
{
    struct Case {
        const char* Text;
        int Caret;
        const char* Expected;
    };
    const Case cases[] = {
        {"one two  three", 9, "one three"},
        {"path/to/file", 12, "path/to/"},
        {"word", 4, ""},
        {"abc def", 2, "c def"},
        {"a (b)", 5, "a ("},
        {"x \xE4\xF6\xFC", 5, "x "}, // characters above 127 are word characters
        {"  ", 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, DeleteWordBeforeCaret(c.Text, c.Caret)) << c.Text;
}

class EditHooksTest : public WindowTest {
protected:
    void SetUp() override
    {
        InstallEditHooks();
        WindowTest::SetUp();
        edit->HandleNeeded();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        forms::SetEditWindowHooks({});
        EXPECT_EQ(0, SubclassLinkCount(GetCurrentThreadId()));
    }
};

TEST_F(EditHooksTest, ColourFollowsEnabledAndReadOnly)
{
    form->SetColor(RGB(10, 200, 30));
    EXPECT_EQ(forms::clWindow, edit->Color());
    edit->SetEnabled(false);
    EXPECT_TRUE(edit->ParentColor());
    EXPECT_EQ(form->Color(), edit->Color());
    edit->SetEnabled(true);
    EXPECT_FALSE(edit->ParentColor());
    EXPECT_EQ(forms::clWindow, edit->Color());
    edit->SetReadOnly(true);
    EXPECT_EQ(form->Color(), edit->Color());
    edit->SetReadOnly(false);
    EXPECT_EQ(forms::clWindow, edit->Color());
}

TEST_F(EditHooksTest, CtrlBackspaceDeletesTheWordBeforeTheCaret)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    auto perform = [&](bool control) {
        keys[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(keys);
        return edit->Perform(forms::CM_CHILDKEY, VK_BACK, reinterpret_cast<LPARAM>(edit));
    };
    edit->SetText("one two  three");
    edit->SetSelStart(9);
    EXPECT_EQ(1, perform(true));
    EXPECT_EQ("one three", edit->Text());
    EXPECT_EQ(4, edit->SelStart());
    // A selection: handled, nothing deleted.
    edit->SetSelStart(0);
    edit->SetSelLength(3);
    EXPECT_EQ(1, perform(true));
    EXPECT_EQ("one three", edit->Text());
    // Without Ctrl the key goes on.
    edit->SetSelStart(9);
    perform(false);
    EXPECT_EQ("one three", edit->Text());
}

TEST(PopupListTest, WorkerThreadMenuLeavesNoListBehind)
{
    InstallPopupListHooks();
    int during = -1;
    HWND window = nullptr;
    std::thread worker([&] {
        auto* menu = new forms::TPopupMenu(nullptr);
        during = PopupList().ThreadListCount();
        window = PopupList().GetWindow();
        delete menu;
    });
    worker.join();
    forms::SetPopupListHooks({});
    EXPECT_EQ(1, during);
    EXPECT_NE(nullptr, window);
    EXPECT_NE(forms::PopupListWindow(), window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(0, PopupList().ThreadListCount());
}

// A menu popped up by a worker thread needs an owner window of that thread to get its commands,
// also when the thread added no menu of its own.
TEST(PopupListTest, WorkerThreadGetsAWindowOfItsOwn)
{
    InstallPopupListHooks();
    DWORD worker = 0, owner = 0;
    HWND window = nullptr;
    bool kept = false;
    std::thread thread([&] {
        worker = GetCurrentThreadId();
        window = PopupList().GetWindow();
        owner = GetWindowThreadProcessId(window, nullptr);
        auto* menu = new forms::TPopupMenu(nullptr);
        kept = PopupList().GetWindow() == window;
        delete menu;
    });
    thread.join();
    forms::SetPopupListHooks({});
    EXPECT_NE(forms::PopupListWindow(), window);
    EXPECT_EQ(worker, owner);
    EXPECT_TRUE(kept);
    EXPECT_EQ(0, PopupList().ThreadListCount());
}

TEST(DialogOwnerTest, LastStackedWindowElseApplicationWindow)
{
    forms::Application().Initialize();
    EXPECT_EQ(forms::Application().Handle(), GetDialogOwnerWindow());
    DialogOwnerStack().push_back(reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(reinterpret_cast<HWND>(0x1234), GetDialogOwnerWindow());
    DialogOwnerStack().clear();
}

namespace {

class TDyingThread : public rt::TThread {
public:
    TDyingThread() : TThread(true) {}

protected:
    void Execute() override { throw rt::Exception("boom"); }
};

} // namespace

TEST(ThreadCreatorTest, DeathTextHoldsTheCreatorStack)
{
    std::string report;
    InstallThreadCreatorHooks();
    SetThreadDeathReporter([&](const std::string& text) { report = text; });
    {
        TDyingThread thread;
        thread.Start();
        thread.WaitFor();
        EXPECT_FALSE(GetThreadCreatorStack(thread.ThreadID()).empty());
        EXPECT_GE(IndexOfThreadCreatorStack(thread.ThreadID()), 0);
    }
    rt::SetThreadHooks(nullptr, nullptr);
    SetThreadDeathReporter(nullptr);
    const std::string head = "Exception caught in ThreadProc after TThread.Execute...Thread has "
                             "died.\r\n\r\nException details:\r\nboom\r\n\r\n"
                             "Thread Initialization context:\r\n";
    ASSERT_EQ(head, report.substr(0, head.size()));
    EXPECT_NE(std::string::npos, report.find("test_foundation.exe+0x")) << report;
    EXPECT_EQ("\r\n", report.substr(report.size() - 2));
    EXPECT_EQ(-1, IndexOfThreadCreatorStack(0));
}

// Without a reporter of its own the death is an assertion failure handed to whoever reports the
// application's exceptions (the exception tracer, once installed).
TEST(ThreadCreatorTest, DeathReachesTheApplicationsExceptionHandler)
{
    std::string className, message;
    DWORD reportedOn = 0;
    InstallThreadCreatorHooks();
    forms::Application().OnException = [&](rt::TPersistent*, std::exception_ptr error) {
        reportedOn = GetCurrentThreadId();
        try {
            std::rethrow_exception(error);
        } catch (const rt::Exception& e) {
            className = e.ClassName();
            message = e.Message();
        }
    };
    DWORD threadId = 0;
    {
        TDyingThread thread;
        thread.Start();
        thread.WaitFor();
        threadId = thread.ThreadID();
    }
    rt::SetThreadHooks(nullptr, nullptr);
    forms::Application().OnException = nullptr;
    EXPECT_EQ("EAssertionFailed", className);
    EXPECT_EQ(threadId, reportedOn);
    const std::string head = "Exception caught in ThreadProc after TThread.Execute...Thread has "
                             "died.\r\n\r\nException details:\r\nboom\r\n\r\n";
    EXPECT_EQ(head, message.substr(0, head.size()));
}

}  // namespace uihooks_test
