#include "mail/mapisession.h"

#include "mail/mapiapi.h"
#include "mail/mapierrors.h"
#include "mail/mapimessages.h"
#include "mail/mapiservices.h"
#include "mail/mapistores.h"

#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/guardedcall.h"

#include <optional>

namespace {

struct TKindInfo {
    int32_t kind;
    const IID* iid; // null: any object
    ULONG objectType;
};

constexpr TKindInfo kinds[] = {
    {mokMsgStore, &__uuidof(IMsgStore), MAPI_STORE},
    {mokFolder, &__uuidof(IMAPIFolder), MAPI_FOLDER},
    {mokABContainer, &__uuidof(IABContainer), MAPI_ABCONT},
    {mokMessage, &__uuidof(IMessage), MAPI_MESSAGE},
    {mokMailUser, &__uuidof(IMailUser), MAPI_MAILUSER},
    {mokDistList, &__uuidof(IDistList), MAPI_DISTLIST},
    {mokMessageMail, &__uuidof(IMessage), MAPI_MESSAGE},
    {mokMessageContact, &__uuidof(IMessage), MAPI_MESSAGE},
    {mokAny, nullptr, 0},
};

const TKindInfo* FindKind(int32_t kind)
{
    for (const TKindInfo& info : kinds)
        if (info.kind == kind)
            return &info;
    return nullptr;
}

// The interface a returned object of that type is used through.
const IID* InterfaceOfType(ULONG objectType)
{
    for (const TKindInfo& info : kinds)
        if (info.iid && info.objectType == objectType)
            return info.iid;
    return nullptr;
}

template <typename I> rt::ComPtr<I> Query(IUnknown* object)
{
    rt::ComPtr<I> result;
    rt::Supports(object, result);
    return result;
}

const char* const mapiAppsKey = "\\SOFTWARE\\Microsoft\\Windows Messaging Subsystem\\MSMapiApps";

} // namespace

TQPXMapiSession::TQPXMapiSession() = default;

TQPXMapiSession::~TQPXMapiSession()
{
    try {
        if (loggedOn_ || session_)
            Logoff();
    } catch (const EQPXMapiError&) {
        // The session is closed whatever the provider answered.
    }
    FreeMembers();
}

void TQPXMapiSession::FreeMembers()
{
    {
        std::lock_guard guard(storesLock_);
        stores_.reset();
    }
    std::lock_guard guard(adminLock_);
    admin_.reset();
}

bool TQPXMapiSession::Logon()
{
    if (loggedOn_ && session_)
        return true;
    loggedOn_ = false;
    // A profile cannot be opened before Outlook's first run has made one; MAPI would ask.
    if (!IsOutlookConfigured())
        return false;
    try {
        CheckMapiResult(
            MapiInitialize(MAPI_MULTITHREAD_NOTIFICATIONS | (NoCoInitialize ? MAPI_NO_COINIT : 0)));
    } catch (const EQPXMapiError&) {
        return false;
    }
    ULONG flags = MAPI_EXTENDED;
    if (LogonUI)
        flags |= MAPI_LOGON_UI;
    if (!ShareSession)
        flags |= MAPI_NEW_SESSION;
    if (UseDefaultProfile)
        flags |= MAPI_USE_DEFAULT;
    if (NoMail)
        flags |= MAPI_NO_MAIL;
    const HRESULT result =
        MapiLogonEx(UIParam, ProfileName, Password, flags, session_.ReleaseAndGetAddressOf());
    if (FAILED(result))
        session_.Reset();
    loggedOn_ = static_cast<bool>(session_);
    return loggedOn_;
}

void TQPXMapiSession::Logoff()
{
    loggedOn_ = false;
    if (!session_)
        return;
    // Everything opened through the session goes before it does.
    FreeMembers();
    const HRESULT result = session_->Logoff(UIParam, LogonUI ? MAPI_LOGOFF_UI : 0, 0);
    // The provider's own text is asked for while the session is still held.
    std::optional<EQPXMapiErrorWithCode> error;
    if (FAILED(result))
        error.emplace(result, session_.Get());
    session_.Reset();
    MapiUninitialize();
    if (error)
        throw *error;
}

