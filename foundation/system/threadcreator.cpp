#include "foundation/system/threadcreator.h"

#include "forms/framework/application.h"
#include "runtime/core/exceptions.h"
#include "runtime/threads/threads.h"

#include <dbghelp.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace {

constexpr int kMaxFrames = 250;

std::mutex& StackLock()
{
    static std::mutex lock;
    return lock;
}

// Entries are replaced, never removed: a thread id reused later gets its new creator.
std::map<DWORD, std::string>& Stacks()
{
    static std::map<DWORD, std::string> stacks;
    return stacks;
}

TThreadDeathReporter& Reporter()
{
    static TThreadDeathReporter reporter;
    return reporter;
}

std::string SymbolName(HANDLE process, DWORD64 address)
{
    // The debug helper is not thread-safe, and loads its symbols once.
    static std::mutex lock;
    static bool ready = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!ready) {
        SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
        ready = SymInitialize(process, nullptr, TRUE) != FALSE;
        if (!ready)
            return {};
    }
    alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 256] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 255;
    DWORD64 displacement = 0;
    if (!SymFromAddr(process, address, &displacement, symbol))
        return {};
    char text[320];
    std::snprintf(text, sizeof text, " (%s+0x%llx)", symbol->Name,
                  static_cast<unsigned long long>(displacement));
    return text;
}

// The death is an assertion failure for whoever reports the application's exceptions (the
// exception tracer installs itself there); without one the debugger gets the text.
void ReportAsAssertionFailure(const std::string& text)
{
    const forms::TExceptionEvent handler = forms::Application().OnException;
    if (!handler) {
        OutputDebugStringA(text.c_str());
        return;
    }
    std::exception_ptr failure;
    try {
        throw rt::EAssertionFailed(text);
    } catch (const rt::EAssertionFailed&) {
        failure = std::current_exception();
    }
    handler(nullptr, failure);
}

} // namespace

std::string CaptureCallStackText(int skipFrames)
{
    void* frames[kMaxFrames];
    const USHORT count =
        RtlCaptureStackBackTrace(static_cast<DWORD>(skipFrames + 1), kMaxFrames, frames, nullptr);
    const HANDLE process = GetCurrentProcess();
    std::string text;
    for (USHORT i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(frames[i]);
        HMODULE module = nullptr;
        char path[MAX_PATH] = "?";
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(frames[i]), &module))
            GetModuleFileNameA(module, path, MAX_PATH);
        const char* name = path;
        for (const char* p = path; *p != '\0'; ++p)
            if (*p == '\\' || *p == '/')
                name = p + 1;
        char line[MAX_PATH + 40];
        std::snprintf(
            line, sizeof line, "%s+0x%llx", name,
            static_cast<unsigned long long>(address - reinterpret_cast<uintptr_t>(module)));
        if (!text.empty())
            text += "\r\n";
        text += line;
        text += SymbolName(process, address);
    }
    return text;
}

void RecordThreadCreatorStack(DWORD threadId)
{
    std::string stack = CaptureCallStackText(1);
    std::lock_guard<std::mutex> lock(StackLock());
    Stacks()[threadId] = std::move(stack);
}

std::string GetThreadCreatorStack(DWORD threadId)
{
    std::lock_guard<std::mutex> lock(StackLock());
    auto found = Stacks().find(threadId);
    return found != Stacks().end() ? found->second : std::string();
}

int IndexOfThreadCreatorStack(DWORD threadId)
{
    auto found = Stacks().find(threadId);
    return found != Stacks().end() ? static_cast<int>(std::distance(Stacks().begin(), found)) : -1;
}

std::string ThreadDeathText(DWORD threadId, const std::string& message)
{
    std::string text = "Exception caught in ThreadProc after TThread.Execute...Thread has died."
                       "\r\n\r\nException details:\r\n" +
                       message + "\r\n\r\n";
    const std::string stack = GetThreadCreatorStack(threadId);
    if (!stack.empty())
        text += "Thread Initialization context:\r\n" + stack + "\r\n";
    return text;
}

void SetThreadDeathReporter(TThreadDeathReporter reporter)
{
    Reporter() = std::move(reporter);
}

void InstallThreadCreatorHooks()
{
    rt::SetThreadHooks(&RecordThreadCreatorStack,
                       [](DWORD threadId, const std::exception_ptr& error) {
                           std::string message;
                           try {
                               std::rethrow_exception(error);
                           } catch (const rt::Exception& e) {
                               message = e.Message();
                           } catch (...) {
                               return; // only the system's own exceptions are reported
                           }
                           const std::string text = ThreadDeathText(threadId, message);
                           try {
                               if (Reporter())
                                   Reporter()(text);
                               else
                                   ReportAsAssertionFailure(text);
                           } catch (...) {
                               // The report is the last word of a dying thread.
                           }
                       });
}
