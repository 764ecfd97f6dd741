// XML menus: the small format in which toolbar definitions describe drop-down menus of services
// (a web service, a search category, a group of links), and the read-only object model parsed
// from it. Element names and the "name" attribute compare ignoring case; every other attribute is
// kept in a property list.
//
//   <services any="global attribute">
//     <service name="required" other="service attribute">
//       <caption>..</caption> <img>..</img>
//       <items>                                    (required, may be empty)
//         <item attr=".."><img/><caption/><value/></item>   (all three required)
//         <service ..>..</service> <separator/>
//       </items>
//     </service>
//     <separator/>
//   </services>
//
// Parsing never raises for content errors: it answers false and leaves "Error: ..." messages in
// the definition context; the objects built before a failure stay in the partly built tree.
// Used inside the library only: plain C++ interfaces with their identifiers.
#pragma once

#include "runtime/com/com.h"
#include "toolbar/lib/definitioncontext.h"
#include "toolbar/lib/properties/propertylist.h"

#include <msxml2.h>

#include <string>

namespace toolbarengine {

struct IGenericXmlMenuBase : public IUnknown {
    virtual bool Parse(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context) = 0;
};

struct IXmlElementBase : public IGenericXmlMenuBase {
    // The text of an element that holds no child or one text node.
    virtual bool GetTextContent(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context,
                                std::wstring& text) = 0;
};

struct IXmlElementListBase : public IGenericXmlMenuBase {};

// The element kinds the two collections hand out (services and separators; items, services and
// separators); ask them for IService, IXmlMenuItem or IXmlMenuSeparator.
struct IServiceCollectionElement : public IXmlElementBase {};
struct IItemCollectionElement : public IXmlElementBase {};

struct IService;

struct IItemCollection : public IXmlElementListBase {
    virtual int Add(IItemCollectionElement* element) = 0;
    // Nil outside 0..count-1.
    virtual rt::ComPtr<IItemCollectionElement> GetElement(int index) = 0;
    virtual int GetCount() = 0;
    virtual void Clear() = 0;
};

struct IServiceCollection : public IXmlElementListBase {
    virtual int Add(IServiceCollectionElement* element) = 0;
    virtual rt::ComPtr<IServiceCollectionElement> GetElement(int index) = 0;
    // Depth first in document order: a service of that name (ignoring case), else the first hit
    // among its nested services. Nil when none.
    virtual void FindService(const std::string& name, rt::ComPtr<IService>& service) = 0;
    virtual int GetCount() = 0;
    virtual void Clear() = 0;
    // The attributes of "services"; nil when it has none.
    virtual rt::ComPtr<toolbarlib::ITypedPropertyList> GetAttributes() = 0;
};

struct IService : public IXmlElementBase {
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual std::wstring GetCaption() = 0;
    virtual void SetCaption(const std::wstring& value) = 0;
    virtual std::wstring GetImg() = 0;
    virtual void SetImg(const std::wstring& value) = 0;
    virtual rt::ComPtr<IItemCollection> GetItems() = 0;
    // The attributes other than "name"; nil when the element had no attribute.
    virtual rt::ComPtr<toolbarlib::ITypedPropertyList> GetAttributes() = 0;
    // The search of IServiceCollection over the nested services of the items.
    virtual void FindService(const std::string& name, rt::ComPtr<IService>& service) = 0;
};

struct IXmlMenuItem : public IXmlElementBase {
    // Nil when the element had no attribute.
    virtual rt::ComPtr<toolbarlib::ITypedPropertyList> GetAttributes() = 0;
    virtual std::wstring GetCaption() = 0;
    virtual void SetCaption(const std::wstring& value) = 0;
    virtual std::wstring GetImg() = 0;
    virtual void SetImg(const std::wstring& value) = 0;
    // Kept wide, read as text of the system code page.
    virtual std::string GetValue() = 0;
    virtual void SetValue(const std::wstring& value) = 0;
};

struct IXmlMenuSeparator : public IXmlElementBase {};

struct IGenericXmlMenuConfig : public IGenericXmlMenuBase {
    // Nil until a "services" element parsed.
    virtual rt::ComPtr<IServiceCollection> GetServices() = 0;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IGenericXmlMenuBase, "5B0E7C61-3A9D-4F2B-8E14-7C2D9A6B3F10")
RT_DECLARE_UUID(toolbarengine::IXmlElementBase, "63C7492A-DCF2-43DB-A23D-2FBC94AE9D73")
RT_DECLARE_UUID(toolbarengine::IXmlElementListBase, "9FEC9194-BDD9-46DC-9589-7CB6CA07486E")
RT_DECLARE_UUID(toolbarengine::IServiceCollection, "CFEF4B0F-5D35-4690-B96A-9E5A05698BB9")
RT_DECLARE_UUID(toolbarengine::IItemCollection, "8ACB8AF3-1DEE-4994-BAC1-38589565116A")
RT_DECLARE_UUID(toolbarengine::IService, "A67BF6AB-732B-4E79-80A1-9A20F31DFFA0")
RT_DECLARE_UUID(toolbarengine::IServiceCollectionElement, "EA6D5FDE-9D38-4132-8586-CAB5DB650545")
RT_DECLARE_UUID(toolbarengine::IItemCollectionElement, "C9737F68-3BB2-4639-8A90-8242DF859772")
RT_DECLARE_UUID(toolbarengine::IXmlMenuItem, "600B311A-5FA4-4563-AD8C-41485E1FA71A")
RT_DECLARE_UUID(toolbarengine::IXmlMenuSeparator, "2B1D0402-6A52-4091-8056-5268ED8FB13D")
RT_DECLARE_UUID(toolbarengine::IGenericXmlMenuConfig, "FCCF8702-CFD6-4276-911D-1005311FFE28")

namespace toolbarengine {

// A new menu configuration; Parse it with the document node.
rt::ComPtr<IGenericXmlMenuConfig> NewGenericXmlMenuConfig();

} // namespace toolbarengine
