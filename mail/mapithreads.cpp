#include "mail/mapithreads.h"

#include "mail/mapisession.h"

#include "foundation/lists/typedlist.h"
#include "runtime/core/scopeexit.h"

#include <objbase.h>

#include <memory>

namespace {

struct TThreadRecord {
    uint32_t ThreadId;
    TQPXMapiSession* Session; // owned through the record
    int32_t RefCount;
};

class TQPXThreadList : public TQPXKeyedRecordList<TThreadRecord, &TThreadRecord::ThreadId> {
public:
    TQPXThreadList() : TQPXKeyedRecordList(true) { SetSorted(true); }
    ~TQPXThreadList() override
    {
        for (int32_t i = 0; i < Count(); ++i)
            delete GetItem(i)->Session;
    }

protected:
    int32_t CompareKeys(const uint32_t& a, const uint32_t& b) override
    {
        return a < b ? -1 : a > b ? 1 : 0;
    }
};

// Set up when the program starts, on its main thread.
struct TModuleState {
    TModuleState() : coInitialized(SUCCEEDED(CoInitialize(nullptr))) {}
    ~TModuleState()
    {
        if (coInitialized)
            CoUninitialize();
    }
    bool coInitialized;
    TQPXThreadList threads;
};

TModuleState moduleState;

} // namespace

void AcquireThreadMapiSession()
{
    TQPXThreadList& threads = moduleState.threads;
    TQPXListWriteLock guard(threads);
    const uint32_t threadId = GetCurrentThreadId();
    const int32_t index = threads.IndexOfKey(threadId);
    if (index >= 0) {
        ++threads.GetItem(index)->RefCount;
        return;
    }
    auto session = std::make_unique<TQPXMapiSession>();
    threads.Add(TThreadRecord{threadId, session.get(), 1});
    session.release();
}

void ReleaseThreadMapiSession()
{
    TQPXThreadList& threads = moduleState.threads;
    TQPXMapiSession* freed = nullptr;
    {
        TQPXListWriteLock guard(threads);
        const int32_t index = threads.IndexOfKey(GetCurrentThreadId());
        TThreadRecord* record = threads.GetItem(index);
        if (--record->RefCount > 0)
            return;
        freed = record->Session;
        threads.Delete(index);
    }
    // Logging off may take a while; other threads need not wait for it.
    delete freed;
}

TQPXMapiSession* GetThreadMapiSession()
{
    TQPXThreadList& threads = moduleState.threads;
    threads.AcquireReadLock();
    const auto released = rt::ScopeExit([&threads] { threads.ReleaseReadLock(); });
    TQPXMapiSession* session = threads.GetItem(threads.IndexOfKey(GetCurrentThreadId()))->Session;
    if (!session->LoggedOn())
        session->Logon();
    return session;
}
