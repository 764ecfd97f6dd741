#include "mail/mapithreads.h"

#include "mail/mapisession.h"

#include "foundation/lists/typedlist.h"
#include "runtime/core/scopeexit.h"

#include <objbase.h>

#include <memory>
#include <mutex>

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

// The program's start makes the list and initialises COM for its main thread (InitMapiThreadList);
// code running without that start (the tests) gets the list on first use.
std::mutex moduleLock;
std::unique_ptr<TQPXThreadList> threadList;
bool coInitialized = false;

TQPXThreadList& Threads()
{
    std::lock_guard guard(moduleLock);
    if (!threadList)
        threadList = std::make_unique<TQPXThreadList>();
    return *threadList;
}

} // namespace

void AcquireThreadMapiSession()
{
    TQPXThreadList& threads = Threads();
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
    TQPXThreadList& threads = Threads();
    TQPXListWriteLock guard(threads);
    const int32_t index = threads.IndexOfKey(GetCurrentThreadId());
    TThreadRecord* record = threads.GetItem(index);
    if (--record->RefCount > 0)
        return;
    // Logged off under the lock: the other threads' calls wait until the session is gone.
    delete record->Session;
    record->Session = nullptr;
    threads.Delete(index);
}

TQPXMapiSession* GetThreadMapiSession()
{
    TQPXThreadList& threads = Threads();
    threads.AcquireReadLock();
    const auto released = rt::ScopeExit([&threads] { threads.ReleaseReadLock(); });
    TQPXMapiSession* session = threads.GetItem(threads.IndexOfKey(GetCurrentThreadId()))->Session;
    if (!session->LoggedOn())
        session->Logon();
    return session;
}

void InitMapiThreadList()
{
    coInitialized = SUCCEEDED(CoInitialize(nullptr));
    Threads();
}

void DoneMapiThreadList()
{
    {
        std::lock_guard guard(moduleLock);
        threadList.reset();
    }
    if (coInitialized)
        CoUninitialize();
    coInitialized = false;
}
