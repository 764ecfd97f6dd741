// The document-source tree model against the stand-in application: marks computed from the
// configured folders, the click rules, lazy loading, shared roots, and what the tree writes back.
#include "tests/setupwizard/sourcetreetest.h"

namespace sourcetreemodel_test {

namespace {

using Strings = std::vector<std::string>;
using setup::TOutlookExpressDocumentSourceTreeviewInfo;

class SourceTreeModelTest : public TSourceTreeTest {
protected:
    void SetUp() override
    {
        TSourceTreeTest::SetUp();
        if (HasFatalFailure())
            return;
        App().AddPlugin(L"SrcA", L"Source A", 4);
        App().AddPlugin(L"SrcB", L"Source B", 4);
        for (const wchar_t* id : {L"SrcA", L"SrcB"})
            AddFolders(id, {{L"", L"Inbox"}, {L"", L"Sent"}});
    }
};

TEST_F(SourceTreeModelTest, MarksComeFromTheConfiguredFoldersOfEverySourceOfTheNode)
{
    struct TCase {
        const char* Name;
        std::vector<std::tuple<const wchar_t*, const wchar_t*, bool>> Configured;
        bool BothSources;
        int Root;         // the default 1
        int OtherDefault; // the default 5
    };
    const TCase cases[] = {
        {"no folders: the default", {}, false, 1, 5},
        {"only included", {{L"SrcA", L"Inbox\\", true}, {L"SrcA", L"Sent\\", true}}, false, 2, 2},
        {"only excluded", {{L"SrcA", L"Sent\\", false}}, false, 1, 1},
        {"mixed", {{L"SrcA", L"Inbox\\", true}, {L"SrcA", L"Sent\\", false}}, false, 3, 3},
        // A source without folders counts as the default for the sources after it: unchecked
        // meets included, and an unknown default absorbs what follows.
        {"default carried over", {{L"SrcB", L"Inbox\\", true}}, true, 3, 5},
        {"both included", {{L"SrcA", L"Inbox\\", true}, {L"SrcB", L"Sent\\", true}}, true, 2, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tree->Items().Clear();
        App().Reset();
        App().AddPlugin(L"SrcA", L"Source A", 4);
        App().AddPlugin(L"SrcB", L"Source B", 4);
        for (const auto& [id, path, include] : c.Configured)
            Configure(id, path, include);
        auto* info = NewInfo("Mail", 1);
        AddSource(L"SrcA", info);
        forms::TTreeNode* root = c.BothSources ? AddSource(L"SrcB", info) : Node("SrcA");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->StateIndex(), c.Root);
        EXPECT_EQ(manager->ComputeStateFromConfiguration(root, 5), c.OtherDefault);
    }
}

TEST_F(SourceTreeModelTest, TwoSourcesOfAGroupShareARootUnlessNested)
{
    Configure(L"SrcB", L"Sent\\", true);
    auto* info = NewInfo("Mail client", 1);
    forms::TTreeNode* first = AddSource(L"SrcA", info);
    forms::TTreeNode* second = AddSource(L"SrcB", info);
    EXPECT_EQ(first, second);
    // The second source's caption replaces the first's; a folder both report is one node that
    // carries both sources.
    EXPECT_EQ(Dump(), "SrcB[3]\n  Inbox[1]\n  Sent[2]\n");
    EXPECT_EQ(setup::NodeData(Node("SrcB/Sent"))->Sources.Count(), 2);
    EXPECT_EQ(setup::NodeData(Node("SrcB/Inbox"))->Sources.Count(), 1);

    // Nested: the source gets a node of its own under the group's root, which keeps its caption.
    tree->Items().Clear();
    App().AddPlugin(L"SrcC", L"Source C", 5);
    AddFolders(L"SrcC", {{L"", L"Personal"}, {L"", L"Collected"}});
    Configure(L"SrcC", L"Personal\\", true);
    auto* grouped = NewInfo("Mail client", 2);
    AddSource(L"SrcA", grouped, false, 0, "Main");
    forms::TTreeNode* nested = AddSource(L"SrcC", grouped, true, 3, "Contacts");
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(setup::NodeData(nested)->IsSubSourceNode);
    EXPECT_EQ(setup::NodeData(nested)->Kind, 3);
    EXPECT_EQ(Dump(), "Main[1]\n  Inbox[1]\n  Sent[1]\n  Contacts[2]\n    Personal[2]\n"
                      "    Collected[2]\n");
}

TEST_F(SourceTreeModelTest, ConfiguredFoldersHaveNodesBeforeAnythingIsExpanded)
{
    Configure(L"SrcA", L"Inbox\\Projects\\Alpha\\", true);
    Configure(L"SrcA", L"Inbox\\Projects\\Beta\\", false);
    Configure(L"SrcA", L"Gone\\", true);
    auto* info = NewInfo<TOutlookExpressDocumentSourceTreeviewInfo>("Mail", 1);
    forms::TTreeNode* root = AddSource(L"SrcA", info);
    // A root loads nothing until it is opened; the configured paths (with their trailing
    // backslash) make no empty node.
    EXPECT_EQ(Dump(), "SrcA[3]\n  Gone[2]\n  Inbox[1]\n    Projects[1]\n      Alpha[2]\n"
                      "      Beta[1]\n");
    EXPECT_TRUE(CallsWith("EnumerateChildren").empty());
    EXPECT_TRUE(root->HasChildren());

    // Opening the root loads one level: a configured folder the source does not report goes.
    root->Expand(false);
    EXPECT_EQ(CallsWith("EnumerateChildren"),
              Strings{"IDocumentSource.EnumerateChildren(SrcA, , True)"});
    EXPECT_EQ(Dump(), "SrcA[3]\n  Inbox[3]\n    Projects[1]\n      Alpha[2]\n      Beta[1]\n"
                      "  Sent[1]\n");
}

TEST_F(SourceTreeModelTest, ARootLoadsOneLevelAndOtherNodesTwo)
{
    AddFolders(
        L"SrcA",
        {{L"Inbox\\", L"Lists"}, {L"Inbox\\Lists\\", L"Dev"}, {L"Inbox\\Lists\\Dev\\", L"Old"}});
    auto* info = NewInfo<TOutlookExpressDocumentSourceTreeviewInfo>("Mail", 1);
    forms::TTreeNode* root = AddSource(L"SrcA", info);
    root->Expand(false);
    forms::TTreeNode* inbox = Node("SrcA/Inbox");
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->Count(), 0);
    EXPECT_TRUE(inbox->HasChildren());

