// The installer's start-up of error reporting: turns the error manager on from the branding and
// the user's settings, and attaches the silent error logs of earlier failures to every report.
#pragma once

#include "network/errors/errormanager.h"

// Windows XP or later on the NT platform, and either the branding's EnableErrorHandling or the
// user's EnableErrorReportSaveToDiskMode.
bool IsErrorReportingEnabled();
void SetUpErrorReporting();

// The manager's event handlers that SetUpErrorReporting installs.
void AttachErrorLogFiles(TBaseAppErrorManager& manager, rt::TStrings& lines);
void DeleteErrorLogFilesOnClose(TBaseAppErrorManager& manager);
