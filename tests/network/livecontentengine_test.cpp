#include "foundation/core/errorlog.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "network/repository/checkforupdatethread.h"
#include "network/repository/livecontentengine.h"
#include "network/repository/repositorydefinitionloader.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/network/networktest.h"
#include "tests/network/repositorytest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace livecontentengine_test {

namespace {

using rt::ComPtr;

// Records what the engine tells it, and on which thread.
class TRecordingListener
    : public rt::TInterfacedObject<IFileRepositoryUpdateListener, IFileRepositoryNoUpdateListener> {
public:
    HRESULT STDMETHODCALLTYPE RepositoryUpdated() override { return Record("updated"); }
    HRESULT STDMETHODCALLTYPE RepositoryNotUpdated() override { return Record("not updated"); }

    std::vector<std::string> events;
    std::vector<DWORD> threads;

private:
    HRESULT Record(const char* what)
    {
        events.push_back(what);
        threads.push_back(GetCurrentThreadId());
        return S_OK;
    }
};

class TUpdateOnlyListener : public rt::TInterfacedObject<IFileRepositoryUpdateListener> {
public:
    HRESULT STDMETHODCALLTYPE RepositoryUpdated() override
    {
        ++updates;
        return S_OK;
    }
    int updates = 0;
};

// A listener that fails loudly; the others must still hear of the check.
class TThrowingListener : public rt::TInterfacedObject<IFileRepositoryUpdateListener> {
public:
    HRESULT STDMETHODCALLTYPE RepositoryUpdated() override { throw std::runtime_error("boom"); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registryKey = "Software\\NexoraTests\\Repository-" + rt::GUIDToString(rt::CreateGUID());
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, registryKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        RegCloseKey(key);
        mutexName = W("NexoraTestRepository-" + rt::GUIDToString(rt::CreateGUID()));
        Serve("/def", [this](const TTestHttpRequest& request, TTestHttpConnection& c) {
            std::lock_guard<std::mutex> guard(lock);
            if (notModified && request.HasHeader("If-Modified-Since"))
                c.Respond(304, "");
            else
                c.Respond(200, definition);
        });
        engine = NewEngine();
        recorder = rt::MakeComObject<TRecordingListener>();
        engine->AddListener(recorder.Get());
    }

    void TearDown() override
    {
        engine->Uninitialize();
        RegDeleteTreeA(HKEY_CURRENT_USER, registryKey.c_str());
    }

    ComPtr<TLiveContentEngine> NewEngine(LONG delay = 0, const std::string& key = {})
    {
        auto made = rt::MakeComObject<TLiveContentEngine>(true, TTestSigner::Shared().PublicKey());
        const std::wstring update = updateFolder.empty() ? W(Update()) : updateFolder;
        made->Initialize(L"", update.c_str(), W(server.Url("/def")).c_str(), L"repository.def",
                         mutexName.c_str(), delay, W(key.empty() ? registryKey : key).c_str());
        return made;
    }

    std::string Update() const { return folder.Path() + "content\\"; }

    void Serve(const std::string& path, TTestHttpHandler handler)
    {
        server.Route(path, std::move(handler));
    }
    void ServeFile(const std::string& path, const std::string& body, int status = 200)
    {
        server.Route(path, [body, status](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(status, body);
        });
    }
    void Publish(const std::string& bytes)
    {
        std::lock_guard<std::mutex> guard(lock);
        definition = bytes;
    }

    // Starts a check and waits for its listeners.
    std::string RunCheck(ILiveContentEngine* which = nullptr)
    {
        size_t before = recorder->events.size();
        EXPECT_EQ((which ? which : engine.Get())->StartUpdate(), S_OK);
        if (!PumpUntil([&] { return recorder->events.size() > before; }, 20000))
            return "no answer";
        return recorder->events.back();
    }

    int Requests(const std::string& path)
    {
        int count = 0;
        for (const TTestHttpRequest& r : server.Requests())
            count += r.path == path;
        return count;
    }

    double RegistryTime(const char* name)
    {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        double value = 0;
        if (registry.TryOpenKey(registryKey) && registry.TryReadFloat(name, value))
            return value;
        return 0;
    }

