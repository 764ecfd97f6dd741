// The mail source tree of the mail-folders page: one root per mail client from the plug-ins the
// stand-in application offers, the clients' icons from the sample branding's MailerIcons, the
// order of siblings, and what the frame writes back when the page is left.
#include "setup/folders/emailframe.h"
#include "tests/screenshot.h"
#include "runtime/core/seam.h"
#include "tests/setupwizard/sourcetreetest.h"
#include "ui/controls/cursorpos.h"

#include <functional>
#include <map>
#include <random>
#include <set>

namespace mailsourcetree_test {

namespace {

using Strings = std::vector<std::string>;

const char* const kOutlookIcons[] = {
    "Outlook.ico",
    "OutlookFolder.ico",
    "OutlookTasks.ico",
    "OutlookCalendar.ico",
    "OutlookContact.ico",
    "OutlookJournal.ico",
    "OutlookNotes.ico",
    "OutlookStore.ico",
    "OutlookDefaultStore.ico",
    "OutlookSentItemsFolder.ico",
    "OutlookConflictFolder.ico",
    "OutlookDeletedItemsFolder.ico",
    "OutlookDraftFolder.ico",
    "OutlookFailureFolder.ico",
    "OutlookInboxFolder.ico",
    "OutlookJunkFolder.ico",
    "OutlookOutboxFolder.ico",
    "OutlookSearchFolder.ico",
};

class MailSourceTreeTest : public TSourceTreeFixture<FormOnScreenTest> {
protected:
    void SetUp() override
    {
        TSourceTreeFixture::SetUp();
        form->SetBounds(50, 50, 440, 300);
        frame = new TEmailFrm(form);
        frame->SetParent(form);
        frame->SetBounds(10, 10, 412, 270);
        UseWindowsVersion(false);
    }

    // The loading step as the page's timer runs it.
    // (The tree's window is made here for the tests that never show the form: one made while the
    // form is hidden keeps a later message pump of a shown form busy under Wine.)
    void Load()
    {
        frame->FolderTreeView->HandleNeeded();
        frame->StartLoading();
        frame->LoadEmailFoldersTimerTimer();
    }

    forms::TTreeView& Tree() const { return *frame->FolderTreeView; }
    std::string Dump() const { return TSourceTreeFixture::Dump(Tree()); }
    forms::TTreeNode* Node(const std::string& CaptionPath) const
    {
        return TSourceTreeFixture::Find(Tree(), CaptionPath);
    }
    Strings Roots() const
    {
        Strings roots;
        for (forms::TTreeNode* root = Tree().Items().GetFirstNode(); root;
             root = root->GetNextSibling())
            roots.push_back(root->Text() + "[" + std::to_string(root->StateIndex()) + "]");
        return roots;
    }
    Strings Children(const std::string& CaptionPath) const
    {
        Strings children;
        forms::TTreeNode* node = Node(CaptionPath);
        for (int i = 0; node && i < node->Count(); ++i)
            children.push_back(node->Item(i)->Text());
        return children;
    }

    // The file of the node's icon, from the order in which its info loads its icons.
    static std::string IconOf(forms::TTreeNode* node)
    {
        const setup::TDocumentSourceTreeviewInfo* info = setup::NodeData(node)->Info;
        const std::string kind = info->InfoClass().Name;
        const int32_t root = info->GetRootImageIndex();
        const int index = node->ImageIndex();
        std::vector<std::string> icons;
        int32_t first = root;
        if (kind == "TOutlookDocumentSourceTreeviewInfo") {
            icons.assign(std::begin(kOutlookIcons), std::end(kOutlookIcons));
        } else if (kind == "TWindowsMailDocumentSourceTreeviewInfo") {
            icons.assign(std::begin(kOutlookIcons), std::end(kOutlookIcons));
            icons.push_back("DefaultMailer.ico");
            first = root - 18;
        } else if (kind == "TOutlookExpressDocumentSourceTreeviewInfo") {
            icons = {"OutlookExpress.ico", "OutlookFolder.ico", "OutlookContact.ico"};
        } else if (kind == "TThunderbirdDocumentSourceTreeviewInfo") {
            icons = {"Thunderbird.ico", "Folder.ico", "OutlookContact.ico"};
        } else {
            icons = {"DefaultMailer.ico", "Folder.ico"};
        }
        const int position = index - first;
        if (index < 0 || position < 0 || position >= static_cast<int>(icons.size()))
            return "image " + std::to_string(index);
        return icons[static_cast<size_t>(position)];
    }

