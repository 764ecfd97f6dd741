#include "runtime/persistence/classes.h"

#include "runtime/text/sysutils.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace rt {

namespace {

struct TextLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

// Registration happens mostly at start-up, look-ups from any thread (cloning in workers).
struct Registry {
    std::mutex lock;
    std::map<std::string, const TClassInfo*, TextLess> classes;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

void RegisterClass(const TClassInfo& cls)
{
    const TClassInfo& root = TPersistent::StaticClassInfo();
    if (!cls.InheritsFrom(root))
        throw EFilerError("Class " + cls.ClassName() + " is not a persistent class");
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    // Checked before anything is added, so a clash leaves the registry as it was.
    std::vector<const TClassInfo*> missing;
    for (const TClassInfo* info = &cls; info; info = info->Parent()) {
        auto it = registry.classes.find(info->ClassName());
        if (it != registry.classes.end()) {
            if (it->second == info)
                break; // its ancestors were registered with it
            throw EFilerError("A class named " + info->ClassName() + " already exists");
        }
        missing.push_back(info);
    }
    for (const TClassInfo* info : missing)
        registry.classes.emplace(info->ClassName(), info);
}

void RegisterClasses(std::initializer_list<const TClassInfo*> classes)
{
    for (const TClassInfo* cls : classes)
        RegisterClass(*cls);
}

const TClassInfo* GetClass(std::string_view name)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    auto it = registry.classes.find(name);
    return it != registry.classes.end() ? it->second : nullptr;
}

const TClassInfo& FindClass(std::string_view name)
{
    if (const TClassInfo* cls = GetClass(name))
        return *cls;
    throw EClassNotFound("Class " + std::string(name) + " not found");
}

} // namespace rt
