// Popup menus per thread: a menu shown by a thread needs an owner window of that thread to
// receive its commands, so every thread with popup menus gets its own list and window.
#pragma once

#include "forms/framework/menus.h"

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class TQPXPopupList {
public:
    TQPXPopupList() = default;
    ~TQPXPopupList();
    TQPXPopupList(const TQPXPopupList&) = delete;
    TQPXPopupList& operator=(const TQPXPopupList&) = delete;

    void Add(forms::TPopupMenu* menu);
    // A thread's list that holds no menu any more goes, with its window.
    void Remove(forms::TPopupMenu* menu);
    // The owner window for the calling thread's menus; another thread than the main one gets
    // its list here when it has none yet.
    HWND GetWindow();
    // Number of threads other than the main one that hold a list.
    int ThreadListCount();

private:
    struct TPopupListRecord {
        HWND Window = nullptr;
        std::vector<forms::TPopupMenu*> Menus;
    };
    std::shared_mutex lock_;
    std::map<DWORD, TPopupListRecord> threads_;
    std::vector<forms::TPopupMenu*> mainMenus_;
};

TQPXPopupList& PopupList();
// Routes the popup menus of every thread through PopupList().
void InstallPopupListHooks();
