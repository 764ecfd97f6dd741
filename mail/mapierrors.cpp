#include "mail/mapierrors.h"

#include "mail/mapiapi.h"
#include "mail/mapidefs.h"

#include <cstdio>

namespace {

struct TErrorText {
    uint32_t code;
    const char* text;
};

// The texts are shown to users and written to logs as they are.
constexpr TErrorText errorTexts[] = {
    {1, "User aborted"},
    {2, "General MAPI failure"},
    {3, "Login failure"},
    {5, "Insuffisient memory"},
    {8, "The user had too many sessions open simultaneously. No session handle was returned."},
    {9, "Too many files"},
    {10, "Too many recipients"},
    {11, "Attachment not found"},
    {12, "Attachment open failure"},
    {14, "Unknown recipient"},
    {15, "Bad recipient type"},
    {18, "Text too large"},
    {21, "Ambiguous recipient"},
    {0x80040108, "May fail if system resources are exhausted."},
    {0x80040109, "The object has changed since it was opened."},
    {0x8004010A, "The object has been deleted since it was opened."},
    {0x8004010E, "Not enough system resources were available to complete the operation."},
    {0x8004010F, "At least one recipient in the lpAdrList parameter cannot be resolved."},
    {0x80040110, "The version of OLE installed on the workstation is not compatible with this "
                 "version of MAPI."},
    {0x80040111, "The logon did not succeed, either because one or more of the parameters to "
                 "Profile were invalid or because there were too many sessions open already."},
    {0x80040112, "MAPI sets up context specific to the current process. Failures may occur on "
                 "Win16 if the number of processes exceeds a certain number, or on any system if "
                 "available memory is exhausted."},
    {0x80040113, "The user canceled the operation, typically by choosing the Cancel button in a "
                 "dialog box."},
    {0x80040117, "The keys required by MAPI could not be initialized."},
    {0x8004011C, "A service provider has not been configured, and therefore the operation did not "
                 "complete."},
    {0x80040401, "MAPI serializes all logons through a mutex. This is returned if the another "
                 "thread held the mutex."},
    {0x80040605, "The MAPI profile provider has encountered an error."},
    {0x80070005, "An attempt was made to modify a read-only object or to access an object for "
                 "which the user has insufficient permissions."},
    {0x80070057, "Invalid parameter or flag!"},
};

std::string UnknownErrorText(uint32_t code)
{
    char text[64];
    std::snprintf(text, sizeof text, "Unknown MAPI error(0x%08X)", code);
    return text;
}

// The source's own last-error record; false when it has none to give.
bool AskLastError(IUnknown* source, HRESULT code, MAPIERROR*& error)
{
    error = nullptr;
    HRESULT result = E_NOINTERFACE;
    rt::ComPtr<IMAPISession> session;
    rt::ComPtr<IMAPIProp> prop;
    rt::ComPtr<IMsgServiceAdmin> admin;
    if (rt::Supports(source, session))
        result = session->GetLastError(code, 0, &error);
    else if (rt::Supports(source, prop))
        result = prop->GetLastError(code, 0, &error);
    else if (rt::Supports(source, admin))
        result = admin->GetLastError(code, 0, &error);
    return SUCCEEDED(result) && error != nullptr;
}

std::string ExtendedErrorText(HRESULT code, IUnknown* source)
{
    MAPIERROR* error = nullptr;
    if (source == nullptr || !AskLastError(source, code, error))
        return UnknownErrorText(static_cast<uint32_t>(code));
    const char* text = error->lpszError ? error->lpszError : "";
    const char* component = error->lpszComponent ? error->lpszComponent : "";
    std::string message = std::string("Mapi Extended Error: \"") + text + "\" for component: \"" +
                          component + "\". LowLevel:" + std::to_string(error->ulLowLevelError) +
                          " Context:" + std::to_string(error->ulContext);
    MapiFreeBuffer(error);
    return message;
}

} // namespace

std::string GetMapiErrorText(HRESULT code, IUnknown* source)
{
    const uint32_t value = static_cast<uint32_t>(code);
    if (code == MAPI_E_EXTENDED_ERROR)
        return ExtendedErrorText(code, source);
    for (const TErrorText& entry : errorTexts)
        if (entry.code == value)
            return entry.text;
    return UnknownErrorText(value);
}

EQPXMapiErrorWithCode::EQPXMapiErrorWithCode(HRESULT code, IUnknown* source)
    : EQPXMapiError(GetMapiErrorText(code, source)), errorCode_(static_cast<uint32_t>(code))
{
}

void CheckMapiResult(HRESULT result, IUnknown* source)
{
    if (FAILED(result))
        throw EQPXMapiErrorWithCode(result, source);
}
