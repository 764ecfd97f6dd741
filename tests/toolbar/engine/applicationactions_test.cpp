#include "toolbar/engine/providers/applicationactions.h"

#include "foundation/system/browser.h"
#include "forms/drawing/icon.h"
#include "foundation/encoders/base64.h"
#include "runtime/streams/streams.h"
#include "runtime/text/datetime.h"
#include "runtime/core/seam.h"
#include "tests/toolbar/engine/kvotestsupport.h"
#include "toolbar/engine/runtimecontrols/kvocontrols.h"
#include "toolbar/engine/providers/toolbardialogs.h"
#include "toolbar/lib/branding/resourcestringsrepository.h"
#include "toolbar/lib/utilities.h"

#include <gtest/gtest.h>

#include <optional>

namespace applicationactions_test {

namespace {

using namespace toolbarengine;

std::string Base64Bytes(const std::string& text)
{
    rt::TMemoryStream data;
    EXPECT_TRUE(QPXBase64Encoder::TBase64Encoder::DecodeText(text, data));
    return std::string(static_cast<const char*>(data.Memory()), static_cast<size_t>(data.Size()));
}

// Answers the options dialog as the test says and records both dialogs' arguments.
class TRecordingDialogs final : public IToolbarDialogs {
public:
    bool ShowOptionsDialog(IKVOControls* preferencesControls, toolbarlib::IQPXSkin* skin,
                           const std::wstring& activeSection) override
    {
        options.push_back(rt::WideToAnsi(activeSection) + (skin ? " skin" : " no skin") +
                          (preferencesControls ? " controls" : " no controls"));
        return answerOk;
    }
    void ShowAboutBox(forms::TComponent* owner, const std::string& applicationName,
                      const std::string& headerCaption, forms::TNotifyEvent onInformationLinkClick,
                      const std::string& informationLinkText, const std::string& informationUrl,
                      const std::string& title, forms::TNotifyEvent onWebLinkClick,
                      forms::TIcon* icon, bool showInTaskbar, const std::string& warningText,
                      const std::string& webLinkText, const std::string& legalNoticeText,
                      int helpContext, const std::string& webUrl, const std::string& additionalText,
                      const std::string& versionHint, const std::string& versionText) override
    {
        about = {owner ? "owner" : "no owner",
                 applicationName,
                 headerCaption,
                 onInformationLinkClick ? "info handler" : "no info handler",
                 informationLinkText,
                 informationUrl,
                 title,
                 onWebLinkClick ? "web handler" : "no web handler",
                 icon && !icon->Empty() ? "icon" : "no icon",
                 showInTaskbar ? "taskbar" : "no taskbar",
                 warningText,
                 webLinkText,
                 legalNoticeText,
                 std::to_string(helpContext),
                 webUrl,
                 additionalText,
                 versionHint,
                 versionText};
        informationClick = onInformationLinkClick;
        webClick = onWebLinkClick;
    }

    bool answerOk = true;
    std::vector<std::string> options;
    std::vector<std::string> about;
    forms::TNotifyEvent informationClick;
    forms::TNotifyEvent webClick;
};

class ApplicationActions : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        dialogs_ = std::make_shared<TRecordingDialogs>();
        SetToolbarDialogs(dialogs_);
        live_ = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        liveContentFactory_.emplace(
            toolbarlib::SetLiveContentEngineFactoryOverride,
            [live = live_] { return rt::ComPtr<ILiveContentEngine>(live); });
        toolbarlib::ReleaseResourcestringsRepository();
        // The texts file is UTF-16 with its byte-order mark.
        const std::wstring texts = L"\xFEFFIEToolbar_SDisplayName=\"Quill Toolbar\"\r\n";
        WriteBrandingFolder(folder_, {{"ResourceStrings.txt",
                                       std::string(reinterpret_cast<const char*>(texts.data()),
                                                   texts.size() * sizeof(wchar_t))}});
        toolbarlib::ReleaseBrandingManager();
        ASSERT_EQ(engine_->Actions()->RegisterDefaultActions(live_.Get(), engine_.Get()), S_OK);
    }
    void TearDown() override
    {
        SetToolbarDialogs(nullptr);
        toolbarlib::ReleaseResourcestringsRepository();
        liveContentFactory_.reset();
        KVOTest::TearDown();
    }
    HRESULT Run(const std::wstring& name,
                std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> parameters)
    {
        const auto list = toolbarlib::NewPropertyList();
        for (const auto& [parameter, value] : parameters)
            AddProperty(list.Get(), parameter, rt::Variant(std::wstring(value)));
        rt::Variant result;
        const HRESULT answer = engine_->Actions()->ExecuteAction(name, list.Get(), result);
        EXPECT_TRUE(rt::VarIsEmpty(result)) << rt::WideToAnsi(name);
        return answer;
    }

    std::shared_ptr<TRecordingDialogs> dialogs_;
    rt::ComPtr<TFolderLiveContentEngine> live_;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<toolbarlib::TLiveContentEngineFactory>> liveContentFactory_;
};

