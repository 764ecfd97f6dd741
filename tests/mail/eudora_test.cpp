// Mail folders and mailboxes of the third mail client, and its program and mail folder from
// the command line in the registry.
#include "mail/eudorafolders.h"
#include "mail/mailclients.h"
#include "tests/installer/hostlinks.h"
#include "tests/mail/mailfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace eudora_test {

namespace {

std::vector<std::string> FullPaths(TEudoraFolder& folder)
{
    std::vector<std::string> paths;
    for (int32_t i = 0; i < folder.GetCount(); ++i)
        paths.push_back(folder.GetItem(i).GetFullPath());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(EudoraFolders, ListsFolFoldersAndMbxMailboxesOnly)
{
    TTestFolder folder;
    for (const char* file : {"In.mbx", "OUT.MBX", "Work.fol\\Projects.mbx", "Work.fol\\Old.mbx",
                             "Plain\\Hidden.mbx", "notes.txt", "Descmap.pce"})
        folder.Write("Mail Data\\" + std::string(file), "");
    folder.Folder("Mail Data\\Empty.FOL");
    const std::string mailFolder = folder.Path() + "\\Mail Data\\";
    TEudoraFolderTree tree(mailFolder);
    ASSERT_EQ(tree.GetCount(), 1);
    TEudoraFolder& root = tree.GetItem(0);
    EXPECT_EQ(root.Name, "Mail Data");
    EXPECT_EQ(root.Path, mailFolder);
    EXPECT_EQ(FullPaths(root), (std::vector<std::string>{"Mail Data\\Empty", "Mail Data\\In",
                                                         "Mail Data\\OUT", "Mail Data\\Work"}));
    TEudoraFolder* work = nullptr;
    for (int32_t i = 0; i < root.GetCount(); ++i)
        if (root.GetItem(i).GetName() == "Work")
            work = &root.GetItem(i);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->Path, folder.Path() + "\\Mail Data\\Work.fol");
    EXPECT_EQ(FullPaths(*work),
              (std::vector<std::string>{"Mail Data\\Work\\Old", "Mail Data\\Work\\Projects"}));
    EXPECT_EQ(work->GetItem(0).GetCount(), 0);

    EXPECT_EQ(TEudoraFolderTree(folder.Path() + "\\missing").GetCount(), 0);
    EXPECT_EQ(TEudoraFolderTree("").GetCount(), 0);
}

// A ".fol" folder that is a link (a host link stands in for a junction) is listed but not scanned:
// one leading back up the tree would recurse without end, one leading elsewhere brings in
// mailboxes that are not the mail folder's.
TEST(EudoraFolders, ALinkedFolFolderIsListedButNotScanned)
{
    TTestFolder folder;
    const std::string mail = folder.Folder("Mail Data");
    folder.Write("Mail Data\\In.mbx", "");
    folder.Write("Elsewhere\\Other.mbx", "");
    const std::string back = mail + "\\Back.fol", away = mail + "\\Away.fol";
    struct TLinks {
        std::vector<std::string> made;
        ~TLinks()
        {
            for (const std::string& link : made)
                installertest::RemoveHostLink(link);
        }
    } links;
    ASSERT_TRUE(installertest::MakeHostLink(mail, back));
    links.made.push_back(back);
    ASSERT_TRUE(installertest::MakeHostLink(folder.Path() + "\\Elsewhere", away));
    links.made.push_back(away);

    TEudoraFolderTree tree(mail);
    ASSERT_EQ(tree.GetCount(), 1);
    TEudoraFolder& root = tree.GetItem(0);
    EXPECT_EQ(FullPaths(root),
              (std::vector<std::string>{"Mail Data\\Away", "Mail Data\\Back", "Mail Data\\In"}));
    for (int32_t i = 0; i < root.GetCount(); ++i)
        EXPECT_EQ(root.GetItem(i).GetCount(), 0) << root.GetItem(i).Name;
}

class EudoraDetection : public ::testing::Test {
protected:
    void SetCommandLine(const std::string& commandLine)
    {
        roots_.PutString(false, "Software\\Qualcomm\\Eudora\\CommandLine", "current", commandLine);
    }
    // A copy of a program file under a name with blanks.
    std::string Program(const char* source)
    {
        const std::string target = folder_.Folder("Program Files\\Mail Client") + "\\client.exe";
        EXPECT_TRUE(CopyFileA(ProgramPath(source).c_str(), target.c_str(), FALSE));
        return target;
    }

    TTestFolder folder_;
    TRegistryRoots roots_;
};

TEST_F(EudoraDetection, QuotedPathsOfTheCommandLine)
{
    const std::string program = Program("mailclient5.exe");
    const std::string mail = folder_.Folder("My Mail");
    SetCommandLine("\"" + program + "\" \"" + mail + "\" \"" + mail + "\\Eudora.ini\"");
    EXPECT_EQ(GetEudoraProgramPath(), program);
    EXPECT_EQ(GetEudoraMailFolderPath(), mail + "\\");
    EXPECT_EQ(GetEudoraProgram(), program);
    EXPECT_EQ(GetEudoraMailFolder(), mail + "\\");
    EXPECT_TRUE(IsEudoraInstalled());
    // Only the low twelve bits of the major version count: 0x2005 is version 5.
    EXPECT_TRUE(IsEudoraVersionAtLeast(5));
    EXPECT_FALSE(IsEudoraVersionAtLeast(6));
    EXPECT_TRUE(IsEudoraMailAvailable());
}

TEST_F(EudoraDetection, OlderOrUnversionedProgramsAreNoMailSource)
{
    const std::string mail = folder_.Folder("Mail");
    for (const char* source : {"mailclient4.exe", "mailclient_unversioned.exe"}) {
        SCOPED_TRACE(source);
        SetCommandLine("\"" + Program(source) + "\" " + mail);
        EXPECT_TRUE(IsEudoraInstalled());
        EXPECT_FALSE(IsEudoraVersionAtLeast(5));
        EXPECT_FALSE(IsEudoraMailAvailable());
    }
}

TEST_F(EudoraDetection, MissingProgramOrFolder)
{
    EXPECT_EQ(GetEudoraProgramPath(), "");
    EXPECT_EQ(GetEudoraMailFolderPath(), "");
    EXPECT_FALSE(IsEudoraInstalled());
    EXPECT_THROW(GetEudoraProgram(), EEudoraNotFound);

    const std::string program = Program("mailclient5.exe");
    SetCommandLine("\"" + program + "\" \"" + folder_.Path() + "\\gone\"");
    EXPECT_FALSE(IsEudoraInstalled());
    EXPECT_FALSE(IsEudoraMailAvailable());
    try {
        GetEudoraMailFolder();
        FAIL() << "no exception";
    } catch (const EEudoraNotFound& e) {
        EXPECT_EQ(e.Message(), "Eudora is not installed.");
    }
    SetCommandLine("\"" + folder_.Path() + "\\gone.exe\" \"" + folder_.Path() + "\"");
    EXPECT_THROW(IsEudoraVersionAtLeast(1), EEudoraNotFound);
}

} // namespace

}  // namespace eudora_test
