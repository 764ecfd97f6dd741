#include "toolbar/lib/branding/resourcestringsrepository.h"

#include "config/storages/streamstorage.h"
#include "network/repository/livecontentengine.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/branding/tracesink.h"

#include <exception>
#include <mutex>
#include <utility>

namespace toolbarlib {

RT_PUBLISH(TApplicationResourcestringsSection, TBaseConfigSection,
           APPLICATION_RESOURCESTRINGS_PROPS(RT_PROP_ENTRY))

namespace {

const std::string kDefaults[TApplicationResourcestringsSection::KeyCount] = {
    "Ok",
    "Cancel",
    "General",
    "&Enable Popup Blocker",
    "&Show blocked popup count",
    "Reset count now",
    "Animate when a popup is &blocked",
    "&Play a sound when a popup is blocked",
    "&Change pointer when a popup is blocked",
    "Allowed Sites",
    "&Add",
    "De&lete",
    "Could not add this site.",
    "The blocked popup count has been reset.",
    "This site is already in the list of allowed sites.",
    "Buttons",
    "Name",
    "URL",
    "&Add",
    "&Remove",
    "&Modify",
    "Move &Up",
    "Move &Down",
    "Name:",
    "Link:",
    "Are you sure you want to delete \"%0:s\"?",
    "Are you sure you want to delete these buttons?",
    "You have reached the maximum amount of custom buttons.",
    "Add button",
    "Modify button",
    "Confirm",
    "Version %0:s Build %1:s",
    "Version %0:s (%1:s %3:s) Build %2:s",
    "Options",
};

constexpr const wchar_t* kTextsFile = L"Config\\ApplicationResourcestrings.ini";
constexpr const wchar_t* kVersionFile = L"VersionDefinition.xml";

struct TRepositoryState {
    // Held while the object is made, so that two first readers make one.
    std::mutex creation;
    std::shared_ptr<TResourcestringsRepositoryObject> instance;
    rt::TSeam<TLiveContentEngineFactory> factory;
};

TRepositoryState& RepositoryState()
{
    static TRepositoryState state;
    return state;
}

rt::ComPtr<ILiveContentEngine> MakeEngine()
{
    if (const TLiveContentEngineFactory factory = RepositoryState().factory.Get())
        return factory();
    return NewResourcestringsEngine();
}

// Reads the file's section through the engine; null when the repository or the file is not
// there.
std::unique_ptr<TApplicationResourcestringsSection> ReadSection(ILiveContentEngine& engine)
{
    const auto branding = GetBrandingManager();
    if (branding->Section() == nullptr)
        return nullptr; // no branding: no repository to read
    const TApplicationCoreConfig& core = *branding->Section();
    const std::wstring base =
        rt::AnsiToWide(branding->ExpandPathMacros(core.FileRepositoryBaseFolder()));
    const std::wstring update =
        rt::AnsiToWide(branding->ExpandPathMacros(core.FileRepositoryUpdateBaseFolder()));
    const std::wstring mutex = rt::AnsiToWide(core.FileRepositoryUpdaterMutexName());
    const std::wstring key = rt::AnsiToWide(core.UserToolbarConfigKeyLocation());
    const int32_t delay = rt::StrToIntDef(core.FileRepositoryUpdaterDelay(), 0);
    if (FAILED(engine.Initialize(base.c_str(), update.c_str(), nullptr, kVersionFile, mutex.c_str(),
                                 delay, key.c_str())))
        return nullptr;
    rt::ComPtr<IStream> stream;
    if (FAILED(engine.OpenFile(kTextsFile, stream.GetAddressOf())) || !stream)
        return nullptr;
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return std::make_unique<TApplicationResourcestringsSection>(
        std::make_unique<TReadOnlyStreamConfigStorage>(
            stream.Get(), TApplicationResourcestringsSection::SectionName));
}

} // namespace

rt::ComPtr<ILiveContentEngine> NewResourcestringsEngine()
{
    // Without checks: the texts are only read from the repository's local copy here, no update
    // is started.
    return rt::MakeComObject<TLiveContentEngine>(false, std::string());
}

const std::string& TApplicationResourcestringsSection::DefaultText(int index)
{
    return kDefaults[index];
}

void TApplicationResourcestringsSection::InitDefaults()
{
    // The keys in the order of the table: property n has index n.
    const rt::TClassInfo& info = ClassInfo();
    for (int i = 0; i < info.PropCount(); ++i) {
        const rt::TPropInfo& prop = info.Prop(i);
        if (prop.Index >= 0 && prop.Index < KeyCount)
            RegisterStringDefault(prop.Name, kDefaults[prop.Index]);
    }
}

TResourcestringsRepositoryObject::TResourcestringsRepositoryObject()
{
    const rt::ComPtr<ILiveContentEngine> engine = MakeEngine();
    if (!engine)
        return;
    try {
        section_ = ReadSection(*engine.Get());
    } catch (const std::exception& e) {
        // Readers then get the built-in texts.
        SendTraceMessage(1, std::string("The localised texts could not be read: ") + e.what());
    }
    engine->Uninitialize();
}

std::string TResourcestringsRepositoryObject::Text(int index) const
{
    if (index < 0 || index >= TApplicationResourcestringsSection::KeyCount)
        throw rt::EListError(rt::Format("List index out of bounds (%d)", {index}));
    return section_ ? section_->GetStringValue(index)
                    : TApplicationResourcestringsSection::DefaultText(index);
}

void InitResourcestringsLock()
{
    RepositoryState();
}

std::shared_ptr<TResourcestringsRepositoryObject> GetResourcestringsRepository()
{
    TRepositoryState& state = RepositoryState();
    std::lock_guard guard(state.creation);
    if (!state.instance)
        state.instance = std::make_shared<TResourcestringsRepositoryObject>();
    return state.instance;
}

void ReleaseResourcestringsRepository()
{
    std::shared_ptr<TResourcestringsRepositoryObject> old;
    {
        std::lock_guard guard(RepositoryState().creation);
        old = std::move(RepositoryState().instance);
    }
    // Freed here unless a reader still holds it; then with its last reader.
}

TLiveContentEngineFactory SetLiveContentEngineFactoryOverride(TLiveContentEngineFactory factory)
{
    return RepositoryState().factory.Set(std::move(factory));
}

} // namespace toolbarlib
