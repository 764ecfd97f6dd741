// Errors of the MAPI readers: every checked MAPI result that failed becomes an
// EQPXMapiErrorWithCode whose message explains the code.
#pragma once

#include "foundation/core/exceptions.h"

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <string>

class EQPXMapiError : public EQPXException {
public:
    using EQPXException::EQPXException;
    const char* ClassName() const override { return "EQPXMapiError"; }
};

class EQPXMapiErrorWithCode : public EQPXMapiError {
public:
    // Source is the object that failed (session, property object or service administration);
    // it is asked for the text of an extended error.
    explicit EQPXMapiErrorWithCode(HRESULT code, IUnknown* source = nullptr);
    const char* ClassName() const override { return "EQPXMapiErrorWithCode"; }
    uint32_t ErrorCode() const { return errorCode_; }

private:
    uint32_t errorCode_;
};

// Raises EQPXMapiErrorWithCode for a failed (negative) result; warnings pass.
void CheckMapiResult(HRESULT result, IUnknown* source = nullptr);
std::string GetMapiErrorText(HRESULT code, IUnknown* source = nullptr);
