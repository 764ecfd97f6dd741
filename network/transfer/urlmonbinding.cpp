#include "network/transfer/urlmonbinding.h"

#include "foundation/system/dllproc.h"
#include "foundation/system/versioninfo.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <cstring>

namespace {

constexpr const char* UrlmonLibrary = "URLMON.DLL";

// Shared by the three exports: LoadDllProcOnce publishes the handle and each address atomically.
// The library stays loaded from its first use to the end of the process. Let go of at the end
// (a static object's destructor runs before the process ends), it closes the system's sessions
// and WinINet reads to the end whatever a server still sends on a connection left open, without
// end for a body that never ends, under the loader lock: the process could not end.
void* volatile urlmonHandle = nullptr;
void* volatile isValidURLProc = nullptr;
void* volatile createURLMonikerProc = nullptr;
void* volatile createAsyncBindCtxProc = nullptr;

using TIsValidURL = HRESULT(WINAPI*)(IBindCtx*, LPCWSTR, DWORD);
using TCreateURLMoniker = HRESULT(WINAPI*)(IMoniker*, LPCWSTR, IMoniker**);
using TCreateAsyncBindCtx = HRESULT(WINAPI*)(DWORD, IBindStatusCallback*, IEnumFORMATETC*,
                                             IBindCtx**);

bool Bind(const char* name, void* volatile& cell)
{
    return LoadDllProcOnce(UrlmonLibrary, urlmonHandle, name, cell);
}

} // namespace

HRESULT UrlMonIsValidURL(IBindCtx* bindCtx, const std::wstring& url, DWORD reserved)
{
    if (!Bind("IsValidURL", isValidURLProc))
        return E_NOTIMPL;
    return reinterpret_cast<TIsValidURL>(isValidURLProc)(bindCtx, url.c_str(), reserved);
}

HRESULT UrlMonCreateURLMoniker(IMoniker* context, const std::wstring& url, IMoniker** moniker)
{
    if (moniker)
        *moniker = nullptr;
    if (!Bind("CreateURLMoniker", createURLMonikerProc))
        return E_NOTIMPL;
    return reinterpret_cast<TCreateURLMoniker>(createURLMonikerProc)(context, url.c_str(), moniker);
}

HRESULT UrlMonCreateAsyncBindCtx(DWORD reserved, IBindStatusCallback* callback,
                                 IEnumFORMATETC* formats, IBindCtx** bindCtx)
{
    if (bindCtx)
        *bindCtx = nullptr;
    if (!Bind("CreateAsyncBindCtx", createAsyncBindCtxProc))
        return E_NOTIMPL;
    return reinterpret_cast<TCreateAsyncBindCtx>(createAsyncBindCtxProc)(reserved, callback,
                                                                         formats, bindCtx);
}

bool UrlMonIsValidURLSupported()
{
    return Bind("IsValidURL", isValidURLProc);
}
bool UrlMonCreateURLMonikerSupported()
{
    return Bind("CreateURLMoniker", createURLMonikerProc);
}
bool UrlMonCreateAsyncBindCtxSupported()
{
    return Bind("CreateAsyncBindCtx", createAsyncBindCtxProc);
}

namespace {

rt::TSeam<std::optional<bool>> supportedOverride;

} // namespace

bool UrlMonikersSupported()
{
    if (const std::optional<bool> supported = supportedOverride.Get())
        return *supported;
    return UrlMonIsValidURLSupported() && UrlMonCreateURLMonikerSupported() &&
           UrlMonCreateAsyncBindCtxSupported();
}

std::optional<bool> SetUrlMonikersSupportedOverride(std::optional<bool> supported)
{
    return supportedOverride.Set(supported);
}

wchar_t* TaskMemWideCopy(const std::wstring& text)
{
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (copy)
        std::memcpy(copy, text.c_str(), bytes);
    return copy;
}

wchar_t* TaskMemStringCopy(const std::string& text)
{
    return TaskMemWideCopy(rt::AnsiToWide(text));
}

uint32_t GetUrlmonVersion()
{
    return GetFileMajorMinorVersion(UrlmonLibrary);
}

std::string JoinFormVars(const rt::TStrings& vars)
{
    std::string joined;
    for (int i = 0; i < vars.Count(); ++i) {
        if (i > 0)
            joined += '&';
        joined += vars.Strings(i);
    }
    return joined;
}
