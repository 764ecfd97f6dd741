// The parsers' former slow paths under generated bad input, each timed at n and at 8n in one run:
// linear work takes about 8 times as long at 8n (n log n a little more), quadratic work 64 times.
// Also the time to refuse a definition that inflates to 24 MB.
// Usage: bench_badinput [name part] [factor for n]   (under Wine; writes to the temporary folder)
#include "foundation/lists/stringmaps.h"
#include "mail/morkreader.h"
#include "mail/outlookexpress.h"
#include "network/repository/checkforupdatethread.h"
#include "network/errors/errorreport.h"
#include "network/repository/repositorydefinitionloader.h"
#include "network/updater/softwarecomponentlist.h"
#include "runtime/streams/stream.h"
#include "runtime/text/sysutils.h"
#include "tests/mail/dbxbuilder.h"
#include "toolbar/lib/properties/propertylist.h"
#include "toolbar/lib/branding/resourcestrings.h"

#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <functional>
#include <random>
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

const char* filter = "";
int scale = 1;

// The best of three runs.
double Best(const std::function<void()>& work)
{
    double best = Seconds(work);
    for (int run = 1; run < 3; ++run)
        best = std::min(best, Seconds(work));
    return best;
}

// Runs the work at n and at 8n; prepare (untimed) returns the timed part for a size.
void Measure(const char* name, int n, const std::function<std::function<void()>(int size)>& prepare)
{
    if (std::strstr(name, filter) == nullptr)
        return;
    n *= scale;
    const double a = Best(prepare(n));
    const double b = Best(prepare(8 * n));
    std::printf("%-44s n=%-7d %9.1f ms   8n %9.1f ms   ratio %5.1f\n", name, n, a * 1000, b * 1000,
                a > 0 ? b / a : 0.0);
    std::fflush(stdout);
}

std::string TempPath(const std::string& name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "bench-badinput-" + std::to_string(GetCurrentProcessId()) + "-" +
           name;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string Hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

std::string DefinitionXml(int version, int files, bool upper)
{
    std::string xml =
        "<FileRepositoryDefinition><Version>" + std::to_string(version) + "</Version>";
    for (int i = 0; i < files; ++i) {
        std::string name = "dir\\file" + std::to_string(i) + ".txt";
        if (upper)
            name = rt::UpperCase(name);
        xml += "<File><Name>" + name + "</Name><URL>http://h/%filename%</URL><Version>" +
               std::to_string(i % 3 == 0 ? version : 1) + "</Version></File>";
    }
    return xml + "</FileRepositoryDefinition>";
}

} // namespace

