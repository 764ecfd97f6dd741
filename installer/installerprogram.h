// The installer's main program: prepares the windowed application, reads the command line, runs
// the bootstrapper when asked, checks the environment (branding, single instance, Windows,
// Internet Explorer, MSXML, a pending restart, the branding's installer values and commands),
// runs the mode's handler and the end-of-run steps, and answers the error level as exit code.
// Every way out runs the clean-up steps first; an exception that escapes a step is logged, never
// leaves the error level at 0, and shows no dialog in a silent run.
#pragma once

#include "installer/run/installercommandline.h"
#include "installer/run/ownfiles.h"
#include "runtime/core/seam.h"

#include <optional>
#include <string>

// The whole run for the command line (its first token is the program); the exit code. An
// argument the command line could not give in the code page (UnusableArgument, as the log shows
// it) makes the run refuse with 1.
int RunInstallerProgram(const std::string& CommandLine, const std::string& UnusableArgument = {});

// An error that escaped the program's start, run or end (or a thread of it): logged with its
// reason, also into the branding's error-log folder, and the run fails; answers the exit code 1.
int EndWithEscapedError(const std::string& Description);

// The parts of the run, in the order RunInstallerProgram calls them.
// UPGRADEPROGRESSHANDLE and UPGRADEMSGNUMBER of the command into the run record.
bool ReadUpgradeProgressParameters(const TInstallerCommandLine& Command);
bool IsMsxmlAvailable();
void RunVersionCheck();
void CleanUpInstallerPackage();
// What follows a mode handler that returned: the install report and the welcome page, the build
// number saved as last run, the restart, the other edition's removal, the application and the
// service started.
void RunEndOfRunSteps();

// What made the run refuse its own files, for the line that says so ("The setup cannot run from
// %s: <this>. %s").
std::string OwnFilesCause(const TOwnFilesRefusal& Refusal);

// How long a second installer waits for the first one's instance event (15000 ms); tests that
// start the program block inside their own process shorten it.
std::optional<unsigned> SetInstanceEventWaitOverride(std::optional<unsigned> WaitMs);
