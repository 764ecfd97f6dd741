// The stand-in's MAPI objects: the session, its service administration, tables, stores, folders,
// messages and address entries, all served from the scripted profile.
#include "standins/mapi/objects.h"

#include <cstring>

namespace mapistandin {

namespace {

constexpr HRESULT MAPI_E_NO_SUPPORT = static_cast<HRESULT>(0x80040102);

std::string TagList(const SPropTagArray* tags)
{
    if (tags == nullptr)
        return "*";
    std::string text;
    char item[16];
    for (ULONG i = 0; i < tags->cValues; ++i) {
        std::snprintf(item, sizeof item, "%s%08lX", i ? "," : "", tags->aulPropTag[i]);
        text += item;
    }
    return text;
}

std::string Flags(ULONG flags)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lX", flags);
    return text;
}

HRESULT GetLastErrorRecord(HRESULT, ULONG, MAPIERROR** error)
{
    TState& state = State();
    std::lock_guard guard(state.lock);
    *error = nullptr;
    const TProfile& profile = state.profile;
    if (!profile.hasLastError)
        return S_OK;
    const size_t size =
        sizeof(MAPIERROR) + profile.lastErrorText.size() + profile.lastErrorComponent.size() + 2;
    auto* record = static_cast<MAPIERROR*>(Allocate(size));
    char* text = reinterpret_cast<char*>(record + 1);
    std::strcpy(text, profile.lastErrorText.c_str());
    char* component = text + profile.lastErrorText.size() + 1;
    std::strcpy(component, profile.lastErrorComponent.c_str());
    record->lpszError = text;
    record->lpszComponent = component;
    record->ulLowLevelError = profile.lowLevel;
    record->ulContext = profile.context;
    *error = record;
    return S_OK;
}

HRESULT SessionFailure(const std::string& call)
{
    TState& state = State();
    std::lock_guard guard(state.lock);
    return Failure(state.profile.failures, call);
}

ULONG ObjectType(const std::string& kind)
{
    if (kind == "store")
        return MAPI_STORE;
    if (kind == "folder")
        return MAPI_FOLDER;
    if (kind == "abcont")
        return MAPI_ABCONT;
    if (kind == "message")
        return MAPI_MESSAGE;
    if (kind == "mailuser")
        return MAPI_MAILUSER;
    if (kind == "distlist")
        return MAPI_DISTLIST;
    return 0;
}

// Counts itself among the live objects, so tests see what the readers failed to release.
struct TLiveCount {
    TLiveCount() { ++State().liveObjects; }
    ~TLiveCount() { --State().liveObjects; }
};

class TTable : public rt::TInterfacedObject<ComChainTable> {
public:
    explicit TTable(std::vector<TProps> rows) : rows_(std::move(rows)) {}
    HRESULT STDMETHODCALLTYPE GetRows(const std::vector<TProps>** rows) override
    {
        *rows = &rows_;
        return S_OK;
    }

private:
    TLiveCount live_;
    std::vector<TProps> rows_;
};

rt::ComPtr<IUnknown> MakeObject(const TObject& object);

HRESULT OpenEntryOf(const char* who, ULONG size, ENTRYID* entryId, const IID* iid, ULONG flags,
                    ULONG* objectType, IUnknown** result)
{
    Record(std::string(who) + ".OpenEntry " + Hex(entryId, size) + " flags=" + Flags(flags));
    *result = nullptr;
    TObject object;
    if (!FindObject(reinterpret_cast<BYTE*>(entryId), size, object))
        return MAPI_E_NOT_FOUND;
    if (HRESULT failure = Failure(object.failures, "OpenEntry"); failure != S_OK)
        return failure;
    rt::ComPtr<IUnknown> made = MakeObject(object);
    const HRESULT found =
        made->QueryInterface(iid ? *iid : __uuidof(IUnknown), reinterpret_cast<void**>(result));
    if (FAILED(found))
        return E_NOINTERFACE;
    *objectType = ObjectType(object.kind);
    return S_OK;
}

// Every property object: the scripted values of one profile object.
template <typename Chain> class TPropObject : public rt::TInterfacedObject<Chain> {
public:
    // Every object knows its own entry id, as a provider's objects do.
    explicit TPropObject(TObject object) : object_(std::move(object))
    {
        for (const TProp& prop : object_.props)
            if (PropId(prop.tag) == PropId(PR_ENTRYID))
                return;
        TProp entryId;
        entryId.tag = PR_ENTRYID;
        entryId.text.assign(object_.entryId.begin(), object_.entryId.end());
        object_.props.push_back(entryId);
    }

    HRESULT STDMETHODCALLTYPE GetLastError(HRESULT result, ULONG flags, MAPIERROR** error) override
    {
        return GetLastErrorRecord(result, flags, error);
    }
    HRESULT STDMETHODCALLTYPE SaveChanges(ULONG) override { return MAPI_E_NO_SUPPORT; }
    HRESULT STDMETHODCALLTYPE GetProps(SPropTagArray* tags, ULONG flags, ULONG* count,
                                       SPropValue** values) override
    {
        Record("GetProps " + Hex(object_.entryId.data(), object_.entryId.size()) + " " +
               TagList(tags) + " flags=" + Flags(flags));
        *count = 0;
        *values = nullptr;
        if (HRESULT failure = Failure(object_.failures, "GetProps"); failure != S_OK)
            return failure;
        bool missing = false;
        *values = BuildValues(object_.props, tags ? tags->aulPropTag : nullptr,
                              tags ? tags->cValues : 0, missing);
        *count = tags ? tags->cValues : static_cast<ULONG>(object_.props.size());
        return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropList(ULONG, SPropTagArray**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE OpenProperty(ULONG tag, const IID* iid, ULONG options, ULONG flags,
                                           IUnknown** object) override
    {
        char line[96];
        std::snprintf(line, sizeof line, "OpenProperty %08lX options=%lX flags=%lX", tag, options,
                      flags);
        Record(line);
        *object = nullptr;
        if (HRESULT failure = Failure(object_.failures, "OpenProperty"); failure != S_OK)
            return failure;
        if (tag != PR_CONTAINER_HIERARCHY || iid == nullptr || *iid != __uuidof(IMAPITable))
            return MAPI_E_NO_SUPPORT;
        return HierarchyTable(reinterpret_cast<IMAPITable**>(object));
    }
    HRESULT STDMETHODCALLTYPE SetProps(ULONG, SPropValue*, void**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE DeleteProps(SPropTagArray*, void**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(ULONG, const IID*, SPropTagArray*, ULONG_PTR, void*,
                                     const IID*, void*, ULONG, void**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE CopyProps(SPropTagArray*, ULONG_PTR, void*, const IID*, void*, ULONG,
                                        void**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE GetNamesFromIDs(SPropTagArray**, GUID*, ULONG, ULONG*,
                                              MAPINAMEID***) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE GetIDsFromNames(ULONG count, MAPINAMEID** names, ULONG flags,
                                              SPropTagArray** tags) override
    {
        Record("GetIDsFromNames count=" + std::to_string(count) + " flags=" + Flags(flags));
        *tags = nullptr;
        if (HRESULT failure = Failure(object_.failures, "GetIDsFromNames"); failure != S_OK)
            return failure;
        auto* result = static_cast<SPropTagArray*>(Allocate(SizedSPropTagArray(count)));
        result->cValues = count;
        bool missing = false;
        for (ULONG i = 0; i < count; ++i) {
            const MAPINAMEID* name = names[i];
            if (name && name->lpguid && *name->lpguid == PSETID_Address &&
                name->ulKind == MNID_ID) {
                result->aulPropTag[i] = (0x9000 | (name->Kind.lID & 0x0FFF)) << 16;
            } else {
                result->aulPropTag[i] = PT_ERROR;
                missing = true;
            }
        }
        *tags = result;
        return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
    }

protected:
    HRESULT HierarchyTable(IMAPITable** table)
    {
        std::vector<TProps> rows;
        for (const TBytes& child : object_.children) {
            TProp prop;
            prop.tag = PR_ENTRYID;
            prop.text.assign(child.begin(), child.end());
            rows.push_back({prop});
        }
        *table = rt::MakeComObject<TTable>(std::move(rows)).Detach();
        return S_OK;
    }

    TLiveCount live_;
    TObject object_;
};

template <typename Chain> class TContainerObject : public TPropObject<Chain> {
public:
    using TPropObject<Chain>::TPropObject;

    HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG, IMAPITable**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE GetHierarchyTable(ULONG, IMAPITable** table) override
    {
        return this->HierarchyTable(table);
    }
    HRESULT STDMETHODCALLTYPE OpenEntry(ULONG size, ENTRYID* entryId, const IID* iid, ULONG flags,
                                        ULONG* objectType, IUnknown** object) override
    {
        return OpenEntryOf("Folder", size, entryId, iid, flags, objectType, object);
    }
};

class TStore : public TPropObject<rt::ComChain<IMsgStore, IMAPIProp>> {
public:
    using TPropObject::TPropObject;

    HRESULT STDMETHODCALLTYPE Advise(ULONG, ENTRYID*, ULONG, IUnknown*, ULONG_PTR*) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(ULONG_PTR) override { return MAPI_E_NO_SUPPORT; }
    HRESULT STDMETHODCALLTYPE CompareEntryIDs(ULONG size1, ENTRYID* entryId1, ULONG size2,
                                              ENTRYID* entryId2, ULONG, ULONG* result) override
    {
        Record("Store.CompareEntryIDs " + Hex(entryId1, size1) + " " + Hex(entryId2, size2));
        *result = SameEntry(reinterpret_cast<BYTE*>(entryId1), size1,
                            reinterpret_cast<BYTE*>(entryId2), size2);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenEntry(ULONG size, ENTRYID* entryId, const IID* iid, ULONG flags,
                                        ULONG* objectType, IUnknown** object) override
    {
        return OpenEntryOf("Store", size, entryId, iid, flags, objectType, object);
    }
    HRESULT STDMETHODCALLTYPE SetReceiveFolder(LPSTR, ULONG, ULONG, ENTRYID*) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE GetReceiveFolder(LPSTR messageClass, ULONG flags, ULONG* size,
                                               ENTRYID** entryId, LPSTR* explicitClass) override
    {
        Record(std::string("GetReceiveFolder ") + (messageClass ? messageClass : "(null)") +
               " flags=" + Flags(flags));
        *size = 0;
        *entryId = nullptr;
        if (explicitClass)
            *explicitClass = nullptr;
        if (HRESULT failure = Failure(object_.failures, "GetReceiveFolder"); failure != S_OK)
            return failure;
        if (!object_.hasReceive)
            return MAPI_E_NOT_FOUND;
        *entryId = static_cast<ENTRYID*>(Allocate(object_.receive.size()));
        std::memcpy(*entryId, object_.receive.data(), object_.receive.size());
        *size = static_cast<ULONG>(object_.receive.size());
        return S_OK;
    }
};

using TFolder = TContainerObject<rt::ComChain<IMAPIFolder, IMAPIContainer, IMAPIProp>>;
using TABContainer = TContainerObject<rt::ComChain<IABContainer, IMAPIContainer, IMAPIProp>>;
using TDistList = TContainerObject<rt::ComChain<IDistList, IMAPIContainer, IMAPIProp>>;
using TMessage = TPropObject<rt::ComChain<IMessage, IMAPIProp>>;
using TMailUser = TPropObject<rt::ComChain<IMailUser, IMAPIProp>>;

rt::ComPtr<IUnknown> MakeObject(const TObject& object)
{
    rt::ComPtr<IUnknown> made;
    if (object.kind == "store")
        made.Attach(rt::MakeComObject<TStore>(object).Detach()->GetUnknown());
    else if (object.kind == "folder")
        made.Attach(rt::MakeComObject<TFolder>(object).Detach()->GetUnknown());
    else if (object.kind == "abcont")
        made.Attach(rt::MakeComObject<TABContainer>(object).Detach()->GetUnknown());
    else if (object.kind == "distlist")
        made.Attach(rt::MakeComObject<TDistList>(object).Detach()->GetUnknown());
    else if (object.kind == "mailuser")
        made.Attach(rt::MakeComObject<TMailUser>(object).Detach()->GetUnknown());
    else
        made.Attach(rt::MakeComObject<TMessage>(object).Detach()->GetUnknown());
    return made;
}

class TServiceAdmin : public rt::TInterfacedObject<IMsgServiceAdmin> {
public:
    HRESULT STDMETHODCALLTYPE GetLastError(HRESULT result, ULONG flags, MAPIERROR** error) override
    {
        return GetLastErrorRecord(result, flags, error);
    }
    HRESULT STDMETHODCALLTYPE GetMsgServiceTable(ULONG flags, IMAPITable** table) override
    {
        Record("GetMsgServiceTable flags=" + Flags(flags));
        *table = nullptr;
        if (HRESULT failure = SessionFailure("GetMsgServiceTable"); failure != S_OK)
            return failure;
        TState& state = State();
        std::lock_guard guard(state.lock);
        *table = rt::MakeComObject<TTable>(state.profile.serviceRows).Detach();
        return S_OK;
    }

private:
    TLiveCount live_;
};

class TSession : public rt::TInterfacedObject<IMAPISession> {
public:
    HRESULT STDMETHODCALLTYPE GetLastError(HRESULT result, ULONG flags, MAPIERROR** error) override
    {
        return GetLastErrorRecord(result, flags, error);
    }
    HRESULT STDMETHODCALLTYPE GetMsgStoresTable(ULONG flags, IMAPITable** table) override
    {
        Record("GetMsgStoresTable flags=" + Flags(flags));
        *table = nullptr;
        if (HRESULT failure = SessionFailure("GetMsgStoresTable"); failure != S_OK)
            return failure;
        TState& state = State();
        std::lock_guard guard(state.lock);
        *table = rt::MakeComObject<TTable>(state.profile.storeRows).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenMsgStore(ULONG_PTR uiParam, ULONG size, ENTRYID* entryId,
                                           const IID* iid, ULONG flags, IMsgStore** store) override
    {
        Record("OpenMsgStore ui=" + Flags(static_cast<ULONG>(uiParam)) + " " + Hex(entryId, size) +
               " flags=" + Flags(flags));
        *store = nullptr;
        if (HRESULT failure = SessionFailure("OpenMsgStore"); failure != S_OK)
            return failure;
        TObject object;
        if (!FindObject(reinterpret_cast<BYTE*>(entryId), size, object) || object.kind != "store")
            return MAPI_E_NOT_FOUND;
        if (HRESULT failure = Failure(object.failures, "OpenMsgStore"); failure != S_OK)
            return failure;
        if (iid == nullptr || *iid != __uuidof(IMsgStore))
            return E_NOINTERFACE;
        *store = rt::MakeComObject<TStore>(object).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenAddressBook(ULONG_PTR, const IID*, ULONG, IUnknown**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE OpenProfileSection(void*, const IID*, ULONG, IUnknown**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE GetStatusTable(ULONG, IMAPITable**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE OpenEntry(ULONG size, ENTRYID* entryId, const IID* iid, ULONG flags,
                                        ULONG* objectType, IUnknown** object) override
    {
        if (HRESULT failure = SessionFailure("OpenEntry"); failure != S_OK)
            return failure;
        return OpenEntryOf("Session", size, entryId, iid, flags, objectType, object);
    }
    HRESULT STDMETHODCALLTYPE CompareEntryIDs(ULONG size1, ENTRYID* entryId1, ULONG size2,
                                              ENTRYID* entryId2, ULONG, ULONG* result) override
    {
        Record("Session.CompareEntryIDs " + Hex(entryId1, size1) + " " + Hex(entryId2, size2));
        FaultIfScripted("CompareEntryIDs");
        if (HRESULT failure = SessionFailure("CompareEntryIDs"); failure != S_OK)
            return failure;
        *result = SameEntry(reinterpret_cast<BYTE*>(entryId1), size1,
                            reinterpret_cast<BYTE*>(entryId2), size2);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(ULONG, ENTRYID*, ULONG, IUnknown*, ULONG_PTR*) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(ULONG_PTR) override { return MAPI_E_NO_SUPPORT; }
    HRESULT STDMETHODCALLTYPE MessageOptions(ULONG_PTR, ULONG, LPSTR, IMessage*) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE QueryDefaultMessageOpt(LPSTR, ULONG, ULONG*, SPropValue**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE EnumAdrTypes(ULONG, ULONG*, LPSTR**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE QueryIdentity(ULONG*, ENTRYID**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE Logoff(ULONG_PTR uiParam, ULONG flags, ULONG reserved) override
    {
        Record("Logoff ui=" + Flags(static_cast<ULONG>(uiParam)) + " flags=" + Flags(flags) +
               " reserved=" + Flags(reserved));
        std::string hold;
        {
            std::lock_guard guard(State().lock);
            hold = State().profile.logoffHold;
        }
        if (!hold.empty()) {
            if (HANDLE entered =
                    OpenEventA(EVENT_MODIFY_STATE, FALSE, (hold + "-entered").c_str())) {
                SetEvent(entered);
                CloseHandle(entered);
            }
            if (HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, (hold + "-go").c_str())) {
                WaitForSingleObject(go, 10000);
                CloseHandle(go);
            }
        }
        return SessionFailure("Logoff");
    }
    HRESULT STDMETHODCALLTYPE SetDefaultStore(ULONG, ULONG, ENTRYID*) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT STDMETHODCALLTYPE AdminServices(ULONG flags, IMsgServiceAdmin** admin) override
    {
        Record("AdminServices flags=" + Flags(flags));
        *admin = nullptr;
        if (HRESULT failure = SessionFailure("AdminServices"); failure != S_OK)
            return failure;
        *admin = rt::MakeComObject<TServiceAdmin>().Detach();
        return S_OK;
    }

private:
    TLiveCount live_;
};

} // namespace

IMAPISession* NewSession()
{
    return rt::MakeComObject<TSession>().Detach();
}

} // namespace mapistandin
