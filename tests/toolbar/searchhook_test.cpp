// The address-bar search hook, created in this process and called through IURLSearchHook as
// the browser calls it; the shell's namespace names come from the real shell.
#include "toolbar/lib/browser/searchhook.h"

#include "toolbar/lib/browser/safeurlescaper.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace searchhook_test {

using namespace toolbarlib;

namespace {

const char* const kSearch = "http://find.example/?q={searchTerms}&src=tb";
const char* const kDNS = "http://dns.example/{SEARCHTERMS}";

std::string Escape(const std::string& text)
{
    return TEscapeString::ConvertString(CreateEscaper<TEscapeStringSafeURL>, text);
}

class SearchHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        SetSearchHookURL(kSearch);
        SetSearchHookURLForDNS(kDNS);
        rt::ComPtr<TToolbarSearchHook> object = rt::MakeComObject<TToolbarSearchHook>();
        ASSERT_EQ(object.As(&hook_), S_OK);
    }
    void TearDown() override
    {
        hook_.Reset();
        SetSearchHookURL("");
        SetSearchHookURLForDNS("");
        CoUninitialize();
    }

    // The hook's answer and what the buffer holds afterwards.
    std::pair<HRESULT, std::wstring> Translate(const std::wstring& typed, DWORD size = 2048)
    {
        std::vector<wchar_t> buffer(size + 1, L'#');
        typed.copy(buffer.data(), std::min<size_t>(typed.size(), size));
        if (typed.size() < size)
            buffer[typed.size()] = L'\0';
        const HRESULT result = hook_->Translate(buffer.data(), size);
        EXPECT_EQ(buffer[size], L'#') << "written past the given size";
        return {result, std::wstring(buffer.data(), wcsnlen(buffer.data(), size))};
    }

    rt::ComPtr<IURLSearchHook> hook_;
};

} // namespace

TEST(SafeURLEscaperTest, EscapesSearchTerms)
{
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"two words", "two%20words"},
        {"100%", "100%25"},
        {"a&b,c/d", "a%26b%2cc%2fd"},
        {"caf\xe9 \x80", "caf%e9%20%80"},
        {"#x", "%23x"},
        {"a-b_c.d~", "a-b_c.d%7E"},
        {"x+y=z?", "x+y=z?"},
        {"\t", "%09"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Escape(c.text), c.escaped) << c.text;
}

TEST(SafeURLEscaperTest, HostTextAndAccents)
{
    EXPECT_TRUE(IsPlainHostText(""));
    EXPECT_TRUE(IsPlainHostText("www.Example.com"));
    EXPECT_TRUE(IsPlainHostText("!'()*.~09"));
    for (const char* text : {"my-host.com", "a_b.com", "a b", "x/y", "\xe9t\xe9.fr"})
        EXPECT_FALSE(IsPlainHostText(text)) << text;

    EXPECT_EQ(MapAccentedChars("\xe9t\xe9.fr"), "ete.fr");
    EXPECT_EQ(MapAccentedChars("\x8a\x8e\x9a\x9e\x9f\xc0\xc5\xc7\xc8\xcc\xd1\xd2\xd9\xdd"),
              "SZszYAACEINOUY");
    EXPECT_EQ(MapAccentedChars("\xe0\xe5\xe7\xe8\xec\xf1\xf2\xf6\xf9\xfc\xfd\xff"), "aaceinoouuyy");
    // Letters without a single base letter keep their code.
    const std::string kept = "\xc6\xd0\xd8\xde\xdf\xe6\xf0\xf8\xfe\x8c\x9c\xd7\xf7";
    EXPECT_EQ(MapAccentedChars(kept), kept);
}

TEST(SearchHookHelpersTest, DecodesPercentEscapes)
{
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {{"two%20words", "two words"}, {"%41%62", "Ab"}, {"100%", "100%"}, {"%4", "%4"},
                 {"%zz%2", "%zz%2"},           {"%%41", "%A"}};
    for (const auto& c : cases)
        EXPECT_EQ(DecodeURLEscapes(c.text), c.decoded) << c.text;
}

