// The HTTP client's exception family. The COM errors keep the result code (and the bind failure
// the HTTP status) as fields, so callers can tell a 304 or a timeout from other failures.
#pragma once

#include "foundation/core/exceptions.h"
#include "network/transfer/monikers.h"

#include <windows.h>

RT_DECLARE_EXCEPTION(EUrlMonikerError, EStreamMonikerException);
// "URL monikers are not supported on this system."
RT_DECLARE_EXCEPTION(EUrlMonikerNotSupported, EUrlMonikerError);
// "Invalid URL: <text>"
RT_DECLARE_EXCEPTION(EUMkInvalidURL, EUrlMonikerError);

// "<class name> with result code $XXXXXXXX"
class EUrlMonikerCOMError : public EUrlMonikerError {
public:
    explicit EUrlMonikerCOMError(HRESULT resultCode)
        : EUrlMonikerCOMError("EUrlMonikerCOMError", resultCode)
    {
    }
    const char* ClassName() const override { return "EUrlMonikerCOMError"; }
    HRESULT ResultCode() const { return resultCode_; }

protected:
    // Descendants pass their own name: a base constructor cannot ask for it virtually.
    EUrlMonikerCOMError(const char* className, HRESULT resultCode);
    EUrlMonikerCOMError(std::string message, HRESULT resultCode)
        : EUrlMonikerError(std::move(message)), resultCode_(resultCode)
    {
    }

private:
    HRESULT resultCode_;
};

#define UMK_DECLARE_COM_ERROR(Name)                                                                \
    class Name : public EUrlMonikerCOMError {                                                      \
    public:                                                                                        \
        explicit Name(HRESULT resultCode) : EUrlMonikerCOMError(#Name, resultCode) {}              \
        const char* ClassName() const override { return #Name; }                                   \
    }

UMK_DECLARE_COM_ERROR(EUMkCreateMonikerFailed);
UMK_DECLARE_COM_ERROR(EUMkCreateBindCtxFailed);
UMK_DECLARE_COM_ERROR(EUMkCancelFailed);

// "EUMkBindFailed with result code $XXXXXXXX and status code N"
class EUMkBindFailed : public EUrlMonikerCOMError {
public:
    EUMkBindFailed(HRESULT resultCode, int statusCode);
    const char* ClassName() const override { return "EUMkBindFailed"; }
    int StatusCode() const { return statusCode_; }

private:
    int statusCode_;
};

// The watchdog's errors (EUMkTimeoutThreadError, EUMkTimeoutThreadCantCreateEvent) are declared
// with the foundation's exception family.
