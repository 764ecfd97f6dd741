#include "toolbar/engine/providers/weatheractions.h"

#include "network/transfer/urlmonbinding.h"
#include "network/transfer/urlmonikererrors.h"
#include "runtime/core/seam.h"
#include "runtime/streams/streams.h"
#include "tests/network/httpserver.h"
#include "tests/screenshot.h"
#include "tests/support.h"
#include "tests/toolbar/engine/actiononlyengine.h"
#include "tests/toolbar/engine/kvotestsupport.h"
#include "tests/xmlparser.h"
#include "toolbar/engine/actionroad/kvoactionmanager.h"
#include "toolbar/engine/providers/weatherdefinitions.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

namespace weatheractions_test {

namespace {

using namespace toolbarengine;
using rt::ComPtr;

// ---- documents ---------------------------------------------------------------------------------

std::string Content(const std::string& elements)
{
    return "<CONTENT>" + elements + "</CONTENT>";
}

// What the service answers without a style sheet: 8-bit text as its declaration says.
const std::string kDocument =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
    Content("<CITYNAME>Besan\xE7on</CITYNAME><DESC>Sunny</DESC><PICTO>sun</PICTO>"
            "<URL>http://weather.test/besancon</URL><TEMPMAX>21</TEMPMAX><TEMPMIN>12</TEMPMIN>"
            "<UNIT>C</UNIT>");

// What the service answers in its own shape, for the style sheet.
const std::string kRawDocument = "<weather city=\"Lyon\" max=\"18\" unit=\"F\" picto=\"sun\" "
                                 "link=\"http://weather.test/lyon\"/>";
const std::string kOtherRawDocument = "<weather city=\"Besan\xE7on\" max=\"21\" unit=\"C\" "
                                      "picto=\"sun\" link=\"http://weather.test/besancon\"/>";

const char* const kStyleSheet =
    R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/weather"><CONTENT><CITYNAME><xsl:value-of select="@city"/></CITYNAME><PICTO><xsl:value-of select="@picto"/></PICTO><URL><xsl:value-of select="@link"/></URL><TEMPMAX><xsl:value-of select="@max"/></TEMPMAX><UNIT><xsl:value-of select="@unit"/></UNIT></CONTENT></xsl:template>
</xsl:stylesheet>)";

// The same with a document type whose entity gives the city.
const std::string kTypedRawDocument = "<!DOCTYPE weather [<!ENTITY c \"Paris\">]>"
                                      "<weather city=\"&c;\" max=\"18\" unit=\"F\" picto=\"sun\" "
                                      "link=\"http://weather.test/lyon\"/>";
const std::string kTypedStyleSheet = [] {
    std::string sheet =
        "<!DOCTYPE xsl:stylesheet [<!ENTITY c \"Paris\">]>" + std::string(kStyleSheet);
    const std::string city = "<xsl:value-of select=\"@city\"/>";
    return sheet.replace(sheet.find(city), city.size(), "&c;");
}();

// 120 x 40: a blue ground, the picture at 4,4 (32 x 32), the city and temperature in white.
const char* const kTemplate = R"(<XML><XMLGraphic Width="120" Height="40">
<Rectangle Width="-1" Height="-1" BgColor="#204080"/>
<Image Name="WEATHER_IMAGE" XPos="4" YPos="4"><StretchInfo NoStretch="1"/></Image>
<Text Name="CITY_NAME" Left="40" Top="2" Width="78" Height="18" Align="Left" fontsize="9" fontcolor="#FFFFFF"/>
<Text Name="TEMP_VALUE" Left="40" Top="20" Width="78" Height="18" Align="Left" fontsize="9" fontcolor="#FFFFFF"/>
</XMLGraphic></XML>)";

const forms::TColor kGround = forms::TColor(RGB(0x20, 0x40, 0x80));
const forms::TColor kSun = forms::TColor(RGB(0xFF, 0xC0, 0x00));

std::string Ansi(const rt::Variant& value)
{
    return rt::VarIsNull(value) || rt::VarIsEmpty(value) ? std::string("<none>")
                                                         : rt::WideToAnsi(value.AsWideString());
}

// ---- doubles -----------------------------------------------------------------------------------

// The component engine as the weather actions reach it: every action recorded (as
// TScriptedActions describes it), "SetValue" answered.
class TSetValueRecorder final : public TActionOnlyComponentEngine {
public:
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarcom::IPropertyList* parameters,
                                            VARIANT* result) override
    {
        VariantInit(result);
        const std::string called = rt::WideToAnsi(name ? name : L"");
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(called +
                         TScriptedActions::Describe(FromComPropertyList(parameters).Get()));
        return rt::SameText(called, "SetValue") ? S_OK : E_FAIL;
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> calls_;
};

using TParams = TActionParams;

// ---- the definitions ---------------------------------------------------------------------------

class WeatherDefinitions : public EngineTest {};

