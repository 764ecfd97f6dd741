#include "runtime/exceptions.h"

namespace rt {

std::string SysErrorMessage(DWORD code)
{
    char* buffer = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                  nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text;
    if (buffer) {
        text.assign(buffer, length);
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '.'))
        text.pop_back();
    if (!text.empty())
        text += '.';
    return text;
}

namespace {

std::string WithOperation(std::string_view operation, std::string text)
{
    return operation.empty() ? text : std::string(operation) + ": " + text;
}

}  // namespace

void RaiseLastOSError(DWORD code, std::string_view operation)
{
    if (code == 0)
        throw EOSError(WithOperation(operation, "A call to an OS function failed"), 0);
    throw EOSError(WithOperation(operation, "System Error.  Code: " + std::to_string(code) +
                                                ".\r\n" + SysErrorMessage(code)),
                   code);
}

void RaiseLastOSError(std::string_view operation)
{
    RaiseLastOSError(GetLastError(), operation);
}

void RaiseLastOSError()
{
    RaiseLastOSError(GetLastError());
}

HRESULT OleCheck(HRESULT result, std::string_view operation)
{
    if (FAILED(result)) {
        std::string text = SysErrorMessage(static_cast<DWORD>(result));
        if (text.empty()) {
            char buffer[32];
            wsprintfA(buffer, "OLE error %08X", static_cast<unsigned>(result));
            text = buffer;
        }
        throw EOleSysError(WithOperation(operation, text), result);
    }
    return result;
}

void Abort()
{
    throw EAbort("Operation aborted");
}

}  // namespace rt
