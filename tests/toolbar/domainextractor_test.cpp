#include "toolbar/lib/browser/domainextractor.h"

#include <gtest/gtest.h>

#include <random>

namespace domainextractor_test {

namespace {

using toolbarlib::EInvalidAddress;
using toolbarlib::TDomainExtractor;

constexpr const char* kRefused = "<refused>";

std::string ExtractOrRefused(const std::string& address)
{
    try {
        return TDomainExtractor::Extract(address);
    } catch (const EInvalidAddress& e) {
        EXPECT_EQ(e.Message(), "Invalid address");
        return kRefused;
    }
}

TEST(DomainExtractor, HostsOfTheKnownSchemes)
{
    struct Case {
        const char* address;
        const char* host;
    };
    const Case cases[] = {
        {"http://www.example.com/path/page.html?q=1&r=2", "www.example.com"},
        {"https://secure.example.com/login?next=/", "secure.example.com"},
        {"nntp://news.example.org/comp.lang?x", "news.example.org"},
        {"http://example.com:8080/x", "example.com"},
        {"http://user@example.com/", "user@example.com"},
        {"ftp://user:secret@ftp.example.com:21/pub/file", "ftp.example.com"},
        {"ftp://ftp.example.com/pub", "ftp.example.com"},
        {"ftp://ftp.example.com:21", "ftp.example.com"},
        {"mailto:someone@mail.example.com", "mail.example.com"},
        {"www.example.com/page", kRefused},
        {"example.com", kRefused},
        {"http://example.com#top", kRefused},
        {"http://exa mple.com/", kRefused},
        {"http://", ""},
        {"http:\\\\example.com\\dir\\page", "example.com"},
        {"HTTP://Www.Example.COM/", "Www.Example.COM"},
        {"MailTo:a@B.org", "B.org"},
        {"mailto:", kRefused},
        {"", kRefused},
        {"gopher://example.com/", kRefused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractOrRefused(c.address), c.host) << c.address;
}

// The extractor reads addresses from pages and from the stored lists: whatever it gets, it gives
// a host built of host characters taken in order from the address, or refuses.
TEST(DomainExtractor, RandomAddressesGiveAHostOrARefusal)
{
    std::mt19937 random(6801);
    const std::vector<std::string> starts = {"http://", "https://", "nntp://",    "ftp://",
                                             "mailto:", "HTTP://",  "ftp://u:p@", "",
                                             "h",       "x:"};
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCXYZ0123456789!'()*-._~/:@&?#% "
                                 "\\\"|{}[]^<>=+,;$`\x01\x7f\x80\xe9\xff";
    const auto allowed = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string("!'()*-._~@").find(static_cast<char>(c)) != std::string::npos;
    };
    int hosts = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string address = starts[random() % starts.size()];
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i)
            address += alphabet[random() % alphabet.size()];
        // Mutations of a well-formed address: a character changed, dropped or doubled.
        if (round % 3 == 0 && !address.empty()) {
            const size_t at = random() % address.size();
            switch (random() % 3) {
            case 0:
                address[at] = alphabet[random() % alphabet.size()];
                break;
            case 1:
                address.erase(at, 1);
                break;
            default:
                address.insert(at, 1, address[at]);
                break;
            }
        }
        std::string host;
        try {
            host = TDomainExtractor::Extract(address);
        } catch (const EInvalidAddress&) {
            continue;
        }
        ++hosts;
        size_t from = 0;
        for (char c : host) {
            ASSERT_TRUE(allowed(static_cast<unsigned char>(c))) << address;
            from = address.find(c, from);
            ASSERT_NE(from, std::string::npos) << address << " -> " << host;
            ++from;
        }
    }
    EXPECT_GT(hosts, 300);
}

} // namespace

}  // namespace domainextractor_test