TEST_F(ApplicationActions, LogMessageSendsTheTextAtTheTypesLevel)
{
    EXPECT_EQ(Run(L"LogMessage", {{L"Type", L"Error"}, {L"Text", L"e"}}), S_OK);
    EXPECT_EQ(Run(L"LogMessage", {{L"Type", L"Warning"}, {L"Text", L"w"}}), S_OK);
    EXPECT_EQ(Run(L"logmessage", {{L"Type", L"Information"}, {L"Text", L"i"}}), S_OK);
    EXPECT_EQ(Traces(), "trace 1 e\ntrace 0 w\ntrace 2 i\n");

    const struct {
        std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> parameters;
        const char* trace;
    } failures[] = {
        {{{L"Text", L"t"}},
         "The \"Type\" parameter for the \"LogMessage\" action was not supplied."},
        {{{L"Type", L""}, {L"Text", L"t"}},
         "The \"Type\" parameter for the \"LogMessage\" action was empty."},
        {{{L"Type", L"error"}, {L"Text", L"t"}},
         "Unsupported value for the \"LogMessage\"  action's \"Type\" parameter: \"error\"."},
        {{{L"Type", L"Error"}},
         "The \"Text\" parameter for the \"LogMessage\" action was not "
         "supplied."},
        {{{L"Type", L"Error"}, {L"Text", L""}},
         "The \"Text\" parameter for the \"LogMessage\" action was empty."},
    };
    for (const auto& failure : failures) {
        const std::string before = Traces();
        EXPECT_EQ(Run(L"LogMessage", failure.parameters), E_FAIL) << failure.trace;
        EXPECT_EQ(Traces().substr(before.size()), std::string("trace 1 ") + failure.trace + "\n");
    }
    // Of another type: a number in place of the text.
    const auto list = toolbarlib::NewPropertyList();
    AddProperty(list.Get(), L"Type", rt::Variant(3));
    rt::Variant result;
    const std::string before = Traces();
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"LogMessage", list.Get(), result), E_FAIL);
    EXPECT_EQ(Traces().substr(before.size()),
              "trace 1 The type expected for the \"LogMessage\"  action's \"Type\" parameter is "
              "\"String\".\n");
}

TEST_F(ApplicationActions, LoadPreferencesStoresTheSaveTimeOnlyWhenConfirmed)
{
    dialogs_->answerOk = false;
    EXPECT_EQ(Run(L"LoadPreferences", {{L"ActiveSection", L"Popups"}}), S_FALSE);
    rt::Variant saved;
    EXPECT_NE(engine_->Values()->GetValue(L"SavedPreferences", saved), S_OK);
    EXPECT_FALSE(RegistryValue(ValuesKey(), "SavedPreferences"));

    dialogs_->answerOk = true;
    const std::string before = rt::DateTimeToStr(rt::Now());
    EXPECT_EQ(Run(L"LoadPreferences", {}), S_OK);
    const std::string after = rt::DateTimeToStr(rt::Now());
    EXPECT_EQ(dialogs_->options,
              (std::vector<std::string>{"Popups skin no controls", " skin no controls"}));
    ASSERT_EQ(engine_->Values()->GetValue(L"SavedPreferences", saved), S_OK);
    const std::string stored = rt::VarToStr(saved);
    EXPECT_TRUE(stored == before || stored == after) << stored;
    EXPECT_TRUE(RegistryValue(ValuesKey(), "SavedPreferences"));

    SetToolbarDialogs(nullptr);
    EXPECT_EQ(Run(L"LoadPreferences", {}), E_FAIL);
}

TEST_F(ApplicationActions, DisplayAboutHandsTheBoxItsEighteenArguments)
{
    // A full set of texts, the module's product version for the hint.
    WriteFileBytes(folder_ + "\\about.ico",
                   Base64Bytes("AAABAAEAAQEAAAEAIAAwAAAAFgAAACgAAAABAAAAAgAAAAEAIAAAAAAAAAAAAAAAAAA"
                               "AAAAAAAAAAAAAAAAAAP//AAAAAA=="));
    EXPECT_EQ(Run(L"DisplayAbout", {{L"CopyrightString", L"(c) Quill"},
                                    {L"CopyrightDescriptionString", L"Protected"},
                                    {L"HomeURL", L"http://home/"},
                                    {L"HomeURLDisplayString", L"Home"},
                                    {L"InformationURL", L"http://info/"},
                                    {L"InformationURLDisplayString", L"Info"},
                                    {L"MajorVersion", L"2"},
                                    {L"MinorVersion", L"5"},
                                    {L"BuildNumber", L"77"},
                                    {L"Title", L"About Quill"},
                                    {L"Icon", L"about.ico"}}),
              S_OK);
    EXPECT_EQ(dialogs_->about,
              (std::vector<std::string>{
                  "no owner", "Quill Toolbar", "Quill Toolbar", "info handler", "Info",
                  "http://info/", "About Quill", "web handler", "icon", "no taskbar", "Protected",
                  "Home", "(c) Quill", "0", "http://home/", "",
                  "Version 2.5 (NXD ENU) Build 301002049", "Version 2.5 Build 77"}));

    // MajorVersion alone falls back to the module's version and build; a broken icon is none.
    WriteFileBytes(folder_ + "\\broken.ico", "not an icon");
    EXPECT_EQ(Run(L"DisplayAbout", {{L"MajorVersion", L"2"}, {L"Icon", L"broken.ico"}}), S_OK);
    ASSERT_EQ(dialogs_->about.size(), 18u);
    EXPECT_EQ(dialogs_->about[8], "no icon");
    EXPECT_EQ(dialogs_->about[17], "Version 3.1.0 Build 301002049");
    // Version in place of the two parts.
    EXPECT_EQ(Run(L"DisplayAbout", {{L"Version", L"9.9"}, {L"Icon", L"missing.ico"}}), S_OK);
    EXPECT_EQ(dialogs_->about[17], "Version 9.9 Build 301002049");
}

