#include "toolbar/engine/runtimecontrols/kvocontrols.h"

#include "tests/installer/hostlinks.h"
#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kvocontrols_test {

namespace {

using namespace toolbarengine;

const char kControl[] = R"(<CONFIG>
  <CONTROL TYPE="Button" ID="A">
    <PARAM NAME="Caption" VALUE="Hi %v%"/>
    <PARAM NAME="Digits" VALUE="12"/>
    <PARAM NAME="Zero" VALUE="0"/>
    <PARAM NAME="Double" VALUE="%Pi%"/>
    <PARAM NAME="Flag" VALUE="%flag%"/>
    <PARAM NAME="Letters" VALUE="abc"/>
    <PARAM NAME="Day" VALUE="2020-03-01 12:00:00" DATATYPE="DateTime"/>
    <PARAM NAME="Refused" VALUE="abc" DATATYPE="Integer"/>
    <PARAM NAME="Broken" VALUE="%Nothing%"/>
    <PARAM NAME="Items" VALUE="a,b,&quot;c,d&quot;"/>
    <STREAM NAME="Icon"><RESOURCEFILE>icon.bin</RESOURCEFILE></STREAM>
    <STREAM NAME="Absent"><RESOURCEFILE>absent.bin</RESOURCEFILE></STREAM>
    <STREAM NAME="Made"><ACTION COMMAND="MakeStream"/></STREAM>
    <STREAM NAME="Text"><ACTION COMMAND="Clicked"/></STREAM>
    <EVENT TYPE="OnClick"><ACTION COMMAND="Clicked"/><ACTION COMMAND="ClickedAgain"/></EVENT>
    <EVENT TYPE="OnChange"><PARAM NAME="Value" VALUE="5"/><ACTION COMMAND="Five"/></EVENT>
    <EVENT TYPE="onchange"><PARAM NAME="Value" VALUE="5"/><ACTION COMMAND="FiveAgain"/></EVENT>
    <EVENT TYPE="OnChange"><PARAM NAME="Value" VALUE="five"/>
      <PARAM NAME="Kind" VALUE="word"/><ACTION COMMAND="Word"/></EVENT>
    <EVENT TYPE="OnSelect"><ACTION COMMAND="Selected"/></EVENT>
    <EVENT TYPE="OnFail"><PARAM NAME="How" VALUE="answer"/>
      <ACTION COMMAND="Selected"/><ACTION COMMAND="Denied"/><ACTION COMMAND="Missing"/>
      <ACTION COMMAND="Five"/></EVENT>
    <EVENT TYPE="OnFail"><PARAM NAME="How" VALUE="raise"/><ACTION COMMAND="Raise"/></EVENT>
    <CONTROL TYPE="Label" ID="B">
      <PARAM NAME="Digits" VALUE="%Nothing%"/>
      <EVENT TYPE="T"><ACTION COMMAND="Nested"/></EVENT>
    </CONTROL>
  </CONTROL>
</CONFIG>)";

