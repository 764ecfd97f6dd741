#include "toolbar/engine/xmlmenus/xmlmenuactions.h"

#include "runtime/streams/streams.h"
#include "tests/toolbar/engine/kvotestsupport.h"
#include "tests/xmlparser.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

namespace xmlmenuactions_test {

namespace {

using namespace toolbarengine;

using TParams = std::vector<std::pair<std::wstring, rt::Variant>>;

const char kMenu[] = R"(<?xml version="1.0"?>
<services owner="me" Version="2">
  <service name="web" kind="search"><caption>Web</caption><img>w.png</img><items>
    <item lang="yes"><img>a.png</img><caption>A</caption><value>http://a/</value></item>
    <separator/>
    <item><img>b.png</img><caption>B</caption><value>http://b/</value></item>
    <service name="inner"><caption>Inner</caption><img>i.png</img><items>
      <item lang="no"><img>c.png</img><caption>C</caption><value>http://c/</value></item>
    </items></service>
  </items></service>
  <separator/>
  <service name="flat"><items>
    <item LANG="Yes"><img/><caption>D</caption><value>d</value></item>
  </items></service>
</services>)";

// The lines of the whole menu, "|" for each CR LF.
const char kWhole[] = "<service>|w.png|Web|a.png|A|http://a/|<separator>|||b.png|B|http://b/|"
                      "<service>|i.png|Inner|c.png|C|http://c/|</service>|||</service>|||"
                      "<separator>||||D|d|";

class XmlMenuActions : public KVOTest {
public:
    struct TOutcome {
        HRESULT answer;
        std::string result; // the text with "|" for CR LF, and ":" and its type
        std::string traces;
        bool operator==(const TOutcome&) const = default;
    };

protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        live_ = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        actions_ = rt::MakeComObject<TGenericXmlMenuActions>(live_.Get(), engine_.Get());
        SetValue(L"menu", rt::Variant(rt::AnsiToWide(kMenu)));
    }
    void TearDown() override
    {
        actions_.Reset();
        KVOTest::TearDown();
    }

    // Runs the action with the menu value "menu" unless the parameters name another.
    TOutcome Run(const wchar_t* name, TParams parameters, bool withList = true)
    {
        bool named = false;
        for (const auto& [n, v] : parameters)
            named = named || n == L"GenericXmlMenuConfigValue";
        if (!named)
            parameters.emplace_back(L"GenericXmlMenuConfigValue", rt::Variant(L"menu"));
        const auto list = toolbarlib::NewPropertyList();
        for (const auto& [n, value] : parameters)
            AddProperty(list.Get(), n, value);
        const size_t before = Traces().size();
        VARIANT raw;
        VariantInit(&raw);
        const HRESULT answer = actions_->ExecuteAction(rt::TBStr(std::wstring_view(name)).Get(),
                                                       withList ? list.Get() : nullptr, &raw);
        std::string text = TScriptedActions::Text(rt::Variant::Attach(raw));
        for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
            text.replace(at, 2, "|");
        return {answer, text, Traces().substr(before)};
    }
    static std::string Lines(const char* lines) { return std::string(lines) + ":OleStr"; }

    rt::ComPtr<TFolderLiveContentEngine> live_;
    rt::ComPtr<TGenericXmlMenuActions> actions_;
};

std::ostream& operator<<(std::ostream& out, const XmlMenuActions::TOutcome& o)
{
    return out << std::hex << o.answer << " " << o.result << " / " << o.traces;
}

