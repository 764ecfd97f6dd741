// The software-update controller: when checks are due, where they go, and what they record; a
// forced check against the loopback server that delivers the usage report by its redirection.
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "network/nexorasoftwareupdaterctrl.h"
#include "network/reportingmanager.h"
#include "runtime/files/files.h"
#include "runtime/text/datetime.h"
#include "runtime/core/seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/network/networktest.h"
#include "tests/network/repositorytest.h"
#include "tests/network/updatertest.h"
#include "tests/testpaths.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cmath>

namespace updatercontroller_test {

namespace {

const std::string Kernel = "{C0000000-0000-0000-0000-00000000000C}";
const std::string StoreBase = "Software\\ControllerTest\\Store";
const std::string HighLevel = "Software\\ControllerTest";
const UINT Checked = WM_USER + 3;

// A window that keeps the controller's end-of-check messages.
class TResultWindow {
public:
    TResultWindow()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &Proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "UpdaterControllerTestWindow";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TResultWindow() { DestroyWindow(window_); }
    HWND Handle() const { return window_; }
    std::vector<std::pair<WPARAM, LPARAM>> results;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == Checked) {
            auto* self = reinterpret_cast<TResultWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
            self->results.emplace_back(wParam, lParam);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};

// Update information signed with the sample key pair's private half, which the program's key
// checks.
const TUpdateSigner& SampleSigner()
{
    static const TUpdateSigner signer(ReadAll(NexoraTestPath("NEXORA_SOURCE_DIR") +
                                              "\\samples\\keys\\SoftwareUpdatePrivate.key"));
    return signer;
}

void WriteApplicationRecord(int build)
{
    rt::TRegKey system;
    RegCreateKeyExA(HKEY_CURRENT_USER, (StoreBase + "\\kernel\\System").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, system.Put(), nullptr);
    WriteRegString(system.Get(), "AppId", Kernel);
    WriteRegDWord(system.Get(), "BuildNumber", build);
}

class UpdaterControllerTest : public ::testing::Test {
protected:
    UpdaterControllerTest() : redirect_(UniqueTestKey(), {HKEY_CURRENT_USER})
    {
        WriteApplicationRecord(100);
        settings_.KernelClassID = Kernel;
        settings_.ConfigKeyBase = StoreBase;
        settings_.HighLevelKeyPart = HighLevel;
        settings_.BrandingKeyPart = "Brand";
        settings_.ConfigKeyLocation = "SoftwareUpdater";
        settings_.GPOConfigKeyLocation = "Software\\Policies\\ControllerTest";
        settings_.Delay = 7;
        settings_.BuildNumber = 100;
        settings_.Language = "enu";
    }
    void ServeUpdates(int offeredBuild, const TUpdateSigner& signer = SampleSigner())
    {
        signed_ = signer.SignedFile(CatalogueXml(
            "", "<software guid='" + Kernel + "' version='" + std::to_string(offeredBuild) +
                    "' minbuildversion='1' maxbuildversion='500' name='Kernel'/>"));
        server_.Route("/files/info.ruf", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, signed_);
        });
    }

    double Today() const { return std::floor(rt::Date()); }

    TComScope com_;
    const rt::TScopedSeam<std::optional<bool>> uac_{SetUACEnabledOverride, true};
    TRegistryRedirect redirect_;
    TTestHttpServer server_;
    TSoftwareUpdaterCtrlSettings settings_;
    std::string signed_;
};

} // namespace

