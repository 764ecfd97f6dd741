#include "mail/mapistores.h"

#include "mail/mapiapi.h"
#include "mail/mapierrors.h"
#include "mail/mapiservices.h"
#include "mail/mapisession.h"

#include "foundation/core/errorlog.h"
#include "runtime/core/scopeexit.h"

#include <exception>

namespace {

// Stores of this message service are never offered as mail sources.
const char* const skippedServiceName = "Ombrix";

[[noreturn]] void RaiseIndexError(int32_t index)
{
    throw EQPXListIndexOutOfBounds("List index out of bounds: " + std::to_string(index));
}

} // namespace

HRESULT GetStoreReceiveFolder(IMsgStore* store, ULONG& size, ENTRYID*& entryId)
{
    size = 0;
    entryId = nullptr;
    if (store == nullptr)
        return E_FAIL;
    char messageClass[] = "IPM";
    const HRESULT result = store->GetReceiveFolder(messageClass, 0, &size, &entryId, nullptr);
    if (result == S_OK || result == MAPI_E_NOT_FOUND)
        return result;
    return FAILED(result) ? E_FAIL : result;
}

// ---- TQPXMsgStores -----------------------------------------------------------------------------

TQPXMsgStores::~TQPXMsgStores() = default;

int32_t TQPXMsgStores::GetCount()
{
    std::lock_guard guard(lock_);
    ReadStores();
    return stores_ ? static_cast<int32_t>(stores_->size()) : 0;
}

TQPXMsgStore* TQPXMsgStores::GetItem(int32_t index)
{
    std::lock_guard guard(lock_);
    ReadStores();
    if (index == -2)
        index = defaultIndex_;
    if (!stores_ || index < 0 || index >= static_cast<int32_t>(stores_->size()))
        RaiseIndexError(index);
    return (*stores_)[index].get();
}

bool TQPXMsgStores::IsSkippedService(const TQPXPropValues& row)
{
    const std::unique_ptr<TQPXEntryID> uid = row.GetEntryID(PR_SERVICE_UID);
    TQPXMsgServices* services = session_.GetMsgServiceAdmin()->GetMsgServices();
    for (int32_t i = 0, count = services->GetCount(); i < count; ++i) {
        TQPXMsgService* service = services->GetItem(i);
        if (session_.CompareEntryIDs(&service->ServiceUid, uid.get()))
            return service->ServiceName == skippedServiceName;
    }
    return false;
}

void TQPXMsgStores::ReadStores()
{
    IMAPISession* session = session_.SessionIntf();
    if (session == nullptr)
        return;
    if (!stores_) {
        stores_ = std::make_unique<std::vector<std::unique_ptr<TQPXMsgStore>>>();
        defaultIndex_ = -1;
    }
    try {
        rt::ComPtr<IMAPITable> table;
        CheckMapiResult(session->GetMsgStoresTable(0, table.GetAddressOf()), session);
        TQPXRows rows(table.Get(), {PR_DEFAULT_STORE, PR_ENTRYID, PR_SERVICE_UID});
        for (; !rows.IsEof(); rows.Next()) {
            TQPXPropValues& row = rows.GetCurrent();
            const bool isDefault =
                row.HasProp(PR_DEFAULT_STORE) && row.GetValue(PR_DEFAULT_STORE).b != 0;
            if (!isDefault && row.HasProp(PR_SERVICE_UID) && IsSkippedService(row))
                continue;
            auto store = std::make_unique<TQPXMsgStore>(*this, row);
            bool listed = false;
            for (const auto& known : *stores_)
                if (session_.CompareEntryIDs(known->TableEntryID(), store->TableEntryID())) {
                    listed = true;
                    break;
                }
            if (listed)
                continue;
            stores_->push_back(std::move(store));
            if (isDefault && defaultIndex_ == -1)
                defaultIndex_ = static_cast<int32_t>(stores_->size()) - 1;
        }
    } catch (const EQPXMapiErrorWithCode&) {
        stores_.reset();
        defaultIndex_ = -1;
    }
}

// ---- TQPXMsgStore ------------------------------------------------------------------------------

TQPXMsgStore::TQPXMsgStore(TQPXMsgStores& owner, const TQPXPropValues& row) : owner_(&owner)
{
    if (row.HasProp(PR_ENTRYID))
        tableEntryId_ = row.GetEntryID(PR_ENTRYID);
    if (row.HasProp(PR_DEFAULT_STORE))
        isDefault_ = row.GetValue(PR_DEFAULT_STORE).b != 0;
}