    // Every mail client, one plug-in that is no mail source and one that is unknown.
    void ScriptMachine(bool OutlookExpressAvailable = true)
    {
        App().AddPlugin(L"File", L"Files", 1);
        App().AddPlugin(L"OutlookMail", L"Microsoft Outlook", 4);
        App().AddPlugin(L"OutlookContact", L"Microsoft Outlook Contacts", 5);
        App().AddPlugin(L"OutlookExpressMail", L"Outlook Express", 4, true,
                        OutlookExpressAvailable);
        App().AddPlugin(L"WindowsMail", L"Windows Mail", 4);
        App().AddPlugin(L"WAB", L"Address Book", 5);
        App().AddPlugin(L"ThunderbirdMail", L"Mozilla Thunderbird", 4);
        App().AddPlugin(L"ThunderbirdContact", L"Thunderbird Address Book", 5);
        App().AddPlugin(L"EudoraMails", L"Eudora", 4, true, false);
        App().AddPlugin(L"FancyMail", L"Fancy Mail", 4);
        App().AddPlugin(L"NoSourceMail", L"No Source", 4, false);
        AddFolders(L"OutlookMail", {{L"", L"Personal Folders", -1, 1},
                                    {L"", L"Archive", -1, 0},
                                    {L"", L"Public Folders", -1, -1, 1}});
        AddFolders(L"OutlookContact", {{L"", L"Contacts Store", 3}});
        AddFolders(L"ThunderbirdMail", {{L"", L"Local Folders"}});
        AddFolders(L"ThunderbirdContact", {{L"", L"Personal Address Book", 3}});
        AddFolders(L"FancyMail", {{L"", L"Box"}});
    }

    // A click on the node's check box where the screen shows it, delivered as the system
    // delivers one: to the window under that point (a hidden window takes none).
    void ClickOnScreen(forms::TTreeNode* node)
    {
        ASSERT_NE(node, nullptr);
        Pump(100);
        const forms::TRect text = node->DisplayRect(true);
        const int y = (text.top + text.bottom) / 2;
        int x = text.left - 1;
        while (x > 0 && !(Tree().GetHitTestInfoAt(x, y) & forms::HitTestFlag(forms::htOnStateIcon)))
            --x;
        ASSERT_GT(x, 0) << "no check box left of " << node->Text();
        POINT at{x, y};
        ClientToScreen(Tree().Handle(), &at);
        const HWND target = WindowFromPoint(at);
        ASSERT_NE(target, nullptr);
        POINT client = at;
        ScreenToClient(target, &client);
        const rt::TScopedSeam<ui::TCursorPosOverride> cursor(ui::SetCursorPosOverride,
                                                             [at](POINT& point) {
                                                                 point = at;
                                                                 return true;
                                                             });
        SendMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        SendMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    }

