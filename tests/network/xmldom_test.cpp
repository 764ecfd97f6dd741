// The node helpers every XML reader shares: children in document order, quickly for wide nodes.
#include "network/repository/xmldom.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "tests/growth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace xmldom_test {

namespace {

class XmlDom : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }

    static std::vector<std::wstring> Names(IXMLDOMNode* node)
    {
        std::vector<std::wstring> names;
        for (const rt::ComPtr<IXMLDOMNode>& child : XmlChildNodes(node))
            names.push_back(XmlNodeName(child.Get()));
        return names;
    }
};

TEST_F(XmlDom, ChildrenOfEveryKindInDocumentOrder)
{
    const rt::ComPtr<IXMLDOMDocument> document = NewXmlDocument();
    ASSERT_TRUE(LoadXmlText(document.Get(), L"<?xml version=\"1.0\"?><!--top--><ROOT>text<A/>"
                                            L"<!--c--><B><C/></B><![CDATA[x]]><?pi data?>"
                                            L"<A/></ROOT>"));
    EXPECT_EQ(Names(document.Get()), (std::vector<std::wstring>{L"xml", L"#comment", L"ROOT"}));
    rt::ComPtr<IXMLDOMElement> root;
    ASSERT_EQ(document->get_documentElement(root.GetAddressOf()), S_OK);
    EXPECT_EQ(Names(root.Get()), (std::vector<std::wstring>{L"#text", L"A", L"#comment", L"B",
                                                            L"#cdata-section", L"pi", L"A"}));
    const std::vector<rt::ComPtr<IXMLDOMNode>> children = XmlChildNodes(root.Get());
    EXPECT_EQ(Names(children[3].Get()), std::vector<std::wstring>{L"C"});
    EXPECT_TRUE(Names(children[1].Get()).empty());
    EXPECT_TRUE(Names(children[0].Get()).empty()) << "a text node has no children";
}

// The platform's node list finds each index from the first child, so fetching by index made
// wide nodes quadratic (seconds for tens of thousands of children).
TEST_F(XmlDom, WideNodesAreWalkedQuickly)
{
    constexpr int kChildren = 65536;
    std::wstring text = L"<ROOT>";
    for (int i = 0; i < kChildren; ++i)
        text += L"<P N=\"" + std::to_wstring(i) + L"\"/>";
    text += L"</ROOT>";
    const rt::ComPtr<IXMLDOMDocument> document = NewXmlDocument();
    ASSERT_TRUE(LoadXmlText(document.Get(), text));
    rt::ComPtr<IXMLDOMElement> root;
    ASSERT_EQ(document->get_documentElement(root.GetAddressOf()), S_OK);

    std::vector<rt::ComPtr<IXMLDOMNode>> children;
    const double seconds = FastestRun(2.0, [&] { children = XmlChildNodes(root.Get()); });
    ASSERT_EQ(children.size(), static_cast<size_t>(kChildren));
    for (int i : {0, 1, kChildren / 2, kChildren - 1})
        EXPECT_EQ(XmlAttributes(children[static_cast<size_t>(i)].Get()),
                  (std::vector<std::pair<std::wstring, std::wstring>>{{L"N", std::to_wstring(i)}}));
    EXPECT_LT(seconds, 2.0);
}

std::wstring Nested(int depth)
{
    std::wstring text;
    for (int i = 0; i < depth; ++i)
        text += L"<a>";
    for (int i = 0; i < depth; ++i)
        text += L"</a>";
    return text;
}

// A definition document never reaches a parser that reads any depth: where the parser does not
// take the limit asked for (Wine's does not), its own must hold, else no document is made.
TEST_F(XmlDom, DefinitionDocumentsAreBoundedInNesting)
{
    VARIANT depth;
    VariantInit(&depth);
    depth.vt = VT_I4;
    depth.lVal = 256;
    const bool taken = SetXmlDocumentProperty(NewXmlDocument().Get(), L"MaxElementDepth", depth);
    EXPECT_TRUE(LoadXmlText(NewDefinitionXmlDocument().Get(), Nested(256)));
    EXPECT_FALSE(LoadXmlText(NewDefinitionXmlDocument().Get(), Nested(512)));
    if (taken)
        GTEST_SKIP() << "the parser takes the limit: its own is never needed";
    // A parser that reads 16 levels stands for one that reads any depth.
    const auto check = rt::ScopedSeam(SetXmlNestingCheckDepthOverride, 16);
    EXPECT_THROW(NewDefinitionXmlDocument(), rt::Exception);
}

} // namespace

}  // namespace xmldom_test