TEST_F(XmlMenuActions, MenuLinesByServiceAndAttributeFilter)
{
    const std::string typeString = "The type expected for the \"AttributeValue\" attribute is "
                                   "\"String\"\n";
    struct TCase {
        const char* what;
        TParams parameters;
        TOutcome expected;
    } cases[] = {
        {"the whole tree", {}, {S_OK, Lines(kWhole), ""}},
        {"one service without its nested services",
         {{L"ServiceName", rt::Variant(L"WEB")}},
         {S_OK,
          Lines("<service>|w.png|Web|a.png|A|http://a/|<separator>|||b.png|B|http://b/|"
                "</service>|||"),
          ""}},
        {"one service with its nested services",
         {{L"ServiceName", rt::Variant(L"web")}, {L"CheckChildServices", rt::Variant(true)}},
         {S_OK,
          Lines("<service>|w.png|Web|a.png|A|http://a/|<separator>|||b.png|B|http://b/|"
                "<service>|i.png|Inner|c.png|C|http://c/|</service>|||</service>|||"),
          ""}},
        {"CheckChildServices False",
         {{L"ServiceName", rt::Variant(L"inner")}, {L"CheckChildServices", rt::Variant(false)}},
         {S_OK, Lines("<service>|i.png|Inner|c.png|C|http://c/|</service>|||"), ""}},
        {"a service with an empty caption has no start and end groups",
         {{L"ServiceName", rt::Variant(L"flat")}},
         {S_OK, Lines("|D|d|"), ""}},
        {"an unknown service", {{L"ServiceName", rt::Variant(L"none")}}, {S_OK, ":OleStr", ""}},
        {"items that have the attribute",
         {{L"AttributeName", rt::Variant(L"LANG")}},
         {S_OK,
          Lines("<service>|w.png|Web|a.png|A|http://a/|<separator>|||<service>|i.png|Inner|"
                "c.png|C|http://c/|</service>|||</service>|||<separator>||||D|d|"),
          ""}},
        {"\"Yes\" matches \"yes\"; an item without attributes never passes",
         {{L"AttributeName", rt::Variant(L"lang")}, {L"AttributeValue", rt::Variant(L"Yes")}},
         {S_OK,
          Lines("<service>|w.png|Web|a.png|A|http://a/|<separator>|||<service>|i.png|Inner|"
                "</service>|||</service>|||<separator>||||D|d|"),
          ""}},
        {"an AttributeValue of another type fails each item that has attributes",
         {{L"AttributeName", rt::Variant(L"lang")}, {L"AttributeValue", rt::Variant(1)}},
         {S_OK,
          Lines("<service>|w.png|Web|<separator>|||<service>|i.png|Inner|</service>|||"
                "</service>|||<separator>|||"),
          "trace 0 " + typeString + "trace 0 " + typeString + "trace 0 " + typeString}},
        {"a ServiceName of another type comes first",
         {{L"ServiceName", rt::Variant(5)}, {L"AttributeName", rt::Variant(L"")}},
         {E_FAIL, ":OleStr",
          "trace 1 The type expected for the \"ServiceName\" attribute is \"String\"\n"}},
        {"an empty ServiceName",
         {{L"ServiceName", rt::Variant(L"")}, {L"AttributeName", rt::Variant(true)}},
         {E_FAIL, ":OleStr",
          "trace 1 The \"ServiceName\" was specified but without a value. When specified for "
          "the \"GetXMLMenuItems\" action, this parameter should not be empty.\n"}},
        {"an AttributeName of another type",
         {{L"AttributeName", rt::Variant(true)}, {L"CheckChildServices", rt::Variant(L"x")}},
         {E_FAIL, ":OleStr",
          "trace 1 The type expected for the \"AttributeName\" attribute is \"String\"\n"}},
        {"an empty AttributeName",
         {{L"AttributeName", rt::Variant(L"")}},
         {E_FAIL, ":OleStr",
          "trace 1 The \"AttributeName\" was specified but without a value. When specified for "
          "the \"GetXMLMenuItems\" action, this parameter should not be empty.\n"}},
        {"a CheckChildServices of another type",
         {{L"CheckChildServices", rt::Variant(L"True")}},
         {E_FAIL, ":OleStr",
          "trace 1 The type expected for the \"CheckChildServices\" attribute is \"Boolean\"\n"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Run(L"GetXMLMenuItems", c.parameters), c.expected) << c.what;
}

TEST_F(XmlMenuActions, CountsAndPresence)
{
    struct TCase {
        const char* what;
        const wchar_t* action;
        TParams parameters;
        TOutcome expected;
    } cases[] = {
        {"items only, not separators or services",
         L"GetXMLItemsCount",
         {},
         {S_OK, "4:Integer", ""}},
        {"one service",
         L"getxmlitemscount",
         {{L"ServiceName", rt::Variant(L"web")}},
         {S_OK, "2:Integer", ""}},
        {"filtered",
         L"GetXMLItemsCount",
         {{L"AttributeName", rt::Variant(L"lang")}, {L"AttributeValue", rt::Variant(L"YES")}},
         {S_OK, "2:Integer", ""}},
        {"no menu still answers S_OK",
         L"GetXMLItemsCount",
         {{L"GenericXmlMenuConfigValue", rt::Variant(L"unset")}},
         {S_OK, "0:Integer", ""}},
        {"a parameter error fails",
         L"GetXMLItemsCount",
         {{L"ServiceName", rt::Variant(L"")}},
         {E_FAIL, "0:Integer",
          "trace 1 The \"ServiceName\" was specified but without a value. When specified for "
          "the \"GetXMLItemsCount\" action, this parameter should not be empty.\n"}},
        {"has items", L"HasServiceItems", {}, {S_OK, "True:Boolean", ""}},
        {"a service without items",
         L"HasServiceItems",
         {{L"ServiceName", rt::Variant(L"none")}},
         {S_OK, "False:Boolean", ""}},
        {"no menu",
         L"HasServiceItems",
         {{L"GenericXmlMenuConfigValue", rt::Variant(7)}},
         {S_OK, "False:Boolean", ""}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Run(c.action, c.parameters), c.expected) << c.what;
}

TEST_F(XmlMenuActions, GlobalAndServiceAttributes)
{
    const std::string notSupplied = "trace 1 The \"%s\" parameter for the \"%a\" action was not "
                                    "supplied.\n";
    const auto message = [&](const std::string& parameter, const std::string& action) {
        std::string text = notSupplied;
        text.replace(text.find("%s"), 2, parameter);
        text.replace(text.find("%a"), 2, action);
        return text;
    };
    struct TCase {
        const char* what;
        const wchar_t* action;
        TParams parameters;
        TOutcome expected;
    } cases[] = {
        {"a global attribute",
         L"GetGlobalAttributeValue",
         {{L"AttributeName", rt::Variant(L"OWNER")}},
         {S_OK, "me:OleStr", ""}},
        {"an absent global attribute",
         L"GetGlobalAttributeValue",
         {{L"AttributeName", rt::Variant(L"x")}},
         {S_OK, ":OleStr", ""}},
        {"no AttributeName",
         L"GetGlobalAttributeValue",
         {},
         {E_FAIL, ":OleStr", message("AttributeName", "GetGlobalAttributeValue")}},
        {"an AttributeName of another type",
         L"GetGlobalAttributeValue",
         {{L"AttributeName", rt::Variant(3)}},
         {E_FAIL, ":OleStr", message("AttributeName", "GetGlobalAttributeValue")}},
        {"an empty AttributeName",
         L"GetGlobalAttributeValue",
         {{L"AttributeName", rt::Variant(L"")}},
         {E_FAIL, ":OleStr",
          "trace 1 The \"AttributeName\" was specified but without a value. When specified for "
          "the \"GetGlobalAttributeValue\" action, this parameter should not be empty.\n"}},
        {"no menu",
         L"GetGlobalAttributeValue",
         {{L"GenericXmlMenuConfigValue", rt::Variant(L"unset")},
          {L"AttributeName", rt::Variant(L"owner")}},
         {E_FAIL, ":OleStr", ""}},
        {"a service attribute",
         L"GetServiceAttributeValue",
         {{L"ServiceName", rt::Variant(L"Web")}, {L"AttributeName", rt::Variant(L"KIND")}},
         {S_OK, "search:OleStr", ""}},
        {"no ServiceName comes first",
         L"GetServiceAttributeValue",
         {{L"AttributeName", rt::Variant(L"")}},
         {E_FAIL, ":OleStr", message("ServiceName", "GetServiceAttributeValue")}},
        {"no AttributeName",
         L"GetServiceAttributeValue",
         {{L"ServiceName", rt::Variant(L"web")}},
         {E_FAIL, ":OleStr", message("AttributeName", "GetServiceAttributeValue")}},
        {"an unknown service",
         L"GetServiceAttributeValue",
         {{L"ServiceName", rt::Variant(L"nope")}, {L"AttributeName", rt::Variant(L"kind")}},
         {E_FAIL, ":OleStr", "trace 1 No service was found with the name \"nope\".\n"}},
        {"an absent service attribute",
         L"GetServiceAttributeValue",
         {{L"ServiceName", rt::Variant(L"flat")}, {L"AttributeName", rt::Variant(L"kind")}},
         {E_FAIL, ":OleStr",
          "trace 1 No attribute with the name \"kind\" service was found for the service with "
          "the name \"flat\".\n"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Run(c.action, c.parameters), c.expected) << c.what;
}

TEST_F(XmlMenuActions, MenuValues)
{
    // An object offering a stream goes through a temporary file that is gone afterwards.
    const std::string menu = kMenu;
    rt::ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(menu.data()),
                                    static_cast<UINT>(menu.size())));
    LARGE_INTEGER end{};
    end.QuadPart = 0;
    stream->Seek(end, STREAM_SEEK_END, nullptr);
    SetValue(L"streamed", rt::Variant(static_cast<IUnknown*>(stream.Get())));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const auto leftovers = [&] {
        WIN32_FIND_DATAA found;
        const HANDLE search =
            FindFirstFileA((std::string(temp) + "GenericXmlMenuConfigXML*.xml").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        FindClose(search);
        return true;
    };
    ASSERT_FALSE(leftovers());
    EXPECT_EQ(Run(L"GetXMLMenuItems", {{L"GenericXmlMenuConfigValue", rt::Variant(L"streamed")}}),
              (TOutcome{S_OK, Lines(kWhole), ""}));
    EXPECT_FALSE(leftovers());

    // An empty text is no menu.
    SetValue(L"empty", rt::Variant(L""));
    EXPECT_EQ(Run(L"GetXMLMenuItems", {{L"GenericXmlMenuConfigValue", rt::Variant(L"empty")}}),
              (TOutcome{E_FAIL, ":OleStr", ""}));
    // A text that is no XML: the parser's position.
    SetValue(L"broken", rt::Variant(L"<services><service"));
    const TOutcome broken =
        Run(L"GetXMLItemsCount", {{L"GenericXmlMenuConfigValue", rt::Variant(L"broken")}});
    EXPECT_EQ(broken.answer, S_OK);
    EXPECT_EQ(broken.result, "0:Integer");
    EXPECT_EQ(broken.traces.rfind("trace 1 Error at line ", 0), 0u) << broken.traces;
    EXPECT_NE(broken.traces.find(", char "), std::string::npos) << broken.traces;
    // A document that does not parse: the model's messages, at level 1.
    SetValue(L"invalid", rt::Variant(L"<services><service/></services>"));
    const TOutcome invalid =
        Run(L"GetXMLMenuItems", {{L"GenericXmlMenuConfigValue", rt::Variant(L"invalid")}});
    EXPECT_EQ(invalid.answer, E_FAIL);
    EXPECT_EQ(invalid.traces.rfind("trace 1 Error: The \"name\" attribute was not found ans is "
                                   "mandatory",
                                   0),
              0u)
        << invalid.traces;
    EXPECT_NE(invalid.traces.find("\ntrace 1 Error: The expected XML element is \"services\""),
              std::string::npos);
    // An outside entity is never read into the menu.
    std::ofstream(folder_ + "\\secret.txt") << "SECRET";
    SetValue(L"entity", rt::Variant(rt::AnsiToWide(
                            "<!DOCTYPE services [<!ENTITY e SYSTEM \"file:///" + folder_ +
                            "\\secret.txt\">]><services><service "
                            "name='a'><caption>&e;</caption><items/>"
                            "</service></services>")));
    const TOutcome entity =
        Run(L"GetXMLMenuItems", {{L"GenericXmlMenuConfigValue", rt::Variant(L"entity")}});
    EXPECT_EQ(entity.result.find("SECRET"), std::string::npos) << entity.result;
    // A stream that cannot be read: the design's line first, then why.
    struct TUnreadable : rt::TStringStream {
        int32_t Read(void*, int32_t) override { throw rt::EReadError("the disk is gone"); }
    } unreadable;
    rt::ComPtr<IStream> failing(new rt::TStreamAdapter(&unreadable, rt::soReference));
    SetValue(L"unreadable", rt::Variant(static_cast<IUnknown*>(failing.Get())));
    const TOutcome unread =
        Run(L"GetXMLMenuItems", {{L"GenericXmlMenuConfigValue", rt::Variant(L"unreadable")}});
    EXPECT_EQ(unread.answer, E_FAIL);
    EXPECT_EQ(unread.traces.rfind("trace 1 Failed to create a temp file for GenericXmlMenu XML.\n"
                                  "trace 1 Copying the XML menu to a temporary file failed: ",
                                  0),
              0u)
        << unread.traces;
    EXPECT_FALSE(leftovers());
    // Without a parameter list.
    EXPECT_EQ(Run(L"GetXMLMenuItems", {}, false),
              (TOutcome{E_FAIL, ":OleStr",
                        "trace 1 The \"GenericXmlMenuConfigValue\" parameter was not specified "
                        "and is mandatory to get the XmlGenericMenu config.\n"}));
}

// A menu with a document type (a named value can hold what an HTTP request brought): the parser
// loads it, its entity expanded, though asked to refuse one; the loader refuses it, as a text and
// as a stream, with its own reason.
TEST_F(XmlMenuActions, ADocumentTypeIsRefusedByTheLoader)
{
    const std::string typed = "<!DOCTYPE services [<!ENTITY c \"Web\">]><services><service "
                              "name=\"web\"><caption>&c;</caption><items/></service></services>";
    EXPECT_EQ(ParsedDespiteProhibitDTD(rt::AnsiToWide(typed)), std::wstring(L"Web"));
    rt::ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(typed.data()),
                                    static_cast<UINT>(typed.size())));
    SetValue(L"typed", rt::Variant(rt::AnsiToWide(typed)));
    SetValue(L"streamed", rt::Variant(static_cast<IUnknown*>(stream.Get())));
    for (const wchar_t* value : {L"typed", L"streamed"}) {
        SCOPED_TRACE(rt::WideToAnsi(value));
        EXPECT_EQ(Run(L"GetXMLMenuItems", {{L"GenericXmlMenuConfigValue", rt::Variant(value)}}),
                  (TOutcome{E_FAIL, ":OleStr",
                            "trace 1 Error at line 0, char 0: A document type declaration is not "
                            "allowed.\n"}));
    }
}

TEST_F(XmlMenuActions, NamesAndTheEngineTable)
{
    BSTR names = SysAllocString(L"");
    ASSERT_EQ(actions_->GetActionNames(&names), S_OK);
    EXPECT_STREQ(names, L"GetXMLMenuItems,GetXMLItemsCount,HasServiceItems,"
                        L"GetGlobalAttributeValue,GetServiceAttributeValue");
    SysFreeString(names);
    EXPECT_EQ(
        actions_->SupportsAsynchronous(rt::TBStr(std::wstring_view(L"GetXMLMenuItems")).Get()),
        S_FALSE);
    EXPECT_EQ(Run(L"Bogus", {}),
              (TOutcome{E_FAIL, ":Empty", "trace 0 Unknown GenericXmlMenu action name: Bogus\n"}));

    // The engine action manager's table makes the provider.
    ASSERT_EQ(engine_->Actions()->RegisterDefaultActions(live_.Get(), engine_.Get()), S_OK);
    const auto list = toolbarlib::NewPropertyList();
    AddProperty(list.Get(), L"GenericXmlMenuConfigValue", rt::Variant(L"menu"));
    rt::Variant result;
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"GetXMLItemsCount", list.Get(), result), S_OK);
    EXPECT_EQ(TScriptedActions::Text(result), "4:Integer");
}

} // namespace

}  // namespace xmlmenuactions_test