    ForgetCalls();
    inbox->Expand(false);
    // Two levels, so that the grandchildren show whether they have children.
    EXPECT_EQ(CallsWith("EnumerateChildren"),
              (Strings{"IDocumentSource.EnumerateChildren(SrcA, Inbox\\, True)",
                       "IDocumentSource.EnumerateChildren(SrcA, Inbox\\Lists\\, True)"}));
    forms::TTreeNode* dev = Node("SrcA/Inbox/Lists/Dev");
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->Count(), 0);
    EXPECT_TRUE(dev->HasChildren());
    EXPECT_FALSE(Node("SrcA/Sent")->Expanded());
}

// Without an image list a mail client's root still loads one level when opened.
TEST_F(SourceTreeModelTest, MailRootsLoadOneLevelWithoutAnImageList)
{
    const std::pair<const char*, setup::TDocumentSourceTreeviewInfo*> infos[] = {
        {"Outlook", NewInfo<setup::TOutlookDocumentSourceTreeviewInfo>("Mail", 0)},
        {"Windows Mail", NewInfo<setup::TWindowsMailDocumentSourceTreeviewInfo>("Mail", 1)},
        {"Outlook Express", NewInfo<TOutlookExpressDocumentSourceTreeviewInfo>("Mail", 1)},
        {"Thunderbird", NewInfo<setup::TThunderbirdDocumentSourceTreeviewInfo>("Mail", 3)},
        {"other", NewInfo<setup::TGenericEmailSourceTreeviewInfo>("Mail", 4)},
    };
    ASSERT_EQ(tree->Images(), nullptr);
    for (const auto& [name, info] : infos) {
        SCOPED_TRACE(name);
        tree->Items().Clear();
        forms::TTreeNode* root = AddSource(L"SrcA", info);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(setup::NodeData(root)->LoadDepth, 0);
    }
}

