// The engine exports of the built Tessaro.dll, bound by name as the installer binds them. Each
// test copies the library into a folder of its own beside a branding package, so that the
// library's process-wide branding manager reads that package, and frees it at the end.
#include "config/toolbarcominterfaces.h"
#include "foundation/files/filetools.h"
#include "runtime/core/seam.h"
#include "toolbar/host/engineexports.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "network/repository/livecontentengineinterface.h"
#include "tests/network/httpserver.h"
#include "tests/network/repositorytest.h"
#include "tests/brandingpackage.h"
#include "tests/toolbar/engine/enginetestsupport.h"
#include "tests/testpaths.h"

#include <gtest/gtest.h>

#include <set>

namespace engineexports_test {

namespace {

using rt::ComPtr;

using TCreateComponentEngineProc = void(STDMETHODCALLTYPE*)(const wchar_t*, const wchar_t*,
                                                            ILiveContentEngine*, HRESULT*,
                                                            const wchar_t*, IComponentEngine**);

const char kToolbar[] = R"(<CONFIG>
  <VALUE NAME="Source" VALUE="%1"/>
  <GLOBALEVENT TYPE="OnLoad"><ACTION COMMAND="SetValue">
    <PARAM NAME="Loaded" VALUE="yes"/></ACTION></GLOBALEVENT>
  <CONTROL TYPE="Button" ID="Search"/>
</CONFIG>)";
const char kPreferences[] = R"(<CONFIG><VALUE NAME="Preferences" VALUE="%1"/></CONFIG>)";

std::string Fill(const char* text, const std::string& value)
{
    std::string filled = text;
    filled.replace(filled.find("%1"), 2, value);
    return filled;
}

// The new files named like the exports' temporary definition copies ("Tem*.tmp").
std::set<std::string> TempConfigFiles()
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "Tem*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

class EngineExports : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        key_ = "Software\\NexoraTests\\EngineExports-" + rt::GUIDToString(rt::CreateGUID());
        mutex_ = "NexoraTestExports-" + rt::GUIDToString(rt::CreateGUID());
        CreateDirectoryA(Lib().c_str(), nullptr);
        const std::string built =
            NexoraTestPath("NEXORA_BUILD_DIR") + "\\toolbar\\host\\Tessaro.dll";
        ASSERT_TRUE(CopyFileA(built.c_str(), (Lib() + "Tessaro.dll").c_str(), FALSE)) << built;
    }
    void TearDown() override
    {
        if (library_)
            FreeLibrary(library_);
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        EngineTest::TearDown();
    }

    std::string Lib() const { return folder_.Path() + "lib\\"; }
    std::string Repository() const { return folder_.Path() + "repository\\"; }

    // The branding package beside the library; key: the repository's public key, or none.
    void Brand(const std::string& extra = {}, const std::string* key = &Signer().PublicKey())
    {
        TBrandingFiles files{{"ApplicationCore.ini",
                              "[ApplicationCore]\r\nFileRepositoryBaseFolder=\"" + Repository() +
                                  "\"\r\nFileRepositoryUpdateBaseFolder=\"" + folder_.Path() +
                                  "update\\\"\r\nFileRepositoryUpdaterMutexName=\"" + mutex_ +
                                  "\"\r\nUserToolbarConfigKeyLocation=\"" + key_ +
                                  "\\Repository\"\r\nBaseToolbarKeyLocation=\"" + key_ +
                                  "\\Toolbar\"\r\nBaseToolbarGPOKeyLocation=\"" + key_ +
                                  "\\Policies\"\r\nBarConfigFileName=\"BrandToolbar.xml\"\r\n"
                                  "PreferencesConfigFileName=\"BrandPreferences.xml\"\r\n"
                                  // The library's start-up offers its band under this class.
                                  "TessaroClassID=\"" +
                                  rt::GUIDToString(rt::CreateGUID()) + "\"\r\n" + extra}};
        if (key)
            files["Keys\\ContentRepository.key"] = *key;
        WriteBrandingFolder(Lib().substr(0, Lib().size() - 1), files);
    }

    static const TTestSigner& Signer() { return TTestSigner::Shared(); }

    // Version 1 of the repository with the given files (name -> content), signed or not.
    void Publish(const std::map<std::string, std::string>& contents, bool sign = true,
                 const std::string& url = {})
    {
        std::vector<TTestFile> files;
        for (const auto& [name, content] : contents)
            files.push_back({name, "http://127.0.0.1/" + name, 1, content});
        const std::string xml = DefinitionXml(1, files, url);
        WriteBytes(Repository() + "1\\VersionDefinition.xml", sign ? Signer().Sign(xml) : xml);
        for (const TTestFile& f : files)
            WriteBytes(Repository() + "1\\" + f.name, f.content);
    }
    void PublishDefinitions()
    {
        Publish({{"Toolbar.xml", Fill(kToolbar, "given")},
                 {"Preferences.xml", Fill(kPreferences, "given")},
                 {"BrandToolbar.xml", Fill(kToolbar, "brand")},
                 {"BrandPreferences.xml", Fill(kPreferences, "brand")},
                 {"Broken.xml", "<CONFIG><VALUE"}});
    }

    // The library's live-content engine over a repository that holds the definitions.
    void OpenRepository(ComPtr<ILiveContentEngine>& live)
    {
        Brand("DisableLCEUpdate=\"-1\"\r\n");
        PublishDefinitions();
        ASSERT_EQ(GetLive(live), S_OK);
    }

    void* Bind(const char* name)
    {
        if (!library_)
            library_ = LoadLibraryA((Lib() + "Tessaro.dll").c_str());
        EXPECT_NE(library_, nullptr);
        return library_ ? reinterpret_cast<void*>(GetProcAddress(library_, name)) : nullptr;
    }
    HRESULT GetLive(ComPtr<ILiveContentEngine>& engine)
    {
        auto get = reinterpret_cast<TGetLiveContentEngineProc>(Bind("GetLiveContentEngine"));
        EXPECT_NE(get, nullptr);
        return get ? get(engine.ReleaseAndGetAddressOf()) : E_FAIL;
    }
    HRESULT GetEngine(const wchar_t* toolbar, const wchar_t* preferences, ILiveContentEngine* live,
                      ComPtr<IComponentEngine>& engine)
    {
        auto get = reinterpret_cast<TGetComponentEngineProc>(Bind("GetComponentEngine"));
        EXPECT_NE(get, nullptr);
        return get ? get(toolbar, preferences, L"Main", live, engine.ReleaseAndGetAddressOf())
                   : E_FAIL;
    }

    // The named value through the engine's "GetValue" action, as the installer runs actions.
    static std::string Value(IComponentEngine* engine, const wchar_t* name)
    {
        ComPtr<toolbarcom::IPropertyList> parameters;
        EXPECT_EQ(engine->CreatePropertyList(parameters.GetAddressOf()), S_OK);
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(name);
        parameters->Add(rt::TBStr(std::wstring_view(L"ValueName")).Get(), text);
        VariantClear(&text);
        VARIANT result;
        VariantInit(&result);
        const HRESULT answer = engine->ExecuteAction(
            rt::TBStr(std::wstring_view(L"GetValue")).Get(), parameters.Get(), &result);
        std::string value = "<failed>";
        if (answer == S_OK && result.vt == VT_BSTR)
            value = rt::WideToAnsi(result.bstrVal ? result.bstrVal : L"");
        VariantClear(&result);
        return value;
    }

    TTestFolder folder_;
    std::string key_;
    std::string mutex_;
    HMODULE library_ = nullptr;
};