TEST_F(ApplicationActions, AboutLinksOpenANewIEWindowUnlessTheContainerIsFirefox)
{
    std::vector<std::string> opened;
    const auto hook = rt::ScopedSeam(
        toolbarlib::SetUrlOpenHook, [&](const std::string& url, toolbarlib::TUrlOpenWay way) {
            opened.push_back(url + (way == toolbarlib::TUrlOpenWay::Firefox       ? " firefox"
                                    : way == toolbarlib::TUrlOpenWay::NewIEWindow ? " ie"
                                                                                  : " shell"));
        });
    const TRegistryRedirect redirect(UniqueTestKey(), {HKEY_LOCAL_MACHINE});
    DoneWebBrowserList();
    EXPECT_EQ(Run(L"DisplayAbout", {{L"HomeURL", L"http://home/"},
                                    {L"InformationURL", L"http://info/"},
                                    {L"ContainerType", L"firefox"}}),
              S_OK);
    // Firefox is not installed: Internet Explorer opens both.
    dialogs_->webClick(nullptr);
    dialogs_->informationClick(nullptr);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE,
                            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\firefox.exe",
                            &key),
              0);
    const std::string firefox = std::string(NEXORA_STANDINS_BIN) + "\\fakebrowser39.exe";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(firefox.c_str()),
                   static_cast<DWORD>(firefox.size() + 1));
    RegCloseKey(key);
    DoneWebBrowserList();
    dialogs_->webClick(nullptr);
    EXPECT_EQ(Run(L"DisplayAbout", {{L"HomeURL", L"http://home2/"}, {L"ContainerType", L"IE"}}),
              S_OK);
    dialogs_->webClick(nullptr);
    DoneWebBrowserList();
    EXPECT_EQ(opened, (std::vector<std::string>{"http://home/ ie", "http://info/ ie",
                                                "http://home/ firefox", "http://home2/ ie"}));
}

TEST_F(ApplicationActions, RefreshToolbarRunsEachControlsRefresh)
{
    // Without controls there is nothing to refresh.
    EXPECT_EQ(Run(L"RefreshToolbar", {}), S_OK);

    const auto config = LoadConfig("<CONFIG><CONTROL TYPE=\"Button\" ID=\"A\"/>"
                                   "<CONTROL TYPE=\"Button\" ID=\"B\"/></CONFIG>");
    ASSERT_TRUE(config);
    const auto controls = rt::MakeComObject<TKVOControls>();
    for (int i = 0; i < 2; ++i)
        controls->Add(CreateKVOControl(config->GetControls()->GetItem(i).Get(), engine_.Get(),
                                       live_.Get(), engine_.Get())
                          .Get());
    engine_->toolbarControls = controls;
    script_->Answer(L"A.Refresh", rt::Variant()).Answer(L"B.Refresh", rt::Variant(), E_FAIL);
    EXPECT_EQ(Run(L"RefreshToolbar", {}), S_OK);
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"A.Refresh()", "B.Refresh()"}));
    engine_->toolbarControls.Reset();
    controls->FinalizeAll();
}

TEST_F(ApplicationActions, UninstallToolbarStartsTheUninstallerBesideTheLibrary)
{
    // The uninstaller beside the library: started, or E_FAIL when it is missing.
    toolbarlib::ReleaseBrandingManager();
    WriteBrandingFolder(folder_, {{"ApplicationCore.ini",
                                   "[ApplicationCore]\r\nUserValuePersistenceKeyLocation=\"" +
                                       ValuesKey() + "\"\r\nBrandingID=\"" + brandingId_ +
                                       "\"\r\nUninstallToolbarExecutableName=\"Uninst.exe\"\r\n"}});
    EXPECT_EQ(Run(L"UninstallToolbar", {}), E_FAIL);
    const std::string uninstaller = folder_ + "\\Uninst.exe";
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\installhelper.exe").c_str(),
                          uninstaller.c_str(), FALSE));
    WriteFileBytes(uninstaller + ".calls", "");
    EXPECT_EQ(Run(L"UninstallToolbar", {}), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return !ReadAll(uninstaller + ".calls").empty(); }));
    Sleep(200);
    EXPECT_EQ(Traces(), "");
}

} // namespace

}  // namespace applicationactions_test
