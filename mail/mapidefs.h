// Our own declarations of the Extended MAPI structures, constants and interfaces that the MAPI
// readers use. Only the interface slots that are called are declared, always as a complete prefix
// of the provider's method order, so a provider's objects can be called through them. Header-only:
// the stand-in provider of the tests speaks through the same declarations.
#pragma once

#include "runtime/com/com.h"

#include <windows.h>

#include <cstdint>

// ---- property types and tags -------------------------------------------------------------------

inline constexpr ULONG PT_UNSPECIFIED = 0x0000;
inline constexpr ULONG PT_LONG = 0x0003;
inline constexpr ULONG PT_ERROR = 0x000A;
inline constexpr ULONG PT_BOOLEAN = 0x000B;
inline constexpr ULONG PT_OBJECT = 0x000D;
inline constexpr ULONG PT_STRING8 = 0x001E;
inline constexpr ULONG PT_SYSTIME = 0x0040;
inline constexpr ULONG PT_BINARY = 0x0102;
inline constexpr ULONG MV_FLAG = 0x1000;
inline constexpr ULONG PT_MV_STRING8 = MV_FLAG | PT_STRING8;
inline constexpr ULONG PT_MV_BINARY = MV_FLAG | PT_BINARY;

constexpr ULONG PropType(ULONG tag)
{
    return tag & 0xFFFF;
}
constexpr ULONG PropId(ULONG tag)
{
    return tag >> 16;
}
constexpr ULONG ChangePropType(ULONG tag, ULONG type)
{
    return (tag & 0xFFFF0000) | type;
}

inline constexpr ULONG PR_ENTRYID = 0x0FFF0102;
inline constexpr ULONG PR_STORE_ENTRYID = 0x0FFB0102;
inline constexpr ULONG PR_DISPLAY_NAME = 0x3001001E;
inline constexpr ULONG PR_ADDRTYPE = 0x3002001E;
inline constexpr ULONG PR_EMAIL_ADDRESS = 0x3003001E;
inline constexpr ULONG PR_LAST_MODIFICATION_TIME = 0x30080040;
inline constexpr ULONG PR_RESOURCE_FLAGS = 0x30090003;
inline constexpr ULONG PR_DEFAULT_STORE = 0x3400000B;
inline constexpr ULONG PR_IPM_SUBTREE_ENTRYID = 0x35E00102;
inline constexpr ULONG PR_IPM_OUTBOX_ENTRYID = 0x35E20102;
inline constexpr ULONG PR_IPM_WASTEBASKET_ENTRYID = 0x35E30102;
inline constexpr ULONG PR_IPM_SENTMAIL_ENTRYID = 0x35E40102;
inline constexpr ULONG PR_CONTAINER_HIERARCHY = 0x360E000D;
inline constexpr ULONG PR_ADDITIONAL_REN_ENTRYIDS = 0x36D81102;
inline constexpr ULONG PR_SERVICE_NAME = 0x3D09001E;
inline constexpr ULONG PR_SERVICE_DLL_NAME = 0x3D0A001E;
inline constexpr ULONG PR_SERVICE_ENTRY_NAME = 0x3D0B001E;
inline constexpr ULONG PR_SERVICE_UID = 0x3D0C0102;

inline constexpr ULONG PR_SUBJECT = 0x0037001E;
inline constexpr ULONG PR_NORMALIZED_SUBJECT = 0x0E1D001E;
inline constexpr ULONG PR_ATTR_HIDDEN = 0x10F4000B;
inline constexpr ULONG PR_MESSAGE_CLASS = 0x001A001E;
inline constexpr ULONG PR_CLIENT_SUBMIT_TIME = 0x00390040;
inline constexpr ULONG PR_MESSAGE_DELIVERY_TIME = 0x0E060040;
inline constexpr ULONG PR_IMPORTANCE = 0x00170003;
inline constexpr ULONG PR_MSG_EDITOR_FORMAT = 0x59090003;
inline constexpr ULONG PR_HASATTACH = 0x0E1B000B;
inline constexpr ULONG PR_BODY = 0x1000001E;
inline constexpr ULONG PR_EMS_AB_PROXY_ADDRESSES = 0x800F101E;