TEST_F(SourceTreeModelTest, APartlyCheckedRootCyclesBackToItsSavedMarks)
{
    AddFolders(L"SrcA", {{L"Inbox\\", L"A"}, {L"Inbox\\", L"B"}, {L"", L"Private", -1, -1, -1, 1}});
    Configure(L"SrcA", L"Inbox\\", true);
    Configure(L"SrcA", L"Inbox\\A\\", true);
    Configure(L"SrcA", L"Inbox\\B\\", false);
    Configure(L"SrcA", L"Sent\\", false);
    AddSource(L"SrcA", NewInfo<TOutlookExpressDocumentSourceTreeviewInfo>("Mail", 1));
    ASSERT_EQ(Node("SrcA")->StateIndex(), 3);

    const std::string partial =
        "SrcA[3]\n  Inbox[3]\n    A[2]\n    B[1]\n  Sent[1]\n  Private[4]\n";
    // The first click loads the whole subtree, keeps its marks and checks everything.
    Click("SrcA");
    EXPECT_EQ(manager->CycleNode(), Node("SrcA"));
    EXPECT_EQ(Dump(), "SrcA[2]\n  Inbox[2]\n    A[2]\n    B[2]\n  Sent[2]\n  Private[4]\n");
    Click("SrcA");
    EXPECT_EQ(Dump(), "SrcA[1]\n  Inbox[1]\n    A[1]\n    B[1]\n  Sent[1]\n  Private[4]\n");
    Click("SrcA");
    EXPECT_EQ(Dump(), partial);
    EXPECT_EQ(manager->CycleNode(), nullptr);

    // A click elsewhere (even one that is ignored) forgets the saved marks.
    Click("SrcA");
    Click("SrcA");
    Click("SrcA/Private");
    EXPECT_EQ(manager->CycleNode(), nullptr);
    Click("SrcA");
    EXPECT_EQ(Dump(), "SrcA[2]\n  Inbox[2]\n    A[2]\n    B[2]\n  Sent[2]\n  Private[4]\n");
}

TEST_F(SourceTreeModelTest, DeepClicksFlipASubtreeAndSetTheTopTwoLevelsFromTheirChildren)
{
    AddFolders(L"SrcA", {{L"Inbox\\", L"A"},
                         {L"Inbox\\A\\", L"Deep"},
                         {L"Inbox\\A\\", L"Locked", -1, -1, -1, 1},
                         {L"Inbox\\", L"B"}});
    AddSource(L"SrcA", NewInfo<TOutlookExpressDocumentSourceTreeviewInfo>("Mail", 1));
    Node("SrcA")->Expand(false);
    Node("SrcA/Inbox")->Expand(false);
    ForgetCalls();
    Click("SrcA/Inbox/A");
    EXPECT_EQ(Dump(), "SrcA[3]\n  Inbox[3]\n    A[2]\n      Deep[2]\n      Locked[4]\n"
                      "    B[1]\n  Sent[1]\n");
    // Nothing is written for a click below the top two levels.
    EXPECT_TRUE(Changes().empty());
    Click("SrcA/Inbox/B");
    EXPECT_EQ(Node("SrcA/Inbox")->StateIndex(), 2);
    EXPECT_EQ(Node("SrcA")->StateIndex(), 3);
    Click("SrcA/Inbox/A/Locked");
    EXPECT_EQ(Node("SrcA/Inbox/A/Locked")->StateIndex(), 4);
}

TEST_F(SourceTreeModelTest, SavingWritesEachRootsCategoryAfresh)
{
    AddFolders(L"SrcA", {{L"Inbox\\", L"A"}, {L"Inbox\\A\\", L"Deep"}});
    Configure(L"SrcA", L"Inbox\\", true, 1);
    // The base info loads two levels from the root at once.
    AddSource(L"SrcA", NewInfo("Mail", 1));
    ASSERT_EQ(Dump(), "SrcA[2]\n  Inbox[2]\n    A[2]\n  Sent[1]\n");

    ForgetCalls();
    manager->SaveToConfiguration();
    // A checked, collapsed folder stands for everything below it, and its loaded children are
    // written too.
    EXPECT_EQ(Changes(),
              (Strings{"Sources.RemoveCategory(SrcA)", "Sources.AddSource(SrcA, Inbox\\, True, 1)",
                       "Sources.AddSource(SrcA, Inbox\\A\\, True, 1)",
                       "Sources.AddSource(SrcA, Sent\\, False, 0)"}));

    Node("SrcA/Inbox")->Expand(false);
    ForgetCalls();
    manager->SaveToConfiguration();
    // An expanded folder writes its children one by one.
    EXPECT_EQ(Changes(),
              (Strings{"Sources.RemoveCategory(SrcA)", "Sources.AddSource(SrcA, Inbox\\, True, 0)",
                       "Sources.AddSource(SrcA, Inbox\\A\\, True, 1)",
                       "Sources.AddSource(SrcA, Inbox\\A\\Deep\\, True, 1)",
                       "Sources.AddSource(SrcA, Sent\\, False, 0)"}));

    // A click on the top two levels writes at once.
    ForgetCalls();
    Click("SrcA/Sent");
    EXPECT_EQ(Changes().size(), 5u);
    EXPECT_EQ(Changes().back(), "Sources.AddSource(SrcA, Sent\\, True, 1)");
}

