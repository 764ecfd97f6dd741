#include "toolbar/lib/branding/brandingmanager.h"

#include "config/storages/compoundfile.h"
#include "config/storages/filesystemstorage.h"
#include "config/storages/structuredstorage.h"
#include "config/storages/threadsafestorage.h"
#include "foundation/core/exceptions.h"
#include "foundation/files/filetools.h"
#include "foundation/system/productversion.h"
#include "foundation/system/registry.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "runtime/threads/threads.h"
#include "toolbar/lib/branding/resourcestrings.h"
#include "toolbar/lib/branding/tracesink.h"

#include <mutex>

namespace toolbarlib {

namespace {

// One lock for the unit: the singleton, the text table and the compound-file library count.
struct TBrandingState {
    std::recursive_mutex lock;
    std::shared_ptr<TBrandingManager> instance;
    rt::TSeam<std::string> folderOverride;
};

TBrandingState& State()
{
    static TBrandingState state;
    return state;
}

// Finds the first occurrence of pattern in text ignoring ASCII case; npos when absent.
size_t FindNoCase(const std::string& text, const std::string& pattern)
{
    const std::string upperText = rt::UpperCase(text);
    return upperText.find(rt::UpperCase(pattern));
}

} // namespace

// ---- the section ------------------------------------------------------------------------------

RT_PUBLISH(TApplicationCoreConfig, ::TBaseBrandingConfigSection,
           TOOLBAR_CORE_PROPS(TOOLBAR_CORE_ENTRY))

std::string TApplicationCoreConfig::GetModuleNameValue(int index) const
{
    const std::string stored = GetStringValue(index);
    const std::string folder = GetBrandingFolder();
    static const std::string placeholder = "%BUILDNUMBER%";
    const size_t at = FindNoCase(stored, placeholder);
    if (at == std::string::npos)
        return stored;
    std::string numbered = stored;
    numbered.replace(at, placeholder.size(), BuildNumber());
    if (rt::FileExists(folder + numbered))
        return numbered;
    std::string plain = stored;
    plain.erase(at, placeholder.size());
    if (rt::FileExists(folder + plain))
        return plain;
    return numbered;
}

// ---- the manager ------------------------------------------------------------------------------

TBrandingManager::TBrandingManager(const std::string& folder)
{
    try {
        // A ".rdl" file beside the module takes the module's place.
        buildNumber_ = TVeltraneVersionInfo().BuildNumber;
    } catch (const std::exception&) {
        // A host without version record still reads its package.
    }
    if (!OpenRoot(rt::IncludeTrailingBackslash(folder)))
        return;
    try {
        auto stream = std::make_unique<TStructuredStorageConfigStorage>(
            root_.Get(), "ApplicationCore.ini", "ApplicationCore", true);
        auto storage = std::make_unique<TThreadSafeConfigStorage>(stream.get(), true);
        stream.release(); // owned by storage now
        section_ = std::make_unique<TApplicationCoreConfig>(std::move(storage), buildNumber_);
        available_ = true;
    } catch (const EStructuredStorageSectionNotFound&) {
        return;
    }
    ReadRootFolder();
}

TBrandingManager::~TBrandingManager()
{
    section_.reset();
    root_.Reset();
    if (compoundFile_) {
        std::lock_guard guard(State().lock);
        ReleaseCompoundFileLibrary();
    }
}

bool TBrandingManager::OpenRoot(const std::string& folder)
{
    try {
        if (rt::DirectoryExists(folder + "Branding")) {
            root_ = rt::MakeComObject<TFilesystemStorage>(folder + "Branding", false);
            return true;
        }
        if (!rt::FileExists(folder + "Branding.dat"))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    std::lock_guard guard(State().lock);
    // The open counts a reference on the library even when it fails.
    compoundFile_ = true;
    try {
        root_ =
            TQPXReadOnlyCompoundFileStorage::OpenFile(rt::AnsiToWide(folder + "Branding.dat"), 0);
    } catch (const std::exception&) {
        root_.Reset();
    }
    return static_cast<bool>(root_);
}

void TBrandingManager::ReadRootFolder()
{
    const std::string key = section_->RootFolderKeyLocation();
    if (key.empty())
        return;
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
    if (!registry.TryOpenKey(key))
        return;
    std::string folder;
    if (registry.TryReadString("RootFolder", folder))
        rootFolder_ = rt::AnsiToWide(rt::ExcludeTrailingBackslash(folder));
}

rt::ComPtr<IStorage> TBrandingManager::OpenSubStorage(const std::string& path) const
{
    return rt::OpenStoragePath(root_.Get(), path);
}

bool TBrandingManager::ReadBrandingFile(const std::string& path, const std::string& streamName,
                                        IStream* target) const
{
    if (!root_ || target == nullptr)
        return false;
    bool result = false;
    try {
        if (const rt::ComPtr<IStorage> storage = OpenSubStorage(path)) {
            rt::ComPtr<IStream> stream;
            const std::wstring name = rt::AnsiToWide(streamName);
            STATSTG stat{};
            if (SUCCEEDED(storage->OpenStream(name.c_str(), nullptr,
                                              STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                              stream.GetAddressOf())) &&
                stream && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
                ULARGE_INTEGER read{}, written{};
                result = SUCCEEDED(stream->CopyTo(target, stat.cbSize, &read, &written)) &&
                         read.QuadPart == written.QuadPart;
            }
        }
    } catch (const std::exception&) {
        result = false;
    }
    LARGE_INTEGER start{};
    target->Seek(start, STREAM_SEEK_SET, nullptr);
    return result;
}

void TBrandingManager::LoadResourceStrings()
{
    rt::ComPtr<IStream> memory;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.GetAddressOf())) ||
        !ReadBrandingFile({}, "ResourceStrings.txt", memory.Get()))
        return;
    STATSTG stat{};
    if (FAILED(memory->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart == 0)
        return; // read again on the next lookup
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    ULONG read = 0;
    memory->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    bytes.resize(read);
    resourceStringsLoaded_ = true;
    resourceStrings_.Clear();
    ParseResourceStrings(bytes, resourceStrings_, [](const std::string& name) {
        SendTraceMessage(1, "ResourceStrings.txt names \"" + name +
                                "\" more than once; the first entry is used.");
    });
}

