// Streamable predicates over objects: leaf filters and And/Or/Not trees of them. A whole tree
// streams with the persistent writer and reader, sub-filters included.
#pragma once

#include "foundation/streams/persistentfilers.h"

#include <memory>
#include <string>
#include <vector>

class TFilterItem : public TPersistentEx {
    RT_PUBLISHED
public:
    TFilterItem() = default;

    bool Persistent() const { return persistent_; }
    void SetPersistent(bool value) { persistent_ = value; }
    // Set: every object is accepted without asking Match.
    bool AcceptAll() const { return acceptAll_; }
    void SetAcceptAll(bool value) { acceptAll_ = value; }

    bool Accepts(const rt::TPersistent* object) const;
    virtual bool Match(const rt::TPersistent* object) const = 0;

    // From another filter: its Persistent and accept-all settings.
    void Assign(const rt::TPersistent* source) override;

private:
    bool persistent_ = true;
    bool acceptAll_ = false;
};

// A filter over an owned list of sub-filters. The sub-filters stream as the defined property
// "SubFilters": a list of (class name, filter) pairs, each class found in the class repository.
class TCompositeFilter : public TFilterItem {
    RT_PUBLISHED
public:
    int SubFilterCount() const { return static_cast<int>(subFilters_.size()); }
    // EListError "List index out of bounds (%d)" for a bad index.
    TFilterItem* SubFilters(int index) const;
    // Takes ownership; the result is the filter added.
    TFilterItem* AddSubFilter(std::unique_ptr<TFilterItem> filter);
    void DeleteSubFilter(int index);
    void ClearSubFilters() { subFilters_.clear(); }

    // From another composite filter: deep copies of its sub-filters, each created as the class of
    // its original, replace the own ones.
    void Assign(const rt::TPersistent* source) override;
    void DefineProperties(rt::TFiler& filer) override;

private:
    // The count in a stream comes before the sub-filters, which decide it when read.
    void SetStoredSubFilterCount(int) {}
    void CheckIndex(int index) const;

    std::vector<std::unique_ptr<TFilterItem>> subFilters_;
};

// Every sub-filter accepts (no sub-filter: True).
class TAndFilter : public TCompositeFilter {
    RT_PUBLISHED
public:
    bool Match(const rt::TPersistent* object) const override;
};

// Any sub-filter accepts (no sub-filter: True).
class TOrFilter : public TCompositeFilter {
    RT_PUBLISHED
public:
    bool Match(const rt::TPersistent* object) const override;
};

// The first sub-filter does not accept; without one, EListError.
class TNotFilter : public TCompositeFilter {
    RT_PUBLISHED
public:
    bool Match(const rt::TPersistent* object) const override;
};

// The object is an instance of the filtered class or of a descendant; nil, and any object while
// no class is set, do not match.
class TSubclassOfFilter : public TFilterItem {
    RT_PUBLISHED
public:
    const rt::TClassInfo* FilteredClass() const { return filteredClass_; }
    void SetFilteredClass(const rt::TClassInfo* cls) { filteredClass_ = cls; }
    // The class's name ("" while none is set). Setting it looks the name up with
    // FindRepositoryClass, so an unknown name raises EClassNotFound.
    std::string FilteredClassName() const;
    void SetFilteredClassName(const std::string& name);

    bool Match(const rt::TPersistent* object) const override;
    // From another class filter: its settings and its class.
    void Assign(const rt::TPersistent* source) override;

private:
    const rt::TClassInfo* filteredClass_ = nullptr;
};

// Makes the filter classes known to the class repository by name, so that a stream naming them
// can be read back. The program's start-up calls it; a second call changes nothing.
void RegisterFilterClasses();