    TEmailFrm* frame = nullptr;
};

TEST_F(MailSourceTreeTest, GroupsTheSourcesUnderOneRootPerMailClient)
{
    ScriptMachine();
    Load();
    EXPECT_TRUE(frame->FolderTreeView->Visible());
    EXPECT_FALSE(frame->LoadingLbl->Visible());
    EXPECT_FALSE(frame->LoadFailed());
    // Outlook first; its mail and contacts share a root captioned by the later plug-in; the
    // address book names Outlook Express; Thunderbird's contacts hang below its root.
    EXPECT_EQ(Roots(), (Strings{"Microsoft Outlook Contacts[1]", "Fancy Mail[1]",
                                "Microsoft Outlook Express[1]", "Mozilla Thunderbird[1]"}));
    EXPECT_EQ(Children("Mozilla Thunderbird"), Strings{"Thunderbird Address Book"});
    EXPECT_EQ(frame->UnavailableSources(), Strings{"EudoraMails"});

    struct TIcon {
        const char* Node;
        const char* Icon;
    };
    for (const TIcon& expected :
         {TIcon{"Microsoft Outlook Contacts", "Outlook.ico"},
          TIcon{"Fancy Mail", "DefaultMailer.ico"},
          TIcon{"Microsoft Outlook Express", "OutlookExpress.ico"},
          TIcon{"Mozilla Thunderbird", "Thunderbird.ico"},
          TIcon{"Mozilla Thunderbird/Thunderbird Address Book", "OutlookContact.ico"}}) {
        forms::TTreeNode* node = Node(expected.Node);
        ASSERT_NE(node, nullptr) << expected.Node << "\n" << Dump();
        EXPECT_EQ(IconOf(node), expected.Icon) << expected.Node;
        EXPECT_EQ(node->SelectedIndex(), node->ImageIndex()) << expected.Node;
    }
    // Roots load one level when opened; the unknown client's folders get the default icon.
    Node("Fancy Mail")->Expand(false);
    EXPECT_EQ(IconOf(Node("Fancy Mail/Box")), "Folder.ico");
    EXPECT_EQ(setup::NodeData(Node("Fancy Mail"))->LoadDepth, 0);

    // Outlook Express and the address book share one info; the source ids stay apart.
    const setup::TSourceFolderTreeNodeData* express =
        setup::NodeData(Node("Microsoft Outlook Express"));
    ASSERT_EQ(express->Sources.Count(), 2);
    EXPECT_EQ(express->Sources.Items(0).SourceName, "OutlookExpressMail");
    EXPECT_EQ(express->Sources.Items(1).SourceName, "WAB");
}

TEST_F(MailSourceTreeTest, TheWindowsVersionChoosesOutlookExpressOrWindowsMail)
{
    UseWindowsVersion(true);
    ScriptMachine();
    Load();
    EXPECT_EQ(Roots(), (Strings{"Microsoft Outlook Contacts[1]", "Fancy Mail[1]",
                                "Microsoft Windows Mail[1]", "Mozilla Thunderbird[1]"}));
    const setup::TSourceFolderTreeNodeData* mail = setup::NodeData(Node("Microsoft Windows Mail"));
    ASSERT_EQ(mail->Sources.Count(), 2);
    EXPECT_EQ(mail->Sources.Items(0).SourceName, "WAB");
    EXPECT_EQ(mail->Sources.Items(1).SourceName, "WindowsMail");
    EXPECT_TRUE(CallsWith("IDocumentSourcePlugin.CreateDocumentSource(OutlookExpressMail").empty());
    EXPECT_EQ(CallsWith("IDocumentSourcePlugin.CreateDocumentSource(WindowsMail").size(), 1u);
}

TEST_F(MailSourceTreeTest, AnAlwaysShownSourceThatIsNotAvailableShowsDisabled)
{
    App().AddPlugin(L"OutlookMail", L"Microsoft Outlook", 4, true, false);
    App().AddPlugin(L"ThunderbirdMail", L"Mozilla Thunderbird", 4, true, false);
    Load();
    EXPECT_EQ(Roots(), Strings{"Microsoft Outlook[4]"});
    EXPECT_EQ(frame->UnavailableSources(), Strings{"ThunderbirdMail"});
    EXPECT_EQ(IconOf(Node("Microsoft Outlook")), "Outlook.ico");
}

TEST_F(MailSourceTreeTest, OutlookFoldersTakeTheirIconsAndTheSpecialOnesComeFirst)
{
    App().AddPlugin(L"OutlookMail", L"Microsoft Outlook", 4);
    App().AddPlugin(L"OutlookContact", L"Microsoft Outlook Contacts", 5);
    AddFolders(L"OutlookMail", {{L"", L"Public Folders", -1, -1, 1},
                                {L"", L"Archive", -1, 0},
                                {L"", L"Personal Folders", -1, 1},
                                {L"Personal Folders\\", L"Zeta", 1},
                                {L"Personal Folders\\", L"alpha", 1},
                                {L"Personal Folders\\", L"Calendar", 2},
                                {L"Personal Folders\\", L"Contacts", 3},
                                {L"Personal Folders\\", L"Journal", 4},
                                {L"Personal Folders\\", L"Notes", 5},
                                {L"Personal Folders\\", L"Tasks", 6},
                                {L"Personal Folders\\", L"Inbox", 11},
                                {L"Personal Folders\\", L"Sent Items", 12},
                                {L"Personal Folders\\", L"Outbox", 13},
                                {L"Personal Folders\\", L"Deleted Items", 14},
                                {L"Personal Folders\\", L"Drafts", 16},
                                {L"Personal Folders\\", L"x-folder", 1, -1, -1, -1, L"Shown Name"},
                                {L"Public Folders\\", L"Favorites", 1, -1, 1}});
    AddFolders(L"OutlookContact", {{L"", L"Contacts Store", 3}});
    Load();
    Node("Microsoft Outlook Contacts")->Expand(false);
    Node("Microsoft Outlook Contacts/Personal Folders")->Expand(false);
    Node("Microsoft Outlook Contacts/Public Folders")->Expand(false);

    EXPECT_EQ(Children("Microsoft Outlook Contacts"),
              (Strings{"Personal Folders", "Archive", "Contacts Store", "Public Folders"}));
    EXPECT_EQ(Children("Microsoft Outlook Contacts/Personal Folders"),
              (Strings{"Deleted Items", "Drafts", "Inbox", "Outbox", "Sent Items", "alpha",
                       "Calendar", "Contacts", "Journal", "Notes", "Shown Name", "Tasks", "Zeta"}));
    const std::map<std::string, std::pair<const char*, bool>> expected = {
        {"Personal Folders", {"OutlookStore.ico", true}},
        {"Archive", {"OutlookStore.ico", false}},
        {"Contacts Store", {"OutlookContact.ico", false}},
        {"Public Folders", {"OutlookStore.ico", false}},
        {"Public Folders/Favorites", {"OutlookStore.ico", false}},
        {"Personal Folders/Zeta", {"OutlookFolder.ico", false}},
        {"Personal Folders/Calendar", {"OutlookCalendar.ico", false}},
        {"Personal Folders/Contacts", {"OutlookContact.ico", false}},
        {"Personal Folders/Journal", {"OutlookJournal.ico", false}},
        {"Personal Folders/Notes", {"OutlookNotes.ico", false}},
        {"Personal Folders/Tasks", {"OutlookTasks.ico", false}},
        {"Personal Folders/Inbox", {"OutlookInboxFolder.ico", true}},
        {"Personal Folders/Sent Items", {"OutlookSentItemsFolder.ico", true}},
        {"Personal Folders/Outbox", {"OutlookOutboxFolder.ico", true}},
        {"Personal Folders/Deleted Items", {"OutlookDeletedItemsFolder.ico", true}},
        {"Personal Folders/Drafts", {"OutlookFolder.ico", true}},
        {"Personal Folders/Shown Name", {"OutlookFolder.ico", false}},
    };
    for (const auto& [path, icon] : expected) {
        forms::TTreeNode* node = Node("Microsoft Outlook Contacts/" + path);
        ASSERT_NE(node, nullptr) << path << "\n" << Dump();
        EXPECT_EQ(IconOf(node), icon.first) << path;
        EXPECT_EQ(setup::NodeData(node)->IsSpecial, icon.second) << path;
    }
    // The display name is the caption; the path keeps the folder's own name.
    EXPECT_EQ(setup::NodeData(Node("Microsoft Outlook Contacts/Personal Folders/Shown Name"))->Path,
              L"Personal Folders\\x-folder\\");
}

TEST_F(MailSourceTreeTest, LeavingBeforeTheTreeLoadedOnlyDropsTheUnavailableCategories)
{
    ScriptMachine();
    Configure(L"OutlookMail", L"Archive\\", true);
    Configure(L"EudoraMails", L"In\\", true);
    // Nothing loaded yet: nothing to write.
    frame->SaveEmailFolders();
    EXPECT_TRUE(Changes().empty());

    Load();
    frame->StartLoading();
    ForgetCalls();
    frame->SaveEmailFolders();
    EXPECT_EQ(Changes(), Strings{"Sources.RemoveCategory(EudoraMails)"});

    // Loaded: the tree, then the unavailable categories.
    frame->LoadEmailFoldersTimerTimer();
    ForgetCalls();
    frame->SaveEmailFolders();
    const Strings changes = Changes();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), "Sources.RemoveCategory(OutlookContact)");
    EXPECT_NE(std::find(changes.begin(), changes.end(),
                        "Sources.AddSource(OutlookMail, Archive\\, True, 1)"),
              changes.end());
    EXPECT_EQ(changes.back(), "Sources.RemoveCategory(EudoraMails)");
    // The second load adds the unavailable source once more; it is removed each time.
    EXPECT_EQ(std::count(changes.begin(), changes.end(), "Sources.RemoveCategory(EudoraMails)"), 2);
}

