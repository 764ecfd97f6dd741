#include "network/errors/errortracer.h"

#include "forms/framework/application.h"
#include "network/errors/errorstack.h"
#include "runtime/core/exceptionparts.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <array>

namespace {

// Where the calling thread's last exception was raised. Fixed storage: the vectored handler may
// run while the heap is in an awkward state.
struct TRaiseInfo {
    std::array<uintptr_t, kMaxCallStackDepth> frames{};
    int count = 0;
    CONTEXT context{};
    bool valid = false;
};
thread_local TRaiseInfo lastRaise;
int raiseDepth = kMaxCallStackDepth;

LONG CALLBACK RememberRaise(EXCEPTION_POINTERS* pointers)
{
    // Debug output and thread naming are no errors.
    const DWORD code = pointers->ExceptionRecord->ExceptionCode;
    if (code == DBG_PRINTEXCEPTION_C || code == 0x4001000A || code == 0x406D1388)
        return EXCEPTION_CONTINUE_SEARCH;
    const std::vector<uintptr_t> frames = WalkContextStack(*pointers->ContextRecord, raiseDepth);
    lastRaise.count = static_cast<int>(std::min(frames.size(), lastRaise.frames.size()));
    std::copy_n(frames.begin(), lastRaise.count, lastRaise.frames.begin());
    lastRaise.context = *pointers->ContextRecord;
    lastRaise.valid = true;
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI UnhandledFault(EXCEPTION_POINTERS* pointers)
{
    GetExceptionTracer().ReportFault(*pointers->ExceptionRecord, *pointers->ContextRecord);
    return EXCEPTION_CONTINUE_SEARCH;
}

// The message the report shows, and the object the filters are handed (none for an exception
// that is no std::exception).
std::string MessageOf(std::exception_ptr error, const std::exception*& object)
{
    object = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        object = &e; // the exception_ptr keeps it alive
    } catch (...) {
        // No std::exception: there is no object to hand over and no message but this one.
        return "Unknown exception";
    }
    return rt::ExceptionParts(*object).Message;
}

} // namespace

TExceptionTracer::~TExceptionTracer()
{
    if (vectoredHandler_ != nullptr)
        RemoveVectoredExceptionHandler(vectoredHandler_);
}

void TExceptionTracer::Install()
{
    if (vectoredHandler_ != nullptr)
        return;
    vectoredHandler_ = AddVectoredExceptionHandler(1, RememberRaise);
    SetUnhandledExceptionFilter(UnhandledFault);
    forms::Application().OnException = [this](rt::TPersistent*, std::exception_ptr error) {
        if (!ReportException(error))
            forms::Application().ShowException(error);
    };
}

void TExceptionTracer::RegisterFilter(IExcMagicFilter* filter)
{
    filters_.push_back({rt::ComPtr<IExcMagicFilter>(filter), true});
}

void TExceptionTracer::UnregisterFilter(IExcMagicFilter* filter)
{
    std::erase_if(filters_, [filter](const TEntry& entry) { return entry.filter.Get() == filter; });
}

void TExceptionTracer::SetFilterEnabled(IExcMagicFilter* filter, bool enabled)
{
    for (TEntry& entry : filters_)
        if (entry.filter.Get() == filter)
            entry.enabled = enabled;
}

void TExceptionTracer::SetMaxCallStackDepth(int depth)
{
    maxCallStackDepth_ = std::clamp(depth, 1, kMaxCallStackDepth);
    raiseDepth = maxCallStackDepth_;
}

void TExceptionTracer::GetLastRaiseInfo(rt::TStrings& callStack, rt::TStrings& registers) const
{
    callStack.Clear();
    registers.Clear();
    if (!lastRaise.valid)
        return;
    RenderCallStack(std::vector<uintptr_t>(lastRaise.frames.begin(),
                                           lastRaise.frames.begin() + lastRaise.count),
                    callStack);
    RenderRegisters(lastRaise.context, registers);
}

bool TExceptionTracer::CallFilters(const std::exception* object, const std::string& message,
                                   rt::TStrings& registers, rt::TStrings& callStack)
{
    // A filter may unregister itself or others while it runs: work on a copy.
    const std::vector<TEntry> filters = filters_;
    for (const TEntry& entry : filters)
        if (entry.enabled &&
            entry.filter->ExceptionHandle(object, message.c_str(), &registers, &callStack) == 0)
            return true;
    return false;
}

bool TExceptionTracer::ReportException(std::exception_ptr error)
{
    const std::exception* object = nullptr;
    const std::string message = MessageOf(error, object);
    rt::TStringList callStack;
    rt::TStringList registers;
    GetLastRaiseInfo(callStack, registers);
    if (object != nullptr) {
        // Keep the object alive while the filters look at it.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return CallFilters(&e, message, registers, callStack);
        }
    }
    return CallFilters(nullptr, message, registers, callStack);
}

bool TExceptionTracer::ReportFault(const EXCEPTION_RECORD& record, const CONTEXT& context)
{
    rt::TStringList callStack;
    rt::TStringList registers;
    RenderCallStack(WalkContextStack(context, maxCallStackDepth_), callStack);
    RenderRegisters(context, registers);
    if (CallFilters(nullptr, ExceptionCodeText(record.ExceptionCode), registers, callStack))
        return true;
    if (lastChanceHook_)
        lastChanceHook_(nullptr, context);
    return false;
}

std::string ExceptionCodeText(DWORD code)
{
    const char* name = "Exception";
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        name = "Access violation";
        break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        name = "Division by zero";
        break;
    case EXCEPTION_STACK_OVERFLOW:
        name = "Stack overflow";
        break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        name = "Illegal instruction";
        break;
    default:
        break;
    }
    return std::string(name) + " (" + rt::IntToHex(static_cast<uint32_t>(code), 8) + ")";
}

TExceptionTracer& GetExceptionTracer()
{
    static TExceptionTracer tracer;
    return tracer;
}
