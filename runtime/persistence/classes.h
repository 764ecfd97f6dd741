// The process-wide registry of persistent classes by name: what turns a class name read from a
// stream back into a class that can be created.
#pragma once

#include "runtime/persistence/typinfo.h"

#include <initializer_list>
#include <string_view>

// The Windows header maps RegisterClass to RegisterClassA/W; this project calls the window-class
// functions by their explicit names, so the name stays free for the class registry.
#ifdef RegisterClass
#undef RegisterClass
#endif

namespace rt {

// Registers a TPersistent class and those of its ancestors that are not registered yet. A class
// already registered is left alone; another class under a name already taken raises EFilerError
// "A class named <name> already exists", and a class that is no TPersistent descendant raises
// EFilerError as well.
void RegisterClass(const TClassInfo& cls);
void RegisterClasses(std::initializer_list<const TClassInfo*> classes);

// The registered class of that name (ignoring case); nil when there is none.
const TClassInfo* GetClass(std::string_view name);
// The same, but an unknown name raises EClassNotFound "Class <name> not found".
const TClassInfo& FindClass(std::string_view name);

} // namespace rt
