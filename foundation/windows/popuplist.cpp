#include "foundation/windows/popuplist.h"

#include "runtime/threads/hiddenwindow.h"
#include "runtime/threads/threads.h"

#include <algorithm>

TQPXPopupList::~TQPXPopupList()
{
    for (auto& entry : threads_)
        if (entry.second.Window != nullptr)
            rt::DeallocateHWnd(entry.second.Window);
}

void TQPXPopupList::Add(forms::TPopupMenu* menu)
{
    if (GetCurrentThreadId() == rt::MainThreadID()) {
        mainMenus_.push_back(menu);
        return;
    }
    std::unique_lock<std::shared_mutex> lock(lock_);
    TPopupListRecord& record = threads_[GetCurrentThreadId()];
    if (record.Window == nullptr)
        record.Window = forms::CreatePopupListWindow();
    record.Menus.push_back(menu);
}

void TQPXPopupList::Remove(forms::TPopupMenu* menu)
{
    if (GetCurrentThreadId() == rt::MainThreadID()) {
        mainMenus_.erase(std::remove(mainMenus_.begin(), mainMenus_.end(), menu), mainMenus_.end());
        return;
    }
    std::unique_lock<std::shared_mutex> lock(lock_);
    auto found = threads_.find(GetCurrentThreadId());
    if (found == threads_.end())
        return;
    auto& menus = found->second.Menus;
    menus.erase(std::remove(menus.begin(), menus.end(), menu), menus.end());
    if (menus.empty()) {
        if (found->second.Window != nullptr)
            rt::DeallocateHWnd(found->second.Window);
        threads_.erase(found);
    }
}

HWND TQPXPopupList::GetWindow()
{
    if (GetCurrentThreadId() == rt::MainThreadID())
        return forms::PopupListWindow();
    {
        std::shared_lock<std::shared_mutex> lock(lock_);
        auto found = threads_.find(GetCurrentThreadId());
        if (found != threads_.end())
            return found->second.Window;
    }
    // The menu's commands go to the owner window, which must be of the thread that tracks it.
    std::unique_lock<std::shared_mutex> lock(lock_);
    TPopupListRecord& record = threads_[GetCurrentThreadId()];
    if (record.Window == nullptr)
        record.Window = forms::CreatePopupListWindow();
    return record.Window;
}

int TQPXPopupList::ThreadListCount()
{
    std::shared_lock<std::shared_mutex> lock(lock_);
    return static_cast<int>(threads_.size());
}

TQPXPopupList& PopupList()
{
    static TQPXPopupList list;
    return list;
}

void InstallPopupListHooks()
{
    forms::SetPopupListHooks({
        [](forms::TPopupMenu* menu) { PopupList().Add(menu); },
        [](forms::TPopupMenu* menu) { PopupList().Remove(menu); },
        [] { return PopupList().GetWindow(); },
    });
}
