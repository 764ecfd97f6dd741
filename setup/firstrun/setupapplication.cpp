#include "setup/firstrun/setupapplication.h"

#include "config/appcominstances.h"
#include "config/appcomobjects.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "installer/run/installerenvironment.h"
#include "runtime/threads/threads.h"
#include "setup/application/threadinterface.h"

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

namespace setup {

namespace {

// One published object; the raw pointer only tells whether the main thread's object changed.
template <typename I> struct TPublished {
    std::shared_ptr<TThreadShared<I>> shared;
    const void* identity = nullptr;
};

std::mutex publishLock;
TPublished<INexora> publishedApplication;
TPublished<IPluginHelper> publishedHelper;

bool OnMainThread()
{
    return GetCurrentThreadId() == rt::MainThreadID();
}

std::string BrandingClassText(std::string (TApplicationCoreConfig::*value)() const)
{
    const TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
    return core ? (core->*value)() : std::string();
}

template <typename I> rt::ComPtr<I> CreateFromBranding()
{
    if constexpr (std::is_same_v<I, INexora>)
        return CreateNexoraObject<I>(
            BrandingClassText(&TApplicationCoreConfig::NexoraKernelClassID));
    else
        return CreateNexoraObject<I>(
            BrandingClassText(&TApplicationCoreConfig::PluginHelperClassID));
}

template <typename I> std::shared_ptr<TThreadShared<I>> Published(TPublished<I>& published)
{
    std::lock_guard<std::mutex> guard(publishLock);
    return published.shared;
}

template <typename I> void Publish(TPublished<I>& published, I* object)
{
    std::shared_ptr<TThreadShared<I>> previous;
    {
        std::lock_guard<std::mutex> guard(publishLock);
        if (published.identity == object)
            return;
        previous = std::move(published.shared);
        published.shared = std::make_shared<TThreadShared<I>>(object);
        published.identity = object;
    }
}

// The main thread publishes what it uses; other threads never publish, so the table only ever
// holds objects of the main thread. Taking a pointer from the table happens outside the lock: for
// an object bound to the main thread's apartment it may have to wait for that thread.
template <typename I> rt::ComPtr<I> Shared(TPublished<I>& published, rt::ComPtr<I> mainThreadObject)
{
    if (OnMainThread()) {
        if (!mainThreadObject) {
            if (const auto shared = Published(published))
                return shared->Get();
            mainThreadObject = CreateFromBranding<I>();
        }
        Publish(published, mainThreadObject.Get());
        return mainThreadObject;
    }
    if (const auto shared = Published(published))
        if (rt::ComPtr<I> object = shared->Get())
            return object;
    return CreateFromBranding<I>();
}

} // namespace

rt::ComPtr<INexora> SetupApplication()
{
    rt::ComPtr<INexora> cached;
    if (OnMainThread())
        GetNexoraApplicationObjectEx(cached, false);
    return Shared(publishedApplication, std::move(cached));
}

rt::ComPtr<IPluginHelper> SetupPluginHelper()
{
    return Shared(publishedHelper, rt::ComPtr<IPluginHelper>());
}

TNexoraConfiguration SetupConfiguration()
{
    return TNexoraConfiguration::Of(SetupApplication().Get());
}

TDocumentSourcePlugins SetupDocumentSourcePlugins()
{
    return GetDocumentSourcePlugins(SetupPluginHelper().Get());
}

void ReleaseSetupApplication()
{
    std::shared_ptr<TThreadShared<INexora>> application;
    std::shared_ptr<TThreadShared<IPluginHelper>> helper;
    {
        std::lock_guard<std::mutex> guard(publishLock);
        application = std::move(publishedApplication.shared);
        helper = std::move(publishedHelper.shared);
        publishedApplication.identity = nullptr;
        publishedHelper.identity = nullptr;
    }
}

} // namespace setup
