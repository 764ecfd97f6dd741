// Default profile, accounts and folder tree of the mail client, from profile folders written by
// the tests.
#include "mail/thunderbirdfolders.h"
#include "mail/thunderbirdprofile.h"
#include "runtime/text/sysutils.h"
#include "tests/mail/mailfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace thunderbird_test {

namespace {

// Backslashes doubled, as "prefs.js" and Mork literals write them.
std::string Escaped(const std::string& path)
{
    return rt::StringReplace(path, "\\", "\\\\", rt::rfReplaceAll);
}

class ThunderbirdProfiles : public ::testing::Test {
protected:
    void SetUp() override { roots_.SetAppData(folder_.Path()); }

    std::string WriteProfiles(const std::string& ini)
    {
        return folder_.Write("Thunderbird\\profiles.ini", ini);
    }

    TTestFolder folder_;
    TRegistryRoots roots_;
};

TEST_F(ThunderbirdProfiles, SingleRelativeProfileWithoutDefaultIsTheDefault)
{
    folder_.Folder("Thunderbird\\Profiles\\ab12.default");
    WriteProfiles("[General]\r\nStartWithLastProfile=1\r\n\r\n"
                  "[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/ab12.default\r\n");
    EXPECT_EQ(GetThunderbirdProfileFolder(),
              folder_.Path() + "\\Thunderbird\\Profiles\\ab12.default\\");
}

TEST_F(ThunderbirdProfiles, ValuesDoNotCarryOverBetweenSections)
{
    const std::string absolute = folder_.Folder("elsewhere\\main");
    folder_.Folder("Thunderbird\\Profiles\\first");
    // The second section has neither IsRelative nor Name: its path stays absolute and its name
    // is the section's.
    WriteProfiles("[Profile0]\r\nName=first\r\nIsRelative=1\r\nPath=Profiles/first\r\n"
                  "[Profile1]\r\nPath=" +
                  absolute + "\r\nDefault=1\r\n");
    EXPECT_EQ(GetThunderbirdProfileFolder(), absolute + "\\");
}

TEST_F(ThunderbirdProfiles, MissingOrUnusableProfilesGiveNoFolder)
{
    EXPECT_EQ(GetThunderbirdProfileFolder(), "");
    // Two profiles and no default: no choice is made.
    folder_.Folder("Thunderbird\\a");
    folder_.Folder("Thunderbird\\b");
    WriteProfiles("[Profile0]\r\nName=a\r\nIsRelative=1\r\nPath=a\r\n"
                  "[Profile1]\r\nName=b\r\nIsRelative=1\r\nPath=b\r\n");
    EXPECT_EQ(GetThunderbirdProfileFolder(), "");
    // The default's folder does not exist.
    WriteProfiles("[Profile0]\r\nName=a\r\nIsRelative=1\r\nPath=gone\r\nDefault=1\r\n");
    EXPECT_EQ(GetThunderbirdProfileFolder(), "");
}

TEST(ThunderbirdAccounts, ReadsServersAsWrittenInSortedOrder)
{
    TTestFolder folder;
    const std::string profile = folder.Path() + "\\";
    const std::string pop = folder.Path() + "\\Mail\\pop.example";
    folder.Write(
        "prefs.js",
        "# Mozilla User Preferences\r\n"
        "user_pref(\"mail.server.server1.directory\", \"C:\\\\Old\\\\Local Folders\");\r\n"
        "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]Mail/x/../Local Folders\");\r\n"
        "user_pref(\"mail.server.server1.hostname\", \"Local Folders\");\r\n"
        "user_pref(\"mail.server.server1.name\", \"Local Folders\");\r\n"
        "user_pref(\"mail.server.server2.deferred_to_account\", \"account1\");\r\n"
        "user_pref(\"mail.server.server2.directory\", \"" +
            Escaped(pop) +
            "\");\r\n"
            "user_pref(\"mail.server.server2.name\", \"Caf\xC3\xA9 POP\");\r\n"
            "user_pref(\"prefs.converted-to-utf8\", true);\r\n");
    TServerAccounts accounts;
    ReadAccounts(profile, accounts);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->Directory, profile + "Mail\\Local Folders\\");
    EXPECT_EQ(accounts[0]->Name, "Local Folders");
    EXPECT_FALSE(accounts[0]->Deferred);
    EXPECT_EQ(accounts[1]->Directory, pop + "\\");
    EXPECT_EQ(accounts[1]->Name, "Caf\xE9 POP");
    EXPECT_TRUE(accounts[1]->Deferred);

    TServerAccounts none;
    ReadAccounts(profile + "missing\\", none);
    EXPECT_TRUE(none.empty());

    // A profile folder given with its leading backslashes keeps them in a relative directory.
    const std::string prefixed = "\\\\?\\" + profile;
    TServerAccounts unc;
    ReadAccounts(prefixed, unc);
    ASSERT_EQ(unc.size(), 2u);
    EXPECT_EQ(unc[0]->Directory, prefixed + "Mail\\Local Folders\\");
}

