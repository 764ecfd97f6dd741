#include "runtime/core/guardedcall.h"

#if defined(__x86_64__)

extern "C" {
DWORD NexoraGuardedCall(rt::TGuardedProc proc, void* context);
EXCEPTION_DISPOSITION NexoraGuardedCallHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                               CONTEXT* context, DISPATCHER_CONTEXT* dispatch);
}

// The routine's frame: the callee's 32 bytes of shadow space and 8 that keep the stack aligned.
// Its unwind entry names the handler, whose data is the landing's address relative to the image.
// The instruction after the call is no epilogue, so that unwinding from the return address goes
// by the prologue's entry. At the landing the platform has put the handler's answer into eax.
asm(R"(
    .text
    .p2align 4
    .globl NexoraGuardedCall
    .def NexoraGuardedCall; .scl 2; .type 32; .endef
    .seh_proc NexoraGuardedCall
NexoraGuardedCall:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
.LNexoraGuardedCallLanding:
    addq $40, %rsp
    ret
    .seh_handler NexoraGuardedCallHandler, @except, @unwind
    .seh_handlerdata
    .rva .LNexoraGuardedCallLanding
    .text
    .seh_endproc
)");

// Called by the platform for each exception that reaches the routine's frame unhandled, and again
// while frames are unwound past it.
extern "C" EXCEPTION_DISPOSITION NexoraGuardedCallHandler(EXCEPTION_RECORD* record,
                                                          void* establisherFrame, CONTEXT* context,
                                                          DISPATCHER_CONTEXT* dispatch)
{
    // This program's own C++ exceptions travel as structured exceptions of the compiler's codes
    // ("GCC" and the throw, unwind and forced-unwind bits): they go on to their catch further out.
    constexpr DWORD compilerCodeMask = ~DWORD(0x03000000);
    constexpr DWORD compilerCode = 0x20474343;
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
        (record->ExceptionCode & compilerCodeMask) == compilerCode)
        return ExceptionContinueSearch;
    const DWORD landing = *static_cast<const DWORD*>(dispatch->HandlerData);
    // Runs the unwind handlers of the frames above the routine and resumes at the landing with
    // the code as the routine's answer; it does not come back.
    RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(dispatch->ImageBase + landing), record,
                reinterpret_cast<void*>(static_cast<ULONG_PTR>(record->ExceptionCode)), context,
                dispatch->HistoryTable);
    return ExceptionContinueSearch;
}

DWORD rt::CallGuarded(TGuardedProc proc, void* context)
{
    return NexoraGuardedCall(proc, context);
}

#else

DWORD rt::CallGuarded(TGuardedProc proc, void* context)
{
    proc(context);
    return 0;
}

#endif
