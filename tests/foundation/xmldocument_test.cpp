#include "foundation/system/xmldocument.h"

#include "runtime/com/comguard.h"
#include "tests/network/httpserver.h"
#include "tests/support.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace xmldocument_test {

namespace {

TEST(XmlDocument, CreatesASynchronousDocumentThatFetchesNothing)
{
    rt::TComInitGuard com;
    const CLSID domDocument = {
        0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
    rt::ComPtr<IXMLDOMDocument> byName, byClass;
    ASSERT_EQ(CreateXmlDocument(byName), S_OK);
    ASSERT_EQ(CreateXmlDocument(domDocument, byClass), S_OK);
    for (IXMLDOMDocument* document : {byName.Get(), byClass.Get()}) {
        ASSERT_NE(document, nullptr);
        VARIANT_BOOL async = VARIANT_TRUE, validate = VARIANT_TRUE, externals = VARIANT_TRUE;
        document->get_async(&async);
        document->get_validateOnParse(&validate);
        document->get_resolveExternals(&externals);
        EXPECT_EQ(async, VARIANT_FALSE);
        EXPECT_EQ(validate, VARIANT_FALSE);
        EXPECT_EQ(externals, VARIANT_FALSE);
    }
}

TEST(XmlDocument, ReportsWhyNoDocumentCameAndLeavesItNull)
{
    rt::TComInitGuard com;
    const CLSID unregistered = {
        0x6b1d3c2e, 0x0f4a, 0x4d51, {0x9a, 0x11, 0x2c, 0x55, 0x70, 0x0e, 0x31, 0x7d}};
    struct Case {
        const CLSID* classID;
        HRESULT expected;
    };
    const Case cases[] = {
        {&unregistered, REGDB_E_CLASSNOTREG},
        {&CLSID_ShellLink, E_NOINTERFACE}, // created, but no DOM document
    };
    for (const Case& c : cases) {
        rt::ComPtr<IXMLDOMDocument> document;
        EXPECT_EQ(CreateXmlDocument(*c.classID, document), c.expected);
        EXPECT_FALSE(document);
    }
}

// Every way in loads a plain document and refuses one with a document type after the load, with
// the loader's own reason: the parser (Wine's) loads it, entities expanded, though asked not to.
TEST(XmlDocument, EveryLoadRefusesADocumentType)
{
    rt::TComInitGuard com;
    const std::string plain = "<a>Lyon</a>";
    const std::string typed = "<!DOCTYPE a [<!ENTITY c \"Paris\">]><a>&c;</a>";
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring fileName =
        std::wstring(folder) + L"xmldocument_" + std::to_wstring(GetCurrentProcessId()) + L".xml";
    const auto loadFile = [&](IXMLDOMDocument* document, const std::string& text,
                              TXmlLoadError* error) {
        std::ofstream(fileName.c_str(), std::ios::binary) << text;
        const bool loaded = LoadXmlFile(document, fileName, error);
        DeleteFileW(fileName.c_str());
        return loaded;
    };
    const auto loadBytes = [](IXMLDOMDocument* document, const std::string& text,
                              TXmlLoadError* error) {
        return LoadXmlBytes(document, text.data(), text.size(), error);
    };
    const auto loadText = [](IXMLDOMDocument* document, const std::string& text,
                             TXmlLoadError* error) {
        return LoadXmlText(document, std::wstring(text.begin(), text.end()), error);
    };
    const struct {
        const char* what;
        std::function<bool(IXMLDOMDocument*, const std::string&, TXmlLoadError*)> load;
    } ways[] = {{"file", loadFile}, {"bytes", loadBytes}, {"text", loadText}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        rt::ComPtr<IXMLDOMDocument> document;
        ASSERT_EQ(CreateXmlDocument(document), S_OK);
        TXmlLoadError error;
        EXPECT_TRUE(way.load(document.Get(), plain, &error));
        EXPECT_FALSE(way.load(document.Get(), typed, &error));
        EXPECT_EQ(error.Reason, XmlDocumentTypeRefusal);
        EXPECT_TRUE(XmlDocumentHasDocumentType(document.Get())) << "the parser refused it itself";
        EXPECT_FALSE(way.load(document.Get(), "<a>", &error));
        EXPECT_FALSE(error.Reason.empty()) << "the parser's own reason";
        EXPECT_NE(error.Reason, XmlDocumentTypeRefusal);
        EXPECT_FALSE(way.load(document.Get(), typed, nullptr));
    }
}

// A transformation takes no document with a document type, the sheet's included.
TEST(XmlDocument, ATransformationTakesNoDocumentType)
{
    rt::TComInitGuard com;
    const std::wstring sheetText =
        L"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        L"<xsl:template match=\"/a\"><b><xsl:value-of select=\".\"/></b></xsl:template>"
        L"</xsl:stylesheet>";
    rt::ComPtr<IXMLDOMDocument> plain, typed, sheet;
    ASSERT_EQ(CreateXmlDocument(plain), S_OK);
    ASSERT_EQ(CreateXmlDocument(typed), S_OK);
    ASSERT_EQ(CreateXmlDocument(sheet), S_OK);
    ASSERT_TRUE(LoadXmlText(plain.Get(), L"<a>Lyon</a>"));
    ASSERT_FALSE(LoadXmlText(typed.Get(), L"<!DOCTYPE a [<!ENTITY c \"Paris\">]><a>&c;</a>"));
    ASSERT_TRUE(LoadXmlText(sheet.Get(), sheetText));
    rt::TBStr output;
    ASSERT_EQ(TransformXmlDocument(plain.Get(), sheet.Get(), output), S_OK);
    EXPECT_NE(output.ToWString().find(L"<b>Lyon</b>"), std::wstring::npos) << output.ToString();
    EXPECT_EQ(TransformXmlDocument(typed.Get(), sheet.Get(), output), E_ACCESSDENIED);
    EXPECT_EQ(TransformXmlDocument(sheet.Get(), typed.Get(), output), E_ACCESSDENIED);
}

// ---- what a transformation and a file load may reach ------------------------------------------

// A folder of the test's own holding a secret (a local file, and the same text at the local
// server), a sheet to include from either place and a document whose external entity is the
// secret. The sheet under test is loaded as the weather transformation loads it: from a file in
// that folder, so a relative name would resolve beside it.
class XmlReach : public testing::Test {
protected:
    static constexpr const char* kSecret = "Carcassonne";

    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "xmlreach_" + std::to_string(GetCurrentProcessId()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        fileUrl_ = "file:///" + folder_;
        for (char& c : fileUrl_)
            c = c == '\\' ? '/' : c;
        const std::string included =
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:template name=\"secret\">" +
            std::string(kSecret) + "</xsl:template></xsl:stylesheet>";
        Write("secret.xml", "<s>" + std::string(kSecret) + "</s>");
        Write("secret.txt", kSecret);
        Write("included.xsl", included);
        Write("entity.xml",
              "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + fileUrl_ + "/secret.txt\">]><a>&e;</a>");
        for (const auto& [path, body] : {std::pair<std::string, std::string>{
                                             "/secret.xml", "<s>" + std::string(kSecret) + "</s>"},
                                         {"/included.xsl", included}})
            server_.Route(path, [body](const TTestHttpRequest&, TTestHttpConnection& connection) {
                connection.Respond(200, body, "Content-Type: text/xml\r\n");
            });
    }
    void TearDown() override { RemoveTree(folder_); }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream((folder_ + "\\" + name).c_str(), std::ios::binary) << text;
    }
    // The place holders FILE (the folder as a file URL), HTTP (the server) and PATH (the folder
    // with forward slashes) filled in.
    std::string Fill(std::string text) const
    {
        std::string path = folder_;
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        for (const auto& [holder, value] : {std::pair<std::string, std::string>{"FILE", fileUrl_},
                                            {"HTTP", server_.Url("")},
                                            {"PATH", path}}) {
            for (size_t at = text.find(holder); at != std::string::npos;
                 at = text.find(holder, at + value.size()))
                text.replace(at, holder.size(), value);
        }
        return text;
    }
    static std::wstring Wide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    // The sheet (its place holders filled in) applied to the document as the weather
    // transformation applies it; the refusal's reason in refusal.
    HRESULT Transform(const std::string& sheetText, std::string& output, std::wstring& refusal,
                      const std::string& documentText = "<a>Lyon</a>")
    {
        rt::ComPtr<IXMLDOMDocument> source, sheet;
        EXPECT_EQ(CreateXmlDocument(source), S_OK);
        EXPECT_EQ(CreateXmlDocument(sheet), S_OK);
        EXPECT_TRUE(LoadXmlText(source.Get(), Wide(documentText)));
        Write("sheet.xsl", Fill(sheetText));
        TXmlLoadError error;
        EXPECT_TRUE(LoadXmlFile(sheet.Get(), Wide(folder_ + "\\sheet.xsl"), &error))
            << std::string(error.Reason.begin(), error.Reason.end());
        rt::TBStr result;
        const HRESULT hr = TransformXmlDocument(source.Get(), sheet.Get(), result, &refusal);
        output = result.ToString();
        return hr;
    }

    rt::TComInitGuard com_;
    TTestHttpServer server_;
    std::string folder_;
    std::string fileUrl_;
};

std::string Sheet(const std::string& body, const std::string& attributes = "")
{
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"" +
           attributes + ">" + body + "</xsl:stylesheet>";
}

// Whatever in a sheet names another resource or runs code is refused before the processor sees
// it: nothing of the secret in the output, no request at the server, no file written.
TEST_F(XmlReach, ASheetReachesNothingButItsTwoDocuments)
{
    const std::string callSecret =
        "<xsl:template match=\"/\"><r><xsl:call-template name=\"secret\"/></r></xsl:template>";
    const struct {
        const char* what;
        std::string sheet;
        const wchar_t* named; // in the refusal
    } cases[] = {
        {"document() of a local file",
         Sheet("<xsl:template match=\"/\"><r><xsl:value-of "
               "select=\"document('FILE/secret.xml')\"/></r></xsl:template>"),
         L"document()"},
        {"document() of a URL",
         Sheet("<xsl:template match=\"/\"><r><xsl:value-of "
               "select=\"document('HTTP/secret.xml')\"/></r></xsl:template>"),
         L"document()"},
        {"document() beside the sheet",
         Sheet("<xsl:template match=\"/\"><r><xsl:copy-of select=\"document ( 'secret.xml' )\"/>"
               "</r></xsl:template>"),
         L"document()"},
        {"document() whose document has an external entity",
         Sheet("<xsl:template match=\"/\"><r><xsl:value-of "
               "select=\"document('FILE/entity.xml')\"/></r></xsl:template>"),
         L"document()"},
        {"document() in an attribute value template",
         Sheet("<xsl:template match=\"/\"><r t=\"{{x}}{document('HTTP/secret.xml')}\"/>"
               "</xsl:template>"),
         L"document()"},
        {"document() in a pattern",
         Sheet("<xsl:template match=\"a[string(document('HTTP/secret.xml'))]\"><r>x</r>"
               "</xsl:template>"),
         L"document()"},
        {"xsl:include of a URL", Sheet("<xsl:include href=\"HTTP/included.xsl\"/>" + callSecret),
         L"xsl:include"},
        {"xsl:include of a local file",
         Sheet("<xsl:include href=\"FILE/included.xsl\"/>" + callSecret), L"xsl:include"},
        {"xsl:import of a URL", Sheet("<xsl:import href=\"HTTP/included.xsl\"/>" + callSecret),
         L"xsl:import"},
        {"xsl:import of a local file",
         Sheet("<xsl:import href=\"FILE/included.xsl\"/>" + callSecret), L"xsl:import"},
        {"xsl:document",
         "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
         "<xsl:template match=\"/\"><xsl:document href=\"FILE/written.txt\" method=\"text\">"
         "Carcassonne</xsl:document><r/></xsl:template></xsl:stylesheet>",
         L"xsl:document"},
        {"an extension element that writes",
         Sheet("<xsl:template match=\"/\"><exsl:document href=\"FILE/written.txt\" "
               "method=\"text\">Carcassonne</exsl:document><r/></xsl:template>",
               " xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\""),
         L"extension elements"},
        {"script",
         Sheet("<msxsl:script language=\"JScript\" implements-prefix=\"user\">function f() { "
               "new ActiveXObject('Scripting.FileSystemObject').CreateTextFile("
               "'PATH/written.txt').Close(); return 'ran'; }</msxsl:script>"
               "<xsl:template match=\"/\"><r><xsl:value-of select=\"user:f()\"/></r>"
               "</xsl:template>",
               " xmlns:msxsl=\"urn:schemas-microsoft-com:xslt\" xmlns:user=\"urn:user\""),
         L"msxsl:script"},
        {"an extension function",
         Sheet("<xsl:template match=\"/\"><r><xsl:value-of select=\"count(exsl:node-set(/))\"/>"
               "</r></xsl:template>",
               " xmlns:exsl=\"http://exslt.org/common\""),
         L"exsl:node-set()"},
        {"unparsed-entity-uri()",
         Sheet("<xsl:template match=\"/\"><r><xsl:if test=\"unparsed-entity-uri('e')\">x</xsl:if>"
               "</r></xsl:template>"),
         L"unparsed-entity-uri()"},
        {"an xml-stylesheet instruction",
         "<?xml-stylesheet type=\"text/xsl\" href=\"HTTP/included.xsl\"?>" +
             Sheet("<xsl:template match=\"/\"><r/></xsl:template>"),
         L"xml-stylesheet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        std::wstring refusal;
        EXPECT_EQ(Transform(c.sheet, output, refusal), E_ACCESSDENIED);
        EXPECT_NE(refusal.find(c.named), std::wstring::npos)
            << std::string(refusal.begin(), refusal.end());
        EXPECT_EQ(output.find(kSecret), std::string::npos) << output;
        EXPECT_EQ(output.find("ran"), std::string::npos) << output;
        EXPECT_TRUE(server_.Requests().empty()) << server_.Requests()[0].target;
        EXPECT_FALSE(Exists(folder_ + "\\written.txt"));
        server_.ClearRequests();
        DeleteFileA((folder_ + "\\written.txt").c_str());
    }
}

// A sheet that only reshapes its document still transforms, whatever its expressions say in
// strings, in plain attribute text or through operators that read like calls.
TEST_F(XmlReach, APlainSheetStillTransforms)
{
    const struct {
        const char* what;
        std::string sheet;
        std::string document;
        const char* expected;
    } cases[] = {
        {"the weather's reshaping",
         Sheet("<xsl:template match=\"/weather\"><CONTENT><CITYNAME><xsl:value-of "
               "select=\"@city\"/></CITYNAME><TEMPMAX><xsl:value-of select=\"@max\"/></TEMPMAX>"
               "</CONTENT></xsl:template>"),
         "<weather city=\"Lyon\" max=\"18\"/>", "<CONTENT><CITYNAME>Lyon</CITYNAME><TEMPMAX>18"},
        {"keys, parameters, choices and numbers",
         Sheet("<xsl:output method=\"xml\"/><xsl:key name=\"k\" match=\"d\" use=\"@n\"/>"
               "<xsl:variable name=\"v\" select=\"10 div (2) * 3 mod (4)\"/>"
               "<xsl:template match=\"/\"><r><xsl:call-template name=\"t\"><xsl:with-param "
               "name=\"p\" select=\"key('k', 'b')\"/></xsl:call-template></r></xsl:template>"
               "<xsl:template name=\"t\"><xsl:param name=\"p\"/><xsl:choose><xsl:when "
               "test=\"$p and (string-length($p) > 0) or (1)\"><xsl:value-of select=\"concat("
               "$p, '-', format-number($v, '0.0'))\"/></xsl:when><xsl:otherwise>none"
               "</xsl:otherwise></xsl:choose><xsl:for-each select=\"//d\"><xsl:sort "
               "select=\"@n\" order=\"descending\"/><xsl:value-of select=\"@n\"/></xsl:for-each>"
               "</xsl:template>"),
         "<a><d n=\"a\">A</d><d n=\"b\">B</d></a>", "<r>B-3.0ba</r>"},
        {"a call written in strings, plain attributes and text",
         Sheet("<xsl:template match=\"/\"><r onclick=\"document('x')\" t=\"{{document('x')}}\" "
               "u=\"{concat('document(', &quot;'x')&quot;)}\"><xsl:if test=\"not("
               "function-available('document'))or true()\"><xsl:text>document('x')</xsl:text>"
               "</xsl:if><xsl:value-of select=\"count(node()|comment()|processing-instruction()"
               "|text())\"/></r></xsl:template>"),
         "<a/>",
         "<r onclick=\"document('x')\" t=\"{document('x')}\" u=\"document('x')\">"
         "document('x')1</r>"},
        {"a result element as the sheet",
         "<r xsl:version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
         "<xsl:value-of select=\"/a\"/></r>",
         "<a>Lyon</a>", "<r>Lyon</r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        std::wstring refusal;
        EXPECT_EQ(Transform(c.sheet, output, refusal, c.document), S_OK)
            << std::string(refusal.begin(), refusal.end());
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
        EXPECT_TRUE(refusal.empty());
    }
}

// Expressions made at random from a fixed seed, by XPath's grammar with now and then a piece left
// out or doubled, out of names, operators, strings and the calls that reach out: each sheet
// transforms or is refused, and the secret never comes through.
TEST_F(XmlReach, RandomExpressionsNeverReachTheSecret)
{
    std::mt19937 random(152);
    const auto pick = [&](std::initializer_list<const char*> list) {
        return std::string(list.begin()[random() % list.size()]);
    };
    std::function<std::string(int)> expression = [&](int depth) -> std::string {
        std::string term;
        switch (depth > 3 ? random() % 3 : random() % 6) {
        case 0:
            term = pick({"'FILE/secret.xml'", "\"HTTP/secret.xml\"", "'secret.xml'", "1", "$v"});
            break;
        case 1:
            term = pick({"a", "/", ".", "..", "@b", "child::a", "text()", "node()", "*"});
            break;
        case 2:
            term = pick({"a", "//a", "*"}) + "[" + pick({"1", "@b", "last()"}) + "]";
            break;
        default:
            term = pick({"document", "document ", "concat", "string", "exsl:node-set", "count",
                         "and", "div"}) +
                   "(" + expression(depth + 1) +
                   (random() % 2 ? ", " + expression(depth + 1) : std::string()) + ")";
        }
        if (depth < 3 && random() % 3 == 0)
            term += pick({" | ", " and ", " or ", " div ", " mod ", " * ", "-", " = ", "/"}) +
                    expression(depth + 1);
        return term;
    };
    int transformed = 0, refused = 0;
    for (int round = 0; round < 100; ++round) {
        std::string text = expression(0);
        if (random() % 4 == 0) {
            const size_t at = random() % text.size(), length = 1 + random() % 3;
            text = random() % 2 ? text.erase(at, length) : text.insert(at, text.substr(at, length));
        }
        std::string escaped;
        for (char c : text)
            escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
        SCOPED_TRACE(text);
        std::string output;
        std::wstring refusal;
        const HRESULT hr =
            Transform(Sheet("<xsl:variable name=\"v\" select=\"1\"/><xsl:template match=\"/\"><r>"
                            "<xsl:copy-of select=\"" +
                                escaped + "\"/><o t=\"{" + escaped + "}\"/></r></xsl:template>",
                            " xmlns:exsl=\"http://exslt.org/common\""),
                      output, refusal, "<a b=\"2\">Lyon</a>");
        transformed += hr == S_OK;
        refused += hr == E_ACCESSDENIED;
        EXPECT_EQ(output.find(kSecret), std::string::npos) << output;
        EXPECT_TRUE(server_.Requests().empty());
        server_.ClearRequests();
    }
    // Both ways were taken: the processor read what was let through.
    EXPECT_GT(transformed, 0);
    EXPECT_GT(refused, 0);
}

// A document's name is a file's: one with a scheme is refused with that reason and nothing is
// fetched or read, the local file's URL included; a long-path or plain name is read as the file.
TEST_F(XmlReach, ALoadedNameIsAFile)
{
    Write("doc.xml", "<a>Lyon</a>");
    const std::string urls[] = {server_.Url("/secret.xml"),
                                "HTTP://127.0.0.1:" + std::to_string(server_.Port()) +
                                    "/secret.xml",
                                fileUrl_ + "/secret.xml", "file:" + folder_ + "\\secret.xml"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        rt::ComPtr<IXMLDOMDocument> document;
        ASSERT_EQ(CreateXmlDocument(document), S_OK);
        TXmlLoadError error;
        EXPECT_FALSE(LoadXmlFile(document.Get(), Wide(url), &error));
        EXPECT_NE(error.Reason.find(L"scheme \"" + Wide(url.substr(0, url.find(':'))) + L":\""),
                  std::wstring::npos)
            << std::string(error.Reason.begin(), error.Reason.end());
        rt::ComPtr<IXMLDOMElement> root;
        document->get_documentElement(root.GetAddressOf());
        EXPECT_FALSE(root);
        EXPECT_TRUE(server_.Requests().empty());
    }
    for (const std::string& name : {folder_ + "\\doc.xml", "\\\\?\\" + folder_ + "\\doc.xml"}) {
        SCOPED_TRACE(name);
        rt::ComPtr<IXMLDOMDocument> document;
        ASSERT_EQ(CreateXmlDocument(document), S_OK);
        EXPECT_TRUE(LoadXmlFile(document.Get(), Wide(name)));
    }
    // Neither a device nor a missing file is a document.
    for (const std::string& name : {std::string("NUL"), folder_ + "\\absent.xml"}) {
        SCOPED_TRACE(name);
        rt::ComPtr<IXMLDOMDocument> document;
        ASSERT_EQ(CreateXmlDocument(document), S_OK);
        TXmlLoadError error;
        EXPECT_FALSE(LoadXmlFile(document.Get(), Wide(name), &error));
        EXPECT_NE(error.Reason.find(Wide(name)), std::wstring::npos);
    }
}

} // namespace

} // namespace xmldocument_test
