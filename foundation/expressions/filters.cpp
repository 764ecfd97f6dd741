#include "foundation/expressions/filters.h"

#include "foundation/streams/classrepository.h"

using namespace rt;

RT_PUBLISH(TFilterItem, TPersistentEx,
           rt::BooleanProp("Persistent")
               .Access<&Self::Persistent, &Self::SetPersistent>()
               .WithDefault(true))
RT_PUBLISH(TCompositeFilter, TFilterItem,
           rt::IntegerProp("SubFilterCount")
               .Access<&Self::SubFilterCount, &Self::SetStoredSubFilterCount>())
RT_PUBLISH(TAndFilter, TCompositeFilter)
RT_PUBLISH(TOrFilter, TCompositeFilter)
RT_PUBLISH(TNotFilter, TCompositeFilter)
RT_PUBLISH(TSubclassOfFilter, TFilterItem,
           rt::StringProp("FilteredClassName")
               .Access<&Self::FilteredClassName, &Self::SetFilteredClassName>())

namespace {

// A new filter of the class that name stands for, through its class alone.
std::unique_ptr<TFilterItem> NewFilter(const TClassInfo& cls)
{
    std::unique_ptr<TPersistent> created;
    if (cls.InheritsFrom(TFilterItem::StaticClassInfo()))
        created = cls.NewInstance();
    if (!created)
        throw EReadError("Invalid property value");
    return std::unique_ptr<TFilterItem>(static_cast<TFilterItem*>(created.release()));
}

} // namespace

void RegisterFilterClasses()
{
    RegisterRepositoryClasses({&TFilterItem::StaticClassInfo(),
                               &TCompositeFilter::StaticClassInfo(), &TAndFilter::StaticClassInfo(),
                               &TOrFilter::StaticClassInfo(), &TNotFilter::StaticClassInfo(),
                               &TSubclassOfFilter::StaticClassInfo()});
}

// --- TFilterItem ------------------------------------------------------------------------------

bool TFilterItem::Accepts(const TPersistent* object) const
{
    return acceptAll_ || Match(object);
}

void TFilterItem::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TFilterItem*>(source);
    if (!other) {
        TPersistentEx::Assign(source);
        return;
    }
    persistent_ = other->persistent_;
    acceptAll_ = other->acceptAll_;
}

// --- TCompositeFilter -------------------------------------------------------------------------

void TCompositeFilter::CheckIndex(int index) const
{
    if (index < 0 || index >= SubFilterCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TFilterItem* TCompositeFilter::SubFilters(int index) const
{
    CheckIndex(index);
    return subFilters_[static_cast<size_t>(index)].get();
}

TFilterItem* TCompositeFilter::AddSubFilter(std::unique_ptr<TFilterItem> filter)
{
    if (!filter)
        throw EInvalidPointer("A sub-filter cannot be nil");
    subFilters_.push_back(std::move(filter));
    return subFilters_.back().get();
}

void TCompositeFilter::DeleteSubFilter(int index)
{
    CheckIndex(index);
    subFilters_.erase(subFilters_.begin() + index);
}

void TCompositeFilter::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TCompositeFilter*>(source);
    if (!other || other == this) {
        TFilterItem::Assign(source);
        return;
    }
    // Built aside first: a failing copy leaves the own sub-filters as they were.
    std::vector<std::unique_ptr<TFilterItem>> copies;
    for (const auto& filter : other->subFilters_) {
        std::unique_ptr<TFilterItem> copy = NewFilter(filter->ClassInfo());
        copy->Assign(filter.get());
        copies.push_back(std::move(copy));
    }
    TFilterItem::Assign(source);
    subFilters_ = std::move(copies);
}

void TCompositeFilter::DefineProperties(TFiler& filer)
{
    TFilterItem::DefineProperties(filer);
    // The filers write and read the stream directly, so a nested filer on the same stream
    // continues exactly where they are.
    auto readFilters = [this](TReader& reader) {
        std::vector<std::unique_ptr<TFilterItem>> filters;
        TPersistentReader nested(reader.Stream());
        nested.ReadListBegin();
        while (!nested.EndOfList()) {
            std::unique_ptr<TFilterItem> filter =
                NewFilter(FindRepositoryClass(nested.ReadString()));
            nested.ReadPersistent(*filter);
            filters.push_back(std::move(filter));
        }
        nested.ReadListEnd();
        subFilters_ = std::move(filters);
    };
    auto writeFilters = [this](TWriter& writer) {
        TPersistentWriter nested(writer.Stream());
        nested.WriteListBegin();
        for (const auto& filter : subFilters_) {
            nested.WriteString(filter->ClassName());
            nested.WritePersistent(*filter);
        }
        nested.WriteListEnd();
    };
    filer.DefineProperty("SubFilters", readFilters, writeFilters, !subFilters_.empty());
}

// --- And, Or, Not -----------------------------------------------------------------------------

bool TAndFilter::Match(const TPersistent* object) const
{
    for (int i = 0; i < SubFilterCount(); ++i)
        if (!SubFilters(i)->Accepts(object))
            return false;
    return true;
}

bool TOrFilter::Match(const TPersistent* object) const
{
    for (int i = 0; i < SubFilterCount(); ++i)
        if (SubFilters(i)->Accepts(object))
            return true;
    return SubFilterCount() == 0;
}

bool TNotFilter::Match(const TPersistent* object) const
{
    return !SubFilters(0)->Accepts(object);
}

// --- TSubclassOfFilter ------------------------------------------------------------------------

std::string TSubclassOfFilter::FilteredClassName() const
{
    return filteredClass_ ? filteredClass_->ClassName() : std::string();
}

void TSubclassOfFilter::SetFilteredClassName(const std::string& name)
{
    filteredClass_ = &FindRepositoryClass(name);
}

bool TSubclassOfFilter::Match(const TPersistent* object) const
{
    return object && filteredClass_ && object->InheritsFrom(*filteredClass_);
}

void TSubclassOfFilter::Assign(const TPersistent* source)
{
    TFilterItem::Assign(source);
    if (const auto* other = dynamic_cast<const TSubclassOfFilter*>(source))
        filteredClass_ = other->filteredClass_;
}