int main(int argc, char** argv)
{
    // Optional: a part of the names of the paths to run, and a factor for every n.
    if (argc > 1)
        filter = argv[1];
    if (argc > 2)
        scale = std::max(1, std::atoi(argv[2]));
    CoInitialize(nullptr);
    std::printf("Each line: the time at n, at 8n, and their ratio (8 is linear).\n");

    Measure("sorted string map, descending adds", 50000, [](int size) {
        return std::function<void()>([size] {
            TQPXStringValueMap map(false);
            for (int i = size; i > 0; --i)
                map.Add(Hex(i), "v");
        });
    });
    Measure("property list, descending adds", 50000, [](int size) {
        std::vector<std::wstring> names;
        for (int i = size; i > 0; --i)
            names.push_back(rt::AnsiToWide("p" + Hex(i)));
        return std::function<void()>([names] {
            rt::ComPtr<toolbarlib::ITypedPropertyList> list = toolbarlib::NewPropertyList();
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_I4;
            value.lVal = 1;
            for (const std::wstring& name : names) {
                BSTR text = SysAllocString(name.c_str());
                list->Add(text, value);
                SysFreeString(text);
            }
        });
    });
    Measure("property list, names in random order", 32768, [](int size) {
        std::vector<std::wstring> names;
        for (int i = 0; i < size; ++i)
            names.push_back(rt::AnsiToWide("p" + Hex(i)));
        std::mt19937 random(88);
        std::shuffle(names.begin(), names.end(), random);
        return std::function<void()>([names] {
            rt::ComPtr<toolbarlib::ITypedPropertyList> list = toolbarlib::NewPropertyList();
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_I4;
            value.lVal = 1;
            for (const std::wstring& name : names) {
                BSTR text = SysAllocString(name.c_str());
                list->Add(text, value);
                SysFreeString(text);
            }
        });
    });
    Measure("resource strings, lines in random order", 65536 / 8, [](int size) {
        std::vector<int> order(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            order[static_cast<size_t>(i)] = i;
        std::mt19937 random(88);
        std::shuffle(order.begin(), order.end(), random);
        std::wstring text = L"\xFEFF";
        for (int i : order)
            text += rt::AnsiToWide("S" + Hex(i) + "=\"text\"\r\n");
        std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        return std::function<void()>([bytes] {
            TQPXWideStringValueMap map(false);
            toolbarlib::ParseResourceStrings(bytes, map, nullptr);
        });
    });
    Measure("resource strings, descending lines", 50000, [](int size) {
        std::wstring text = L"\xFEFF";
        for (int i = size; i > 0; --i)
            text += rt::AnsiToWide("S" + Hex(i) + "=\"text\"\r\n");
        std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        return std::function<void()>([bytes] {
            TQPXWideStringValueMap map(false);
            toolbarlib::ParseResourceStrings(bytes, map, nullptr);
        });
    });
    Measure("GUID and text lists, descending adds", 65536 / 8, [](int size) {
        return std::function<void()>([size] {
            TGUIDList guids;
            TSortedTextList texts;
            for (int i = size; i > 0; --i) {
                guids.Add("{" + Hex(i) + "-0000-0000-0000-000000000000}");
                texts.Add("file" + Hex(i));
            }
        });
    });
    Measure("definitions compared by name", 1024, [](int size) {
        const std::string current = TempPath("current.xml"), next = TempPath("next.xml");
        WriteFile(current, DefinitionXml(1, size, false));
        WriteFile(next, DefinitionXml(2, size, true));
        rt::ComPtr<IFileRepositoryDefinition> a, b;
        LoadDefinitionFile(rt::AnsiToWide(current), false, {}, a);
        LoadDefinitionFile(rt::AnsiToWide(next), false, {}, b);
        DeleteFileA(current.c_str());
        DeleteFileA(next.c_str());
        return std::function<void()>([a, b] {
            std::vector<std::wstring> unchanged, download;
            CompareDefinitions(b.Get(), a.Get(), true, unchanged, download);
        });
    });
    Measure("credentials masked in one report line", 140000 / 8, [](int size) {
        std::string line;
        for (int i = 0; i < size; ++i)
            line += i % 2 ? "https://user:secret@host/p " : "http://host/p ";
        return std::function<void()>([line] { RemoveCredentials(line); });
    });
    Measure("Mork tables naming missing rows", 24576 / 8, [](int size) {
        std::string text = "<(80=s)(81=k)>\r\n";
        for (int i = 0; i < size; ++i)
            text += "{" + Hex(i + 1) + ":^80 {(k^81:c)} " + Hex(0x1000000 + i) + " [" + Hex(i + 1) +
                    "(^81=v)]}\r\n";
        return std::function<void()>([text] {
            TMorkDatabaseReader reader;
            reader.Run(text.data(), text.size());
        });
    });
    Measure("Mork row outside the tables, many cells", 200000 / 8, [](int size) {
        std::string text = "<(80=s)(81=k)>\r\n{1:^80 {(k^81:c)} [5(^81=old)]}\r\n[5:^80";
        for (int j = 0; j < size; ++j)
            text += "(" + Hex(0x1000 + j % (size / 2)) + "=v)";
        text += "]";
        return std::function<void()>([text] {
            TMorkDatabaseReader reader;
            reader.UpdateRowsOutsideTables = true;
            reader.Run(text.data(), text.size());
        });
    });
    Measure("memory stream, 64 KB writes (MB)", 3, [](int megabytes) {
        return std::function<void()>([megabytes] {
            rt::TMemoryStream stream;
            std::string block(65536, 'x');
            for (int i = 0; i < megabytes * 16; ++i)
                stream.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
        });
    });
    std::vector<std::string> written;
    Measure("folder file, chain of nested folders", 6000, [&written](int size) {
        TDbxBuilder dbx;
        std::vector<TDbxBuilder::TEntry> entries;
        for (int id = 1; id <= size; ++id)
            entries.push_back(
                {dbx.AddItem(TDbxBuilder::Folder(uint32_t(id), uint32_t(id - 1), "f"))});
        uint32_t next = 0;
        for (size_t end = entries.size(); end > 0;) {
            const size_t begin = end > 52 ? end - 52 : 0;
            next = dbx.AddNode(
                std::vector<TDbxBuilder::TEntry>(entries.begin() + begin, entries.begin() + end),
                next);
            end = begin;
        }
        dbx.SetHeader(uint32_t(size), next);
        const std::string path = TempPath("chain-" + std::to_string(size) + ".dbx");
        WriteFile(path, dbx.Bytes());
        written.push_back(path);
        return std::function<void()>([path] {
            TDBXFileReader reader;
            reader.ReadFolders(path, "k");
            TOutlookExpressFolder* deepest = &reader.GetItem(0);
            while (deepest->GetCount() == 1)
                deepest = &deepest->GetItem(0);
            deepest->GetFullPath();
        });
    });
    Measure("folder file, one item named by every entry", 60, [&written](int nodes) {
        TDbxBuilder dbx;
        const uint32_t item = dbx.AddItem(TDbxBuilder::Folder(1, 0, std::string(60000, 'n')));
        uint32_t next = 0;
        for (int n = 0; n < nodes; ++n)
            next = dbx.AddNode(std::vector<TDbxBuilder::TEntry>(52, {item}), next);
        dbx.SetHeader(uint32_t(nodes * 52), next);
        const std::string path = TempPath("repeated-" + std::to_string(nodes) + ".dbx");
        WriteFile(path, dbx.Bytes());
        written.push_back(path);
        return std::function<void()>([path] {
            TDBXFileReader reader;
            reader.ReadFolders(path, "k");
        });
    });

    for (const std::string& path : written)
        DeleteFileA(path.c_str());

    // A definition of 24 KB that inflates to 24 MB of zeros.
    if (std::strstr("definition inflating to 24 MB", filter) != nullptr) {
        std::string zeros(24 * 1024 * 1024, '\0');
        uLongf size = compressBound(static_cast<uLong>(zeros.size()));
        std::string packed(size, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uLong>(zeros.size()),
                  9);
        packed.resize(size);
        const std::string path = TempPath("bomb.def");
        WriteFile(path, std::string("ZS\x01\x00", 4) + packed);
        HRESULT result = S_OK;
        const double seconds = Seconds([&] {
            rt::ComPtr<IFileRepositoryDefinition> definition;
            result =
                LoadFileRepositoryDefinition(rt::AnsiToWide(path), nullptr, false, definition, {});
        });
        DeleteFileA(path.c_str());
        std::printf("%-44s %zu KB refused (0x%08lX) in %.1f ms\n", "definition inflating to 24 MB",
                    packed.size() / 1024, static_cast<unsigned long>(result), seconds * 1000);
    }
    CoUninitialize();
    return 0;
}
