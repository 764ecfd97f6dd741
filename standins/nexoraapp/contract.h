// The stand-in desktop-search application, as tests and the demo see it.
//
// NexoraApp.dll is an in-process COM server (threading model Both, so the installer may use its
// objects from any thread) with the classes of the sample branding:
//   application object   ProgID "QuillfenSearch.Kernel"        INexora
//   plug-in helper       ProgID "QuillfenSearch.PluginHelper"  IPluginHelper
//   service class        {9F7F0828-AD91-4C31-A471-BAE17772DDBA} INexoraService
//   1.x search object    kSearch1xClassID                        INexoraSearch1x
//   2.x search object    kSearch2xClassID                        INexoraSearch2x
//   kernel menu          kKernelMenuClassID                      INexoraKernelMenu
// The sample branding names no class ids for its two ProgIDs; the ones below are the stand-in's.
// The interfaces are those of config/appcominterfaces.h; reserved positions answer E_NOTIMPL.
// Every object aggregates the free-threaded marshaler, so a pointer fetched in one apartment
// serves every other one.
//
// The configuration (in memory, for the process that loaded the server, kept while the module
// stays loaded: TNexoraAppControl holds it):
//   INexora::GetConfiguration gives a new configuration object (INexoraConfiguration and
//   IConfigurationPrivate) on each call; all of them share one configuration. SetIndexedCategories
//   and ApplyConfiguration only record their call.
//   GetSources / GetMonitoredSources: the two source lists (ISourcesConfig with
//   ISourcesConfigPrivateIntf). Entries are copies taken when handed out. Category and path
//   compare ignoring case. AddSource of a present entry changes its Include and Flags; an empty
//   category is E_INVALIDARG. RemoveSource and RemoveSourceAt of an absent entry answer S_FALSE;
//   RemoveSource of an entry that is not this server's is E_INVALIDARG. FindSource of an absent
//   entry answers S_FALSE and no object. Item outside the list is E_INVALIDARG. EndRead or
//   EndUpdate without their begin on the same list object is E_UNEXPECTED. IsFolderBlocked: the
//   folder is, or lies below, a blocked folder.
//   GetRefreshSchedules: Clear and SetSchedule keep nothing; the call record is their result.
//   GetFileExtensions: AddExtension (E_INVALIDARG for an empty extension) and FindExtension.
//   Save stores the source lists and extensions; IConfigurationPrivate::Reload goes back to what
//   was stored last (scripted entries count as stored). IsSourceTypeLocked: the type is locked.
//   IPluginHelper::GetDocumentSourcePlugins: the scripted plug-ins in the order added; a plug-in
//   without a document source does not answer IDocumentSourcePlugin
//   ({D0DF5ACC-C196-4D6C-AB2F-C63218127D59}, the id the real application answers).
//   A document source answers IsAvailable as scripted. EnumerateChildren (Path) asks the
//   callback IsCancelled (true: stop), then calls EnumerationStarted, ContentWanted and
//   DetailLevel, and for each scripted folder of its plug-in whose parent is Path (compared with
//   a trailing backslash, ignoring case), in the order added: CreatePropertyList, Add of the
//   folder's properties (displayname as a string; internal_emailfoldertype,
//   internal_isdefaultstore, internal_ispublicstore and internal_isprotected as 32-bit integers;
//   each only when scripted), AddItem (name, list). A failing callback result ends the walk with
//   that result.
//
// Control exports of NexoraApp.dll (TNexoraAppControl calls them):
//   NexoraAppReset              empties the configuration and drops a scripted fault.
//   NexoraAppAddSource          adds an entry to the sources or the monitored sources.
//   NexoraAppAddExtension       adds an extension with its category.
//   NexoraAppAddPlugin          adds a plug-in: source id, display name, group, whether it has a
//                               document source and whether that is available.
//   NexoraAppAddFolder          adds a folder to a plug-in's document source (TNexoraAppFolder).
//   NexoraAppBlockFolder        blocks a folder and everything below it.
//   NexoraAppLockSourceType     locks a source type.
//   NexoraAppFailCall (N, R)    the N-th recorded call from now (1: the next) answers R and does
//                               nothing else; N = 0 drops the fault.
//
// The search objects (the toolbar's desktop-search actions use them): INexoraSearch1x.Command and
// INexoraSearch2x.Search only record their call; INexoraSearch2x.GetWindow answers one visible
// top-level window of class kSearchWindowClass, made in the calling process on the first request
// and kept; INexoraKernelMenu.GetCategoryMenu answers "<MENU TYPES="n"/>" for category types n.
//
// The call record: every call (IUnknown's aside) is one line, "Interface.Method", with its
// arguments for methods that take some: "Interface.Method(a, b)" (texts as given, Booleans True or
// False, numbers in decimal, a variant as its text or Empty). Calls on the source lists are
// recorded under the list's name, "Sources." or "MonitoredSources.", in place of the interface's;
// calls on a plug-in or a document source name the plug-in's source id as their first argument.
// A call that a scripted fault made fail ends in " -> failed 0xXXXXXXXX". Every recorded call
// except IDispatch's counts towards NexoraAppFailCall.

