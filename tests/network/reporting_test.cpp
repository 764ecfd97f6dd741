// Usage reporting: the counter store, the report query and the once-per-user installation
// report.
#include "network/reportingmanager.h"
#include "foundation/system/timetools.h"
#include "runtime/text/datetime.h"
#include "tests/network/networktest.h"
#include "tests/network/updatertest.h"

#include <gtest/gtest.h>

#include <random>

namespace reporting_test {

namespace {

const std::string StoreKey = "Software\\ReportingTest\\SUD";

struct TUserValues {
    std::string userId;
    bool activated = false;
    int checks = 0;
};

TInstallReportSettings Settings(TUserValues& user)
{
    TInstallReportSettings settings;
    settings.StoreKey = StoreKey;
    settings.BrandingID = "BRAND7";
    settings.GlobalBrandingID = "BRAND7";
    settings.UsageReportingEnabled = true;
    settings.UserActivationReporting = true;
    settings.UserSearchCountReporting = true;
    settings.ReportingPage = "report.aspx";
    settings.DefaultUpdateAddress = "http://updates.example/a b/";
    settings.DefaultUpdateFile = "info.ruf";
    settings.FileVersion = "3.1.0.2";
    settings.BuildNumber = "2400";
    settings.ReadUserID = [&user] { return user.userId; };
    settings.WriteUserID = [&user](const std::string& id) { user.userId = id; };
    settings.ReadUserActivated = [&user] { return user.activated; };
    settings.WriteUserActivated = [&user](bool value) { user.activated = value; };
    settings.StartForcedCheck = [&user] { ++user.checks; };
    return settings;
}

std::string TodayUtc()
{
    int year = 0, month = 0, day = 0;
    rt::DecodeDate(NowUtc(), year, month, day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    return text;
}

std::string StoredValue(const TReportingManager& manager, const std::string& scope,
                        const std::string& shortName)
{
    const std::string key = StoreKey + "\\" + manager.EncodeName(scope);
    char value[256] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), manager.EncodeName(shortName).c_str(),
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "<missing>";
    return value;
}

} // namespace

TEST(Reporting, AFreshUserGetsAnIdentityAndReportsOnce)
{
    TRegistryRedirect redirect(UniqueTestKey(), {HKEY_CURRENT_USER});
    TUserValues user;
    user.activated = true; // a new identity reports again all the same
    TNexora2MainAppReportingManager manager(Settings(user));
    EXPECT_EQ(user.userId.size(), 38u);
    EXPECT_EQ(manager.InstallId(), user.userId);
    EXPECT_FALSE(manager.Sent());
    manager.SendInstallReport(false);
    manager.SendInstallReport(false);
    EXPECT_EQ(user.checks, 1);
    EXPECT_TRUE(user.activated);
    EXPECT_EQ(StoredValue(manager, "SEARCH", "m"), "unknown install id");

    // A known identity that already reported stays quiet.
    TNexora2MainAppReportingManager again(Settings(user));
    EXPECT_TRUE(again.Sent());
    again.SendInstallReport(false);
    EXPECT_EQ(user.checks, 1);
}

TEST(Reporting, CountersAndTheirQuery)
{
    TRegistryRedirect redirect(UniqueTestKey(), {HKEY_CURRENT_USER});
    TUserValues user;
    user.userId = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    user.activated = true;
    TNexora2MainAppReportingManager manager(Settings(user));
    ASSERT_TRUE(manager.Sent());
    manager.Increment("SEARCH", "ALL");
    manager.Increment("SEARCH", "ALL");
    EXPECT_EQ(user.checks, 0);
    EXPECT_EQ(StoredValue(manager, "SEARCH", "ca"), "2");
    EXPECT_EQ(StoredValue(manager, "SEARCH", "d"), TodayUtc());
    EXPECT_EQ(manager.GetShortName("all"), "all");
    EXPECT_EQ(manager.GetShortName("ALL"), "ca");

    const std::string url = manager.BuildQuery("SEARCH");
    const std::string prefix = "report.aspx?v=3102|2400|BRAND7&u=" + user.userId + "&";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    EXPECT_EQ(url.find("osp="), std::string::npos);
    const std::string counters = url.substr(prefix.size(), url.find("&r=") + 1 - prefix.size());
    EXPECT_TRUE(counters == "d=" + TodayUtc() + "&ca=2&" ||
                counters == "ca=2&d=" + TodayUtc() + "&")
        << counters;
    const size_t r = url.find("&r=") + 1;
    const size_t i = url.find("i=", r);
    EXPECT_EQ(url.substr(r, i - r), "r=http://updates.example/a%20b/&");
    const std::string query = url.substr(url.find('?') + 1, i - url.find('?') - 1);
    EXPECT_EQ(url.substr(i), "i=" + std::to_string(manager.CheckValue(query)) + "&f=/info.ruf");

    manager.DeleteScope("SEARCH");
    const std::string empty = manager.BuildQuery("SEARCH");
    EXPECT_NE(empty.find("&u=" + user.userId + "&r="), std::string::npos) << empty;
    for (const char* field : {"v=", "&u=", "&r=", "&i=", "&f="})
        EXPECT_NE(empty.find(field), std::string::npos) << field;
}

TEST(Reporting, InstallationReportCarriesTheSystemVersion)
{
    TRegistryRedirect redirect(UniqueTestKey(), {HKEY_CURRENT_USER});
    TUserValues user;
    std::string query;
    TInstallReportSettings settings = Settings(user);
    TNexora2MainAppReportingManager* self = nullptr;
    settings.StartForcedCheck = [&] { query = self->BuildQuery("SEARCH"); };
    TNexora2MainAppReportingManager manager(settings);
    self = &manager;
    manager.Increment("SEARCH", "FILES"); // sends the report first
    EXPECT_NE(query.find("&osp=2&osv=6.1.7601&"), std::string::npos) << query;
    EXPECT_NE(query.find("m=unknown install id&"), std::string::npos) << query;
    EXPECT_EQ(manager.BuildQuery("SEARCH").find("osp="), std::string::npos);
}

TEST(Reporting, CheckValueAndNameCoding)
{
    TReportingManager manager;
    manager.CheckValueOffset = 32;
    EXPECT_EQ(manager.CheckValue("a=b&"), ('a' - 32) + 0 + ('b' - 32) + 0);
    EXPECT_EQ(manager.CheckValue(std::string(40, '\x20' + 0)), 0);
    EXPECT_EQ(manager.CheckValue(std::string(3, '\x10')), -48);
    EXPECT_EQ(manager.CheckValue(std::string(20, 'z')), (20 * ('z' - 32)) % 1024);
    for (const char* name : {"SEARCH", "ca", "", "a longer name with blanks"})
        EXPECT_EQ(manager.DecodeName(manager.EncodeName(name)), name);
    // Stored names are outside input: anything decodes to a text or to nothing.
    std::mt19937 random(4114);
    for (int round = 0; round < 2000; ++round) {
        std::string coded(random() % 40, '\0');
        for (char& c : coded)
            c = "0123456789ABCDEFabcdefxyz-"[random() % 26];
        const std::string decoded = manager.DecodeName(coded);
        ASSERT_LE(decoded.size(), coded.size() / 2) << coded;
    }
}

}  // namespace reporting_test
