// The HTTP client against the loopback server: many small sequential GETs (requests per second)
// and one large download (MB/s), synchronous and asynchronous, each next to the floor measured in
// the same run: the same transfers made plainly with WinINet (InternetOpenUrl and an
// InternetReadFile loop with a 64 KB buffer). Two more lines make them through the system's URL
// moniker with no code of ours (a bare URLOpenBlockingStream, and a bare asynchronous binding
// with a 64 KB read loop), so that the moniker's own cost shows apart from the client's. For the
// download, the client also runs into a stream that keeps nothing, and one line gives the cost of
// storing the body in new memory, which the client pays and the bare loops do not. The ways take
// turns in rounds, so that the load of a shared machine falls on all of them alike. The server
// stays up afterwards until a line arrives on standard input, so that run.sh can make the same
// transfers with curl against it.
// Usage: bench_http [requests] [megabytes] [rounds]   (default 1000, 50 and 3)
#include "network/transfer/urlmoniker.h"
#include "runtime/text/sysutils.h"
#include "tests/network/httpserver.h"

#include <objbase.h>
#include <urlmon.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

constexpr DWORD ReadBufferSize = 64 * 1024;

// One transfer; returns the number of body bytes, or -1 on failure.
using TFetch = std::function<int64_t(const std::wstring& url)>;