inline constexpr ULONG PR_BUSINESS_TELEPHONE_NUMBER = 0x3A08001E;
inline constexpr ULONG PR_HOME_TELEPHONE_NUMBER = 0x3A09001E;
inline constexpr ULONG PR_COMPANY_NAME = 0x3A16001E;
inline constexpr ULONG PR_TITLE = 0x3A17001E;
inline constexpr ULONG PR_OFFICE_LOCATION = 0x3A19001E;
inline constexpr ULONG PR_MOBILE_TELEPHONE_NUMBER = 0x3A1C001E;
inline constexpr ULONG PR_BUSINESS_FAX_NUMBER = 0x3A24001E;
inline constexpr ULONG PR_HOME_FAX_NUMBER = 0x3A25001E;
inline constexpr ULONG PR_COUNTRY = 0x3A26001E;
inline constexpr ULONG PR_LOCALITY = 0x3A27001E;
inline constexpr ULONG PR_STATE_OR_PROVINCE = 0x3A28001E;
inline constexpr ULONG PR_STREET_ADDRESS = 0x3A29001E;
inline constexpr ULONG PR_POSTAL_CODE = 0x3A2A001E;
inline constexpr ULONG PR_BUSINESS_HOME_PAGE = 0x3A51001E;
inline constexpr ULONG PR_HOME_ADDRESS_CITY = 0x3A59001E;
inline constexpr ULONG PR_HOME_ADDRESS_COUNTRY = 0x3A5A001E;
inline constexpr ULONG PR_HOME_ADDRESS_POSTAL_CODE = 0x3A5B001E;
inline constexpr ULONG PR_HOME_ADDRESS_STATE_OR_PROVINCE = 0x3A5C001E;
inline constexpr ULONG PR_HOME_ADDRESS_STREET = 0x3A5D001E;
// Contact e-mail address types as the contact form stores them.
inline constexpr ULONG PR_CONTACT_EMAIL1_ADDRTYPE = 0x80A7001E;
inline constexpr ULONG PR_CONTACT_EMAIL2_ADDRTYPE = 0x8095001E;

// Named properties of the address property set, by numeric id.
inline constexpr LONG PidLidEmail1OriginalDisplayName = 0x8084;
inline constexpr LONG PidLidEmail2OriginalDisplayName = 0x8094;
inline constexpr LONG PidLidEmail3OriginalDisplayName = 0x80A4;
inline constexpr LONG PidLidHtml = 0x802B;
inline constexpr GUID PSETID_Address =
    rt::detail::ParseGuid("00062004-0000-0000-C000-000000000046");

// ---- results, flags and object types -----------------------------------------------------------

inline constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010F);
inline constexpr HRESULT MAPI_E_EXTENDED_ERROR = static_cast<HRESULT>(0x80040119);
inline constexpr HRESULT MAPI_E_LOGON_FAILED = static_cast<HRESULT>(0x80040111);
inline constexpr HRESULT MAPI_W_ERRORS_RETURNED = 0x00040380;

inline constexpr ULONG MAPI_MULTITHREAD_NOTIFICATIONS = 0x00000001;
inline constexpr ULONG MAPI_NO_COINIT = 0x00000008;
inline constexpr ULONG MAPI_LOGON_UI = 0x00000001;
inline constexpr ULONG MAPI_NEW_SESSION = 0x00000002;
inline constexpr ULONG MAPI_EXTENDED = 0x00000020;
inline constexpr ULONG MAPI_USE_DEFAULT = 0x00000040;
inline constexpr ULONG MAPI_NO_MAIL = 0x00008000;
inline constexpr ULONG MAPI_LOGOFF_UI = 0x00000002;
inline constexpr ULONG MAPI_CREATE = 0x00000002;
inline constexpr ULONG MDB_NO_DIALOG = 0x00000001;
inline constexpr ULONG MAPI_BEST_ACCESS = 0x00000010;
inline constexpr ULONG MDB_NO_MAIL = 0x00000080;
inline constexpr ULONG MNID_ID = 0;

inline constexpr ULONG MAPI_STORE = 1;
inline constexpr ULONG MAPI_FOLDER = 3;
inline constexpr ULONG MAPI_ABCONT = 4;
inline constexpr ULONG MAPI_MESSAGE = 5;
inline constexpr ULONG MAPI_MAILUSER = 6;
inline constexpr ULONG MAPI_DISTLIST = 8;

// ---- structures --------------------------------------------------------------------------------