TEST_F(EngineExports, LiveContentEngineChecksItsRepositoryWithTheBrandingsKey)
{
    const std::string otherKey = TTestSigner().PublicKey();
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        bool sign;
        const std::string* key;
        bool broken;
        HRESULT expected;
        const char* trace;
    };
    const std::map<std::string, std::string> files{{"a.txt", "alpha"}};
    const char* kIntegrity = "trace 1 File repository integrity check failed.";
    const Case cases[] = {
        {"good", files, true, &Signer().PublicKey(), false, S_OK, nullptr},
        {"a listed file missing", files, true, &Signer().PublicKey(), true, E_FAIL, kIntegrity},
        {"unsigned", files, false, &Signer().PublicKey(), false, E_FAIL, kIntegrity},
        {"signed for another key", files, true, &otherKey, false, E_FAIL, kIntegrity},
        {"branding without the key", files, true, nullptr, false, E_FAIL, kIntegrity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (library_)
            FreeLibrary(library_);
        library_ = nullptr;
        RemoveTree(Repository().substr(0, Repository().size() - 1));
        Brand("DisableLCEUpdate=\"-1\"\r\n", c.key);
        Publish(c.files, c.sign);
        if (c.broken)
            DeleteFileA((Repository() + "1\\a.txt").c_str());
        ComPtr<ILiveContentEngine> live;
        const size_t tracedBefore = Traces().size();
        EXPECT_EQ(GetLive(live), c.expected);
        const std::string traced = Traces().substr(tracedBefore);
        EXPECT_EQ(traced.find(c.trace ? c.trace : "trace 1"), c.trace ? 0 : std::string::npos)
            << traced;
        // Handed out also on failure: the caller holds the reference already.
        ASSERT_TRUE(live);
        ComPtr<IStream> stream;
        EXPECT_EQ(live->OpenFile(L"a.txt", stream.GetAddressOf()) == S_OK && stream,
                  c.expected == S_OK);
        if (stream) {
            EXPECT_EQ(ReadStream(stream.Get()), "alpha");
        }
        live->Uninitialize();
    }
}

