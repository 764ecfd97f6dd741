#include "toolbar/engine/internetexplorer/iecontrols.h"

#include "runtime/com/comserver.h"
#include "runtime/core/seam.h"
#include "tests/brandingpackage.h"
#include "tests/toolbar/engine/iebrowserfake.h"
#include "tests/toolbar/engine/controltestsupport.h"
#include "toolbar/lib/browser/searchhook.h"

#include <gtest/gtest.h>

#include <fstream>

namespace iecontrols_test {

namespace {

using namespace toolbarengine;
using rt::ComPtr;

const char kScript[] = "res://tessaro/script/";
const char kBarClass[] = "{0C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}";

// The IE actions recorded under their names; a branding with the script text and the explorer
// bar's class id.
class IEControls : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        toolbarlib::ReleaseBrandingManager();
        WriteBrandingFolder(
            folder_,
            {{"ApplicationCore.ini", "[ApplicationCore]\r\nUserValuePersistenceKeyLocation=\"" +
                                         ValuesKey() + "\"\r\nBrandingID=\"" + brandingId_ +
                                         "\"\r\nIEExplorerBarClassID=\"" + kBarClass + "\"\r\n"},
             {"ResourceStrings.txt",
              Utf16(L"CustomHTMLScript=\"" + rt::AnsiToWide(kScript) + L"\"")}});
        brandingFolder_.emplace(toolbarlib::SetBrandingFolderOverride, folder_);
        for (const wchar_t* action :
             {L"AddIEContextMenuExtension", L"RemoveIEContextMenuExtension", L"AddIESearchEngine",
              L"RemoveIESearchEngine", L"AddIESearchHook", L"RemoveIESearchHook"})
            script_->Answer(action, rt::Variant(), S_OK);
    }
    std::vector<std::string> Calls() { return std::exchange(script_->calls, {}); }
};

TEST_F(IEControls, RegistrationsPerKind)
{
    std::ofstream(folder_ + "\\entry.html") << "<html>run</html>";
    LoadControls(R"(<CONFIG>
      <CONTROL TYPE="IERightClickIntegrationControl" ID="rc">
        <PARAM NAME="Caption" VALUE="Look up"/><PARAM NAME="ContextType" VALUE="Default;TextSelection"/>
        <PARAM NAME="GUID" VALUE="{G1}"/><PARAM NAME="ExecuteUrl" VALUE="res://tessaro/script/run"/>
        <STREAM NAME="HTMLFilename"><RESOURCEFILE>entry.html</RESOURCEFILE></STREAM></CONTROL>
      <CONTROL TYPE="IE7SearchIntegrationControl" ID="ie7">
        <PARAM NAME="Caption" VALUE="%SearchCaption%"/><PARAM NAME="URL" VALUE="http://f/?q={searchTerms}"/>
        <PARAM NAME="GUID" VALUE="{G2}"/><PARAM NAME="SetAsDefault" VALUE="False" DATATYPE="Boolean"/></CONTROL>
      <CONTROL TYPE="IESearchBarIntegrationControl" ID="sb">
        <PARAM NAME="URL" VALUE="http://s/{searchTerms}"/><PARAM NAME="GUID" VALUE="{G3}"/>
        <PARAM NAME="AutoRegister" VALUE="False" DATATYPE="Boolean"/></CONTROL>
    </CONFIG>)");
    SetValue(L"SearchCaption", rt::Variant(L"Find"));
    for (size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(Create(i));
    InitializeAll();
    std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("AddIEContextMenuExtension(Caption=Look up:OleStr,Context=17:Integer,"
                             "GUID={G1}:OleStr,HtmlFileName=",
                             0),
              0u)
        << calls[0];
    EXPECT_NE(calls[0].find(".html:OleStr)"), std::string::npos) << calls[0];
    EXPECT_EQ(calls[1], "AddIESearchEngine(Caption=Find:OleStr,GUID={G2}:OleStr,Image=:OleStr,"
                        "SetAsDefault=False:Boolean,URL=http://f/?q={searchTerms}:OleStr)");

    // The actions, answered with the IE actions' results.
    script_->Answer(L"RemoveIESearchHook", rt::Variant(), E_FAIL);
    rt::Variant result;
    EXPECT_EQ(Run(L"rc.Unregister", result), S_OK);
    EXPECT_EQ(Run(L"sb.register", result), S_OK);
    EXPECT_EQ(Run(L"sb.Unregister", result), E_FAIL);
    EXPECT_EQ(Run(L"ie7.Unregister", result), S_OK);
    // "Refresh" reads Caption, URL and SetAsDefault again, not the GUID.
    SetValue(L"SearchCaption", rt::Variant(L"Search again"));
    EXPECT_EQ(Run(L"ie7.Refresh", result), S_OK);
    EXPECT_EQ(Run(L"ie7.Register", result), S_OK);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{
                  "RemoveIEContextMenuExtension(Caption=Look up:OleStr,GUID={G1}:OleStr)",
                  "AddIESearchHook(GUID={G3}:OleStr)", "RemoveIESearchHook(GUID={G3}:OleStr)",
                  "RemoveIESearchEngine(GUID={G2}:OleStr)",
                  "AddIESearchEngine(Caption=Search again:OleStr,GUID={G2}:OleStr,"
                  "Image=:OleStr,SetAsDefault=False:Boolean,"
                  "URL=http://f/?q={searchTerms}:OleStr)"}));
    toolbarlib::SetSearchHookURL("");
}

