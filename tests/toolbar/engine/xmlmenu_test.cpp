#include "toolbar/engine/xmlmenus/xmlmenu.h"

#include "network/repository/xmldom.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/definitioncontext.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace xmlmenu_test {

namespace {

using namespace toolbarengine;
using rt::ComPtr;

std::string Attributes(toolbarlib::ITypedPropertyList* list)
{
    if (list == nullptr)
        return "";
    std::string text = "[";
    LONG count = 0;
    list->GetCount(&count);
    for (LONG i = 0; i < count; ++i) {
        rt::TBStr name;
        list->GetName(i, name.Out());
        VARIANT raw;
        VariantInit(&raw);
        list->GetValueAt(i, &raw);
        text += (i > 0 ? ";" : "") + name.ToString() + "=" + rt::VarToStr(rt::Variant::Attach(raw));
    }
    return text + "]";
}

std::string Dump(IService* service);

// "I:img/caption/value[attributes]", "-" for a separator, a service as Dump(IService).
std::string Dump(IUnknown* element)
{
    ComPtr<IService> service;
    ComPtr<IXmlMenuItem> item;
    if (rt::Supports(element, service))
        return Dump(service.Get());
    if (rt::Supports(element, item))
        return "I:" + rt::WideToAnsi(item->GetImg()) + "/" + rt::WideToAnsi(item->GetCaption()) +
               "/" + item->GetValue() + Attributes(item->GetAttributes().Get());
    return rt::Supports(element, __uuidof(IXmlMenuSeparator)) ? "-" : "?";
}

// "S:name/caption/img[attributes](entries)"
std::string Dump(IService* service)
{
    std::string text = "S:" + service->GetName() + "/" + rt::WideToAnsi(service->GetCaption()) +
                       "/" + rt::WideToAnsi(service->GetImg()) +
                       Attributes(service->GetAttributes().Get()) + "(";
    const ComPtr<IItemCollection> items = service->GetItems();
    for (int i = 0; items && i < items->GetCount(); ++i)
        text += (i > 0 ? "," : "") + Dump(items->GetElement(i).Get());
    return text + ")";
}

std::string Dump(IGenericXmlMenuConfig* config)
{
    const ComPtr<IServiceCollection> services = config->GetServices();
    if (!services)
        return "<none>";
    std::string text = Attributes(services->GetAttributes().Get()) + "{";
    for (int i = 0; i < services->GetCount(); ++i)
        text += (i > 0 ? "," : "") + Dump(services->GetElement(i).Get());
    return text + "}";
}

class XmlMenuModel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }

    // Parses the text; the model's dump (or "<failed>") and the messages, one a line.
    static std::string Parse(const std::string& xml, ComPtr<IGenericXmlMenuConfig>* kept = nullptr)
    {
        const ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
        VARIANT_BOOL loaded = VARIANT_FALSE;
        document->loadXML(rt::TBStr(rt::AnsiToWide(xml)).Get(), &loaded);
        if (loaded != VARIANT_TRUE)
            return "<not xml>";
        ComPtr<IXMLDOMNode> node;
        document->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(node.GetAddressOf()));
        const auto context = rt::MakeComObject<toolbarlib::TContextDefinition>();
        const ComPtr<IGenericXmlMenuConfig> config = NewGenericXmlMenuConfig();
        std::string text =
            config->Parse(node.Get(), context.Get()) ? Dump(config.Get()) : std::string("<failed>");
        for (const std::wstring& message : context->Messages())
            text += "\n" + rt::WideToAnsi(message);
        if (kept != nullptr)
            *kept = config;
        return text;
    }
};