// Runs the calling thread's message loop until done is set.
void PumpUntil(const bool& done)
{
    MSG message;
    while (!done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The floor: one WinINet session, a request per transfer asking, like the client's defaults, for
// the newest version past every cache, and writing none (the client's transfers write none).
class TWinInetFetch {
public:
    TWinInetFetch()
        : session_(InternetOpenW(L"bench_http", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)),
          buffer_(ReadBufferSize)
    {
    }
    ~TWinInetFetch()
    {
        if (session_)
            InternetCloseHandle(session_);
    }
    int64_t operator()(const std::wstring& url)
    {
        HINTERNET request =
            InternetOpenUrlW(session_, url.c_str(), nullptr, 0,
                             INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE |
                                 INTERNET_FLAG_NO_CACHE_WRITE,
                             0);
        if (!request)
            return -1;
        int64_t total = 0;
        DWORD read = 0;
        while (InternetReadFile(request, buffer_.data(), ReadBufferSize, &read) && read > 0)
            total += read;
        InternetCloseHandle(request);
        return total;
    }

private:
    HINTERNET session_;
    std::vector<char> buffer_;
};

int64_t FetchByBlockingStream(const std::wstring& url, std::vector<char>& buffer)
{
    IStream* stream = nullptr;
    if (FAILED(URLOpenBlockingStreamW(nullptr, url.c_str(), &stream, 0, nullptr)) || !stream)
        return -1;
    int64_t total = 0;
    for (;;) {
        ULONG read = 0;
        const HRESULT hr = stream->Read(buffer.data(), ReadBufferSize, &read);
        total += read;
        if (FAILED(hr) || hr == S_FALSE || read == 0)
            break;
    }
    stream->Release();
    return total;
}

// A bare asynchronous binding: the smallest callback the system accepts, the client's default
// binding flags for an asynchronous transfer, and a 64 KB read loop that keeps nothing.
class TBareBindCallback : public IBindStatusCallback {
public:
    int64_t total = 0;
    HRESULT result = S_OK;
    bool done = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
            *object = static_cast<IBindStatusCallback*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack of the transfer, which outlasts every reference the system takes.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT hr, LPCWSTR) override
    {
        result = hr;
        done = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override
    {
        *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION |
                 BINDF_PRAGMA_NO_CACHE | BINDF_NO_UI | BINDF_SILENTOPERATION;
        const ULONG size = info->cbSize;
        std::memset(info, 0, size);
        info->cbSize = size;
        info->dwBindVerb = BINDVERB_GET;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM* medium) override
    {
        if (!medium || medium->tymed != TYMED_ISTREAM || !medium->pstm)
            return E_INVALIDARG;
        for (;;) {
            ULONG read = 0;
            const HRESULT hr = medium->pstm->Read(buffer_, sizeof(buffer_), &read);
            total += read;
            if (hr != S_OK || read == 0)
                return S_OK;
        }
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

private:
    char buffer_[ReadBufferSize];
};

int64_t FetchByBareBinding(const std::wstring& url)
{
    auto callback = std::make_unique<TBareBindCallback>();
    IMoniker* moniker = nullptr;
    IBindCtx* context = nullptr;
    if (FAILED(CreateURLMoniker(nullptr, url.c_str(), &moniker)))
        return -1;
    if (FAILED(CreateAsyncBindCtx(0, callback.get(), nullptr, &context))) {
        moniker->Release();
        return -1;
    }
    IStream* stream = nullptr;
    const HRESULT hr =
        moniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
    if (stream)
        stream->Release();
    if (SUCCEEDED(hr))
        PumpUntil(callback->done);
    context->Release();
    moniker->Release();
    return SUCCEEDED(hr) && SUCCEEDED(callback->result) ? callback->total : -1;
}

int64_t FetchByClient(TUrlMoniker& moniker, const std::wstring& url)
{
    moniker.SetURL(rt::WideToAnsi(url));
    moniker.Execute();
    return moniker.Data().Size();
}

// An asynchronous transfer as the download manager and the request manager make it: Execute
// returns at once and this thread's message loop delivers the rest.
int64_t FetchByClientAsync(TUrlMoniker& moniker, const std::wstring& url)
{
    bool done = false;
    HRESULT result = S_OK;
    moniker.OnDone = [&](TUrlMoniker&, HRESULT r) {
        result = r;
        done = true;
    };
    moniker.SetURL(rt::WideToAnsi(url));
    moniker.Execute();
    PumpUntil(done);
    moniker.OnDone = nullptr;
    return SUCCEEDED(result) ? moniker.Data().Size() : -1;
}

// What the client pays beyond the bare loops for a download: the body written into new memory.
int64_t StoreInNewMemory(int64_t size)
{
    const std::vector<char> chunk(ReadBufferSize, 'L');
    auto* memory = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (!memory)
        return -1;
    for (int64_t offset = 0; offset < size; offset += ReadBufferSize)
        std::memcpy(memory + offset, chunk.data(),
                    static_cast<size_t>(std::min<int64_t>(ReadBufferSize, size - offset)));
    // Keeps the writes from being optimised away.
    const int64_t stored = memory[size - 1] == 'L' ? size : -1;
    std::free(memory);
    return stored;
}

// A stream that keeps nothing: the client's download without the cost of storing the body.
class TDiscardingStream : public rt::TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override
    {
        position_ += count;
        size_ = std::max(size_, position_);
        return count;
    }
    int64_t Seek(int64_t offset, rt::TSeekOrigin origin) override
    {
        position_ = origin == rt::soBeginning ? offset
                    : origin == rt::soCurrent ? position_ + offset
                                              : size_ + offset;
        return position_;
    }
    int64_t Size() override { return size_; }
    void SetSize(int64_t size) override { size_ = size; }

private:
    int64_t position_ = 0;
    int64_t size_ = 0;
};

struct TWay {
    TWay(const char* wayName, TFetch wayFetch, bool reachesServer = true)
        : name(wayName), fetch(std::move(wayFetch)), transfers(reachesServer)
    {
    }
    const char* name;
    TFetch fetch;
    bool transfers; // false: no request reaches the server
    double smallSeconds = 0;
    std::vector<double> largeSeconds;
};

// A transfer that does not return within a minute ends the run with exit code 3 and a line that
// names its way: the system's URL moniker under Wine now and then waits for ever inside
// URLOpenBlockingStream for a notification that never comes (no code of ours runs there), and
// run.sh then runs the bench again rather than waiting for ever.
constexpr int TransferHungExitCode = 3;
std::atomic<const char*> fetching{nullptr};
std::atomic<uint64_t> fetches{0};

void WatchForHungTransfers()
{
    std::thread([] {
        uint64_t seen = 0;
        int still = 0;
        for (;;) {
            Sleep(1000);
            const uint64_t now = fetches.load();
            const char* const way = fetching.load();
            still = (way != nullptr && now == seen) ? still + 1 : 0;
            seen = now;
            if (still >= 60) {
                std::fprintf(stderr, "%s: a transfer did not return within a minute\n", way);
                std::fflush(stderr);
                ExitProcess(TransferHungExitCode);
            }
        }
    }).detach();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One turn of a way: count transfers, each answered with expected bytes, and seen by the server
// (an answer from a cache is no transfer). False after printing what went wrong.
bool Turn(TWay& way, TTestHttpServer& server, const std::wstring& url, int count, int64_t expected,
          double& seconds)
{
    server.ClearRequests();
    const auto start = TClock::now();
    for (int i = 0; i < count; ++i) {
        fetching = way.name;
        ++fetches;
        const int64_t got = way.fetch(url);
        fetching = nullptr;
        if (got != expected) {
            std::fprintf(stderr, "%s: wrong answer size\n", way.name);
            return false;
        }
    }
    seconds += Seconds(start);
    if (way.transfers && server.Requests().size() != static_cast<size_t>(count)) {
        std::fprintf(stderr, "%s: the server saw %zu requests, not %d\n", way.name,
                     server.Requests().size(), count);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int requests = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 50;
    const int rounds = std::max(argc > 3 ? std::atoi(argv[3]) : 3, 1);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WatchForHungTransfers();

    TTestHttpServer server;
    const std::string small(512, 's');
    const std::string chunk(1 << 20, 'L');
    const int64_t largeSize = static_cast<int64_t>(megabytes) << 20;
    server.Route("/small",
                 [&](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(200, small); });
    server.Route("/large", [&](const TTestHttpRequest&, TTestHttpConnection& c) {
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(largeSize) +
                    "\r\nConnection: close\r\n\r\n"))
            return;
        for (int i = 0; i < megabytes; ++i)
            if (!c.Send(chunk))
                return;
    });
    std::printf("port %d\n", server.Port());
    std::fflush(stdout);
    const std::wstring smallUrl = rt::AnsiToWide(server.Url("/small"));
    const std::wstring largeUrl = rt::AnsiToWide(server.Url("/large"));

    try {
        TUrlMoniker moniker;
        TUrlMoniker asyncMoniker;
        asyncMoniker.Asynchronous = true;
        // The large download is what is measured: it must not meet the client's default bound.
        moniker.MaxDataSize = largeSize;
        asyncMoniker.MaxDataSize = largeSize;
        TWinInetFetch wininet;
        std::vector<char> buffer(ReadBufferSize);
        std::vector<TWay> ways;
        ways.emplace_back("wininet", std::ref(wininet));
        ways.emplace_back("client",
                          [&](const std::wstring& url) { return FetchByClient(moniker, url); });
        ways.emplace_back("async", [&](const std::wstring& url) {
            return FetchByClientAsync(asyncMoniker, url);
        });
        ways.emplace_back(
            "urlmon", [&](const std::wstring& url) { return FetchByBlockingStream(url, buffer); });
        ways.emplace_back("binding", FetchByBareBinding);
        // Downloads only: the client's two modes with nothing stored, and the storing alone.
        TDiscardingStream discarded;
        TDiscardingStream discardedAsync;
        TUrlMoniker discardingMoniker;
        discardingMoniker.SetData(&discarded);
        TUrlMoniker discardingAsyncMoniker;
        discardingAsyncMoniker.SetData(&discardedAsync);
        discardingAsyncMoniker.Asynchronous = true;
        discardingMoniker.MaxDataSize = largeSize;
        discardingAsyncMoniker.MaxDataSize = largeSize;
        std::vector<TWay> downloadWays;
        downloadWays.emplace_back("client/nostore", [&](const std::wstring& url) {
            return FetchByClient(discardingMoniker, url);
        });
        downloadWays.emplace_back("async/nostore", [&](const std::wstring& url) {
            return FetchByClientAsync(discardingAsyncMoniker, url);
        });
        downloadWays.emplace_back(
            "store", [&](const std::wstring&) { return StoreInNewMemory(largeSize); }, false);
        std::vector<TWay*> allWays;
        for (std::vector<TWay>* list : {&ways, &downloadWays})
            for (TWay& way : *list)
                allWays.push_back(&way);

        // Small GETs in ten turns per way, the ways in a rotating order.
        const int turns = std::min(requests, 10);
        for (int turn = 0; turn < turns; ++turn) {
            const int count = requests / turns + (turn < requests % turns ? 1 : 0);
            for (size_t i = 0; i < ways.size(); ++i) {
                TWay& way = ways[(turn + i) % ways.size()];
                if (!Turn(way, server, smallUrl, count, static_cast<int64_t>(small.size()),
                          way.smallSeconds))
                    return 1;
            }
        }
        for (int round = 0; round < rounds && megabytes > 0; ++round) {
            for (size_t i = 0; i < allWays.size(); ++i) {
                TWay& way = *allWays[(round + i) % allWays.size()];
                double seconds = 0;
                if (!Turn(way, server, largeUrl, 1, largeSize, seconds))
                    return 1;
                way.largeSeconds.push_back(seconds);
            }
        }

        const TWay& floor = ways[0];
        const double floorRate = requests / floor.smallSeconds;
        const double floorLarge = Median(floor.largeSeconds);
        for (const TWay& way : ways) {
            const double rate = requests / way.smallSeconds;
            std::printf("%-14s small GETs: %d in %6.2f s = %4.0f requests/s (%.2fx wininet)\n",
                        way.name, requests, way.smallSeconds, rate, rate / floorRate);
        }
        if (megabytes > 0) {
            for (const TWay* way : allWays) {
                const double seconds = Median(way->largeSeconds);
                if (way->transfers)
                    std::printf("%-14s download: %d MB in %5.2f s = %6.1f MB/s (%.2fx wininet),"
                                " median of %d\n",
                                way->name, megabytes, seconds, megabytes / seconds,
                                floorLarge / seconds, rounds);
                else
                    std::printf("%-14s %d MB written into new memory in %5.2f s, median of %d\n",
                                way->name, megabytes, seconds, rounds);
            }
        }
        // The client next to the same path through the URL moniker with no code of ours.
        const auto compare = [&](const TWay& client, const TWay& bare, const TWay& nostore) {
            std::printf("%s / %s: small GETs %.2fx", client.name, bare.name,
                        bare.smallSeconds / client.smallSeconds);
            if (megabytes > 0)
                std::printf(", download %.2fx, keeping nothing %.2fx",
                            Median(bare.largeSeconds) / Median(client.largeSeconds),
                            Median(bare.largeSeconds) / Median(nostore.largeSeconds));
            std::printf("\n");
        };
        compare(ways[1], ways[3], downloadWays[0]);
        compare(ways[2], ways[4], downloadWays[1]);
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
