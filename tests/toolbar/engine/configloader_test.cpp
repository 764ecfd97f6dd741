#include "toolbar/engine/configloader.h"
#include "toolbar/engine/definitions/definitionobjects.h"

#include "network/repository/xmldom.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "tests/toolbar/engine/enginetestsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>

namespace configloader_test {

namespace {

using namespace toolbarengine;
using rt::ComPtr;

class ConfigLoader : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        folder_ = std::string(temp) + "tb_config_" + std::to_string(GetCurrentProcessId()) + "_" +
                  std::to_string(++counter);
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    void TearDown() override
    {
        RemoveTree(folder_);
        EngineTest::TearDown();
    }

    std::wstring Write(const std::string& xml)
    {
        const std::string path = folder_ + "\\definition.xml";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << xml;
        return rt::AnsiToWide(path);
    }
    // Loads the text with a context of the loader's own kind and keeps the messages.
    HRESULT Load(const std::string& xml) { return LoadFile(Write(xml)); }
    HRESULT LoadFile(const std::wstring& path)
    {
        context_ = rt::MakeComObject<TKVODefinitionConfigContext>();
        return LoadConfigDefinition(path, context_.Get(), definition_);
    }
    const std::vector<std::wstring>& Messages() const { return context_->Messages(); }

    std::string folder_;
    ComPtr<TKVODefinitionConfigContext> context_;
    ComPtr<IKVOConfigDefinition> definition_;
};

std::wstring W(const std::string& text)
{
    return rt::AnsiToWide(text);
}

TEST_F(ConfigLoader, IndentedDefinitionBuildsTheObjectModel)
{
    const HRESULT result = Load(R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- the toolbar -->
<CONFIG>
  <Control TYPE="Button" ID="search">
    <PARAM NAME="Caption" VALUE="Find" DATATYPE="String"/>
    <PARAM NAME="caption" VALUE="second"/>
    <STREAM NAME="Icon">
      <RESOURCEFILE>icons\find.png</RESOURCEFILE>
      <RESOURCENAME>FIND</RESOURCENAME>
      <ACTION COMMAND="LoadIcon"/>
    </STREAM>
    <EVENT TYPE="OnClick">
      <ACTION COMMAND="Navigate" ASYNCHRONOUS="True" SETRESULTVALUE="Page" PERSISTRESULTVALUE="1">
        <CONDITION COMMAND="IsOnline" RESULT="false"><PARAM NAME="Host" VALUE=""/></CONDITION>
        <CONDITION COMMAND="IsIdle" RESULT="True"/>
        <PARAM NAME="Url" VALUE="%Value%"/>
      </ACTION>
    </EVENT>
    <control TYPE="Label" ID="inner"/>
  </Control>
  <SYSTEMCONTROL TYPE="Timer" ID="tick"><EVENT TYPE="OnTimer"/></SYSTEMCONTROL>
  <GLOBALEVENT TYPE="OnValueChange"><PARAM NAME="Name" VALUE="X"/><ACTION COMMAND="Refresh"/></GLOBALEVENT>
  <VALUE NAME="Start" VALUE="1" DEFAULTVALUE="2" DATATYPE="Integer"/>
</CONFIG>
)");
    ASSERT_EQ(result, S_OK) << (Messages().empty() ? L"" : Messages()[0]);
    EXPECT_TRUE(Messages().empty());

    ASSERT_EQ(definition_->GetControls()->GetCount(), 1);
    const auto control = definition_->GetControls()->GetItem(0);
    EXPECT_EQ(control->GetType(), L"Button");
    EXPECT_EQ(control->GetId(), L"search");
    const auto params = control->GetParams();
    ASSERT_EQ(params->GetCount(), 2);
    EXPECT_EQ(params->FindByName(L"CAPTION")->GetValue(), L"Find"); // the first of equal names
    EXPECT_EQ(params->GetItem(0)->GetDataType(), L"String");
    EXPECT_FALSE(params->GetItem(2));
    EXPECT_FALSE(params->FindByName(L"Title"));

    const auto stream = control->GetStreams()->FindByName(L"icon");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetResourceFile(), L"icons\\find.png");
    EXPECT_EQ(stream->GetResourceName(), L"FIND");
    EXPECT_EQ(stream->GetResourceType(), L"RC_DATA");
    EXPECT_EQ(stream->GetReserved1(), L"");
    ASSERT_TRUE(stream->GetAction());
    EXPECT_EQ(stream->GetAction()->GetCommand(), L"LoadIcon");
    ComPtr<IStream> none;
    EXPECT_EQ(stream->GetStream(none), E_NOTIMPL);