TQPXMsgStore::TQPXMsgStore(TQPXMapiSession& session, IMsgStore* store)
    : session_(&session), store_(store)
{
    TQPXPropValues values(store, {PR_DEFAULT_STORE, PR_ENTRYID, PR_RESOURCE_FLAGS});
    if (values.HasProp(PR_ENTRYID))
        tableEntryId_ = values.GetEntryID(PR_ENTRYID);
    if (values.HasProp(PR_DEFAULT_STORE)) {
        isDefault_ = values.GetValue(PR_DEFAULT_STORE).b != 0;
        return;
    }
    try {
        TQPXMsgStore* defaultStore = session.GetMsgStores()->GetItem(-2);
        isDefault_ = session.CompareEntryIDs(GetEntryID(), defaultStore->GetEntryID());
    } catch (const EQPXException&) {
        isDefault_ = false; // no default store known
    }
}

TQPXMsgStore::~TQPXMsgStore() = default;

TQPXMapiSession& TQPXMsgStore::GetSession() const
{
    return session_ ? *session_ : owner_->Session();
}

IMsgStore* TQPXMsgStore::GetMsgStoreIntf()
{
    std::lock_guard guard(storeLock_);
    if (store_)
        return store_.Get();
    TQPXMapiSession& session = GetSession();
    IMAPISession* intf = session.SessionIntf();
    try {
        if (intf == nullptr)
            return nullptr;
        ULONG flags = MAPI_BEST_ACCESS | MDB_NO_MAIL;
        if (!session.LogonUI)
            flags |= MDB_NO_DIALOG;
        CheckMapiResult(
            intf->OpenMsgStore(session.UIParam, tableEntryId_ ? tableEntryId_->Size() : 0,
                               tableEntryId_ ? tableEntryId_->EntryId() : nullptr,
                               &__uuidof(IMsgStore), flags, store_.ReleaseAndGetAddressOf()),
            intf);
    } catch (const EQPXMapiErrorWithCode&) {
        store_.Reset();
    } catch (const std::exception& e) {
        LogUnexpectedException("TQPXMsgStore.GetMsgStoreIntf", &e);
        store_.Reset();
    }
    return store_.Get();
}

const TQPXEntryID* TQPXMsgStore::GetEntryID()
{
    std::lock_guard guard(entryIdLock_);
    if (permanentId_)
        return permanentId_;
    IMsgStore* store = GetMsgStoreIntf();
    if (store == nullptr)
        return nullptr;
    if (tableEntryId_ && tableEntryId_->IsLongTerm()) {
        permanentId_ = tableEntryId_.get();
    } else {
        TQPXPropValues values(store, {PR_ENTRYID});
        ownPermanentId_ = values.GetEntryID(PR_ENTRYID);
        permanentId_ = ownPermanentId_.get();
    }
    return permanentId_;
}

std::string TQPXMsgStore::GetDisplayName()
{
    std::lock_guard guard(nameLock_);
    if (!displayName_.empty())
        return displayName_;
    if (IMsgStore* store = GetMsgStoreIntf()) {
        try {
            TQPXPropValues values(store, {PR_DISPLAY_NAME});
            displayName_ = values.GetString(PR_DISPLAY_NAME);
        } catch (const EQPXMapiError&) {
            // Unnamed for now; asked again next time.
        }
    }
    return displayName_;
}

TQPXMapiFolder* TQPXMsgStore::GetIpmSubtree()
{
    std::lock_guard guard(subtreeLock_);
    if (ipmSubtree_)
        return ipmSubtree_.get();
    IMsgStore* store = GetMsgStoreIntf();
    if (store == nullptr)
        return nullptr;
    SPropValue* value = nullptr;
    const auto freed = rt::ScopeExit([&value] {
        if (value)
            MapiFreeBuffer(value);
    });
    CheckMapiResult(MapiHrGetOneProp(store, PR_IPM_SUBTREE_ENTRYID, &value), store);
    ipmSubtree_ = std::make_unique<TQPXMapiFolder>(*this, TQPXEntryID(*value));
    return ipmSubtree_.get();
}

