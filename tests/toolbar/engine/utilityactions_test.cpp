#include "toolbar/engine/providers/utilityactions.h"

#include "runtime/core/seam.h"
#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace utilityactions_test {

namespace {

using namespace toolbarengine;

using TParams = std::vector<std::pair<std::wstring, rt::Variant>>;

struct TCase {
    const char* what;
    TParams parameters;
    std::string result; // TScriptedActions::Text, "" for Empty
    std::string traces;
    HRESULT answer = S_OK;
};

class Utility : public KVOTest {
protected:
    template <class T> rt::ComPtr<IActions> Make()
    {
        const auto live = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        return rt::MakeComObject<T>(live.Get(), engine_.Get());
    }
    static HRESULT Run(IActions* actions, const wchar_t* name, const TParams& parameters,
                       rt::Variant& result)
    {
        const auto list = toolbarlib::NewPropertyList();
        for (const auto& [n, value] : parameters)
            AddProperty(list.Get(), n, value);
        VARIANT raw;
        VariantInit(&raw);
        raw.vt = VT_I4;
        const HRESULT answer =
            actions->ExecuteAction(rt::TBStr(std::wstring_view(name)).Get(), list.Get(), &raw);
        result = rt::Variant::Attach(raw);
        return answer;
    }
    void Check(IActions* actions, const wchar_t* name, const std::vector<TCase>& cases)
    {
        for (const TCase& c : cases) {
            const size_t before = Traces().size();
            rt::Variant result;
            EXPECT_EQ(Run(actions, name, c.parameters, result), c.answer) << c.what;
            EXPECT_EQ(rt::VarIsEmpty(result) ? "" : TScriptedActions::Text(result), c.result)
                << c.what;
            EXPECT_EQ(WithoutWhere(Traces().substr(before)), c.traces) << c.what;
        }
    }
    static std::wstring Names(IActions* actions)
    {
        BSTR text = SysAllocString(L"");
        EXPECT_EQ(actions->GetActionNames(&text), S_OK);
        std::wstring names(text);
        SysFreeString(text);
        return names;
    }
    static std::string StreamBytes(const rt::Variant& value)
    {
        rt::ComPtr<IStream> stream;
        VARIANT raw = value.ToRaw();
        const bool found = raw.vt == VT_UNKNOWN && raw.punkVal != nullptr &&
                           SUCCEEDED(raw.punkVal->QueryInterface(
                               IID_IStream, reinterpret_cast<void**>(stream.GetAddressOf())));
        VariantClear(&raw);
        if (!found)
            return "<no stream>";
        std::string bytes;
        char buffer[64];
        ULONG read = 0;
        while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
            bytes.append(buffer, read);
        return bytes;
    }
};

TEST_F(Utility, ProvidersListTheirNamesInOrder)
{
    EXPECT_EQ(Names(Make<TGetStreamActions>().Get()), L"GetRepositoryStream,GetInlineStream");
    EXPECT_EQ(Names(Make<TOperatorsActions>().Get()),
              L"And,Or,Not,Equal,GreaterThan,LessThan,Max,Min");
    EXPECT_EQ(Names(Make<TGenericActions>().Get()), L"Lock,Unlock,IsCOMObjectRegistered");
    EXPECT_EQ(Names(Make<TMSXMLActions>().Get()), L"IsMSXMLVersionPlus,IsMSXMLVersion");
    EXPECT_EQ(Names(Make<TStringActions>().Get()), L"GenerateRandomString,StringReplace");
    const std::pair<rt::ComPtr<IActions>, std::string> unknown[] = {
        {Make<TGetStreamActions>(), "trace 0 Unknown action name: X\n"},
        {Make<TOperatorsActions>(), "trace 0 Unknown operator action name: X\n"},
        {Make<TGenericActions>(), "trace 0 Unknown generic action name: X\n"},
        {Make<TMSXMLActions>(), "trace 0 Unknown Application action name: X\n"},
        {Make<TStringActions>(), "trace 0 Unknown string action name: X\n"},
    };
    for (const auto& [actions, trace] : unknown) {
        EXPECT_EQ(actions->SupportsAsynchronous(nullptr), S_FALSE);
        Check(actions.Get(), L"X", {{"unknown", {}, "", trace, E_FAIL}});
    }
}

TEST_F(Utility, StreamsFromTheRepositoryAndFromInlineText)
{
    std::ofstream(folder_ + "\\icon.ico", std::ios::binary) << "ICON";
    const auto actions = Make<TGetStreamActions>();
    rt::Variant result;
    EXPECT_EQ(Run(actions.Get(), L"GetRepositoryStream", {{L"FileName", rt::Variant(L"icon.ico")}},
                  result),
              S_OK);
    EXPECT_EQ(StreamBytes(result), "ICON");
    EXPECT_EQ(Run(actions.Get(), L"GetRepositoryStream", {}, result), E_FAIL);
    EXPECT_TRUE(rt::VarIsNull(result));

    // "AQID" is the three bytes 1, 2, 3.
    const struct {
        const wchar_t* text;
        HRESULT answer;
        std::string bytes;
    } inline_[] = {
        {L"DATA:image/X-ICON;base64,AQID", S_OK, "\x01\x02\x03"},
        {L"AQID", S_OK, "\x01\x02\x03"},
        {L"data:image/x-icon;base64,A?ID", E_FAIL, ""},
        {L"AQI", E_FAIL, ""},
        {L"data:image/x-icon;base64,", E_FAIL, ""},
    };
    for (const auto& c : inline_) {
        EXPECT_EQ(
            Run(actions.Get(), L"getinlinestream", {{L"EncodedFile", rt::Variant(c.text)}}, result),
            c.answer)
            << rt::WideToAnsi(c.text);
        if (c.answer == S_OK)
            EXPECT_EQ(StreamBytes(result), c.bytes);
        else
            EXPECT_TRUE(rt::VarIsNull(result));
    }
    EXPECT_EQ(Run(actions.Get(), L"GetInlineStream", {}, result), E_FAIL);
}

TEST_F(Utility, AndOrNot)
{
    const auto actions = Make<TOperatorsActions>();
    Check(
        actions.Get(), L"And",
        {
            {"1, True, no",
             {{L"a", rt::Variant(L"1")}, {L"b", rt::Variant(L"True")}, {L"c", rt::Variant(L"no")}},
             "False:Boolean",
             "trace 0 And action require Boolean values.\n"},
            {"stops at the first False",
             {{L"a", rt::Variant(L"False")}, {L"b", rt::Variant(L"no")}},
             "False:Boolean",
             ""},
            {"all true",
             {{L"a", rt::Variant(L"-1")}, {L"b", rt::Variant(true)}},
             "True:Boolean",
             ""},
            {"none", {}, "True:Boolean", ""},
        });
    Check(actions.Get(), L"Or",
          {
              {"unreadable first, True second",
               {{L"a", rt::Null()}, {L"b", rt::Variant(L"True")}},
               "True:Boolean",
               ""},
              {"no Boolean",
               {{L"a", rt::Variant(L"0")}, {L"b", rt::Variant(L"x")}},
               "False:Boolean",
               "trace 0 Or action require Boolean values.\n"},
              {"none", {}, "False:Boolean", ""},
          });
    Check(actions.Get(), L"NOT",
          {
              {"one", {{L"a", rt::Variant(L"False")}}, "True:Boolean", ""},
              {"no Boolean",
               {{L"a", rt::Variant(L"x")}},
               "False:Boolean",
               "trace 0 Not action require Boolean value.\n"},
              {"two",
               {{L"a", rt::Variant(L"False")}, {L"b", rt::Variant(L"False")}},
               "False:Boolean",
               "trace 1 Not actions need only one parameter.\n"},
          });
}

TEST_F(Utility, EqualAndTheComparisons)
{
    const auto actions = Make<TOperatorsActions>();
    Check(actions.Get(), L"Equal",
          {
              {"5, 5, 7",
               {{L"a", rt::Variant(5)}, {L"b", rt::Variant(L"5")}, {L"c", rt::Variant(7)}},
               "False:Boolean",
               ""},
              {"5, 5, 5",
               {{L"a", rt::Variant(5)}, {L"b", rt::Variant(L"5")}, {L"c", rt::Variant(5)}},
               "True:Boolean",
               ""},
              {"5 and a letter",
               {{L"a", rt::Variant(L"5")}, {L"b", rt::Variant(L"x")}},
               "False:Boolean",
               "trace 0 Equal action require Integer values.\n"},
              {"one",
               {{L"a", rt::Variant(5)}},
               "False:Boolean",
               "trace 1 Equal action need at least two parameters.\n"},
          });
    Check(actions.Get(), L"Max",
          {
              {"3 and 3", {{L"a", rt::Variant(3)}, {L"b", rt::Variant(L"3")}}, "3:Integer", ""},
              {"2 and 9", {{L"a", rt::Variant(L"2")}, {L"b", rt::Variant(9)}}, "9:Integer", ""},
              {"three",
               {{L"a", rt::Variant(1)}, {L"b", rt::Variant(2)}, {L"c", rt::Variant(3)}},
               "False:Boolean",
               "trace 0 Max action need two parameters.\n"},
              {"a letter",
               {{L"a", rt::Variant(1)}, {L"b", rt::Variant(L"x")}},
               "False:Boolean",
               "trace 0 Max action require Integer values.\n"},
          });
    Check(actions.Get(), L"Min",
          {{"2 and 9", {{L"a", rt::Variant(L"2")}, {L"b", rt::Variant(9)}}, "2:Integer", ""}});
    Check(actions.Get(), L"GreaterThan",
          {
              {"integer and text",
               {{L"a", rt::Variant(10)}, {L"b", rt::Variant(L"9")}},
               "True:Boolean",
               ""},
              {"float and integer",
               {{L"a", rt::Variant(2.5)}, {L"b", rt::Variant(3)}},
               "False:Boolean",
               ""},
              {"a letter",
               {{L"a", rt::Variant(1)}, {L"b", rt::Variant(L"x")}},
               "False:Boolean",
               "trace 0 GreaterThan action require Integer values.\n"},
              {"one",
               {{L"a", rt::Variant(1)}},
               "False:Boolean",
               "trace 0 GreaterThan action need two parameters.\n"},
          });
    Check(actions.Get(), L"LessThan",
          {
              {"float and integer",
               {{L"a", rt::Variant(2.5)}, {L"b", rt::Variant(3)}},
               "True:Boolean",
               ""},
              {"none", {}, "False:Boolean", "trace 0 LessThan action need two parameters.\n"},
          });
}

TEST_F(Utility, OperatorsTakeParametersInTheOrderOfTheirNames)
{
    // Written Z first, A second: the list sorts the names, so A (2) is the first operand.
    const auto action = LoadAction(R"(<ACTION COMMAND="GreaterThan">
        <PARAM NAME="Z" VALUE="1"/><PARAM NAME="A" VALUE="2"/></ACTION>)");
    ASSERT_TRUE(action);
    const auto live = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
    ASSERT_EQ(engine_->Actions()->RegisterDefaultActions(live.Get(), engine_.Get()), S_OK);
    rt::Variant result;
    EXPECT_EQ(engine_->RunActionDefinition(action.Get(), result), S_OK);
    EXPECT_EQ(TScriptedActions::Text(result), "True:Boolean");
}

TEST_F(Utility, LockIsRecursiveAndBlocksOtherThreads)
{
    const auto actions = Make<TGenericActions>();
    rt::Variant result;
    ASSERT_EQ(Run(actions.Get(), L"Lock", {}, result), S_OK);
    ASSERT_EQ(Run(actions.Get(), L"lock", {}, result), S_OK);

    // A second thread that takes the lock once it is free; entered tells when it got it.
    std::atomic<bool> entered{false};
    const auto contender = [&] {
        entered = false;
        return std::thread([&] {
            rt::Variant value;
            Run(actions.Get(), L"Lock", {}, value);
            entered = true;
            Run(actions.Get(), L"Unlock", {}, value);
        });
    };
    std::thread other = contender();
    Sleep(100);
    EXPECT_FALSE(entered);
    ASSERT_EQ(Run(actions.Get(), L"Unlock", {}, result), S_OK);
    Sleep(100);
    EXPECT_FALSE(entered) << "still held once";
    ASSERT_EQ(Run(actions.Get(), L"Unlock", {}, result), S_OK);
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(Traces(), "");

    // An Unlock from a thread that does not hold it leaves the owner's hold alone.
    ASSERT_EQ(Run(actions.Get(), L"Lock", {}, result), S_OK);
    std::thread stranger([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED); // for the trace sink
        rt::Variant value;
        EXPECT_EQ(Run(actions.Get(), L"Unlock", {}, value), S_OK);
        CoUninitialize();
    });
    stranger.join();
    EXPECT_EQ(Traces(), "trace 0 Unlock: the lock is not held by this thread.\n");
    std::thread blocked = contender();
    Sleep(100);
    EXPECT_FALSE(entered);
    ASSERT_EQ(Run(actions.Get(), L"Unlock", {}, result), S_OK);
    blocked.join();
    EXPECT_TRUE(entered);
}

