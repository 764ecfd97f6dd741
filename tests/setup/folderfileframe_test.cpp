// The folders-to-index frame over the stand-in application: the rows it shows for the file
// entries, their order, the buttons and keys, what Add, Modify and Remove make of the folder
// dialog's answers (the dialog answered through its hook) and what is written back.
#include "setup/folders/folderfileframe.h"

#include "forms/standardcontrols/dialogs.h"
#include "runtime/core/scopeexit.h"
#include "runtime/core/seam.h"
#include "setup/folders/folderselection.h"
#include "setup/firstrun/specialfolders.h"
#include "tests/screenshot.h"
#include "tests/setup/firstrunfixture.h"
#include "tests/setupwizard/wizardtest.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace folderfileframe_test {

namespace {

struct TPump : FormsTest {
    using FormsTest::Pump;
};

class FolderFileFrameTest : public TFirstRunFixture {
protected:
    void SetUp() override
    {
        TFirstRunFixture::SetUp();
        documents = Folder("Docs");
        SetShellFolder("Desktop", Folder("Desk"));
        SetShellFolder("Personal", documents);
        SetShellFolder("My Music", Folder("Tunes"));
        SetShellFolder("My Pictures", Folder("Photos"));
        SetShellFolder("My Video", Folder("Films"));
        data = Folder("Data");
        folderDialog_.emplace(SetFolderDialogHook, [this](forms::TCustomForm& form) {
            auto& dialog = static_cast<TFolderSelectionFrm&>(form);
            ++shown;
            EXPECT_EQ(frame->Dialog(), &dialog);
            return answer ? answer(dialog) : forms::mrCancel;
        });
        dialogs_.emplace(forms::SetDialogHook, [this](const forms::TDialogRequest& request) {
            questions.push_back(request.Text);
            EXPECT_EQ(request.Type, forms::mtWarning);
            EXPECT_EQ(request.Buttons, forms::mbYesNo);
            return forms::TDialogAnswer{removeAnswer, {}};
        });
        form = std::make_unique<forms::TForm>(nullptr);
        form->SetClientWidth(440);
        form->SetClientHeight(270);
        frame = new TFolderFileFrm(form.get());
        frame->SetParent(form.get());
        frame->SetBounds(10, 5, 420, 260);
        form->Show();
    }
    void TearDown() override
    {
        folderDialog_.reset();
        dialogs_.reset();
        InstallerAppConfig().GPOEnabledUserConfig().SetGPOFileIndexingDenied(false);
        GetAppConfig()->GPOEnabledUserConfig().SetGPOHiddenSearchCategories("");
        form.reset();
        TFirstRunFixture::TearDown();
    }

    void Add(const std::string& category, const std::string& path, bool include, int flags)
    {
        Add(category, rt::AnsiToWide(path), include, flags);
    }
    void Add(const std::string& category, const std::wstring& path, bool include, int flags)
    {
        control_.AddSource(false, rt::AnsiToWide(category).c_str(), path.c_str(), include, flags);
    }
    template <class Path> void AddAllKinds(const Path& path, bool include, int flags)
    {
        for (const char* category :
             {"File", "File|Document", "File|Music", "File|Picture", "File|Video"})
            Add(category, path, include, flags);
    }