// A provider whose one action raises a Windows error.
class TRaisingActions final : public rt::TInterfacedObject<IActions> {
public:
    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override
    {
        return ProvideActionNames(names, [](std::wstring& text) {
            text = AppendToCommaText(text, {L"Raise"});
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList*,
                                            VARIANT* result) override
    {
        return ProvideAction(name, result, [](const std::wstring&, rt::Variant&) -> HRESULT {
            rt::RaiseLastOSError(ERROR_ACCESS_DENIED, "Opening the answer");
        });
    }
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR) override { return S_FALSE; }
};

class RuntimeControl : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        WriteFileBytes(folder_ + "\\icon.bin", "icon bytes");
        SetValue(L"v", rt::Variant(L"val"));
        SetValue(L"flag", rt::Variant(true));
        rt::ComPtr<IStream> made;
        CreateStreamOnHGlobal(nullptr, TRUE, made.GetAddressOf());
        made->Write("made bytes", 10, nullptr);
        script_->Answer(L"Pi", rt::Variant(3.25))
            .Answer(L"Nothing", rt::Variant())
            .Answer(L"MakeStream", rt::Variant(static_cast<IUnknown*>(made.Get())))
            .Answer(L"Clicked", rt::Variant(L"clicked"))
            .Answer(L"ClickedAgain", rt::Variant(L"again"), S_FALSE)
            .Answer(L"Five", rt::Variant(true))
            .Answer(L"FiveAgain", rt::Variant(true))
            .Answer(L"Word", rt::Variant(true))
            .Answer(L"Selected", rt::Variant(true))
            .Answer(L"Nested", rt::Variant(true))
            .Answer(L"Denied", rt::Variant(), E_ACCESSDENIED);
        live_ = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        config_ = LoadConfig(kControl);
        ASSERT_TRUE(config_);
        control_ = CreateKVOControl(config_->GetControls()->GetItem(0).Get(), engine_.Get(),
                                    live_.Get(), engine_.Get());
        ASSERT_TRUE(control_);
    }
    void TearDown() override
    {
        if (control_)
            control_->Finalize();
        control_.Reset();
        for (const std::wstring& file : files_)
            DeleteFileW(file.c_str());
        KVOTest::TearDown();
    }

    rt::ComPtr<IKVOControl> Child()
    {
        rt::ComPtr<IKVOControl> child;
        EXPECT_EQ(control_->GetChild(0, child), S_OK);
        return child;
    }
    static std::wstring FullId(IKVOControl* control)
    {
        rt::ComPtr<IKVOControlPath> path;
        std::wstring id;
        if (rt::Supports(control, path))
            path->GetFullId(id);
        return id;
    }
    std::string ReadFile(const std::wstring& path)
    {
        std::ifstream file(path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    rt::ComPtr<TFolderLiveContentEngine> live_;
    rt::ComPtr<IKVOConfigDefinition> config_;
    rt::ComPtr<TKVOControl> control_;
    std::vector<std::wstring> files_;
};

TEST_F(RuntimeControl, NestedControlsGetFullIdentifiersAndRegisterFirst)
{
    EXPECT_EQ(FullId(control_.Get()), L"A");
    int count = 0;
    EXPECT_EQ(control_->GetChildCount(count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(FullId(Child().Get()), L"A.B");
    rt::ComPtr<IKVOControl> none;
    EXPECT_EQ(control_->GetChild(1, none), E_INVALIDARG);
    EXPECT_FALSE(none);
    std::wstring type;
    EXPECT_EQ(Child()->GetControlType(type), S_OK);
    EXPECT_EQ(type, L"Label");

    // The child is complete and registered before its parent; events with PARAMs are no
    // actions.
    EXPECT_EQ(engine_->registrations, (std::vector<std::string>{"A.B.T", "A.OnClick,A.OnSelect"}));
    script_->calls.clear();
    rt::Variant result;
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"a.b.t", nullptr, result), S_OK);
    EXPECT_TRUE(rt::VarIsEmpty(result));
    // The last action's answer, the event's actions in order.
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"A.OnClick", nullptr, result), S_FALSE);
    EXPECT_EQ(script_->calls,
              (std::vector<std::string>{"Nested()", "Clicked()", "ClickedAgain()"}));
}

TEST_F(RuntimeControl, FireEventRunsTheFirstMatchingEvent)
{
    struct TCase {
        const wchar_t* type;
        std::vector<std::pair<std::wstring, rt::Variant>> values;
        bool nilValues;
        HRESULT answer;
        std::vector<std::string> calls;
    };
    const TCase cases[] = {
        // An integer equals its text; of two matching events only the first runs.
        {L"onchange", {{L"Value", rt::Variant(5)}}, false, S_OK, {"Five()"}},
        {L"OnChange",
         {{L"value", rt::Variant(L"5")}, {L"Other", rt::Variant(1)}},
         false,
         S_OK,
         {"Five()"}},
        // A number against letters is no match and no error.
        {L"OnChange", {{L"Value", rt::Variant(6)}}, false, S_FALSE, {}},
        {L"OnChange", {{L"Value", rt::Variant(L"five")}}, false, S_FALSE, {}},
        {L"OnChange",
         {{L"Value", rt::Variant(L"five")}, {L"Kind", rt::Variant(L"word")}},
         false,
         S_OK,
         {"Word()"}},
        {L"OnChange", {}, true, S_FALSE, {}},
        // An event without PARAMs matches whatever is given.
        {L"OnSelect", {}, true, S_OK, {"Selected()"}},
        {L"OnSelect", {{L"Value", rt::Variant(1)}}, false, S_OK, {"Selected()"}},
        {L"OnMissing", {}, true, S_FALSE, {}},
    };
    for (const TCase& c : cases) {
        script_->calls.clear();
        const auto values = toolbarlib::NewPropertyList();
        for (const auto& [name, value] : c.values)
            AddProperty(values.Get(), name, value);
        EXPECT_EQ(control_->FireEvent(c.type, c.nilValues ? nullptr : values.Get()), c.answer)
            << rt::WideToAnsi(c.type);
        EXPECT_EQ(script_->calls, c.calls) << rt::WideToAnsi(c.type);
    }
    EXPECT_EQ(Traces(), "");
}