    std::string Read(const wchar_t* name)
    {
        ComPtr<IStream> stream;
        if (engine->OpenFile(name, stream.GetAddressOf()) != S_OK)
            return "<none>";
        return ReadStream(stream.Get());
    }

    TComScope com;
    TTestFolder folder;
    TTestHttpServer server;
    std::mutex lock;
    std::string definition;
    bool notModified = false;
    std::string registryKey;
    std::wstring mutexName;
    std::wstring updateFolder; // with its trailing backslash; empty: Update()
    ComPtr<TLiveContentEngine> engine;
    ComPtr<TRecordingListener> recorder;
};

std::vector<TTestFile> Files(const TTestHttpServer& server, int versionA, const std::string& a,
                             int versionB, const std::string& b)
{
    return {{"a.txt", server.Url("/files/%FILENAME%"), versionA, a},
            {"sub\\b.txt", server.Url("/files/b"), versionB, b}};
}

TEST_F(EngineTest, InstallsVersionsAndTellsListenersOnTheirThread)
{
    // shared-state: private shared:pending_renames (nothing holds the update folder: it goes at once)
    ServeFile("/files/a.txt", "alpha");
    ServeFile("/files/b", "beta");
    auto updateOnly = rt::MakeComObject<TUpdateOnlyListener>();
    auto throwing = rt::MakeComObject<TThrowingListener>();
    engine->AddListener(throwing.Get());
    engine->AddListener(updateOnly.Get());
    Publish(TTestSigner::Shared().Sign(DefinitionXml(1, Files(server, 1, "alpha", 1, "beta"))));

    EXPECT_EQ(RunCheck(), "updated");
    EXPECT_EQ(recorder->threads.back(), GetCurrentThreadId());
    EXPECT_TRUE(PumpUntil([&] { return updateOnly->updates == 1; }));
    EXPECT_EQ(Read(L"a.txt"), "<none>"); // served only after the reload
    EXPECT_EQ(engine->ReloadCurrentVersion(), S_OK);
    EXPECT_EQ(Read(L"a.txt"), "alpha");
    EXPECT_EQ(Read(L"sub\\b.txt"), "beta");
    EXPECT_TRUE(Exists(Update() + "1\\VersionSentinel.lck"));
    EXPECT_FALSE(Exists(Update() + "Temp"));
    double lastUpdate = RegistryTime(kLastUpdateValueName);
    EXPECT_GT(lastUpdate, 0);
    EXPECT_EQ(RegistryTime(kLastCheckValueName), lastUpdate);
    EXPECT_FALSE(server.Requests()[0].HasHeader("If-Modified-Since"));

    // Version 2 changes b only: a is copied from version 1, b downloaded.
    ServeFile("/files/b", "beta 2");
    server.ClearRequests();
    Publish(TTestSigner::Shared().Sign(DefinitionXml(2, Files(server, 1, "alpha", 2, "beta 2"))));
    EXPECT_EQ(RunCheck(), "updated");
    EXPECT_EQ(Requests("/files/a.txt"), 0);
    EXPECT_EQ(Requests("/files/b"), 1);
    EXPECT_TRUE(server.Requests()[0].HasHeader("If-Modified-Since"));
    EXPECT_EQ(engine->ReloadCurrentVersion(), S_OK);
    EXPECT_EQ(Read(L"a.txt"), "alpha");
    EXPECT_EQ(Read(L"sub\\b.txt"), "beta 2");
    EXPECT_FALSE(Exists(Update() + "1")); // purged
    EXPECT_EQ(engine->CheckIntegrity(), S_OK);

    // Not modified: only the check time moves; the listener without the second interface hears
    // nothing.
    notModified = true;
    server.ClearRequests();
    lastUpdate = RegistryTime(kLastUpdateValueName);
    double lastCheck = RegistryTime(kLastCheckValueName);
    Sleep(20);
    EXPECT_EQ(RunCheck(), "not updated");
    EXPECT_EQ(RegistryTime(kLastUpdateValueName), lastUpdate);
    EXPECT_GT(RegistryTime(kLastCheckValueName), lastCheck);
    EXPECT_EQ(Requests("/files/b"), 0);
    EXPECT_FALSE(Exists(Update() + "Temp"));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(updateOnly->updates, 2);

    engine->RemoveListener(recorder.Get());
    engine->DeleteRepository();
    EXPECT_FALSE(Exists(Update()));
}

// Update folders whose names hold letters the code page lacks: a version is downloaded, built in
// its staging folder and moved into place there. A folder that the code page's nearest letters
// name instead, beside it, is the user's and stays as it was.
TEST_F(EngineTest, UpdateFoldersOutsideTheCodePage)
{
    ServeFile("/files/a.txt", "alpha");
    ServeFile("/files/b", "beta");
    Publish(TTestSigner::Shared().Sign(DefinitionXml(1, Files(server, 1, "alpha", 1, "beta"))));
    struct Case {
        const wchar_t* name;
        bool nearestNamesAFolder; // else the code page gives "?"
    };
    for (const Case& c : {Case{L"J\u00fcrgen \u6771\u4eac", false}, Case{L"\u014csaka", true}}) {
        const std::wstring base = folder.WPath() + c.name;
        SCOPED_TRACE(rt::UTF8Encode(base));
        ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr))
            << "the host's file names cannot hold these letters (the tests run with "
               "LC_CTYPE=C.UTF-8)";
        const std::string nearest = rt::WideToAnsi(base);
        ASSERT_EQ(nearest.find('?') == std::string::npos, c.nearestNamesAFolder) << nearest;
        if (c.nearestNamesAFolder)
            WriteBytes(nearest + "\\keep.txt", "the user's");

