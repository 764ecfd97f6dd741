// The setup manager of one wizard run: the page classes in wizard order with their enabled
// flags, the errors of the run's batch jobs, the direction of the job runs and the callbacks
// through which pages reach the wizard. TSetupPageInstances creates the pages of a manager and
// walks them (first, next, previous; load, save, cancel broadcasts).
#pragma once

#include "installer/jobs/batchjobs.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace forms {
class TBitmap;
class TComponent;
} // namespace forms

class TSetupManager;
class TSetupBasePageFrm;

// A page class: its name and its virtual constructor (owner, manager). Pages compare by the
// identity of this record; SetupPageClass<T>() (setupbasepage.h) gives the one record of a type.
struct TSetupPageClassInfo {
    const char* Name;
    TSetupBasePageFrm* (*Create)(forms::TComponent* Owner, TSetupManager* Manager);
};
using TSetupPageClass = const TSetupPageClassInfo*;

class TSetupManager {
public:
    TSetupManager();
    ~TSetupManager();
    TSetupManager(const TSetupManager&) = delete;
    TSetupManager& operator=(const TSetupManager&) = delete;

    void AddPage(TSetupPageClass Class);
    void ClearPages();
    int PageCount() const { return static_cast<int>(PageClasses.size()); }
    // -1 when not registered.
    int IndexOfPage(TSetupPageClass Class) const;
    // False for a class that is not registered.
    bool IsPageEnabled(TSetupPageClass Class) const;
    void SetPageEnabled(TSetupPageClass Class, bool Enabled);
    void EnableAllPages(bool Enabled);
    // Writes only a change; Previous is the flag before (False for an unknown class).
    void ChangePageEnabled(TSetupPageClass Class, bool Enabled, bool& Previous);
    // Clears the flags of every page before the class, and of the class itself with Include;
    // nothing when the class is not registered.
    void DisablePagesUpTo(TSetupPageClass Class, bool Include);

    std::vector<TSetupPageClass> PageClasses;
    std::vector<bool> PageEnabled;
    TSetupBatchJobErrorList Errors;
    // Set by the wizard when the manager is attached to it.
    std::function<void(bool Disable)> OnDisableNext;
    std::function<void(bool Disable)> OnDisableBack;
    std::function<void()> OnGoNext;
    std::function<void(bool Enable)> OnEnableCancel;
    std::function<void()> OnUpdateNextCaption;
    std::unique_ptr<forms::TBitmap> Bitmap;
    std::string Caption;
    uint8_t Direction = kDirectionForward;
};

// Adds the class with its enabled flag in one call.
void AddWizardPage(TSetupManager& Manager, TSetupPageClass Class, bool Enabled);

// The page frames of one wizard run, parallel to the manager's classes.
class TSetupPageInstances {
public:
    // Creates every registered page (no owner), scaled to the screen's density.
    explicit TSetupPageInstances(TSetupManager& Manager);
    ~TSetupPageInstances();
    TSetupPageInstances(const TSetupPageInstances&) = delete;
    TSetupPageInstances& operator=(const TSetupPageInstances&) = delete;

    int GetCount() const { return static_cast<int>(pages_.size()); }
    TSetupBasePageFrm* GetPage(int Index) const
    {
        return pages_.at(static_cast<size_t>(Index)).get();
    }
    // Nil when the class is not registered.
    TSetupBasePageFrm* GetPageByClass(TSetupPageClass Class) const;
    // Nil before the first page and after the last.
    TSetupPageClass CurrentPage() const;

    // A current page that refuses to be left stays current and is returned.
    TSetupBasePageFrm* FirstPage();
    TSetupBasePageFrm* NextPage();
    // Never vetoed; from the last page when there is no current page.
    TSetupBasePageFrm* PreviousPage();
    bool IsFirstPage() const;
    bool IsLastPage() const;

    // Broadcasts over the enabled pages, last page first.
    void LoadPages();
    // Pages whose settings were loaded; one page's exception does not stop the others.
    void SavePages();
    void CancelPages();

private:
    // The page at Index becomes current; on its first visit its settings are loaded.
    TSetupBasePageFrm* MakeCurrent(int Index);
    void LoadPage(TSetupBasePageFrm& Page);

    TSetupManager& manager_;
    std::vector<std::unique_ptr<TSetupBasePageFrm>> pages_;
    int current_ = -1;
};