    forms::TListView& List() { return *frame->FolderListView; }
    forms::TListItem* Row(const std::string& path)
    {
        return frame->RowOfPath(rt::AnsiToWide(path));
    }
    // "caption|kinds" of every row, in order.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < List().Items().Count(); ++i) {
            forms::TListItem* row = List().Items().Item(i);
            rows.push_back(row->Caption() + "|" + row->SubItems().Get(0));
        }
        return rows;
    }
    void Select(std::initializer_list<std::string> paths)
    {
        List().ClearSelection();
        for (const std::string& path : paths)
            Row(path)->SetSelected(true);
    }
    // The entries of a path in the frame's list, "category|flags|in/out[|removed]".
    std::vector<std::string> Records(const std::string& path)
    {
        return Records(rt::AnsiToWide(path));
    }
    std::vector<std::string> Records(const std::wstring& path)
    {
        std::vector<std::string> records;
        for (int32_t i = 0; i < frame->SourceRecords().Count(); ++i) {
            const TSourceRecord r = frame->SourceRecords().GetRecord(i);
            if (CompareTextIgnoringCase(r.Path, path) == 0)
                records.push_back(rt::WideToAnsi(r.Category) + "|" + std::to_string(r.Flags) + "|" +
                                  (r.Include ? "in" : "out") + (r.Removed ? "|removed" : ""));
        }
        return records;
    }
    // The entries whose path holds a "?", which names no folder.
    std::vector<std::string> QuestionMarkPaths()
    {
        std::vector<std::string> paths;
        for (int32_t i = 0; i < frame->SourceRecords().Count(); ++i) {
            const TSourceRecord r = frame->SourceRecords().GetRecord(i);
            if (r.Path.find(L'?') != std::wstring::npos)
                paths.push_back(rt::WideToAnsi(r.Category) + " " + rt::WideToAnsi(r.Path));
        }
        return paths;
    }
    // The calls of the last save that change the sources, in sorted order.
    std::vector<std::string> SavedChanges()
    {
        std::vector<std::string> changes;
        for (const std::string& call : Calls())
            if (call.find(".AddSource(") != std::string::npos ||
                call.find(".RemoveSourceAt(") != std::string::npos)
                changes.push_back(call);
        std::sort(changes.begin(), changes.end());
        return changes;
    }
    std::string DisplayName(uint8_t folder)
    {
        return rt::WideToAnsi(LoadSystemFolderInfo(folder).DisplayName);
    }

    std::string documents, data;
    std::unique_ptr<forms::TForm> form;
    TFolderFileFrm* frame = nullptr;
    std::function<forms::TModalResult(TFolderSelectionFrm&)> answer;
    int shown = 0;
    std::vector<std::string> questions;
    forms::TModalResult removeAnswer = forms::mrYes;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<TFolderDialogHook>> folderDialog_;
    std::optional<rt::TScopedSeam<forms::TDialogHook>> dialogs_;
};

TEST_F(FolderFileFrameTest, ShowsOneRowPerFolderWithItsKindsInTheListsOrder)
{
    const std::string plain = Folder("Plain");
    const std::string out = Folder("Out");
    const std::string locked = Folder("Locked");
    AddAllKinds(documents + "\\", true, 1);
    Add("File", data + "\\", true, 1);
    Add("file|video", data + "\\", true, 1); // another letter case
    Add("File|Document", data + "\\", true, 1);
    Add("File", plain + "\\", true, 1);
    Add("File", out + "\\", false, 0);
    Add("File|Music", locked + "\\", true, kSourceFlagLocked);
    Add("File", Folder("Hidden") + "\\", true, kSourceFlagHidden);
    Add("File", "C:\\", true, 1);
    Add("OutlookMail", "0001\\", true, 1);
    frame->LoadFolders();

    // Special folders first, then the included ones in locale order, then the excluded ones.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          DisplayName(kSystemFolderDocuments) + "|Any",
                          "C:\\|",
                          data + "|Documents, Videos",
                          locked + "|Music",
                          plain + "|",
                          out + "|None",
                      }));
    EXPECT_EQ(List().Columns(0)->Caption(), "Path");
    EXPECT_EQ(List().Columns(1)->Caption(), "File types to index");
    EXPECT_EQ(List().Columns(1)->Width(), 110);
    EXPECT_EQ(frame->FolderIdxLbl->Caption(), "Folders to &index");

    // The special folder shows its own icon, added to the images once however often the rows
    // are built again.
    const int special = Row(documents + "\\")->ImageIndex();
    EXPECT_GT(special, kFolderImageExcluded);
    EXPECT_EQ(Row(data + "\\")->ImageIndex(), kFolderImageIncluded);
    EXPECT_EQ(Row(out + "\\")->ImageIndex(), kFolderImageExcluded);
    const int images = frame->FolderImageList->Count();
    frame->LoadFolders();
    frame->RebuildList();
    EXPECT_EQ(frame->FolderImageList->Count(), images);
    EXPECT_EQ(Row(documents + "\\")->ImageIndex(), special);

    // Remove needs a plain folder; nothing changes a row the application locked.
    struct TCase {
        std::vector<std::string> selected;
        bool remove, modify;
    };
    const TCase cases[] = {
        {{}, false, false},
        {{documents + "\\"}, false, true},
        {{data + "\\"}, true, true},
        {{out + "\\"}, true, true},
        {{data + "\\", out + "\\"}, true, true},
        {{locked + "\\"}, false, false},
        {{data + "\\", locked + "\\"}, false, false},
    };
    for (const TCase& c : cases) {
        List().ClearSelection();
        for (const std::string& path : c.selected)
            Row(path)->SetSelected(true);
        frame->UpdateButtons();
        EXPECT_TRUE(frame->AddBtn->Enabled());
        EXPECT_EQ(frame->RemoveBtn->Enabled(), c.remove) << c.selected.size();
        EXPECT_EQ(frame->ModifyBtn->Enabled(), c.modify) << c.selected.size();
    }
}