        engine->Uninitialize();
        updateFolder = base + L"\\content\\";
        engine = NewEngine();
        engine->AddListener(recorder.Get());
        EXPECT_EQ(RunCheck(), "updated");
        EXPECT_EQ(engine->ReloadCurrentVersion(), S_OK);
        EXPECT_EQ(Read(L"a.txt"), "alpha");
        EXPECT_EQ(Read(L"sub\\b.txt"), "beta");
        EXPECT_NE(GetFileAttributesW((updateFolder + L"1\\sub\\b.txt").c_str()),
                  INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesW((updateFolder + L"Temp").c_str()), INVALID_FILE_ATTRIBUTES);
        if (c.nearestNamesAFolder) {
            std::vector<std::string> left;
            ForEachFolderEntry(nearest,
                               [&left](const std::string& name, bool) { left.push_back(name); });
            EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
            EXPECT_EQ(ReadAll(nearest + "\\keep.txt"), "the user's");
        }
    }
}

TEST_F(EngineTest, ChecksThatInstallNothing)
{
    ServeFile("/files/a.txt", "alpha");
    ServeFile("/files/b", "beta");
    ServeFile("/files/broken", "not what the digest says");
    const auto& signer = TTestSigner::Shared();
    Publish(signer.Sign(DefinitionXml(1, Files(server, 1, "alpha", 1, "beta"))));
    ASSERT_EQ(RunCheck(), "updated");
    engine->ReloadCurrentVersion();

    auto broken = Files(server, 2, "alpha 2", 1, "beta");
    broken[0].url = server.Url("/files/broken");
    auto notFound = Files(server, 2, "alpha", 2, "beta");
    notFound[1].url = server.Url("/files/nowhere");
    auto localFile = Files(server, 2, "alpha", 2, "beta");
    localFile[0].url = "file:///C:/windows/win.ini";
    std::string unsignedXml = DefinitionXml(2, Files(server, 1, "alpha", 1, "beta"));
    struct Case {
        const char* what;
        std::string definition;
        bool movesLastUpdate;
    };
    const Case cases[] = {
        {"same version", signer.Sign(DefinitionXml(1, Files(server, 1, "alpha", 1, "beta"))), true},
        {"file fails its digest", signer.Sign(DefinitionXml(2, broken)), false},
        {"file not found", signer.Sign(DefinitionXml(2, notFound)), false},
        {"file from a local address", signer.Sign(DefinitionXml(2, localFile)), false},
        {"unsigned definition", unsignedXml, false},
        {"unreadable definition", "garbage", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Publish(c.definition);
        WriteBytes(folder.Path() + "marker", "x");
        double lastUpdate = RegistryTime(kLastUpdateValueName);
        Sleep(20);
        EXPECT_EQ(RunCheck(), "not updated");
        EXPECT_EQ(RegistryTime(kLastUpdateValueName) > lastUpdate, c.movesLastUpdate);
        EXPECT_FALSE(Exists(Update() + "2"));
        EXPECT_FALSE(Exists(Update() + "temp_2"));
        EXPECT_FALSE(Exists(Update() + "Temp"));
        EXPECT_EQ(engine->ReloadCurrentVersion(), S_FALSE);
        EXPECT_EQ(Read(L"a.txt"), "alpha");
    }
}

// A download beyond its bound installs nothing and leaves nothing staged, and nothing past the
// bound is ever held, in memory or in the staging folder: a definition that announces
// 3,000,000,000 bytes or sends more than its 16 MB, a file that announces as much or sends more
// than the file bound (lowered here).
TEST_F(EngineTest, DownloadsBeyondTheirBoundInstallNothing)
{
    ServeFile("/files/a.txt", "alpha");
    ServeFile("/files/b", "beta");
    const auto& signer = TTestSigner::Shared();
    Publish(signer.Sign(DefinitionXml(1, Files(server, 1, "alpha", 1, "beta"))));
    ASSERT_EQ(RunCheck(), "updated");
    engine->ReloadCurrentVersion();

    constexpr int64_t kFileBound = 64 * 1024;
    const auto fileBound = rt::ScopedSeam(SetRepositoryFileSizeOverride, kFileBound);
    const std::string announced =
        "HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\nConnection: close\r\n\r\n";
    const std::string unannounced = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    const std::string big(size_t(kFileBound) + 1, 'z');
    server.Route("/files/announced", [&](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Send(announced + "alpha 2");
    });
    server.Route("/files/big", [&](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Send(unannounced + big);
    });
    auto withFile = [&](const std::string& path, const std::string& content) {
        auto files = Files(server, 2, content, 1, "beta");
        files[0].url = server.Url(path);
        return signer.Sign(DefinitionXml(2, files));
    };
    const std::string good = signer.Sign(DefinitionXml(2, Files(server, 2, "alpha", 1, "beta")));
    struct Case {
        const char* what;
        std::string head;       // the answer's status and headers
        std::string definition; // its body
        int64_t bound;
    };
    const Case cases[] = {
        {"definition announced too large", announced, good, kMaxDefinitionSize},
        {"definition sent too large", unannounced,
         PaddedXml(good, size_t(kMaxDefinitionSize) + 65536), kMaxDefinitionSize},
        {"file announced too large", unannounced, withFile("/files/announced", "alpha 2"),
         kFileBound},
        {"file sent too large", unannounced, withFile("/files/big", big), kFileBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Route("/def", [&](const TTestHttpRequest&, TTestHttpConnection& connection) {
            connection.Send(c.head + c.definition);
        });
        TDataSizeRecorder sizes;
        EXPECT_EQ(RunCheck(), "not updated");
        EXPECT_LE(sizes.Largest(), c.bound);
        EXPECT_FALSE(Exists(Update() + "2"));
        EXPECT_FALSE(Exists(Update() + "Temp"));
        EXPECT_EQ(engine->ReloadCurrentVersion(), S_FALSE);
        EXPECT_EQ(Read(L"a.txt"), "alpha");
    }
}

TEST_F(EngineTest, DefinitionMayMoveTheAddressToTheWebOnly)
{
    const auto& signer = TTestSigner::Shared();
    ServeFile("/files/a.txt", "alpha");
    ServeFile("/files/b", "beta");
    ServeFile("/moved", signer.Sign(DefinitionXml(1, Files(server, 1, "alpha", 1, "beta"))));
    // Version 1 names a local address: ignored, the next check asks the configured one.
    std::string local =
        DefinitionXml(1, Files(server, 1, "alpha", 1, "beta"), "file:///C:/somewhere/%filename%");
    Publish(signer.Sign(local));
    ASSERT_EQ(RunCheck(), "updated");
    server.ClearRequests();
    EXPECT_EQ(RunCheck(), "not updated");
    EXPECT_EQ(Requests("/def"), 1);

    Publish(
        signer.Sign(DefinitionXml(2, Files(server, 1, "alpha", 1, "beta"), server.Url("/moved"))));
    ASSERT_EQ(RunCheck(), "updated");
    ASSERT_EQ(engine->ReloadCurrentVersion(), S_OK);
    server.ClearRequests();
    EXPECT_EQ(RunCheck(), "not updated");
    EXPECT_EQ(Requests("/moved"), 1);
    EXPECT_EQ(Requests("/def"), 0);
}

// The staging folder is made new: a folder found at its name is another's and stays, and the
// check stages in the next name. When no name can be made (a link to nothing at each) the check
// downloads nothing and ends with an entry in the error log naming the folder it wanted.
TEST_F(EngineTest, TheStagingFolderIsMadeNewOrTheCheckSaysItCouldNotBe)
{
    ServeFile("/files/a.txt", "alpha");
    ServeFile("/files/b", "beta");
    Publish(TTestSigner::Shared().Sign(DefinitionXml(1, Files(server, 1, "alpha", 1, "beta"))));
    const std::string staging = Update() + "Temp";
    ASSERT_TRUE(CreateDirectoryA(Update().c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(staging.c_str(), nullptr));
    WriteBytes(staging + "\\theirs.txt", "theirs");
    EXPECT_EQ(RunCheck(), "updated");
    EXPECT_EQ(engine->ReloadCurrentVersion(), S_OK);
    EXPECT_EQ(Read(L"a.txt"), "alpha");
    EXPECT_EQ(ReadAll(staging + "\\theirs.txt"), "theirs");
    EXPECT_FALSE(Exists(staging + "(1)"));

    ASSERT_TRUE(DeleteFileA((staging + "\\theirs.txt").c_str()));
    ASSERT_TRUE(RemoveDirectoryA(staging.c_str()));
    ASSERT_TRUE(installertest::MakeHostLinksToNothingAtNumberedNames(Update(), "Temp", "",
                                                                     kNumberedNameTries));
    const int entries = GetErrorLogCount();
    server.ClearRequests();
    EXPECT_EQ(RunCheck(), "not updated");
    EXPECT_EQ(Requests("/def"), 0);
    rt::TStringList log;
    CopyErrorLog(log);
    ASSERT_EQ(log.Count(), entries + 1);
    const std::string entry = log.Strings(entries);
    EXPECT_EQ(entry.rfind("Error:\tThe update's staging folder could not be made\r\n", 0), 0u)
        << entry;
    EXPECT_NE(entry.find("\r\nDescription:\t" + staging + "\r\n"), std::string::npos) << entry;
    EXPECT_TRUE(installertest::RemoveHostLinksIn(Update(), "Temp*"));
}

TEST_F(EngineTest, DelayAndMissingRegistryKey)
{
    ServeFile("/files/a.txt", "alpha");
    ServeFile("/files/b", "beta");
    Publish(TTestSigner::Shared().Sign(DefinitionXml(1, Files(server, 1, "alpha", 1, "beta"))));
    engine->Uninitialize();
    engine = NewEngine(24);
    engine->AddListener(recorder.Get());
    EXPECT_EQ(RunCheck(), "updated");
    // Checked a moment ago: not due for a day, unless forced.
    server.ClearRequests();
    EXPECT_EQ(engine->StartUpdate(), S_OK);
    engine->WaitForUpdate();
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Requests("/def"), 0);
    size_t before = recorder->events.size();
    EXPECT_EQ(engine->ForceUpdate(), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return recorder->events.size() > before; }));
    EXPECT_EQ(Requests("/def"), 1);

    // Without the key every check is due and asks for the whole definition.
    engine->Uninitialize();
    engine = NewEngine(24, "Software\\NexoraTests\\NoSuchKey");
    engine->AddListener(recorder.Get());
    server.ClearRequests();
    EXPECT_EQ(RunCheck(), "not updated");
    EXPECT_EQ(RunCheck(), "not updated");
    ASSERT_EQ(Requests("/def"), 2);
    EXPECT_FALSE(server.Requests()[1].HasHeader("If-Modified-Since"));
}

