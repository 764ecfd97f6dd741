// A toolbar instance in a process of its own, for the value channel's tests.
//
//   valuepeer <branding folder> <instance name>
//     runs a value manager on its user-interface thread; a value "Ping" received from a peer is
//     answered by setting "Pong" to the same value at level All; "Quit" ends the program.
//   valuepeer <branding folder> <instance name> hold <channel>
//     takes the lock of the mailbox <channel> and ends without releasing it.
#include "toolbar/engine/namedvalues/valuemanager.h"
#include "toolbar/lib/branding/brandingmanager.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using namespace toolbarengine;

class TEcho final : public rt::TInterfacedObject<IValueChangeListener> {
public:
    explicit TEcho(IValueManager* manager) : manager_(manager) {}
    void ValueChanged(const std::wstring& name, const rt::Variant&,
                      const rt::Variant& newValue) override
    {
        if (_wcsicmp(name.c_str(), L"Ping") == 0 && !rt::VarIsNull(newValue))
            manager_->SetValue(L"Pong", newValue, kBroadcastAll, false);
        else if (_wcsicmp(name.c_str(), L"Quit") == 0)
            PostQuitMessage(0);
    }

private:
    IValueManager* manager_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (argc >= 5 && std::string(argv[3]) == "hold") {
        const HANDLE lock =
            CreateSemaphoreA(nullptr, 1, 1, (std::string("SEMAPHORE_") + argv[4]).c_str());
        if (lock == nullptr || WaitForSingleObject(lock, 10000) != WAIT_OBJECT_0)
            return 4;
        ExitProcess(3);
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    toolbarlib::SetBrandingFolderOverride(argv[1]);
    {
        auto manager = rt::MakeComObject<TValueManager>("", argv[2], "");
        manager->AddValueChangeListener(rt::MakeComObject<TEcho>(manager.Get()).Get());
        SetTimer(nullptr, 0, 30000, nullptr);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.message == WM_TIMER && message.hwnd == nullptr)
                break;
            DispatchMessageW(&message);
        }
    }
    toolbarlib::ReleaseBrandingManager();
    CoUninitialize();
    return 0;
}
