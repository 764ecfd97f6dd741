// The scripted profile of the MAPI stand-in: objects by entry id with their properties, the store
// and service tables, failures to answer with, and the record of every call.
#pragma once

#include "mail/mapidefs.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace mapistandin {

using TBytes = std::vector<BYTE>;

struct TProp {
    ULONG tag = 0;
    std::string text;               // PT_STRING8, PT_BINARY (bytes)
    std::vector<std::string> multi; // PT_MV_STRING8, PT_MV_BINARY
    int64_t number = 0;             // PT_LONG, PT_BOOLEAN, PT_SYSTIME, PT_ERROR
};
using TProps = std::vector<TProp>;

struct TObject {
    std::string kind; // store, folder, message, mailuser, distlist, abcont
    TBytes entryId;
    TProps props;
    std::vector<TBytes> children;
    bool hasReceive = false;
    TBytes receive;
    std::map<std::string, HRESULT> failures;
};

struct TProfile {
    std::vector<TObject> objects;
    std::vector<TProps> storeRows, serviceRows;
    std::map<std::string, HRESULT> failures; // session-wide calls
    // "fault <call>": the call (MAPIInitialize, MAPIUninitialize, CompareEntryIDs of the session)
    // writes through a null pointer, as a broken provider does, after recording itself.
    std::set<std::string> faults;
    bool hasLastError = false;
    std::string lastErrorText, lastErrorComponent;
    ULONG lowLevel = 0, context = 0;
    // "holdlogoff <name>": Logoff sets the event "<name>-entered", then waits (at most 10 s) for
    // "<name>-go", so that a test sees what other threads can do meanwhile.
    std::string logoffHold;
};

struct TState {
    std::recursive_mutex lock;
    TProfile profile;
    std::vector<std::string> log;
    std::map<void*, size_t> buffers;
    std::atomic<long> liveObjects{0};
    long initializeCount = 0;
};
TState& State();

// Parses a fixture; false (and a log line naming the line) for a line it does not understand.
bool LoadProfile(const std::string& text, TProfile& profile);

void Record(const std::string& line);
std::string Hex(const void* data, size_t size);
// Ids compare without their four flag bytes, so short-term and long-term forms name one object.
bool SameEntry(const BYTE* a, size_t aSize, const BYTE* b, size_t bSize);
// A copy of the object with that id, false when there is none.
bool FindObject(const BYTE* id, size_t size, TObject& object);
// The scripted failure of a call, S_OK when none.
HRESULT Failure(const std::map<std::string, HRESULT>& failures, const std::string& call);
// An access violation when the profile scripts a fault for the call; nothing else happens then.
void FaultIfScripted(const char* call);

// The values of the asked tags in one buffer of the stand-in's allocator; tags without a value
// come back as PT_ERROR MAPI_E_NOT_FOUND, and missing is set.
SPropValue* BuildValues(const TProps& props, const ULONG* tags, ULONG count, bool& missing);
void* Allocate(size_t size);

} // namespace mapistandin