TEST_F(RuntimeControl, FireEventAnswersTheFirstFailureWithItsReason)
{
    EXPECT_EQ(engine_->Actions()->RegisterActions(rt::MakeComObject<TRaisingActions>().Get()),
              S_OK);
    const auto fire = [&](const wchar_t* how) {
        script_->calls.clear();
        const auto values = toolbarlib::NewPropertyList();
        AddProperty(values.Get(), L"How", rt::Variant(std::wstring(how)));
        return control_->FireEvent(L"OnFail", values.Get());
    };

    // Every action still runs; the first failure is the answer and says what failed.
    EXPECT_EQ(fire(L"answer"), E_ACCESSDENIED);
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"Selected()", "Denied()", "Five()"}));
    std::wstring reason = TakeActionFailureText();
    EXPECT_EQ(reason.find(L"Action Denied failed: "), 0u) << rt::WideToAnsi(reason);
    EXPECT_NE(reason.find(L"(0x80070005)"), std::wstring::npos) << rt::WideToAnsi(reason);
    EXPECT_EQ(Traces(), "trace 0 No registered action for action name: Missing\n");

    // An exception in a provider answers E_FAIL; the reason keeps its code, its text and where
    // it was raised.
    EXPECT_EQ(fire(L"raise"), E_FAIL);
    reason = TakeActionFailureText();
    EXPECT_EQ(reason.find(L"Action Raise failed: EOSError: Opening the answer: System Error.  "
                          L"Code: 5."),
              0u)
        << rt::WideToAnsi(reason);
    EXPECT_NE(reason.find(L"(at tests/toolbar/engine/kvocontrols_test.cpp:"), std::wstring::npos)
        << rt::WideToAnsi(reason);
    EXPECT_TRUE(TakeActionFailureText().empty()); // taking it cleared it

    // A control without an engine cannot run its actions.
    control_->Finalize();
    EXPECT_EQ(control_->FireEvent(L"OnSelect", nullptr), E_FAIL);
    EXPECT_EQ(TakeActionFailureText(), L"The control A has no engine to run its actions");
}

