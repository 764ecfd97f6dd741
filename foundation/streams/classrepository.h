// Finds classes by name, also classes that are no TPersistent descendants: those are kept here,
// persistent ones go to the runtime's class registry (runtime/persistence/classes.h). A class
// outside the TPersistent tree takes part by giving itself a rt::TClassInfo whose chain of parents
// does not reach TPersistent.
#pragma once

#include "runtime/persistence/classes.h"
#include "runtime/persistence/typinfo.h"

#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class TClassRepository {
public:
    TClassRepository() = default;
    // Clears the process-wide reference when this is the process-wide instance.
    ~TClassRepository();
    TClassRepository(const TClassRepository&) = delete;
    TClassRepository& operator=(const TClassRepository&) = delete;

    // Nothing when the class is registered already; a TPersistent descendant goes to the runtime's
    // registry, any other class is kept here under its name.
    void RegisterClass(const rt::TClassInfo& cls);
    void RegisterClasses(std::initializer_list<const rt::TClassInfo*> classes);
    // True when a class of that name is kept here or in the runtime's registry.
    bool IsRegistered(const rt::TClassInfo& cls) const;
    // By name ignoring case: the classes kept here, then the runtime's registry; nil when unknown.
    const rt::TClassInfo* GetClass(std::string_view name) const;
    // The same, but an unknown name raises EClassNotFound "Class <name> not found".
    const rt::TClassInfo& FindClass(std::string_view name) const;

private:
    struct TextLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    mutable std::mutex lock_;
    std::map<std::string, const rt::TClassInfo*, TextLess> classes_;
};

// The process-wide repository, created on first use and freed when the process ends.
TClassRepository& GetClassRepository();
void RegisterRepositoryClasses(std::initializer_list<const rt::TClassInfo*> classes);
const rt::TClassInfo& FindRepositoryClass(std::string_view name);
