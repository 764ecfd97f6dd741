// Detection of the folder-store client, Thunderbird and the address book from registry keys and
// files written by the tests.
#include "mail/mailclients.h"
#include "tests/mail/dbxbuilder.h"
#include "tests/mail/mailfixtures.h"

#include <gtest/gtest.h>

namespace mailclients_test {

namespace {

class MailClients : public ::testing::Test {
protected:
    void SetVersion(const std::string& current)
    {
        roots_.PutString(true, "SOFTWARE\\Microsoft\\Outlook Express\\Version Info", "Current",
                         current);
    }
    void PutMozilla(const std::string& name, const std::string* pathToExe)
    {
        roots_.PutKey(true, "SOFTWARE\\Mozilla\\" + name + "\\bin");
        if (pathToExe != nullptr)
            roots_.PutString(true, "SOFTWARE\\Mozilla\\" + name + "\\bin", "PathToExe", *pathToExe);
    }

    TTestFolder folder_;
    TRegistryRoots roots_;
};

TEST_F(MailClients, OutlookExpressVersionTable)
{
    struct TCase {
        const char* Current;
        int32_t Index;
        bool AtLeast;
        bool Expected;
    };
    const TCase cases[] = {
        {"6,0,2900,5512", 0, true, true},  {"5,50,4133,2400", 0, true, true},
        {"6,0,2900,5512", 1, true, false}, {"6,0,2900,5512", 2, false, true},
        {"5,5", 1, false, true},           {"5,50", 1, false, false},
        {"x,y", 0, true, false},           {"6", 2, true, true},
        {"6,0", 3, true, false},
    };
    EXPECT_FALSE(IsOutlookExpressVersion(0, true));
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Current) + " row " + std::to_string(c.Index));
        SetVersion(c.Current);
        EXPECT_EQ(IsOutlookExpressVersion(c.Index, c.AtLeast), c.Expected);
    }
}

TEST_F(MailClients, OutlookExpressMailNeedsTheDefaultStoresFolderFile)
{
    SetVersion("6,0,2900,5512");
    EXPECT_FALSE(IsOutlookExpressMailAvailable());
    roots_.PutString(false, "Identities\\{A}", "Username", "Main Identity");
    roots_.PutString(false, "Identities", "Default User ID", "{A}");
    const std::string store = folder_.Folder("Store");
    roots_.PutString(false, "Identities\\{A}\\Software\\Microsoft\\Outlook Express\\5.0",
                     "Store Root", store + "\\");
    EXPECT_FALSE(IsOutlookExpressMailAvailable());
    folder_.Write("Store\\Folders.dbx", TDbxBuilder().Bytes());
    EXPECT_TRUE(IsOutlookExpressMailAvailable());
    SetVersion("4,72");
    EXPECT_FALSE(IsOutlookExpressMailAvailable());
}

TEST_F(MailClients, ThunderbirdKeysAreSearchedFromTheLast)
{
    EXPECT_FALSE(IsThunderbirdInstalled());
    const std::string exe = folder_.Write("tb\\thunderbird.exe", "");
    const std::string missing = folder_.Path() + "\\gone\\thunderbird.exe";
    PutMozilla("Mozilla Thunderbird 2.0", &exe);
    // Later keys: a Firefox key and one whose file is missing move the search on.
    PutMozilla("Mozilla Firefox 3.0", &exe);
    PutMozilla("Mozilla Thunderbird 3.0", &missing);
    EXPECT_TRUE(IsThunderbirdInstalled());
    // A Thunderbird key without the value ends the search.
    PutMozilla("Mozilla Thunderbird 9.0", nullptr);
    EXPECT_FALSE(IsThunderbirdInstalled());
}

TEST_F(MailClients, ThunderbirdMailNeedsTheDefaultProfile)
{
    const std::string exe = folder_.Write("tb\\thunderbird.exe", "");
    PutMozilla("Mozilla Thunderbird 2.0", &exe);
    roots_.SetAppData(folder_.Path());
    EXPECT_FALSE(IsThunderbirdMailAvailable());
    folder_.Folder("Thunderbird\\Profiles\\x.default");
    folder_.Write("Thunderbird\\profiles.ini",
                  "[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/x.default\r\n");
    EXPECT_TRUE(IsThunderbirdMailAvailable());
    EXPECT_TRUE(IsThunderbirdContactsAvailable());
}

TEST_F(MailClients, AddressBookLibraryPath)
{
    EXPECT_EQ(GetWabDllPath(), "");
    EXPECT_FALSE(IsWindowsAddressBookAvailable());
    folder_.Write("wab32.dll", "");
    SetEnvironmentVariableA("NEXORA_WAB_FOLDER", folder_.Path().c_str());
    roots_.PutString(true, "Software\\Microsoft\\WAB\\DllPath", "",
                     "%NEXORA_WAB_FOLDER%\\wab32.dll", REG_EXPAND_SZ);
    EXPECT_EQ(GetWabDllPath(), folder_.Path() + "\\wab32.dll");
    EXPECT_TRUE(IsWindowsAddressBookAvailable());
    roots_.PutString(true, "Software\\Microsoft\\WAB\\DllPath", "", "C:\\gone\\wab32.dll");
    EXPECT_FALSE(IsWindowsAddressBookAvailable());
    SetEnvironmentVariableA("NEXORA_WAB_FOLDER", nullptr);
}

} // namespace

}  // namespace mailclients_test
