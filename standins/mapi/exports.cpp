// The library entry points of the MAPI stand-in, and the calls through which tests script its
// profile and read what it was asked.
#include "standins/mapi/objects.h"

#include <cstdlib>
#include <cstring>

using namespace mapistandin;

namespace {

HRESULT SessionFailure(const std::string& call)
{
    TState& state = State();
    std::lock_guard guard(state.lock);
    return Failure(state.profile.failures, call);
}

} // namespace

extern "C" {

HRESULT STDMETHODCALLTYPE MAPIInitialize(void* init)
{
    const MAPIINIT_0* settings = static_cast<const MAPIINIT_0*>(init);
    Record("MAPIInitialize version=" + std::to_string(settings ? settings->ulVersion : 0) +
           " flags=" + std::to_string(settings ? settings->ulFlags : 0));
    FaultIfScripted("MAPIInitialize");
    if (HRESULT failure = SessionFailure("MAPIInitialize"); failure != S_OK)
        return failure;
    TState& state = State();
    std::lock_guard guard(state.lock);
    ++state.initializeCount;
    return S_OK;
}

void STDMETHODCALLTYPE MAPIUninitialize()
{
    Record("MAPIUninitialize");
    FaultIfScripted("MAPIUninitialize");
    TState& state = State();
    std::lock_guard guard(state.lock);
    --state.initializeCount;
}

HRESULT STDMETHODCALLTYPE MAPILogonEx(ULONG_PTR uiParam, LPSTR profileName, LPSTR password,
                                      ULONG flags, IMAPISession** session)
{
    char line[160];
    // The password itself is not recorded, only whether one came.
    std::snprintf(line, sizeof line, "MAPILogonEx ui=%lX profile=%s%s%s password=%s flags=%lX",
                  static_cast<ULONG>(uiParam), profileName ? "'" : "",
                  profileName ? profileName : "(null)", profileName ? "'" : "",
                  password == nullptr ? "(null)"
                  : *password         ? "given"
                                      : "''",
                  flags);
    Record(line);
    *session = nullptr;
    if (HRESULT failure = SessionFailure("MAPILogonEx"); failure != S_OK)
        return failure;
    *session = NewSession();
    return S_OK;
}

SCODE STDMETHODCALLTYPE MAPIAllocateBuffer(ULONG size, void** buffer)
{
    if (HRESULT failure = SessionFailure("MAPIAllocateBuffer"); failure != S_OK) {
        *buffer = nullptr;
        return failure;
    }
    *buffer = Allocate(size);
    return S_OK;
}

ULONG STDMETHODCALLTYPE MAPIFreeBuffer(void* buffer)
{
    if (buffer == nullptr)
        return S_OK;
    TState& state = State();
    {
        std::lock_guard guard(state.lock);
        if (state.buffers.erase(buffer) == 0) {
            state.log.push_back("MAPIFreeBuffer of an unknown buffer");
            return static_cast<ULONG>(E_INVALIDARG);
        }
    }
    std::free(buffer);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE HrQueryAllRows(IMAPITable* table, SPropTagArray* columns,
                                         void* restriction, void* sortOrder, LONG maxRows,
                                         SRowSet** rows)
{
    std::string line = "HrQueryAllRows";
    char item[16];
    for (ULONG i = 0; columns && i < columns->cValues; ++i) {
        std::snprintf(item, sizeof item, " %08lX", columns->aulPropTag[i]);
        line += item;
    }
    std::snprintf(item, sizeof item, " max=%lX", static_cast<ULONG>(maxRows));
    line += item;
    if (restriction || sortOrder)
        line += " restricted";
    Record(line);
    *rows = nullptr;
    if (HRESULT failure = SessionFailure("HrQueryAllRows"); failure != S_OK)
        return failure;
    rt::ComPtr<IStandinTable> own;
    if (table == nullptr || columns == nullptr ||
        FAILED(table->QueryInterface(__uuidof(IStandinTable),
                                     reinterpret_cast<void**>(own.GetAddressOf()))))
        return E_INVALIDARG;
    const std::vector<TProps>* source = nullptr;
    own->GetRows(&source);
    const ULONG count = static_cast<ULONG>(source->size());
    auto* set = static_cast<SRowSet*>(
        Allocate(offsetof(SRowSet, aRow) + sizeof(SRow) * (count ? count : 1)));
    set->cRows = count;
    for (ULONG i = 0; i < count; ++i) {
        bool missing = false;
        set->aRow[i].cValues = columns->cValues;
        set->aRow[i].lpProps =
            BuildValues((*source)[i], columns->aulPropTag, columns->cValues, missing);
    }
    *rows = set;
    return S_OK;
}

void STDMETHODCALLTYPE FreeProws(SRowSet* rows)
{
    if (rows == nullptr)
        return;
    for (ULONG i = 0; i < rows->cRows; ++i)
        MAPIFreeBuffer(rows->aRow[i].lpProps);
    MAPIFreeBuffer(rows);
}

HRESULT STDMETHODCALLTYPE HrGetOneProp(IMAPIProp* object, ULONG tag, SPropValue** value)
{
    *value = nullptr;
    SPropTagArray tags{1, {tag}};
    ULONG count = 0;
    SPropValue* values = nullptr;
    HRESULT result = object->GetProps(&tags, 0, &count, &values);
    if (FAILED(result))
        return result;
    if (count != 1 || values == nullptr || PropType(values[0].ulPropTag) == PT_ERROR) {
        result = values && count == 1 ? values[0].Value.err : MAPI_E_NOT_FOUND;
        MAPIFreeBuffer(values);
        return result;
    }
    *value = values;
    return S_OK;
}

// ---- control calls of the tests ----------------------------------------------------------------

// Replaces the profile and forgets the record (the count of initialisations stays); false for a
// fixture it cannot read.
BOOL WINAPI MapiStandinLoad(const char* fixture)
{
    TProfile profile;
    TState& state = State();
    std::lock_guard guard(state.lock);
    state.log.clear();
    if (!LoadProfile(fixture ? fixture : "", profile))
        return FALSE;
    state.profile = std::move(profile);
    return TRUE;
}

// The record, one call a line; returns the length the whole text needs.
DWORD WINAPI MapiStandinLog(char* buffer, DWORD size)
{
    TState& state = State();
    std::lock_guard guard(state.lock);
    std::string text;
    for (const std::string& line : state.log)
        text += line + "\n";
    if (buffer && size) {
        const size_t copied = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = 0;
    }
    return static_cast<DWORD>(text.size());
}

// Objects alive, buffers not freed, and initialisations not balanced by an uninitialise.
void WINAPI MapiStandinCounts(LONG* objects, LONG* buffers, LONG* initializations)
{
    TState& state = State();
    std::lock_guard guard(state.lock);
    *objects = state.liveObjects.load();
    *buffers = static_cast<LONG>(state.buffers.size());
    *initializations = state.initializeCount;
}

} // extern "C"
