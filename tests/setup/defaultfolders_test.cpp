#include "setup/firstrun/defaultfolders.h"

#include "foundation/files/filetools.h"
#include "runtime/com/comguard.h"
#include "runtime/core/seam.h"
#include "tests/setup/setupfixture.h"

#include <random>
#include <vector>

namespace defaultfolders_test {

using namespace setup;

namespace {

// The drive letters the tests give other drive types; everything else is fixed.
UINT FakeDriveType(const std::string& root)
{
    switch (toupper(static_cast<unsigned char>(root[0]))) {
    case 'R':
        return DRIVE_REMOVABLE;
    case 'N':
        return DRIVE_REMOTE;
    case 'O':
        return DRIVE_CDROM;
    default:
        return GetDriveTypeA(root.c_str());
    }
}

std::vector<std::string> Lines(const rt::TStrings& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i)
        lines.push_back(list.Get(i));
    return lines;
}

} // namespace

class DefaultFolders : public TSetupFixture {
protected:
    void SetUp() override
    {
        TSetupFixture::SetUp();
        driveType_.emplace(SetDriveTypeHook, FakeDriveType);
    }
    void TearDown() override
    {
        driveType_.reset();
        TSetupFixture::TearDown();
    }
    // The folder as the scanners add it.
    std::string Added(const std::string& relative) { return Folder(relative) + "\\"; }

    rt::TStringList list_;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<TDriveTypeHook>> driveType_;
};

TEST(DefaultFolderRules, NormalizePath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:/Downloads/./music/../films", "C:\\Downloads\\films"},
        {"C:\\a\\b\\..\\c", "C:\\a\\c"},
        {"C:\\a\\.\\b", "C:\\a\\b"},
        {"C:\\a\\.cache\\", "C:\\a\\.cache\\"},
        {"C:\\a\\..b\\c", "C:\\a\\..b\\c"},
        {"C:\\a\\b\\..\\", "C:\\a\\"},
        {"C:\\a\\.", "C:\\a"},
        {"C:\\a\\b\\..", "C:\\a"},
        {"C:\\a\\..", "C:\\"},
        {"C:\\..\\..\\x", "C:\\x"},
        {"C:\\plain\\", "C:\\plain\\"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(NormalizePath(input), expected) << input;
}

TEST(DefaultFolderRules, ValidDefaultFolder)
{
    const auto drives = rt::ScopedSeam(SetDriveTypeHook, FakeDriveType);
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Downloads\\", true},
        {"C:\\", false},
        {"C:", false},
        {"C:\\\\", false},
        {"R:\\Stick\\", false},
        {"N:\\Share\\", false},
        {"O:\\Disc\\", false},
        {"\\\\server\\share\\x", false},
        {"Downloads", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(IsValidDefaultFolder(path), expected) << path;
    EXPECT_TRUE(IsDriveRoot("D:\\"));
    EXPECT_FALSE(IsDriveRoot("D:\\x"));
    EXPECT_FALSE(IsDriveRoot("\\"));
}

TEST(DefaultFolderRules, RandomPathsAndCommandsEndInAText)
{
    std::mt19937 random(1207);
    const std::string alphabet = "C:\\/..ab \"%1";
    for (int i = 0; i < 3000; ++i) {
        std::string text(random() % 48, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        const std::string path = NormalizePath(text);
        EXPECT_EQ(path.find('/'), std::string::npos) << text;
        EXPECT_EQ(path.find("\\.\\"), std::string::npos) << text;
        EXPECT_LE(path.size(), text.size() + 1) << text;
        EXPECT_LE(ProgramFromCommand(text).size(), text.size()) << text;
    }
}

TEST(DefaultFolderRules, ProgramFromCommand)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\"C:\\Program Files\\eMule\\emule.exe\" \"%1\"", "C:\\Program Files\\eMule\\emule.exe"},
        {"C:\\mirc\\mirc.exe %1", "C:\\mirc\\mirc.exe"},
        {"C:\\mirc\\mirc.exe", "C:\\mirc\\mirc.exe"},
        {"\"unterminated", "unterminated"},
        {" leading", " leading"},
        {"\"\"", "\""},
    };
    for (const auto& [command, expected] : cases)
        EXPECT_EQ(ProgramFromCommand(command), expected) << command;
}

