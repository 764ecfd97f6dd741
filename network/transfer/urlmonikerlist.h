// Lists of HTTP clients, and the moniker factory the download manager creates them through.
#pragma once

#include "foundation/lists/typedlist.h"
#include "network/transfer/urlmoniker.h"

#include <functional>
#include <memory>

// Ordered and found by object identity; owning or not, thread-safe or not.
class TUrlMonikerList : public TQPXTypedObjectList<TUrlMoniker> {
public:
    TUrlMonikerList(bool ownsObjects, bool threadSafe)
        : TQPXTypedObjectList<TUrlMoniker>(ownsObjects, threadSafe)
    {
    }
};

// A moniker that the download manager created and therefore frees.
class TDownloaderOwnedUrlMoniker : public TUrlMoniker {};

// Thread-safe and not owning, except that the manager's own monikers are freed when they leave.
class TDownloaderUrlMonikerList : public TUrlMonikerList {
public:
    TDownloaderUrlMonikerList() : TUrlMonikerList(false, true) {}
    // The base destructor no longer reaches FinalizeItems of this class.
    ~TDownloaderUrlMonikerList() override { Clear(); }

protected:
    void FinalizeItems(void* first, int32_t count) override;
};

// Builds a moniker of some TUrlMoniker class.
using TUrlMonikerClass = std::function<std::unique_ptr<TUrlMoniker>()>;

class TURLMonikerFactory {
public:
    // A new moniker of that class, or a plain TUrlMoniker for none; the caller owns it.
    std::unique_ptr<TUrlMoniker> CreateMoniker(const TUrlMonikerClass& monikerClass = nullptr);
};

// The process-wide factory, created on first use.
TURLMonikerFactory& GetUrlMonikerFactory();
