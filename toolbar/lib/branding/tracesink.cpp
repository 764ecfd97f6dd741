#include "toolbar/lib/branding/tracesink.h"

#include "runtime/text/sysutils.h"

#include <mutex>

namespace toolbarlib {

namespace {

// The server may be created on one thread and traced to from others (asynchronous actions), so
// it is kept in the global interface table and each call takes its own valid pointer from there.
struct TTraceSinkState {
    std::mutex lock;
    bool attempted = false;
    bool disabled = false;
    DWORD cookie = 0; // in the global interface table; 0 = no server
    // The table is free-threaded and process-wide; kept so that a release can revoke even on a
    // thread without COM.
    rt::ComPtr<IGlobalInterfaceTable> table;

    // Destroyed while the library unloads or the process ends, under the loader lock, where COM
    // must not be called (a local server's release is a call to another process): the
    // registration is given up, not revoked. DllCanUnloadNow revokes it before a COM-driven
    // unload; else the end of the apartment that registered it, or of the process, frees it.
    ~TTraceSinkState()
    {
        cookie = 0;
        table.Detach();
    }

    rt::ComPtr<IGlobalInterfaceTable> Table()
    {
        if (!table)
            CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                             __uuidof(IGlobalInterfaceTable),
                             reinterpret_cast<void**>(table.GetAddressOf()));
        return table;
    }

    void Revoke()
    {
        if (cookie == 0)
            return;
        if (const auto table = Table())
            table->RevokeInterfaceFromGlobal(cookie);
        cookie = 0;
    }

    // Creates the server and keeps it; a failure leaves no server.
    void Create()
    {
        rt::ComPtr<IToolbarDebugger> server;
        const HRESULT result = CoCreateInstance(
            CLSID_CoToolbarDebuggerClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
            __uuidof(IToolbarDebugger), reinterpret_cast<void**>(server.GetAddressOf()));
        if (FAILED(result) || !server)
            return;
        // Kept as IUnknown: that marshals without a proxy for the server's own interface.
        if (const auto table = Table())
            table->RegisterInterfaceInGlobal(server.Get(), IID_IUnknown, &cookie);
    }

    rt::ComPtr<IToolbarDebugger> Server()
    {
        rt::ComPtr<IToolbarDebugger> server;
        rt::ComPtr<IUnknown> unknown;
        const auto table = Table();
        if (cookie == 0 || !table ||
            FAILED(table->GetInterfaceFromGlobal(cookie, IID_IUnknown,
                                                 reinterpret_cast<void**>(unknown.GetAddressOf()))))
            return server;
        // A thread that cannot reach the server's interface (no proxy for it in its apartment)
        // leaves its line out.
        rt::Supports(unknown.Get(), server);
        return server;
    }
};

TTraceSinkState& TraceSinkState()
{
    static TTraceSinkState state;
    return state;
}

bool IsAlive(IToolbarDebugger* server)
{
    void* probe = nullptr;
    const HRESULT result = server->QueryInterface(IID_TraceServerProbe, &probe);
    if (SUCCEEDED(result) && probe != nullptr)
        static_cast<IUnknown*>(probe)->Release();
    return result == E_NOINTERFACE;
}

std::wstring TrimTrace(const std::wstring& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && text[first] <= L' ')
        ++first;
    while (last > first && text[last - 1] <= L' ')
        --last;
    return text.substr(first, last - first);
}

// The server to send to, re-created once when the one held has gone.
rt::ComPtr<IToolbarDebugger> AcquireServer()
{
    TTraceSinkState& state = TraceSinkState();
    std::lock_guard guard(state.lock);
    if (state.disabled)
        return {};
    if (!state.attempted) {
        // One attempt per process, whatever it gives (also on a thread without COM).
        state.attempted = true;
        state.Create();
    }
    rt::ComPtr<IToolbarDebugger> server = state.Server();
    if (!server || IsAlive(server.Get()))
        return server;
    server.Reset();
    state.Revoke();
    state.Create();
    return state.Server();
}

} // namespace

void SendTraceMessage(int level, const std::wstring& text)
{
    try {
        const rt::ComPtr<IToolbarDebugger> server = AcquireServer();
        if (!server)
            return;
        const rt::TBStr line(TrimTrace(text));
        // A failing trace call must not break the caller's own work.
        server->Trace(level, line.Get());
    } catch (...) {
        // Tracing is best effort: the trace server's failure must not break the caller's work.
    }
}

void SendTraceMessage(int level, const std::string& text)
{
    SendTraceMessage(level, rt::AnsiToWide(text));
}

void DisableTraceSink()
{
    TTraceSinkState& state = TraceSinkState();
    std::lock_guard guard(state.lock);
    state.disabled = true;
    state.Revoke();
}

void ReleaseTraceServer()
{
    TTraceSinkState& state = TraceSinkState();
    std::lock_guard guard(state.lock);
    state.Revoke();
    state.attempted = false;
}

void FinalizeTraceSink()
{
    TTraceSinkState& state = TraceSinkState();
    std::lock_guard guard(state.lock);
    state.Revoke();
    state.attempted = false;
    state.disabled = false;
}

} // namespace toolbarlib
