#include "network/transfer/urlmoniker.h"
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"
#include "tests/network/networktest.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <memory>
#include <thread>

namespace urlmoniker_ending_test {

namespace {

constexpr int64_t kBound = 4 * 1024 * 1024;
// What every body sent here is made of, so that a file holding one is told from the system's.
constexpr char kMarker[] = "endless-download-body;";
constexpr uint32_t kLimit = 3000;
// How long a transfer is awaited past its limit before it counts as never ending.
constexpr DWORD kGrace = 10000;
// Not a result: the transfer had not ended when it was last awaited.
constexpr HRESULT kStillRunning = 1;

// The marker repeated to the size.
std::string Body(size_t size)
{
    std::string body;
    while (body.size() < size)
        body += kMarker;
    body.resize(size);
    return body;
}

std::string Gzip(size_t inflated)
{
    z_stream stream{};
    EXPECT_EQ(Z_OK, deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
    const std::string block = Body(size_t(1) << 20);
    std::string packed;
    char out[65536];
    for (size_t done = 0; done <= inflated; done += block.size()) {
        const bool last = done + block.size() > inflated;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
        stream.avail_in = last ? 0 : static_cast<uInt>(block.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof(out);
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(out, sizeof(out) - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return packed;
}

bool HoldsABody(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char start[4096];
    DWORD read = 0;
    ReadFile(file, start, sizeof(start), &read, nullptr);
    CloseHandle(file);
    return std::string(start, read).find(kMarker) != std::string::npos;
}

// Every file below the folder larger than the bound that holds a body sent here ("path: size"),
// links not followed.
void FindFilesPastTheBound(const std::wstring& folder, std::vector<std::string>& found)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                FindFilesPastTheBound(path, found);
            continue;
        }
        const int64_t size = (int64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
        if (size > kBound && HoldsABody(path))
            found.push_back(rt::WideToAnsi(path) + ": " + std::to_string(size));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

// The whole of the prefix's drive C:, the system's download cache with it.
std::vector<std::string> FilesPastTheBound()
{
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    std::vector<std::string> found;
    if (length >= 2)
        FindFilesPastTheBound(std::wstring(windows, 2), found);
    return found;
}

// The process's committed private memory, by its regions (the process counters read 0 under Wine).
int64_t CommittedPrivateBytes()
{
    int64_t total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* address = nullptr;
    while (VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += static_cast<int64_t>(region.RegionSize);
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    return total;
}

struct TOutcome {
    std::atomic<bool> done{false};
    std::atomic<HRESULT> result{S_OK};
};

// Runs one transfer on a thread of its own, as the repository check does, the asynchronous one
// pumping that thread's messages. A transfer that does not end is left to its thread, so that
// it shows as a failure here, not as a test that hangs.
HRESULT Transfer(const std::string& url, bool asynchronous, DWORD& took, int64_t bound = kBound,
                 DWORD limit = kLimit)
{
    auto outcome = std::make_shared<TOutcome>();
    const DWORD started = GetTickCount();
    std::thread([outcome, url, asynchronous, bound, limit] {
        TComScope com;
        HRESULT result = kStillRunning;
        try {
            TUrlMoniker moniker;
            moniker.SetURL(url);
            moniker.MaxDataSize = bound;
            moniker.Asynchronous = asynchronous;
            bool ended = false;
            moniker.OnDone = [&](TUrlMoniker&, HRESULT r) {
                ended = true;
                result = r;
            };
            moniker.Execute();
            if (asynchronous && !PumpUntil([&] { return ended; }, limit + kGrace))
                return;
            result = moniker.OperationResult();
        } catch (const EUMkBindFailed& e) {
            result = e.ResultCode();
        } catch (...) {
            result = E_UNEXPECTED;
        }
        outcome->result = result;
        outcome->done = true;
    }).detach();
    while (!outcome->done && GetTickCount() - started < limit + kGrace)
        Sleep(20);
    took = GetTickCount() - started;
    return outcome->done ? outcome->result.load() : kStillRunning;
}

// What a route was asked for and sent, counted as it goes.
struct TSent {
    std::atomic<int> requests{0};
    std::atomic<int64_t> bytes{0};
};

bool CountedSend(TTestHttpConnection& c, TSent& sent, const std::string& bytes)
{
    if (!c.Send(bytes))
        return false;
    sent.bytes += static_cast<int64_t>(bytes.size());
    return true;
}

// Sends the chunked marker body as fast as the peer takes it, without end.
void SendEndlessBody(TTestHttpConnection& c, TSent& sent, const std::string& head)
{
    c.SetSendTimeout(2000);
    const std::string chunk = "10000\r\n" + Body(65536) + "\r\n";
    if (CountedSend(c, sent, head + "Transfer-Encoding: chunked\r\n\r\n"))
        while (CountedSend(c, sent, chunk)) {
        }
}

class UrlMonikerEndingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousLimit_ = SetUrlMonikerTransferLimitOverride(kLimit);
        // Sent as fast as the client takes it, without end (until the client stops reading).
        server.Route("/endless", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.SetSendTimeout(2000);
            const std::string data = Body(65536);
            const std::string chunk = "10000\r\n" + data + "\r\n";
            if (c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
                while (c.Send(chunk)) {
                }
        });
        // A few bytes now and then, without end: never idle, never done.
        server.Route("/trickle", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            if (c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
                while (c.Send("1\r\ne\r\n") && c.Pause(50)) {
                }
        });
        // A small body that inflates to 64 times the bound.
        server.Route("/gzip", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.SetSendTimeout(2000);
            c.Respond(200, gzip_, "Content-Encoding: gzip\r\n");
        });
    }
    void TearDown() override { SetUrlMonikerTransferLimitOverride(previousLimit_); }

    // Redirections that never end, one to a file, and one to a body that never ends; each
    // counts what it is asked and sends.
    void RouteRedirections()
    {
        server.Route("/self", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            ++sent.requests;
            c.Respond(302, "", "Location: " + server.Url("/self") + "\r\n");
        });
        server.Route("/chain", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            const int n = ++sent.requests;
            c.Respond(302, "", "Location: " + server.Url("/chain?" + std::to_string(n)) + "\r\n");
        });
        server.Route("/tofile", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            ++sent.requests;
            c.Respond(302, "", "Location: file:///C:/windows/win.ini\r\n");
        });
        server.Route("/307", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            ++sent.requests;
            c.Respond(307, "", "Location: " + server.Url("/endless-counted") + "\r\n");
        });
        server.Route("/endless-counted", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            ++sent.requests;
            SendEndlessBody(c, sent, "HTTP/1.1 200 OK\r\n");
        });
    }

    // A 20 MB block of header lines that then ends, and one header line that never ends.
    void RouteHeaders()
    {
        server.Route("/headerblock", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.SetSendTimeout(2000);
            // Lines of a kilobyte: taken in at once, joined by the system for minutes.
            const std::string value(1000, 'v');
            std::string block = "HTTP/1.1 200 OK\r\n";
            for (int n = 0; block.size() < (20u << 20); ++n)
                block += "X-Filler-" + std::to_string(n) + ": " + value + "\r\n";
            CountedSend(c, sent, block + "Content-Length: 2\r\n\r\nok");
        });
        server.Route("/quick", [](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.Respond(200, "quick");
        });
        server.Route("/headerline", [this](const TTestHttpRequest&, TTestHttpConnection& c) {
            c.SetSendTimeout(2000);
            const std::string piece(65536, 'h');
            if (CountedSend(c, sent, "HTTP/1.1 200 OK\r\nX-Endless: "))
                while (CountedSend(c, sent, piece)) {
                }
        });
    }

    // Runs one transfer in a child process of this program (UrlMonikerEndingChild.Run), which
    // checks its end; the child's exit code, 99 when it did not end in time.
    // With `next`, the child then makes a transfer to that path, which must end well at once.
    DWORD RunChild(const std::string& path, bool asynchronous, HRESULT result, bool memory = false,
                   const std::string& next = "")
    {
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        std::string command =
            std::string("\"") + exe + "\" --gtest_filter=UrlMonikerEndingChild.Run";
        const std::pair<const char*, std::string> settings[] = {
            {"NEXORA_ENDING_CHILD_URL", server.Url(path)},
            {"NEXORA_ENDING_CHILD_ASYNC", asynchronous ? "1" : "0"},
            {"NEXORA_ENDING_CHILD_RESULT", std::to_string(static_cast<uint32_t>(result))},
            {"NEXORA_ENDING_CHILD_MEMORY", memory ? "1" : "0"},
            {"NEXORA_ENDING_CHILD_NEXT", next.empty() ? "" : server.Url(next)}};
        for (const auto& [name, value] : settings)
            SetEnvironmentVariableA(name, value.c_str());
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                            nullptr, nullptr, &startup, &process);
        for (const auto& setting : settings)
            SetEnvironmentVariableA(setting.first, nullptr);
        if (!started)
            return 98;
        rt::TKernelHandle processHandle(process.hProcess);
        rt::TKernelHandle threadHandle(process.hThread);
        if (WaitForSingleObject(process.hProcess, kLimit + kGrace) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 5000);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }

    std::optional<uint32_t> previousLimit_;
    std::string gzip_ = Gzip(size_t(64 * kBound));
    TSent sent;
    TComScope com;
    TTestHttpServer server;
};

