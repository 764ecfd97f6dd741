// The short forms the installer's files share: a line to the run's log, the branding's
// application core section and one of its resource strings.
#pragma once

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"

#include <string>

inline void Log(const std::string& Message)
{
    InstallerInformation().Log(Message);
}

inline TApplicationCoreConfig& Core()
{
    return *InstallerBranding().ApplicationCore();
}

// A name for a log line, or what is missing in its place: no line ends in an empty name.
inline std::string NameOr(const std::string& Name, const char* Missing)
{
    return Name.empty() ? std::string("(") + Missing + ")" : Name;
}

inline std::string Text(const char* Name)
{
    return InstallerBranding().GetResourceString(Name);
}