TEST_F(WeatherDefinitions, ParseTable)
{
    const struct {
        const char* what;
        std::string xml;
        bool loads;
        std::string traces; // reporting from a file
    } cases[] = {
        {"declaration", kDocument, true,
         "trace 1 Error at line 0, char 0: The XML top element \"xml\" is invalid.\n"},
        {"plain", Content("<TEMPMAX>21</TEMPMAX>"), true, ""},
        {"leading comment", Content("<!-- first --><TEMPMAX>21</TEMPMAX>"), true, ""},
        {"empty element", Content("<CITYNAME>Lyon</CITYNAME><UNIT></UNIT><TEMPMAX>2</TEMPMAX>"),
         false,
         "trace 1 Invalid weather element definition \"UNIT\" within xml structure \"CONTENT\". "
         "Value is missing.\n"},
        {"no elements", "<CONTENT/>", false, ""},
        {"unknown element", Content("<TEMPMAX>2</TEMPMAX><WIND>9</WIND>"), false,
         "trace 1 Unknown xml element \"WIND\" within xml structure \"CONTENT\".\n"},
        {"text in content", Content("warm"), false,
         "trace 1 Unknown xml element \"#text\" within xml structure \"CONTENT\".\n"},
        {"other top element", "<WEATHER><TEMPMAX>2</TEMPMAX></WEATHER>", false,
         "trace 1 Error at line 0, char 0: The XML top element \"WEATHER\" is invalid.\n"},
        {"lower-case names", "<content><tempmax>2</tempmax></content>", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Traces();
        EXPECT_EQ(bool(LoadWeatherDefinition(c.xml, true, false)), c.loads);
        EXPECT_EQ(Traces().substr(before.size()), c.traces);
        // Quiet loads give the same answer, from the text too, and trace nothing.
        const std::string quiet = Traces();
        EXPECT_EQ(bool(LoadWeatherDefinition(c.xml, true, true)), c.loads);
        EXPECT_EQ(bool(LoadWeatherDefinition(c.xml, false, true)), c.loads);
        EXPECT_EQ(Traces(), quiet);
    }

    // A document that does not parse reports the parser's position and reason (Wine's parser
    // gives neither in detail).
    const std::string before = Traces();
    EXPECT_FALSE(LoadWeatherDefinition("<CONTENT><TEMPMAX>1</CONTENT>", true, false));
    EXPECT_EQ(Traces().substr(before.size()).rfind("trace 1 Error at line ", 0), 0u) << Traces();
}

// A served document with a document type: the parser loads it, its entity expanded, though asked
// to refuse one; the loader refuses it, from a file and from the text, with its own reason.
TEST_F(WeatherDefinitions, ADocumentTypeIsRefusedByTheLoader)
{
    const std::string typed =
        "<!DOCTYPE CONTENT [<!ENTITY t \"21\">]>" + Content("<TEMPMAX>&t;</TEMPMAX>");
    EXPECT_EQ(ParsedDespiteProhibitDTD(rt::AnsiToWide(typed)), std::wstring(L"21"));
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from the text");
        const std::string before = Traces();
        EXPECT_FALSE(LoadWeatherDefinition(typed, fromFile, false));
        EXPECT_EQ(Traces().substr(before.size()),
                  "trace 1 Error at line 0, char 0: A document type declaration is not allowed.\n");
    }
}

TEST_F(WeatherDefinitions, ElementsAndLookups)
{
    const auto definition = LoadWeatherDefinition(
        kDocument.substr(0, kDocument.size() - 10) + "<tempmax>30</tempmax></CONTENT>", true, true);
    ASSERT_TRUE(definition);
    const auto elements = definition->GetElements();
    ASSERT_EQ(elements->GetCount(), 8);
    EXPECT_EQ(elements->GetElement(0)->GetName(), L"CITYNAME");
    // The file's declared encoding holds.
    EXPECT_EQ(elements->GetElement(0)->GetValue(), L"Besan\u00E7on");
    EXPECT_FALSE(elements->GetElement(8));
    EXPECT_FALSE(elements->GetElement(-1));
    // The first of two, ignoring case; nil for an absent name.
    EXPECT_EQ(elements->FindElement(L"TempMax")->GetValue(), L"21");
    EXPECT_FALSE(elements->FindElement(L"WIND"));
    EXPECT_EQ(elements->Add(nullptr), E_POINTER);
    std::wstring text = L"x";
    EXPECT_FALSE(FindWeatherElementText(nullptr, L"URL", text));
    EXPECT_EQ(text, L"");
}

// Mutated documents (fixed seed): each load gives a definition whose elements all have a name
// and a text, or none; nothing escapes, nothing hangs.
TEST_F(WeatherDefinitions, RandomizedDocuments)
{
    const char* const fragments[] = {
        "<CONTENT>",
        "</CONTENT>",
        "<PICTO>",
        "</PICTO>",
        "<UNIT>C</UNIT>",
        "<!-- c -->",
        "<?xml version=\"1.0\"?>",
        "<![CDATA[x]]>",
        "&amp;",
        "&bogus;",
        "\xB0",
        "<URL/>",
        "<!DOCTYPE CONTENT [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>",
        "&b;",
        "\"",
        "<",
        ">",
        "\0",
    };
    std::mt19937 random(7301);
    const std::string base = kDocument;
    int loaded = 0;
    for (int round = 0; round < 2500; ++round) {
        std::string xml = base;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % (xml.size() + 1);
            switch (random() % 4) {
            case 0: {
                const auto& piece = fragments[random() % std::size(fragments)];
                xml.insert(at, piece, std::max<size_t>(1, std::char_traits<char>::length(piece)));
                break;
            }
            case 1:
                xml.erase(at, random() % 12);
                break;
            case 2:
                if (at < xml.size())
                    xml[at] = char(random() % 256);
                break;
            default:
                xml.insert(at, xml.substr(random() % xml.size(), random() % 40));
                break;
            }
        }
        const bool fromFile = round % 3 != 0;
        const auto definition = LoadWeatherDefinition(xml, fromFile, round % 50 != 0);
        if (!definition)
            continue;
        ++loaded;
        const auto elements = definition->GetElements();
        for (int i = 0; i < elements->GetCount(); ++i) {
            EXPECT_FALSE(elements->GetElement(i)->GetName().empty()) << xml;
            EXPECT_FALSE(elements->GetElement(i)->GetValue().empty()) << xml;
        }
    }
    // The mutations leave many documents whole.
    EXPECT_GT(loaded, 100);
}

