// The localised dialog texts: a partial file, an empty value, a repository that fails to start or
// to open the file (the built-in texts), the engine let go in every case, one object for two
// first readers, and the real live-content engine over a test repository, signed or not.
#include "toolbar/lib/branding/resourcestringsrepository.h"

#include "network/repository/livecontentengine.h"
#include "tests/network/networktest.h"
#include "tests/network/repositorytest.h"
#include "tests/toolbar/tracefixture.h"
#include "runtime/core/seam.h"
#include "toolbar/lib/branding/brandingmanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace resourcestringsrepository_test {

using toolbarlib::GetResourcestringsRepository;
using toolbarlib::ReleaseResourcestringsRepository;
using toolbarlib::SetLiveContentEngineFactoryOverride;
using toolbarlib::TApplicationResourcestringsSection;

namespace {

constexpr int kOkButton = 0, kCancelButton = 1, kCountReset = 13, kDeleteOne = 25, kVersion = 31,
              kOptionFormCaption = 33;

// An engine that serves the texts file from a string, or fails where told, and records what it
// was asked.
// What the repository object does not ask of an engine.
class TEngineDouble : public rt::TInterfacedObject<ILiveContentEngine> {
public:
    HRESULT STDMETHODCALLTYPE CheckIntegrity() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartUpdate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReloadCurrentVersion() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteRepository() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddListener(IFileRepositoryUpdateListener*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveListener(IFileRepositoryUpdateListener*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRepository(IFileRepository**) override { return E_NOTIMPL; }
};

class TFakeEngine : public TEngineDouble {
public:
    std::optional<std::string> File;
    bool FailInitialize = false;
    bool FailOpen = false;
    int Opened = 0;
    int Uninitialized = 0;
    std::wstring Base, Update, Definition, Mutex, Key;
    LONG Delay = -1;
    bool NoURL = false;

    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR fileName, IStream** stream) override
    {
        ++Opened;
        *stream = nullptr;
        if (FailOpen || !File ||
            std::wstring(fileName) != L"Config\\ApplicationResourcestrings.ini")
            return STG_E_FILENOTFOUND;
        CreateStreamOnHGlobal(nullptr, TRUE, stream);
        ULONG written = 0;
        (*stream)->Write(File->data(), static_cast<ULONG>(File->size()), &written);
        return S_OK; // left at its end: the reader seeks
    }
    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR baseFolder, LPCWSTR updateBaseFolder,
                                         LPCWSTR definitionURL, LPCWSTR definitionFileName,
                                         LPCWSTR mutexName, LONG updateDelayHours,
                                         LPCWSTR registryKey) override
    {
        Base = baseFolder;
        Update = updateBaseFolder;
        NoURL = definitionURL == nullptr;
        Definition = definitionFileName;
        Mutex = mutexName;
        Delay = updateDelayHours;
        Key = registryKey;
        return FailInitialize ? E_FAIL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Uninitialize() override
    {
        ++Uninitialized;
        return S_OK;
    }
};

class ResourcestringsRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        brandingFolder_.emplace(toolbarlib::SetBrandingFolderOverride,
                                std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding");
        ReleaseResourcestringsRepository();
    }
    void TearDown() override
    {
        ReleaseResourcestringsRepository();
        toolbarlib::ReleaseBrandingManager();
        brandingFolder_.reset();
    }
    // The engines the repository object gets, until the test ends.
    void UseFactory(toolbarlib::TLiveContentEngineFactory factory)
    {
        seam.reset();
        seam.emplace(SetLiveContentEngineFactoryOverride, std::move(factory));
    }
    // Hands the fake to the repository object as its engine.
    rt::ComPtr<TFakeEngine> UseFake()
    {
        auto engine = rt::MakeComObject<TFakeEngine>();
        UseFactory([engine] { return rt::ComPtr<ILiveContentEngine>(engine.Get()); });
        return engine;
    }
    std::optional<rt::TScopedSeam<toolbarlib::TLiveContentEngineFactory>> seam;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<std::string>> brandingFolder_;
};

} // namespace