TQPXMsgStores* TQPXMapiSession::GetMsgStores()
{
    std::lock_guard guard(storesLock_);
    if (!stores_)
        stores_ = std::make_unique<TQPXMsgStores>(*this);
    return stores_.get();
}

TQPXMsgServiceAdmin* TQPXMapiSession::GetMsgServiceAdmin()
{
    std::lock_guard guard(adminLock_);
    if (!admin_)
        admin_ = std::make_unique<TQPXMsgServiceAdmin>(*this);
    return admin_.get();
}

std::unique_ptr<TQPXExtendedMapiBase> TQPXMapiSession::OpenEntry(const TQPXEntryID* entryId,
                                                                 int32_t kind, ULONG flags)
{
    const TKindInfo* info = FindKind(kind);
    if (!loggedOn_ || !session_ || info == nullptr)
        return nullptr;
    ULONG objectType = 0;
    rt::ComPtr<IUnknown> object;
    const HRESULT result = session_->OpenEntry(entryId ? static_cast<ULONG>(entryId->Size()) : 0,
                                               entryId ? entryId->EntryId() : nullptr, info->iid,
                                               flags, &objectType, object.GetAddressOf());
    if (result != S_OK || !object)
        return nullptr;
    if (info->iid ? objectType != info->objectType : InterfaceOfType(objectType) == nullptr)
        return nullptr;
    const IID* iid = info->iid ? info->iid : InterfaceOfType(objectType);
    rt::ComPtr<IUnknown> typed;
    if (!rt::Supports(object.Get(), *iid, reinterpret_cast<void**>(typed.GetAddressOf())))
        return nullptr;
    switch (objectType) {
    case MAPI_STORE:
        return std::make_unique<TQPXMsgStore>(*this, Query<IMsgStore>(typed.Get()).Get());
    case MAPI_FOLDER:
        return std::make_unique<TQPXMapiFolder>(*this, Query<IMAPIFolder>(typed.Get()).Get());
    case MAPI_ABCONT:
        return std::make_unique<TQPXMapiContainer>(Query<IABContainer>(typed.Get()).Get());
    case MAPI_MAILUSER:
    case MAPI_DISTLIST:
        return std::make_unique<TQPXMapiContact>(Query<IMAPIProp>(typed.Get()).Get());
    case MAPI_MESSAGE: {
        rt::ComPtr<IMessage> message = Query<IMessage>(typed.Get());
        if (kind == mokMessageMail)
            return TQPXMapiMessage::Create<TQPXMapiMessageMail>(this, message.Get());
        if (kind == mokMessageContact)
            return TQPXMapiMessage::Create<TQPXMapiMessageContact>(this, message.Get());
        return TQPXMapiMessage::Create<TQPXMapiMessage>(this, message.Get());
    }
    default:
        return nullptr;
    }
}

bool TQPXMapiSession::CompareEntryIDs(const TQPXEntryID* a, const TQPXEntryID* b)
{
    if (!session_ || a == nullptr || b == nullptr || a->IsEmpty() || b->IsEmpty())
        return false;
    try {
        IMAPISession* session = session_.Get();
        const ULONG sizeA = static_cast<ULONG>(a->Size());
        const ULONG sizeB = static_cast<ULONG>(b->Size());
        ENTRYID* idA = a->EntryId();
        ENTRYID* idB = b->EntryId();
        ULONG equal = 0;
        HRESULT result = E_FAIL;
        // A fault inside the provider is a failure like any other.
        if (rt::CallGuarded(
                [&] { result = session->CompareEntryIDs(sizeA, idA, sizeB, idB, 0, &equal); }))
            return false;
        return SUCCEEDED(result) && equal != 0;
    } catch (...) {
        // A provider that fails to compare has not said the two are the same.
        return false;
    }
}

bool RegisterMapiApplication(const std::string& exeName)
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_SET_VALUE);
        registry.OpenKey(mapiAppsKey, false);
        registry.WriteString(exeName, "Microsoft Outlook");
        return true;
    } catch (const EQPXRegistryException&) {
        return false;
    }
}

bool UnregisterMapiApplication(const std::string& exeName)
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_SET_VALUE);
        registry.OpenKey(mapiAppsKey, false);
        registry.DeleteValue(exeName);
        return true;
    } catch (const EQPXRegistryException&) {
        return false;
    }
}
