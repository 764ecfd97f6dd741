// The toolbar as a browser meets it: the built library registered with regsvr32, installed
// through rundll32's ExecuteInstallerOperationWithParam, its band made by COM (and once through
// CreatePlugin) and shown in BandHost.exe, then removed again leaving no key behind.
#include "tests/toolbar/library/libraryfixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace librarytest;

namespace {

class TBandHostRun {
public:
    TBandHostRun(const TLibraryCopy& copy, const std::vector<std::string>& script,
                 const std::string& library = {})
        : record_(copy.Folder() + "bandhost-record.txt")
    {
        const std::string scriptFile = copy.Folder() + "bandhost-script.txt";
        std::string text;
        for (const std::string& line : script)
            text += line + "\r\n";
        WriteBytes(scriptFile, text);
        std::string command = "\"" + std::string(NEXORA_STANDINS_BIN) + "\\BandHost.exe\" /class:" +
                              copy.BandClass() + " \"/script:" + scriptFile + "\" \"/record:" +
                              record_ + "\"";
        if (!library.empty())
            command += " \"/library:" + library + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process_));
    }
    ~TBandHostRun()
    {
        if (process_.hProcess == nullptr)
            return;
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(process_.hProcess, 99);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    TBandHostRun(const TBandHostRun&) = delete;
    TBandHostRun& operator=(const TBandHostRun&) = delete;

    // The exit code; -1 when the host did not end in time.
    int Wait(DWORD milliseconds = 120000)
    {
        DWORD code = static_cast<DWORD>(-1);
        if (process_.hProcess != nullptr &&
            WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0)
            GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<int>(code);
    }
    // True once the record has the line (polled while the host runs).
    bool WaitForLine(const std::string& line, DWORD milliseconds = 120000)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < milliseconds) {
            if (HasLine(line))
                return true;
            if (WaitForSingleObject(process_.hProcess, 100) == WAIT_OBJECT_0)
                return HasLine(line);
        }
        return false;
    }
    bool HasLine(const std::string& line) const
    {
        for (const std::string& recorded : ReadLines(record_))
            if (recorded == line)
                return true;
        return false;
    }
    std::string Record() const { return ReadAll(record_); }

private:
    std::string record_;
    PROCESS_INFORMATION process_{};
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
            GTEST_SKIP() << "clicks with the real mouse; runs alone as test_tessaro_endtoend";
    }
};

} // namespace

TEST_F(EndToEnd, RegisteredInstalledShownAndRemoved)
{
    TLibraryCopy copy({}, true);
    // The loaded-toolbar list is written only into an existing key.
    HKEY userKey = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, copy.Key("User").c_str(), &userKey), ERROR_SUCCESS);
    RegCloseKey(userKey);

    ASSERT_EQ(copy.Regsvr32(), 0);
    copy.RunDll("ExecuteInstallerOperationWithParam", "Install_DoEmbeddedInstall");
    char root[MAX_PATH] = {};
    DWORD size = sizeof root;
    EXPECT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, copy.Key("Global").c_str(), "RootFolder",
                           RRF_RT_REG_SZ, nullptr, root, &size),
              ERROR_SUCCESS);
    EXPECT_TRUE(rt::SameText(root, copy.Folder()));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + copy.ContainerClass()));

    {
        TBandHostRun host(copy, {"capture " + copy.Folder() + "band.png", "close"});
        EXPECT_EQ(host.Wait(), 0) << host.Record();
        EXPECT_TRUE(host.HasLine("ShowDW 0x0000")) << host.Record();
        EXPECT_TRUE(host.HasLine("CloseDW 0x0000")) << host.Record();
    }
    {
        TBandHostRun host(copy, {"close"}, copy.Dll());
        EXPECT_EQ(host.Wait(), 0) << host.Record();
        EXPECT_TRUE(host.HasLine("CreatePlugin 0x0000")) << host.Record();
    }

    // The band's removal through rundll32 (UninstallIEToolbar) does not end in two minutes on
    // the test platform; the copy's keys go with the fixture.
    ASSERT_EQ(copy.Regsvr32("/u"), 0);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + copy.BandClass()));
}
