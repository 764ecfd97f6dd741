#include "config/brandingmanager.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingtexts.h"
#include "config/storages/compoundfile.h"
#include "config/storages/filesystemstorage.h"
#include "config/storages/structuredstorage.h"
#include "config/storages/threadsafestorage.h"
#include "foundation/system/cmdline.h"
#include "foundation/core/exceptions.h"
#include "foundation/files/filetools.h"
#include "foundation/system/productversion.h"
#include "foundation/core/stringtools.h"
#include "foundation/system/versioninfo.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "runtime/threads/threads.h"

#include <atomic>
#include <vector>

namespace {

// Builds after this one carry InstallerConfig.ini.
constexpr int32_t kLastBuildWithoutInstallerConfig = 2324;

struct TBrandingState {
    rt::TCriticalSection lock;
    std::atomic<TBrandingManager*> instance{nullptr};
};

std::atomic<bool> runningBrandingUnread{false};

TBrandingState& State()
{
    static TBrandingState state;
    return state;
}

// A section of the package over a thread-safe storage (owning) over its read-only stream.
// Raises EStructuredStorageSectionNotFound when the stream is missing.
std::unique_ptr<TBaseConfigStorageEx> SectionStorage(IStorage* root, const char* streamName,
                                                     const char* sectionName)
{
    auto stream =
        std::make_unique<TStructuredStorageConfigStorage>(root, streamName, sectionName, true);
    auto storage = std::make_unique<TThreadSafeConfigStorage>(stream.get(), true);
    stream.release(); // owned by storage now
    return storage;
}

// The language of a version text "<product> <version> <language>": the three characters after
// its last blank.
std::string LanguageOf(const std::string& productVersion)
{
    const size_t blank = productVersion.rfind(' ');
    return productVersion.substr(blank == std::string::npos ? 0 : blank + 1, 3);
}

rt::TSeam<TBrandingFileStreamHook> fileStreamHook;

HRESULT ReadBytes(IStream* stream, std::string& bytes, ULONG count)
{
    bytes.resize(count);
    ULONG read = 0;
    const HRESULT result = stream->Read(bytes.data(), count, &read);
    bytes.resize(read);
    return result;
}

HRESULT WriteBytes(IStream* target, const std::string& bytes, ULONG& written)
{
    written = 0;
    return target->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
}

bool Rewind(IStream* stream)
{
    LARGE_INTEGER start{};
    return SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr));
}

} // namespace

// ---- creation ---------------------------------------------------------------------------------

TBrandingManager::TBrandingManager()
{
    if (runningBrandingUnread.load())
        return;
    try {
        // TVeltraneVersionInfo reads the ".rdl" beside the module in place of its own record.
        const TVeltraneVersionInfo version;
        buildNumber_ = version.BuildNumber;
        language_ = LanguageOf(version.ProductVersion);
    } catch (const EFileVersionInfoNotFound&) {
        // A module without version record (a test host) still reads its package.
    } catch (const EFileVersionInfoError&) {
    }
    LoadBranding(rt::IncludeTrailingBackslash(rt::ExtractFilePath(GetModuleFileNameLong(true))));
}

TBrandingManager::TBrandingManager(TForBuild, std::string buildNumber, std::string language,
                                   bool otherBuild)
    : buildNumber_(std::move(buildNumber)), language_(std::move(language)), otherBuild_(otherBuild)
{
}

std::unique_ptr<TBrandingManager> TBrandingManager::CreateForBuild(const std::string& folder,
                                                                   const std::string& buildNumber,
                                                                   const std::string& language,
                                                                   bool otherBuild)
{
    TBrandingState& state = State();
    rt::TLockGuard guard(state.lock);
    std::unique_ptr<TBrandingManager> manager(
        new TBrandingManager(TForBuild{}, buildNumber, language, otherBuild));
    manager->LoadBranding(rt::IncludeTrailingBackslash(folder));
    return manager;
}

TBrandingManager::~TBrandingManager()
{
    // Everything that came from the package goes before the library that read it.
    installerConfig_.reset();
    dynamicButtons_.reset();
    config_.reset();
    applicationCore_.reset();
    root_.Reset();
    // Each manager gives back the reference its open took, so overlapping managers leave none
    // behind; the library stays loaded while any of them holds it.
    if (compoundFile_)
        ReleaseCompoundFileLibrary();
}