TEST_F(FolderFileFrameTest, AddingAListedFolderInAnotherLetterCaseReplacesItsRow)
{
    AddAllKinds(data + "\\", true, 0x79);
    Add("File", documents + "\\", true, 1);
    frame->LoadFolders();
    std::string upper = data;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    answer = [&](TFolderSelectionFrm& dialog) {
        EXPECT_TRUE(dialog.AddMode());
        EXPECT_EQ(dialog.Caption(), "Add a Folder");
        dialog.FolderEdit->SetCaption(upper + "\\");
        dialog.DocumentsBtn->SetChecked(false);
        dialog.PicturesBtn->SetChecked(false);
        dialog.VideosBtn->SetChecked(false);
        return forms::mrOk;
    };
    frame->AddBtnClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(frame->Dialog(), nullptr);
    ASSERT_EQ(List().Items().Count(), 2);
    forms::TListItem* row = List().Selected();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(List().SelCount(), 1);
    EXPECT_EQ(row->SubItems().Get(0), "Music");
    // Every entry of the old spelling goes; the new one holds "File" and the one kind.
    EXPECT_EQ(
        CompareTextIgnoringCase(TFolderFileFrm::RowData(row)->Path, rt::AnsiToWide(data + "\\")),
        0);
    std::vector<std::string> kept;
    for (const std::string& record : Records(data + "\\"))
        if (record.find("removed") == std::string::npos)
            kept.push_back(record);
    EXPECT_EQ(kept, (std::vector<std::string>{"File|33|in", "File|Music|33|in"}));

    // Cancelled: nothing changes.
    answer = nullptr;
    const std::vector<std::string> before = Rows();
    frame->AddBtnClick();
    EXPECT_EQ(Rows(), before);
}

TEST_F(FolderFileFrameTest, ModifyingSeveralFoldersGraysWhatDiffersAndKeepsIt)
{
    const std::string music = Folder("Songs");
    const std::string out = Folder("Out");
    Add("File", data + "\\", true, 1);
    Add("File|Document", data + "\\", true, 1);
    Add("File|Picture", data + "\\", true, 1);
    Add("File", music + "\\", true, 0);
    Add("File|Music", music + "\\", true, 0);
    Add("File|Document", music + "\\", true, 0);
    Add("File", out + "\\", false, 1);
    frame->LoadFolders();

    Select({data + "\\", music + "\\"});
    answer = [&](TFolderSelectionFrm& dialog) {
        EXPECT_FALSE(dialog.AddMode());
        EXPECT_EQ(dialog.Caption(), "Modify a Folder");
        EXPECT_EQ(dialog.FolderEdit->Caption(), data + "\\; " + music + "\\");
        EXPECT_TRUE(dialog.IndexFilesBtn->Checked());
        EXPECT_EQ(dialog.RecursiveCheckbox->State(), forms::cbGrayed);
        EXPECT_EQ(dialog.DocumentsBtn->State(), forms::cbChecked);
        EXPECT_EQ(dialog.MusicBtn->State(), forms::cbGrayed);
        EXPECT_EQ(dialog.PicturesBtn->State(), forms::cbGrayed);
        EXPECT_EQ(dialog.VideosBtn->State(), forms::cbUnchecked);
        EXPECT_TRUE(dialog.OKBtn->Enabled());
        // Documents off, Videos on; the grayed boxes keep each folder's own choice.
        dialog.DocumentsBtn->SetChecked(false);
        dialog.VideosBtn->SetChecked(true);
        return forms::mrOk;
    };
    frame->ModifyBtnClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Row(data + "\\")->SubItems().Get(0), "Pictures, Videos");
    EXPECT_EQ(Row(music + "\\")->SubItems().Get(0), "Music, Videos");
    EXPECT_EQ(List().SelCount(), 2);
    // The subfolders bit stays each folder's own.
    EXPECT_EQ(Records(data + "\\")[0], "File|65|in");
    EXPECT_EQ(Records(music + "\\")[0], "File|64|in");

    // The index choice stays while any folder is indexed; only excluded ones skip.
    Select({out + "\\", data + "\\"});
    answer = [&](TFolderSelectionFrm& dialog) {
        EXPECT_TRUE(dialog.IndexFilesBtn->Checked());
        return forms::mrCancel;
    };
    frame->ModifySelected();
    Select({out + "\\"});
    answer = [&](TFolderSelectionFrm& dialog) {
        EXPECT_TRUE(dialog.ExcludeBtn->Checked());
        EXPECT_EQ(dialog.FolderEdit->Caption(), out + "\\");
        dialog.SetIndexChoice(true);
        for (ui::TCheckBox95* box :
             {dialog.DocumentsBtn, dialog.MusicBtn, dialog.PicturesBtn, dialog.VideosBtn})
            box->SetChecked(true);
        return forms::mrOk;
    };
    // A double click on the row in the list's window.
    const forms::TRect rect = Row(out + "\\")->DisplayRect();
    SendMessageA(List().Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON,
                 MAKELPARAM(rect.left + 30, (rect.top + rect.bottom) / 2));
    SendMessageA(List().Handle(), WM_LBUTTONUP, 0,
                 MAKELPARAM(rect.left + 30, (rect.top + rect.bottom) / 2));
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(Row(out + "\\")->SubItems().Get(0), "Any");
    EXPECT_EQ(Row(out + "\\")->ImageIndex(), kFolderImageIncluded);
}

