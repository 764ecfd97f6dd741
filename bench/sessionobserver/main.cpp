// The cost of the session observer on every request of the process: sequential GETs of a 4 KB
// page that sets two cookies (and, from the second request on, carries them) through the HTTP
// client, in three modes measured in interleaved rounds of the same run:
//   floor     no observer;
//   stepaside the observer with the system's HTTP protocol factory (under Wine its protocol
//             lacks one of the six interfaces, so the handler hands it out unwrapped);
//   observed  the observer wrapping Wine's protocol (made wrappable as the tests do) with the
//             cookie manager recording every cookie.
// Usage: bench_sessionobserver [requests per mode]   (default 2000)
#include "network/transfer/urlmoniker.h"
#include "runtime/core/seam.h"
#include "tests/controls/httpprotocolkit.h"
#include "tests/network/httpserver.h"
#include "toolbar/controls/session/cookiemanager.h"
#include "toolbar/controls/session/sessionobserver.h"

#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;
using namespace toolbarcontrols;

void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

struct TMode {
    const char* name;
    bool observe;
    bool wrappable;
    double seconds = 0;
    int requests = 0;
    size_t events = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const int requests = argc > 1 ? std::atoi(argv[1]) : 2000;
    constexpr int kRounds = 4;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    TTestHttpServer server;
    const std::string page(4096, 'p');
    server.Route("/page", [&](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Respond(200, page,
                  "Content-Type: text/html\r\nSet-Cookie: session=abcdef0123456789; path=/\r\n"
                  "Set-Cookie: prefs=lang%3Den; expires=Fri, 01-Jan-49 00:00:00 GMT; path=/\r\n");
    });

    TMode modes[] = {{"floor", false, false}, {"stepaside", true, false}, {"observed", true, true}};
    try {
        TUrlMoniker warmup;
        warmup.SetURL(server.Url("/page"));
        warmup.Execute();
        for (int round = 0; round < kRounds; ++round) {
            for (TMode& mode : modes) {
                std::unique_ptr<rt::TScopedSeam<rt::ComPtr<IClassFactory>>> seam;
                if (mode.wrappable)
                    seam = std::make_unique<rt::TScopedSeam<rt::ComPtr<IClassFactory>>>(
                        SetHttpProtocolFactoryOverride,
                        rt::ComPtr<IClassFactory>(rt::MakeComObject<TWrappableHttpFactory>()));
                std::unique_ptr<TQPXSessionObserver> observer;
                size_t events = 0;
                std::unique_ptr<TCookieManager> manager;
                if (mode.observe) {
                    observer = std::make_unique<TQPXSessionObserver>();
                    manager = std::make_unique<TCookieManager>(nullptr);
                    observer->OnSetCookie = [&](const std::string& url, const std::string& text) {
                        manager->HandleReceivedCookie(url, text);
                        ++events;
                    };
                    observer->OnRequestCookies = [&](const std::string& url,
                                                     const std::string& text) {
                        manager->HandleSentCookies(url, text);
                        ++events;
                    };
                }
                TUrlMoniker moniker;
                moniker.SetURL(server.Url("/page"));
                const int count = requests / kRounds;
                const auto start = TClock::now();
                for (int i = 0; i < count; ++i) {
                    moniker.Execute();
                    if (moniker.Data().Size() != static_cast<int64_t>(page.size())) {
                        std::fprintf(stderr, "short answer\n");
                        return 1;
                    }
                    PumpMessages();
                }
                mode.seconds += std::chrono::duration<double>(TClock::now() - start).count();
                mode.requests += count;
                mode.events += events;
            }
        }
    } catch (const rt::Exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.Message().c_str());
        return 1;
    }
    for (const TMode& mode : modes)
        std::printf("%-9s %d GETs in %.2f s = %.3f ms per request (%.2fx the floor), %zu cookie "
                    "records\n",
                    mode.name, mode.requests, mode.seconds, 1000 * mode.seconds / mode.requests,
                    mode.seconds / modes[0].seconds * modes[0].requests / mode.requests,
                    mode.events);
    CoUninitialize();
    return 0;
}