TEST_F(Utility, IsCOMObjectRegisteredLooksForTheServerFile)
{
    const std::string clsid = "{7A3C5E1F-2B4D-4F60-8A9B-0C1D2E3F4A5B}";
    const std::string server = folder_ + "\\server.dll";
    std::ofstream(server, std::ios::binary) << "MZ";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid + "\\InprocServer32").c_str(),
                              0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                   static_cast<DWORD>(server.size() + 1));
    RegCloseKey(key);

    const auto actions = Make<TGenericActions>();
    const std::wstring lower = rt::AnsiToWide(rt::LowerCase(clsid));
    Check(actions.Get(), L"IsCOMObjectRegistered",
          {{"file there, id in lower case", {{L"ClassID", rt::Variant(lower)}}, "True:Boolean", ""},
           {"no ClassID", {}, "False:Boolean", ""},
           {"empty ClassID", {{L"ClassID", rt::Variant(L"")}}, "False:Boolean", ""},
           {"unknown class",
            {{L"ClassID", rt::Variant(L"{00000000-0000-0000-0000-0000000000AB}")}},
            "False:Boolean",
            ""}});
    DeleteFileA(server.c_str());
    Check(actions.Get(), L"iscomobjectregistered",
          {{"file deleted", {{L"ClassID", rt::Variant(lower)}}, "False:Boolean", ""},
           {"malformed",
            {{L"ClassID", rt::Variant(L"7A3C5E1F")}},
            "",
            "trace 1 An exception has been raised while executing action iscomobjectregistered: "
            "'7A3C5E1F' is not a valid GUID value\n",
            E_FAIL}});
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid).c_str());
}