// Settings, each read on every use from the environment variable, else from the value of that
// name under HKEY_CURRENT_USER\Software\NexoraStandIns\NexoraApp (for runs by hand):
//   NEXORAAPP_DATAFOLDER  / DataFolder    what GetDataFolder answers; unset: E_FAIL.
//   NEXORAAPP_CALLLOG     / CallLog       file of the call record (below); unset: nothing
//                                         recorded.
//   NEXORAAPP_RUNNINGEVENT / RunningEvent name of the running application's event.
// Environment variables keep test programs that run at the same time apart; one that is set but
// empty turns its setting off without reading the registry (benchmarks: no call record).
//
// NexoraAppService.exe with "/cleanup" records "Service.Cleanup" and ends with 0 at once.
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
inline constexpr wchar_t kSearch1xClassID[] = L"{AD3C4A74-111F-4CAC-8B7A-DCDECE1E1AD5}";
inline constexpr wchar_t kSearch2xClassID[] = L"{506D6762-2590-4778-9894-FDF0508FC1DF}";
inline constexpr wchar_t kKernelMenuClassID[] = L"{CB6DDDE8-7B9C-46E5-AF72-2FD1696B40DA}";
inline constexpr wchar_t kSearchWindowClass[] = L"NexoraAppStandInSearchWindow";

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

// A folder of a document source, as NexoraAppAddFolder takes it. Parent is the folder's parent
// path ("" for the source's root, else each level's name with a backslash); a nil DisplayName or
// a number below 0 leaves that property out.
struct TNexoraAppFolder {
    const wchar_t* SourceID;
    const wchar_t* Parent;
    const wchar_t* Name;
    const wchar_t* DisplayName;
    LONG FolderType;
    LONG DefaultStore;
    LONG PublicStore;
    LONG Protected;
};

// Scripts the server of this process. Holding it keeps the module, and so the configuration,
// loaded; it starts from an empty configuration.
class TNexoraAppControl {
public:
    explicit TNexoraAppControl(const std::wstring& ServerPath)
        : module_(LoadLibraryW(ServerPath.c_str()))
    {
        Reset();
    }
    ~TNexoraAppControl()
    {
        if (module_)
            FreeLibrary(module_);
    }
    TNexoraAppControl(const TNexoraAppControl&) = delete;
    TNexoraAppControl& operator=(const TNexoraAppControl&) = delete;

    bool Loaded() const { return module_ != nullptr; }

    void Reset() { Call<void(WINAPI*)()>("NexoraAppReset"); }
    void AddSource(bool Monitored, const wchar_t* Category, const wchar_t* Path, bool Include,
                   LONG Flags)
    {
        Call<void(WINAPI*)(BOOL, LPCWSTR, LPCWSTR, BOOL, LONG)>("NexoraAppAddSource", Monitored,
                                                                Category, Path, Include, Flags);
    }
    void AddExtension(const wchar_t* Extension, const wchar_t* Category)
    {
        Call<void(WINAPI*)(LPCWSTR, LPCWSTR)>("NexoraAppAddExtension", Extension, Category);
    }
    void AddPlugin(const wchar_t* SourceID, const wchar_t* DisplayName, LONG Group,
                   bool HasDocumentSource = true, bool Available = true)
    {
        Call<void(WINAPI*)(LPCWSTR, LPCWSTR, LONG, BOOL, BOOL)>(
            "NexoraAppAddPlugin", SourceID, DisplayName, Group, HasDocumentSource, Available);
    }
    void AddFolder(const TNexoraAppFolder& Folder)
    {
        Call<void(WINAPI*)(const TNexoraAppFolder*)>("NexoraAppAddFolder", &Folder);
    }
    void BlockFolder(const wchar_t* Path)
    {
        Call<void(WINAPI*)(LPCWSTR)>("NexoraAppBlockFolder", Path);
    }
    void LockSourceType(const wchar_t* SourceID)
    {
        Call<void(WINAPI*)(LPCWSTR)>("NexoraAppLockSourceType", SourceID);
    }
    void FailCall(LONG Number, HRESULT Result)
    {
        Call<void(WINAPI*)(LONG, HRESULT)>("NexoraAppFailCall", Number, Result);
    }

private:
    template <typename F, typename... Args> void Call(const char* name, Args... args)
    {
        if (!module_)
            return;
        if (auto entry =
                reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name))))
            entry(args...);
    }

    HMODULE module_;
};

} // namespace nexoraapp