// ---- the actions -------------------------------------------------------------------------------

class WeatherActions : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "tb_weather_" + std::to_string(GetCurrentProcessId());
        RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        CreateDirectoryA((folder_ + "\\Resources").c_str(), nullptr);
        CreateDirectoryA((folder_ + "\\Resources\\Weather").c_str(), nullptr);
        forms::TBitmap sun(32, 32, forms::pf24bit);
        sun.Canvas().Brush().SetColor(kSun);
        sun.Canvas().FillRect(forms::Rect(0, 0, 32, 32));
        sun.SaveToFile(folder_ + "\\Resources\\Weather\\sun.bmp");
        sun.SaveToFile(folder_ + "\\secret.bmp");
        Write("weather.xsl", kStyleSheet);
        Write("broken.xsl", "<xsl:stylesheet");
        Write("typed.xsl", kTypedStyleSheet);
        Write("Resources\\Weather\\torn.bmp", "BM and nothing of a bitmap after it");
        Write("weather.xgr", kTemplate);
        Write("notxml.xgr", "<XML><XMLGraphic>");

        server_.Route("/weather", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, kDocument);
        });
        server_.Route("/raw", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, kRawDocument);
        });
        server_.Route("/typed", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, kTypedRawDocument);
        });
        server_.Route("/empty",
                      [](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(200, ""); });
        // Headers and one byte, then nothing until the test ends.
        server_.Route("/slow", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n<");
            slowStarted_ = true;
            while (c.Pause(50)) {
            }
        });

        live_ = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        engine_ = rt::MakeComObject<TSetValueRecorder>();
        actions_ = NewProvider();
    }
    void TearDown() override
    {
        actions_.Reset();
        engine_.Reset();
        live_.Reset();
        RemoveTree(folder_);
        EngineTest::TearDown();
    }

    ComPtr<TWeatherActions> NewProvider()
    {
        return rt::MakeComObject<TWeatherActions>(live_.Get(), engine_.Get());
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder_ + "\\" + name, std::ios::binary | std::ios::trunc) << text;
    }
    HRESULT Run(const wchar_t* name, const TParams& params, rt::Variant& result)
    {
        return RunProviderAction(actions_.Get(), name, params, result);
    }
    // "<answer>|<result as 8-bit text>", the answer as S_OK, S_FALSE or E_FAIL.
    std::string Answer(const wchar_t* name, const TParams& params = {})
    {
        rt::Variant result;
        const HRESULT answer = Run(name, params, result);
        const char* code = answer == S_OK ? "S_OK" : answer == S_FALSE ? "S_FALSE" : "E_FAIL";
        return std::string(code) + "|" + Ansi(result);
    }
    std::string Fetch(const std::string& path, const std::wstring& xsl = L"")
    {
        TParams params{{L"XML", rt::Variant(rt::AnsiToWide(server_.Url(path)))}};
        if (!xsl.empty())
            params.emplace_back(L"XSL", rt::Variant(xsl));
        return Answer(L"GetWeatherXML", params);
    }
    // The picture GetWeatherImage answers, drawn on white into a 24-bit bitmap; the data's first
    // bytes in signature.
    std::unique_ptr<forms::TBitmap> Picture(const TParams& params, std::string& signature,
                                            HRESULT& answer, const std::string& screenshot = {})
    {
        rt::Variant result;
        answer = Run(L"GetWeatherImage", params, result);
        const ComPtr<IStream> stream = VariantStream(result);
        if (!stream)
            return nullptr;
        rt::TOleStream data(stream.Get());
        signature.resize(8);
        data.ReadBuffer(signature.data(), 8);
        data.SetPosition(0);
        std::unique_ptr<forms::TGraphic> picture;
        if (signature.rfind("\x89PNG", 0) == 0)
            picture = std::make_unique<forms::TPNGObject>();
        else
            picture = std::make_unique<forms::TBitmap>();
        picture->LoadFromStream(data);
        return RenderToBitmap(
            picture->Width(), picture->Height(),
            [&](forms::TCanvas& canvas) { canvas.Draw(0, 0, *picture); }, screenshot);
    }
    // Pixels of the (white) text colour inside a rectangle of the picture; smoothed edges of the
    // glyphs count when they are light.
    static int WhitePixels(forms::TBitmap& bitmap, const RECT& area)
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const forms::TColor color = PixelAt(bitmap, x, y);
                count +=
                    GetRValue(color) > 0xC0 && GetGValue(color) > 0xC0 && GetBValue(color) > 0xC0
                        ? 1
                        : 0;
            }
        return count;
    }

    std::string folder_;
    TTestHttpServer server_;
    std::atomic<bool> slowStarted_{false};
    ComPtr<TFolderLiveContentEngine> live_;
    ComPtr<TSetValueRecorder> engine_;
    ComPtr<TWeatherActions> actions_;
};

