// The objects the definition reader builds: one per element of a repository definition
// document, each loading itself from its XML node and reporting failures to the context.
#pragma once

#include "network/repository/repositorydefinitioninterfaces.h"
#include "network/repository/xmldom.h"

#include <string>

// Raised by an MD5 element whose text is not a Base64 form of 32 hexadecimal digits; it ends the
// whole load without a definition.
using TRuntimeException = rt::Exception;
RT_DECLARE_EXCEPTION(EFileRepositoryDefinitionError, TRuntimeException);

// A new, empty definition (with its empty file list), ready for Load.
rt::ComPtr<IFileRepositoryDefinition> NewFileRepositoryDefinition();