// A body past the bound and one that never ends both end with a failure, within the limit,
// synchronous or asynchronous, whatever the system's library does with an abort; and nothing
// past the bound is left on the disk, the system's download cache included.
TEST_F(UrlMonikerEndingTest, EveryDownloadEndsWithinTheBoundAndTheLimit)
{
    ASSERT_LT(gzip_.size(), size_t(1) << 20);
    struct Case {
        const char* path;
        HRESULT result;
    };
    const Case cases[] = {
        {"/endless", UMK_E_DATA_TOO_LARGE},
        {"/gzip", UMK_E_DATA_TOO_LARGE},
        {"/trickle", UMK_E_TIMEOUT},
    };
    for (const Case& c : cases) {
        for (bool asynchronous : {false, true}) {
            SCOPED_TRACE(std::string(c.path) + (asynchronous ? " asynchronous" : " synchronous"));
            DWORD took = 0;
            EXPECT_EQ(c.result, Transfer(server.Url(c.path), asynchronous, took));
            EXPECT_LE(took, kLimit + 2000);
            EXPECT_EQ(std::vector<std::string>{}, FilesPastTheBound());
        }
    }
}

// A redirection to itself, a chain of new ones and one to a file: no more requests reach the
// server than the moniker follows, when it ends or a second after.
TEST_F(UrlMonikerEndingTest, NoRedirectionIsFollowedPastTheLimits)
{
    RouteRedirections();
    // A hundred redirections take their time on a loaded machine; the limit is not what ends them.
    const DWORD limit = 30000;
    SetUrlMonikerTransferLimitOverride(limit);
    struct Case {
        const char* path;
        HRESULT result;
        int requests; // the first one and the redirections followed
    };
    const Case cases[] = {
        {"/self", UMK_E_CIRCULAR_REDIRECTION, 2},
        {"/chain", UMK_E_TOO_MANY_REDIRECTIONS, 101},
        {"/tofile", UMK_E_DATA_NOT_AVAILABLE, 1},
    };
    for (const Case& c : cases) {
        for (bool asynchronous : {false, true}) {
            SCOPED_TRACE(std::string(c.path) + (asynchronous ? " asynchronous" : " synchronous"));
            sent.requests = 0;
            DWORD took = 0;
            EXPECT_EQ(c.result, Transfer(server.Url(c.path), asynchronous, took, kBound, limit));
            EXPECT_EQ(c.requests, sent.requests.load());
            Sleep(1000);
            EXPECT_EQ(c.requests, sent.requests.load());
        }
    }
}