    const auto event = control->GetEvents()->GetItem(0);
    EXPECT_EQ(event->GetType(), L"OnClick");
    const auto action = event->GetActions()->GetItem(0);
    EXPECT_EQ(action->GetCommand(), L"Navigate");
    EXPECT_TRUE(action->GetAsynchronous());
    EXPECT_EQ(action->GetSetResultValue(), L"Page");
    EXPECT_TRUE(action->GetPersistResultValue());
    EXPECT_EQ(action->GetParams()->GetItem(0)->GetValue(), L"%Value%");
    ASSERT_EQ(action->GetConditions()->GetCount(), 2);
    EXPECT_TRUE(action->GetConditions()->GetItem(0)->GetNegate());
    EXPECT_EQ(action->GetConditions()->GetItem(0)->GetParams()->GetItem(0)->GetValue(), L"");
    EXPECT_FALSE(action->GetConditions()->GetItem(1)->GetNegate());
    EXPECT_EQ(control->GetControls()->GetItem(0)->GetId(), L"inner");

    const auto system = definition_->GetSystemControls()->GetItem(0);
    EXPECT_EQ(system->GetType(), L"Timer");
    EXPECT_EQ(system->GetEvents()->GetItem(0)->GetType(), L"OnTimer");
    const auto global = definition_->GetGlobalEvents()->GetItem(0);
    EXPECT_EQ(global->GetParams()->GetItem(0)->GetName(), L"Name");
    EXPECT_EQ(global->GetActions()->GetItem(0)->GetCommand(), L"Refresh");
    const auto value = definition_->GetValues()->GetItem(0);
    EXPECT_EQ(value->GetValue() + value->GetDefaultValue() + value->GetDataType(), L"12Integer");
}

struct TFixture {
    const char* title;
    const char* xml;
    HRESULT result;
    std::vector<std::string> messages;
};

constexpr const char* kInvalid = "Error: Invalid control definition ";

TEST_F(ConfigLoader, DefinitionsAndTheirMessages)
{
    const TFixture fixtures[] = {
        {"lower-case root", "<config><control TYPE='B' ID='b'/></config>", S_OK, {}},
        {"lower-case attribute",
         "<CONFIG><CONTROL type='B' ID='b'/></CONFIG>",
         E_FAIL,
         {std::string(kInvalid) + "\"CONTROL\" within xml structure \"CONFIG\". Type and/or ID "
                                  "are missing."}},
        {"element not allowed in a control, path as written",
         "<Config>\n  <Control TYPE='B' ID='b'>\n    <ACTION COMMAND='a'/>\n  </Control>\n"
         "</Config>",
         E_FAIL,
         {"Error: Unknown xml element \"ACTION\" within xml structure \"Config~Control\"."}},
        {"text in a control",
         "<CONFIG><CONTROL TYPE='B' ID='b'>words<PARAM NAME='a' VALUE='b'/></CONTROL></CONFIG>",
         E_FAIL,
         {"Error: Unknown xml element \"#text\" within xml structure \"CONFIG~CONTROL\"."}},
        {"CDATA in an event",
         "<CONFIG><CONTROL TYPE='B' ID='b'><EVENT TYPE='e'><![CDATA[x]]></EVENT></CONTROL>"
         "</CONFIG>",
         E_FAIL,
         {"Error: Unknown xml element \"#cdata-section\" within xml structure "
          "\"CONFIG~CONTROL~EVENT\"."}},
        {"param without VALUE",
         "<CONFIG><CONTROL TYPE='B' ID='b'><PARAM NAME='a'/></CONTROL></CONFIG>",
         E_FAIL,
         {std::string(kInvalid) + "\"PARAM\" within xml structure \"CONFIG~CONTROL\". Name or "
                                  "Value is missing."}},
        {"param with empty NAME and VALUE",
         "<CONFIG><CONTROL TYPE='B' ID='b'><PARAM NAME='' VALUE=''/></CONTROL></CONFIG>",
         S_OK,
         {}},
        {"empty CONFIG", "<CONFIG/>", E_FAIL, {}},
        {"CONFIG holding only whitespace", "<CONFIG>\n   \n</CONFIG>", E_FAIL, {}},
        {"CONFIG holding only a comment", "<CONFIG><!-- nothing yet --></CONFIG>", S_OK, {}},
        {"other root",
         "<TOOLBAR/>",
         E_FAIL,
         {"Error at line 0, char 0: The XML top element \"TOOLBAR\" is invalid."}},
        {"processing instruction before CONFIG",
         "<?xml version='1.0'?><?render fast?><CONFIG><VALUE NAME='v'/></CONFIG>",
         S_OK,
         {"Error at line 0, char 0: The XML top element \"render\" is invalid."}},
        {"refused Boolean texts",
         "<CONFIG><GLOBALEVENT TYPE='g'><ACTION COMMAND='a' ASYNCHRONOUS='yes' "
         "PERSISTRESULTVALUE='maybe'/></GLOBALEVENT></CONFIG>",
         S_OK,
         {std::string(kInvalid) + "\"ACTION\" within xml structure \"CONFIG~GLOBALEVENT\". "
                                  "Asynchronous must be True or False only.",
          std::string(kInvalid) + "\"ACTION\" within xml structure \"CONFIG~GLOBALEVENT\". "
                                  "PersistResultValue must be True or False only."}},
        {"stream resource without text",
         "<CONFIG><CONTROL TYPE='B' ID='b'><STREAM NAME='s'><RESOURCEFILE/></STREAM></CONTROL>"
         "</CONFIG>",
         E_FAIL,
         {}},
        {"param children are not read",
         "<CONFIG><VALUE NAME='v'>text</VALUE><CONTROL TYPE='B' ID='b'><PARAM NAME='a' "
         "VALUE='b'><X/></PARAM></CONTROL></CONFIG>",
         S_OK,
         {}},
    };
    for (const TFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.title);
        EXPECT_EQ(Load(fixture.xml), fixture.result);
        std::vector<std::wstring> expected;
        for (const std::string& message : fixture.messages)
            expected.push_back(W(message));
        EXPECT_EQ(Messages(), expected);
        if (fixture.result == S_OK) {
            EXPECT_TRUE(definition_);
        }
    }
}

