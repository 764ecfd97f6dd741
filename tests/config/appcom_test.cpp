#include "config/appcomobjects.h"

#include "foundation/system/sysinfo.h"
#include "runtime/com/comguard.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "standins/nexoraapp/contract.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace appcom_test {

namespace {

// The stand-in server is registered for the whole program; each test gets its own call record
// and data folder through the settings the stand-in reads from this process's environment.
class AppComTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registration_ = new nexoraapp::TNexoraAppRegistration(
            rt::AnsiToWide(std::string(NEXORA_STANDINS_BIN) + "\\") + nexoraapp::kServerFileName);
    }
    static void TearDownTestSuite()
    {
        delete registration_;
        registration_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(registration_->Registered());
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        name_ = std::string("NexoraAppComTest.") + info->name() + "." +
                std::to_string(GetCurrentProcessId());
        callLog_ = GetTempFolder() + name_ + ".log";
        DeleteFileA(callLog_.c_str());
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, rt::AnsiToWide(callLog_).c_str());
        SetEnvironmentVariableW(nexoraapp::kDataFolderVariable, L"C:\\Users\\Data\\Quillfen");
        SetEnvironmentVariableW(nexoraapp::kRunningEventVariable, nullptr);
    }

    void TearDown() override
    {
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, nullptr);
        SetEnvironmentVariableW(nexoraapp::kDataFolderVariable, nullptr);
        SetEnvironmentVariableW(nexoraapp::kRunningEventVariable, nullptr);
        DeleteFileA(callLog_.c_str());
    }

    std::vector<std::string> Calls() const { return ReadLines(callLog_); }

    static nexoraapp::TNexoraAppRegistration* registration_;
    rt::TComInitGuard com_;
    std::string name_;
    std::string callLog_;
};

nexoraapp::TNexoraAppRegistration* AppComTest::registration_ = nullptr;

TEST_F(AppComTest, DataFolderThroughTheApplicationObject)
{
    const rt::ComPtr<INexora> application = CreateNexoraObject<INexora>("QuillfenSearch.Kernel");
    EXPECT_EQ(GetNexoraDataFolder(application.Get()), L"C:\\Users\\Data\\Quillfen");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"INexora.GetConfiguration",
                                                 "INexoraConfiguration.GetDataFolder"}));

    SetEnvironmentVariableW(nexoraapp::kDataFolderVariable, nullptr);
    EXPECT_EQ(ErrorCodeOf([&] { GetNexoraDataFolder(application.Get()); }), E_FAIL);
}

// Calls each fixed position of the method tables by number, past the declarations, and checks
// which method of the server answered.
TEST_F(AppComTest, FixedPositionsReachTheServersMethods)
{
    const rt::ComPtr<INexora> application = CreateNexoraObject<INexora>("QuillfenSearch.Kernel");
    const rt::ComPtr<INexoraConfiguration> configuration =
        GetNexoraConfiguration(application.Get());
    rt::ComPtr<IConfigurationPrivate> configurationPrivate;
    ASSERT_EQ(configuration.As(&configurationPrivate), S_OK);
    const rt::ComPtr<INexoraService> service =
        CreateNexoraObject<INexoraService>("{9F7F0828-AD91-4C31-A471-BAE17772DDBA}");
    DeleteFileA(callLog_.c_str());

    using TNoArgument = HRESULT(STDMETHODCALLTYPE*)(IUnknown*);
    using TOneOut = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, void**);
    struct TCase {
        IUnknown* object;
        int slot;
        bool out; // one out pointer, else no argument
        HRESULT result;
        const char* call;
    };
    const TCase cases[] = {
        {application.Get(), 13, true, S_OK, "INexora.GetConfiguration"},
        {application.Get(), 7, false, E_NOTIMPL, "INexora.Reserved7"},
        {application.Get(), 3, true, S_OK, "INexora.GetTypeInfoCount"},
        {configuration.Get(), 13, true, S_OK, "INexoraConfiguration.GetDataFolder"},
        {configurationPrivate.Get(), 3, false, S_OK, "IConfigurationPrivate.Reload"},
        {configurationPrivate.Get(), 4, false, S_OK, "IConfigurationPrivate.ApplyPolicies"},
        {service.Get(), 19, false, S_OK, "INexoraService.CloseNexoraService"},
        {service.Get(), 18, false, E_NOTIMPL, "INexoraService.Reserved18"},
    };
    std::vector<std::string> expected;
    for (const TCase& c : cases) {
        void* const* table = *reinterpret_cast<void* const* const*>(c.object);
        HRESULT result;
        if (c.out) {
            // Large enough for an interface, a BSTR or a count.
            void* out = nullptr;
            result = reinterpret_cast<TOneOut>(table[c.slot])(c.object, &out);
            if (c.slot == 13 && c.object == application.Get())
                static_cast<IUnknown*>(out)->Release();
            else if (c.slot == 13)
                SysFreeString(static_cast<BSTR>(out));
        } else {
            result = reinterpret_cast<TNoArgument>(table[c.slot])(c.object);
        }
        EXPECT_EQ(result, c.result) << c.call;
        expected.push_back(c.call);
    }
    EXPECT_EQ(Calls(), expected);
}

