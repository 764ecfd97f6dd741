// The setup manager and the page instances of one wizard run.
#include "installer/wizard/setupmanager.h"

#include "forms/drawing/bitmap.h"
#include "forms/drawing/screen.h"
#include "installer/wizard/setupbasepage.h"

TSetupManager::TSetupManager() = default;
TSetupManager::~TSetupManager() = default;

void TSetupManager::AddPage(TSetupPageClass Class)
{
    PageClasses.push_back(Class);
    PageEnabled.push_back(true);
}

void TSetupManager::ClearPages()
{
    PageClasses.clear();
    PageEnabled.clear();
}

int TSetupManager::IndexOfPage(TSetupPageClass Class) const
{
    for (size_t i = 0; i < PageClasses.size(); ++i)
        if (PageClasses[i] == Class)
            return static_cast<int>(i);
    return -1;
}

bool TSetupManager::IsPageEnabled(TSetupPageClass Class) const
{
    const int index = IndexOfPage(Class);
    return index >= 0 && PageEnabled[static_cast<size_t>(index)];
}

void TSetupManager::SetPageEnabled(TSetupPageClass Class, bool Enabled)
{
    const int index = IndexOfPage(Class);
    if (index >= 0)
        PageEnabled[static_cast<size_t>(index)] = Enabled;
}

void TSetupManager::EnableAllPages(bool Enabled)
{
    for (size_t i = 0; i < PageEnabled.size(); ++i)
        PageEnabled[i] = Enabled;
}

void TSetupManager::ChangePageEnabled(TSetupPageClass Class, bool Enabled, bool& Previous)
{
    Previous = IsPageEnabled(Class);
    if (Previous != Enabled)
        SetPageEnabled(Class, Enabled);
}

void TSetupManager::DisablePagesUpTo(TSetupPageClass Class, bool Include)
{
    const int index = IndexOfPage(Class);
    if (index < 0)
        return;
    const int last = Include ? index : index - 1;
    for (int i = 0; i <= last; ++i)
        PageEnabled[static_cast<size_t>(i)] = false;
}

void AddWizardPage(TSetupManager& Manager, TSetupPageClass Class, bool Enabled)
{
    Manager.AddPage(Class);
    Manager.PageEnabled.back() = Enabled;
}

// ---- page instances ----------------------------------------------------------------------------

TSetupPageInstances::TSetupPageInstances(TSetupManager& Manager) : manager_(Manager)
{
    const int density = forms::Screen().PixelsPerInch();
    for (TSetupPageClass pageClass : Manager.PageClasses) {
        std::unique_ptr<TSetupBasePageFrm> page(pageClass->Create(nullptr, &Manager));
        if (density != 96)
            page->ScaleBy(density, 96);
        page->OnSaveAllPages = [this] { SavePages(); };
        page->OnGetPageByClass = [this](TSetupPageClass c) { return GetPageByClass(c); };
        pages_.push_back(std::move(page));
    }
}

TSetupPageInstances::~TSetupPageInstances() = default;

TSetupBasePageFrm* TSetupPageInstances::GetPageByClass(TSetupPageClass Class) const
{
    const int index = manager_.IndexOfPage(Class);
    return index >= 0 && index < GetCount() ? GetPage(index) : nullptr;
}

TSetupPageClass TSetupPageInstances::CurrentPage() const
{
    return current_ >= 0 ? manager_.PageClasses[static_cast<size_t>(current_)] : nullptr;
}

void TSetupPageInstances::LoadPage(TSetupBasePageFrm& Page)
{
    if (Page.PageLoaded)
        return;
    Page.SettingsLoaded = false;
    Page.LoadSettings();
    Page.PageLoaded = true;
}

TSetupBasePageFrm* TSetupPageInstances::MakeCurrent(int Index)
{
    current_ = Index;
    if (Index < 0)
        return nullptr;
    TSetupBasePageFrm* page = GetPage(Index);
    LoadPage(*page);
    return page;
}

namespace {

bool Enabled(const TSetupManager& manager, int index)
{
    return manager.PageEnabled[static_cast<size_t>(index)];
}

} // namespace

TSetupBasePageFrm* TSetupPageInstances::FirstPage()
{
    if (current_ >= 0 && !GetPage(current_)->CanLeavePage(&manager_))
        return GetPage(current_);
    for (int i = 0; i < GetCount(); ++i)
        if (Enabled(manager_, i))
            return MakeCurrent(i);
    return MakeCurrent(-1);
}

TSetupBasePageFrm* TSetupPageInstances::NextPage()
{
    if (current_ >= 0 && !GetPage(current_)->CanLeavePage(&manager_))
        return GetPage(current_);
    for (int i = current_ + 1; i < GetCount(); ++i)
        if (Enabled(manager_, i))
            return MakeCurrent(i);
    return MakeCurrent(-1);
}

TSetupBasePageFrm* TSetupPageInstances::PreviousPage()
{
    const int from = current_ >= 0 ? current_ - 1 : GetCount() - 1;
    for (int i = from; i >= 0; --i)
        if (Enabled(manager_, i))
            return MakeCurrent(i);
    return MakeCurrent(-1);
}

bool TSetupPageInstances::IsFirstPage() const
{
    for (int i = 0; i < current_; ++i)
        if (Enabled(manager_, i))
            return false;
    return true;
}

bool TSetupPageInstances::IsLastPage() const
{
    for (int i = current_ + 1; i < GetCount(); ++i)
        if (Enabled(manager_, i))
            return false;
    return true;
}

void TSetupPageInstances::LoadPages()
{
    for (int i = GetCount() - 1; i >= 0; --i)
        if (Enabled(manager_, i))
            LoadPage(*GetPage(i));
}

void TSetupPageInstances::SavePages()
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        TSetupBasePageFrm& page = *GetPage(i);
        if (!Enabled(manager_, i) || !page.SettingsLoaded)
            continue;
        page.SettingsLoaded = false;
        try {
            page.SaveSettings();
        } catch (...) {
            // One page's failure must not keep the others from saving.
        }
    }
}

void TSetupPageInstances::CancelPages()
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (!Enabled(manager_, i))
            continue;
        try {
            GetPage(i)->Cancel();
        } catch (...) {
            // Every page is cancelled, whatever one of them raises.
        }
    }
}