TEST_F(RuntimeControl, TypedGettersConvertTheEvaluatedParameter)
{
    // Each getter's answer and value text, per parameter.
    struct TCase {
        const wchar_t* name;
        std::string boolean, integer, string, floating, date;
    };
    const std::string wrong = "wrong type";
    const std::string absent = "absent";
    const TCase cases[] = {
        {L"Digits", "1", "12", "12", "12", "12"},
        {L"Zero", "0", "0", "0", "0", "0"},
        {L"Double", wrong, wrong, "3.25", "3.25", "3.25"},
        {L"Flag", "1", "-1", "True", "-1", "-1"},
        {L"Letters", wrong, wrong, "abc", wrong, wrong},
        {L"Day", wrong, wrong, wrong, "43891.5", "43891.5"},
        {L"Refused", wrong, wrong, wrong, wrong, wrong},
        {L"Missing", absent, absent, absent, absent, absent},
    };
    const auto text = [&](HRESULT answer, const std::string& value) {
        return answer == S_OK                               ? value
               : answer == toolbarlib::PROPERTY_E_WRONGTYPE ? wrong
               : answer == S_FALSE                          ? absent
                                                            : "failed";
    };
    for (const TCase& c : cases) {
        bool flag = true;
        int32_t integer = 7;
        std::wstring string = L"stale";
        double floating = 7, date = 7;
        const HRESULT b = control_->GetParamBoolean(c.name, flag);
        const HRESULT i = control_->GetParamInteger(c.name, integer);
        const HRESULT s = control_->GetParamString(c.name, string);
        const HRESULT f = control_->GetParamFloat(c.name, floating);
        const HRESULT d = control_->GetParamDateTime(c.name, date);
        EXPECT_EQ(text(b, flag ? "1" : "0"), c.boolean) << rt::WideToAnsi(c.name);
        EXPECT_EQ(text(i, std::to_string(integer)), c.integer) << rt::WideToAnsi(c.name);
        EXPECT_EQ(text(s, rt::WideToAnsi(string)), c.string) << rt::WideToAnsi(c.name);
        EXPECT_EQ(text(f, rt::FloatToStr(floating, rt::TFormatSettings())), c.floating)
            << rt::WideToAnsi(c.name);
        EXPECT_EQ(text(d, rt::FloatToStr(date, rt::TFormatSettings())), c.date)
            << rt::WideToAnsi(c.name);
        // No value is left behind on a failure.
        if (i != S_OK) {
            EXPECT_EQ(integer, 0) << rt::WideToAnsi(c.name);
        }
        if (s != S_OK) {
            EXPECT_EQ(string, L"") << rt::WideToAnsi(c.name);
        }
    }
    EXPECT_EQ(control_->GetParamIntegerDef(L"Missing", 42), 42);
    EXPECT_EQ(control_->GetParamIntegerDef(L"digits", 42), 12);
    EXPECT_EQ(control_->GetParamStringDef(L"Caption", L"none"), L"Hi val");
    EXPECT_TRUE(control_->GetParamBooleanDef(L"Letters", true));
    EXPECT_EQ(control_->GetParamFloatDef(L"Double", 1), 3.25);
    EXPECT_EQ(control_->GetParamDateTimeDef(L"Letters", 2), 2);
    EXPECT_EQ(Traces(), "");

    // A parameter the evaluator cannot evaluate reads as absent, with the control named.
    rt::Variant value;
    EXPECT_EQ(control_->GetParam(L"Broken", value), S_FALSE);
    int32_t number = 0;
    EXPECT_EQ(Child()->GetParamInteger(L"Digits", number), S_FALSE);
    EXPECT_EQ(Traces(), "trace 1 Unsupported VariantType: 0\n"
                        "trace 0 Unable to evaluate control parameters for control: A.\n"
                        "trace 1 Unsupported VariantType: 0\n"
                        "trace 0 Unable to evaluate control parameters for control: A.B.\n");
}