TEST_F(XmlMenuModel, DocumentsAndMessages)
{
    const std::string path = "#document~services~services~service~service";
    const std::string notFound = "\nError: The expected XML element is \"services\", it was not "
                                 "found in the following xml structure: ";
    struct TCase {
        const char* what;
        std::string xml;
        std::string expected;
    } cases[] = {
        {"a whole menu", R"(<?xml version="1.0"?><services lang="en">
            <service name="web" kind="search"><caption>Web</caption><img>w.png</img><items>
              <item id="1"><img>a.png</img><caption>A</caption><value>http://a/</value></item>
              <separator/>
              <service name="inner"><items/></service>
            </items></service><separator/></services>)",
         "[lang=en]{S:web/Web/w.png[kind=search](I:a.png/A/http://a/[id=1],-,S:inner//[]()),-}"},
        {"an empty name is refused even with a caption",
         R"(<services><service name=""><caption>c</caption><items/></service></services>)",
         "<failed>\nError: The \"name\" attribute was not found ans is mandatory for the "
         "\"service\" element within xml structure \"" +
             path + "\"." + notFound + path + "."},
        {"an empty items is accepted",
         "<services><service name='a'><items></items></service></services>", "{S:a//[]()}"},
        {"a missing items is refused",
         "<services><service name='a'><caption>A</caption></service></services>",
         "<failed>\nError: The <service> node requires the following child node : <items>. It "
         "may be empty but must be present. Here is xml structure parsed so far: \"" +
             path + "\"." + notFound + path + "."},
        {"a service without children is refused", "<services><service name='a'/></services>",
         "<failed>\nError: The <service> node requires the following child node : <items>. It "
         "may be empty but must be present. Here is xml structure parsed so far: \"" +
             path + "\"." + notFound + path + "."},
        {"an empty caption",
         "<services><service name='a'><caption/><caption></caption><items/></service></services>",
         "{S:a//[]()}"},
        {"a caption holding an element",
         "<services><service name='a'><caption><b>x</b></caption><items/></service></services>",
         "<failed>\nError: The \"caption\" node has at least one child node, but it's supposed "
         "to contain text only. Here is xml structure parsed so far: " +
             path + "~caption." + notFound + path + "~caption."},
        {"a CDATA section is no text",
         "<services><service name='a'><img><![CDATA[x]]></img><items/></service></services>",
         "<failed>\nError: The \"img\" node has at least one child node, but it's supposed to "
         "contain text only. Here is xml structure parsed so far: " +
             path + "~img." + notFound + path + "~img."},
        {"names in any case",
         "<SERVICES><SERVICE NAME='a' LANG='de'><CAPTION>A</CAPTION><ITEMS><ITEM><IMG/>"
         "<CAPTION>c</CAPTION><VALUE>v</VALUE></ITEM></ITEMS></SERVICE></SERVICES>",
         "{S:a/A/[LANG=de](I:/c/v)}"},
        {"comments and unknown elements are skipped",
         "<services><!-- c --><service name='a'><items><item><img/><caption>1</caption>"
         "<value/></item><!-- between --><bogus/><item><img/><caption>2</caption><value/>"
         "<extra>x</extra></item></items></service><?pi x?></services>",
         "{S:a//[](I:/1/,I:/2/)}"},
        {"a later caption replaces an earlier one",
         "<services><service name='a'><caption>first</caption><caption>second</caption>"
         "<items><item><img/><caption>x</caption><caption>y</caption><value/></item></items>"
         "</service></services>",
         "{S:a/second/[](I:/y/)}"},
        {"an item lacking its value",
         "<services><service name='a'><items><item><img/><caption/></item></items></service>"
         "</services>",
         "<failed>\nError: The <item> node requires the following child nodes : <img>, "
         "<caption>, <value>. They may contain an empty string but must be present. Here is xml "
         "structure parsed so far: \"" +
             path + "~items~items~item~item\"." + notFound + path + "~items~items~item~item."},
        {"a services inside services is skipped",
         "<services><services><service name='x'><items/></service></services>"
         "<service name='a'><items/></service></services>",
         "{S:a//[]()}"},
        {"another root element", "<menu><services/></menu>",
         "<failed>\nError: The expected XML element is \"services\", it was not found in the "
         "following xml structure: #document."},
        {"an empty services", "<services/>", "{}"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Parse(c.xml), c.expected) << c.what;
}

TEST_F(XmlMenuModel, NodesOfTheWrongKind)
{
    const auto context = rt::MakeComObject<toolbarlib::TContextDefinition>();
    const ComPtr<IGenericXmlMenuConfig> config = NewGenericXmlMenuConfig();
    EXPECT_FALSE(config->Parse(nullptr, context.Get()));
    const ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(rt::TBStr(std::wstring_view(L"<services/>")).Get(), &loaded);
    ComPtr<IXMLDOMElement> root;
    document->get_documentElement(root.GetAddressOf());
    EXPECT_FALSE(config->Parse(root.Get(), context.Get()));
    EXPECT_EQ(context->Messages(),
              (std::vector<std::wstring>{
                  L"Error: The expected XML element is \"#document\", no element was received.  "
                  L"Here is xml structure parsed so far: .",
                  L"Error: The expected XML element is \"#document\", while \"services\" was "
                  L"found within xml structure \"services\"."}));
}