TEST_F(SourceTreeModelTest, APartlyCheckedFolderKeepsItsOwnEntry)
{
    AddFolders(
        L"SrcA",
        {{L"Inbox\\", L"Lists"}, {L"Inbox\\", L"Junk"}, {L"", L"Drafts"}, {L"Drafts\\", L"Old"}});
    Configure(L"SrcA", L"Inbox\\", true, 1);
    Configure(L"SrcA", L"Inbox\\Junk\\", false, 1);
    Configure(L"SrcA", L"Drafts\\", false);
    Configure(L"SrcA", L"Drafts\\Old\\", true);
    AddSource(L"SrcA", NewInfo<TOutlookExpressDocumentSourceTreeviewInfo>("Mail", 1));
    Node("SrcA")->Expand(false);
    Node("SrcA/Inbox")->Expand(false);
    Node("SrcA/Drafts")->Expand(false);
    // Inbox is indexed but for Junk: Lists, which no entry names, stays indexed.
    EXPECT_EQ(Dump(), "SrcA[3]\n  Drafts[3]\n    Old[2]\n  Inbox[3]\n    Junk[1]\n"
                      "    Lists[2]\n  Sent[1]\n");
    ForgetCalls();
    manager->SaveToConfiguration();
    // A partly checked folder writes its own entry as it was.
    EXPECT_EQ(Changes(), (Strings{"Sources.RemoveCategory(SrcA)",
                                  "Sources.AddSource(SrcA, Drafts\\, False, 0)",
                                  "Sources.AddSource(SrcA, Drafts\\Old\\, True, 1)",
                                  "Sources.AddSource(SrcA, Inbox\\, True, 1)",
                                  "Sources.AddSource(SrcA, Inbox\\Junk\\, False, 0)",
                                  "Sources.AddSource(SrcA, Inbox\\Lists\\, True, 1)",
                                  "Sources.AddSource(SrcA, Sent\\, False, 0)"}));
}

TEST_F(SourceTreeModelTest, ALoadKeepsTheMarksOfChildrenStillReportedAndDropsTheOthers)
{
    AddFolders(L"SrcA", {{L"Inbox\\", L"Keep"}, {L"Inbox\\", L"New"}});
    Configure(L"SrcA", L"Inbox\\", true);
    Configure(L"SrcA", L"Inbox\\Keep\\", false);
    Configure(L"SrcA", L"Inbox\\Old\\", true);
    AddSource(L"SrcA", NewInfo<TOutlookExpressDocumentSourceTreeviewInfo>("Mail", 1));
    ASSERT_EQ(Dump(), "SrcA[3]\n  Inbox[2]\n    Keep[1]\n    Old[2]\n");
    // The user's mark on a configured folder before its parent loads.
    Click("SrcA/Inbox/Keep");
    ASSERT_EQ(Dump(), "SrcA[2]\n  Inbox[2]\n    Keep[2]\n    Old[2]\n");
    // Opening the root sets its children from the configuration; opening Inbox keeps Keep's
    // mark, gives New what Inbox's own entry says and drops Old, which the source no longer
    // reports.
    Node("SrcA")->Expand(false);
    Node("SrcA/Inbox")->Expand(false);
    EXPECT_EQ(Dump(), "SrcA[2]\n  Inbox[3]\n    Keep[2]\n    New[2]\n  Sent[1]\n");
}

