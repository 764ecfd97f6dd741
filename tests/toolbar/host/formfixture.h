// What the toolbar form's tests share: a library folder branded for the test with a signed
// definition repository, the toolbar band made with the real form creator, sited in the band
// site kit over a browser that also records how it was asked to navigate, and the engine's
// values and actions within reach.
#pragma once

#include "runtime/variants/variant.h"
#include "tests/toolbar/bandsite.h"
#include "tests/toolbar/engine/enginetestsupport.h"
#include "tests/toolbar/host/installfixture.h"
#include "tests/toolbar/samplecontent.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/host/toolbarform.h"
#include "toolbar/lib/properties/propertylist.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace formtest {

// The kit's browser plus what the form asks beyond it: navigations with their flags and target
// frame, the busy and silent states, the page's title and Stop.
class TFormBrowser : public browserfakes::TFakeBrowser {
public:
    bool Busy = false;
    bool Silent = false;
    std::wstring LocationName = L"Sample page";
    int Stops = 0;

    HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT*,
                                        VARIANT*) override
    {
        const auto text = [](VARIANT* v) {
            return v != nullptr && v->vt != VT_EMPTY ? rt::Variant::FromRaw(*v).AsString()
                                                     : std::string("<none>");
        };
        Navigations.push_back(text(url) + " flags=" + text(flags) + " target=" + text(target));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) override
    {
        *busy = Busy ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* silent) override
    {
        *silent = Silent ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* name) override
    {
        *name = SysAllocString(LocationName.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        ++Stops;
        return S_OK;
    }
};

inline const char kPreferences[] = R"(<CONFIG><CONTROL TYPE="Section" ID="General"/></CONFIG>)";

// The files of the temporary folder whose names start with "TempConfig".
inline int TempConfigFiles()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(temp) + "TempConfig*").c_str(), &found);
    int count = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do
            ++count;
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return count;
}

// Public, so that tables of cases can prepare the test.
class ToolbarFormTest : public EngineTest {
public:
    void SetUp() override
    {
        EngineTest::SetUp();
        id_ = "FormTest" + rt::GUIDToString(rt::CreateGUID()).substr(1, 8);
        userKey_ = "Software\\NexoraFormTest\\" + id_;
        installtest::MakeKey(HKEY_CURRENT_USER, userKey_ + "\\User");
        toolbarengine::ReleaseToolbarConfig();
    }
    void TearDown() override
    {
        Close();
        toolbarengine::ReleaseToolbarConfig();
        toolbarlib::ReleaseBrandingManager();
        RegDeleteTreeA(HKEY_CURRENT_USER, userKey_.c_str());
        EngineTest::TearDown();
    }

    // The branding of the test: the repository's values, unique keys and id, the public key.
    void Brand(const std::map<std::string, std::string>& repository, const std::string& publicKey)
    {
        std::map<std::string, std::string> core = repository;
        core["BarConfigFileName"] = "Config\\ToolbarConfig.xml";
        core["PreferencesConfigFileName"] = "Config\\PreferencesConfig.xml";
        core["BaseToolbarKeyLocation"] = userKey_ + "\\Toolbar";
        core["UserToolbarConfigKeyLocation"] = userKey_ + "\\User";
        core["UserValuePersistenceKeyLocation"] = userKey_ + "\\Values";
        core["BrandingID"] = id_;
        library_.Brand(core, {}, &publicKey);
    }
    // A repository of the test's own with the toolbar definition (and, unless left out, the
    // preferences definition).
    void Publish(const std::string& toolbar, bool withPreferences = true)
    {
        std::map<std::string, std::string> files{{"Config\\ToolbarConfig.xml", toolbar}};
        if (withPreferences)
            files["Config\\PreferencesConfig.xml"] = kPreferences;
        repository_->Publish(files);
        Brand(repository_->Branding(), installtest::TDefinitionRepository::PublicKey());
    }
    // The sample brand's content, signed with the samples' key.
    void PublishSample()
    {
        std::map<std::string, std::string> core = repository_->Branding();
        samplecontent::WriteSampleRepository(core["FileRepositoryBaseFolder"]);
        Brand(core, samplecontent::SamplePublicKey());
    }

    // The band made through the real creator, sited, inserted and shown.
    void Open(int width = 640)
    {
        host_ = std::make_unique<bandsite::TBandHost>("NexoraBandHostFrame", width);
        browser_ = rt::MakeComObject<TFormBrowser>();
        host_->Site->Browser = static_cast<IWebBrowser2*>(browser_.Get());
        band_ = rt::MakeComObject<TIEToolbarBand>(NewToolbarForm);
        host_->ShowFrame();
        ASSERT_EQ(host_->Open(band_->GetUnknown()), S_OK);
        form_ = dynamic_cast<TWebBrowserToolbarForm*>(band_->ToolbarForm());
        ASSERT_NE(form_, nullptr);
        bandsite::PumpMessages();
        // The form's start-up timer (55 ms after it was made) gives the band a row of its own,
        // and the rebar then sizes the toolbar to that row. A quick start (the second form of a
        // process, with MSXML warm) is over before the timer is due: the tests start once it has
        // fired, so that it cannot undo a width they set.
        ASSERT_TRUE(PumpUntil([&] { return form_->StartupRowDone(); }, 10000));
    }
    void Close()
    {
        if (band_ && host_)
            host_->Close(band_->GetUnknown());
        band_.Reset();
        form_ = nullptr;
        host_.reset();
        browser_.Reset();
    }
    HRESULT Show(bool show) { return bandsite::TBandHost::Show(band_->GetUnknown(), show); }

    static rt::ComPtr<toolbarlib::ITypedPropertyList>
    Parameters(const std::vector<std::pair<std::wstring, rt::Variant>>& values)
    {
        return ActionParameters(values);
    }
    HRESULT Browse(const std::wstring& action,
                   const std::vector<std::pair<std::wstring, rt::Variant>>& values,
                   rt::Variant& result)
    {
        return form_->ExecuteBrowserAction(action, Parameters(values).Get(), result);
    }
    // An engine action of the toolbar; its answer.
    HRESULT Run(const std::wstring& action,
                const std::vector<std::pair<std::wstring, rt::Variant>>& values = {})
    {
        rt::Variant result;
        return toolbarengine::ExecuteEngineAction(form_->Engine(), action, Parameters(values).Get(),
                                                  result);
    }
    // A named value of the toolbar's engine as text ("" when it has none).
    std::string Value(const std::wstring& name)
    {
        rt::Variant result;
        if (toolbarengine::ExecuteEngineAction(
                form_->Engine(), L"GetValue", Parameters({{L"ValueName", rt::Variant(name)}}).Get(),
                result) != S_OK ||
            rt::VarIsEmpty(result) || rt::VarIsNull(result))
            return "";
        return rt::VarToStr(result);
    }
    std::string LoadedToolbars() const
    {
        return installtest::TextValue(HKEY_CURRENT_USER, userKey_ + "\\User",
                                      "UserLoadedIEToolbar");
    }

    installtest::TLibraryFolder library_;
    // A new, empty repository (its folder and updater mutex of its own).
    void NewRepository() { repository_ = std::make_unique<installtest::TDefinitionRepository>(); }
    std::unique_ptr<installtest::TDefinitionRepository> repository_ =
        std::make_unique<installtest::TDefinitionRepository>();
    std::string id_;
    std::string userKey_;
    std::unique_ptr<bandsite::TBandHost> host_;
    rt::ComPtr<TFormBrowser> browser_;
    rt::ComPtr<TIEToolbarBand> band_;
    TWebBrowserToolbarForm* form_ = nullptr;
};

} // namespace formtest