TEST_F(RuntimeControl, ParameterListsAreCommaDelimited)
{
    int count = 0;
    EXPECT_EQ(control_->GetParamListCount(L"Items", count), S_OK);
    EXPECT_EQ(count, 3);
    std::wstring item;
    EXPECT_EQ(control_->GetParamListItem(L"Items", 2, item), S_OK);
    EXPECT_EQ(item, L"c,d");
    EXPECT_EQ(control_->GetParamListItem(L"Items", 3, item), E_FAIL);
    EXPECT_EQ(control_->GetParamListItem(L"Items", -1, item), E_FAIL);
    // Only texts are split; a number gives an empty list.
    EXPECT_EQ(control_->GetParamListCount(L"Flag", count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(control_->GetParamListCount(L"Missing", count), E_FAIL);
    EXPECT_EQ(control_->GetParamListItem(L"Digits", 0, item), S_OK);
    EXPECT_EQ(item, L"12");
}

TEST_F(RuntimeControl, StreamsComeFromTheirActionOrTheRepository)
{
    const auto read = [](IUnknown* object) {
        rt::ComPtr<IStream> stream;
        if (!rt::Supports(object, stream))
            return std::string("no stream");
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        char buffer[64] = {};
        ULONG count = 0;
        stream->Read(buffer, sizeof buffer, &count);
        return std::string(buffer, count);
    };
    rt::ComPtr<IUnknown> object;
    EXPECT_EQ(control_->GetStream(L"icon", object), S_OK);
    EXPECT_EQ(read(object.Get()), "icon bytes");
    EXPECT_EQ(live_->opened, std::vector<std::string>{"icon.bin"});
    EXPECT_EQ(control_->GetStream(L"Made", object), S_OK);
    EXPECT_EQ(read(object.Get()), "made bytes");
    // An action that answers no interface, a file the repository lacks, an unknown name.
    EXPECT_EQ(control_->GetStream(L"Text", object), E_FAIL);
    EXPECT_FALSE(object);
    EXPECT_EQ(control_->GetStream(L"Absent", object), E_FAIL);
    EXPECT_EQ(control_->GetStream(L"Unknown", object), E_FAIL);

    // The image loader reads the control as a resource definition.
    rt::ComPtr<toolbarlib::IResourceDefinition> resources;
    ASSERT_TRUE(rt::Supports(control_->GetUnknown(), resources));
    const rt::ComPtr<IStream> stream = toolbarlib::OpenDefinitionStream(L"Icon", resources.Get());
    EXPECT_EQ(read(stream.Get()), "icon bytes");
    LONG number = 0;
    EXPECT_EQ(resources->GetParamInteger(L"Digits", &number), S_OK);
    EXPECT_EQ(number, 12);
}

TEST_F(RuntimeControl, StreamFileNamesTakeTheExtensionInPlaceOfTmp)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    struct TCase {
        const wchar_t* extension;
        HRESULT answer;
        const wchar_t* ending; // nullptr: no file
    };
    const TCase cases[] = {
        {L"", S_OK, L".tmp"},          {L".png", S_OK, L".png"},
        {L"png", S_OK, L"png"},        {L"..\\evil.dll", E_FAIL, nullptr},
        {L"\\evil", E_FAIL, nullptr},  {L"/x", E_FAIL, nullptr},
        {L":stream", E_FAIL, nullptr}, {L"..png", E_FAIL, nullptr},
    };
    for (const TCase& c : cases) {
        std::wstring file = L"stale";
        EXPECT_EQ(control_->GetStreamFileName(L"Icon", c.extension, file), c.answer)
            << rt::WideToAnsi(c.extension);
        if (c.ending == nullptr) {
            EXPECT_EQ(file, L"");
            continue;
        }
        files_.push_back(file);
        const std::wstring ending(c.ending);
        ASSERT_GT(file.size(), ending.size());
        EXPECT_EQ(file.substr(file.size() - ending.size()), ending);
        EXPECT_EQ(rt::WideToAnsi(file.substr(0, file.rfind(L'\\') + 1)), std::string(temp));
        EXPECT_EQ(rt::WideToAnsi(file.substr(file.rfind(L'\\') + 1, 3)), "kvo");
        EXPECT_EQ(ReadFile(file), "icon bytes");
        // An extension without its dot is used as it is.
        if (ending == L"png") {
            EXPECT_NE(file[file.size() - 4], L'.');
        }
        if (ending != L".tmp")
            files_.push_back(file.substr(0, file.size() - ending.size()) + L".tmp");
    }
    std::wstring file;
    EXPECT_EQ(control_->GetStreamFileName(L"Absent", L".png", file), E_FAIL);
    EXPECT_EQ(control_->GetStreamFileName(L"Text", L".png", file), E_FAIL);
    const std::string traces = Traces();
    EXPECT_NE(traces.find("trace 1 Refused extension for a temporary file of control A: "
                          "..\\evil.dll\n"),
              std::string::npos);
    EXPECT_EQ(std::count(traces.begin(), traces.end(), '\n'), 5);
}

// The name beside the system's reserved one reads as free but cannot be made (a link to nothing
// at every name the reservation can give): the stream goes under the first numbered name, and the
// reservation stays beside it.
TEST_F(RuntimeControl, AStreamFileTakesTheFirstNumberedNameItCanMake)
{
    const std::string temp = folder_ + "\\Temp";
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    // The system numbers "kvo<hex>.tmp" from 0 to FFFF, with or without leading zeros.
    const std::string links =
        "{ i=0; while [ $i -lt 65536 ]; do printf '/nonexistent/kvo%x.png\\0' "
        "$i; [ $i -lt 4096 ] && printf '/nonexistent/kvo%04x.png\\0' $i; "
        "i=$((i + 1)); done; } | xargs -0 ln -s -t \"$1\" --";
    ASSERT_TRUE(
        RunOnHost({"/bin/sh", "-c", links, "sh", installertest::hostlinks_detail::UnixName(temp)}));
    std::wstring file;
    {
        std::vector<std::pair<const char*, std::string>> saved;
        for (const char* name : {"TMP", "TEMP"}) {
            char value[MAX_PATH] = {};
            const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
            saved.emplace_back(name, length > 0 && length < MAX_PATH ? value : "");
            SetEnvironmentVariableA(name, temp.c_str());
        }
        EXPECT_EQ(control_->GetStreamFileName(L"Icon", L".png", file), S_OK);
        for (const auto& [name, value] : saved)
            SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
    }
    EXPECT_TRUE(installertest::RemoveHostLinksIn(temp, "kvo*"));
    ASSERT_GT(file.size(), 7u);
    files_.push_back(file);
    const std::wstring reserved = file.substr(0, file.size() - 7) + L".tmp";
    files_.push_back(reserved);
    EXPECT_EQ(rt::WideToAnsi(file.substr(0, temp.size() + 4)), temp + "\\kvo");
    EXPECT_EQ(file.substr(file.size() - 7), L"(1).png");
    EXPECT_EQ(ReadFile(file), "icon bytes");
    EXPECT_NE(GetFileAttributesW(reserved.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(RuntimeControl, StreamThatCannotBeWrittenIsTraced)
{
    EXPECT_TRUE(TStreamTempFiles().WriteStream(L"Icon", L".bin", nullptr).empty());
    const std::string traces = Traces();
    const std::string head = "trace 1 Error generating temp files for container. File:";
    ASSERT_EQ(traces.rfind(head, 0), 0u) << traces;
    const std::string tail = " StreamName:Icon. Error: No stream\n";
    const size_t end = traces.find(tail);
    ASSERT_NE(end, std::string::npos) << traces;
    EXPECT_EQ(end + tail.size(), traces.size()) << traces;
    // The name it would have written, beside the system's reserved ".tmp" file.
    const std::string file = traces.substr(head.size(), end - head.size());
    EXPECT_EQ(file.substr(file.size() - 4), ".bin");
    EXPECT_FALSE(Exists(file));
    files_.push_back(rt::AnsiToWide(file.substr(0, file.size() - 4) + ".tmp"));
}

// A control object's actions, with a name list of its own.
TEST_F(RuntimeControl, ControlObjectActionsAreOfferedUnderTheFullIdentifier)
{
    const auto object = rt::MakeComObject<TScriptedActions>();
    object->Answer(L"N1", rt::Variant(L"one")).Answer(L"N2", rt::Variant(L"two"));
    EXPECT_EQ(control_->RegisterControlActions(object.Get()), S_OK);
    EXPECT_EQ(engine_->registrations.back(), "A.N1,A.N2");
    rt::Variant result;
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"a.n2", nullptr, result), S_OK);
    EXPECT_EQ(rt::VarToStr(result), "two");
    EXPECT_EQ(object->calls, std::vector<std::string>{"n2"});

    // The wrapper refuses a name without the prefix.
    const auto wrapper = rt::MakeComObject<TKVOControlActionsWrapper>(object.Get(), L"A");
    VARIANT raw;
    VariantInit(&raw);
    EXPECT_EQ(wrapper->ExecuteAction(rt::TBStr(std::wstring_view(L"N1")).Get(), nullptr, &raw),
              E_FAIL);
    EXPECT_EQ(wrapper->ExecuteAction(rt::TBStr(std::wstring_view(L"AN1")).Get(), nullptr, &raw),
              E_FAIL);
    EXPECT_EQ(Traces(), "trace 0 Invalid action name. Action name should be prefixed with control "
                        "id.\n"
                        "trace 0 Invalid action name. Action name should be prefixed with control "
                        "id.\n");
    BSTR names = SysAllocString(L"X");
    EXPECT_EQ(wrapper->GetActionNames(&names), S_OK);
    EXPECT_STREQ(names, L"X,A.N1,A.N2");
    SysFreeString(names);

    EXPECT_EQ(control_->UnregisterControlActions(), S_OK);
    EXPECT_FALSE(engine_->Actions()->IsActionRegistered(L"A.N1"));
    EXPECT_TRUE(engine_->Actions()->IsActionRegistered(L"A.OnClick"));
    EXPECT_EQ(control_->UnregisterControlActions(), S_OK);
}

TEST_F(RuntimeControl, ValuesGoThroughTheEngine)
{
    engine_->engineCalls.clear();
    EXPECT_EQ(control_->SetControlValue(rt::Variant(L"typed")), S_OK);
    EXPECT_EQ(Child()->SetControlWidth(rt::Variant(120)), S_OK);
    EXPECT_EQ(control_->SetControlValueByName(rt::Variant(L"Hint"), rt::Variant(L"h")), S_OK);
    EXPECT_EQ(control_->SetValue(L"Shared", rt::Variant(L"s"), true, 2), S_OK);
    EXPECT_EQ(control_->SetValue(L"Local", rt::Variant(L"l"), false, 1), S_OK);
    rt::Variant value;
    EXPECT_EQ(control_->GetValue(L"A.Value", value), S_OK);
    EXPECT_EQ(rt::VarToStr(value), "typed");
    EXPECT_EQ(control_->IsValueManaged(L"A.Value", value), S_OK);
    EXPECT_EQ(TScriptedActions::Text(value), "False:Boolean");
    EXPECT_EQ(
        engine_->engineCalls,
        (std::vector<std::string>{
            "SetValue(A.Value=typed:OleStr)", "SetValue(A.B.Width=120:Integer)",
            "SetValue(A.Hint=h:OleStr)",
            "SetValue(BroadcastLevel=All:OleStr,Persist=True:OleStr,Shared=s:OleStr)",
            "SetValue(BroadcastLevel=Current:OleStr,Local=l:OleStr)",
            "GetValue(ValueName=A.Value:OleStr)", "IsValueManaged(ValueName=A.Value:OleStr)"}));
    EXPECT_EQ(engine_->Values()->GetValue(L"A.B.Width", value), S_OK);
    EXPECT_EQ(TScriptedActions::Text(value), "120:Integer");

    rt::ComPtr<toolbarlib::IPropertyList> list;
    EXPECT_EQ(control_->CreatePropertyList(list), S_OK);
    LONG count = -1;
    list->GetCount(&count);
    EXPECT_EQ(count, 0);
    script_->Answer(L"Echo", rt::Variant(L"echoed"));
    EXPECT_EQ(control_->ExecuteAction(L"Echo", list.Get(), value), S_OK);
    EXPECT_EQ(rt::VarToStr(value), "echoed");
}

TEST_F(RuntimeControl, FinalizeDropsTheEngineAndFinalizesTheChildren)
{
    const rt::ComPtr<IKVOControl> child = Child();
    EXPECT_EQ(control_->Finalize(), S_OK);
    script_->calls.clear();
    // Nothing reaches the engine any more (an event's actions cannot run); the definition still
    // answers.
    EXPECT_EQ(control_->FireEvent(L"OnSelect", nullptr), E_FAIL);
    rt::Variant value;
    EXPECT_EQ(child->GetParam(L"Digits", value), S_FALSE);
    EXPECT_EQ(control_->SetControlValue(rt::Variant(1)), E_FAIL);
    EXPECT_TRUE(script_->calls.empty());
    std::wstring type;
    EXPECT_EQ(control_->GetControlType(type), S_OK);
    EXPECT_EQ(type, L"Button");
    EXPECT_EQ(FullId(child.Get()), L"A.B");
    // The registrations stay with the action manager until it goes.
    EXPECT_TRUE(engine_->Actions()->IsActionRegistered(L"A.B.T"));
}

TEST_F(RuntimeControl, ControlListFinalizesEveryControl)
{
    const auto list = rt::MakeComObject<TKVOControls>();
    EXPECT_EQ(list->Add(control_.Get()), S_OK);
    const auto second = CreateKVOControl(config_->GetControls()->GetItem(0).Get(), engine_.Get(),
                                         live_.Get(), engine_.Get());
    EXPECT_EQ(list->Add(second.Get()), S_OK);
    int count = 0;
    EXPECT_EQ(list->GetCount(count), S_OK);
    EXPECT_EQ(count, 2);
    rt::ComPtr<IKVOControl> item;
    EXPECT_EQ(list->GetItem(1, item), S_OK);
    EXPECT_EQ(item.Get(), static_cast<IKVOControl*>(second.Get()));
    EXPECT_EQ(list->FinalizeAll(), S_OK);
    rt::Variant value;
    EXPECT_EQ(second->GetParam(L"Digits", value), S_FALSE);
}

} // namespace

}  // namespace kvocontrols_test