TEST_F(EngineTest, OneCheckAtATime)
{
    Serve("/slow", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Pause(500);
        std::lock_guard<std::mutex> guard(lock);
        c.Respond(200, definition);
    });
    Publish("garbage");
    engine->Uninitialize();
    engine = rt::MakeComObject<TLiveContentEngine>(true, TTestSigner::Shared().PublicKey());
    engine->Initialize(L"", W(Update()).c_str(), W(server.Url("/slow")).c_str(), L"repository.def",
                       mutexName.c_str(), 0, W(registryKey).c_str());
    engine->AddListener(recorder.Get());
    EXPECT_EQ(engine->StartUpdate(), S_OK);
    EXPECT_EQ(engine->StartUpdate(), S_OK);
    // An engine on another thread finds the mutex taken.
    std::thread other([this] {
        TComScope threadCom;
        auto second = NewEngine();
        EXPECT_EQ(second->StartUpdate(), S_OK);
        second->WaitForUpdate();
        second->Uninitialize();
    });
    other.join();
    EXPECT_TRUE(PumpUntil([&] { return !recorder->events.empty(); }));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(recorder->events.size(), 1u);
}

TEST_F(EngineTest, UninitializeStopsARunningCheck)
{
    // Answers after 20 s, unless the test has ended by then.
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    Serve("/stalled", [answered](const TTestHttpRequest&, TTestHttpConnection& c) {
        if (!c.Pause(20000))
            return;
        *answered = true;
        c.Respond(200, "late");
    });
    engine->Uninitialize();
    engine = rt::MakeComObject<TLiveContentEngine>(true, TTestSigner::Shared().PublicKey());
    engine->Initialize(L"", W(Update()).c_str(), W(server.Url("/stalled")).c_str(),
                       L"repository.def", mutexName.c_str(), 0, W(registryKey).c_str());
    engine->AddListener(recorder.Get());
    EXPECT_EQ(engine->StartUpdate(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Requests("/stalled") == 1; }));
    EXPECT_EQ(engine->Uninitialize(), S_OK);
    EXPECT_FALSE(*answered) << "the check was waited for";
    EXPECT_TRUE(PumpUntil([&] { return !recorder->events.empty(); }));
    EXPECT_EQ(recorder->events.back(), "not updated");
    EXPECT_FALSE(Exists(Update() + "Temp\\repository.def"));
}