std::string TBrandingManager::GetResourceString(const std::string& name)
{
    std::lock_guard guard(State().lock);
    if (!resourceStringsLoaded_)
        LoadResourceStrings();
    int32_t index = 0;
    if (!resourceStrings_.Find(name, index))
        return {};
    return rt::WideToAnsi(resourceStrings_.GetValue(index));
}

std::string TBrandingManager::ExpandPathMacros(const std::string& text) const
{
    struct TMacro {
        const char* name;
        TShellFolderKind kind;
    };
    // The first row that matches wins: "%localappdata%" falls back to the roaming folder.
    static const TMacro macros[] = {
        {"%desktop%", sfDesktop},
        {"%startmenu%", sfStartMenu},
        {"%programs%", sfPrograms},
        {"%startup%", sfStartup},
        {"%admintools%", sfAdminTools},
        {"%templates%", sfTemplates},
        {"%cache%", sfCache},
        {"%cookies%", sfCookies},
        {"%favorites%", sfFavorites},
        {"%history%", sfHistory},
        {"%localsettings%", sfLocalSettings},
        {"%mypictures%", sfMyPictures},
        {"%nethood%", sfNetHood},
        {"%mydocuments%", sfPersonal},
        {"%printhood%", sfPrintHood},
        {"%recent%", sfRecent},
        {"%sendto%", sfSendTo},
        {"%fonts%", sfFonts},
        {"%localappdata%", sfLocalAppData},
        {"%localappdata%", sfAppData},
    };
    // Read anew on every call: a user's folder moved meanwhile is found where it is now.
    std::vector<std::pair<std::string, std::string>> table;
    for (const TMacro& macro : macros) {
        const std::string folder = GetShellFolderPath(macro.kind, false);
        if (!folder.empty() && rt::DirectoryExists(folder))
            table.emplace_back(macro.name, folder);
    }
    const std::string root = rt::WideToAnsi(rootFolder_);
    if (!root.empty() && rt::DirectoryExists(root))
        table.emplace_back("%rootfolder%", root);

    std::string result;
    size_t pos = 0;
    while (pos < text.size()) {
        bool replaced = false;
        if (text[pos] == '%') {
            for (const auto& [name, folder] : table) {
                if (text.size() - pos >= name.size() &&
                    rt::SameText(std::string_view(text).substr(pos, name.size()), name)) {
                    result += folder;
                    pos += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            result += text[pos++];
    }
    return result;
}

// ---- the process-wide manager -----------------------------------------------------------------

std::shared_ptr<TBrandingManager> GetBrandingManager()
{
    TBrandingState& state = State();
    std::lock_guard guard(state.lock);
    if (!state.instance)
        state.instance = std::make_shared<TBrandingManager>(GetBrandingFolder());
    return state.instance;
}

void ReleaseBrandingManager()
{
    std::shared_ptr<TBrandingManager> old;
    {
        TBrandingState& state = State();
        std::lock_guard guard(state.lock);
        old = std::move(state.instance);
    }
    // Freed here unless another thread still holds it; then with its last user.
}

std::string SetBrandingFolderOverride(std::string folder)
{
    return State().folderOverride.Set(std::move(folder));
}

std::string GetBrandingFolder()
{
    const std::string folder = State().folderOverride.Get();
    if (!folder.empty())
        return rt::IncludeTrailingBackslash(folder);
    return rt::IncludeTrailingBackslash(rt::ExtractFilePath(GetModuleFileNameLong(true)));
}

} // namespace toolbarlib
