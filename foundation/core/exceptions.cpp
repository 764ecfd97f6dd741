#include "foundation/core/exceptions.h"

#include "runtime/text/sysutils.h"

EQPXWindowsError::EQPXWindowsError(const char* className, int32_t code)
    : EQPXException(std::string(className) + " (Error Code: " + std::to_string(code) + ")"),
      errorCode_(code)
{
}

int32_t EQPXWindowsError::LastErrorCode()
{
    return static_cast<int32_t>(GetLastError());
}

EQPXWindowsError EQPXWindowsError::CreateLastError()
{
    return EQPXWindowsError(LastErrorCode());
}

EQPXRegistryWindowsError::EQPXRegistryWindowsError(int32_t code)
    : EQPXRegistryWindowsError(code, TRegistryErrorContext{})
{
}

EQPXRegistryWindowsError::EQPXRegistryWindowsError(int32_t code, TRegistryErrorContext context)
    : EQPXRegistryException("Registry Windows error (ErrorCode: " + std::to_string(code) + ")"),
      errorCode_(code), context_(std::move(context))
{
}

EFilesystemStorageError::EFilesystemStorageError(HRESULT code)
    : EQPXException(
          rt::Format("%s ($%.8x)", {"EFilesystemStorageError", static_cast<uint32_t>(code)})),
      errorCode_(code)
{
}