TEST_F(WeatherActions, ProviderConvention)
{
    BSTR names = nullptr;
    ASSERT_EQ(actions_->GetActionNames(&names), S_OK);
    EXPECT_EQ(rt::WideToAnsi(names),
              "GetWeatherXML,GetWeatherUrl,GetWeatherImage,GetWeatherText,TransformWeatherXML");
    SysFreeString(names);
    for (const wchar_t* name : {L"GetWeatherXML", L"gEtWeAtHeRtExT", L"Anything"})
        EXPECT_EQ(actions_->SupportsAsynchronous(rt::TBStr(std::wstring_view(name)).Get()), S_OK);
    EXPECT_EQ(Answer(L"GetWeatherForecast"), "E_FAIL|<none>");
    EXPECT_EQ(Traces(), "trace 0 Unknown action name: GetWeatherForecast\n");

    // The sixth row of the engine's providers makes it, cancellable and linked to the engines.
    ASSERT_STREQ(DefaultActionsTable()[5].Name, L"TWeatherActions");
    const ComPtr<IActions> made = DefaultActionsTable()[5].Create(live_.Get(), engine_.Get());
    ComPtr<IKVOCancellableActions> cancellable;
    ComPtr<IKVOEngineLinkedActions> linked;
    ASSERT_TRUE(rt::Supports(made.Get(), cancellable));
    ASSERT_TRUE(rt::Supports(made.Get(), linked));
    EXPECT_EQ(cancellable->CancelPendingActions(), S_OK); // nothing running
    ComPtr<IUnknown> a, b;
    ASSERT_TRUE(rt::Supports(cancellable.Get(), a));
    ASSERT_TRUE(rt::Supports(made.Get(), b));
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(linked->ReleaseEngines(), S_OK);
    // Without the engines nothing is opened and nothing crashes.
    rt::Variant result;
    EXPECT_EQ(RunProviderAction(made.Get(), L"GetWeatherImage",
                                {{L"XMLGraphicFileName", rt::Variant(L"weather.xgr")}}, result),
              S_FALSE);
}

