// Reading an action's parameters with the standard messages for a parameter of another type, a
// missing one and an empty one.
#pragma once

#include "toolbar/lib/properties/propertylist.h"

#include <string>

namespace toolbarengine {

// "The type expected for the "<action>" action's "<parameter>" parameter is "<type>"."; the
// application actions' wording has two blanks before "action's".
std::wstring ParameterTypeMessage(const std::wstring& action, const std::wstring& parameter,
                                  const std::wstring& type, bool wideGap = false);

enum class TParameterRead { Read, WrongType, Missing, Empty };

// The string parameter; with traceLevel >= 0 a failure is traced with its standard message at
// that level. An empty text is a failure unless allowEmpty.
TParameterRead ReadStringParameter(toolbarlib::IPropertyList* parameters,
                                   const std::wstring& action, const std::wstring& name,
                                   int traceLevel, std::wstring& text, bool allowEmpty = false,
                                   bool wideGap = false);

} // namespace toolbarengine
