// The error helpers: where an error was made, how a caught one is described and translated.
#include "runtime/core/exceptions.h"

#include "runtime/core/exceptionparts.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace exceptions_test {

namespace {

template <typename F>
std::string Describe(F raise)
{
    try {
        raise();
    } catch (...) {
        return rt::DescribeCurrentException();
    }
    return "nothing raised";
}

template <typename F>
HRESULT Translate(F raise, HRESULT fallback = E_FAIL)
{
    try {
        raise();
    } catch (...) {
        return rt::ResultFromCaughtException(fallback);
    }
    return S_OK;
}

TEST(ErrorHelpersTest, RaisedErrorsNameTheirOperationAndTheCallersLine)
{
    const unsigned line = __LINE__ + 1;
    std::string text = Describe([] { rt::OleCheck(E_ACCESSDENIED, "Opening the key file"); });
    EXPECT_EQ(0u, text.find("EOleSysError: Opening the key file: ")) << text;
    EXPECT_NE(std::string::npos,
              text.find("(at tests/runtime/exceptions_test.cpp:" + std::to_string(line) + ")"))
        << text;

    text = Describe([] { rt::RaiseLastOSError(ERROR_FILE_NOT_FOUND, "Reading \"a.ini\""); });
    EXPECT_EQ(0u, text.find("EOSError: Reading \"a.ini\": System Error.  Code: 2.")) << text;
    EXPECT_NE(std::string::npos, text.find("exceptions_test.cpp:")) << text;

    // A plain throw records its own site too.
    text = Describe([] { throw rt::EConvertError("'x' is not a valid integer value"); });
    EXPECT_EQ(0u, text.find("EConvertError: 'x' is not a valid integer value (at tests/runtime/"))
        << text;
}

TEST(ErrorHelpersTest, ForeignExceptionsAreDescribedByTheirText)
{
    EXPECT_EQ("bad range", Describe([] { throw std::out_of_range("bad range"); }));
    EXPECT_EQ("unknown exception", Describe([] { throw 42; }));
    EXPECT_EQ("no exception", rt::DescribeException(nullptr));
}

// Texts whose field is the exception's message get the message alone.
TEST(ErrorHelpersTest, MessageAloneOfACaughtException)
{
    struct Case {
        const char* name;
        void (*raise)();
        const char* expected;
    };
    const Case cases[] = {
        {"own", [] { throw rt::EConvertError("kaboom"); }, "kaboom"},
        {"standard", [] { throw std::out_of_range("bad range"); }, "bad range"},
        {"foreign", [] { throw 42; }, "unknown exception"},
    };
    for (const Case& c : cases) {
        std::string message = "nothing raised";
        try {
            c.raise();
        } catch (...) {
            message = rt::CurrentExceptionMessage();
        }
        EXPECT_EQ(c.expected, message) << c.name;
    }
}

TEST(ErrorHelpersTest, CaughtExceptionsKeepTheirCode)
{
    struct Case {
        const char* name;
        void (*raise)();
        HRESULT expected;
    };
    const Case cases[] = {
        {"COM error", [] { rt::OleCheck(STG_E_FILENOTFOUND, "Opening"); }, STG_E_FILENOTFOUND},
        {"Windows error", [] { rt::RaiseLastOSError(ERROR_ACCESS_DENIED, "Writing"); },
         HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {"Windows error without a code", [] { rt::RaiseLastOSError(0, "Writing"); }, E_UNEXPECTED},
        {"out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"runtime's out of memory", [] { throw rt::EOutOfMemory("Out of memory"); }, E_OUTOFMEMORY},
        {"abort", [] { rt::Abort(); }, E_ABORT},
        {"other", [] { throw rt::EConvertError("x"); }, E_UNEXPECTED},
        {"foreign", [] { throw 1; }, E_UNEXPECTED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Translate(c.raise, E_UNEXPECTED)) << c.name;
    // Outside a handler there is nothing to translate.
    EXPECT_EQ(E_FAIL, rt::ResultFromCaughtException(E_FAIL));
}

TEST(ErrorHelpersTest, PartsOfACaughtException)
{
    const unsigned line = __LINE__ + 1;
    rt::TExceptionParts parts = rt::ExceptionParts(std::make_exception_ptr(rt::EListError("gone")));
    EXPECT_TRUE(parts.Known);
    EXPECT_EQ("EListError", parts.ClassName);
    EXPECT_EQ("gone", parts.Message);
    EXPECT_EQ("tests/runtime/exceptions_test.cpp:" + std::to_string(line), parts.Where);

    parts = rt::ExceptionParts(std::make_exception_ptr(std::out_of_range("bad range")));
    EXPECT_TRUE(parts.Known);
    EXPECT_EQ("std::out_of_range", parts.ClassName);
    EXPECT_EQ("bad range", parts.Message);
    EXPECT_EQ("", parts.Where);

    for (const std::exception_ptr& error : {std::make_exception_ptr(42), std::exception_ptr()}) {
        parts = rt::ExceptionParts(error);
        EXPECT_FALSE(parts.Known);
        EXPECT_EQ("", parts.ClassName + parts.Message + parts.Where);
    }
}

}  // namespace

}  // namespace exceptions_test