TEST_F(UpdaterControllerTest, ForcedCheckDeliversTheUsageReportAndRecordsTheUpdate)
{
    ServeUpdates(120);
    server_.Route("/report.aspx", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Respond(302, "", "Location: " + server_.Url("/files/info.ruf") + "\r\n");
    });
    std::string userId, reportRequest;
    bool activated = false;
    std::unique_ptr<TNexoraSoftwareUpdaterCtrl> controller;
    TInstallReportSettings report;
    report.StoreKey = HighLevel + "\\Brand\\User\\SUD";
    report.BrandingID = "BRAND7";
    report.UsageReportingEnabled = report.UserActivationReporting = true;
    report.UserSearchCountReporting = true;
    report.ReportingPage = "report.aspx";
    report.DefaultUpdateAddress = server_.Url("/files/");
    report.DefaultUpdateFile = "info.ruf";
    report.ReadUserID = [&] { return userId; };
    report.WriteUserID = [&](const std::string& id) { userId = id; };
    report.ReadUserActivated = [&] { return activated; };
    report.WriteUserActivated = [&](bool value) { activated = value; };
    report.StartForcedCheck = [&] { controller->CheckForUpdates(true, 0); };
    report.CheckRunning = [&] { return controller->Running(); };
    TNexora2MainAppReportingManager reporting(report);
    // Counted before the report: the report goes with the first count.
    settings_.UsageReportingEnabled = true;
    settings_.ReportingAddress = server_.Url("/");
    settings_.UsageReportQuery = [&] { return reporting.BuildQuery("SEARCH"); };
    settings_.OnUsageReportDelivered = [&] { reporting.DeleteScope("SEARCH"); };
    controller = std::make_unique<TNexoraSoftwareUpdaterCtrl>(settings_);
    TResultWindow window;
    controller->SetNotificationWindow(window.Handle());
    EXPECT_EQ(controller->Section().AppId(), Kernel);
    EXPECT_EQ(controller->Section().BuildNumber(), 100);

    reporting.SendInstallReport(true);
    EXPECT_FALSE(controller->Running());
    PumpUntil([&] { return !window.results.empty(); }, 3000);
    const auto requests = server_.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/report.aspx");
    EXPECT_NE(requests[0].target.find("&osp=2&osv=6.1.7601&"), std::string::npos);
    EXPECT_NE(requests[0].target.find("m=unknown%20install%20id&"), std::string::npos)
        << requests[0].target;
    EXPECT_TRUE(controller->Section().UpdateAvailable());
    EXPECT_EQ(controller->Section().LastSoftwareUpdate(), Today());
    TSoftwareComponentItem stored;
    ASSERT_TRUE(controller->ReadUpdateData(stored));
    EXPECT_EQ(stored.GUID, Kernel);
    EXPECT_EQ(stored.Version, 120);
    // Stored as the object writer streams the item (a list of named values), scrambled.
    rt::TMemoryStream scrambled, streamed;
    ASSERT_TRUE(controller->Section().ReadBinaryValue("UpdateData", scrambled));
    ASSERT_TRUE(controller->Section().EncoderClass()()->Decode(scrambled, streamed));
    const std::string bytes(static_cast<const char*>(streamed.Memory()),
                            static_cast<size_t>(streamed.Size()));
    EXPECT_EQ(bytes.substr(0, 2), "\x01\x04") << bytes.substr(0, 40);
    EXPECT_NE(bytes.find("GUID"), std::string::npos);
    ASSERT_EQ(window.results.size(), 1u);
    EXPECT_EQ(window.results[0], std::make_pair(WPARAM(0), LPARAM(1)));
    // The delivered report's counters are gone.
    EXPECT_EQ(reporting.BuildQuery("SEARCH").find("m=unknown"), std::string::npos);
}

TEST_F(UpdaterControllerTest, FailedRetrievalMovesTheLastCheckBack)
{
    settings_.DefaultUpdateAddress = server_.Url("/missing/");
    settings_.DefaultUpdateFile = "info.ruf";
    TNexoraSoftwareUpdaterCtrl controller(settings_);
    TResultWindow window;
    controller.SetNotificationWindow(window.Handle());
    controller.Section().SetUpdateAvailable(true);
    controller.CheckForUpdates(true, 9);
    ASSERT_TRUE(controller.Running());
    controller.CheckForUpdates(true, 5); // ignored while running, no message either
    ASSERT_TRUE(PumpUntil([&] { return !controller.Running(); }));
    PumpUntil([&] { return !window.results.empty(); }, 3000);
    EXPECT_TRUE(controller.CheckFailed());
    EXPECT_FALSE(controller.Section().UpdateAvailable());
    EXPECT_EQ(controller.Section().LastSoftwareUpdate(), Today() - 2);
    ASSERT_EQ(window.results.size(), 1u);
    EXPECT_EQ(window.results[0], std::make_pair(WPARAM(9), LPARAM(0)));
    EXPECT_FALSE(controller.CheckDue()); // due again after 7 - 2 days
    // The failure four and five days ago.
    controller.Section().SetLastSoftwareUpdate(Today() - 4 - 2);
    EXPECT_FALSE(controller.CheckDue());
    controller.Section().SetLastSoftwareUpdate(Today() - 5 - 2);
    EXPECT_TRUE(controller.CheckDue());
}