TEST_F(MailSourceTreeTest, AFailingCallWhileLoadingKeepsThePartTreeOutOfReachAndUnwritten)
{
    form->Show();
    ScriptMachine();
    Configure(L"ThunderbirdMail", L"Local Folders\\", true);
    // A load after the first makes the same calls each time; in one of them the Thunderbird
    // contacts' plug-in fails when asked for its group.
    Load();
    ForgetCalls();
    Load();
    const Strings calls = ReadLines(callLog_);
    const auto failing = std::find(calls.begin(), calls.end(),
                                   "IDocumentSourcePluginInfo.GetGroup(ThunderbirdContact)");
    ASSERT_NE(failing, calls.end());
    ForgetCalls();
    App().FailCall(static_cast<LONG>(failing - calls.begin()) + 1, E_FAIL);
    Load();
    EXPECT_EQ(CallsWith("failed").size(), 1u);

    EXPECT_TRUE(frame->LoadFailed());
    EXPECT_FALSE(frame->FolderTreeView->Visible());
    EXPECT_TRUE(frame->LoadingLbl->Visible());
    EXPECT_FALSE(frame->TreeInfoLbl->Visible());
    EXPECT_NE(frame->LoadingLbl->Caption().find("Not all mail folders could be loaded: "),
              std::string::npos)
        << frame->LoadingLbl->Caption();
    EXPECT_EQ(Roots(), (Strings{"Microsoft Outlook Contacts[1]", "Microsoft Outlook Express[1]",
                                "Mozilla Thunderbird[2]"}));
    // The user's click on a mark of the part tree reaches nothing: a change there would never
    // be written.
    ForgetCalls();
    ClickOnScreen(Node("Mozilla Thunderbird"));
    EXPECT_EQ(Node("Mozilla Thunderbird")->StateIndex(), 2);
    EXPECT_TRUE(Changes().empty());
    // Neither a click that reaches the tree anyway nor leaving the page writes it; leaving still
    // drops the categories of the sources gathered as unavailable.
    frame->FolderTreeView->OnStateImageClick(frame->FolderTreeView, Node("Mozilla Thunderbird"));
    EXPECT_EQ(Node("Mozilla Thunderbird")->StateIndex(), 1);
    EXPECT_TRUE(Changes().empty());
    ASSERT_FALSE(frame->UnavailableSources().empty());
    frame->SaveEmailFolders();
    EXPECT_EQ(Changes(),
              Strings(frame->UnavailableSources().size(), "Sources.RemoveCategory(EudoraMails)"));

    // A later load that succeeds shows the tree and writes again.
    frame->StartLoading();
    frame->LoadEmailFoldersTimerTimer();
    EXPECT_FALSE(frame->LoadFailed());
    EXPECT_TRUE(frame->FolderTreeView->Visible());
    EXPECT_FALSE(frame->LoadingLbl->Visible());
    ForgetCalls();
    frame->SaveEmailFolders();
    EXPECT_FALSE(Changes().empty());
}