TEST_F(ResourcestringsRepositoryTest, APartialFileGivesItsTextsAndTheDefaultsForTheRest)
{
    auto engine = UseFake();
    engine->File = "[ApplicationResourcestrings]\r\nOkButton=\"Okay\"\r\nCancelButton=\"\"\r\n"
                   "VersionResourceString=\"Fassung %0:s, Bau %1:s\"\r\n";
    const auto texts = GetResourcestringsRepository();
    ASSERT_NE(texts->Section(), nullptr);
    EXPECT_EQ(texts->Text(kOkButton), "Okay");
    EXPECT_EQ(texts->Section()->OkButton(), "Okay");
    EXPECT_EQ(texts->Text(kCancelButton), "") << "an empty value is a text";
    EXPECT_EQ(texts->Text(kVersion), "Fassung %0:s, Bau %1:s");
    EXPECT_EQ(texts->Text(kOptionFormCaption), "Options");
    EXPECT_EQ(texts->Text(kDeleteOne), "Are you sure you want to delete \"%0:s\"?");
    EXPECT_EQ(texts->Text(kCountReset), "The blocked popup count has been reset.");
    EXPECT_EQ(texts->Section()->PopupBlockerStringPrefEnable(), "&Enable Popup Blocker");
    // The engine was started with the branding's repository, then let go.
    const auto branding = toolbarlib::GetBrandingManager();
    const toolbarlib::TApplicationCoreConfig& core = *branding->Section();
    EXPECT_EQ(engine->Base,
              rt::AnsiToWide(branding->ExpandPathMacros(core.FileRepositoryBaseFolder())));
    EXPECT_EQ(engine->Update,
              rt::AnsiToWide(branding->ExpandPathMacros(core.FileRepositoryUpdateBaseFolder())));
    EXPECT_TRUE(engine->NoURL);
    EXPECT_EQ(engine->Definition, L"VersionDefinition.xml");
    EXPECT_EQ(engine->Mutex, rt::AnsiToWide(core.FileRepositoryUpdaterMutexName()));
    EXPECT_EQ(engine->Delay, 24);
    EXPECT_EQ(engine->Key, rt::AnsiToWide(core.UserToolbarConfigKeyLocation()));
    EXPECT_EQ(engine->Uninitialized, 1);
    // Read once per process: the same object afterwards.
    EXPECT_EQ(GetResourcestringsRepository(), texts);
    EXPECT_EQ(engine->Opened, 1);
}

TEST_F(ResourcestringsRepositoryTest, NoRepositoryOrNoFileGivesTheDefaults)
{
    struct {
        const char* Name;
        bool FailInitialize, FailOpen, HasFile;
        int Opened;
    } const cases[] = {
        {"Initialize fails", true, false, true, 0},
        {"OpenFile fails", false, true, true, 1},
        {"no file", false, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ReleaseResourcestringsRepository();
        auto engine = UseFake();
        engine->FailInitialize = c.FailInitialize;
        engine->FailOpen = c.FailOpen;
        if (c.HasFile)
            engine->File = "[ApplicationResourcestrings]\r\nOkButton=\"Okay\"\r\n";
        const auto texts = GetResourcestringsRepository();
        EXPECT_EQ(texts->Section(), nullptr);
        for (int i = 0; i < TApplicationResourcestringsSection::KeyCount; ++i)
            EXPECT_EQ(texts->Text(i), TApplicationResourcestringsSection::DefaultText(i)) << i;
        EXPECT_EQ(texts->Text(kOkButton), "Ok");
        EXPECT_EQ(engine->Opened, c.Opened);
        EXPECT_EQ(engine->Uninitialized, 1);
    }
    // Every key has its own default.
    const auto texts = GetResourcestringsRepository();
    EXPECT_THROW(texts->Text(TApplicationResourcestringsSection::KeyCount), rt::EListError);
}

TEST_F(ResourcestringsRepositoryTest, TwoFirstReadersOnTwoThreadsMakeOneObject)
{
    std::atomic<int> made{0};
    UseFactory([&made] {
        ++made;
        Sleep(50); // widen the window in which a second reader could come in
        auto engine = rt::MakeComObject<TFakeEngine>();
        engine->File = "[ApplicationResourcestrings]\r\nOkButton=\"Okay\"\r\n";
        return rt::ComPtr<ILiveContentEngine>(engine.Get());
    });
    std::shared_ptr<toolbarlib::TResourcestringsRepositoryObject> first, second;
    std::thread a([&] { first = GetResourcestringsRepository(); });
    std::thread b([&] { second = GetResourcestringsRepository(); });
    a.join();
    b.join();
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->Text(kOkButton), "Okay");
}