bool TBrandingManager::OpenBrandingStorage(const std::string& folder)
{
    const std::string brandingFolder = folder + "Branding";
    const std::string compoundFile = folder + "Branding.dat";
    try {
        if (rt::DirectoryExists(brandingFolder)) {
            root_ = rt::MakeComObject<TFilesystemStorage>(brandingFolder, true);
            compoundFile_ = false;
            return true;
        }
        if (!rt::FileExists(compoundFile))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    try {
        root_ = TQPXReadOnlyCompoundFileStorage::OpenFile(rt::AnsiToWide(compoundFile), 0);
    } catch (const std::exception&) {
        // The open took a reference of the library even though it failed.
        ReleaseCompoundFileLibrary();
        return false;
    }
    compoundFile_ = true;
    return true;
}

void TBrandingManager::LoadBranding(const std::string& folder)
{
    if (!OpenBrandingStorage(folder)) {
        loaded_ = false;
        return;
    }
    try {
        CreateSections();
        loaded_ = true;
    } catch (const EStructuredStorageConfigStorageException&) {
        loaded_ = false;
    }
}

void TBrandingManager::CreateSections()
{
    applicationCore_ = std::make_unique<TApplicationCoreConfig>(
        SectionStorage(root_.Get(), "ApplicationCore.ini", "ApplicationCore"), buildNumber_);
    config_ = std::make_unique<TBrandedConfig>(SectionStorage(root_.Get(), "Config.ini", "Config"));
    dynamicButtons_ = std::make_unique<TDynamicButtonsConfig>(
        SectionStorage(root_.Get(), "DynamicButtons.ini", "DynamicButtons"));
    if (!otherBuild_ || rt::StrToInt(buildNumber_) > kLastBuildWithoutInstallerConfig)
        installerConfig_ = std::make_unique<TBrandedInstallerConfig>(
            SectionStorage(root_.Get(), "InstallerConfig.ini", "InstallerConfig"));
}

// ---- files ------------------------------------------------------------------------------------

rt::ComPtr<IStorage> TBrandingManager::OpenSubStorage(const std::string& path) const
{
    return rt::OpenStoragePath(root_.Get(), path, 0);
}

bool TBrandingManager::ReadBrandingFile(const std::string& subStoragePath,
                                        const std::string& fileName, IStream* target) const
{
    if (!root_ || target == nullptr)
        return false;
    try {
        const rt::ComPtr<IStorage> storage = OpenSubStorage(subStoragePath);
        if (!storage)
            return false;
        rt::ComPtr<IStream> stream;
        const std::wstring name = rt::AnsiToWide(fileName);
        if (FAILED(storage->OpenStream(name.c_str(), nullptr, 0, 0, stream.GetAddressOf())) ||
            !stream)
            return false;
        if (const TBrandingFileStreamHook hook = fileStreamHook.Get();
            hook && !(stream = hook(stream)))
            return false;
        STATSTG stat{};
        if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
            return false;
        const ULONG size = static_cast<ULONG>(stat.cbSize.QuadPart);

        // One byte more than the opening line: a block needs a longer file.
        std::string head;
        if (FAILED(ReadBytes(stream.Get(), head, sizeof(kTranslationBlockStart))))
            return false;
        if (StartsTranslationBlock(head)) {
            std::string content;
            // A short read is a damaged file, as for a file without the block.
            if (FAILED(ReadBytes(stream.Get(), content, size - static_cast<ULONG>(head.size()))) ||
                head.size() + content.size() != size)
                return false;
            const std::string translated = ApplyTranslationBlock(head + content);
            ULONG written = 0;
            if (FAILED(WriteBytes(target, translated, written)) || written != translated.size())
                return false;
        } else {
            if (!Rewind(stream.Get()))
                return false;
            ULARGE_INTEGER count;
            count.QuadPart = size;
            ULARGE_INTEGER read{}, written{};
            if (FAILED(stream->CopyTo(target, count, &read, &written)) ||
                read.QuadPart != written.QuadPart || read.QuadPart != size)
                return false;
        }
        return Rewind(target);
    } catch (const std::exception&) {
        return false;
    }
}

TBrandingFileStreamHook SetBrandingFileStreamHook(TBrandingFileStreamHook hook)
{
    return fileStreamHook.Set(std::move(hook));
}

bool TBrandingManager::ReadBrandingFileToStream(const std::string& subStoragePath,
                                                const std::string& fileName,
                                                rt::TStream& target) const
{
    const rt::ComPtr<IStream> adapter(new rt::TStreamAdapter(&target));
    return ReadBrandingFile(subStoragePath, fileName, adapter.Get());
}

bool TBrandingManager::ReadBrandingFileByPath(const std::string& path, IStream* target) const
{
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return ReadBrandingFile({}, path, target);
    return ReadBrandingFile(path.substr(0, slash), path.substr(slash + 1), target);
}

// ---- texts ------------------------------------------------------------------------------------

void TBrandingManager::LoadTextTable(const char* fileName, TQPXWideStringValueMap& map,
                                     bool& loaded)
{
    if (loaded)
        return;
    rt::TMemoryStream stream;
    if (!ReadBrandingFileToStream({}, fileName, stream) || stream.Size() == 0)
        return; // tried again on the next lookup
    loaded = true;
    map.Clear();
    LoadBrandingTextTable(
        stream, map, [this](const std::wstring& text) { return ExpandPlaceholders(text); },
        fileName);
}

std::string TBrandingManager::Lookup(const char* fileName, TQPXWideStringValueMap& map,
                                     bool& loaded, const std::string& name)
{
    // The map is not thread-safe and a reset reloads it: lookups share the loading lock.
    TBrandingState& state = State();
    rt::TLockGuard guard(state.lock);
    LoadTextTable(fileName, map, loaded);
    int32_t index = 0;
    if (!map.Find(name, index))
        return {};
    return rt::WideToAnsi(map.GetValue(index));
}

std::string TBrandingManager::GetResourceString(const std::string& name)
{
    return Lookup("ResourceStrings.txt", resourceStrings_, resourceStringsLoaded_, name);
}

std::string TBrandingManager::GetFirefoxConnectorString(const std::string& name)
{
    return Lookup("FirefoxConnectorStrings.txt", firefoxConnectorStrings_,
                  firefoxConnectorStringsLoaded_, name);
}

void TBrandingManager::BuildPlaceholders()
{
    placeholderNames_[0] = L"%BUILDNUMBER%";
    placeholderValues_[0] = rt::AnsiToWide(buildNumber_);
    placeholderNames_[1] = L"%LANGUAGE%";
    placeholderValues_[1] = rt::AnsiToWide(language_);
    placeholderNames_[2] = L"%EDITION%";
    placeholderValues_[2] =
        rt::AnsiToWide(applicationCore_ ? applicationCore_->Edition() : std::string());
    placeholderNames_[3] = L"%CAMPAIGN%";
    placeholderValues_[3] = rt::AnsiToWide(GetCampaign());
    placeholderNames_[4] = L"%USERID%";
    placeholderValues_[4] = rt::AnsiToWide(GetAppConfig()->UserConfig().UserID());
    placeholdersBuilt_ = true;
}

std::wstring TBrandingManager::ExpandPlaceholders(const std::wstring& text)
{
    std::vector<std::wstring> names, values;
    {
        // A reset may rebuild the table from another thread.
        TBrandingState& state = State();
        rt::TLockGuard guard(state.lock);
        if (!placeholdersBuilt_)
            BuildPlaceholders();
        if (text.find(L'%') == std::wstring::npos)
            return text;
        names.assign(std::begin(placeholderNames_), std::end(placeholderNames_));
        values.assign(std::begin(placeholderValues_), std::end(placeholderValues_));
    }
    return WideReplaceMultiple(text, names, values, true);
}

std::string TBrandingManager::GetCampaign() const
{
    std::string campaign;
    if (FindCommandLineSwitch("CAMPAIGN", campaign) > 0)
        return campaign;
    return GetAppConfig()->GlobalConfig().Campaign();
}

void TBrandingManager::ResetCaches()
{
    TBrandingState& state = State();
    rt::TLockGuard guard(state.lock);
    resourceStringsLoaded_ = false;
    placeholdersBuilt_ = false;
}

// ---- the running build ------------------------------------------------------------------------

TBrandingManager* GetBrandingManager()
{
    TBrandingState& state = State();
    if (TBrandingManager* manager = state.instance.load(std::memory_order_acquire))
        return manager;
    rt::TLockGuard guard(state.lock);
    TBrandingManager* manager = state.instance.load(std::memory_order_relaxed);
    if (manager == nullptr) {
        manager = new TBrandingManager();
        state.instance.store(manager, std::memory_order_release);
    }
    return manager;
}

bool IsBrandingLoaded()
{
    TBrandingState& state = State();
    rt::TLockGuard guard(state.lock);
    return GetBrandingManager()->Loaded();
}

void KeepRunningBrandingUnread()
{
    runningBrandingUnread.store(true);
}

void InitBrandingManagerLock()
{
    State();
}

void DoneBrandingManager()
{
    TBrandingState& state = State();
    TBrandingManager* manager = state.instance.exchange(nullptr);
    delete manager;
}