TEST_F(Utility, MSXMLVersionsThroughTheProbe)
{
    std::vector<int> probed;
    const auto actions = Make<TMSXMLActions>();
    {
        const auto probe = rt::ScopedSeam(SetMSXMLProbeOverride, [&](int kind) {
            probed.push_back(kind);
            return kind == 3 || kind == 4; // only 3.0 and 4.0
        });
        Check(
            actions.Get(), L"IsMSXMLVersion",
            {
                {"2.6 in lower case", {{L"Version", rt::Variant(L"mSxMl26")}}, "False:Boolean", ""},
                {"3.0", {{L"Version", rt::Variant(L"MSXML30")}}, "True:Boolean", ""},
                {"absent", {}, "False:Boolean", ""},
                {"not text", {{L"Version", rt::Variant(30)}}, "False:Boolean", ""},
                {"unknown",
                 {{L"Version", rt::Variant(L"MSXML60")}},
                 "False:Boolean",
                 "trace 1 MSXML Version \"MSXML60\" is unknown.\n"},
            });
        probed.clear();
        Check(actions.Get(), L"IsMSXMLVersionPlus",
              {{"2.6 or later", {{L"Version", rt::Variant(L"msxml26")}}, "True:Boolean", ""}});
        EXPECT_EQ(probed, (std::vector<int>{2, 3}));
    }
    // Wine's MSXML makes the 3.0 document.
    Check(actions.Get(), L"IsMSXMLVersion",
          {{"real 3.0", {{L"Version", rt::Variant(L"MSXML30")}}, "True:Boolean", ""}});
}

