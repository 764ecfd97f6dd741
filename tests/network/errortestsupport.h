// Shared pieces of the error-reporting tests: a product of fixed identity, a scratch folder, the
// process-end hook, and a script of steps that drives dialogs while their modal loops run.
#pragma once

#include "forms/application.h"
#include "forms/screen.h"
#include "network/errormanager.h"
#include "network/errorreport.h"
#include "tests/forms/dialog_seam.h"
#include "tests/support.h"

#include <deque>
#include <functional>

class TFixedProductInformation : public TProductInformation {
public:
    TFixedProductInformation() { Fill(); }

protected:
    void GetProductIdentity(std::string& name, std::string& version, std::string& language) override
    {
        name = "Nexora";
        version = "NXD 4.1.0 ENU";
        language = "ENU";
    }
    void GetProductDetails(std::string& displayVersion, std::string& edition,
                           std::string& internalName, std::string& build) override
    {
        displayVersion = "4.1.0";
        edition = "NXD";
        internalName = "NexoraInstaller";
        build = "2510";
    }
};

inline std::string MakeScratchFolder(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + name + "." + std::to_string(GetCurrentProcessId()) + "\\";
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Steps run from a timer of the test thread, so also inside the dialogs' own message loops:
// each waits until its condition holds, then acts once.
class TDialogScript {
public:
    TDialogScript()
    {
        Current() = this;
        timer_ = SetTimer(nullptr, 0, 30, Tick);
    }
    ~TDialogScript()
    {
        KillTimer(nullptr, timer_);
        Current() = nullptr;
    }
    TDialogScript(const TDialogScript&) = delete;
    TDialogScript& operator=(const TDialogScript&) = delete;

    void Then(std::function<bool()> condition, std::function<void()> action)
    {
        steps_.push_back({std::move(condition), std::move(action)});
    }
    void Then(std::function<void()> action)
    {
        Then([] { return true; }, std::move(action));
    }
    bool Finished() const { return steps_.empty(); }

    // A visible form of that class, or null.
    template <class T> static T* FindForm()
    {
        for (int i = 0; i < forms::Screen().FormCount(); ++i)
            if (auto* form = dynamic_cast<T*>(forms::Screen().Forms(i));
                form != nullptr && form->Visible())
                return form;
        return nullptr;
    }
    static void Click(forms::TWinControl* control)
    {
        PostMessageA(control->Handle(), BM_CLICK, 0, 0);
    }

private:
    struct TStep {
        std::function<bool()> condition;
        std::function<void()> action;
    };
    static TDialogScript*& Current()
    {
        static TDialogScript* current = nullptr;
        return current;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        TDialogScript* script = Current();
        if (script == nullptr || script->steps_.empty() || !script->steps_.front().condition())
            return;
        // Taken off first: the action may run a modal loop that ticks again.
        std::function<void()> action = std::move(script->steps_.front().action);
        script->steps_.pop_front();
        action();
    }

    std::deque<TStep> steps_;
    UINT_PTR timer_ = 0;
};
