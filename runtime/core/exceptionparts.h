// The pieces of a caught exception, for texts that lay them out in a format of their own (an
// error-log entry, a message box, an error report). Logs and traces that need one line use
// rt::DescribeException (runtime/core/exceptions.h), which joins the same pieces.
#pragma once

#include <exception>
#include <string>

namespace rt {

struct TExceptionParts {
    // False for anything that is no std::exception; the other fields are then empty.
    bool Known = false;
    // The system's class name ("EOSError"), else the C++ type ("std::runtime_error").
    std::string ClassName;
    // The message as the user sees it.
    std::string Message;
    // Where one of the system's exceptions was made ("runtime/streams/streams.cpp:44"); else empty.
    std::string Where;
};

TExceptionParts ExceptionParts(const std::exception& error);
// Rethrows to find the type; an empty pointer gives unknown parts.
TExceptionParts ExceptionParts(const std::exception_ptr& error);
// Inside a handler: the message alone, without class or place, for texts whose field is the
// exception's message; "unknown exception" for anything that is no std::exception.
std::string CurrentExceptionMessage();

} // namespace rt
