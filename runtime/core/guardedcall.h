// A call into code of another maker (a mail provider, say) that may fault: the fault ends the
// call instead of the process. The compiler has no handler for a structured exception, so the
// call goes through a small routine of the x64 build whose unwind entry carries a handler of its
// own: for a structured exception (an access violation, a division by zero, an exception of
// another language's runtime) that reaches the routine's frame unhandled, the handler unwinds the
// frames above it through the platform and lands at the routine's end, which answers the
// exception's code. Exceptions of this program's own C++ code pass on to their catch.
//
// Unwinding skips the cleanups of this program's C++ frames between the fault and the routine
// (the compiler's handler leaves structured exceptions alone): what runs inside the guard calls
// the foreign code and keeps nothing that needs cleaning up.
//
// Only x64 has such a routine (a 32-bit target's exceptions are not table-based): built for
// another target, the call is made unguarded, and a fault goes on as without it.
#pragma once

#include <windows.h>

#include <type_traits>

namespace rt {

using TGuardedProc = void (*)(void* context);

// Calls proc(context); 0 when it returned, else the code of the structured exception that ended
// it.
DWORD CallGuarded(TGuardedProc proc, void* context);

// The same for a callable without arguments.
template <class F> DWORD CallGuarded(F&& action)
{
    using TAction = std::remove_reference_t<F>;
    return CallGuarded([](void* context) { (*static_cast<TAction*>(context))(); },
                       const_cast<void*>(static_cast<const void*>(&action)));
}

} // namespace rt