TEST_F(Utility, GenerateRandomString)
{
    const auto actions = Make<TStringActions>();
    rt::Variant result;
    ASSERT_EQ(Run(actions.Get(), L"GenerateRandomString",
                  {{L"Length", rt::Variant(8)}, {L"Chars", rt::Variant(L"AB")}}, result),
              S_OK);
    const std::wstring text = rt::VarToWideStr(result);
    EXPECT_EQ(text.size(), 8u);
    EXPECT_EQ(text.find_first_not_of(L"AB"), std::wstring::npos) << rt::WideToAnsi(text);

    // Two calls in a row differ (one generator, not reseeded from the clock).
    rt::Variant first, second;
    ASSERT_EQ(Run(actions.Get(), L"GenerateRandomString", {{L"Length", rt::Variant(L"20")}}, first),
              S_OK);
    ASSERT_EQ(Run(actions.Get(), L"GenerateRandomString", {{L"Length", rt::Variant(20)}}, second),
              S_OK);
    EXPECT_NE(rt::VarToWideStr(first), rt::VarToWideStr(second));
    EXPECT_EQ(rt::VarToWideStr(first).find_first_not_of(L"abcdefghijklmnopqrstuvwxyz"),
              std::wstring::npos);

    Check(actions.Get(), L"GenerateRandomString",
          {
              {"length 0", {{L"Length", rt::Variant(0)}}, ":OleStr", "", E_FAIL},
              {"no length", {{L"Chars", rt::Variant(L"AB")}}, ":OleStr", "", E_FAIL},
              {"none", {}, ":OleStr", "", E_FAIL},
          });
}