// A temporary folder and a pending update whose names hold letters the code page lacks: the
// controller's own folder is made in the temporary folder (in its short form) and goes with it;
// the pending package goes by the name the registry keeps, and the file that the code page's
// nearest letters name instead, beside it, stays.
TEST_F(UpdaterControllerTest, FoldersAndFilesOutsideTheCodePage)
{
    TTestFolder scratch;
    const std::wstring temp = scratch.WPath() + L"J\u00fcrgen \u6771\u4eac";
    const std::wstring pendingFolder = scratch.WPath() + L"\u014csaka";
    const std::wstring pending = pendingFolder + L"\\nxrsutmp\\Setup.exe";
    const std::string nearest = rt::WideToAnsi(pending);
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr))
        << "the host's file names cannot hold these letters (the tests run with LC_CTYPE=C.UTF-8)";
    ASSERT_TRUE(CreateDirectoryW(pendingFolder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((pendingFolder + L"\\nxrsutmp").c_str(), nullptr));
    ASSERT_EQ(nearest.find('?'), std::string::npos) << nearest;
    WriteBytes(rt::WideToAnsi(scratch.WPath()) + "Osaka\\nxrsutmp\\Setup.exe", "the user's");
    ASSERT_EQ(ReadAll(nearest), "the user's");
    ASSERT_TRUE(rt::TKernelHandle(CreateFileW(pending.c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
    rt::TRegKey store;
    RegCreateKeyExA(HKEY_CURRENT_USER, (HighLevel + "\\Brand\\SoftwareUpdater").c_str(), 0, nullptr,
                    0, KEY_ALL_ACCESS, nullptr, store.Put(), nullptr);
    RegSetValueExW(store.Get(), L"SoftwareUpdateFile", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(pending.c_str()),
                   static_cast<DWORD>((pending.size() + 1) * sizeof(wchar_t)));

    std::string own;
    {
        const TTemporaryFolderOverride tempOverride(temp + L"\\");
        TNexoraSoftwareUpdaterCtrl controller(settings_);
        own = controller.Updater().TemporaryFolder();
        std::string shortTemp;
        ASSERT_TRUE(TryAnsiPath(temp + L"\\", shortTemp));
        EXPECT_EQ(own, shortTemp + "nxrsutmp\\");
        EXPECT_TRUE(rt::DirectoryExists(own)) << own;
        EXPECT_EQ(controller.Section().SoftwareUpdateFile(), "");
    }
    EXPECT_FALSE(rt::DirectoryExists(own)) << own;
    EXPECT_EQ(GetFileAttributesW(pending.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW((pendingFolder + L"\\nxrsutmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadAll(nearest), "the user's");
}

// A temporary folder that the narrow calls cannot name (letters outside the code page, no short
// form): the controller has no folder of its own, and a check fails without writing the update
// information anywhere else, the current folder included.
TEST_F(UpdaterControllerTest, NoTemporaryFolderNoDownload)
{
    ServeUpdates(120);
    settings_.DefaultUpdateAddress = server_.Url("/files/");
    settings_.DefaultUpdateFile = "info.ruf";
    TTestFolder scratch;
    const std::wstring missing = scratch.WPath() + L"\u6771\u4eac\\";
    const std::string current = scratch.Path() + "current";
    ASSERT_TRUE(CreateDirectoryA(current.c_str(), nullptr));
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, saved);
    SetCurrentDirectoryA(current.c_str());
    {
        const TTemporaryFolderOverride tempOverride(missing);
        TNexoraSoftwareUpdaterCtrl controller(settings_);
        EXPECT_EQ(controller.Updater().TemporaryFolder(), "");
        controller.CheckForUpdates(true, 0);
        EXPECT_TRUE(PumpUntil([&] { return !controller.Running(); }));
        EXPECT_TRUE(controller.CheckFailed());
        EXPECT_FALSE(controller.Section().UpdateAvailable());
    }
    SetCurrentDirectoryA(saved);
    EXPECT_FALSE(rt::FileExists(current + "\\info.ruf"));
    EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The controller's temporary folder is made new: a folder found at its name is another's and
// stays, a name that reads as free but cannot be made (a link to nothing) gives the next; with no
// name to be made the folder is the system's temporary folder itself, which stays too.
TEST_F(UpdaterControllerTest, TheTemporaryFolderIsMadeNewOrIsTheSystemsOwn)
{
    TTestFolder scratch;
    const struct {
        const char* name;
        int refused;     // links to nothing from "nxrsutmp(1)" on
        std::string own; // below the temporary folder
    } cases[] = {{"another's folder, then a name refused", 1, "nxrsutmp(2)\\"},
                 {"every name refused", kNumberedNameTries - 1, ""}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string temp = scratch.Path() + "Temp" + std::to_string(++n) + "\\";
        ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
        // Links to nothing at the numbered names, and another's folder at the name itself.
        ASSERT_TRUE(installertest::MakeHostLinksToNothingAtNumberedNames(temp, "nxrsutmp", "",
                                                                         c.refused + 1));
        ASSERT_TRUE(installertest::RemoveHostLinksIn(temp, "nxrsutmp"));
        ASSERT_TRUE(CreateDirectoryA((temp + "nxrsutmp").c_str(), nullptr));
        WriteBytes(temp + "nxrsutmp\\theirs.txt", "theirs");
        std::string own;
        {
            const TTemporaryFolderOverride tempOverride(rt::AnsiToWide(temp));
            TNexoraSoftwareUpdaterCtrl controller(settings_);
            own = controller.Updater().TemporaryFolder();
            EXPECT_EQ(own, temp + c.own);
        }
        EXPECT_EQ(rt::DirectoryExists(own), c.own.empty()) << own;
        EXPECT_EQ(ReadAll(temp + "nxrsutmp\\theirs.txt"), "theirs");
        EXPECT_TRUE(installertest::RemoveHostLinksIn(temp, "nxrsutmp*"));
    }
}

TEST_F(UpdaterControllerTest, WhenACheckIsDue)
{
    TNexoraSoftwareUpdaterCtrl controller(settings_);
    TResultWindow window;
    controller.SetNotificationWindow(window.Handle());
    TNexoraUpdaterConfigSection& section = controller.Section();
    section.SetLastSoftwareUpdate(Today() - 6);
    EXPECT_FALSE(controller.CheckDue());
    controller.CheckForUpdates(false, 3);
    EXPECT_FALSE(controller.Running());
    PumpUntil([&] { return !window.results.empty(); }, 2000);
    ASSERT_EQ(window.results.size(), 1u); // a request without a check still answers
    EXPECT_EQ(section.LastSoftwareUpdate(), Today() - 6);
    section.SetLastSoftwareUpdate(Today() - 7);
    EXPECT_TRUE(controller.CheckDue());

    // Switched off: no check, even when none was ever made; the switch is read first.
    section.SetLastSoftwareUpdate(0);
    section.SetSoftwareUpdateEnabled(false);
    EXPECT_TRUE(controller.CheckDue());
    controller.CheckForUpdates(true, 4);
    EXPECT_FALSE(controller.Running());
    EXPECT_EQ(section.LastSoftwareUpdate(), 0.0);
    section.SetSoftwareUpdateEnabled(true);
    settings_.DisableSoftwareUpdate = true;
    TNexoraSoftwareUpdaterCtrl disabled(settings_);
    EXPECT_FALSE(disabled.SoftwareUpdateEnabled());
}

TEST_F(UpdaterControllerTest, AUserWhoMayNotManageUpdatesRecordsNothing)
{
    const auto uac = rt::ScopedSeam(SetUACEnabledOverride, false);
    const auto administrator = rt::ScopedSeam(SetUserAdministratorOverride, false);
    ServeUpdates(120);
    settings_.DefaultUpdateAddress = server_.Url("/files/");
    settings_.DefaultUpdateFile = "info.ruf";
    TNexoraSoftwareUpdaterCtrl controller(settings_);
    controller.CheckForUpdates(true, 0);
    ASSERT_TRUE(PumpUntil([&] { return !controller.Running(); }));
    EXPECT_FALSE(controller.CheckFailed());
    EXPECT_FALSE(controller.Section().UpdateAvailable());
    EXPECT_EQ(controller.Section().AppId(), "");
    rt::TRegKey key;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (HighLevel + "\\Brand\\SoftwareUpdater").c_str(), 0,
                            KEY_READ, key.Put()),
              ERROR_SUCCESS);
}

// A download that another program holds open cannot be deleted when the next check clears the
// sources: it stays (the restart takes nothing from the temporary folder), and the controller
// makes no further check in this run.
TEST_F(UpdaterControllerTest, AHeldDownloadEndsTheChecksOfTheRun)
{
    ServeUpdates(120);
    settings_.DefaultUpdateAddress = server_.Url("/files/");
    settings_.DefaultUpdateFile = "info.ruf";
    TTestFolder scratch;
    const TTemporaryFolderOverride tempOverride(scratch.WPath());
    TNexoraSoftwareUpdaterCtrl controller(settings_);
    TResultWindow window;
    controller.SetNotificationWindow(window.Handle());
    const std::string download = controller.Updater().TemporaryFolder() + "info.ruf";
    controller.CheckForUpdates(true, 1);
    ASSERT_TRUE(PumpUntil([&] { return !controller.Running(); }));
    ASSERT_TRUE(rt::FileExists(download)) << download;
    EXPECT_FALSE(controller.Updater().DeletionDeferred());

    {
        // Held without delete sharing.
        const rt::TKernelHandle held(CreateFileA(download.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                 nullptr));
        ASSERT_TRUE(held);
        controller.CheckForUpdates(true, 2);
        ASSERT_TRUE(PumpUntil([&] { return !controller.Running(); }));
        EXPECT_TRUE(rt::FileExists(download));
        EXPECT_TRUE(controller.Updater().DeletionDeferred());
    }

    // Let go of now, the file is still not cleared: the next check ends at once, unasked.
    PumpUntil([&] { return window.results.size() >= 2; }, 3000);
    const size_t requests = server_.Requests().size();
    window.results.clear();
    controller.CheckForUpdates(true, 3);
    EXPECT_FALSE(controller.Running());
    PumpUntil([&] { return !window.results.empty(); }, 3000);
    ASSERT_EQ(window.results.size(), 1u);
    EXPECT_EQ(window.results[0].first, WPARAM(3));
    EXPECT_EQ(server_.Requests().size(), requests);
    EXPECT_TRUE(rt::FileExists(download));
}

TEST_F(UpdaterControllerTest, AFileSignedWithAnotherKeyIsNoUpdate)
{
    const TUpdateSigner other;
    ServeUpdates(120, other);
    settings_.DefaultUpdateAddress = server_.Url("/files/");
    settings_.DefaultUpdateFile = "info.ruf";
    TNexoraSoftwareUpdaterCtrl controller(settings_);
    TNotifyRecorder recorder(30011, 30011);
    controller.CheckForUpdates(true, 0);
    ASSERT_TRUE(PumpUntil([&] { return !controller.Running(); }));
    EXPECT_EQ(recorder.Count(30011), 1);
    EXPECT_FALSE(controller.Section().UpdateAvailable());
}

// The program's own key is the sample pair's public half, whatever the branding holds: it
// checks what the sample private key signed.
TEST_F(UpdaterControllerTest, TheProgramsKeyChecksWhatTheSampleKeySigned)
{
    const std::string source = NexoraTestPath("NEXORA_SOURCE_DIR");
    const std::string sampleKey = ReadAll(source + "\\samples\\keys\\SoftwareUpdate.key");
    ASSERT_EQ(SampleSigner().PublicKey(), sampleKey);
    ServeUpdates(120);
    settings_.DefaultUpdateAddress = server_.Url("/files/");
    settings_.DefaultUpdateFile = "info.ruf";
    TNexoraSoftwareUpdaterCtrl controller(settings_);
    rt::TStringStream provided("left over");
    controller.ProvideKey(provided);
    EXPECT_EQ(provided.DataString(), sampleKey);
    TNotifyRecorder recorder(30011, 30011);
    controller.CheckForUpdates(true, 0);
    ASSERT_TRUE(PumpUntil([&] { return !controller.Running(); }));
    EXPECT_EQ(recorder.Count(30011), 0);
    EXPECT_TRUE(controller.Section().UpdateAvailable());
}

// The key is the build's setting: a program built with another key (updatekeychild) refuses what
// the sample key signed and takes what its own pair signed.
TEST(UpdateKeySetting, AProgramBuiltWithAnotherKeyRefusesTheSampleSignature)
{
    TComScope com;
    TTestFolder folder;
    const std::string keys =
        NexoraTestPath("NEXORA_SOURCE_DIR") + "\\tests\\network\\updatekeychild\\";
    const TUpdateSigner other(ReadAll(keys + "OtherUpdatePrivate.key"));
    ASSERT_EQ(other.PublicKey(), ReadAll(keys + "OtherUpdate.key"));
    ASSERT_NE(other.PublicKey(), SampleSigner().PublicKey());
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string child = rt::ExtractFilePath(self) + "updatekeychild.exe";
    const std::string xml = CatalogueXml(ComponentXml("guid='{A}' version='4'"));
    const struct {
        const char* name;
        std::string bytes;
        int exitCode;
    } cases[] = {{"sample.ruf", SampleSigner().SignedFile(xml), 1},
                 {"other.ruf", other.SignedFile(xml), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.Path() + c.name;
        WriteBytes(file, c.bytes);
        EXPECT_EQ(RunChildProcess("\"" + child + "\" \"" + file + "\"", folder.Path() + "out.txt"),
                  c.exitCode)
            << ReadAll(folder.Path() + "out.txt");
    }
}

// The controller's temporary folder goes only where it is named: one reached through a link one
// or two levels above it stays, and so does a folder of another name.
TEST(UpdaterTemporaryFolder, RemovedOnlyWhereItIsNamed)
{
    TTestFolder scratch;
    const std::string outside = scratch.Path() + "outside";
    for (const char* name : {"\\nxrsutmp1", "\\deep\\nxrsutmp2"})
        ASSERT_EQ(SHCreateDirectoryExA(nullptr, (outside + name).c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(CreateDirectoryA((scratch.Path() + "nxrsutmp3").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((scratch.Path() + "other").c_str(), nullptr));
    ASSERT_TRUE(installertest::MakeHostLink(outside, scratch.Path() + "via"));
    const struct {
        std::string folder;
        bool gone;
    } cases[] = {{scratch.Path() + "via\\nxrsutmp1", false},
                 {scratch.Path() + "via\\deep\\nxrsutmp2\\", false},
                 {scratch.Path() + "nxrsutmp3", true},
                 {scratch.Path() + "other", false}};
    for (const auto& c : cases) {
        RemoveUpdaterTemporaryFolder(c.folder);
        EXPECT_EQ(rt::DirectoryExists(c.folder), !c.gone) << c.folder;
    }
    EXPECT_TRUE(rt::DirectoryExists(outside + "\\nxrsutmp1"));
    EXPECT_TRUE(rt::DirectoryExists(outside + "\\deep\\nxrsutmp2"));
    EXPECT_TRUE(installertest::RemoveHostLinkByHost(scratch.Path() + "via"));
}

}  // namespace updatercontroller_test
