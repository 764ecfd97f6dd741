#include "foundation/streams/classrepository.h"

#include "runtime/text/sysutils.h"

namespace {

TClassRepository* theRepository = nullptr;

std::mutex& CreationLock()
{
    static std::mutex lock;
    return lock;
}

// Frees the process-wide instance when the process ends.
struct TRepositoryFinalization {
    ~TRepositoryFinalization() { delete theRepository; }
} finalization;

} // namespace

bool TClassRepository::TextLess::operator()(std::string_view a, std::string_view b) const
{
    return rt::CompareText(a, b) < 0;
}

TClassRepository::~TClassRepository()
{
    if (theRepository == this)
        theRepository = nullptr;
}

void TClassRepository::RegisterClass(const rt::TClassInfo& cls)
{
    std::lock_guard guard(lock_);
    if (classes_.count(cls.ClassName()) || rt::GetClass(cls.ClassName()))
        return;
    if (cls.InheritsFrom(rt::TPersistent::StaticClassInfo()))
        rt::RegisterClass(cls);
    else
        classes_.emplace(cls.ClassName(), &cls);
}

void TClassRepository::RegisterClasses(std::initializer_list<const rt::TClassInfo*> classes)
{
    for (const rt::TClassInfo* cls : classes)
        RegisterClass(*cls);
}

bool TClassRepository::IsRegistered(const rt::TClassInfo& cls) const
{
    return GetClass(cls.ClassName()) != nullptr;
}

const rt::TClassInfo* TClassRepository::GetClass(std::string_view name) const
{
    {
        std::lock_guard guard(lock_);
        auto it = classes_.find(name);
        if (it != classes_.end())
            return it->second;
    }
    return rt::GetClass(name);
}

const rt::TClassInfo& TClassRepository::FindClass(std::string_view name) const
{
    if (const rt::TClassInfo* cls = GetClass(name))
        return *cls;
    return rt::FindClass(name);
}

TClassRepository& GetClassRepository()
{
    std::lock_guard guard(CreationLock());
    if (!theRepository)
        theRepository = new TClassRepository;
    return *theRepository;
}

void RegisterRepositoryClasses(std::initializer_list<const rt::TClassInfo*> classes)
{
    GetClassRepository().RegisterClasses(classes);
}

const rt::TClassInfo& FindRepositoryClass(std::string_view name)
{
    return GetClassRepository().FindClass(name);
}
