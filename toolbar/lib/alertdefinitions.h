// Alerts documents: what a web service tells the toolbar about the user's mail and text messages
// (account status, unread count, recent items per service), the read-only object model such a
// document is parsed into, and the loaders. Element and attribute names compare ignoring case.
//
//   <CONTENT stopdownload="minutes">
//     <ALERTS service="WEBMAIL|SMS">
//       <STATUS>..</STATUS> <UNREAD>..</UNREAD>
//       <LIST>
//         <MAIL><MAIL_FROM/><MAIL_DATE/><MAIL_SUBJECT/><MAIL_URL_ACCESS/></MAIL>
//         <XMS><DATE/><TIME/><MSISDN/><TYPEMSG/></XMS>
//       </LIST>
//     </ALERTS>
//   </CONTENT>
//
// Used inside the toolbar only: plain C++ interfaces whose methods never raise.
#pragma once

#include "runtime/com/com.h"
#include "toolbar/lib/definitioncontext.h"

#include <msxml2.h>
#include <objidl.h>

#include <string>

namespace toolbarlib {

// Reads the element; false, with a message in the context, when it is invalid (the context may
// be nil).
struct IAlertDefinitionBaseObject : public IUnknown {
    virtual bool Load(IXMLDOMNode* element, IDefinitionContext* context) = 0;
};

// The lists; they add no operations of their own.
struct IAlertDefinitionBaseObjects : public IUnknown {};

// One "MAIL" item.
struct IAlertEmailElementDefinition : public IAlertDefinitionBaseObject {
    virtual std::wstring GetFrom() = 0;
    virtual void SetFrom(const std::wstring& value) = 0;
    virtual std::wstring GetDate() = 0;
    virtual void SetDate(const std::wstring& value) = 0;
    virtual std::wstring GetSubject() = 0;
    virtual void SetSubject(const std::wstring& value) = 0;
    virtual std::wstring GetAccessUrl() = 0;
    virtual void SetAccessUrl(const std::wstring& value) = 0;
};

// One "XMS" item (a text or picture message).
struct IAlertXMSElementDefinition : public IAlertDefinitionBaseObject {
    virtual std::wstring GetDate() = 0;
    virtual void SetDate(const std::wstring& value) = 0;
    virtual std::wstring GetTime() = 0;
    virtual void SetTime(const std::wstring& value) = 0;
    virtual std::wstring GetNumber() = 0;
    virtual void SetNumber(const std::wstring& value) = 0;
    virtual std::wstring GetMessageType() = 0;
    virtual void SetMessageType(const std::wstring& value) = 0;
};

// GetItem answers nil outside 0..count-1; Add answers E_POINTER for nil.
template <typename Item> struct IAlertDefinitionList : public IAlertDefinitionBaseObjects {
    virtual rt::ComPtr<Item> GetItem(int index) = 0;
    virtual int GetCount() = 0;
    virtual HRESULT Add(Item* item) = 0;
    virtual void Clear() = 0;
};

struct IAlertEmailElementsDefinitions : public IAlertDefinitionList<IAlertEmailElementDefinition> {
};
struct IAlertXMSElementsDefinitions : public IAlertDefinitionList<IAlertXMSElementDefinition> {};

// One "ALERTS" element: one service.
struct IAlertElementDefinition : public IAlertDefinitionBaseObject {
    virtual std::wstring GetStatus() = 0;
    virtual void SetStatus(const std::wstring& value) = 0;
    virtual std::wstring GetServiceName() = 0;
    virtual void SetServiceName(const std::wstring& value) = 0;
    virtual std::wstring GetUnread() = 0;
    virtual void SetUnread(const std::wstring& value) = 0;
    virtual rt::ComPtr<IAlertEmailElementsDefinitions> GetEmails() = 0;
    virtual rt::ComPtr<IAlertXMSElementsDefinitions> GetXMSs() = 0;
};

// The services in document order. FindByServiceName answers the first whose name equals the
// given one ignoring case, or nil.
struct IAlertElementsDefinitions : public IAlertDefinitionBaseObjects {
    virtual rt::ComPtr<IAlertElementDefinition> GetItem(int index) = 0;
    virtual int GetCount() = 0;
    virtual rt::ComPtr<IAlertElementDefinition> FindByServiceName(const std::wstring& name) = 0;
    virtual HRESULT Add(IAlertElementDefinition* item) = 0;
    virtual void Clear() = 0;
};

// The "CONTENT" element. The stop-download delay is in seconds.
struct IAlertConfigDefinition : public IAlertDefinitionBaseObject {
    virtual rt::ComPtr<IAlertElementsDefinitions> GetServices() = 0;
    virtual int GetStopDownloadDelay() = 0;
    virtual bool HasStopDownload() = 0;
};

// The parsing context of an alerts document: its messages and the element path.
class TAlertingDefinitionConfigContext : public TContextDefinition {};

// Each answers S_OK with the configuration, or E_FAIL and none; the context's messages go to the
// trace sink at level 1. No exception leaves them.
//  - LoadAlertConfig: the document as it came (bytes in the encoding it declares), loaded through
//    a temporary file "AlertConfigXML....xml" that is deleted again in every case;
//  - LoadAlertConfigFromText: a text, loaded directly;
//  - LoadAlertConfigFromStream: the rest of a stream, through a temporary file as above.
HRESULT LoadAlertConfig(const std::string& document, rt::ComPtr<IAlertConfigDefinition>& config);
HRESULT LoadAlertConfigFromText(const std::wstring& text,
                                rt::ComPtr<IAlertConfigDefinition>& config);
HRESULT LoadAlertConfigFromStream(IStream* stream, rt::ComPtr<IAlertConfigDefinition>& config);

// The common step over a loaded document: S_OK when its "CONTENT" element loads.
HRESULT ParseAlertDocument(IXMLDOMDocument* document, IDefinitionContext* context,
                           rt::ComPtr<IAlertConfigDefinition>& config);

} // namespace toolbarlib

RT_DECLARE_UUID(toolbarlib::IAlertDefinitionBaseObject, "18D68D3D-E509-4B9F-B4FB-3DD08D947E97")
RT_DECLARE_UUID(toolbarlib::IAlertDefinitionBaseObjects, "B0C1EB55-FBB5-4E27-9859-6EF7F491A5DB")
RT_DECLARE_UUID(toolbarlib::IAlertConfigDefinition, "D4D5C560-770C-43FA-87D5-596494D0DBB7")
RT_DECLARE_UUID(toolbarlib::IAlertElementsDefinitions, "9CC70F48-B455-4C3F-BDEA-20AFDF57F226")
RT_DECLARE_UUID(toolbarlib::IAlertElementDefinition, "8F8BCB61-02E0-4B47-BCAB-6B2DE95B584C")
RT_DECLARE_UUID(toolbarlib::IAlertEmailElementsDefinitions, "65400FD5-4287-45C7-B59F-5D6F2295263B")
RT_DECLARE_UUID(toolbarlib::IAlertXMSElementsDefinitions, "6D176477-7025-4ADB-8291-9DFEF2A1C6AC")
RT_DECLARE_UUID(toolbarlib::IAlertEmailElementDefinition, "4E1DA48B-5928-4771-A4DD-8F14D8786EB6")
RT_DECLARE_UUID(toolbarlib::IAlertXMSElementDefinition, "A8C60141-CB8B-480A-B31B-79FC292DA479")
