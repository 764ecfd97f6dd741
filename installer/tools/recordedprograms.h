// Programs of other products that the elevated run starts by a path a record gave (another
// branding's uninstaller or repair command): the record can outlive the product, and whatever a
// user's program put at that path since would run with the administrator's rights.
#pragma once

#include "foundation/files/adminonly.h"

#include <functional>
#include <string>

// True when the program and its folder can be changed by administrators alone
// (IsAdministratorsOnlyProgram); otherwise the log names the program and it must not be started.
bool MayStartRecordedProgram(const std::string& Program);
// The same check, answering the program held with its folder (TAdministratorsOnlyProgram): it is
// started or loaded while held. Empty, with the log line, when refused.
TAdministratorsOnlyProgram HoldRecordedProgram(const std::string& Program);
// Told of each program HoldRecordedProgram passed, while it is held, before it is started: the
// tests act there as another user of the machine would between the check and the start.
using TRecordedProgramHeldHook = std::function<void(const std::string& Program)>;
TRecordedProgramHeldHook SetRecordedProgramHeldHook(TRecordedProgramHeldHook Hook);

// The name to load a library by that MayStartRecordedProgram passed: the loader adds ".dll" to a
// file name without an extension, so such a name gets a closing dot and is loaded as checked.
std::string ExactLibraryPath(const std::string& Library);
