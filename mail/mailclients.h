// Quick, read-only checks of which mail clients have mail on this machine, from the registry and
// the file system. Every check answers false (or an empty path) when anything is missing.
#pragma once

#include "foundation/core/exceptions.h"

#include <cstdint>
#include <string>

// EEudoraNotFound (foundation/core/exceptions.h) is raised with this message.
inline constexpr const char* SEudoraNotInstalled = "Eudora is not installed.";

// ---- the folder-store client -----------------------------------------------------------------

// Index into the known versions 5.0, 5.5 and 6.0. With atLeast, major and minor are each at
// least the row's; otherwise both are equal.
bool IsOutlookExpressVersion(int32_t index, bool atLeast);
bool IsOutlookExpressMailAvailable();

// ---- Thunderbird -------------------------------------------------------------------------------

bool IsThunderbirdInstalled();
bool IsThunderbirdMailAvailable();
bool IsThunderbirdContactsAvailable();

// ---- Eudora ------------------------------------------------------------------------------------

std::string GetEudoraProgramPath();
// With a trailing backslash; empty when the command line names none.
std::string GetEudoraMailFolderPath();
bool IsEudoraInstalled();
// Raise EEudoraNotFound when the program or the folder does not exist.
std::string GetEudoraProgram();
std::string GetEudoraMailFolder();
bool IsEudoraVersionAtLeast(int32_t major);
bool IsEudoraMailAvailable();

// ---- Windows Address Book ----------------------------------------------------------------------

std::string GetWabDllPath();
bool IsWindowsAddressBookAvailable();
