#include "foundation/system/xmldocument.h"

#include "runtime/com/comguard.h"

#include <shlobj.h>

#include <gtest/gtest.h>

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

} // namespace

}  // namespace xmldocument_test
