#include "runtime/core/exceptions.h"

#include "runtime/core/exceptionparts.h"

#include <cxxabi.h>

#include <cstdlib>
#include <new>
#include <typeinfo>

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

void RaiseLastOSError(DWORD code, std::string_view operation, std::source_location where)
{
    if (code == 0)
        throw EOSError(WithOperation(operation, "A call to an OS function failed"), 0, where);
    throw EOSError(WithOperation(operation, "System Error.  Code: " + std::to_string(code) +
                                                ".\r\n" + SysErrorMessage(code)),
                   code, where);
}

void RaiseLastOSError(std::string_view operation, std::source_location where)
{
    RaiseLastOSError(GetLastError(), operation, where);
}

HRESULT OleCheck(HRESULT result, std::string_view operation, std::source_location where)
{
    if (FAILED(result)) {
        std::string text = SysErrorMessage(static_cast<DWORD>(result));
        if (text.empty()) {
            char buffer[32];
            wsprintfA(buffer, "OLE error %08X", static_cast<unsigned>(result));
            text = buffer;
        }
        throw EOleSysError(WithOperation(operation, text), result, where);
    }
    return result;
}

void Abort(std::source_location where)
{
    throw EAbort("Operation aborted", where);
}

std::string DescribeWhere(const std::source_location& where)
{
    std::string_view file = where.file_name() ? where.file_name() : "";
    if (file.empty() || where.line() == 0)
        return {};
    // The build records names relative to the source tree; should a build record them otherwise
    // (all relative to the build folder, or all absolute), this file's own name tells how much of
    // each name lies outside the source tree.
    static const std::string_view root = [] {
        std::string_view self = std::source_location::current().file_name();
        constexpr std::string_view tail = "runtime/core/exceptions.cpp";
        if (self.size() >= tail.size() && self.substr(self.size() - tail.size()) == tail)
            return self.substr(0, self.size() - tail.size());
        return std::string_view{};
    }();
    if (!root.empty() && file.substr(0, root.size()) == root)
        file.remove_prefix(root.size());
    return std::string(file) + ":" + std::to_string(where.line());
}

TExceptionParts ExceptionParts(const std::exception& error)
{
    TExceptionParts parts;
    parts.Known = true;
    if (const auto* own = dynamic_cast<const Exception*>(&error)) {
        parts.ClassName = own->ClassName();
        parts.Message = own->Message();
        parts.Where = DescribeWhere(own->Where());
        return parts;
    }
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    parts.ClassName = status == 0 && name ? name : typeid(error).name();
    std::free(name);
    parts.Message = error.what();
    return parts;
}

TExceptionParts ExceptionParts(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ExceptionParts(e);
    } catch (...) {
        // Not one of ours nor the standard library's: nothing to tell but that.
        return {};
    }
}

std::string DescribeException(const std::exception_ptr& error)
{
    if (!error)
        return "no exception";
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        std::string text = std::string(e.ClassName()) + ": " + e.Message();
        std::string at = DescribeWhere(e.Where());
        if (!at.empty())
            text += " (at " + at + ")";
        return text;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        // Neither ours nor a std::exception: it carries no text to describe it by.
        return "unknown exception";
    }
}

std::string DescribeCurrentException()
{
    return DescribeException(std::current_exception());
}

std::string CurrentExceptionMessage()
{
    const TExceptionParts parts = ExceptionParts(std::current_exception());
    return parts.Known ? parts.Message : "unknown exception";
}

HRESULT ResultFromCaughtException(HRESULT fallback)
{
    if (!std::current_exception())
        return fallback;
    try {
        throw;
    } catch (const EOleSysError& e) {
        return FAILED(e.ErrorCode()) ? e.ErrorCode() : fallback;
    } catch (const EOSError& e) {
        return e.ErrorCode() != 0 ? HRESULT_FROM_WIN32(e.ErrorCode()) : fallback;
    } catch (const EOutOfMemory&) {
        return E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const EAbort&) {
        return E_ABORT;
    } catch (...) {
        // It carries no code of its own: the caller's fallback says what failed.
        return fallback;
    }
}

}  // namespace rt