// A profile with local folders (Inbox with a sub-folder, Trash, Drafts known only by its
// mailbox) and a deferred POP account, with its folder cache.
class ThunderbirdTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile_ = folder_.Path() + "\\";
        local_ = folder_.Path() + "\\Mail\\Local Folders";
        pop_ = folder_.Path() + "\\Mail\\pop";
        for (const char* file : {"Inbox", "Inbox.msf", "Inbox.sbd\\Work", "Inbox.sbd\\Work.msf",
                                 "Trash", "Trash.msf", "Drafts", "notes.txt", "Plain\\x.msf"})
            folder_.Write("Mail\\Local Folders\\" + std::string(file), "");
        folder_.Write("Mail\\pop\\Inbox.msf", "");
        folder_.Write("prefs.js",
                      "user_pref(\"mail.server.server1.directory\", \"" + Escaped(local_) +
                          "\");\r\n"
                          "user_pref(\"mail.server.server1.name\", \"Local Folders\");\r\n"
                          "user_pref(\"mail.server.server2.deferred_to_account\", \"a1\");\r\n"
                          "user_pref(\"mail.server.server2.directory\", \"" +
                          Escaped(pop_) + "\");\r\n");
    }

    void WriteCache(const std::string& rows)
    {
        folder_.Write("panacea.dat",
                      "// <!-- <mdb:mork:z v=\"1.4\"/> -->\r\n"
                      "< <(a=c)> // (f=iso-8859-1)\r\n"
                      "  (80=ns:msg:db:row:scope:folders:all)(81=ns:msg:db:table:kind:folders)"
                      "(82=key)(83=flags)>\r\n"
                      "{1:^80 {(k^81:c)(s=9)} \r\n" +
                          rows + "}\r\n");
    }

    std::string Row(int id, const std::string& key, const std::string& flags)
    {
        return "  [" + std::to_string(id) + "(^82=" + Escaped(key) + ")(^83=" + flags + ")]\r\n";
    }

    static TTBFolder* Child(TTBFolder& parent, const std::string& name)
    {
        for (int32_t i = 0; i < parent.GetCount(); ++i)
            if (parent.GetItem(i).GetName() == name)
                return &parent.GetItem(i);
        return nullptr;
    }

    static std::vector<std::string> ChildNames(TTBFolder& parent)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < parent.GetCount(); ++i)
            names.push_back(parent.GetItem(i).Name);
        std::sort(names.begin(), names.end());
        return names;
    }

    TTestFolder folder_;
    std::string profile_;
    std::string local_;
    std::string pop_;
};

TEST_F(ThunderbirdTree, BuildsTheTreeFromCacheAndDisk)
{
    WriteCache(Row(1, local_, "0") + Row(2, local_ + "\\Inbox.msf", "80000") +
               Row(3, local_ + "\\Inbox.sbd\\Work.msf", "8000000") +
               Row(4, local_ + "\\Drafts.msf", "0") + Row(5, pop_, "0") +
               Row(6, pop_ + "\\Inbox.msf", "0") + Row(7, "C:\\Elsewhere\\x.msf", "0"));
    TTBFolderTree tree(profile_);
    ASSERT_EQ(tree.Accounts.size(), 2u);
    // Rows of no account are left out.
    EXPECT_EQ(tree.Wrappers.size(), 6u);
    // The deferred account is no starting point.
    ASSERT_EQ(tree.GetCount(), 1);
    TTBFolder& root = tree.GetItem(0);
    EXPECT_EQ(root.GetName(), "Local Folders");
    EXPECT_EQ(root.Path, local_);
    EXPECT_FALSE(root.Flag19);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Drafts", "Inbox.sbd", "Trash.msf"}));

    TTBFolder* inbox = Child(root, "Inbox");
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->Path, local_ + "\\Inbox.sbd");
    EXPECT_EQ(inbox->GetFullPath(), "Local Folders\\Inbox");
    EXPECT_TRUE(inbox->Flag19);
    EXPECT_FALSE(inbox->Flag27);
    ASSERT_EQ(inbox->GetCount(), 1);
    TTBFolder& work = inbox->GetItem(0);
    EXPECT_EQ(work.GetFullPath(), "Local Folders\\Inbox\\Work");
    // Marked through the account's earlier row, so its own bit 27 counts.
    EXPECT_TRUE(work.Flag19);
    EXPECT_TRUE(work.Flag27);

    TTBFolder* trash = Child(root, "Trash");
    ASSERT_NE(trash, nullptr);
    EXPECT_FALSE(trash->Flag19);
    // Drafts has no index file: it comes from its cache row and its mailbox.
    TTBFolder* drafts = Child(root, "Drafts");
    ASSERT_NE(drafts, nullptr);
    EXPECT_EQ(drafts->Path, local_ + "\\Drafts");
    EXPECT_EQ(drafts->GetCount(), 0);
    // A later row of the account after Inbox's flagged one.
    EXPECT_TRUE(drafts->Flag19);
}

TEST_F(ThunderbirdTree, NoOrBrokenCacheGivesNoFolders)
{
    EXPECT_EQ(TTBFolderTree(profile_).GetCount(), 0);
    folder_.Write("panacea.dat", std::string("\0\xFF<{[(^", 7));
    TTBFolderTree broken(profile_);
    EXPECT_EQ(broken.Accounts.size(), 2u);
    EXPECT_EQ(broken.GetCount(), 0);
    EXPECT_EQ(TTBFolderTree("").GetCount(), 0);
}

TEST_F(ThunderbirdTree, DefaultProfileIsFoundThroughTheProfileList)
{
    TRegistryRoots roots;
    roots.SetAppData(folder_.Path());
    folder_.Write("Thunderbird\\profiles.ini",
                  "[Profile0]\r\nName=x\r\nPath=" + folder_.Path() + "\r\n");
    WriteCache(Row(1, local_, "0"));
    TTBFolderTree tree;
    ASSERT_EQ(tree.GetCount(), 1);
    EXPECT_EQ(tree.GetItem(0).GetName(), "Local Folders");
}

} // namespace

}  // namespace thunderbird_test