// The real engine over a repository: the texts of its newest version, signed or not, through the
// engine the library makes (no checks) and through a checking one.
TEST_F(ResourcestringsRepositoryTest, TheRealEngineReadsTheRepositorysText)
{
    TComScope com;
    const std::vector<TTestFile> first = {
        {"Config\\ApplicationResourcestrings.ini", "http://h/texts", 1,
         "[ApplicationResourcestrings]\r\nOkButton=\"Okay\"\r\n"}};
    const std::vector<TTestFile> second = {{"Config\\ApplicationResourcestrings.ini",
                                            "http://h/texts", 2,
                                            "[ApplicationResourcestrings]\r\nOkButton=\"All "
                                            "right\"\r\nOptionFormCaption=\"Settings\"\r\n"}};

    // The branding's folders replaced by the test repository's.
    class TRedirected : public TEngineDouble {
    public:
        TRedirected(rt::ComPtr<ILiveContentEngine> engine, std::string root, std::string key)
            : engine_(std::move(engine)), root_(std::move(root)), key_(std::move(key))
        {
        }
        int Uninitialized = 0;
        HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR name, IStream** stream) override
        {
            return engine_->OpenFile(name, stream);
        }
        HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR, LPCWSTR, LPCWSTR url, LPCWSTR definition,
                                             LPCWSTR mutex, LONG delay, LPCWSTR) override
        {
            return engine_->Initialize(W(root_ + "base\\").c_str(), W(root_ + "update\\").c_str(),
                                       url, definition, mutex, delay, W(key_).c_str());
        }
        HRESULT STDMETHODCALLTYPE Uninitialize() override
        {
            ++Uninitialized;
            return engine_->Uninitialize();
        }

    private:
        rt::ComPtr<ILiveContentEngine> engine_;
        std::string root_, key_;
    };
    const struct {
        const char* name;
        bool libraryEngine, signed_;
    } cases[] = {
        {"the library's engine, signed versions", true, true},
        {"the library's engine, unsigned versions", true, false},
        {"a checking engine, signed versions", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestFolder folder;
        const std::string key =
            "Software\\NexoraTests\\Texts-" + rt::GUIDToString(rt::CreateGUID());
        WriteVersion(folder.Path() + "base\\1\\", 1, first, c.signed_, "VersionDefinition.xml");
        WriteVersion(folder.Path() + "update\\2\\", 2, second, c.signed_, "VersionDefinition.xml");
        const rt::ComPtr<ILiveContentEngine> real =
            c.libraryEngine
                ? toolbarlib::NewResourcestringsEngine()
                : rt::MakeComObject<TLiveContentEngine>(true, TTestSigner::Shared().PublicKey());
        auto engine = rt::MakeComObject<TRedirected>(real, folder.Path(), key);
        UseFactory([engine] { return rt::ComPtr<ILiveContentEngine>(engine.Get()); });
        {
            const auto texts = GetResourcestringsRepository();
            EXPECT_NE(texts->Section(), nullptr);
            EXPECT_EQ(texts->Text(kOkButton), "All right");
            EXPECT_EQ(texts->Text(kOptionFormCaption), "Settings");
            EXPECT_EQ(texts->Text(kCancelButton), "Cancel");
            EXPECT_EQ(engine->Uninitialized, 1);
        }
        ReleaseResourcestringsRepository();
        RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    }
}

}  // namespace resourcestringsrepository_test
