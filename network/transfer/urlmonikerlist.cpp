#include "network/transfer/urlmonikerlist.h"

void TDownloaderUrlMonikerList::FinalizeItems(void* first, int32_t count)
{
    TUrlMoniker** monikers = static_cast<TUrlMoniker**>(first);
    for (int32_t i = 0; i < count; ++i)
        if (auto* owned = dynamic_cast<TDownloaderOwnedUrlMoniker*>(monikers[i]))
            delete owned;
}

std::unique_ptr<TUrlMoniker> TURLMonikerFactory::CreateMoniker(const TUrlMonikerClass& monikerClass)
{
    if (monikerClass)
        return monikerClass();
    return std::make_unique<TUrlMoniker>();
}

TURLMonikerFactory& GetUrlMonikerFactory()
{
    static TURLMonikerFactory factory;
    return factory;
}