TEST_F(ConfigLoader, EveryElementKindNamesWhatIsMissing)
{
    const std::string control = "<CONFIG><CONTROL TYPE='B' ID='b'>%s</CONTROL></CONFIG>";
    const auto in = [&](const std::string& inner) {
        return control.substr(0, control.find("%s")) + inner +
               control.substr(control.find("%s") + 2);
    };
    struct Case {
        std::string xml;
        std::string element;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"<CONFIG><CONTROL TYPE='B'/></CONFIG>", "CONTROL", "CONFIG",
         "Type and/or ID are missing."},
        {"<CONFIG><SYSTEMCONTROL ID='s' TYPE=''/></CONFIG>", "SYSTEMCONTROL", "CONFIG",
         "Type and/or ID are missing."},
        {"<CONFIG><GLOBALEVENT/></CONFIG>", "GLOBALEVENT", "CONFIG", "Type is missing."},
        {in("<EVENT/>"), "EVENT", "CONFIG~CONTROL", "Type is missing."},
        {in("<EVENT TYPE='e'><ACTION/></EVENT>"), "ACTION", "CONFIG~CONTROL~EVENT",
         "Command is missing."},
        {in("<EVENT TYPE='e'><ACTION COMMAND='a'><CONDITION COMMAND=''/></ACTION></EVENT>"),
         "CONDITION", "CONFIG~CONTROL~EVENT~ACTION", "Command is missing."},
        {in("<PARAM VALUE='v'/>"), "PARAM", "CONFIG~CONTROL", "Name or Value is missing."},
        {in("<STREAM/>"), "STREAM", "CONFIG~CONTROL", "Name or Value is missing."},
        {"<CONFIG><VALUE VALUE='1'/></CONFIG>", "VALUE", "CONFIG", "Name or Value is missing."},
        {in("<Control TYPE='B'/>"), "Control", "CONFIG~CONTROL", "Type and/or ID are missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(Load(c.xml), E_FAIL);
        EXPECT_EQ(Messages(), std::vector<std::wstring>{W(std::string(kInvalid) + "\"" + c.element +
                                                          "\" within xml structure \"" + c.path +
                                                          "\". " + c.reason)});
    }
}