TEST_F(Utility, StringReplace)
{
    const auto actions = Make<TStringActions>();
    Check(actions.Get(), L"StringReplace",
          {
              {"Hello NAME",
               {{L"SourceString", rt::Variant(L"Hello NAME, name")},
                {L"NAME", rt::Variant(L"World")},
                {L"ResultValue", rt::Variant(L"Greeting")}},
               "Hello World, name:OleStr",
               ""},
              {"source alone",
               {{L"SourceString", rt::Variant(L"Hello")}},
               ":OleStr",
               "trace 0 No replacement parameter for ReplaceString action.\n",
               E_FAIL},
              {"empty source",
               {{L"SourceString", rt::Variant(L"")}, {L"X", rt::Variant(L"y")}},
               ":OleStr",
               "trace 0 SourceString parameter is empty in ReplaceString action.\n",
               E_FAIL},
          });
    rt::Variant stored;
    ASSERT_EQ(engine_->Values()->GetValue(L"Greeting", stored), S_OK);
    EXPECT_EQ(rt::VarToWideStr(stored), L"Hello World, name");
}

TEST_F(Utility, TheDefaultTableAnswersTheProvidersByName)
{
    const auto live = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
    ASSERT_EQ(engine_->Actions()->RegisterDefaultActions(live.Get(), engine_.Get()), S_OK);
    const struct {
        const char* xml;
        std::string result;
    } cases[] = {
        {R"(<ACTION COMMAND="safeurl"><PARAM NAME="T" VALUE="a b"/></ACTION>)", "a%20b:OleStr"},
        {R"(<ACTION COMMAND="Lock"/>)", ":Empty"},
        {R"(<ACTION COMMAND="Unlock"/>)", ":Empty"},
        {R"(<ACTION COMMAND="Max"><PARAM NAME="A" VALUE="4"/><PARAM NAME="B" VALUE="6"/></ACTION>)",
         "6:Integer"},
        {R"(<ACTION COMMAND="StringReplace"><PARAM NAME="SourceString" VALUE="ab"/>
            <PARAM NAME="b" VALUE="c"/></ACTION>)",
         "ac:OleStr"},
        {R"(<ACTION COMMAND="OnTLBCookie"><PARAM NAME="CookieValue" VALUE="617C"/></ACTION>)",
         ":Empty"},
        {R"(<ACTION COMMAND="IsFirefoxSearchEngineSupported"/>)", "False:Boolean"},
    };
    for (const auto& c : cases) {
        const auto action = LoadAction(c.xml);
        ASSERT_TRUE(action) << c.xml;
        rt::Variant result;
        EXPECT_EQ(engine_->RunActionDefinition(action.Get(), result), S_OK) << c.xml;
        EXPECT_EQ(TScriptedActions::Text(result), c.result) << c.xml;
    }
    rt::Variant present;
    ASSERT_EQ(engine_->Values()->GetValue(L"TLBCookie_Present", present), S_OK);
    EXPECT_EQ(rt::VarToStr(present), "True");
}

} // namespace

}  // namespace utilityactions_test