// Random folder trees and configured folders, random expansions and clicks: a protected folder
// is never checked, a click leaves the top two levels above it showing their subtrees, and the
// marks of the loaded folders come back after a save and a new load.
TEST_F(MailSourceTreeTest, RandomTreesKeepTheirMarkRules)
{
    std::mt19937 random(5201);
    const auto chance = [&random](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    const auto pick = [&random](size_t count) {
        return std::uniform_int_distribution<size_t>(0, count - 1)(random);
    };
    const wchar_t* const names[] = {L"Inbox", L"Sent",  L"Lists",   L"Work",   L"Old",
                                    L"Mail",  L"Notes", L"Archive", L"Family", L"Spam"};
    const wchar_t* const sources[] = {L"ThunderbirdMail", L"OutlookExpressMail", L"FancyMail"};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Tree().Items().Clear();
        App().Reset();
        std::vector<std::pair<std::wstring, std::wstring>> folders; // source, path
        for (const wchar_t* id : sources) {
            App().AddPlugin(id, id, 4);
            std::vector<std::wstring> parents{L""};
            const size_t count = 6 + pick(20);
            for (size_t i = 0; i < count; ++i) {
                const std::wstring parent = parents[pick(parents.size())];
                if (std::count(parent.begin(), parent.end(), L'\\') >= 4)
                    continue;
                const std::wstring name = names[pick(std::size(names))] + std::to_wstring(i);
                App().AddFolder(
                    {id, parent.c_str(), name.c_str(), nullptr, -1, -1, -1, chance(10) ? 1 : -1});
                parents.push_back(parent + name + L"\\");
                folders.emplace_back(id, parents.back());
            }
        }
        for (const auto& [id, path] : folders)
            if (chance(30))
                Configure(id.c_str(), path.c_str(), chance(60), chance(50) ? 1 : 0);
        Load();
        ASSERT_FALSE(frame->LoadFailed()) << frame->LoadingLbl->Caption();

        std::vector<forms::TTreeNode*> nodes;
        const auto collect = [&]() {
            nodes.clear();
            for (int i = 0; i < Tree().Items().Count(); ++i)
                nodes.push_back(Tree().Items().Item(i));
        };
        const auto checkProtected = [&]() {
            collect();
            for (forms::TTreeNode* node : nodes)
                if (setup::IsNodeProtected(node)) {
                    ASSERT_EQ(node->StateIndex(), 4) << node->Text() << "\n" << Dump();
                }
        };
        for (int step = 0; step < 40; ++step) {
            collect();
            forms::TTreeNode* node = nodes[pick(nodes.size())];
            if (chance(40)) {
                node->Expand(false);
                continue;
            }
            const bool accepted = ui::IsNodeCheckEnabled(node);
            frame->FolderTreeView->OnStateImageClick(frame->FolderTreeView, node);
            checkProtected();
            if (!accepted)
                continue;
            for (forms::TTreeNode* up = node->Parent(); up; up = up->Parent())
                if (up->Level() <= 1) {
                    EXPECT_EQ(up->StateIndex(), frame->Manager()->ComputeSubtreeState(up, 0))
                        << up->Text() << " above " << node->Text() << "\n"
                        << Dump();
                }
        }

        // The marks of every loaded folder, by source root and path; the top two levels only
        // where no protected folder lies below (its exclusion is written like any other).
        std::map<std::string, int> marks;
        std::function<bool(forms::TTreeNode*)> record = [&](forms::TTreeNode* node) {
            bool protectedBelow = setup::IsNodeProtected(node);
            for (int i = 0; i < node->Count(); ++i)
                protectedBelow = record(node->Item(i)) || protectedBelow;
            forms::TTreeNode* root = node;
            while (root->Parent())
                root = root->Parent();
            if (node->Level() >= 2 || !protectedBelow)
                marks[root->Text() + "|" + rt::WideToAnsi(setup::NodeData(node)->Path)] =
                    node->StateIndex();
            return protectedBelow;
        };
        for (forms::TTreeNode* root = Tree().Items().GetFirstNode(); root;
             root = root->GetNextSibling())
            record(root);
        const std::string before = Dump();
        frame->SaveEmailFolders();

        frame->StartLoading();
        frame->LoadEmailFoldersTimerTimer();
        for (forms::TTreeNode* root = Tree().Items().GetFirstNode(); root;
             root = root->GetNextSibling())
            root->Expand(false);
        collect();
        for (forms::TTreeNode* node : nodes) {
            forms::TTreeNode* root = node;
            while (root->Parent())
                root = root->Parent();
            const auto found =
                marks.find(root->Text() + "|" + rt::WideToAnsi(setup::NodeData(node)->Path));
            if (found == marks.end())
                continue;
            // A protected folder below the opened levels is known as such only once its
            // parent loads: until then it shows unchecked (enabled).
            const int expected = found->second == 4 && node->StateIndex() == 1 ? 1 : found->second;
            EXPECT_EQ(node->StateIndex(), expected) << found->first << "\nbefore:\n"
                                                    << before << "after:\n"
                                                    << Dump();
        }
    }
}