TEST_F(SearchHookTest, DecidesWhatToTranslate)
{
    const TRegistryRedirect userHive(UniqueTestKey(), {HKEY_CURRENT_USER});
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                              "Software\\Microsoft\\Internet Explorer\\SearchURL\\Go", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    const std::wstring search = L"http://find.example/?q=";
    const struct {
        const wchar_t* typed;
        HRESULT result;
        std::wstring url;
    } cases[] = {
        {L"two words", S_OK, search + L"two%20words&src=tb"},
        {L"  padded   words  ", S_OK, search + L"padded%20%20%20words&src=tb"},
        {L"word", E_FAIL, L""},
        {L"caf\u00e9", S_OK, search + L"caf%e9&src=tb"},
        {L"two%20words", S_OK, search + L"two%20words&src=tb"},
        {L"50% off/now", S_OK, search + L"50%25%20off%2fnow&src=tb"},
        {L"www.example.com", E_FAIL, L""},
        {L"\u00e9t\u00e9.fr", E_FAIL, L""},
        {L"? www.example.com", S_OK, L"http://dns.example/www.example.com"},
        {L"? \u00e9t\u00e9.fr", S_OK, L"http://dns.example/%e9t%e9.fr"},
        {L"? my-host.com", S_OK, search + L"my-host.com&src=tb"},
        {L"? word", S_OK, search + L"word&src=tb"},
        {L"?word", E_FAIL, L""},
        {L"go somewhere", E_FAIL, L""},
        {L"GO somewhere", E_FAIL, L""},
        {L"gone somewhere", S_OK, search + L"gone%20somewhere&src=tb"},
        {L"", E_FAIL, L""},
    };
    for (const auto& c : cases) {
        const auto [result, buffer] = Translate(c.typed);
        EXPECT_EQ(result, c.result) << c.typed;
        EXPECT_EQ(buffer, c.result == S_OK ? c.url : std::wstring(c.typed)) << c.typed;
    }
}

TEST_F(SearchHookTest, ShellNamespaceNamesStayWithTheBrowser)
{
    // Wine's desktop shows "My Computer"; two words would otherwise be a search.
    ASSERT_TRUE(IsShellNamespaceName("My Computer"));
    EXPECT_EQ(Translate(L"my computer").first, E_FAIL);
    EXPECT_EQ(Translate(L"my computers").first, S_OK);
    EXPECT_FALSE(IsShellNamespaceName("no such item here"));
}

TEST_F(SearchHookTest, DNSTemplateFallsBackToTheSearchTemplate)
{
    SetSearchHookURLForDNS("");
    EXPECT_EQ(Translate(L"? www.example.com").second,
              L"http://find.example/?q=www.example.com&src=tb");
    // Without any template there is nothing to translate into.
    SetSearchHookURL("");
    EXPECT_EQ(Translate(L"two words"), (std::pair<HRESULT, std::wstring>{E_FAIL, L"two words"}));
}

TEST_F(SearchHookTest, URLMustFitTheBuffer)
{
    SetSearchHookURL("http://s/{searchTerms}");
    const std::wstring url = L"http://s/a%20b";
    // Room for the URL and its terminating zero.
    EXPECT_EQ(Translate(L"a b", static_cast<DWORD>(url.size() + 1)),
              (std::pair<HRESULT, std::wstring>{S_OK, url}));
    // One character short: nothing is cut, the text stays.
    EXPECT_EQ(Translate(L"a b", static_cast<DWORD>(url.size())),
              (std::pair<HRESULT, std::wstring>{E_FAIL, L"a b"}));
    // Input that fills the buffer without a terminating zero is read up to the size only.
    EXPECT_EQ(Translate(L"a bXXXX", 3).first, E_FAIL);
    EXPECT_EQ(hook_->Translate(nullptr, 10), E_INVALIDARG);
    wchar_t one[1] = {L'\0'};
    EXPECT_EQ(hook_->Translate(one, 0), E_INVALIDARG);
}

TEST_F(SearchHookTest, TemplatesChangeWhileTranslating)
{
    SetSearchHookURL("http://one.example/{searchTerms}");
    std::atomic<bool> stop{false};
    std::thread setter([&stop] {
        for (int i = 0; !stop; ++i)
            SetSearchHookURL(i % 2 ? "http://one.example/{searchTerms}"
                                   : "http://two.example/{searchTerms}");
    });
    for (int i = 0; i < 100; ++i) {
        const auto [result, url] = Translate(L"a b");
        EXPECT_EQ(result, S_OK);
        EXPECT_TRUE(url == L"http://one.example/a%20b" || url == L"http://two.example/a%20b")
            << url;
    }
    stop = true;
    setter.join();
}

TEST_F(SearchHookTest, RandomInputEndsInAnAnswer)
{
    std::mt19937 random(20261213);
    const wchar_t alphabet[] = L"ab .?%2F0-_~\u00e9\u20ac\t{}";
    SetSearchHookURL("http://s.example/{searchTerms}{SearchTerms}");
    for (int i = 0; i < 200; ++i) {
        std::wstring typed;
        const int length = static_cast<int>(random() % 40);
        for (int n = 0; n < length; ++n)
            typed += alphabet[random() % (std::size(alphabet) - 1)];
        const DWORD size = 1 + random() % 120;
        const auto [result, buffer] = Translate(typed, size);
        if (result == S_OK)
            EXPECT_LT(buffer.size(), size);
        else
            EXPECT_EQ(buffer, typed.substr(0, size)) << "the text was changed";
        EXPECT_TRUE(result == S_OK || result == E_FAIL) << result;
    }
}

}  // namespace searchhook_test