TEST_F(XmlMenuModel, FindServiceDepthFirstAndAttributesIgnoringCase)
{
    ComPtr<IGenericXmlMenuConfig> config;
    ASSERT_NE(Parse("<services><service name='top'><items><service name='mid'><items>"
                    "<separator/><item LANG='fr'><img/><caption/><value/></item>"
                    "<service name='Deep' Kind='x'><items/></service></items></service>"
                    "</items></service><service name='deep'><items/></service></services>",
                    &config),
              "<failed>");
    const ComPtr<IServiceCollection> services = config->GetServices();
    ComPtr<IService> found;
    services->FindService("DEEP", found);
    ASSERT_TRUE(found);
    // The nested one comes first in document order.
    EXPECT_EQ(Attributes(found->GetAttributes().Get()), "[Kind=x]");
    services->FindService("nowhere", found);
    EXPECT_FALSE(found);
    services->FindService("mid", found);
    ASSERT_TRUE(found);
    ComPtr<IXmlMenuItem> item;
    ASSERT_TRUE(rt::Supports(found->GetItems()->GetElement(1).Get(), item));
    rt::TBStr lang;
    EXPECT_EQ(
        item->GetAttributes()->GetString(rt::TBStr(std::wstring_view(L"lang")).Get(), lang.Out()),
        S_OK);
    EXPECT_EQ(lang.ToString(), "fr");
    // A service looks below itself only.
    found->FindService("mid", found);
    EXPECT_FALSE(found);
}

// Generated and mutated menus, deep nesting and long texts among them: each ends in a model or in
// messages, never in a crash.
TEST_F(XmlMenuModel, RandomizedMenusNeverCrash)
{
    std::mt19937 random(20261214);
    const char* elements[] = {"service", "items", "item",    "separator", "caption",
                              "img",     "value", "SERVICE", "Items",     "bogus"};
    const char* attributes[] = {"name", "NAME", "lang", "kind", "id"};
    const std::function<std::string(int)> element = [&](int depth) {
        const std::string name = elements[random() % std::size(elements)];
        std::string text = "<" + name;
        for (unsigned i = random() % 3; i > 0; --i)
            text += std::string(" ") + attributes[random() % std::size(attributes)] + "='" +
                    std::to_string(random() % 3) + "'";
        text += ">";
        if (depth < 6)
            for (unsigned i = random() % 4; i > 0; --i)
                text += element(depth + 1);
        if (random() % 4 == 0)
            text += "text";
        if (random() % 9 == 0)
            text += "<!-- c -->";
        return text + "</" + name + ">";
    };
    std::vector<std::string> documents;
    for (int i = 0; i < 200; ++i) {
        std::string document = "<services>" + element(0) + element(0) + "</services>";
        for (unsigned m = random() % 3; m > 0 && !document.empty(); --m) {
            const size_t at = random() % document.size();
            switch (random() % 3) {
            case 0:
                document.erase(at, 1 + random() % 8);
                break;
            case 1:
                document.insert(at, 1, static_cast<char>(32 + random() % 95));
                break;
            default:
                document.insert(at, document.substr(random() % document.size(), random() % 40));
            }
        }
        documents.push_back(document);
    }
    std::string deep = "<services>";
    for (int i = 0; i < 120; ++i)
        deep += "<service name='s'><items>";
    for (int i = 0; i < 120; ++i)
        deep += "</items></service>";
    documents.push_back(deep + "</services>");
    documents.push_back("<services><service name='" + std::string(1 << 20, 'n') + "'><caption>" +
                        std::string(1 << 20, 'c') +
                        "</caption><items/>"
                        "</service></services>");
    int parsed = 0, refused = 0;
    for (const std::string& document : documents) {
        std::string result;
        EXPECT_NO_THROW(result = Parse(document)) << document.substr(0, 200);
        if (result.rfind("<failed>\nError: ", 0) == 0)
            ++refused;
        else if (result != "<not xml>") {
            // A refusal always carries its messages.
            EXPECT_NE(result.rfind("<failed>", 0), 0u) << document.substr(0, 200);
            ++parsed;
        }
    }
    // The generator reaches both outcomes.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(refused, 0);
}

} // namespace

}  // namespace xmlmenu_test
