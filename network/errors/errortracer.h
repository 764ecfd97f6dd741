// The exception tracer behind error reporting: it keeps, per thread, the call stack and registers
// of the last exception raised (a vectored handler sees every exception before any handler
// runs), hands exceptions that nothing handled to the registered filters, and calls a last-chance
// hook for a fault that would otherwise end the process unseen.
#pragma once

#include "runtime/com/com.h"
#include "runtime/lists/stringlist.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

// A filter of unhandled exceptions. The first filter that answers 0 takes the exception: no
// further filter and nothing else of the tracer runs for it.
RT_INTERFACE(IExcMagicFilter, IUnknown, "5B0E7C31-9A2D-4F68-8C1E-3D7A2B9F4E10")
{
    virtual LONG STDMETHODCALLTYPE ExceptionHandle(const std::exception* exceptionObject,
                                                   const char* message, rt::TStrings* registers,
                                                   rt::TStrings* callStack) = 0;
    virtual LONG STDMETHODCALLTYPE ExceptionLog(const std::exception* exceptionObject,
                                                const char* message) = 0;
    virtual LONG STDMETHODCALLTYPE ExceptionMessage(const std::exception* exceptionObject,
                                                    const char* message) = 0;
};

class TExceptionTracer {
public:
    using TLastChanceHook =
        std::function<void(const std::exception* exceptionObject, const CONTEXT& context)>;

    TExceptionTracer() = default;
    ~TExceptionTracer();
    TExceptionTracer(const TExceptionTracer&) = delete;
    TExceptionTracer& operator=(const TExceptionTracer&) = delete;

    // The vectored handler that remembers where exceptions were raised, the process's
    // unhandled-exception filter and the application's exception event. Once per process.
    void Install();

    void RegisterFilter(IExcMagicFilter* filter);
    void UnregisterFilter(IExcMagicFilter* filter);
    // A disabled filter is passed over (while its own dialog is up, say).
    void SetFilterEnabled(IExcMagicFilter* filter, bool enabled);
    void SetLastChanceHook(TLastChanceHook hook) { lastChanceHook_ = std::move(hook); }

    int MaxCallStackDepth() const { return maxCallStackDepth_; }
    void SetMaxCallStackDepth(int depth);

    // An exception that nothing handled, on the thread that raised it: the filters get its
    // message with the call stack and registers recorded when it was raised. False when no
    // enabled filter took it.
    bool ReportException(std::exception_ptr error);
    // A fault (no C++ exception object) with its context: the filters, then the last-chance
    // hook.
    bool ReportFault(const EXCEPTION_RECORD& record, const CONTEXT& context);

    // The call stack and registers recorded for the calling thread's last raised exception.
    void GetLastRaiseInfo(rt::TStrings& callStack, rt::TStrings& registers) const;

private:
    bool CallFilters(const std::exception* object, const std::string& message,
                     rt::TStrings& registers, rt::TStrings& callStack);

    struct TEntry {
        rt::ComPtr<IExcMagicFilter> filter;
        bool enabled = true;
    };
    std::vector<TEntry> filters_;
    TLastChanceHook lastChanceHook_;
    int maxCallStackDepth_ = 250;
    void* vectoredHandler_ = nullptr;
};

TExceptionTracer& GetExceptionTracer();

// "Access violation (C0000005)" and the like for a fault's code.
std::string ExceptionCodeText(DWORD code);