TEST_F(EngineExports, TheUpdateCheckStartsUnlessTheBrandingDisablesIt)
{
    TTestHttpServer server;
    server.Route("/def",
                 [](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(404, ""); });
    for (const bool disabled : {true, false}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        if (library_)
            FreeLibrary(library_);
        library_ = nullptr;
        server.ClearRequests();
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        Brand(disabled ? "DisableLCEUpdate=\"-1\"\r\n" : "DisableLCEUpdate=\"0\"\r\n");
        Publish({{"a.txt", "alpha"}}, true, server.Url("/def"));
        ComPtr<ILiveContentEngine> live;
        ASSERT_EQ(GetLive(live), S_OK);
        PumpUntil([&] { return !server.Requests().empty(); }, disabled ? 1500 : 20000);
        EXPECT_EQ(server.Requests().empty(), disabled);
        live->Uninitialize();
    }
}

TEST_F(EngineExports, ComponentEngineFromTheRepositoryRunsActionsAndFinalizes)
{
    ComPtr<ILiveContentEngine> live;
    ASSERT_NO_FATAL_FAILURE(OpenRepository(live));
    const auto before = TempConfigFiles();

    ComPtr<IComponentEngine> engine;
    ASSERT_EQ(GetEngine(L"Toolbar.xml", L"Preferences.xml", live.Get(), engine), S_OK);
    ASSERT_TRUE(engine);
    EXPECT_EQ(Value(engine.Get(), L"Source"), "given");
    EXPECT_EQ(Value(engine.Get(), L"Preferences"), "given");
    ComPtr<IUnknown> controls;
    EXPECT_EQ(engine->GetControls(controls.GetAddressOf()), S_OK);
    EXPECT_EQ(TempConfigFiles(), before); // the copies are gone
    EXPECT_EQ(engine->Finalize(), S_OK);
    engine.Reset();

    // A toolbar name the repository lacks: the branding's two files, even though the given
    // preferences name exists.
    ASSERT_EQ(GetEngine(L"Missing.xml", L"Preferences.xml", live.Get(), engine), S_OK);
    EXPECT_EQ(Value(engine.Get(), L"Source"), "brand");
    EXPECT_EQ(Value(engine.Get(), L"Preferences"), "brand");
    EXPECT_EQ(engine->Finalize(), S_OK);
    engine.Reset();
    EXPECT_EQ(TempConfigFiles(), before);
    live->Uninitialize();
}

