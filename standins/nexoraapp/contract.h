// The stand-in desktop-search application, as tests and the demo see it.
//
// NexoraApp.dll is an in-process COM server (threading model Both, so the installer may use its
// objects from any thread) with the classes of the sample branding:
//   application object   ProgID "QuillfenSearch.Kernel"        INexora
//   plug-in helper       ProgID "QuillfenSearch.PluginHelper"  IPluginHelper
//   service class        {9F7F0828-AD91-4C31-A471-BAE17772DDBA} INexoraService
// The sample branding names no class ids for its two ProgIDs; the ones below are the stand-in's.
// INexora::GetConfiguration gives a new configuration object (INexoraConfiguration and
// IConfigurationPrivate) on each call. The interfaces are those of config/appcominterfaces.h;
// reserved positions answer E_NOTIMPL. More of the application (sources, schedules, file
// extensions, document-source plug-ins) comes as methods at the end of those lists, or as new
// interfaces there, and as objects in objects.cpp; nothing here changes for it.
//
// Settings, each read on every use from the environment variable, else from the value of that
// name under HKEY_CURRENT_USER\Software\NexoraStandIns\NexoraApp (for runs by hand):
//   NEXORAAPP_DATAFOLDER  / DataFolder    what GetDataFolder answers; unset: E_FAIL.
//   NEXORAAPP_CALLLOG     / CallLog       file that records every call, one line each
//                                         ("INexora.GetConfiguration"); unset: nothing recorded.
//   NEXORAAPP_RUNNINGEVENT / RunningEvent name of the running application's event.
// Environment variables keep test programs that run at the same time apart.
//
// NexoraAppService.exe is the running application: it creates the running event (manual reset,
// never signalled: its existence means "running"), records "Service.Started", and waits for the
// close request, the auto-reset event named RunningEvent + ".Close" that
// INexoraService::CloseNexoraService signals. It then records "Service.Closed" and ends with exit
// code 0; without a close request within two minutes it records "Service.TimedOut" and ends with
// 3; without a running-event name it ends with 2 at once.
//
// Registration is machine-wide and test programs run at the same time: TNexoraAppRegistration
// registers the server for as long as any program holds one (a count kept in the settings key's
// value RegisteredBy, under a named mutex) and unregisters it when the last one lets go.
#pragma once

#include <windows.h>

#include <string>

namespace nexoraapp {

inline constexpr wchar_t kServerFileName[] = L"NexoraApp.dll";
inline constexpr wchar_t kServiceFileName[] = L"NexoraAppService.exe";

inline constexpr wchar_t kKernelProgID[] = L"QuillfenSearch.Kernel";
inline constexpr wchar_t kKernelClassID[] = L"{F6B170AA-2DF4-43D7-8DFA-44485580C2DD}";
inline constexpr wchar_t kPluginHelperProgID[] = L"QuillfenSearch.PluginHelper";
inline constexpr wchar_t kPluginHelperClassID[] = L"{A76632DF-496C-4BD2-B412-AB03F63BEB19}";
inline constexpr wchar_t kServiceClassID[] = L"{9F7F0828-AD91-4C31-A471-BAE17772DDBA}";

inline constexpr wchar_t kSettingsKey[] = L"Software\\NexoraStandIns\\NexoraApp";
inline constexpr wchar_t kDataFolderVariable[] = L"NEXORAAPP_DATAFOLDER";
inline constexpr wchar_t kCallLogVariable[] = L"NEXORAAPP_CALLLOG";
inline constexpr wchar_t kRunningEventVariable[] = L"NEXORAAPP_RUNNINGEVENT";
inline constexpr wchar_t kCloseEventSuffix[] = L".Close";

// Registers the server (ServerPath: the full path of NexoraApp.dll) while any holder lives.
class TNexoraAppRegistration {
public:
    explicit TNexoraAppRegistration(const std::wstring& ServerPath) : serverPath_(ServerPath)
    {
        TLock lock;
        registered_ = Call("DllRegisterServer");
        SetUsers(Users() + 1);
    }
    ~TNexoraAppRegistration()
    {
        TLock lock;
        const DWORD users = Users();
        SetUsers(users > 0 ? users - 1 : 0);
        if (users <= 1)
            Call("DllUnregisterServer");
    }
    TNexoraAppRegistration(const TNexoraAppRegistration&) = delete;
    TNexoraAppRegistration& operator=(const TNexoraAppRegistration&) = delete;

    // False when the server could not be loaded or its registration failed.
    bool Registered() const { return registered_; }

private:
    class TLock {
    public:
        TLock() : mutex_(CreateMutexW(nullptr, FALSE, L"NexoraAppStandInRegistration"))
        {
            if (mutex_)
                WaitForSingleObject(mutex_, INFINITE);
        }
        ~TLock()
        {
            if (mutex_) {
                ReleaseMutex(mutex_);
                CloseHandle(mutex_);
            }
        }
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;

    private:
        HANDLE mutex_;
    };

    bool Call(const char* entry) const
    {
        HMODULE server = LoadLibraryW(serverPath_.c_str());
        bool done = false;
        if (server) {
            using TEntry = HRESULT(STDAPICALLTYPE*)();
            if (auto call = reinterpret_cast<TEntry>(
                    reinterpret_cast<void*>(GetProcAddress(server, entry))))
                done = SUCCEEDED(call());
            FreeLibrary(server);
        }
        return done;
    }

    static DWORD Users()
    {
        DWORD users = 0;
        DWORD size = sizeof(users);
        if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"RegisteredBy", RRF_RT_REG_DWORD,
                         nullptr, &users, &size) != ERROR_SUCCESS)
            return 0;
        return users;
    }
    static void SetUsers(DWORD users)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExW(key, L"RegisteredBy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&users),
                       sizeof(users));
        RegCloseKey(key);
    }

    std::wstring serverPath_;
    bool registered_ = false;
};

} // namespace nexoraapp
