// Doubles for the session observer's wrappers: the platform's protocol (six interfaces, canned
// headers, any of the six withheld), its class factory, the browser's sink with its service
// provider and a recording IHttpNegotiate, and an outer unknown for aggregation.
#pragma once

#include "runtime/com/com.h"
#include "toolbar/controls/session/sessionwrappers.h"

#include <urlmon.h>
#include <wininet.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Which of the six protocol interfaces a fake protocol withholds.
enum TProtocolPart : unsigned {
    ppNone = 0,
    ppProtocol = 1,
    ppRoot = 2,
    ppPriority = 4,
    ppThreadSwitch = 8,
    ppInfo = 16,
    ppHttpInfo = 32
};

class TFakeProtocol : public IInternetProtocol,
                      public IInternetPriority,
                      public IInternetThreadSwitch,
                      public IWinInetHttpInfo {
public:
    explicit TFakeProtocol(unsigned missing = ppNone) : missing_(missing) {}
    virtual ~TFakeProtocol() = default;

    // Canned answers of QueryInfo; empty answers fail.
    void SetHeaders(std::string request, std::string cookie, std::string response)
    {
        std::lock_guard guard(lock_);
        requestHeaders_ = std::move(request);
        requestCookie_ = std::move(cookie);
        responseHeaders_ = std::move(response);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        void* found = nullptr;
        if (iid == IID_IUnknown)
            found = static_cast<IInternetProtocol*>(this);
        else if (iid == IID_IInternetProtocol && !(missing_ & ppProtocol))
            found = static_cast<IInternetProtocol*>(this);
        else if (iid == IID_IInternetProtocolRoot && !(missing_ & ppRoot))
            found = static_cast<IInternetProtocolRoot*>(this);
        else if (iid == IID_IInternetPriority && !(missing_ & ppPriority))
            found = static_cast<IInternetPriority*>(this);
        else if (iid == IID_IInternetThreadSwitch && !(missing_ & ppThreadSwitch))
            found = static_cast<IInternetThreadSwitch*>(this);
        else if (iid == IID_IWinInetInfo && !(missing_ & ppInfo))
            found = static_cast<IWinInetInfo*>(this);
        else if (iid == IID_IWinInetHttpInfo && !(missing_ & ppHttpInfo))
            found = static_cast<IWinInetHttpInfo*>(this);
        *object = found;
        if (found == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG count = --refCount;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT STDMETHODCALLTYPE Start(LPCWSTR url, IInternetProtocolSink* sink,
                                    IInternetBindInfo* bindInfo, DWORD, HANDLE_PTR) override
    {
        std::lock_guard guard(lock_);
        startedUrl = url;
        startedSink = sink;
        startedBindInfo = bindInfo;
        calls.push_back("Start");
        return startResult;
    }
    HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA*) override { return Called("Continue"); }
    HRESULT STDMETHODCALLTYPE Abort(HRESULT, DWORD) override { return Called("Abort"); }
    // Lets go of the sink, as the platform's protocol does when a transfer ends.
    HRESULT STDMETHODCALLTYPE Terminate(DWORD) override
    {
        rt::ComPtr<IInternetProtocolSink> sink;
        rt::ComPtr<IInternetBindInfo> bindInfo;
        {
            std::lock_guard guard(lock_);
            sink = std::move(startedSink);
            bindInfo = std::move(startedBindInfo);
        }
        return Called("Terminate");
    }
    HRESULT STDMETHODCALLTYPE Suspend() override { return Called("Suspend"); }
    HRESULT STDMETHODCALLTYPE Resume() override { return Called("Resume"); }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override
    {
        *read = 7;
        return Called("Read");
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override
    {
        return Called("Seek");
    }
    HRESULT STDMETHODCALLTYPE LockRequest(DWORD) override { return Called("LockRequest"); }
    HRESULT STDMETHODCALLTYPE UnlockRequest() override { return Called("UnlockRequest"); }
    HRESULT STDMETHODCALLTYPE SetPriority(LONG) override { return Called("SetPriority"); }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return Called("GetPriority"); }
    HRESULT STDMETHODCALLTYPE Prepare() override { return Called("Prepare"); }
    HRESULT STDMETHODCALLTYPE Continue() override { return Called("SwitchContinue"); }
    HRESULT STDMETHODCALLTYPE QueryOption(DWORD, LPVOID, DWORD*) override
    {
        return Called("QueryOption");
    }
    // The needed length (with the terminating zero) when the buffer is missing or too small,
    // like the system's 8-bit header query.
    HRESULT STDMETHODCALLTYPE QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD*,
                                        DWORD*) override
    {
        std::lock_guard guard(lock_);
        const std::string* text = nullptr;
        if (option == (HTTP_QUERY_RAW_HEADERS_CRLF | HTTP_QUERY_FLAG_REQUEST_HEADERS))
            text = &requestHeaders_;
        else if (option == (HTTP_QUERY_COOKIE | HTTP_QUERY_FLAG_REQUEST_HEADERS))
            text = &requestCookie_;
        else if (option == HTTP_QUERY_RAW_HEADERS_CRLF)
            text = &responseHeaders_;
        if (text == nullptr || text->empty())
            return S_FALSE;
        if (buffer == nullptr || *size < text->size() + 1) {
            *size = static_cast<DWORD>(text->size() + 1);
            return S_FALSE;
        }
        std::memcpy(buffer, text->c_str(), text->size() + 1);
        *size = static_cast<DWORD>(text->size());
        return S_OK;
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard guard(lock_);
        return calls;
    }

    std::atomic<ULONG> refCount{1};
    HRESULT result = 0x00000042; // what every forwarded call answers
    HRESULT startResult = S_OK;
    std::wstring startedUrl;
    rt::ComPtr<IInternetProtocolSink> startedSink;
    rt::ComPtr<IInternetBindInfo> startedBindInfo;
    std::vector<std::string> calls;

private:
    HRESULT Called(const char* name)
    {
        std::lock_guard guard(lock_);
        calls.push_back(name);
        return result;
    }

    unsigned missing_;
    std::mutex lock_;
    std::string requestHeaders_;
    std::string requestCookie_;
    std::string responseHeaders_;
};

