// "GetXMLMenuItems" over a menu of 500 items (ten services of 50, separators between them) held
// as text in a named value, run 200 times: each run parses the document again. The floor:
// loadXML of the same text into an MSXML document and one walk over every item reading its
// three children.
// Usage: bench_xmlmenu [runs]   (run under Wine)
#include "network/repository/xmldom.h"
#include "tests/toolbar/engine/actiononlyengine.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/engine/xmlmenus/xmlmenuactions.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace toolbarengine;
using TClock = std::chrono::steady_clock;

// Answers "GetValue" with the menu text; nothing else.
class TMenuValueEngine final : public TActionOnlyComponentEngine {
public:
    explicit TMenuValueEngine(std::wstring menu) : menu_(std::move(menu)) {}

    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR, toolbarcom::IPropertyList*,
                                            VARIANT* result) override
    {
        VariantInit(result);
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(menu_.data(), static_cast<UINT>(menu_.size()));
        return S_OK;
    }

private:
    std::wstring menu_;
};

std::wstring Menu()
{
    std::wstring text = L"<?xml version=\"1.0\"?><services owner=\"bench\">";
    for (int s = 0; s < 10; ++s) {
        text += L"<service name=\"s" + std::to_wstring(s) + L"\"><caption>Service " +
                std::to_wstring(s) + L"</caption><img>s.png</img><items>";
        for (int i = 0; i < 50; ++i)
            text += L"<item lang=\"en\"><img>i" + std::to_wstring(i) + L".png</img><caption>Item " +
                    std::to_wstring(i) + L"</caption><value>http://example.com/search?s=" +
                    std::to_wstring(s) + L"&amp;i=" + std::to_wstring(i) + L"</value></item>";
        text += L"</items></service><separator/>";
    }
    return text + L"</services>";
}

// The floor's walk: every element named "item" below the node, its three children read.
size_t Walk(IXMLDOMNode* node)
{
    size_t length = 0;
    for (const rt::ComPtr<IXMLDOMNode>& child : XmlChildNodes(node)) {
        if (XmlNodeName(child.Get()) == L"item") {
            for (const rt::ComPtr<IXMLDOMNode>& part : XmlChildNodes(child.Get()))
                length += XmlNodeText(part.Get()).size();
        } else {
            length += Walk(child.Get());
        }
    }
    return length;
}

double Microseconds(TClock::duration elapsed, int runs)
{
    return std::chrono::duration<double, std::micro>(elapsed).count() / runs;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int status = 0;
    {
        const std::wstring menu = Menu();
        const auto engine = rt::MakeComObject<TMenuValueEngine>(menu);
        const auto actions = rt::MakeComObject<TGenericXmlMenuActions>(nullptr, engine.Get());
        const auto list = toolbarlib::NewPropertyList();
        AddProperty(list.Get(), L"GenericXmlMenuConfigValue", rt::Variant(L"menu"));
        const rt::TBStr name(std::wstring_view(L"GetXMLMenuItems"));

        // The two are run in turns, so that the load of this shared machine falls on both alike.
        size_t lines = 0, walked = 0;
        TClock::duration actionTime{}, floorTime{};
        const rt::TBStr text(menu);
        for (int i = 0; i < runs; ++i) {
            TClock::time_point start = TClock::now();
            VARIANT result;
            VariantInit(&result);
            if (actions->ExecuteAction(name.Get(), list.Get(), &result) != S_OK)
                status = 1;
            lines += result.vt == VT_BSTR ? SysStringLen(result.bstrVal) : 0;
            VariantClear(&result);
            actionTime += TClock::now() - start;

            start = TClock::now();
            const rt::ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
            VARIANT_BOOL loaded = VARIANT_FALSE;
            document->loadXML(text.Get(), &loaded);
            rt::ComPtr<IXMLDOMNode> node;
            document->QueryInterface(IID_IXMLDOMNode,
                                     reinterpret_cast<void**>(node.GetAddressOf()));
            walked += Walk(node.Get());
            floorTime += TClock::now() - start;
        }
        const double action = Microseconds(actionTime, runs);
        const double floor = Microseconds(floorTime, runs);

        std::printf("menu of 500 items, %zu characters, %d runs\n", menu.size(), runs);
        std::printf("GetXMLMenuItems            %10.1f us/call (%zu characters of lines)\n", action,
                    lines / static_cast<size_t>(runs));
        std::printf("floor: loadXML + one walk  %10.1f us/call (%zu characters read)\n", floor,
                    walked / static_cast<size_t>(runs));
        std::printf("ratio                      %10.2fx\n", action / floor);
        actions->ReleaseEngines();
    }
    CoUninitialize();
    return status;
}