TEST_F(IEControls, RightClickTakesItsNavigation)
{
    LoadControls(R"(<CONFIG><CONTROL TYPE="IERightClickIntegrationControl" ID="rc">
        <PARAM NAME="ExecuteUrl" VALUE="res://tessaro/script/run"/>
        <PARAM NAME="AutoRegister" VALUE="False" DATATYPE="Boolean"/>
        <EVENT TYPE="OnExecute"><ACTION COMMAND="SetValue"><PARAM NAME="Runs" VALUE="1"/>
        </ACTION></EVENT></CONTROL></CONFIG>)");
    const auto object = Create(0);
    ASSERT_TRUE(object);
    ComPtr<IIEEventsListener> listener;
    ASSERT_TRUE(rt::Supports(object.Get(), listener));
    const auto browser = rt::MakeComObject<TLoadingBrowser>();
    listener->SetWebBrowser(browser.Get());
    const auto navigate = [&](const std::wstring& url) {
        VARIANT address;
        VariantInit(&address);
        address.vt = VT_BSTR;
        address.bstrVal = SysAllocString(url.c_str());
        VARIANT_BOOL cancel = VARIANT_FALSE;
        EXPECT_EQ(listener->BeforeNavigate2(nullptr, nullptr, &address, nullptr, nullptr, nullptr,
                                            nullptr, &cancel),
                  S_OK);
        VariantClear(&address);
        return cancel != VARIANT_FALSE;
    };
    // Only the script text: the navigation goes on.
    EXPECT_FALSE(navigate(L"res://tessaro/script/other.htm?x"));
    EXPECT_FALSE(navigate(L"http://example.com/?q=1"));
    EXPECT_EQ(Value(L"IERightClickSelectedText"), "<none>");

    // Both: cancelled, the text published, "OnExecute" once the page has loaded.
    browser->BusyFor = 3;
    EXPECT_TRUE(navigate(L"RES://tessaro/script/run.htm?hello%20world"));
    EXPECT_EQ(Value(L"IERightClickSelectedText"), "hello%20world");
    EXPECT_EQ(Value(L"Runs"), "<none>");
    ASSERT_TRUE(PumpUntil([&] { return Value(L"Runs") != "<none>"; }));
    EXPECT_EQ(Value(L"Runs"), "1");
    EXPECT_EQ(browser->BusyQuestions, 4);
}