// A followed redirection keeps the verb as HTTP has it: a 302 after a POST goes on as a GET, a
// 307 as the same POST with its body; a location given as a path alone is taken from the address
// that answered.
TEST_F(UrlMonikerEndingTest, AFollowedRedirectionKeepsTheVerbAsHttpHasIt)
{
    server.Route("/landing",
                 [](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(200, "landed"); });
    for (int status : {302, 307})
        for (bool relative : {false, true}) {
            const std::string path =
                "/post" + std::to_string(status) + (relative ? "relative" : "");
            const std::string location = relative ? "/landing" : server.Url("/landing");
            server.Route(path, [status, location](const TTestHttpRequest&, TTestHttpConnection& c) {
                c.Respond(status, "", "Location: " + location + "\r\n");
            });
            SCOPED_TRACE(path);
            server.ClearRequests();
            TUrlMoniker moniker;
            moniker.SetURL(server.Url(path));
            moniker.Operation = umPost;
            moniker.Vars().Add("a=b");
            moniker.Execute();
            EXPECT_EQ(200, moniker.StatusCode());
            const std::vector<TTestHttpRequest> requests = server.Requests();
            ASSERT_EQ(2u, requests.size());
            EXPECT_EQ(status == 302 ? "GET" : "POST", requests[1].method);
            EXPECT_EQ(status == 302 ? "" : "a=b", requests[1].body);
            EXPECT_EQ("/landing", requests[1].path);
        }
}

// A 307 to a body that never ends, in a process of its own: the bound ends the transfer, and the
// process then ends as any process does.
TEST_F(UrlMonikerEndingTest, AProcessWithAnEndedTransferEnds)
{
    RouteRedirections();
    EXPECT_EQ(0u, RunChild("/307", true, UMK_E_DATA_TOO_LARGE));
    EXPECT_EQ(2, sent.requests.load());
    // Its connection went with it.
    const int64_t sentAtTheEnd = sent.bytes;
    Sleep(500);
    EXPECT_EQ(sentAtTheEnd, sent.bytes.load());
}

