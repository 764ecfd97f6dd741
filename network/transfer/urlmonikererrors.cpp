#include "network/transfer/urlmonikererrors.h"

#include "runtime/text/sysutils.h"

EUrlMonikerCOMError::EUrlMonikerCOMError(const char* className, HRESULT resultCode)
    : EUrlMonikerError(
          rt::Format("%s with result code $%.8x", {className, static_cast<uint32_t>(resultCode)})),
      resultCode_(resultCode)
{
}

EUMkBindFailed::EUMkBindFailed(HRESULT resultCode, int statusCode)
    : EUrlMonikerCOMError(
          rt::Format("%s with result code $%.8x and status code %d",
                     {"EUMkBindFailed", static_cast<uint32_t>(resultCode), statusCode}),
          resultCode),
      statusCode_(statusCode)
{
}