TEST_F(FolderFileFrameTest, ModifyingOneFolderLeavesKindsHiddenByPolicyOff)
{
    AddAllKinds(data + "\\", true, 1);
    frame->LoadFolders();
    GetAppConfig()->GPOEnabledUserConfig().SetGPOHiddenSearchCategories("Music");
    Select({data + "\\"});
    answer = [&](TFolderSelectionFrm& dialog) {
        EXPECT_TRUE(dialog.DocumentsBtn->Checked());
        EXPECT_FALSE(dialog.MusicBtn->Checked());
        EXPECT_FALSE(dialog.MusicBtn->Enabled());
        EXPECT_TRUE(dialog.RecursiveCheckbox->Checked());
        return forms::mrOk;
    };
    frame->ModifySelected();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Row(data + "\\")->SubItems().Get(0), "Documents, Pictures, Videos");
}

TEST_F(FolderFileFrameTest, RemovingAsksAndMarksEveryCategoryOfTheFolders)
{
    const std::string other = Folder("Other");
    AddAllKinds(data + "\\", true, 1);
    Add("File", other + "\\", true, 1);
    Add("File", documents + "\\", true, 1);
    frame->LoadFolders();

    Select({data + "\\"});
    removeAnswer = forms::mrNo;
    frame->RemoveBtnClick();
    EXPECT_EQ(List().Items().Count(), 3);
    removeAnswer = forms::mrYes;
    Select({data + "\\", other + "\\"});
    frame->RemoveBtnClick();
    EXPECT_EQ(questions, (std::vector<std::string>{
                             "Are you sure you want to remove the selected folder?",
                             "Are you sure you want to remove the selected folders?",
                         }));
    EXPECT_EQ(Rows(), (std::vector<std::string>{DisplayName(kSystemFolderDocuments) + "|"}));
    EXPECT_EQ(Records(data + "\\").size(), 5u);
    for (const std::string& record : Records(data + "\\"))
        EXPECT_NE(record.find("|removed"), std::string::npos) << record;
    EXPECT_FALSE(frame->RemoveBtn->Enabled());

    // Delete removes only while Remove is on, and never reaches the list itself.
    questions.clear();
    Select({documents + "\\"});
    frame->UpdateButtons();
    WORD key = VK_DELETE;
    frame->FolderListViewKeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(List().Items().Count(), 1);
}

