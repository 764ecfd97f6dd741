// The XML readers over documents with one very wide node, and the cookie manager over a Cookie
// header of many items, each at n and 8n (linear work takes about 8 times as long, quadratic 64),
// next to a floor at n and 8n measured in the same run: MSXML loading the same text and one walk over
// every node of it (the readers), the header split and its names sorted (the cookies).
// Usage: bench_readers [name part]   (under Wine; writes to the temporary folder)
#include "network/repository/xmldom.h"
#include "runtime/text/sysutils.h"
#include "toolbar/controls/session/cookiemanager.h"
#include "toolbar/engine/configloader.h"
#include "toolbar/engine/providers/weatherdefinitions.h"
#include "toolbar/lib/alertdefinitions.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work)
{
    const auto start = TClock::now();
    work();
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// The best of three runs.
double Best(const std::function<void()>& work)
{
    double best = Seconds(work);
    for (int run = 1; run < 3; ++run)
        best = std::min(best, Seconds(work));
    return best;
}

const char* filter = "";

// prepare (untimed) gives the timed work and the floor's work for a size.
struct TWork {
    std::function<void()> Reader;
    std::function<void()> Floor;
};

void Measure(const char* name, int n, const std::function<TWork(int size)>& prepare)
{
    if (std::strstr(name, filter) == nullptr)
        return;
    const TWork small = prepare(n);
    const double a = Best(small.Reader);
    const double smallFloor = Best(small.Floor);
    const TWork large = prepare(8 * n);
    const double b = Best(large.Reader);
    const double floor = Best(large.Floor);
    std::printf("%-36s n=%-5d %7.1f ms  8n %7.1f ms (x%4.1f)  floor %7.1f ms (x%4.1f)  "
                "ratio %4.1f\n",
                name, n, a * 1000, b * 1000, a > 0 ? b / a : 0.0, floor * 1000,
                smallFloor > 0 ? floor / smallFloor : 0.0, floor > 0 ? b / floor : 0.0);
    std::fflush(stdout);
}

std::string TempPath(const std::string& name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "bench-readers-" + std::to_string(GetCurrentProcessId()) + "-" +
           name;
}

void WalkNodes(IXMLDOMNode* node, size_t& count)
{
    rt::ComPtr<IXMLDOMNode> child;
    node->get_firstChild(child.GetAddressOf());
    while (child) {
        ++count;
        WalkNodes(child.Get(), count);
        rt::ComPtr<IXMLDOMNode> next;
        child->get_nextSibling(next.GetAddressOf());
        child = std::move(next);
    }
}

// MSXML loading the text and one walk over all its nodes.
std::function<void()> XmlFloor(const std::string& xml)
{
    return [xml] {
        const rt::ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
        if (!LoadXmlText(document.Get(), rt::AnsiToWide(xml)))
            std::printf("the floor's document did not load\n");
        size_t count = 0;
        WalkNodes(document.Get(), count);
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        filter = argv[1];
    CoInitialize(nullptr);
    std::printf("Each line: the time at n, at 8n (growth), the floor at 8n (its growth) and the "
                "ratio at 8n.\n");

    std::vector<std::string> written;
    Measure("toolbar definition, one wide control", 65536 / 8, [&written](int size) {
        std::string xml = "<CONFIG><CONTROL TYPE=\"Button\" ID=\"wide\">";
        for (int i = 0; i < size; ++i)
            xml += "<PARAM NAME=\"p" + std::to_string(i) + "\" VALUE=\"v\"/>";
        xml += "</CONTROL></CONFIG>";
        const std::string path = TempPath("definition-" + std::to_string(size) + ".xml");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << xml;
        written.push_back(path);
        return TWork{[path] {
                         rt::ComPtr<toolbarengine::IKVOConfigDefinition> definition;
                         if (toolbarengine::LoadConfigDefinition(rt::AnsiToWide(path), nullptr,
                                                                 definition) != S_OK)
                             std::printf("the definition did not load\n");
                     },
                     XmlFloor(xml)};
    });
    Measure("alerts, many services", 32768 / 8, [](int size) {
        std::string xml = "<CONTENT>";
        for (int i = 0; i < size; ++i)
            xml += "<ALERTS service=\"S" + std::to_string(i) +
                   "\"><STATUS>Authentified</STATUS><UNREAD>1</UNREAD><LIST/></ALERTS>";
        xml += "</CONTENT>";
        return TWork{[xml] {
                         rt::ComPtr<toolbarlib::IAlertConfigDefinition> config;
                         if (toolbarlib::LoadAlertConfig(xml, config) != S_OK)
                             std::printf("the alerts did not load\n");
                     },
                     XmlFloor(xml)};
    });
    Measure("weather, many elements", 32768 / 8, [](int size) {
        const char* const names[] = {"CITYNAME", "DESC", "PICTO", "URL", "TEMPMAX", "TEMPMIN",
                                     "UNIT"};
        std::string xml = "<CONTENT>";
        for (int i = 0; i < size; ++i) {
            const std::string element = names[i % std::size(names)];
            xml += "<" + element + ">" + std::to_string(i) + "</" + element + ">";
        }
        xml += "</CONTENT>";
        return TWork{[xml] {
                         if (!toolbarengine::LoadWeatherDefinition(xml, true, false))
                             std::printf("the weather did not load\n");
                     },
                     XmlFloor(xml)};
    });
    Measure("cookie header, many items", 10000 / 8 + 1, [](int size) {
        std::string header;
        for (int i = 0; i < size; ++i)
            header += (i ? "; " : "") + std::string(i % 3 ? "n" : "N") +
                      std::to_string(i % (size / 2 + 1)) + "=value" + std::to_string(i);
        return TWork{[header] {
                         toolbarcontrols::TCookieManager manager(nullptr);
                         manager.HandleSentCookies("http://www.example.com/", header);
                     },
                     [header] {
                         std::vector<toolbarcontrols::TCookieItem> items =
                             toolbarcontrols::SplitCookieItems(header);
                         std::vector<std::string> names;
                         for (const auto& item : items)
                             names.push_back(rt::LowerCase(item.Name));
                         std::sort(names.begin(), names.end());
                     }};
    });
    for (const std::string& path : written)
        DeleteFileA(path.c_str());
    CoUninitialize();
    return 0;
}
