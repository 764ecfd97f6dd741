#include "foundation/system/xmldocument.h"

#include "runtime/com/comguard.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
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

} // namespace

}  // namespace xmldocument_test