TEST_F(WeatherActions, TextFromTheXMLParameter)
{
    const std::string noUnit = Content("<CITYNAME>Lyon</CITYNAME><TEMPMAX>5</TEMPMAX>");
    const std::string noTemperature = Content("<CITYNAME>Lyon</CITYNAME><UNIT>C</UNIT>");
    const struct {
        const char* what;
        std::string xml; // the XML parameter of GetWeatherText
        TParams image;   // a GetWeatherImage before, when given
        std::string answer;
    } cases[] = {
        {"city and temperature",
         kDocument,
         {},
         "S_OK|Besan\xE7on 21\xB0"
         "C"},
        {"city name off",
         kDocument,
         {{L"ShowCityName", rt::Variant(false)}},
         "S_OK| 21\xB0"
         "C"},
        {"no unit", noUnit, {}, "S_OK|Lyon 5"},
        {"no temperature", noTemperature, {}, "S_OK|Lyon "},
        {"no document", "", {}, "S_FALSE|<none>"},
        {"not a document", "<CONTENT>", {}, "S_FALSE|<none>"},
        {"unavailable text",
         "",
         {{L"UnavailableText", rt::Variant(L"No weather")}},
         "S_OK|No weather"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        actions_ = NewProvider();
        if (!c.image.empty())
            Answer(L"GetWeatherImage", c.image);
        TParams params;
        if (!c.xml.empty())
            params.emplace_back(L"XML", rt::Variant(rt::AnsiToWide(c.xml)));
        EXPECT_EQ(Answer(L"GetWeatherText", params), c.answer);
    }
    // The XML parameters are parsed quietly.
    EXPECT_EQ(Traces(), "");
}

TEST_F(WeatherActions, UrlAndTheDefinitionInUse)
{
    const std::wstring other = rt::AnsiToWide(Content("<URL>http://other/</URL>"));
    EXPECT_EQ(Answer(L"GetWeatherUrl"), "S_FALSE|<none>");
    EXPECT_EQ(Answer(L"GetWeatherUrl",
                     {{L"XML", rt::Variant(rt::AnsiToWide(Content("<TEMPMAX>1</TEMPMAX>")))}}),
              "S_FALSE|<none>");
    // The first definition stays in use: the parameter of later calls is not looked at.
    EXPECT_EQ(Answer(L"GetWeatherUrl", {{L"XML", rt::Variant(other)}}), "S_FALSE|<none>");
    actions_ = NewProvider();
    EXPECT_EQ(Answer(L"GetWeatherUrl", {{L"XML", rt::Variant(other)}}), "S_OK|http://other/");
    EXPECT_EQ(Answer(L"GetWeatherUrl", {{L"XML", rt::Variant(12)}}), "S_OK|http://other/");
    // Until a fetch replaces it.
    EXPECT_EQ(Fetch("/weather"), "S_OK|" + kDocument);
    EXPECT_EQ(Answer(L"GetWeatherUrl"), "S_OK|http://weather.test/besancon");
}

TEST_F(WeatherActions, FetchingTheDocument)
{
    const std::string transformedText = "S_OK|Lyon 18\xB0"
                                        "F";
    const struct {
        const char* what;
        std::string path;
        std::wstring xsl;
        TParams image; // a GetWeatherImage before, when given
        bool transformed;
        std::string xml;  // GetWeatherXML's answer ("" for the transformed document)
        std::string text; // GetWeatherText's answer after it
    } cases[] = {
        {"document",
         "/weather",
         L"",
         {},
         false,
         "S_OK|" + kDocument,
         "S_OK|Besan\xE7on 21\xB0"
         "C"},
        {"style sheet", "/raw", L"weather.xsl", {}, true, "", transformedText},
        {"style sheet missing",
         "/weather",
         L"none.xsl",
         {},
         false,
         "S_OK|" + kDocument,
         "S_OK|Besan\xE7on 21\xB0"
         "C"},
        {"failing style sheet",
         "/raw",
         L"broken.xsl",
         {},
         false,
         "E_FAIL|<none>",
         "S_FALSE|<none>"},
        {"failing style sheet, unavailable text",
         "/raw",
         L"broken.xsl",
         {{L"UnavailableText", rt::Variant(L"n/a")}},
         false,
         "S_OK|",
         "S_OK|n/a"},
        {"failing style sheet, unavailable picture",
         "/raw",
         L"broken.xsl",
         {{L"UnavailablePicto", rt::Variant(L"sun")}},
         false,
         "S_OK|",
         "S_FALSE|<none>"},
        {"not found", "/missing", L"", {}, false, "E_FAIL|<none>", "S_FALSE|<none>"},
        {"empty answer", "/empty", L"", {}, false, "E_FAIL|<none>", "S_FALSE|<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        actions_ = NewProvider();
        if (!c.image.empty())
            Answer(L"GetWeatherImage", c.image);
        const std::string xml = Fetch(c.path, c.xsl);
        if (c.transformed) {
            EXPECT_EQ(xml.rfind("S_OK|", 0), 0u) << xml;
            EXPECT_NE(xml.find("<CONTENT><CITYNAME>Lyon</CITYNAME>"), std::string::npos) << xml;
        } else {
            EXPECT_EQ(xml, c.xml);
        }
        EXPECT_EQ(Answer(L"GetWeatherText"), c.text);
        // A later fetch that fails leaves neither the earlier document nor its text behind.
        EXPECT_EQ(Fetch("/missing"), c.image.empty() ? "E_FAIL|<none>" : "S_OK|");
    }
    // The declaration of the service's document is reported; the transformation's result
    // starts with one as well.
    const std::string traces = Traces();
    EXPECT_NE(traces.find("trace 1 Error at line 0, char 0: The XML top element \"xml\" is "
                          "invalid.\n"),
              std::string::npos)
        << traces;
}

TEST_F(WeatherActions, XMLParameterErrors)
{
    EXPECT_EQ(Answer(L"GetWeatherXML"), "E_FAIL|<none>");
    EXPECT_EQ(Answer(L"GetWeatherXML", {{L"XML", rt::Variant(3)}}), "E_FAIL|<none>");
    EXPECT_EQ(Traces(), "trace 1 Parameter XML is mandatory for action GetWeatherXML\n"
                        "trace 1 Parameter XML must be a string for action GetWeatherXML\n");
    // An empty address fetches nothing: no document, no answer.
    EXPECT_EQ(Answer(L"GetWeatherXML", {{L"XML", rt::Variant(L"")}}), "E_FAIL|<none>");
    EXPECT_TRUE(server_.Requests().empty());
    // An address the system refuses is a failed fetch.
    EXPECT_EQ(Answer(L"GetWeatherXML", {{L"XML", rt::Variant(L"http://[bad")}}), "E_FAIL|<none>");
}

TEST_F(WeatherActions, Picture)
{
    const TParams base{{L"XMLGraphicFileName", rt::Variant(L"weather.xgr")},
                       {L"XML", rt::Variant(rt::AnsiToWide(kDocument))}};
    std::string signature;
    HRESULT answer = E_FAIL;
    TParams png = base;
    png.emplace_back(L"Format", rt::Variant(L"png"));
    auto shot = Picture(png, signature, answer, "weather_picture");
    EXPECT_EQ(answer, S_OK);
    ASSERT_TRUE(shot);
    EXPECT_EQ(signature.substr(0, 4), "\x89PNG");
    ASSERT_EQ(shot->Width(), 120);
    ASSERT_EQ(shot->Height(), 40);
    EXPECT_EQ(PixelAt(*shot, 1, 1), kGround);
    EXPECT_EQ(PixelAt(*shot, 20, 20), kSun);
    const RECT sun = BoundsOfColor(*shot, kSun);
    EXPECT_EQ(sun.left, 4);
    EXPECT_EQ(sun.top, 4);
    EXPECT_GT(WhitePixels(*shot, {40, 2, 118, 20}), 5);  // the city
    EXPECT_GT(WhitePixels(*shot, {40, 20, 118, 38}), 5); // the temperature

    // Windows bitmap otherwise; the same picture.
    const auto bmp = Picture(base, signature, answer);
    EXPECT_EQ(answer, S_OK);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(signature.substr(0, 2), "BM");
    EXPECT_EQ(PixelAt(*bmp, 20, 20), kSun);
    EXPECT_EQ(Traces(), "");
}

TEST_F(WeatherActions, PictureWithoutDefinition)
{
    const struct {
        const char* what;
        TParams params;
        bool sun, city, temperature;
    } cases[] = {
        {"unavailable picture and text",
         {{L"UnavailablePicto", rt::Variant(L"sun")}, {L"UnavailableText", rt::Variant(L"n/a")}},
         true,
         true,
         false},
        {"nothing unavailable", {}, false, false, false},
        {"unavailable picture missing",
         {{L"UnavailablePicto", rt::Variant(L"snow")}},
         false,
         false,
         false},
        // A code from the service names a file only when it is a plain file name.
        {"code outside the pictures",
         {{L"XML", rt::Variant(rt::AnsiToWide(Content("<PICTO>..\\..\\secret</PICTO>"
                                                      "<TEMPMAX>3</TEMPMAX>")))}},
         false,
         false,
         true},
        {"code with a drive",
         {{L"XML", rt::Variant(L"<CONTENT><PICTO>C:sun</PICTO></CONTENT>")}},
         false,
         false,
         false},
        {"document without picture",
         {{L"XML", rt::Variant(rt::AnsiToWide(Content("<CITYNAME>Nice</CITYNAME>")))}},
         false,
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        actions_ = NewProvider();
        live_->opened.clear();
        TParams params = c.params;
        params.emplace_back(L"XMLGraphicFileName", rt::Variant(L"weather.xgr"));
        std::string signature;
        HRESULT answer = E_FAIL;
        const auto shot = Picture(params, signature, answer);
        EXPECT_EQ(answer, S_OK);
        ASSERT_TRUE(shot);
        EXPECT_EQ(PixelAt(*shot, 20, 20), c.sun ? kSun : kGround);
        EXPECT_EQ(WhitePixels(*shot, {40, 2, 118, 20}) > 0, c.city);
        EXPECT_EQ(WhitePixels(*shot, {40, 20, 118, 38}) > 0, c.temperature);
        for (const std::string& name : live_->opened)
            EXPECT_EQ(name.find(".."), std::string::npos) << name;
    }

    // No template: no picture.
    for (const wchar_t* name : {L"", L"none.xgr"}) {
        rt::Variant result;
        EXPECT_EQ(Run(L"GetWeatherImage", {{L"XMLGraphicFileName", rt::Variant(name)}}, result),
                  S_FALSE);
        EXPECT_TRUE(rt::VarIsEmpty(result));
    }
}

TEST_F(WeatherActions, APictureThatDoesNotLoadFailsTheAction)
{
    const struct {
        const char* what;
        TParams params;
    } cases[] = {
        {"template", {{L"XMLGraphicFileName", rt::Variant(L"notxml.xgr")}}},
        {"weather picture",
         {{L"XMLGraphicFileName", rt::Variant(L"weather.xgr")},
          {L"XML", rt::Variant(rt::AnsiToWide(Content("<PICTO>torn</PICTO>")))}}},
        {"unavailable picture",
         {{L"XMLGraphicFileName", rt::Variant(L"weather.xgr")},
          {L"UnavailablePicto", rt::Variant(L"torn")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        actions_ = NewProvider();
        const size_t before = Traces().size();
        rt::Variant result;
        EXPECT_EQ(Run(L"GetWeatherImage", c.params, result), E_FAIL);
        EXPECT_TRUE(rt::VarIsEmpty(result));
        // The one line is the provider's own for an exception in an action.
        const std::string traces = Traces().substr(before);
        EXPECT_EQ(traces.rfind("trace 1 An exception has been raised while executing action "
                               "GetWeatherImage: ",
                               0),
                  0u)
            << traces;
        EXPECT_EQ(std::count(traces.begin(), traces.end(), '\n'), 1) << traces;
    }
}

TEST_F(WeatherActions, TransformWeatherXML)
{
    // From a string: stored as the named value, and the definition in use.
    rt::Variant result;
    ASSERT_EQ(Run(L"TransformWeatherXML",
                  {{L"XML", rt::Variant(rt::AnsiToWide(kRawDocument))},
                   {L"XSL", rt::Variant(L"weather.xsl")},
                   {L"ResultValueName", rt::Variant(L"WeatherDocument")}},
                  result),
              S_OK);
    const std::string text = Ansi(result);
    EXPECT_NE(text.find("<CONTENT><CITYNAME>Lyon</CITYNAME>"), std::string::npos) << text;
    ASSERT_EQ(engine_->Calls().size(), 1u);
    EXPECT_EQ(engine_->Calls()[0], "SetValue(WeatherDocument=" + text + ":OleStr)");
    EXPECT_EQ(Answer(L"GetWeatherText"), "S_OK|Lyon 18\xB0"
                                         "F");
    EXPECT_EQ(Answer(L"GetWeatherUrl"), "S_OK|http://weather.test/lyon");
    // A fetch after a document given as text answers the fetched document.
    EXPECT_EQ(Fetch("/weather"), "S_OK|" + kDocument);
    EXPECT_EQ(Answer(L"GetWeatherText"), "S_OK|Besan\xE7on 21\xB0"
                                         "C");

    // From a stream, read from its start: the same.
    rt::ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(kRawDocument.data()),
                                    UINT(kRawDocument.size())));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_END, nullptr);
    actions_ = NewProvider();
    ASSERT_EQ(Run(L"TransformWeatherXML",
                  {{L"XML", rt::Variant(static_cast<IUnknown*>(stream.Get()))},
                   {L"XSL", rt::Variant(L"weather.xsl")},
                   {L"ResultValueName", rt::Variant(L"Other")}},
                  result),
              S_OK);
    EXPECT_EQ(Ansi(result), text);
    EXPECT_EQ(Answer(L"GetWeatherText"), "S_OK|Lyon 18\xB0"
                                         "F");

    // Without XML or XSL: nothing happens.
    const size_t stored = engine_->Calls().size();
    EXPECT_EQ(stored, 2u);
    for (const TParams& params :
         {TParams{{L"XSL", rt::Variant(L"weather.xsl")}, {L"ResultValueName", rt::Variant(L"v")}},
          TParams{{L"XML", rt::Variant(L"")}, {L"XSL", rt::Variant(L"weather.xsl")}},
          TParams{{L"XML", rt::Variant(rt::AnsiToWide(kRawDocument))},
                  {L"ResultValueName", rt::Variant(L"v")}},
          TParams{{L"XML", rt::Variant(3)}, {L"XSL", rt::Variant(L"weather.xsl")}}})
        EXPECT_EQ(Answer(L"TransformWeatherXML", params), "E_FAIL|<none>");
    EXPECT_EQ(engine_->Calls().size(), stored);
    // The document in use stays.
    EXPECT_EQ(Answer(L"GetWeatherText"), "S_OK|Lyon 18\xB0"
                                         "F");

    // Without a ResultValueName the value's name is empty; an empty result is stored as an
    // empty text.
    const struct {
        const char* xsl;
        std::string stored;
    } unnamed[] = {{"weather.xsl", "SetValue(=" + text + ":OleStr)"},
                   {"broken.xsl", "SetValue(=:OleStr)"}};
    for (const auto& c : unnamed) {
        SCOPED_TRACE(c.xsl);
        const size_t calls = engine_->Calls().size();
        EXPECT_EQ(Run(L"TransformWeatherXML",
                      {{L"XML", rt::Variant(rt::AnsiToWide(kRawDocument))},
                       {L"XSL", rt::Variant(rt::AnsiToWide(c.xsl))}},
                      result),
                  S_OK);
        ASSERT_EQ(engine_->Calls().size(), calls + 1);
        EXPECT_EQ(engine_->Calls().back(), c.stored);
    }
}

// What comes from outside, the served document and the repository's style sheet alike, is read
// without a document type: its entities never reach the answer.
TEST_F(WeatherActions, ADocumentTypeThroughTheStyleSheetIsRefused)
{
    EXPECT_EQ(Fetch("/typed", L"weather.xsl"), "E_FAIL|<none>");
    EXPECT_EQ(Fetch("/raw", L"typed.xsl"), "E_FAIL|<none>");
    EXPECT_EQ(Answer(L"GetWeatherText"), "S_FALSE|<none>");
    const struct {
        std::string xml;
        const wchar_t* xsl;
    } given[] = {{kTypedRawDocument, L"weather.xsl"}, {kRawDocument, L"typed.xsl"}};
    for (const auto& c : given) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(Answer(L"TransformWeatherXML", {{L"XML", rt::Variant(rt::AnsiToWide(c.xml))},
                                                  {L"XSL", rt::Variant(c.xsl)}}),
                  "S_OK|");
        EXPECT_EQ(Answer(L"GetWeatherText"), "S_FALSE|<none>");
    }
    // The sheets themselves transform a document without one.
    EXPECT_NE(Fetch("/raw", L"weather.xsl").find("<CITYNAME>Lyon</CITYNAME>"), std::string::npos);
}

// A repository's sheet that would fetch or read past the two documents is refused before it is
// applied: the service is asked for the weather alone, and the trace gives the reason.
TEST_F(WeatherActions, AStyleSheetThatReachesOutIsRefused)
{
    server_.Route("/secret", [](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Respond(200, "<s>Carcassonne</s>");
    });
    std::string sheet = kStyleSheet;
    const std::string city = "select=\"@city\"";
    sheet.replace(sheet.find(city), city.size(),
                  "select=\"document('" + server_.Url("/secret") + "')\"");
    Write("reaching.xsl", sheet);
    server_.ClearRequests();
    EXPECT_EQ(Fetch("/raw", L"reaching.xsl"), "E_FAIL|<none>");
    const std::vector<TTestHttpRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/raw");
    EXPECT_NE(Traces().find("trace 0 EOleSysError: A style sheet may not use the function "
                            "document()."),
              std::string::npos)
        << Traces();
}

TEST_F(WeatherActions, AFailingTransformationIsTracedByClassAndMessage)
{
    // A style sheet of the repository whose reading fails (the medium gives way).
    class TUnreadable final : public rt::TStream {
    public:
        int32_t Read(void*, int32_t) override { throw rt::Exception("The medium gave way."); }
        int32_t Write(const void*, int32_t) override { return 0; }
        int64_t Seek(int64_t, rt::TSeekOrigin) override { return 0; }
    };
    live_->given["unreadable.xsl"] = new rt::TStreamAdapter(new TUnreadable, rt::soOwned);
    rt::Variant result;
    EXPECT_EQ(Run(L"TransformWeatherXML",
                  {{L"XML", rt::Variant(rt::AnsiToWide(kRawDocument))},
                   {L"XSL", rt::Variant(L"unreadable.xsl")},
                   {L"ResultValueName", rt::Variant(L"v")}},
                  result),
              S_OK);
    EXPECT_EQ(Ansi(result), "");
    // The class and the message alone: the place in the code that raised is not on the line.
    const std::string traces = Traces();
    EXPECT_EQ(traces.rfind("trace 0 EOleSysError: Reading a stream: ", 0), 0u) << traces;
    EXPECT_EQ(traces.find(" (at "), std::string::npos) << traces;
}

TEST_F(WeatherActions, WithoutURLMonikersTheProviderIsNotMade)
{
    // As the engine makes it: its default actions then fail to register.
    const auto missing = rt::ScopedSeam(SetUrlMonikersSupportedOverride, false);
    EXPECT_THROW(DefaultActionsTable()[5].Create(live_.Get(), engine_.Get()),
                 EUrlMonikerNotSupported);
}

TEST_F(WeatherActions, CancelEndsAFetchHeldInTheLock)
{
    std::atomic<HRESULT> answer{S_OK};
    std::atomic<bool> done{false};
    std::thread fetch([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        rt::Variant result;
        answer = Run(L"GetWeatherXML",
                     {{L"XML", rt::Variant(rt::AnsiToWide(server_.Url("/slow")))}}, result);
        done = true;
        CoUninitialize();
    });
    ASSERT_TRUE(PumpUntil([&] { return slowStarted_.load(); }, 10000));
    PumpFor(200);
    EXPECT_FALSE(done);
    const DWORD start = GetTickCount();
    ComPtr<IKVOCancellableActions> cancellable;
    ASSERT_TRUE(rt::Supports(actions_->GetUnknown(), cancellable));
    EXPECT_EQ(cancellable->CancelPendingActions(), S_OK);
    // The page never ends by itself: any end at all is the cancel's, the limit is generous.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
    fetch.join();
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_EQ(answer, E_FAIL);
    // The provider is free again.
    EXPECT_EQ(Fetch("/weather"), "S_OK|" + kDocument);
}

TEST_F(WeatherActions, TwoThreadsShareTheProvider)
{
    const std::string lyon = "Lyon 18\xB0"
                             "F";
    const std::string besancon = "Besan\xE7on 21\xB0"
                                 "C";
    std::atomic<int> broken{0};
    std::mutex failuresLock;
    std::vector<std::string> failures;
    // Whole answers only: one document's text or none.
    const auto CheckText = [&]() -> std::string {
        rt::Variant result;
        const HRESULT answer = Run(L"GetWeatherText", {}, result);
        const std::string text = Ansi(result);
        return (answer == S_OK ? text == lyon || text == besancon : text == "<none>")
                   ? std::string()
                   : "text " + text;
    };
    auto worker = [&](int seed) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        for (int i = 0; i < 1000; ++i) {
            rt::Variant result;
            std::string bad;
            switch ((i + seed) % 5) {
            case 0: {
                const HRESULT answer = Run(
                    L"TransformWeatherXML",
                    {{L"XML",
                      rt::Variant(rt::AnsiToWide(seed == 0 ? kRawDocument : kOtherRawDocument))},
                     {L"XSL", rt::Variant(L"weather.xsl")}},
                    result);
                if (answer != S_OK)
                    bad = "transform";
                break;
            }
            case 1:
                bad = CheckText();
                break;
            case 2: {
                const HRESULT answer = Run(L"GetWeatherUrl", {}, result);
                const std::string url = Ansi(result);
                if (answer == S_OK && url != "http://weather.test/lyon" &&
                    url != "http://weather.test/besancon")
                    bad = "url " + url;
                break;
            }
            case 3: {
                if (i % 25 >= 5) { // pictures are the slow part: one in five rounds
                    bad = CheckText();
                    break;
                }
                const HRESULT answer = Run(L"GetWeatherImage",
                                           {{L"XMLGraphicFileName", rt::Variant(L"weather.xgr")},
                                            {L"Format", rt::Variant(i % 2 ? L"PNG" : L"BMP")}},
                                           result);
                const ComPtr<IStream> stream = VariantStream(result);
                STATSTG stat{};
                if (answer != S_OK || !stream || FAILED(stream->Stat(&stat, STATFLAG_NONAME)) ||
                    stat.cbSize.QuadPart < 100)
                    bad = "picture";
                break;
            }
            default: {
                const HRESULT answer = Run(
                    L"GetWeatherXML",
                    {{L"XML",
                      rt::Variant(rt::AnsiToWide(server_.Url(i % 10 ? "/weather" : "/missing")))}},
                    result);
                if (answer == S_OK ? Ansi(result) != kDocument : i % 10 != 0)
                    bad = "fetch " + Ansi(result);
                break;
            }
            }
            if (!bad.empty()) {
                ++broken;
                std::lock_guard<std::mutex> guard(failuresLock);
                if (failures.size() < 10)
                    failures.push_back(std::to_string(seed) + ":" + std::to_string(i) + " " + bad);
            }
        }
        CoUninitialize();
    };
    std::thread first(worker, 0);
    std::thread second(worker, 1);
    first.join();
    second.join();
    EXPECT_EQ(broken, 0) << ::testing::PrintToString(failures);
}

} // namespace

} // namespace weatheractions_test
