// The HTTP client against the loopback server: many small sequential GETs (requests per second)
// and one large download (MB/s). The server stays up afterwards until a line arrives on standard
// input, so that run.sh can make the same transfers with curl against it.
// Usage: bench_http [requests] [megabytes]   (default 1000 and 50)
#include "network/urlmoniker.h"
#include "tests/network/httpserver.h"

#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int requests = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 50;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    TTestHttpServer server;
    const std::string small(512, 's');
    const std::string chunk(1 << 20, 'L');
    server.Route("/small",
                 [&](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(200, small); });
    server.Route("/large", [&](const TTestHttpRequest&, TTestHttpConnection& c) {
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: " +
                    std::to_string(static_cast<long long>(megabytes) << 20) +
                    "\r\nConnection: close\r\n\r\n"))
            return;
        for (int i = 0; i < megabytes; ++i)
            if (!c.Send(chunk))
                return;
    });
    std::printf("port %d\n", server.Port());
    std::fflush(stdout);

    try {
        TUrlMoniker moniker;
        moniker.SetURL(server.Url("/small"));
        const auto start = TClock::now();
        for (int i = 0; i < requests; ++i) {
            moniker.Execute();
            if (moniker.Data().Size() != static_cast<int64_t>(small.size())) {
                std::fprintf(stderr, "short answer\n");
                return 1;
            }
        }
        const double elapsed = Seconds(start);
        std::printf("client small GETs: %d in %.2f s = %.0f requests/s\n", requests, elapsed,
                    requests / elapsed);

        moniker.SetURL(server.Url("/large"));
        const auto startLarge = TClock::now();
        moniker.Execute();
        const double elapsedLarge = Seconds(startLarge);
        if (moniker.Data().Size() != (static_cast<int64_t>(megabytes) << 20)) {
            std::fprintf(stderr, "incomplete download\n");
            return 1;
        }
        std::printf("client download: %d MB in %.2f s = %.1f MB/s\n", megabytes, elapsedLarge,
                    megabytes / elapsedLarge);
    } catch (const rt::Exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.Message().c_str());
        return 1;
    }
    std::printf("serving\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    CoUninitialize();
    return 0;
}