TEST_F(ConfigLoader, BooleanAttributes)
{
    struct Case {
        const char* attributes;
        bool asynchronous;
        bool persist;
        bool negate;
    };
    const Case cases[] = {
        {"", false, false, false},
        {"ASYNCHRONOUS='TRUE' PERSISTRESULTVALUE='0' RESULT='FALSE'", true, false, true},
        {"ASYNCHRONOUS='-1' PERSISTRESULTVALUE='true' RESULT='True'", true, true, false},
        {"ASYNCHRONOUS='false' PERSISTRESULTVALUE='2' RESULT='no'", false, true, false},
        {"asynchronous='True' result='False'", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string xml = std::string("<CONFIG><GLOBALEVENT TYPE='g'><ACTION COMMAND='a' ") +
                                c.attributes + "><CONDITION COMMAND='c' " + c.attributes +
                                "/></ACTION></GLOBALEVENT></CONFIG>";
        ASSERT_EQ(Load(xml), S_OK);
        const auto action = definition_->GetGlobalEvents()->GetItem(0)->GetActions()->GetItem(0);
        EXPECT_EQ(action->GetAsynchronous(), c.asynchronous);
        EXPECT_EQ(action->GetPersistResultValue(), c.persist);
        EXPECT_EQ(action->GetConditions()->GetItem(0)->GetNegate(), c.negate);
    }
}

TEST_F(ConfigLoader, MissingFileGivesOneUnwrappedMessage)
{
    const std::wstring path = W(folder_ + "\\absent.xml");
    EXPECT_EQ(LoadFile(path), E_FAIL);
    EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Error at line 0, char 0: The XML file is not "
                                                    L"found. Filename = " +
                                                    path});
    EXPECT_FALSE(definition_);
    // A folder is no file either.
    EXPECT_EQ(LoadFile(W(folder_)), E_FAIL);
    EXPECT_EQ(Messages().size(), 1u);
}

// Wine's parser reports other positions and reasons than Windows': only the shape is fixed.
TEST_F(ConfigLoader, ParseErrorGivesItsPositionAndReason)
{
    EXPECT_EQ(Load("<CONFIG>\n<CONTROL TYPE='B' ID='b'>\n</CONFIG>"), E_FAIL);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(
        std::regex_match(Messages()[0], std::wregex(L"Error at line \\d+, char \\d+: \\S.*")))
        << Messages()[0];
    EXPECT_FALSE(definition_);
}

// A definition of the repository declares no document type, whatever element it names.
TEST_F(ConfigLoader, ADocumentTypeIsRefused)
{
    for (const char* type :
         {"<!DOCTYPE x [<!ENTITY t \"SoftwareUpdater\">]>", "<!DOCTYPE CONFIG>"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Load(std::string(type) +
                       "<CONFIG><SYSTEMCONTROL TYPE=\"SoftwareUpdater\" ID=\"Updater\"/></CONFIG>"),
                  E_FAIL);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_TRUE(std::regex_match(
            Messages()[0],
            std::wregex(
                L"Error at line \\d+, char \\d+: A document type declaration is not allowed\\.")))
            << Messages()[0];
    }
}

TEST_F(ConfigLoader, NestingBeyondTheParserLimitIsAParseError)
{
    const auto nested = [](int depth) {
        std::string text = "<CONFIG>";
        for (int i = 0; i < depth; ++i)
            text += "<CONTROL TYPE='B' ID='c" + std::to_string(i) + "'>";
        for (int i = 0; i < depth; ++i)
            text += "</CONTROL>";
        return text + "</CONFIG>";
    };
    ASSERT_EQ(Load(nested(200)), S_OK);
    ComPtr<IKVOControlDefinition> control = definition_->GetControls()->GetItem(0);
    for (int i = 1; i < 200 && control; ++i)
        control = control->GetControls()->GetItem(0);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->GetId(), L"c199");

    EXPECT_EQ(Load(nested(300)), E_FAIL);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind(L"Error at line ", 0), 0u);

    // A parser that neither takes the limit nor bounds nesting by itself reads no file. One that
    // refuses 16 levels stands for it; a parser that takes the limit never needs its own. The
    // error leaves the loader for its caller, which traces it (the engine: an unexpected
    // exception); it is no message of the document.
    if (ParserTakesTheDepthLimit())
        GTEST_SKIP() << "the parser takes the limit";
    const auto check = rt::ScopedSeam(SetXmlNestingCheckDepthOverride, 16);
    try {
        Load("<CONFIG><VALUE NAME='v'/></CONFIG>");
        ADD_FAILURE() << "the file loaded";
    } catch (const rt::Exception& error) {
        EXPECT_EQ(error.Message(), "The XML parser cannot limit how deeply a document nests.");
    }
    EXPECT_FALSE(definition_);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ConfigLoader, FailedLoadMayLeaveAPartDefinition)
{
    EXPECT_EQ(Load("<CONFIG><VALUE NAME='kept'/><VALUE/></CONFIG>"), E_FAIL);
    ASSERT_TRUE(definition_);
    EXPECT_EQ(definition_->GetValues()->GetCount(), 1);
}