// The platform's factory: a new fake protocol per instance, the last one kept for the test.
class TFakeProtocolFactory : public rt::TInterfacedObject<IClassFactory> {
public:
    explicit TFakeProtocolFactory(unsigned missing = ppNone) : missing_(missing) {}
    ~TFakeProtocolFactory() override
    {
        if (last != nullptr)
            last->Release();
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        outers.push_back(outer);
        auto* protocol = new TFakeProtocol(missing_);
        const HRESULT result = protocol->QueryInterface(iid, object);
        if (last != nullptr)
            last->Release();
        last = protocol; // keeps the creation reference
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override
    {
        ++locks;
        return S_OK;
    }

    TFakeProtocol* last = nullptr;
    std::vector<IUnknown*> outers;
    int locks = 0;

private:
    unsigned missing_;
};

class TRecordingNegotiate : public rt::TInterfacedObject<IHttpNegotiate> {
public:
    HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR url, LPCWSTR, DWORD,
                                                   LPWSTR* additional) override
    {
        std::lock_guard guard(lock);
        if (additional != nullptr)
            *additional = nullptr;
        begun.push_back(url);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR* additional) override
    {
        std::lock_guard guard(lock);
        if (additional != nullptr)
            *additional = nullptr;
        responses.push_back(code);
        if (onResponse)
            onResponse();
        return S_FALSE; // distinct from the wrapper's own answers
    }

    std::mutex lock;
    std::vector<std::wstring> begun;
    std::vector<DWORD> responses;
    std::function<void()> onResponse;
};

// The browser's sink, bind info and service provider (the service provider may be withheld).
class TFakeBrowserSink
    : public rt::TInterfacedObject<IInternetProtocolSink, IInternetBindInfo, IServiceProvider> {
public:
    explicit TFakeBrowserSink(bool withServices = true) : withServices_(withServices)
    {
        negotiate = rt::MakeComObject<TRecordingNegotiate>();
    }

    HRESULT STDMETHODCALLTYPE Switch(PROTOCOLDATA*) override { return Called("Switch"); }
    HRESULT STDMETHODCALLTYPE ReportProgress(ULONG status, LPCWSTR) override
    {
        std::lock_guard guard(lock_);
        progress.push_back(status);
        calls.push_back("ReportProgress");
        return 0x00000043;
    }
    HRESULT STDMETHODCALLTYPE ReportData(DWORD, ULONG, ULONG) override
    {
        return Called("ReportData");
    }
    HRESULT STDMETHODCALLTYPE ReportResult(HRESULT, DWORD, LPCWSTR) override
    {
        return Called("ReportResult");
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override
    {
        return Called("GetBindInfo");
    }
    HRESULT STDMETHODCALLTYPE GetBindString(ULONG, LPOLESTR*, ULONG, ULONG*) override
    {
        return Called("GetBindString");
    }
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** object) override
    {
        std::lock_guard guard(lock_);
        services.push_back(service);
        if (service == IID_IHttpNegotiate && negotiate)
            return negotiate->QueryInterface(iid, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard guard(lock_);
        return calls;
    }

    rt::ComPtr<TRecordingNegotiate> negotiate; // nil: the browser has no negotiation
    std::vector<ULONG> progress;
    std::vector<GUID> services;
    std::vector<std::string> calls;

private:
    HRESULT Called(const char* name)
    {
        std::lock_guard guard(lock_);
        calls.push_back(name);
        return 0x00000044;
    }

    bool withServices_;
    std::mutex lock_;

public:
    // Withholding the service provider.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!withServices_ && iid == IID_IServiceProvider) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return TInterfacedObject::QueryInterface(iid, object);
    }
};

// An outer object that counts what reaches it and lets the aggregated wrapper answer the rest.
class TCountingOuter : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        ++queries;
        if (iid == IID_IUnknown) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return inner != nullptr ? inner->QueryInterface(iid, object) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++addRefs; }
    ULONG STDMETHODCALLTYPE Release() override { return ++releases; }

    IUnknown* inner = nullptr; // the wrapper's own unknown
    std::atomic<int> queries{0};
    std::atomic<int> addRefs{0};
    std::atomic<int> releases{0};
};