TEST_F(EngineExports, AFailedStartHandsOutNoComponentEngine)
{
    ComPtr<ILiveContentEngine> live;
    ASSERT_NO_FATAL_FAILURE(OpenRepository(live));
    const auto before = TempConfigFiles();
    struct Case {
        const char* what;
        const wchar_t* toolbar;
        const wchar_t* preferences;
    };
    const Case cases[] = {
        {"toolbar definition does not load", L"Broken.xml", L"Preferences.xml"},
        {"preferences definition does not load", L"Toolbar.xml", L"Broken.xml"},
        {"preferences file missing", L"Toolbar.xml", L"Nowhere.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IComponentEngine> engine;
        EXPECT_EQ(GetEngine(c.toolbar, c.preferences, live.Get(), engine), E_FAIL);
        EXPECT_FALSE(engine);
        EXPECT_EQ(TempConfigFiles(), before);
    }
    ComPtr<IComponentEngine> engine;
    EXPECT_EQ(GetEngine(L"Toolbar.xml", L"Preferences.xml", nullptr, engine), E_FAIL);
    EXPECT_FALSE(engine);
    live->Uninitialize();
}

// The toolbar form's export hands the engine out also when start-up fails.
TEST_F(EngineExports, CreateComponentEngineReturnsTheEngineWithItsStartResult)
{
    Brand("DisableLCEUpdate=\"-1\"\r\n");
    WriteBytes(folder_.Path() + "toolbar.xml", Fill(kToolbar, "file"));
    WriteBytes(folder_.Path() + "preferences.xml", Fill(kPreferences, "file"));
    WriteBytes(folder_.Path() + "broken.xml", "<CONFIG><VALUE");
    auto create = reinterpret_cast<TCreateComponentEngineProc>(Bind("CreateComponentEngine"));
    ASSERT_NE(create, nullptr);
    const std::wstring toolbar = W(folder_.Path() + "toolbar.xml");
    const std::wstring preferences = W(folder_.Path() + "preferences.xml");
    const std::wstring broken = W(folder_.Path() + "broken.xml");

    HRESULT started = E_UNEXPECTED;
    ComPtr<IComponentEngine> engine;
    create(toolbar.c_str(), preferences.c_str(), nullptr, &started, L"", engine.GetAddressOf());
    EXPECT_EQ(started, S_OK) << Traces();
    ASSERT_TRUE(engine);
    EXPECT_EQ(Value(engine.Get(), L"Source"), "file");
    EXPECT_EQ(engine->Finalize(), S_OK);
    engine.Reset();

    create(broken.c_str(), preferences.c_str(), nullptr, &started, L"", engine.GetAddressOf());
    EXPECT_EQ(started, E_FAIL);
    ASSERT_TRUE(engine);
    ComPtr<IUnknown> controls;
    EXPECT_EQ(engine->GetControls(controls.GetAddressOf()), S_FALSE);
    EXPECT_EQ(engine->Finalize(), S_OK);
}

// The sample key pair: a definition signed with the private half passes the check of the sample
// branding's public half.
TEST_F(EngineExports, TheSampleBrandingsKeyChecksWhatTheSampleKeySigned)
{
    const std::string source = NexoraTestPath("NEXORA_SOURCE_DIR");
    const std::string publicKey =
        ReadAll(source + "\\samples\\branding\\Branding\\Keys\\ContentRepository.key");
    const std::string privateKey =
        ReadAll(source + "\\samples\\keys\\ContentRepositoryPrivate.key");
    ASSERT_EQ(publicKey, ReadAll(source + "\\samples\\keys\\ContentRepository.key"));

    const std::wstring container = W("NexoraSampleKey-" + rt::GUIDToString(rt::CreateGUID()));
    HCRYPTPROV provider = 0;
    ASSERT_TRUE(CryptAcquireContextW(&provider, container.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL,
                                     CRYPT_NEWKEYSET));
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptImportKey(provider, reinterpret_cast<const BYTE*>(privateKey.data()),
                               static_cast<DWORD>(privateKey.size()), 0, 0, &key));
    const std::string xml = DefinitionXml(1, {{"a.txt", "http://127.0.0.1/a.txt", 1, "alpha"}});
    HCRYPTHASH hash = 0;
    CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash);
    CryptHashData(hash, reinterpret_cast<const BYTE*>(xml.data()), static_cast<DWORD>(xml.size()),
                  0);
    DWORD size = 0;
    CryptSignHashW(hash, AT_SIGNATURE, nullptr, 0, nullptr, &size);
    std::string signature(size, '\0');
    const bool signedIt = CryptSignHashW(hash, AT_SIGNATURE, nullptr, 0,
                                         reinterpret_cast<BYTE*>(signature.data()), &size);
    CryptDestroyHash(hash);
    CryptDestroyKey(key);
    CryptReleaseContext(provider, 0);
    CryptAcquireContextW(&provider, container.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL,
                         CRYPT_DELETEKEYSET);
    ASSERT_TRUE(signedIt);
    signature.resize(size);
    const uint32_t length = size;
    WriteBytes(Repository() + "1\\VersionDefinition.xml",
               std::string(reinterpret_cast<const char*>(&length), 4) + signature + xml);
    WriteBytes(Repository() + "1\\a.txt", "alpha");

    Brand("DisableLCEUpdate=\"-1\"\r\n", &publicKey);
    ComPtr<ILiveContentEngine> live;
    EXPECT_EQ(GetLive(live), S_OK);
    ASSERT_TRUE(live);
    live->Uninitialize();
}

// While an engine that the exports made exists, the library must stay loaded.
TEST_F(EngineExports, EnginesTheExportsMadeKeepTheLibraryInUse)
{
    Brand("DisableLCEUpdate=\"-1\"\r\n");
    PublishDefinitions();
    const auto brandingFolder = rt::ScopedSeam(toolbarlib::SetBrandingFolderOverride, Lib());
    toolbarlib::ReleaseBrandingManager();
    const long before = EngineObjectsAlive();
    {
        ComPtr<ILiveContentEngine> live;
        ASSERT_EQ(GetLiveContentEngine(live.GetAddressOf()), S_OK);
        EXPECT_EQ(EngineObjectsAlive(), before + 1);
        ComPtr<IComponentEngine> engine;
        ASSERT_EQ(GetComponentEngine(L"Toolbar.xml", L"Preferences.xml", L"", live.Get(),
                                     engine.GetAddressOf()),
                  S_OK);
        EXPECT_EQ(EngineObjectsAlive(), before + 2);
        engine->Finalize();
        engine.Reset();
        EXPECT_EQ(EngineObjectsAlive(), before + 1);
        live->Uninitialize();
    }
    EXPECT_EQ(EngineObjectsAlive(), before);
    toolbarlib::SetBrandingFolderOverride(brandingFolder.Previous());
    toolbarlib::ReleaseBrandingManager();
}

} // namespace

}  // namespace engineexports_test