// Run in a child process by the next test: holds the named mutex until told to let go.
TEST(MutexHolder, Hold)
{
    char name[200];
    if (GetEnvironmentVariableA("NEXORA_TEST_HOLD_MUTEX", name, sizeof name) == 0)
        GTEST_SKIP() << "only run as the helper process";
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(name) + "-ready").c_str());
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, (std::string(name) + "-release").c_str());
    SetEvent(ready);
    WaitForSingleObject(release, 30000);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    CloseHandle(ready);
    CloseHandle(release);
}

TEST_F(EngineTest, AnotherProcessHoldingTheMutexSkipsTheCheck)
{
    const std::string name = rt::WideToAnsi(mutexName);
    rt::TKernelHandle ready(CreateEventA(nullptr, TRUE, FALSE, (name + "-ready").c_str()));
    rt::TKernelHandle release(CreateEventA(nullptr, TRUE, FALSE, (name + "-release").c_str()));
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string command = "\"" + std::string(exe) + "\" --gtest_filter=MutexHolder.Hold";
    SetEnvironmentVariableA("NEXORA_TEST_HOLD_MUTEX", name.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE,
                                  CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    const DWORD startError = started ? 0 : GetLastError();
    SetEnvironmentVariableA("NEXORA_TEST_HOLD_MUTEX", nullptr);
    ASSERT_TRUE(started) << "error " << startError;
    rt::TKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
    ASSERT_EQ(WaitForSingleObject(ready.Get(), 20000), WAIT_OBJECT_0);

    Publish("garbage");
    EXPECT_EQ(engine->StartUpdate(), S_OK);
    engine->WaitForUpdate();
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(Requests("/def"), 0);

    SetEvent(release.Get());
    EXPECT_EQ(WaitForSingleObject(processHandle.Get(), 20000), WAIT_OBJECT_0);
    // Once the other process let go (the mutex is abandoned or released), checks run again.
    EXPECT_EQ(RunCheck(), "not updated");
    EXPECT_EQ(Requests("/def"), 1);
}

} // namespace

}  // namespace livecontentengine_test
