// Exception classes of the in-house runtime. Every error raised by the system derives from
// Exception; ClassName() gives the class name as error texts, logs and error records print it.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

namespace rt {

class Exception : public std::exception {
public:
    explicit Exception(std::string message = {}) : message_(std::move(message)) {}
    ~Exception() override = default;

    const std::string& Message() const { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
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
    EOSError(std::string message, DWORD code) : Exception(std::move(message)), code_(code) {}
    const char* ClassName() const override { return "EOSError"; }
    DWORD ErrorCode() const { return code_; }

private:
    DWORD code_;
};

class EInOutError : public Exception {
public:
    EInOutError(std::string message, int code) : Exception(std::move(message)), code_(code) {}
    const char* ClassName() const override { return "EInOutError"; }
    int ErrorCode() const { return code_; }

private:
    int code_;
};

RT_DECLARE_EXCEPTION(EOleError, Exception);

class EOleSysError : public EOleError {
public:
    EOleSysError(std::string message, HRESULT code) : EOleError(std::move(message)), code_(code) {}
    const char* ClassName() const override { return "EOleSysError"; }
    HRESULT ErrorCode() const { return code_; }

private:
    HRESULT code_;
};

// The system's text for a Windows error code (FormatMessage), without the trailing line end.
std::string SysErrorMessage(DWORD code);
// Raises EOSError for the code ("System Error.  Code: %d." CR LF message). An operation names what
// failed where the caller knows more than the code ("Creating the utility window"); the message
// then begins with it and ": ".
[[noreturn]] void RaiseLastOSError(DWORD code, std::string_view operation = {});
[[noreturn]] void RaiseLastOSError(std::string_view operation);
[[noreturn]] void RaiseLastOSError();
// Raises EOleSysError when the result is a failure code (the system's text, after the operation
// and ": " when one is given); returns it otherwise.
HRESULT OleCheck(HRESULT result, std::string_view operation = {});
// Raises the silent EAbort.
[[noreturn]] void Abort();

}  // namespace rt