struct SBinary {
    ULONG cb;
    BYTE* lpb;
};
struct SBinaryArray {
    ULONG cValues;
    SBinary* lpbin;
};
struct SLPSTRArray {
    ULONG cValues;
    LPSTR* lppszA;
};

union UPropValue {
    short int i;
    LONG l;
    ULONG ul;
    float flt;
    double dbl;
    unsigned short int b;
    CY cur;
    double at;
    FILETIME ft;
    LPSTR lpszA;
    SBinary bin;
    LPWSTR lpszW;
    GUID* lpguid;
    LARGE_INTEGER li;
    SBinaryArray MVbin;
    SLPSTRArray MVszA;
    LONG err;
    LONG x;
};

struct SPropValue {
    ULONG ulPropTag;
    ULONG dwAlignPad;
    UPropValue Value;
};

// Count, then that many tags; declared with one tag and allocated to size.
struct SPropTagArray {
    ULONG cValues;
    ULONG aulPropTag[1];
};
constexpr size_t SizedSPropTagArray(ULONG count)
{
    return offsetof(SPropTagArray, aulPropTag) + sizeof(ULONG) * (count ? count : 1);
}

struct SRow {
    ULONG ulAdrEntryPad;
    ULONG cValues;
    SPropValue* lpProps;
};
struct SRowSet {
    ULONG cRows;
    SRow aRow[1];
};

struct ENTRYID {
    BYTE abFlags[4];
    BYTE ab[1];
};

struct MAPIERROR {
    ULONG ulVersion;
    LPSTR lpszError;
    LPSTR lpszComponent;
    ULONG ulLowLevelError;
    ULONG ulContext;
};

struct MAPINAMEID {
    GUID* lpguid;
    ULONG ulKind;
    union {
        LONG lID;
        LPWSTR lpwstrName;
    } Kind;
};

struct MAPIINIT_0 {
    ULONG ulVersion;
    ULONG ulFlags;
};

// ---- interfaces --------------------------------------------------------------------------------

RT_INTERFACE(IMAPITable, IUnknown, "00020301-0000-0000-C000-000000000046"){};

RT_INTERFACE(IMAPIProp, IUnknown, "00020303-0000-0000-C000-000000000046")
{
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT result, ULONG flags,
                                                   MAPIERROR * *error) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveChanges(ULONG flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProps(SPropTagArray * tags, ULONG flags, ULONG * count,
                                               SPropValue * *values) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropList(ULONG flags, SPropTagArray * *tags) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenProperty(ULONG tag, const IID* iid, ULONG options,
                                                   ULONG flags, IUnknown** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProps(ULONG count, SPropValue * values,
                                               void** problems) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteProps(SPropTagArray * tags, void** problems) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(
        ULONG excludeCount, const IID* excludeIids, SPropTagArray* excludeProps, ULONG_PTR uiParam,
        void* progress, const IID* iid, void* destination, ULONG flags, void** problems) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyProps(SPropTagArray * includeProps, ULONG_PTR uiParam,
                                                void* progress, const IID* iid, void* destination,
                                                ULONG flags, void** problems) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNamesFromIDs(SPropTagArray * *tags, GUID * propSet,
                                                      ULONG flags, ULONG * count,
                                                      MAPINAMEID * **names) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsFromNames(ULONG count, MAPINAMEID * *names, ULONG flags,
                                                      SPropTagArray * *tags) = 0;
};

RT_INTERFACE(IMAPIContainer, IMAPIProp, "0002030B-0000-0000-C000-000000000046")
{
    virtual HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG flags, IMAPITable * *table) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHierarchyTable(ULONG flags, IMAPITable * *table) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG size, ENTRYID * entryId, const IID* iid,
                                                ULONG flags, ULONG* objectType,
                                                IUnknown** object) = 0;
};

RT_INTERFACE(IMAPIFolder, IMAPIContainer, "0002030C-0000-0000-C000-000000000046"){};
RT_INTERFACE(IABContainer, IMAPIContainer, "0002030D-0000-0000-C000-000000000046"){};
RT_INTERFACE(IDistList, IMAPIContainer, "0002030E-0000-0000-C000-000000000046"){};
RT_INTERFACE(IMessage, IMAPIProp, "00020307-0000-0000-C000-000000000046"){};
RT_INTERFACE(IMailUser, IMAPIProp, "0002030A-0000-0000-C000-000000000046"){};