TEST_F(FolderFileFrameTest, KeysFocusAndTheColumnsWidth)
{
    Add("File", data + "\\", true, 1);
    Add("File", Folder("Other") + "\\", true, 1);
    Add("File", Folder("Third") + "\\", true, 1);
    frame->LoadFolders();

    // Entering the list selects its first row when none is.
    frame->FolderListViewEnter();
    EXPECT_EQ(List().SelCount(), 1);
    EXPECT_TRUE(List().Items().Item(0)->Selected());

    struct TKey {
        WORD key;
        forms::TShiftState shift;
        int selected;
    };
    const TKey keys[] = {
        {'A', forms::ssCtrl | forms::ssShift, 1},
        {'A', 0, 1},
        {'A', forms::ssCtrl, 3},
    };
    for (const TKey& k : keys) {
        WORD key = k.key;
        frame->FolderListViewKeyDown(key, k.shift);
        EXPECT_EQ(List().SelCount(), k.selected) << k.shift;
    }
    // Delete pressed in the list's window.
    SendMessageA(List().Handle(), WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(List().Items().Count(), 0);

    // Too narrow for both columns and a scroll bar: the first one gives a scroll bar's width.
    const int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    const int first = List().Columns(0)->Width();
    const int both = first + List().Columns(1)->Width();
    List().SetWidth(both + 3 * GetSystemMetrics(SM_CXEDGE) + scrollBar);
    frame->AdjustColumns();
    EXPECT_EQ(List().Columns(0)->Width(), first);
    List().SetWidth(List().Width() - 1);
    frame->AdjustColumns();
    EXPECT_EQ(List().Columns(0)->Width(), first - scrollBar);
}

TEST_F(FolderFileFrameTest, FileIndexingDeniedByPolicyDisablesEverything)
{
    Add("File", data + "\\", true, 1);
    frame->LoadFolders();
    InstallerAppConfig().GPOEnabledUserConfig().SetGPOFileIndexingDenied(true);
    Select({data + "\\"});
    frame->UpdateButtons();
    EXPECT_FALSE(frame->AddBtn->Enabled());
    EXPECT_FALSE(frame->RemoveBtn->Enabled());
    EXPECT_FALSE(frame->ModifyBtn->Enabled());
    EXPECT_FALSE(frame->CanModifySelection());
    answer = [](TFolderSelectionFrm&) { return forms::mrOk; };
    frame->FolderListViewDblClick();
    EXPECT_EQ(shown, 0);
}

TEST_F(FolderFileFrameTest, SavesWhatChangedAndLeavesTheApplicationsEntries)
{
    const std::string out = Folder("Out");
    const std::string kept = Folder("Kept");
    AddAllKinds(data + "\\", true, 1);
    Add("File", out + "\\", false, 0);
    Add("File", kept + "\\", true, kSourceFlagKeep | 1);
    Add("File", Folder("Locked") + "\\", true, kSourceFlagLocked);
    Add("File", Folder("Hidden") + "\\", true, kSourceFlagHidden);
    frame->LoadFolders();

    // The data folder is skipped from now on; the application's own entry stays when its
    // folder is added again.
    Select({data + "\\"});
    answer = [&](TFolderSelectionFrm& dialog) {
        dialog.SetIndexChoice(false);
        return forms::mrOk;
    };
    frame->ModifySelected();
    answer = [&](TFolderSelectionFrm& dialog) {
        dialog.FolderEdit->SetCaption(kept);
        return forms::mrOk;
    };
    frame->AddFolder();
    Select({out + "\\"});
    frame->RemoveSelected();

    ForgetCalls();
    frame->SaveToConfiguration();
    std::vector<std::string> changes;
    for (const std::string& call : Calls())
        if (call.find(".AddSource(") != std::string::npos ||
            call.find(".RemoveSourceAt(") != std::string::npos)
            changes.push_back(call);
    // The kept folder's new kinds are the user's and are written.
    const std::string d = data + "\\";
    const std::string k = kept + "\\";
    std::vector<std::string> expected = {
        "Sources.AddSource(File, " + d + ", False, 121)",
        "MonitoredSources.AddSource(File, " + d + ", False, 121)",
        "Sources.RemoveSourceAt(File, " + out + "\\)",
        "MonitoredSources.RemoveSourceAt(File, " + out + "\\)",
    };
    for (const char* kind : {"File|Document", "File|Music", "File|Picture", "File|Video"}) {
        expected.push_back("Sources.RemoveSourceAt(" + std::string(kind) + ", " + d + ")");
        expected.push_back("Sources.AddSource(" + std::string(kind) + ", " + k + ", True, 121)");
    }
    EXPECT_EQ(changes, expected);
}

// Two folders whose names the code page lacks (code page 1252 here: Cyrillic and CJK), both
// "????" in their 8-bit forms. Each row acts on its folder's own wide path; a caption may show
// the 8-bit form.
class FolderFileFrameWideTest : public FolderFileFrameTest {
protected:
    void SetUp() override
    {
        FolderFileFrameTest::SetUp();
        const std::wstring base = rt::AnsiToWide(folder_) + L"\\";
        photos = base + L"\u0424\u043e\u0442\u043e\\";
        tokyo = base + L"\u6771\u4eac\u5199\u771f\\";
        ASSERT_EQ(rt::WideToAnsi(photos), rt::WideToAnsi(tokyo));
        AddAllKinds(photos, true, 1);
        Add("File", tokyo, true, 1);
        Add("File|Music", tokyo, true, 1);
        frame->LoadFolders();
    }
    forms::TListItem* Row(const std::wstring& path) { return frame->RowOfPath(path); }
    void Select(std::initializer_list<std::wstring> paths)
    {
        List().ClearSelection();
        for (const std::wstring& path : paths) {
            ASSERT_NE(Row(path), nullptr) << rt::UTF8Encode(path);
            Row(path)->SetSelected(true);
        }
    }
    // "Sources.AddSource(...)" and the like, with the path as the call log writes it (UTF-8).
    static std::string Call(const std::string& method, const std::string& category,
                            const std::wstring& path, const std::string& rest = {})
    {
        return method + "(" + category + ", " + rt::UTF8Encode(path) + rest + ")";
    }

    std::wstring photos, tokyo;
};

TEST_F(FolderFileFrameWideTest, TwoFoldersWhoseCodePageFormsMatchKeepARowEach)
{
    ASSERT_EQ(List().Items().Count(), 2);
    ASSERT_NE(Row(photos), Row(tokyo));
    EXPECT_EQ(TFolderFileFrm::RowData(Row(photos))->Path, photos);
    EXPECT_EQ(Row(photos)->SubItems().Get(0), "Any");
    EXPECT_EQ(Row(tokyo)->SubItems().Get(0), "Music");

    // Removing one folder leaves the other's row and entries.
    ASSERT_NE(Row(tokyo), nullptr);
    Select({tokyo});
    frame->RemoveSelected();
    ASSERT_EQ(List().Items().Count(), 1);
    EXPECT_EQ(TFolderFileFrm::RowData(List().Items().Item(0))->Path, photos);
    EXPECT_EQ(Records(tokyo),
              (std::vector<std::string>{"File|1|in|removed", "File|Music|1|in|removed"}));
    for (const std::string& record : Records(photos))
        EXPECT_EQ(record.find("removed"), std::string::npos) << record;

    ForgetCalls();
    frame->SaveToConfiguration();
    std::vector<std::string> expected = {
        Call("Sources.RemoveSourceAt", "File", tokyo),
        Call("MonitoredSources.RemoveSourceAt", "File", tokyo),
        Call("Sources.RemoveSourceAt", "File|Music", tokyo),
        Call("Sources.AddSource", "File", photos, ", True, 1"),
        Call("MonitoredSources.AddSource", "File", photos, ", True, 1"),
    };
    for (const char* kind : {"File|Document", "File|Music", "File|Picture", "File|Video"})
        expected.push_back(Call("Sources.AddSource", kind, photos, ", True, 1"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SavedChanges(), expected);
}

// A special folder whose name the code page lacks (Greek here) is known by its wide path: it
// sorts first, its caption is its shell name and its picture the shell's icon.
TEST_F(FolderFileFrameTest, ASpecialFolderWhoseNameTheCodePageLacksIsKnown)
{
    const std::wstring music =
        rt::AnsiToWide(folder_) + L"\\\u039c\u03bf\u03c5\u03c3\u03b9\u03ba\u03ae";
    ASSERT_TRUE(CreateDirectoryW(music.c_str(), nullptr));
    // The fixture's 8-bit tree removal cannot name it.
    const auto removal = rt::ScopeExit([&music] { RemoveDirectoryW(music.c_str()); });
    const std::wstring value = music + L"\\";
    rt::TRegKey key;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.Get(), L"My Music", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    Add("File", data + "\\", true, 1);
    Add("File", value, true, 1);
    frame->LoadFolders();

    ASSERT_EQ(List().Items().Count(), 2);
    forms::TListItem* first = List().Items().Item(0);
    EXPECT_EQ(TFolderFileFrm::RowData(first)->Path, value);
    EXPECT_EQ(first->Caption(), DisplayName(kSystemFolderMusic));
    EXPECT_NE(first->ImageIndex(), kFolderImageIncluded);
    EXPECT_EQ(List().Items().Item(1)->ImageIndex(), kFolderImageIncluded);
}

TEST_F(FolderFileFrameWideTest, ModifyActsOnTheRowsOwnPathAndSavesIt)
{
    // The 8-bit text of such a folder names none: adding it changes nothing.
    answer = [&](TFolderSelectionFrm& dialog) {
        dialog.FolderEdit->SetCaption(rt::WideToAnsi(photos));
        return forms::mrOk;
    };
    EXPECT_EQ(frame->AddFolder(), L"");
    EXPECT_EQ(QuestionMarkPaths(), std::vector<std::string>{});

    // One folder: the Documents kind goes.
    Select({photos});
    answer = [&](TFolderSelectionFrm& dialog) {
        dialog.DocumentsBtn->SetChecked(false);
        return forms::mrOk;
    };
    frame->ModifySelected();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(QuestionMarkPaths(), std::vector<std::string>{});
    ASSERT_NE(Row(photos), nullptr);
    ASSERT_NE(Row(tokyo), nullptr);
    EXPECT_EQ(Row(photos)->SubItems().Get(0), "Music, Pictures, Videos");
    EXPECT_EQ(Row(tokyo)->SubItems().Get(0), "Music");

    // Both: Videos off; the grayed Pictures box keeps each folder's own choice.
    Select({photos, tokyo});
    answer = [&](TFolderSelectionFrm& dialog) {
        EXPECT_EQ(dialog.PicturesBtn->State(), forms::cbGrayed);
        dialog.VideosBtn->SetChecked(false);
        return forms::mrOk;
    };
    frame->ModifySelected();
    EXPECT_EQ(shown, 3);
    ASSERT_EQ(List().Items().Count(), 2);
    ASSERT_NE(Row(photos), nullptr);
    ASSERT_NE(Row(tokyo), nullptr);
    EXPECT_EQ(Row(photos)->SubItems().Get(0), "Music, Pictures");
    EXPECT_EQ(Row(tokyo)->SubItems().Get(0), "Music");
    EXPECT_EQ(QuestionMarkPaths(), std::vector<std::string>{});

    // Music (0x20) and the subfolders are the options both folders were given last.
    ForgetCalls();
    frame->SaveToConfiguration();
    std::vector<std::string> expected = {
        Call("Sources.AddSource", "File", photos, ", True, 33"),
        Call("MonitoredSources.AddSource", "File", photos, ", True, 33"),
        Call("Sources.AddSource", "File|Music", photos, ", True, 33"),
        Call("Sources.AddSource", "File|Picture", photos, ", True, 33"),
        Call("Sources.RemoveSourceAt", "File|Document", photos),
        Call("Sources.RemoveSourceAt", "File|Video", photos),
        Call("Sources.AddSource", "File", tokyo, ", True, 33"),
        Call("MonitoredSources.AddSource", "File", tokyo, ", True, 33"),
        Call("Sources.AddSource", "File|Music", tokyo, ", True, 33"),
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SavedChanges(), expected);
}

TEST_F(FolderFileFrameTest, Screenshot)
{
    Folder("Docs\\Work");
    AddAllKinds(documents + "\\", true, 1);
    Add("File", Folder("Desk") + "\\", true, 1);
    Add("File", data + "\\", true, 1);
    Add("File|Music", data + "\\", true, 1);
    Add("File|Picture", data + "\\", true, 1);
    Add("File", folder_ + "\\Docs\\Work\\", true, 1);
    Add("File|Document", folder_ + "\\Docs\\Work\\", true, 1);
    Add("File", Folder("Skipped") + "\\", false, 0);
    frame->LoadFolders();
    Select({data + "\\"});
    List().SetFocus();
    TPump::Pump(200);
    auto shot = CaptureForm(*form, "folders_frame");
    // The selected row is drawn in the highlight colour.
    const RECT highlight = BoundsOfColor(*shot, forms::TColor(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_GT(highlight.right - highlight.left, 200);
    EXPECT_EQ(List().Items().Count(), 5);
}

} // namespace

} // namespace folderfileframe_test