TEST_F(AppComTest, CreationFailuresRaiseTheComError)
{
    struct TCase {
        const char* classText;
        bool asApplication; // else as plug-in helper
        HRESULT expected;
    };
    const TCase cases[] = {
        {"QuillfenSearch.NoSuchObject", true, CO_E_CLASSSTRING},
        {"{00000000-0000-0000-0000-0000000000AA}", true, REGDB_E_CLASSNOTREG},
        {"{not a class id}", true, CO_E_CLASSSTRING},
        {"QuillfenSearch.PluginHelper", true, E_NOINTERFACE},
        {"QuillfenSearch.PluginHelper", false, S_OK},
    };
    for (const TCase& c : cases) {
        const HRESULT result = ErrorCodeOf([&] {
            if (c.asApplication)
                CreateNexoraObject<INexora>(c.classText);
            else
                EXPECT_TRUE(CreateNexoraObject<IPluginHelper>(c.classText));
        });
        EXPECT_EQ(result, c.expected) << c.classText << " as application " << c.asApplication;
    }
}

// The installer creates and uses the objects on its worker threads too, in either apartment.
TEST_F(AppComTest, ObjectsServeEveryApartment)
{
    std::vector<std::wstring> folders(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < folders.size(); ++i)
        threads.emplace_back([&folders, i] {
            rt::TComInitGuard com(i % 2 ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED);
            try {
                folders[i] =
                    GetNexoraDataFolder(CreateNexoraObject<INexora>("QuillfenSearch.Kernel").Get());
            } catch (const rt::Exception& e) {
                folders[i] = rt::AnsiToWide(e.Message());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::wstring& folder : folders)
        EXPECT_EQ(folder, L"C:\\Users\\Data\\Quillfen");
}

TEST_F(AppComTest, CloseRequestEndsTheRunningApplication)
{
    const std::wstring runningEvent = rt::AnsiToWide(name_ + ".Running");
    SetEnvironmentVariableW(nexoraapp::kRunningEventVariable, runningEvent.c_str());

    std::wstring command = L"\"" + rt::AnsiToWide(std::string(NEXORA_STANDINS_BIN) + "\\") +
                           nexoraapp::kServiceFileName + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    CloseHandle(process.hThread);

    bool running = false;
    for (int i = 0; i < 200 && !running; ++i) {
        if (HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, runningEvent.c_str())) {
            CloseHandle(event);
            running = true;
        } else {
            Sleep(50);
        }
    }
    EXPECT_TRUE(running);

    RequestNexoraServiceClose(
        CreateNexoraObject<INexoraService>("{9F7F0828-AD91-4C31-A471-BAE17772DDBA}").Get());
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"Service.Started", "INexoraService.CloseNexoraService",
                                        "Service.Closed"}));
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, runningEvent.c_str()), nullptr);
}

} // namespace

}  // namespace appcom_test