TEST_F(IEControls, EmptyPrefixesNeverTakeANavigation)
{
    toolbarlib::ReleaseBrandingManager();
    WriteBranding(true); // no ResourceStrings.txt: the script text is empty
    LoadControls(R"(<CONFIG><CONTROL TYPE="IERightClickIntegrationControl" ID="rc">
        <PARAM NAME="AutoRegister" VALUE="False" DATATYPE="Boolean"/></CONTROL></CONFIG>)");
    const auto object = Create(0);
    ComPtr<IIEEventsListener> listener;
    ASSERT_TRUE(rt::Supports(object.Get(), listener));
    VARIANT address;
    VariantInit(&address);
    address.vt = VT_BSTR;
    address.bstrVal = SysAllocString(L"http://example.com/");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    listener->BeforeNavigate2(nullptr, nullptr, &address, nullptr, nullptr, nullptr, nullptr,
                              &cancel);
    VariantClear(&address);
    EXPECT_EQ(cancel, VARIANT_FALSE);
}

TEST_F(IEControls, SearchBarHookAndFactory)
{
    LoadControls(R"(<CONFIG>
      <CONTROL TYPE="IESearchBarIntegrationControl" ID="sb">
        <PARAM NAME="URL" VALUE="http://s/{searchTerms}"/><PARAM NAME="URLForDNS" VALUE="http://d/{searchTerms}"/>
        <PARAM NAME="GUID" VALUE="{7A6B5C4D-3E2F-4A1B-9C8D-7E6F5A4B3C2D}"/>
        <PARAM NAME="AutoRegister" VALUE="False" DATATYPE="Boolean"/></CONTROL>
      <CONTROL TYPE="IESearchBarIntegrationControl" ID="none">
        <PARAM NAME="AutoRegister" VALUE="False" DATATYPE="Boolean"/></CONTROL>
    </CONFIG>)");
    ASSERT_TRUE(Create(0));
    EXPECT_EQ(toolbarlib::GetSearchHookURL(), "http://s/{searchTerms}");
    EXPECT_EQ(toolbarlib::GetSearchHookURLForDNS(), "http://d/{searchTerms}");
    const GUID classID = rt::StringToGUID("{7A6B5C4D-3E2F-4A1B-9C8D-7E6F5A4B3C2D}");
    EXPECT_TRUE(rt::ComServer().FindFactory(classID));
    const size_t before = Traces().size();
    ASSERT_TRUE(Create(1));
    EXPECT_EQ(Traces().substr(before), "trace 1 The \"GUID\" parameter for the "
                                       "\"IESearchBarIntegrationControl\" control was not "
                                       "supplied.\n");
    rt::ComServer().UnregisterFactory(classID);
    toolbarlib::SetSearchHookURL("");
    toolbarlib::SetSearchHookURLForDNS("");
}

TEST_F(IEControls, ExplorerBarShowAndHide)
{
    LoadControls(R"(<CONFIG><CONTROL TYPE="IEExplorerBar" ID="bar">
        <PARAM NAME="Caption" VALUE="Side"/><PARAM NAME="Url" VALUE="http://side/"/></CONTROL>
        </CONFIG>)");
    const auto object = Create(0);
    ASSERT_TRUE(object);
    rt::Variant result;
    EXPECT_EQ(Run(L"bar.Show", result), E_FAIL); // no browser yet
    ComPtr<IIEEventsListener> listener;
    ASSERT_TRUE(rt::Supports(object.Get(), listener));
    const auto browser = rt::MakeComObject<TLoadingBrowser>();
    listener->SetWebBrowser(browser.Get());
    EXPECT_EQ(Run(L"bar.Show", result), S_OK);
    EXPECT_EQ(Run(L"bar.hide", result), S_OK);
    EXPECT_EQ(browser->Bars, (std::vector<std::string>{std::string(kBarClass) + " True 0",
                                                       std::string(kBarClass) + " False 0"}));
    ComPtr<IIEExplorerBarControl> bar;
    EXPECT_TRUE(rt::Supports(object.Get(), bar));
}

} // namespace

}  // namespace iecontrols_test