TEST_F(DefaultFolders, ShellFoldersAndMyDocumentsShortcuts)
{
    rt::TComInitGuard com;
    const std::string documents = Folder("Documents");
    SetShellFolder("Personal", documents);
    SetShellFolder("Desktop", Folder("Desktop"));
    SetShellFolder("My Music", Folder("Music"));
    SetShellFolder("My Video", "R:\\Videos");
    const std::string report = File("Projects\\report.txt", "x");
    CreateShellLink(documents + "\\report.lnk", report, "", "", SW_SHOWNORMAL, true);
    CreateShellLink(documents + "\\report again.lnk", report, "", "", SW_SHOWNORMAL, true);
    CreateShellLink(documents + "\\self.lnk", documents, "", "", SW_SHOWNORMAL, true);
    CreateShellLink(documents + "\\stick.lnk", "R:\\Stick\\file.txt", "", "", SW_SHOWNORMAL, true);
    File("Documents\\broken.lnk", "not a shortcut");

    AddDesktopFolder(list_);
    AddMyDocumentsFolders(list_);
    AddMyMusicFolder(list_);
    AddMyVideoFolder(list_);
    AddMyPicturesFolder(list_);
    EXPECT_EQ(Lines(list_),
              (std::vector<std::string>{folder_ + "\\Desktop", documents + "\\", documents + "\\",
                                        Added("Projects"), Added("Music")}));
}

TEST_F(DefaultFolders, RegistryValuesAreAcceptedOnlyOnFixedDrivesAndWhenPresent)
{
    SetText(HKEY_CURRENT_USER, "Software\\Kazaa\\LocalContent", "DownloadDir",
            Folder("Kazaa") + "\\.\\");
    SetText(HKEY_CURRENT_USER, "Software\\Microsoft\\MovieMaker", "Import Directory",
            folder_ + "\\missing");
    SetText(HKEY_CURRENT_USER, "Software\\Microsoft\\MovieMaker", "Record Path", Folder("Movies"));
    SetText(HKEY_CURRENT_USER, "Software\\Radiate\\Go!Zilla\\options", "default_directory",
            "R:\\Stick");
    SetText(HKEY_CURRENT_USER, "Software\\DivXNetworks\\DivX", "MoviesDirectory", "N:\\Share\\x");
    SetText(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Internet Explorer", "Download Directory",
            folder_.substr(0, 3));
    // Messenger stores its folder as wide text in a binary value.
    const std::string msnFolder = Folder("Msn");
    const std::wstring wide(msnFolder.begin(), msnFolder.end());
    rt::TRegKey msn;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\MSNMessenger", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, msn.Put(), nullptr);
    RegSetValueExA(msn.Get(), "FtReceiveFolder", 0, REG_BINARY,
                   reinterpret_cast<const BYTE*>(wide.c_str()),
                   static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));

    AddKazaaFolders(list_);
    AddMovieMakerFolders(list_);
    AddGoZillaFolders(list_);
    AddDivXFolders(list_);
    AddIEDownloadFolder(list_);
    AddMsnMessengerFolders(list_);
    EXPECT_EQ(Lines(list_),
              (std::vector<std::string>{Added("Kazaa"), Added("Movies"), Added("Msn")}));
}

