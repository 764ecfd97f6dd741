// Variable paths: file names such as "*CommonFilesDir*Veltrane\VeltraneComponent.ruf" whose
// masks between asterisks stand for folders found in the environment, the updater's
// registry store, the shell and the registry.
#pragma once

#include "foundation/core/exceptions.h"

#include <string>

// Replaces every mask by its folder with a trailing backslash. Raises EInvalidMaskException
// "Bad mask" for an unpaired asterisk and EInvalidPathException "Unable to Replace Var Path
// <name>" for a variable that resolves to nothing.
std::string ExpandVarPath(const std::string& text);

// The folder of one variable name, empty when nothing names it.
std::string ResolveVarPathName(const std::string& name);
