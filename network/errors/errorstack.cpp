#include "network/errors/errorstack.h"

#include "runtime/text/sysutils.h"

#include <dbghelp.h>

#include <mutex>

namespace {

// dbghelp is not thread-safe; one lock serialises the symbol calls of the process.
std::mutex& SymbolLock()
{
    static std::mutex lock;
    return lock;
}

bool EnsureSymbols()
{
    static bool initialised = false;
    static bool tried = false;
    if (!tried) {
        tried = true;
        SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS);
        initialised = SymInitialize(GetCurrentProcess(), nullptr, TRUE) != FALSE;
    }
    return initialised;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string FormatCodeAddress(uintptr_t address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(address), &module))
        return "0x" + rt::IntToHex(static_cast<uint64_t>(address), sizeof(void*) * 2);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, sizeof(path));
    std::string text =
        BaseName(path) + "+0x" +
        rt::IntToHex(static_cast<uint64_t>(address - reinterpret_cast<uintptr_t>(module)), 1);
    std::lock_guard<std::mutex> guard(SymbolLock());
    if (EnsureSymbols()) {
        alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 256] = {};
        auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
        symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
        symbol->MaxNameLen = 255;
        DWORD64 displacement = 0;
        if (SymFromAddr(GetCurrentProcess(), address, &displacement, symbol) && symbol->NameLen > 0)
            text += " (" + std::string(symbol->Name) + "+0x" + rt::IntToHex(displacement, 1) + ")";
    }
    return text;
}

std::vector<uintptr_t> CaptureStackAddresses(int skip, int maxDepth)
{
    std::vector<void*> frames(static_cast<size_t>(maxDepth));
    const USHORT count = RtlCaptureStackBackTrace(
        static_cast<DWORD>(skip + 1), static_cast<DWORD>(maxDepth), frames.data(), nullptr);
    std::vector<uintptr_t> result;
    for (USHORT i = 0; i < count; ++i)
        result.push_back(reinterpret_cast<uintptr_t>(frames[i]));
    return result;
}

std::vector<uintptr_t> WalkContextStack(const CONTEXT& context, int maxDepth)
{
    std::vector<uintptr_t> result;
#if defined(_M_X64) || defined(__x86_64__)
    CONTEXT current = context;
    while (static_cast<int>(result.size()) < maxDepth && current.Rip != 0) {
        result.push_back(static_cast<uintptr_t>(current.Rip));
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(current.Rip, &imageBase, nullptr);
        if (function == nullptr) {
            // A leaf function: the return address is on top of the stack.
            if (current.Rsp == 0)
                break;
            current.Rip = *reinterpret_cast<DWORD64*>(current.Rsp);
            current.Rsp += 8;
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisherFrame = 0;
        const DWORD64 previousRsp = current.Rsp;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, current.Rip, function, &current,
                         &handlerData, &establisherFrame, nullptr);
        if (current.Rsp <= previousRsp && current.Rip != 0)
            break; // no progress: a damaged stack
    }
#else
    // The 32-bit build walks with dbghelp from the frame pointer.
    CONTEXT current = context;
    STACKFRAME64 frame{};
    frame.AddrPC.Offset = current.Eip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = current.Ebp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = current.Esp;
    frame.AddrStack.Mode = AddrModeFlat;
    std::lock_guard<std::mutex> guard(SymbolLock());
    EnsureSymbols();
    while (static_cast<int>(result.size()) < maxDepth &&
           StackWalk64(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(), &frame,
                       &current, nullptr, SymFunctionTableAccess64, SymGetModuleBase64, nullptr) &&
           frame.AddrPC.Offset != 0)
        result.push_back(static_cast<uintptr_t>(frame.AddrPC.Offset));
#endif
    return result;
}

void RenderCallStack(const std::vector<uintptr_t>& addresses, rt::TStrings& lines)
{
    for (uintptr_t address : addresses)
        lines.Add(FormatCodeAddress(address));
}

void RenderRegisters(const CONTEXT& context, rt::TStrings& lines)
{
    auto add = [&lines](const char* name, uint64_t value, int digits) {
        lines.Add(std::string(name) + "=" + rt::IntToHex(value, digits));
    };
#if defined(_M_X64) || defined(__x86_64__)
    add("RAX", context.Rax, 16);
    add("RBX", context.Rbx, 16);
    add("RCX", context.Rcx, 16);
    add("RDX", context.Rdx, 16);
    add("RSI", context.Rsi, 16);
    add("RDI", context.Rdi, 16);
    add("RBP", context.Rbp, 16);
    add("RSP", context.Rsp, 16);
    add("R8", context.R8, 16);
    add("R9", context.R9, 16);
    add("R10", context.R10, 16);
    add("R11", context.R11, 16);
    add("R12", context.R12, 16);
    add("R13", context.R13, 16);
    add("R14", context.R14, 16);
    add("R15", context.R15, 16);
    add("RIP", context.Rip, 16);
    add("EFLAGS", context.EFlags, 8);
#else
    add("EAX", context.Eax, 8);
    add("EBX", context.Ebx, 8);
    add("ECX", context.Ecx, 8);
    add("EDX", context.Edx, 8);
    add("ESI", context.Esi, 8);
    add("EDI", context.Edi, 8);
    add("EBP", context.Ebp, 8);
    add("ESP", context.Esp, 8);
    add("EIP", context.Eip, 8);
    add("EFLAGS", context.EFlags, 8);
#endif
}