RT_INTERFACE(IMsgStore, IMAPIProp, "00020306-0000-0000-C000-000000000046")
{
    virtual HRESULT STDMETHODCALLTYPE Advise(ULONG size, ENTRYID * entryId, ULONG eventMask,
                                             IUnknown * sink, ULONG_PTR * connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(ULONG_PTR connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEntryIDs(ULONG size1, ENTRYID * entryId1, ULONG size2,
                                                      ENTRYID * entryId2, ULONG flags,
                                                      ULONG * result) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG size, ENTRYID * entryId, const IID* iid,
                                                ULONG flags, ULONG* objectType,
                                                IUnknown** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetReceiveFolder(LPSTR messageClass, ULONG flags, ULONG size,
                                                       ENTRYID * entryId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetReceiveFolder(LPSTR messageClass, ULONG flags,
                                                       ULONG * size, ENTRYID * *entryId,
                                                       LPSTR * explicitClass) = 0;
};

RT_INTERFACE(IMsgServiceAdmin, IUnknown, "0002031D-0000-0000-C000-000000000046")
{
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT result, ULONG flags,
                                                   MAPIERROR * *error) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMsgServiceTable(ULONG flags, IMAPITable * *table) = 0;
};

RT_INTERFACE(IMAPISession, IUnknown, "00020300-0000-0000-C000-000000000046")
{
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT result, ULONG flags,
                                                   MAPIERROR * *error) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMsgStoresTable(ULONG flags, IMAPITable * *table) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenMsgStore(ULONG_PTR uiParam, ULONG size, ENTRYID * entryId,
                                                   const IID* iid, ULONG flags,
                                                   IMsgStore** store) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenAddressBook(ULONG_PTR uiParam, const IID* iid,
                                                      ULONG flags, IUnknown** addressBook) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenProfileSection(void* uid, const IID* iid, ULONG flags,
                                                         IUnknown** section) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatusTable(ULONG flags, IMAPITable * *table) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG size, ENTRYID * entryId, const IID* iid,
                                                ULONG flags, ULONG* objectType,
                                                IUnknown** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEntryIDs(ULONG size1, ENTRYID * entryId1, ULONG size2,
                                                      ENTRYID * entryId2, ULONG flags,
                                                      ULONG * result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Advise(ULONG size, ENTRYID * entryId, ULONG eventMask,
                                             IUnknown * sink, ULONG_PTR * connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(ULONG_PTR connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE MessageOptions(ULONG_PTR uiParam, ULONG flags,
                                                     LPSTR addressType, IMessage * message) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDefaultMessageOpt(
        LPSTR addressType, ULONG flags, ULONG * count, SPropValue * *options) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumAdrTypes(ULONG flags, ULONG * count, LPSTR * *types) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryIdentity(ULONG * size, ENTRYID * *entryId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Logoff(ULONG_PTR uiParam, ULONG flags, ULONG reserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultStore(ULONG flags, ULONG size,
                                                      ENTRYID * entryId) = 0;
    virtual HRESULT STDMETHODCALLTYPE AdminServices(ULONG flags, IMsgServiceAdmin * *admin) = 0;
};

// ---- library entry points ----------------------------------------------------------------------

using TMAPIInitialize = HRESULT(STDMETHODCALLTYPE*)(void* init);
using TMAPIUninitialize = void(STDMETHODCALLTYPE*)();
using TMAPILogonEx = HRESULT(STDMETHODCALLTYPE*)(ULONG_PTR uiParam, LPSTR profileName,
                                                 LPSTR password, ULONG flags,
                                                 IMAPISession** session);
using TMAPIAllocateBuffer = SCODE(STDMETHODCALLTYPE*)(ULONG size, void** buffer);
using TMAPIFreeBuffer = ULONG(STDMETHODCALLTYPE*)(void* buffer);
using THrQueryAllRows = HRESULT(STDMETHODCALLTYPE*)(IMAPITable* table, SPropTagArray* columns,
                                                    void* restriction, void* sortOrder,
                                                    LONG maxRows, SRowSet** rows);
using TFreeProws = void(STDMETHODCALLTYPE*)(SRowSet* rows);
using THrGetOneProp = HRESULT(STDMETHODCALLTYPE*)(IMAPIProp* object, ULONG tag, SPropValue** value);