TQPXMapiFolder* TQPXMsgStore::GetDefaultFolder(int32_t kind)
{
    if (kind <= dfNone || kind > dfDeletedItems)
        return nullptr;
    try {
        std::unique_ptr<TQPXEntryID>& slot = defaultFolderIds_[kind];
        {
            std::lock_guard guard(defaultFoldersLock_);
            if (!slot) {
                IMsgStore* store = GetMsgStoreIntf();
                if (store == nullptr)
                    return nullptr;
                if (kind == dfInbox) {
                    ULONG size = 0;
                    ENTRYID* entryId = nullptr;
                    const HRESULT result = GetStoreReceiveFolder(store, size, entryId);
                    if (result == S_OK && entryId)
                        slot = std::make_unique<TQPXEntryID>(static_cast<int32_t>(size), entryId);
                    if (entryId)
                        MapiFreeBuffer(entryId);
                    CheckMapiResult(result, store);
                } else {
                    static constexpr ULONG tags[] = {0, 0, PR_IPM_SENTMAIL_ENTRYID,
                                                     PR_IPM_OUTBOX_ENTRYID,
                                                     PR_IPM_WASTEBASKET_ENTRYID};
                    TQPXPropValues values(store, {tags[kind]});
                    slot = values.GetEntryID(tags[kind]);
                }
            }
        }
        if (!slot || slot->IsEmpty())
            return nullptr;
        TQPXMapiFolder* top = GetIpmSubtree();
        return top ? top->SubFolders().FindByEntryID(*slot) : nullptr;
    } catch (const EQPXMapiError&) {
        return nullptr;
    }
}

bool TQPXMsgStore::CompareEntryIDs(const TQPXEntryID* a, const TQPXEntryID* b)
{
    IMsgStore* store = GetMsgStoreIntf();
    if (store == nullptr || a == nullptr || b == nullptr)
        return false;
    ULONG equal = 0;
    const HRESULT result =
        store->CompareEntryIDs(static_cast<ULONG>(a->Size()), a->EntryId(),
                               static_cast<ULONG>(b->Size()), b->EntryId(), 0, &equal);
    return SUCCEEDED(result) && equal != 0;
}

// ---- TQPXMapiFolder ----------------------------------------------------------------------------

TQPXMapiFolder::TQPXMapiFolder(TQPXMsgStore& store, const TQPXEntryID& entryId)
    : store_(&store), session_(&store.GetSession()),
      entryId_(std::make_unique<TQPXEntryID>(entryId)),
      subFolders_(std::make_unique<TQPXMapiSubFolders>(*this)),
      messages_(std::make_unique<TQPXMapiFolderMessages>(*this))
{
}

TQPXMapiFolder::TQPXMapiFolder(TQPXMapiSession& session, IMAPIFolder* folder)
    : session_(&session), folder_(folder), subFolders_(std::make_unique<TQPXMapiSubFolders>(*this)),
      messages_(std::make_unique<TQPXMapiFolderMessages>(*this))
{
    TQPXPropValues values(folder, {PR_ENTRYID});
    entryId_ = values.HasProp(PR_ENTRYID) ? values.GetEntryID(PR_ENTRYID)
                                          : std::make_unique<TQPXEntryID>();
}

TQPXMapiFolder::~TQPXMapiFolder()
{
    // Children and holders go before the store this folder may own.
    subFolders_.reset();
    messages_.reset();
    folder_.Reset();
}

IMAPIFolder* TQPXMapiFolder::GetFolderIntf()
{
    std::lock_guard guard(folderLock_);
    if (folder_)
        return folder_.Get();
    IMsgStore* store = store_ ? store_->GetMsgStoreIntf() : nullptr;
    if (store == nullptr)
        throw EQPXMapiErrorWithCode(MAPI_E_NOT_FOUND);
    ULONG objectType = 0;
    rt::ComPtr<IUnknown> object;
    CheckMapiResult(store->OpenEntry(static_cast<ULONG>(entryId_->Size()), entryId_->EntryId(),
                                     &__uuidof(IMAPIFolder), 0, &objectType, object.GetAddressOf()),
                    store);
    if (!rt::Supports(object.Get(), folder_))
        throw EQPXMapiErrorWithCode(E_NOINTERFACE);
    return folder_.Get();
}

std::string TQPXMapiFolder::GetDisplayName()
{
    std::lock_guard guard(nameLock_);
    if (!hasDisplayName_) {
        TQPXPropValues values(GetFolderIntf(), {PR_DISPLAY_NAME});
        const UPropValue& name = values.GetValue(PR_DISPLAY_NAME);
        displayName_ = name.lpszA ? name.lpszA : "";
        hasDisplayName_ = true;
    }
    return displayName_;
}

