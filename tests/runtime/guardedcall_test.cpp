// The guarded call: a structured exception inside ends the call with its code and the program
// goes on; this program's own C++ exceptions pass through to their catch.
#include "runtime/core/guardedcall.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace guardedcall_test {

namespace {

int* volatile nowhere = nullptr;
volatile int zero = 0;

__attribute__((noinline)) void WriteThroughNull()
{
    *nowhere = 1;
}

__attribute__((noinline)) int DivideByZero()
{
    return 10 / zero;
}

struct TCleanup {
    std::string& trace;
    ~TCleanup() { trace += "cleanup;"; }
};

TEST(GuardedCall, AStructuredExceptionEndsTheCallWithItsCode)
{
    struct TCase {
        const char* name;
        void (*fault)();
        DWORD code;
    };
    for (const TCase& test : {
             TCase{"access violation", [] { WriteThroughNull(); }, EXCEPTION_ACCESS_VIOLATION},
             TCase{"division by zero", [] { (void)DivideByZero(); }, EXCEPTION_INT_DIVIDE_BY_ZERO},
             // Another language's runtime raising its exception through our frames.
             TCase{"foreign exception", [] { RaiseException(0xE06D7363, 0, 0, nullptr); },
                   0xE06D7363},
         }) {
        int before = 0, after = 0;
        EXPECT_EQ(rt::CallGuarded([&] {
                      ++before;
                      test.fault();
                      ++after;
                  }),
                  test.code)
            << test.name;
        EXPECT_EQ(before, 1) << test.name;
        EXPECT_EQ(after, 0) << test.name;
    }
    // A guard inside a guard takes its own fault; the outer call goes on and ends normally.
    DWORD inner = 0;
    int done = 0;
    EXPECT_EQ(rt::CallGuarded([&] {
                  inner = rt::CallGuarded([] { WriteThroughNull(); });
                  ++done;
              }),
              0u);
    EXPECT_EQ(inner, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(done, 1);
}

TEST(GuardedCall, ACppExceptionPassesThroughToItsCatch)
{
    std::string trace;
    try {
        TCleanup cleanup{trace};
        (void)rt::CallGuarded([] { throw std::runtime_error("provider said no"); });
        trace += "returned;";
    } catch (const std::runtime_error& e) {
        trace += std::string("caught ") + e.what();
    }
    EXPECT_EQ(trace, "cleanup;caught provider said no");
    // The guard is left as it was: a fault after it is still taken.
    EXPECT_EQ(rt::CallGuarded([] { WriteThroughNull(); }),
              static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

} // namespace

} // namespace guardedcall_test
