// The system's URL-moniker library, bound by name on first use, and the small helpers the HTTP
// client hands to it: task-memory string copies, the library's version, the form-variable joiner.
#pragma once

#include "runtime/lists/stringlist.h"

#include <urlmon.h>

#include <cstdint>
#include <optional>
#include <string>

// E_NOTIMPL when the library or the export is missing. Out-arguments are cleared first.
HRESULT UrlMonIsValidURL(IBindCtx* bindCtx, const std::wstring& url, DWORD reserved);
HRESULT UrlMonCreateURLMoniker(IMoniker* context, const std::wstring& url, IMoniker** moniker);
HRESULT UrlMonCreateAsyncBindCtx(DWORD reserved, IBindStatusCallback* callback,
                                 IEnumFORMATETC* formats, IBindCtx** bindCtx);

// True when the export can be bound.
bool UrlMonIsValidURLSupported();
bool UrlMonCreateURLMonikerSupported();
bool UrlMonCreateAsyncBindCtxSupported();
// All three are there.
bool UrlMonikersSupported();
// Test seam: what UrlMonikersSupported answers (empty: ask the library), so that a system
// without URL monikers can be stood for. Returns what it replaced.
std::optional<bool> SetUrlMonikersSupportedOverride(std::optional<bool> supported);

// A copy in COM task memory (with its terminating zero) that the system frees; nullptr when the
// allocation fails. The 8-bit form converts from the system code page first.
wchar_t* TaskMemWideCopy(const std::wstring& text);
wchar_t* TaskMemStringCopy(const std::string& text);

// The packed file version of the URL-moniker library (major in the high word, minor in the low
// word), read from the file's version resource at every call; 0 when there is none.
uint32_t GetUrlmonVersion();

// "a=1&b=x y": items in list order, nothing escaped; empty for an empty list.
std::string JoinFormVars(const rt::TStrings& vars);