TEST_F(MailSourceTreeTest, TheFrameLoadsFromItsTimerAndShowsTheClientsIcons)
{
    App().AddPlugin(L"OutlookMail", L"Microsoft Outlook", 4);
    App().AddPlugin(L"ThunderbirdMail", L"Mozilla Thunderbird", 4);
    App().AddPlugin(L"ThunderbirdContact", L"Address Book", 5);
    AddFolders(L"OutlookMail", {{L"", L"Archive", -1, 0},
                                {L"", L"Personal Folders", -1, 1},
                                {L"Personal Folders\\", L"Projects", 1},
                                {L"Personal Folders\\", L"Inbox", 11},
                                {L"Personal Folders\\", L"Calendar", 2},
                                {L"Personal Folders\\", L"Sent Items", 12}});
    AddFolders(L"ThunderbirdMail", {{L"", L"Local Folders"}});
    AddFolders(L"ThunderbirdContact", {{L"", L"Personal Address Book", 3}});
    Configure(L"OutlookMail", L"Personal Folders\\", true, 1);
    Configure(L"OutlookMail", L"Personal Folders\\Projects\\", false);
    Configure(L"ThunderbirdContact", L"", true);

    form->SetColor(forms::clWhite);
    form->Show();
    frame->StartLoading();
    EXPECT_TRUE(frame->LoadingLbl->Visible());
    EXPECT_FALSE(frame->FolderTreeView->Visible());
    ASSERT_TRUE(PumpUntil([this] { return frame->FolderTreeView->Visible(); }));
    EXPECT_FALSE(frame->LoadingLbl->Visible());
    EXPECT_TRUE(frame->TreeInfoLbl->Visible());

    Node("Microsoft Outlook")->Expand(false);
    Node("Microsoft Outlook/Personal Folders")->Expand(false);
    Node("Mozilla Thunderbird")->Expand(false);
    EXPECT_EQ(TSourceTreeFixture::Dump(Tree()),
              "Microsoft Outlook[3]\n  Personal Folders[3]\n    Inbox[2]\n    Sent Items[2]\n"
              "    Calendar[2]\n    Projects[1]\n  Archive[1]\n"
              "Mozilla Thunderbird[1]\n  Address Book[2]\n    Personal Address Book[2]\n"
              "  Local Folders[1]\n");
    Node("Mozilla Thunderbird/Address Book")->Expand(false);
    Pump(300);
    // The form as the screen shows it (the tree view paints itself only on the screen here).
    RECT bounds{};
    GetWindowRect(form->Handle(), &bounds);
    auto shot = std::make_unique<forms::TBitmap>(bounds.right - bounds.left,
                                                 bounds.bottom - bounds.top, forms::pf24bit);
    const HDC screen = GetDC(nullptr);
    BitBlt(shot->Canvas().Handle(), 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
           screen, bounds.left, bounds.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    SaveScreenshot(*shot, "email_tree");

    // Each row shows its state image and its client's icon left of the caption.
    POINT offset{0, 0};
    MapWindowPoints(frame->FolderTreeView->Handle(), form->Handle(), &offset, 1);
    const auto inkLeftOf = [&](forms::TTreeNode* node, int fromRight) {
        const forms::TRect text = node->DisplayRect(true);
        int ink = 0;
        for (int y = text.top; y < text.bottom; ++y)
            for (int x = text.left - fromRight; x < text.left - fromRight + 16; ++x)
                ink += PixelAt(*shot, x + offset.x, y + offset.y) != forms::clWhite;
        return ink;
    };
    for (const char* path :
         {"Microsoft Outlook", "Microsoft Outlook/Personal Folders",
          "Microsoft Outlook/Personal Folders/Inbox", "Mozilla Thunderbird/Address Book"}) {
        forms::TTreeNode* node = Node(path);
        ASSERT_NE(node, nullptr) << path;
        EXPECT_GT(inkLeftOf(node, 18), 20) << path << ": icon";
        EXPECT_GT(inkLeftOf(node, 34), 20) << path << ": state image";
    }
    // The address book's icon is not Thunderbird's.
    const auto iconPixels = [&](forms::TTreeNode* node) {
        const forms::TRect text = node->DisplayRect(true);
        std::vector<forms::TColor> pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels.push_back(
                    PixelAt(*shot, text.left - 18 + x + offset.x,
                            text.top + (text.bottom - text.top - 16) / 2 + y + offset.y));
        return pixels;
    };
    EXPECT_NE(iconPixels(Node("Mozilla Thunderbird")),
              iconPixels(Node("Mozilla Thunderbird/Address Book")));
}

} // namespace

} // namespace mailsourcetree_test