const TQPXEntryID* TQPXMapiFolder::GetEntryID()
{
    std::lock_guard guard(entryIdLock_);
    if (permanentId_)
        return permanentId_;
    if (entryId_->IsLongTerm()) {
        permanentId_ = entryId_.get();
    } else {
        TQPXPropValues values(GetFolderIntf(), {PR_ENTRYID});
        ownPermanentId_ = values.GetEntryID(PR_ENTRYID);
        permanentId_ = ownPermanentId_.get();
    }
    return permanentId_;
}

TQPXMsgStore* TQPXMapiFolder::GetMsgStore()
{
    std::lock_guard guard(storeLock_);
    if (store_)
        return store_;
    TQPXPropValues values(GetFolderIntf(), {PR_STORE_ENTRYID});
    const std::unique_ptr<TQPXEntryID> storeId = values.GetEntryID(PR_STORE_ENTRYID);
    std::unique_ptr<TQPXExtendedMapiBase> opened =
        session_->OpenEntry(storeId.get(), mokMsgStore, 0);
    if (auto* store = dynamic_cast<TQPXMsgStore*>(opened.get())) {
        opened.release();
        ownStore_.reset(store);
        store_ = store;
    }
    return store_;
}

bool TQPXMapiFolder::IsAdditionalSpecialFolder()
{
    try {
        TQPXMsgStore* store = GetMsgStore();
        TQPXMapiFolder* inbox = store ? store->GetDefaultFolder(dfInbox) : nullptr;
        if (inbox == nullptr)
            return false;
        TQPXPropValues values(inbox->GetFolderIntf(), {PR_ADDITIONAL_REN_ENTRYIDS});
        if (!values.HasProp(PR_ADDITIONAL_REN_ENTRYIDS))
            return false;
        const SBinaryArray& ids = values.GetValue(PR_ADDITIONAL_REN_ENTRYIDS).MVbin;
        // The last entry is not a folder of that list.
        for (ULONG i = 0; i + 1 < ids.cValues; ++i) {
            if (ids.lpbin[i].cb == 0)
                continue;
            const TQPXEntryID id(static_cast<int32_t>(ids.lpbin[i].cb), ids.lpbin[i].lpb);
            if (store->CompareEntryIDs(&id, entryId_.get()))
                return true;
        }
        return false;
    } catch (const EQPXMapiError&) {
        return false;
    }
}

// ---- TQPXMapiSubFolders ------------------------------------------------------------------------

TQPXMapiSubFolders::~TQPXMapiSubFolders() = default;

void TQPXMapiSubFolders::ReadSubFolders()
{
    if (folders_)
        return;
    IMAPIFolder* folder = parent_.GetFolderIntf();
    rt::ComPtr<IUnknown> object;
    CheckMapiResult(folder->OpenProperty(PR_CONTAINER_HIERARCHY, &__uuidof(IMAPITable), 0, 0,
                                         object.GetAddressOf()),
                    folder);
    rt::ComPtr<IMAPITable> table;
    if (!rt::Supports(object.Get(), table))
        throw EQPXMapiErrorWithCode(E_NOINTERFACE, folder);
    TQPXMsgStore* store = parent_.GetMsgStore();
    if (store == nullptr)
        throw EQPXMapiErrorWithCode(MAPI_E_NOT_FOUND);
    auto folders = std::make_unique<std::vector<std::unique_ptr<TQPXMapiFolder>>>();
    TQPXRows rows(table.Get(), {PR_ENTRYID});
    for (; !rows.IsEof(); rows.Next()) {
        TQPXPropValues& row = rows.GetCurrent();
        if (row.HasProp(PR_ENTRYID))
            folders->push_back(
                std::make_unique<TQPXMapiFolder>(*store, *row.GetEntryID(PR_ENTRYID)));
    }
    folders_ = std::move(folders);
}

int32_t TQPXMapiSubFolders::GetCount()
{
    std::lock_guard guard(lock_);
    ReadSubFolders();
    return static_cast<int32_t>(folders_->size());
}

TQPXMapiFolder* TQPXMapiSubFolders::GetItem(int32_t index)
{
    std::lock_guard guard(lock_);
    ReadSubFolders();
    if (index < 0 || index >= static_cast<int32_t>(folders_->size()))
        RaiseIndexError(index);
    return (*folders_)[index].get();
}

TQPXMapiFolder* TQPXMapiSubFolders::FindByEntryID(const TQPXEntryID& entryId)
{
    std::lock_guard guard(lock_);
    ReadSubFolders();
    TQPXMsgStore* store = parent_.GetMsgStore();
    for (const auto& folder : *folders_)
        if (store && store->CompareEntryIDs(&folder->GivenEntryID(), &entryId))
            return folder.get();
    return nullptr;
}
