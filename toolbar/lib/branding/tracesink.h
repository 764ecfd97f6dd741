// The toolbar's only diagnostic output: one line of text with a level (0 or 1) to an outside
// trace server, a COM object a developer may register to watch the toolbar. Without one, tracing
// costs one failed creation per process.
#pragma once

#include "runtime/com/com.h"

#include <string>

// The trace server's interface: the dispatch operations, then one trace call.
RT_INTERFACE(IToolbarDebugger, IDispatch, "088FDF35-2DC0-46E2-9616-6B9DC5656560")
{
    virtual HRESULT STDMETHODCALLTYPE Trace(LONG level, BSTR text) = 0;
};

namespace toolbarlib {

inline constexpr CLSID CLSID_CoToolbarDebuggerClass =
    rt::detail::ParseGuid("3FD80551-3DA9-4AF4-BD4B-9F32F67F38B7");
// A live server answers E_NOINTERFACE for this interface; anything else means it has gone.
inline constexpr IID IID_TraceServerProbe =
    rt::detail::ParseGuid("AAB80A65-8403-40CA-B9D1-5F7D5BAAD235");

// Sends the text, trimmed of blanks and control characters, at the level. Never raises: a
// failing server call is dropped. A thread without COM sends nothing.
void SendTraceMessage(int level, const std::wstring& text);
void SendTraceMessage(int level, const std::string& text);
// Releases the server; tracing stays off for the rest of the process.
void DisableTraceSink();
// Releases the server and forgets that creation was tried or tracing disabled, as a new load of
// the library starts (tests).
void FinalizeTraceSink();
// Releases the server (revoked from the global interface table, which calls into COM: never
// under the loader lock); the next line makes a new one unless tracing is disabled.
void ReleaseTraceServer();

} // namespace toolbarlib