// A header block that takes the system's HTTP layer minutes to hand on, and a header line that
// never ends: the transfer ends within its limit, synchronous or asynchronous, and the endless
// line is not kept in memory while the system reads on; each in a process of its own, which ends.
TEST_F(UrlMonikerEndingTest, AHeaderBlockPastAllMeasureEndsWithinTheLimit)
{
    RouteHeaders();
    for (const char* path : {"/headerblock", "/headerline"})
        for (bool asynchronous : {false, true}) {
            SCOPED_TRACE(std::string(path) + (asynchronous ? " asynchronous" : " synchronous"));
            // The system stays inside the header block for minutes: the next transfer does not
            // wait for it.
            const bool block = std::string(path) == "/headerblock";
            EXPECT_EQ(0u,
                      RunChild(path, asynchronous, UMK_E_TIMEOUT, !block, block ? "/quick" : ""));
        }
}

TEST(UrlMonikerEndingChild, Run)
{
    char setting[1024];
    if (GetEnvironmentVariableA("NEXORA_ENDING_CHILD_URL", setting, sizeof(setting)) == 0)
        GTEST_SKIP() << "runs as a child of the ending tests";
    const std::string url = setting;
    const auto flag = [&setting](const char* name) {
        return GetEnvironmentVariableA(name, setting, sizeof(setting)) != 0 &&
               std::string(setting) == "1";
    };
    const bool asynchronous = flag("NEXORA_ENDING_CHILD_ASYNC");
    const bool memory = flag("NEXORA_ENDING_CHILD_MEMORY");
    GetEnvironmentVariableA("NEXORA_ENDING_CHILD_RESULT", setting, sizeof(setting));
    const auto expected = static_cast<HRESULT>(std::stoul(setting));
    TComScope com;
    SetUrlMonikerTransferLimitOverride(kLimit);
    DWORD took = 0;
    EXPECT_EQ(expected, Transfer(url, asynchronous, took));
    EXPECT_LE(took, kLimit + 2000);
    if (memory) {
        // The system reads on: what it reads is not kept.
        const int64_t atTheEnd = CommittedPrivateBytes();
        Sleep(2000);
        EXPECT_LE(CommittedPrivateBytes() - atTheEnd, int64_t(32) << 20);
    }
    if (GetEnvironmentVariableA("NEXORA_ENDING_CHILD_NEXT", setting, sizeof(setting)) != 0 &&
        setting[0] != '\0') {
        DWORD nextTook = 0;
        EXPECT_EQ(S_OK, Transfer(setting, asynchronous, nextTook));
        EXPECT_LE(nextTook, 2000u);
    }
}

// A repository file's bound met by a body sent as fast as it is taken: the bound's failure,
// within seconds.
TEST_F(UrlMonikerEndingTest, ALargeBoundIsMetAtTheWiresSpeed)
{
    const int64_t bound = 64 << 20;
    const DWORD limit = 30000;
    SetUrlMonikerTransferLimitOverride(limit);
    DWORD took = 0;
    EXPECT_EQ(UMK_E_DATA_TOO_LARGE, Transfer(server.Url("/endless"), true, took, bound, limit));
    EXPECT_LE(took, 15000u);
}

// A caller held up in a handler while a body comes as fast as it is read: the body is read ahead
// of it by no more than a bounded amount, whatever the transfer's own bound; then the transfer
// goes on to that bound.
TEST_F(UrlMonikerEndingTest, ABusyCallerHasABoundedBodyReadAheadOfIt)
{
    SetUrlMonikerTransferLimitOverride(30000);
    TUrlMoniker moniker;
    moniker.SetURL(server.Url("/endless"));
    moniker.MaxDataSize = 24 << 20;
    moniker.Asynchronous = true;
    // Held up as it stores the body, once a megabyte has come; for less than the server waits on
    // a send before it gives up.
    bool held = false;
    int64_t grown = 0;
    const auto previousHook = SetUrlMonikerDataSizeHook([&](int64_t size) {
        if (held || size < (1 << 20))
            return;
        held = true;
        const int64_t before = CommittedPrivateBytes();
        Sleep(1000);
        grown = CommittedPrivateBytes() - before;
    });
    auto restore = rt::ScopeExit([&] { SetUrlMonikerDataSizeHook(previousHook); });
    bool ended = false;
    HRESULT result = S_OK;
    moniker.OnDone = [&](TUrlMoniker&, HRESULT r) {
        ended = true;
        result = r;
    };
    moniker.Execute();
    ASSERT_TRUE(PumpUntil([&] { return ended; }, 30000 + kGrace));
    EXPECT_TRUE(held);
    EXPECT_LE(grown, int64_t(8) << 20);
    EXPECT_EQ(UMK_E_DATA_TOO_LARGE, result);
}

} // namespace

} // namespace urlmoniker_ending_test
