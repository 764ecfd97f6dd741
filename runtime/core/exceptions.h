// Exception classes of the in-house runtime. Every error raised by the system derives from
// Exception; ClassName() gives the class name as error texts, logs and error records print it.
#pragma once

#include <windows.h>

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace rt {

// Every exception remembers where it was made (the throw site, or the caller of the helper that
// raised it), so logs and traces can say where as well as what; the message stays as the user
// sees it.
class Exception : public std::exception {
public:
    explicit Exception(std::string message = {},
                       std::source_location where = std::source_location::current())
        : message_(std::move(message)), where_(where)
    {
    }
    ~Exception() override = default;

    const std::string& Message() const { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    const std::source_location& Where() const { return where_; }
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    std::source_location where_;
};

}  // namespace rt

// Declares an exception class that only adds its name. Use at namespace scope.
#define RT_DECLARE_EXCEPTION(Name, Base)                                                          \
    class Name : public Base {                                                                    \
    public:                                                                                       \
        using Base::Base;                                                                         \
        const char* ClassName() const override { return #Name; }                                  \
    }

namespace rt {

RT_DECLARE_EXCEPTION(EAbort, Exception);  // silent: never shown to the user
RT_DECLARE_EXCEPTION(EConvertError, Exception);
RT_DECLARE_EXCEPTION(EOutOfMemory, Exception);
RT_DECLARE_EXCEPTION(EAssertionFailed, Exception);
RT_DECLARE_EXCEPTION(EInvalidCast, Exception);
RT_DECLARE_EXCEPTION(EInvalidOperation, Exception);
RT_DECLARE_EXCEPTION(EInvalidPointer, Exception);
RT_DECLARE_EXCEPTION(EListError, Exception);
RT_DECLARE_EXCEPTION(EStringListError, Exception);
RT_DECLARE_EXCEPTION(EThread, Exception);
RT_DECLARE_EXCEPTION(EIntError, Exception);
RT_DECLARE_EXCEPTION(EDivByZero, EIntError);
RT_DECLARE_EXCEPTION(ERangeError, EIntError);
RT_DECLARE_EXCEPTION(EIntOverflow, EIntError);
RT_DECLARE_EXCEPTION(EMathError, Exception);
RT_DECLARE_EXCEPTION(EZeroDivide, EMathError);
RT_DECLARE_EXCEPTION(EOverflow, EMathError);
RT_DECLARE_EXCEPTION(EInvalidOp, EMathError);

// Streams and filers.
RT_DECLARE_EXCEPTION(EStreamError, Exception);
RT_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
RT_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);
RT_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);
RT_DECLARE_EXCEPTION(EFilerError, EStreamError);
RT_DECLARE_EXCEPTION(EReadError, EFilerError);
RT_DECLARE_EXCEPTION(EWriteError, EFilerError);
RT_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
RT_DECLARE_EXCEPTION(EResNotFound, Exception);

// Graphics (raised by the forms layer).
RT_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
RT_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
RT_DECLARE_EXCEPTION(EOutOfResources, Exception);

// Variants.
RT_DECLARE_EXCEPTION(EVariantError, Exception);
RT_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
RT_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError);
RT_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
RT_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError);
RT_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError);
RT_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError);
RT_DECLARE_EXCEPTION(EVariantNotImplError, EVariantError);
RT_DECLARE_EXCEPTION(EVariantInvalidNullOpError, EVariantError);
RT_DECLARE_EXCEPTION(EVariantUnexpectedError, EVariantError);

// Windows errors keep their code.
class EOSError : public Exception {
public:
    EOSError(std::string message, DWORD code,
             std::source_location where = std::source_location::current())
        : Exception(std::move(message), where), code_(code)
    {
    }
    const char* ClassName() const override { return "EOSError"; }
    DWORD ErrorCode() const { return code_; }

private:
    DWORD code_;
};

class EInOutError : public Exception {
public:
    EInOutError(std::string message, int code,
                std::source_location where = std::source_location::current())
        : Exception(std::move(message), where), code_(code)
    {
    }
    const char* ClassName() const override { return "EInOutError"; }
    int ErrorCode() const { return code_; }

private:
    int code_;
};

RT_DECLARE_EXCEPTION(EOleError, Exception);

class EOleSysError : public EOleError {
public:
    EOleSysError(std::string message, HRESULT code,
                 std::source_location where = std::source_location::current())
        : EOleError(std::move(message), where), code_(code)
    {
    }
    const char* ClassName() const override { return "EOleSysError"; }
    HRESULT ErrorCode() const { return code_; }

private:
    HRESULT code_;
};

// The system's text for a Windows error code (FormatMessage), without the trailing line end.
std::string SysErrorMessage(DWORD code);
// Raises EOSError for the code ("System Error.  Code: %d." CR LF message). The operation names
// what failed ("Creating the utility window"); the message begins with it and ": ". The error
// records the caller's file and line.
[[noreturn]] void RaiseLastOSError(DWORD code, std::string_view operation,
                                   std::source_location where = std::source_location::current());
[[noreturn]] void RaiseLastOSError(std::string_view operation,
                                   std::source_location where = std::source_location::current());
// Raises EOleSysError when the result is a failure code (the system's text, after the operation
// and ": "), recording the caller's file and line; returns the result otherwise.
HRESULT OleCheck(HRESULT result, std::string_view operation,
                 std::source_location where = std::source_location::current());
// Raises the silent EAbort.
[[noreturn]] void Abort(std::source_location where = std::source_location::current());

// Describing and translating what a handler caught. Call these only inside a catch block (or
// with an exception_ptr): they rethrow to find the exception's type.
//
// "EClassName: message (at folder/file.cpp:123)" for the system's exceptions; the standard
// library's what() text for others; "unknown exception" for anything else.
std::string DescribeCurrentException();
std::string DescribeException(const std::exception_ptr& error);
// The file and line an exception of the system's records, relative to the source tree
// ("runtime/streams/streams.cpp:44"); empty when it has none.
std::string DescribeWhere(const std::source_location& where);
// The HRESULT that tells a COM caller what the caught exception was: a COM error's own code, a
// Windows error's code as an HRESULT, E_OUTOFMEMORY for memory exhaustion, E_ABORT for the
// silent abort; the fallback for anything else.
HRESULT ResultFromCaughtException(HRESULT fallback = E_FAIL);

}  // namespace rt
