// The line to the run's log that the installer's files share, and the text of a name in a log
// line. In namespace installer, as the branding's short forms of installerenvironment.h: a unit of
// the unity build that has a Log or Text of its own does not meet these by chance.
#pragma once

#include "installer/run/installerinformation.h"

#include <string>

namespace installer {

inline void Log(const std::string& Message)
{
    InstallerInformation().Log(Message);
}

// The reason a failure is known by, on a line of its own after the line that reports the failure;
// nothing when no reason is known.
inline void LogReason(const std::string& Reason)
{
    if (!Reason.empty())
        Log(Reason);
}

// A name for a log line, or what is missing in its place: no line ends in an empty name.
inline std::string NameOr(const std::string& Name, const char* Missing)
{
    return Name.empty() ? std::string("(") + Missing + ")" : Name;
}

} // namespace installer