// A level made on the way to a deeper configured folder, written back, keeps indexed what was
// indexed: judged by the folders the application indexes (the nearest entry at or above a folder
// decides; an included one covers the subfolders only with flag 1).
TEST_F(SourceTreeModelTest, WritingBackKeepsWhatTheLevelsOnTheWayToADeeperFolderHeld)
{
    using WStrings = std::vector<std::wstring>;
    const WStrings all = {L"Inbox\\",          L"Inbox\\A\\",       L"Inbox\\A\\B\\",
                          L"Inbox\\A\\C\\",    L"Inbox\\X\\",       L"Inbox\\X\\A\\",
                          L"Inbox\\X\\A\\B\\", L"Inbox\\X\\A\\C\\", L"Sent\\"};
    const auto indexed = [&] {
        WStrings result;
        for (const std::wstring& path : all)
            for (std::wstring at = path;;) {
                if (const TSourceConfig entry = manager->Sources().FindSource(L"SrcA", at)) {
                    if (entry.Include() && (at == path || (entry.Flags() & 1) != 0))
                        result.push_back(path);
                    break;
                }
                if (at.empty())
                    break;
                at.pop_back();
                const size_t slash = at.rfind(L'\\');
                at.resize(slash == std::wstring::npos ? 0 : slash + 1);
            }
        return result;
    };
    struct TConfiguration {
        std::vector<std::tuple<const wchar_t*, bool, LONG>> Entries;
        WStrings Indexed;
    };
    const TConfiguration upper = {{{L"Inbox\\", true, 1}, {L"Inbox\\A\\B\\", false, 0}},
                                  {L"Inbox\\", L"Inbox\\A\\", L"Inbox\\A\\C\\", L"Inbox\\X\\",
                                   L"Inbox\\X\\A\\", L"Inbox\\X\\A\\B\\", L"Inbox\\X\\A\\C\\"}};
    const TConfiguration deeper = {{{L"Inbox\\X\\", true, 1}, {L"Inbox\\X\\A\\B\\", false, 0}},
                                   {L"Inbox\\X\\", L"Inbox\\X\\A\\", L"Inbox\\X\\A\\C\\"}};
    struct TCase {
        const char* Name;
        const TConfiguration& Configured;
        Strings Clicks; // before anything is expanded
        Strings Expanded;
        WStrings Indexed;
    };
    const TCase cases[] = {
        {"nothing expanded", upper, {}, {}, upper.Indexed},
        {"expanded", upper, {}, {"SrcA", "SrcA/Inbox", "SrcA/Inbox/A"}, upper.Indexed},
        {"one level deeper, nothing expanded", deeper, {}, {}, deeper.Indexed},
        {"one level deeper, expanded",
         deeper,
         {},
         {"SrcA", "SrcA/Inbox", "SrcA/Inbox/X", "SrcA/Inbox/X/A"},
         deeper.Indexed},
        // The user's mark on such a level stays through the loads that follow.
        {"a level unchecked by the user",
         upper,
         {"SrcA/Inbox/A"},
         {"SrcA", "SrcA/Inbox", "SrcA/Inbox/A"},
         {L"Inbox\\", L"Inbox\\X\\", L"Inbox\\X\\A\\", L"Inbox\\X\\A\\B\\", L"Inbox\\X\\A\\C\\"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tree->Items().Clear();
        App().Reset();
        App().AddPlugin(L"SrcA", L"Source A", 4);
        AddFolders(L"SrcA", {{L"", L"Inbox"},
                             {L"", L"Sent"},
                             {L"Inbox\\", L"A"},
                             {L"Inbox\\A\\", L"B"},
                             {L"Inbox\\A\\", L"C"},
                             {L"Inbox\\", L"X"},
                             {L"Inbox\\X\\", L"A"},
                             {L"Inbox\\X\\A\\", L"B"},
                             {L"Inbox\\X\\A\\", L"C"}});
        for (const auto& [path, include, flags] : c.Configured.Entries)
            Configure(L"SrcA", path, include, flags);
        ASSERT_EQ(indexed(), c.Configured.Indexed);

        AddSource(L"SrcA", NewInfo<TOutlookExpressDocumentSourceTreeviewInfo>("Mail", 1));
        for (const std::string& click : c.Clicks)
            Click(click);
        for (const std::string& path : c.Expanded) {
            ASSERT_NE(Node(path), nullptr) << path << "\n" << Dump();
            Node(path)->Expand(false);
        }
        manager->SaveToConfiguration();
        EXPECT_EQ(indexed(), c.Indexed) << Dump();
    }
}

TEST_F(SourceTreeModelTest, AnUnavailableOrLockedSourceShowsDisabled)
{
    App().AddPlugin(L"SrcOff", L"Off", 4, true, false);
    App().AddPlugin(L"SrcLocked", L"Locked", 4);
    App().LockSourceType(L"SrcLocked");
    Configure(L"SrcLocked", L"Inbox\\", true);
    AddSource(L"SrcOff", NewInfo("Off", 1));
    AddSource(L"SrcLocked", NewInfo("Locked", 2));
    EXPECT_EQ(Dump(), "SrcOff[4]\nSrcLocked[4]\n");
    ForgetCalls();
    Click("SrcOff");
    manager->SaveToConfiguration();
    // A disabled root has no sources: nothing is written for it.
    EXPECT_TRUE(Changes().empty());
    EXPECT_EQ(Node("SrcOff")->StateIndex(), 4);

    // A second, available source of the group keeps the shared root enabled.
    tree->Items().Clear();
    auto* info = NewInfo("Shared", 3);
    AddSource(L"SrcA", info);
    forms::TTreeNode* shared = AddSource(L"SrcOff", info);
    EXPECT_EQ(shared->StateIndex(), 1);
    EXPECT_EQ(setup::NodeData(shared)->Sources.Count(), 1);
}

} // namespace

}  // namespace sourcetreemodel_test