TEST_F(ConfigLoader, WithoutAContextTheLoaderKeepsItsOwnMessages)
{
    ComPtr<IKVOConfigDefinition> definition;
    EXPECT_EQ(
        LoadConfigDefinition(Write("<CONFIG><VALUE NAME='v'/></CONFIG>"), nullptr, definition),
        S_OK);
    EXPECT_TRUE(definition);
    EXPECT_EQ(LoadConfigDefinition(W(folder_ + "\\absent.xml"), nullptr, definition), E_FAIL);
    EXPECT_FALSE(definition);
    EXPECT_EQ(LoadConfigDefinition(Write("<CONFIG><VALUE/></CONFIG>"), nullptr, definition),
              E_FAIL);
}

TEST_F(ConfigLoader, ContextAnswersUnderItsOwnIdentifier)
{
    const auto context = rt::MakeComObject<TKVODefinitionConfigContext>();
    ComPtr<IKVODefinitionConfigContext> own;
    ASSERT_EQ(context->QueryInterface(__uuidof(IKVODefinitionConfigContext),
                                      reinterpret_cast<void**>(own.GetAddressOf())),
              S_OK);
    own->AddMessage(rt::TBStr(std::wstring_view(L"through the own identifier")).Get());
    EXPECT_EQ(context->GetMessageCount(), 1);
}

// Generated and mutated definitions: each load ends in S_OK or E_FAIL, never in a crash or an
// exception.
TEST_F(ConfigLoader, RandomizedDefinitionsNeverCrash)
{
    std::mt19937 random(20261213);
    const char* elements[] = {
        "CONTROL", "SYSTEMCONTROL", "GLOBALEVENT",  "EVENT",        "ACTION",  "CONDITION", "PARAM",
        "STREAM",  "VALUE",         "RESOURCEFILE", "RESOURCENAME", "control", "Bogus"};
    const char* attributes[] = {"TYPE",           "ID",           "NAME",   "VALUE",
                                "COMMAND",        "ASYNCHRONOUS", "RESULT", "PERSISTRESULTVALUE",
                                "SETRESULTVALUE", "DATATYPE"};
    const std::function<std::string(int)> element = [&](int depth) {
        const std::string name = elements[random() % std::size(elements)];
        std::string text = "<" + name;
        for (unsigned i = random() % 4; i > 0; --i)
            text += std::string(" ") + attributes[random() % std::size(attributes)] + "='" +
                    std::to_string(random() % 3) + "'";
        text += ">";
        if (depth < 5)
            for (unsigned i = random() % 4; i > 0; --i)
                text += element(depth + 1);
        if (random() % 5 == 0)
            text += "text";
        return text + "</" + name + ">";
    };
    std::vector<std::string> documents;
    for (int i = 0; i < 150; ++i) {
        std::string document = "<CONFIG>" + element(0) + element(0) + "</CONFIG>";
        for (unsigned m = random() % 4; m > 0 && !document.empty(); --m) {
            const size_t at = random() % document.size();
            switch (random() % 3) {
            case 0:
                document.erase(at, 1 + random() % 8);
                break;
            case 1:
                document.insert(at, 1, static_cast<char>(random() % 256));
                break;
            default:
                document.insert(at, document.substr(random() % document.size(), random() % 40));
            }
        }
        documents.push_back(document);
    }
    // Very deep nesting and very long attribute values.
    std::string deep = "<CONFIG>";
    for (int i = 0; i < 20000; ++i)
        deep += "<CONTROL TYPE='B' ID='c'>";
    documents.push_back(deep + "</CONFIG>");
    for (int i = 0; i < 20000; ++i)
        deep += "</CONTROL>";
    documents.push_back(deep + "</CONFIG>");
    documents.push_back("<CONFIG><CONTROL TYPE='" + std::string(4 << 20, 'x') + "' ID='" +
                        std::string(1 << 20, '&') + "'/></CONFIG>");
    documents.push_back("<CONFIG><VALUE NAME='" + std::string(4 << 20, 'v') + "'/></CONFIG>");

    for (const std::string& document : documents) {
        HRESULT result = E_UNEXPECTED;
        EXPECT_NO_THROW(result = Load(document));
        EXPECT_TRUE(result == S_OK || result == E_FAIL) << document.substr(0, 200);
    }
}

} // namespace

}  // namespace configloader_test