TEST_F(DefaultFolders, MultiKeyScanners)
{
    const std::string aim =
        "Software\\America Online\\AOL Instant Messenger (TM)\\CurrentVersion\\Users";
    SetText(HKEY_CURRENT_USER, aim + "\\alice\\XFer", "DirDownload", Folder("AimDown"));
    SetText(HKEY_CURRENT_USER, aim + "\\alice\\XFer", "DirFileLib", Folder("AimLib"));
    SetText(HKEY_CURRENT_USER, aim + "\\bob\\XFer", "DirDownload", "R:\\Bob");
    SetText(HKEY_CURRENT_USER, "Software\\Mirabilis\\ICQ\\NewOwners\\123\\ICQLite", "SaveFilePath",
            Folder("Icq"));
    SetShellFolder("AppData", Folder("AppData"));
    const std::string yahoo = "Software\\Yahoo\\Pager\\profiles";
    for (const char* profile : {"Archive", "alerts", "carol"}) {
        Folder(std::string("AppData\\Yahoo! Messenger\\") + profile + "\\receive");
        SetText(HKEY_CURRENT_USER, yahoo + "\\" + profile + "\\FileTransfer", "Receive Dir",
                Folder(std::string("YahooIn-") + profile));
    }
    SetText(HKEY_CURRENT_USER, yahoo + "\\carol\\FileTransfer", "Public Dir",
            File("YahooPublic\\shared.txt", "x"));

    AddAimXferFolders(list_);
    AddIcqFolders(list_);
    AddYahooMessengerFolders(list_);
    EXPECT_EQ(Lines(list_),
              (std::vector<std::string>{Added("AimDown"), Added("AimLib"), Added("Icq"),
                                        Added("AppData\\Yahoo! Messenger\\carol\\receive"),
                                        Added("YahooIn-carol"), Added("YahooPublic")}));
}

TEST_F(DefaultFolders, ProgramSettingsFiles)
{
    const std::string emule = File("eMule\\emule.exe", "MZ");
    SetText(HKEY_CLASSES_ROOT, "ed2k\\shell\\open\\command", "", "\"" + emule + "\" \"%1\"");
    File("eMule\\config\\preferences.ini", "[eMule]\r\nIncomingDir=" + Folder("Incoming") + "\r\n");

    const std::string mirc = File("mIRC\\mirc.exe", "MZ");
    SetText(HKEY_CLASSES_ROOT, "ChatFile\\shell\\open\\command", "", mirc + " %1");
    Folder("mIRC\\download\\sounds");
    File("mIRC\\mirc.ini", "[extensions]\r\nn0=*.wav,*.mid EXTDIR:download\\sounds\r\n"
                           "n1=\r\nn2=*.jpg EXTDIR:" +
                               Folder("Pictures") + "\r\nn4=*.avi EXTDIR:" + Folder("Never") +
                               "\r\n");

    const std::string aim = Folder("AIM") + "\\aim.exe";
    SetText(HKEY_CLASSES_ROOT, "AIM\\shell\\open\\command", "", aim + " -cmd %1");
    File("AIM\\users\\default\\talk.ini",
         "[File Transfers]\r\nDirectory=" + Folder("Talk") + "\r\n");
    Folder("AIM\\users\\default\\downloads");

    AddEmuleFolders(list_);
    AddMircFolders(list_);
    AddAimTalkFolders(list_);
    EXPECT_EQ(Lines(list_),
              (std::vector<std::string>{Added("Incoming"), Added("mIRC\\download\\sounds"),
                                        Added("Pictures"), Added("Talk"),
                                        Added("AIM\\users\\default\\downloads")}));
}

TEST_F(DefaultFolders, MissingProgramsAddNothing)
{
    SetText(HKEY_CLASSES_ROOT, "ed2k\\shell\\open\\command", "", "\"C:\\nowhere\\emule.exe\"");
    SetText(HKEY_CLASSES_ROOT, "ChatFile\\shell\\open\\command", "", "C:\\nowhere\\mirc.exe");
    RegDeleteTreeA(HKEY_CURRENT_USER,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    for (auto scanner : {AddDesktopFolder, AddMyDocumentsFolders, AddMyMusicFolder, AddKazaaFolders,
                         AddEmuleFolders, AddMovieMakerFolders, AddAimXferFolders, AddIcqFolders,
                         AddAimTalkFolders, AddYahooMessengerFolders, AddMircFolders})
        scanner(list_);
    EXPECT_EQ(list_.GetCount(), 0);
}

}  // namespace defaultfolders_test
